// Text side of the evaluator: the reverse Polish conversion and evaluation of text
// substrings, the text built-in functions, a text variable's contents used in a numeric
// expression, and EXPAND's rebuilt text. Called by the compile pipeline and by extext.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The stack of the text evaluator: ten entries, numbered from 1 (element 0 unused).
inline constexpr int text_stack_size = 10;

struct chstck_record {
    std::array<std::int32_t, text_stack_size + 1> chstka{};  // pool byte address of the entry's text
    std::array<std::int32_t, text_stack_size + 1> lenstk{};  // its length
    std::array<std::int32_t, text_stack_size + 1> istack{};  // > 0: the entry is this numeric subvariable
};
constinit inline chstck_record chstck;

// Error codes of calctn (0 = success).
inline constexpr int CALCTN_RCHAR_NOT_SCALAR = 1;
inline constexpr int CALCTN_FORMAT_FAILED = 2;
inline constexpr int CALCTN_CHAR_MATRIX = 3;
inline constexpr int CALCTN_BAD_FUNCTION = 4;
inline constexpr int CALCTN_CHAR_BELOW_0 = 5;
inline constexpr int CALCTN_CHAR_ABOVE_127 = 6;
inline constexpr int CALCTN_NO_SPACE = 7;

// Rewrites the token list of text substring istr in reverse Polish order. 0, or 1 with
// experr set (the marker under every token handled, the last one under the failing token).
[[nodiscard]] int exrpnt(int istr);
// Evaluates the converted text substring istr; the result is a temporary array of the
// current command (pool byte address, length). 0 or 1 with experr set.
[[nodiscard]] int excalt(int istr, std::int32_t& address, int& length);
// As excalt, for a result that the caller stores at once, before any other evaluation or
// store: shown true when the result is a text variable's characters where they lie, possibly
// followed by characters appended in the room beyond them (the store then finds a text that
// grows its own variable already in place).
[[nodiscard]] int excalt_in_place(int istr, std::int32_t& address, int& length, bool& shown);
// Computes text function fn on the stack entries k .. k+nargs-1; the result replaces entry
// k. ier receives 0 or one of the CALCTN_* codes.
void calctn(int nargs, int fn, int k, int& ier);
// Selected characters of text variable itvar for a numeric expression, in brackets and upper
// case. element 0 = none; char_form -1 no character subscript, 0 the scalar position
// charpos, 1 the vector of positions at pool address vec_address (vec_length 8-byte reals).
// 0, or 1 with experr.errmes set.
[[nodiscard]] int exptxt(int itvar, int element, int charpos, std::int32_t vec_address, int vec_length,
                         int char_form, std::string& text);
// The text rebuilt from the tokens of coded substring istr (a temporary array). 0 or 1.
[[nodiscard]] int expand(int istr, std::int32_t& address, int& length);
