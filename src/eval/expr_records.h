// The records where the two halves of the expression evaluator meet: the compiler (exvalx,
// exrpn) writes them, the numeric evaluation engine (excalx) and every caller of the
// evaluator read them. One instance each; every compile overwrites the previous one.
// The table below is the contract: who writes each record, who reads it, and its index bases.
#pragma once

#include "platform/fixed_text.h"

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Index bases. Every array is indexed by the number the evaluator uses for the thing, so a
// number read from a code is the index: items 1..150, codes 1..2200, constants 1..2200,
// immediate values 1..2200, LOOP numbers 1..6, list ordinals 1..150, list entries 1..50,
// substrings 1..250, subvariables 1..100 / 1..50, dimensions 1..3, character columns 1..3000.
// Element 0 of such arrays is unused. Levels are the exception: they run 0..30 and index
// directly. Where a Fortran-shaped array had the code field first, e.g. icwork(4, c, w),
// it is wrktab.icwork[w][c] with the four fields named (ExprCode below).
//
// | record            | written by                                     | read by                      |
// |-------------------|------------------------------------------------|------------------------------|
// | wrktab            | exrpn (reverse Polish, decomposition, shaping) | excalx                       |
// | rectangular_fill  | coder (nloopf, loopdm, looprg, recfil)         | exrpn, excalx                |
// | excons            | coder (rcode, chrcod; entry 1 preset 1.0)      | exrpn, excalx, EXPAND        |
// | immed_vals        | coder (# and * bounds), exrpn (range codes)    | excalx, EXPAND               |
// | subnum            | compile pipeline (inner numeric results)       | exrpn, excalx, text evaluator|
// | subchr            | compile pipeline (inner text results)          | excalx (text args), excalt   |
// | experr            | compiler, exrpn, excalx, text evaluator        | every caller of the evaluator|
//
// Field-by-field (types as stored). Every field that can hold a table index is 32 bits wide,
// so a session with more variables than a 2-byte field counts addresses every one of them:
//
// wrktab (items w = 1..150, codes c = 1..2200, levels n = 0..30, LOOP numbers L = 1..6)
//   nlev            int32         highest level holding an item; -1 when no item was needed
//   ndwork[w]       int32         result dimensions of item w: 0, 1, 2 or 3
//   nest[c]         int32         level of code c while decomposing (working field)
//   nnest[n]        int32         items on level n
//   nloops[w]       int32         loop counters of item w (0..3; 4 for an inner product)
//   ncwork[w]       int32         codes of item w; 0 when its codes were taken into its parent
//   iarg[L]         int32         item holding LOOP L's first argument (not read by excalx)
//   irang[L]        int32         LOOP L's range: -(variable index), the item computing it, or 0 for a
//                                 one-element range held in the LOOP item's own second code
//   itop[L]         int32         level just above LOOP L's range items
//   iworkmax        int32         highest item number handed out
//   mnarg, mxtop    int32         lowest LOOP-function level, highest itop (0 when no LOOP)
//   looplev[L]      int32         level of LOOP L's function code
//   ranglev[L]      int32         level of LOOP L's range items
//   loopflag[w]     int32         LOOP whose body item w belongs to; 0 none
//   lpwork[L]       int32         item whose last code is LOOP L's function; 0 when not in this conversion
//   loopconv[L]     bool          LOOP L's function lies in the substring converted last (LOOP numbers
//                                 count over the whole compile; run the LOOP bookkeeping only for these)
//   lstdim[l]       int32         per list ordinal l: 1 scalars, 2 vectors, 3 matrices
//   icwork[w][c]    ExprCode      the codes (count, kind, value, extra)
//   lindx[w][c][d]  int32         loop counter running dimension d = 1..3 of code c; 0 none
//   cdwork[w]       int32         1 element-wise, 2 array operator, 3 array function, 4 list
//   lstarg[l][m]    int32         entry m = 1..50 of list l: >0 variable index, <0 -item, 0 scalar
//   inest[n][p]     int32         items of level n in evaluation order, p = 1..300
//   dimflg[w][c]    bool          code c belongs to the item's own expression (not a subscript)
//   looprang[w]     bool          item w computes (part of) a LOOP range
//
// rectangular_fill
//   nloopf          int32         LOOP-type calls coded in this compile, at most 6
//   loopdm[L]       int32         numeric-variable index of LOOP L's dummy scalar
//   recfil          bool          no LOOP range uses another LOOP's dummy
//   looprg[L]       bool          LOOP L's range uses another LOOP's dummy
//
// excons
//   nrcode          int32         constants in use (1 = only the preset 1.0)
//   rcode[i]        double        constant i, i = 1..2200
//   chrcod[i]       FixedText<8>  its source text, cut or blank-padded to 8
//
// immed_vals
//   immcntr         int32         entries in use (reset to 0 by every compile)
//   immvals[i]      int32         immediate value i, i = 1..2200
//
// subnum (numeric subvariables j = 1..100; substrings k = 1..250)
//   nsubv           int32         subvariables in use
//   subs[j]         double        scalar value
//   suba[j]         int32         pool address of the 8-byte real result array (non-scalar)
//   subnd[j]        int32         dimensions: 0, 1, 2 or 3
//   subnpt[j][d]    int32         extent d = 1..3
//   isubv[k]        int32         subvariable holding substring k's value
//
// subchr (character subvariables j = 1..50)
//   nchsub          int32         subvariables in use
//   chsuba[j]       int32         pool byte address; the text is bytes chsuba+1 .. chsuba+chsubl
//   chsubl[j]       int32         length (0 allowed)
//   isubc[k]        int32         subvariable holding substring k's text
//
// experr (blanked at the start of every compile)
//   errptr          int32         marker column, 0 = no position marked; print errbuf(1:errptr)
//   lexpbuf         int32         length of the expression as passed (at most 3000)
//   errmes          FixedText<80> the message
//   expbuf          FieldText<3000> the expression, blank-padded
//   errbuf          FieldText<3000> marker line: blanks, "^" under each marked column
// ---------------------------------------------------------------------------------------------

