// Questions about variable names that change nothing: which numeric variable a name (maybe
// with indices) means, what shape a plain name has, and whether a new name is reserved.
// Called by the argument fetch, the output-target parsers, DESTROY, READ, FMIN and FZERO.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int keyword_capacity = 60;

// Words that commands take literally and that can therefore never name a variable. The
// built-in function names are reserved as well; they live in the function table.
struct Keywords {
    std::int32_t nkeys = 0;
    std::array<std::int32_t, keyword_capacity> lenkey{};
    std::array<FixedText<32>, keyword_capacity> keyword{};
};

Keywords make_keywords();
inline Keywords keywords = make_keywords();

// Finds the numeric variable that name means; name is upper-cased in place. indx is its slot
// (0 when none), ndout its kind (-1 when none). Returns 0 when the whole text is a name
// (found or not), 1 when an existing name is followed by indices, 2 after reporting a blank
// name, an invalid character or indices on a variable that does not exist.
[[nodiscard]] int get_variable_index(std::string& name, int& indx, int& ndout);

// Shape of the variable called name (any case). Numeric: its slot, kind and extents. Text:
// its entry and ndim -1. Not found: all 0.
void parse_name(std::string_view name, int& indx, int& ndim, int& numr, int& numc, int& npln);

// ier 24 when name (blank-padded to 32) is a built-in function name or a reserved word,
// otherwise 0.
void check_res_name(const FixedText<32>& name, int& ier);

// The reference-error code of a name (upper case) that a new variable could not take, 0 when
// it can: a letter first, then letters, digits, "$" and "_", and no reserved word (14 blank,
// 34 the first character, 36 a blank inside, 35 another character, 24 reserved).
int new_name_error(std::string_view name);

// The reserved-word test of the text fetch: true when text equals one of `keywords`.
bool is_keyword(std::string_view text);
