// The variable store's one road into the expression evaluator: a field is compiled and
// evaluated as a numeric or a text value. Plain numbers and plain variable names are answered
// from the tables directly. Called by the argument fetch and the output-target parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A numeric value: ndim 0 a scalar (value), else the pool address of a temporary array of
// 8-byte reals of the current command with its extents (idm2, idm3 0 where unused).
struct NumericValue {
    int ndim = 0;
    double value = 0.0;
    std::int32_t address = 0;
    int idm1 = 0;
    int idm2 = 0;
    int idm3 = 0;
};

// Evaluates expr as a numeric expression; with parenthesize the evaluator sees "(" expr ")".
// 0, or 1 with the evaluator's error record (experr) describing the failure. With
// range_unstored a bare range start:end:step comes back with no array (address 0, idm1 its
// length) and its start and step in excalx_range (eval/engine.h, `given` set).
[[nodiscard]] int evaluate_numeric(std::string_view expr, bool parenthesize, NumericValue& result,
                                   bool range_unstored = false);

// The pool address and length of the own data of a whole vector named plainly by expr, not
// copied: for a caller that only reads it, while nothing can change the variable. false
// for anything else (then evaluate_numeric gives a copy).
bool plain_vector_data(std::string_view expr, std::int32_t& address, int& n);
// The same for a whole matrix named plainly: its own data, rows (first extent) and columns.
bool plain_matrix_data(std::string_view expr, std::int32_t& address, int& rows, int& columns);

// Evaluates expr as a text. exptyp 1 imposes a text expression; 0 lets the expression
// decide, and a numeric one is refused (result 1, no error record). 0 with the characters in
// text, or 1 with experr set.
[[nodiscard]] int evaluate_text(std::string_view expr, int exptyp, std::string& text);