inline constexpr int max_codes = 2200;           // tokens a substring, codes an item, constants, immediates
inline constexpr int max_work_items = 150;
inline constexpr int max_level = 30;             // levels 0..30
inline constexpr int max_items_per_level = 300;
inline constexpr int max_loop_functions = 6;
inline constexpr int max_list_entries = 50;
inline constexpr int max_substrings = 250;
inline constexpr int max_numeric_subvars = 100;
inline constexpr int max_char_subvars = 50;
inline constexpr int max_expression_length = 3000;
inline constexpr int error_message_width = 80;

// One coded token or work-item code: four 4-byte fields (the value field holds a table index).
//   count  (field 1): count or link (argument count, subscript count, operand count, LOOP number)
//   kind   (field 2): the token kind (TOKEN_* below)
//   value  (field 3): table index or sub-kind
//   extra  (field 4): ordinal, position of ")(", range/list number, quote length
struct ExprCode {
    std::int32_t count = 0;
    std::int32_t kind = 0;
    std::int32_t value = 0;
    std::int32_t extra = 0;
    friend bool operator==(const ExprCode&, const ExprCode&) = default;
};

// Token and code kinds (field 2).
inline constexpr int TOKEN_FUNCTION = 1;
inline constexpr int TOKEN_NUMVAR = 2;
inline constexpr int TOKEN_CONSTANT = 3;
inline constexpr int TOKEN_OPERATOR = 4;
inline constexpr int TOKEN_PUNCT = 5;
inline constexpr int TOKEN_SEPARATOR = 6;    // made by the reverse Polish conversion
inline constexpr int TOKEN_INTRINSIC = 7;    // internal range / subscript / store code
inline constexpr int TOKEN_WORKITEM = 8;     // reference to a work item
inline constexpr int TOKEN_IMMEDIATE = 9;
inline constexpr int TOKEN_RANGE = 10;
inline constexpr int TOKEN_LIST = 11;
inline constexpr int TOKEN_TEXTVAR = 12;
inline constexpr int TOKEN_QUOTE = 13;
inline constexpr int TOKEN_SUBSTRING = 14;   // reference to a substring
inline constexpr int TOKEN_NUMSUB = 15;      // numeric subvariable
inline constexpr int TOKEN_CHARSUB = 16;     // character subvariable

// Punctuation sub-kinds (field 3 of a TOKEN_PUNCT).
inline constexpr int PUNCT_CLOSE = 4;        // )
inline constexpr int PUNCT_OPEN = 5;         // (
inline constexpr int PUNCT_COMMA = 6;        // ,
inline constexpr int PUNCT_PAIR = 7;         // )(
inline constexpr int PUNCT_COLON = 9;        // :
inline constexpr int PUNCT_HASH = 10;        // #
inline constexpr int PUNCT_WILDCARD = 11;    // *
inline constexpr int PUNCT_SEMICOLON = 12;   // ;

