// Shared pieces of the expression coder's files (lexer, order checks, subscripts, function
// arguments) and the compile pipeline: token-list editing, failure reports with their marker,
// the new-substring operation and the coder flags kept between calls. Private to src/eval.
#pragma once

#include "eval/compile_records.h"
#include "eval/expr_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Flags that the lexer leaves for the VARTYPE resolution (cleared when a substring's lexing
// starts, kept after the call).
struct CoderFlags {
    bool qflag = false;     // a bare name was taken as text
    bool vartype = false;   // VARTYPE was read in this substring
    bool vartype2 = false;  // the next token is VARTYPE's raw argument
};
constinit inline CoderFlags coder_flags;

// Where a substring's columns lie in the expression the caller passed, so that a marker put
// for a token of any substring stands under that token: a substring made from tokens of its
// parent has its columns shifted by `offset`; one made from a text (EVAL, EXPAND, a text
// variable in numeric context) has no columns of its own and marks `pinned` instead.
struct SubstringOrigin {
    int offset = 0;
    int pinned = 0;  // 0: not pinned
};
inline std::array<SubstringOrigin, max_substrings + 1> substring_origin;

// One token with everything that moves with it in a rearrangement.
struct TokenSlot {
    ExprCode code;
    std::int32_t column = 0;
    bool valid = true;
};

inline ExprCode& token_code(int s, int t) { return excods.icode[s][t]; }
inline int token_column(int s, int t) { return excods.firstc[s][t]; }
inline int token_count(int s) { return excods.ncode[s]; }
inline bool is_punct(int s, int t, int subkind) {
    if (t < 1 || t > excods.ncode[s]) return false;
    const ExprCode& c = excods.icode[s][t];
    return c.kind == TOKEN_PUNCT && c.value == subkind;
}
TokenSlot token_slot(int s, int t);
void put_token(int s, int t, const ExprCode& code, bool valid);  // keeps the position's column

// Makes room for n tokens at position pos (pos..ncode move right by n); the freed positions
// keep the columns they held. Fails (marker at error_column) when the list would pass 2200.
[[nodiscard]] int open_gap(int s, int pos, int n, int error_column);
// Removes the n tokens from position pos.
void close_gap(int s, int pos, int n);

// The message for a token list that would pass its capacity.
std::string too_large_message();

// Failure reports: set the message (cut to 80), and for fail_at a "^" at the given column of
// substring s. All return 1 so that callers can write `return fail_at(...)`.
int fail_at(int s, int column, std::string_view message);
int fail_unmarked(std::string_view message);
// Absolute column in the caller's expression of column `column` of substring s.
int marker_column(int s, int column);

// Makes a substring of `kind` from the tokens strictly between positions k and j of parent
// p, `depth` (1 or 2) levels below it. The run itself stays in p. Limits fail with the
// marker at error_column of p.
[[nodiscard]] int make_substring(int p, int kind, int depth, int k, int j, int error_column, int& s_new,
                                 bool& subflag);

// The stored name of a numeric or text variable.
std::string numeric_variable_name(int index);
std::string text_variable_name(int index);
// The function's table name without trailing blanks.
std::string function_name(int number);
// Appends a quote string; returns its number (the caller has checked the count).
int add_quote_string(std::string_view text);

// The first half of exvalx: resets the compiled state and codes and types every substring of
// expr, without evaluating any. 0, or 1 with experr set.
[[nodiscard]] int code_expression(std::string_view expr, int exptyp);

// Pieces of excode.
[[nodiscard]] int lex_substring(int s);
[[nodiscard]] int check_token_order(int s);
[[nodiscard]] int check_brackets(int s);
[[nodiscard]] int mark_indexed_brackets(int s);

// Range and list counters of one second-pass call.
struct SegmentCounters {
    int nrangv = 0;
    int nlistv = 0;
};
[[nodiscard]] int code_punctuation(int s, int i, int& skip, SegmentCounters& counters);
[[nodiscard]] int code_numeric_variable(int s, int i);
[[nodiscard]] int code_text_variable(int s, int i, bool& subflag);
[[nodiscard]] int code_function(int s, int i, bool& subflag);

// Type decision over codes[1..n] (the table of the compile pipeline).
[[nodiscard]] int decide_kind(const ExprCode* codes, int n);

// Appends an immediate value; returns 0, or 1 with the message (no marker) when full.
[[nodiscard]] int add_immediate(std::int32_t value, int& number);
