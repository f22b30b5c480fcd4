// Entry points of the expression compiler: exvalx compiles a text into the one current
// compiled expression, excalc and extext evaluate it as a number or a text. Called by every
// command that accepts an expression (through the variable store's operand fetch, FIT, ...).
#pragma once

#include <cstdint>
#include <string_view>

// Compiles expr (at most 3000 characters). exptyp on entry: 0 let the expression decide,
// -1 numeric, 1 text; on success the kind of the whole expression (-1 or 1). 0, or 1 with
// message, expression and marker line in experr.
[[nodiscard]] int exvalx(std::string_view expr, int& exptyp);

// Evaluates the last compile as a number or array (once per compile). Scalar: ndout 0, r8 the
// value, idm1 1; else ndout 1..3, iaddr the pool address of the 8-byte reals, idm1..idm3 the
// extents. lent is not used. 0, or 1 with experr set.
[[nodiscard]] int excalc(double& r8, std::int32_t& iaddr, int& lent, int& ndout, int& idm1, int& idm2, int& idm3);

// Evaluates the last compile as a text: pool byte address and length of the result. 0 or 1.
[[nodiscard]] int extext(std::int32_t& chaddr, int& chlen);
// The same for a result stored at once by the caller, before any other evaluation or store;
// shown: the result is a text variable's characters where they lie (see excalt_in_place).
[[nodiscard]] int extext_in_place(std::int32_t& chaddr, int& chlen, bool& shown);

// Codes substring istr into its token list; subflag tells whether new substrings were made.
// 0, or 1 with experr set.
[[nodiscard]] int excode(int istr, bool& subflag);

// Kind of substring istr from its tokens: -1 numeric, 1 text, 2 undecided.
[[nodiscard]] int extype(int istr);

// The usual report of a failed compile or evaluation: the message under the caller's routine
// name, then (when a position is marked) the expression and the marker line.
void report_expression_error(std::string_view routine);