// Intrinsic numbers (field 3 of a TOKEN_INTRINSIC).
inline constexpr int INTRINSIC_RANGE_SUBSCRIPT = 1;
inline constexpr int INTRINSIC_VECTOR_SUBSCRIPT = 4;
inline constexpr int INTRINSIC_STORE = 5;
inline constexpr int INTRINSIC_RANGE_ELEMENT = 7;

// Work-item classes (cdwork).
inline constexpr int ITEM_ELEMENTWISE = 1;
inline constexpr int ITEM_ARRAY_OPERATOR = 2;
inline constexpr int ITEM_ARRAY_FUNCTION = 3;
inline constexpr int ITEM_LIST = 4;

struct wrktab_record {
    std::int32_t nlev = -1;
    std::array<std::int32_t, max_work_items + 1> ndwork{};
    std::array<std::int32_t, max_codes + 1> nest{};
    std::array<std::int32_t, max_level + 1> nnest{};
    std::array<std::int32_t, max_work_items + 1> nloops{};
    std::array<std::int32_t, max_work_items + 1> ncwork{};
    std::array<std::int32_t, max_loop_functions + 1> iarg{};
    std::array<std::int32_t, max_loop_functions + 1> irang{};
    std::array<std::int32_t, max_loop_functions + 1> itop{};
    std::int32_t iworkmax = 0;
    std::int32_t mnarg = 0;
    std::int32_t mxtop = 0;
    std::array<std::int32_t, max_loop_functions + 1> looplev{};
    std::array<std::int32_t, max_loop_functions + 1> ranglev{};
    std::array<std::int32_t, max_work_items + 1> loopflag{};
    std::array<std::int32_t, max_loop_functions + 1> lpwork{};
    std::array<bool, max_loop_functions + 1> loopconv{};
    std::array<std::int32_t, max_work_items + 1> lstdim{};
    std::array<std::array<ExprCode, max_codes + 1>, max_work_items + 1> icwork{};
    std::array<std::array<std::array<std::int32_t, 4>, max_codes + 1>, max_work_items + 1> lindx{};
    std::array<std::int32_t, max_work_items + 1> cdwork{};
    std::array<std::array<std::int32_t, max_list_entries + 1>, max_work_items + 1> lstarg{};
    std::array<std::array<std::int32_t, max_items_per_level + 1>, max_level + 1> inest{};
    std::array<std::array<bool, max_codes + 1>, max_work_items + 1> dimflg{};
    std::array<bool, max_work_items + 1> looprang{};
};

struct rectangular_fill_record {
    std::int32_t nloopf = 0;
    std::array<std::int32_t, max_loop_functions + 1> loopdm{};
    bool recfil = true;
    std::array<bool, max_loop_functions + 1> looprg{};
};

struct excons_record {
    std::int32_t nrcode = 1;
    std::array<double, max_codes + 1> rcode{};
    std::array<FixedText<8>, max_codes + 1> chrcod{};
};

struct immed_vals_record {
    std::int32_t immcntr = 0;
    std::array<std::int32_t, max_codes + 1> immvals{};
};

struct subnum_record {
    std::int32_t nsubv = 0;
    std::array<double, max_numeric_subvars + 1> subs{};
    std::array<std::int32_t, max_numeric_subvars + 1> suba{};
    std::array<std::int32_t, max_numeric_subvars + 1> subnd{};
    std::array<std::array<std::int32_t, 4>, max_numeric_subvars + 1> subnpt{};
    std::array<std::int32_t, max_substrings + 1> isubv{};
};

struct subchr_record {
    std::int32_t nchsub = 0;
    std::array<std::int32_t, max_char_subvars + 1> chsuba{};
    std::array<std::int32_t, max_char_subvars + 1> chsubl{};
    std::array<std::int32_t, max_substrings + 1> isubc{};
};

struct experr_record {
    std::int32_t errptr = 0;
    std::int32_t lexpbuf = 0;
    FixedText<error_message_width> errmes;
    FieldText<max_expression_length> expbuf;
    FieldText<max_expression_length> errbuf;
};

constinit inline wrktab_record wrktab;
// Counts the conversions that have rewritten `wrktab`: the numeric engine keeps the work
// space of its last call for the next call of the same conversion only.
constinit inline std::uint64_t wrktab_conversion = 0;
constinit inline rectangular_fill_record rectangular_fill;
constinit inline excons_record excons;
constinit inline immed_vals_record immed_vals;
constinit inline subnum_record subnum;
constinit inline subchr_record subchr;
constinit inline experr_record experr;
