// The compiler's own records: the substring table, the coded token lists, the quote strings,
// the variables-used list and the fit-parameter list. Written by the compile pipeline and the
// coder; read by the reverse Polish conversions, the text evaluator, EXPAND, and by FIT,
// MINUIT, FMIN and FZERO (fitcm1, vars_used). Index bases as in eval/expr_records.h:
// substrings 1..250, tokens 1..2200, quote strings 1..20, levels 0..30 directly.
#pragma once

#include "eval/expr_records.h"
#include "platform/fixed_text.h"

#include <array>
#include <cstdint>

inline constexpr int max_quote_strings = 20;
inline constexpr int max_substrings_per_level = 200;
inline constexpr int max_fit_parameters = 50;
inline constexpr int max_vars_used = 2200;

// Substring kinds (subtyp).
inline constexpr int SUBSTRING_UNDECIDED = 0;
inline constexpr int SUBSTRING_NUMERIC = -1;
inline constexpr int SUBSTRING_EVAL_RESULT = -2;   // re-coded EVAL text, spliced into its parent
inline constexpr int SUBSTRING_EXPAND_CODED = -3;  // re-coded EXPAND argument
inline constexpr int SUBSTRING_TEXT = 1;
inline constexpr int SUBSTRING_EVAL_TEXT = 2;      // argument of EVAL
inline constexpr int SUBSTRING_EXPAND_TEXT = 3;    // argument of EXPAND

// Substring table `subtab`.
struct subtab_record {
    std::int32_t nstr = 0;                                               // substrings in use
    std::array<std::int32_t, max_level + 1> numlev{};                    // substrings listed per level
    std::int32_t lowlev = 0;                                             // deepest level holding substrings
    std::array<std::array<std::int32_t, max_substrings_per_level + 1>, max_level + 1> subptr{};  // [level][p]
    std::array<std::int32_t, max_substrings + 1> sublev{};
    std::array<std::int32_t, max_substrings + 1> sublen{};
    std::array<std::int32_t, max_substrings + 1> subtyp{};
    std::array<bool, max_substrings + 1> subevl{};   // numeric: evaluated by itself (else spliced)
    std::array<bool, max_substrings + 1> subfin{};   // needs no more work in the reduction
    std::array<FieldText<max_expression_length>, max_substrings + 1> subexp{};  // the texts
};

// Coded token lists `excods`: per substring s, tokens t = 1..ncode[s].
struct excods_record {
    std::array<std::int32_t, max_substrings + 1> ncode{};
    std::array<std::array<ExprCode, max_codes + 1>, max_substrings + 1> icode{};   // [s][t]
    std::array<std::array<std::int32_t, max_codes + 1>, max_substrings + 1> firstc{};  // source column
    std::array<bool, max_substrings + 1> strcod{};                                   // has a token list
    std::array<std::array<bool, max_codes + 1>, max_substrings + 1> valid{};        // [s][t]
};

// Quote strings `exquot`.
struct exquot_record {
    std::int32_t nqcode = 0;
    std::array<std::int32_t, max_quote_strings + 1> lenqc{};
    std::array<FixedText<max_expression_length>, max_quote_strings + 1> qcode{};
};

// Fit parameters `fitcm1` (shared with FIT and MINUIT, which reset it before compiling).
struct fitcm1_record {
    std::array<std::int32_t, max_fit_parameters + 1> iparam{};  // numeric-variable indices
    std::int32_t nparam = 0;
    bool isafit = false;                                        // collect VARY scalars while true
};

// Variables used `vars_used`: one entry per numeric variable reference of the last compile.
struct vars_used_record {
    std::int32_t nvused = 0;
    std::array<std::int32_t, max_vars_used + 1> ivused{};
};

constinit inline subtab_record subtab;
constinit inline excods_record excods;
constinit inline exquot_record exquot;
constinit inline fitcm1_record fitcm1;
constinit inline vars_used_record vars_used;
