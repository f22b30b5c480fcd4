// Contents of the built-in function and operator tables and the name look-ups over them.
// The numbers are fixed: tokens carry them and the evaluators dispatch on them.
#include "eval/function_table.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

namespace {

// Holds the fixed definitions of the language's built-in functions and operators and answers name
// and spelling look-ups over them. The rows are the source; exfnx and exopx copy them into the
// shared records expfun and expopr, where row k becomes entry k + 1. ensure_expression_tables
// fills whichever record still has a zero count and has to run before the first look-up, because
// an empty record makes a look-up return 0. find_function goes through a hash index that is built
// from expfun on demand and dropped by exfnx, while find_operator walks the short operator record
// directly.
struct FunctionRow {
    const char* name;
    // Equal limits mean a fixed argument count: ATAN2 has 2 and 2, while CLEBSG accepts 3 to 6.
    // The upper limit may not pass max_function_args, the highest position in an argtyp row.
    int min_args;
    int max_args;
    // One of the FNTYPE_ values, copied unchanged to ifntyp. It cannot be inferred from the
    // number: MAX (57) is an array function among scalar ones, and NULL (185) is a scalar one
    // among array functions.
    int result_kind;
    // Order gives the position, so a numeric argument ahead of a text one needs an explicit -1:
    // INTERP's {-1, -1, -1, 1} makes just the fourth argument text.
    std::initializer_list<int> arg_kinds;  // leading positions only; the rest are numeric
};

// In number order: row k is function k + 1.
const FunctionRow function_rows[function_count] = {
    {"LOG", 1, 1, 0, {}},  // 1
    {"LN", 1, 1, 0, {}},  // 2
    {"DIGAMMA", 1, 1, 0, {}},  // 3
    {"PSI", 1, 1, 0, {}},  // 4
    {"LOG10", 1, 1, 0, {}},  // 5
    {"AIRY", 1, 1, 0, {}},  // 6
    {"EXP", 1, 1, 0, {}},  // 7
    {"LOGAM", 1, 1, 0, {}},  // 8
    {"SQRT", 1, 1, 0, {}},  // 9
    {"BESI0", 1, 1, 0, {}},  // 10
    {"SIN", 1, 1, 0, {}},  // 11
    {"SINE", 1, 1, 0, {}},  // 12
    {"BESI1", 1, 1, 0, {}},  // 13
    {"BESK0", 1, 1, 0, {}},  // 14
    {"COS", 1, 1, 0, {}},  // 15
    {"COSINE", 1, 1, 0, {}},  // 16
    {"BESK1", 1, 1, 0, {}},  // 17
    {"BESJ0", 1, 1, 0, {}},  // 18
    {"TAN", 1, 1, 0, {}},  // 19
    {"TANGENT", 1, 1, 0, {}},  // 20
    {"BESJ1", 1, 1, 0, {}},  // 21
    {"BESY0", 1, 1, 0, {}},  // 22
    {"ASIN", 1, 1, 0, {}},  // 23
    {"ARSIN", 1, 1, 0, {}},  // 24
    {"BESY1", 1, 1, 0, {}},  // 25
    {"COSINT", 1, 1, 0, {}},  // 26
    {"DAWSON", 1, 1, 0, {}},  // 27
    {"ELLICK", 1, 1, 0, {}},  // 28
    {"ACOS", 1, 1, 0, {}},  // 29
    {"ARCOS", 1, 1, 0, {}},  // 30
    {"ELLICE", 1, 1, 0, {}},  // 31
    {"ERF", 1, 1, 0, {}},  // 32
    {"EXPINT", 1, 1, 0, {}},  // 33
    {"FREQ", 1, 1, 0, {}},  // 34
    {"ATAN", 1, 1, 0, {}},  // 35
    {"ARTAN", 1, 1, 0, {}},  // 36
    {"ARCTAN", 1, 1, 0, {}},  // 37
    {"GAUSSIN", 1, 1, 0, {}},  // 38
    {"SININT", 1, 1, 0, {}},  // 39
    {"GAMMA", 1, 1, 0, {}},  // 40
    {"ATAN2", 2, 2, 0, {}},  // 41
    {"ARTAN2", 2, 2, 0, {}},  // 42
    {"ARCTAN2", 2, 2, 0, {}},  // 43
    {"DILOG", 1, 1, 0, {}},  // 44
    {"STRUVE0", 1, 1, 0, {}},  // 45
    {"STRUVE1", 1, 1, 0, {}},  // 46
    {"SINH", 1, 1, 0, {}},  // 47
    {"COSH", 1, 1, 0, {}},  // 48
    {"TANH", 1, 1, 0, {}},  // 49
    {"CSCH", 1, 1, 0, {}},  // 50
    {"SECH", 1, 1, 0, {}},  // 51
    {"COTH", 1, 1, 0, {}},  // 52
    {"ABS", 1, 1, 0, {}},  // 53
    {"ASINH", 1, 1, 0, {}},  // 54
    {"ARSINH", 1, 1, 0, {}},  // 55
    {"ARCOSH", 1, 1, 0, {}},  // 56
    {"MAX", 1, 20, 1, {}},  // 57
    {"ACOSH", 1, 1, 0, {}},  // 58
    {"ACOTH", 1, 1, 0, {}},  // 59
    {"ARCOTH", 1, 1, 0, {}},  // 60
    {"MIN", 1, 20, 1, {}},  // 61
    {"ASECH", 1, 1, 0, {}},  // 62
    {"ARSECH", 1, 1, 0, {}},  // 63
    {"ACSCH", 1, 1, 0, {}},  // 64
    {"ARCSCH", 1, 1, 0, {}},  // 65
    {"COT", 1, 1, 0, {}},  // 66
    {"SEC", 1, 1, 0, {}},  // 67
    {"CSC", 1, 1, 0, {}},  // 68
    {"INT", 1, 1, 0, {}},  // 69
    {"IFIX", 1, 1, 0, {}},  // 70
    {"MOD", 2, 2, 0, {}},  // 71
    {"ARCOT", 1, 1, 0, {}},  // 72
    {"ACOT", 1, 1, 0, {}},  // 73
    {"ARSEC", 1, 1, 0, {}},  // 74
    {"SIGN", 2, 2, 0, {}},  // 75
    {"ASEC", 1, 1, 0, {}},  // 76
    {"DIM", 2, 2, 0, {}},  // 77
    {"ARCSC", 1, 1, 0, {}},  // 78
    {"RAN", 1, 1, 0, {}},  // 79
    {"VOIGT", 4, 4, 0, {}},  // 80
    {"ACSC", 1, 1, 0, {}},  // 81
    {"FREC1", 1, 1, 0, {}},  // 82
    {"FREC2", 1, 1, 0, {}},  // 83
    {"FRES1", 1, 1, 0, {}},  // 84
    {"FRES2", 1, 1, 0, {}},  // 85
    {"PLM", 3, 3, 0, {}},  // 86
    {"PLMN", 3, 3, 0, {}},  // 87
    {"PLMU", 3, 3, 0, {}},  // 88
    {"FERDIRAC", 2, 2, 0, {}},  // 89
    {"ERFC", 1, 1, 0, {}},  // 90
    {"BIRY", 1, 1, 0, {}},  // 91
    {"EI", 1, 1, 0, {}},  // 92
    {"FACTORIAL", 1, 1, 0, {}},  // 93
    {"BER", 1, 1, 0, {}},  // 94
    {"BEI", 1, 1, 0, {}},  // 95
    {"AERF", 1, 1, 0, {}},  // 96
    {"EXPN", 2, 2, 0, {}},  // 97
    {"RADMAC", 2, 2, 0, {}},  // 98
    {"WALSH", 2, 2, 0, {}},  // 99
    {"BETA", 2, 2, 0, {}},  // 100
    {"BINOM", 2, 2, 0, {}},  // 101
    {"CHEBY", 2, 2, 0, {}},  // 102
    {"CHISQ", 2, 2, 0, {}},  // 103
    {"CHISQINV", 2, 2, 0, {}},  // 104
    {"FINELLIC", 2, 2, 0, {}},  // 105
    {"EINELLIC", 2, 2, 0, {}},  // 106
    {"GAMMAIN", 2, 2, 0, {}},  // 107
    {"GAMMACIN", 2, 2, 0, {}},  // 108
    {"GAMMATIN", 2, 2, 0, {}},  // 109
    {"HERMITE", 2, 2, 0, {}},  // 110
    {"LAGUERRE", 2, 2, 0, {}},  // 111
    {"LEGENDRE", 2, 2, 0, {}},  // 112
    {"STUDENT", 2, 2, 0, {}},  // 113
    {"STUDENTI", 2, 2, 0, {}},  // 114
    {"BETAIN", 3, 3, 0, {}},  // 115
    {"BIVARNOR", 3, 3, 0, {}},  // 116
    {"CHLOGU", 3, 3, 0, {}},  // 117
    {"FISHER", 3, 3, 0, {}},  // 118
    {"POICA", 3, 3, 0, {}},  // 119
    {"JACOBI", 4, 4, 0, {}},  // 120
    {"HYPGEO", 4, 4, 0, {}},  // 121
    {"KER", 1, 1, 0, {}},  // 122
    {"KEI", 1, 1, 0, {}},  // 123
    {"SIND", 1, 1, 0, {}},  // 124
    {"COSD", 1, 1, 0, {}},  // 125
    {"TAND", 1, 1, 0, {}},  // 126
    {"ASIND", 1, 1, 0, {}},  // 127
    {"ACOSD", 1, 1, 0, {}},  // 128
    {"ATAND", 1, 1, 0, {}},  // 129
    {"ATAN2D", 2, 2, 0, {}},  // 130
    {"NINT", 1, 1, 0, {}},  // 131
    {"USER1", 1, 20, 0, {}},  // 132
    {"USER2", 1, 20, 0, {}},  // 133
    {"USER3", 1, 20, 0, {}},  // 134
    {"USER4", 1, 20, 0, {}},  // 135
    {"USER5", 1, 20, 0, {}},  // 136
    {"USER6", 1, 20, 0, {}},  // 137
    {"USER7", 1, 20, 0, {}},  // 138
    {"USER8", 1, 20, 0, {}},  // 139
    {"USERN", 1, 20, 0, {}},  // 140
    {"AERFC", 1, 1, 0, {}},  // 141
    {"GAUSS", 1, 1, 0, {}},  // 142
    {"AGAUSS", 1, 1, 0, {}},  // 143
    {"PROB", 2, 2, 0, {}},  // 144
    {"ATANH", 1, 1, 0, {}},  // 145
    {"ARTANH", 1, 1, 0, {}},  // 146
    {"GAMMLN", 1, 1, 0, {}},  // 147
    {"GAMMQ", 2, 2, 0, {}},  // 148
    {"CLEBSG", 3, 6, 0, {}},  // 149
    {"WIGN3J", 3, 6, 0, {}},  // 150
    {"WIGN6J", 6, 6, 0, {}},  // 151
    {"WIGN9J", 9, 9, 0, {}},  // 152
    {"RACAHC", 6, 6, 0, {}},  // 153
    {"JAHNUF", 6, 6, 0, {}},  // 154
    {"NORMAL", 3, 3, 0, {}},  // 155
    {"TINA", 4, 4, 0, {}},  // 156
    {"ELTIME", 1, 1, 0, {}},  // 157
    {"LOOP", 3, 3, 1, {}},  // 158
    {"SUM", 3, 3, 1, {}},  // 159
    {"PROD", 3, 3, 1, {}},  // 160
    {"RCHAR", 1, 2, 3, {-1, 1}},  // 161
    {"CHAR", 1, 1, 3, {}},  // 162
    {"ICHAR", 1, 1, 2, {1}},  // 163
    {"EVAL", 1, 1, 2, {2}},  // 164
    {"EXPAND", 1, 1, 5, {3}},  // 165
    {"DATE", 0, 0, 4, {}},  // 166
    {"TIME", 0, 0, 4, {}},  // 167
    {"UCASE", 1, 1, 4, {1}},  // 168
    {"LCASE", 1, 1, 4, {1}},  // 169
    {"TCASE", 1, 1, 4, {1}},  // 170
    {"INDEX", 2, 2, 2, {1, 1}},  // 171
    {"CLEN", 1, 1, 2, {1}},  // 172
    {"VLEN", 1, 1, 1, {}},  // 173
    {"LEN", 1, 1, 1, {}},  // 174
    {"WHERE", 1, 1, 1, {}},  // 175
    {"RSUM", 3, 3, 1, {}},  // 176
    {"RPROD", 3, 3, 1, {}},  // 177
    {"EQS", 2, 2, 2, {1, 1}},  // 178
    {"NES", 2, 2, 2, {1, 1}},  // 179
    {"SUB", 2, 2, 2, {1, 1}},  // 180
    {"SUP", 2, 2, 2, {1, 1}},  // 181
    {"ROLL", 2, 2, 1, {}},  // 182
    {"STEP", 2, 2, 1, {}},  // 183
    {"WRAP", 2, 2, 1, {}},  // 184
    {"NULL", 1, 1, 0, {}},  // 185
    {"FOLD", 2, 2, 1, {}},  // 186
    {"UNFOLD", 1, 1, 1, {}},  // 187
    {"CONVOL", 3, 3, 1, {}},  // 188
    {"INTEGRAL", 2, 3, 2, {-1, -1, 1}},  // 189
    {"DERIV", 2, 3, 2, {-1, -1, 1}},  // 190
    {"INTERP", 3, 4, 2, {-1, -1, -1, 1}},  // 191
    {"SMOOTH", 3, 4, 1, {}},  // 192
    {"FFT", 1, 2, 2, {-1, 1}},  // 193
    {"SAVGOL", 3, 3, 1, {}},  // 194
    {"SPLINTERP", 3, 3, 1, {}},  // 195
    {"SPLSMOOTH", 3, 4, 1, {}},  // 196
    {"FIRST", 1, 1, 1, {}},  // 197
    {"LAST", 1, 1, 1, {}},  // 198
    {"IFFT", 1, 2, 2, {-1, 1}},  // 199
    {"EXIST", 1, 1, 2, {1}},  // 200
    {"VARNAME", 1, 1, 3, {}},  // 201
    {"ICLOSE", 2, 2, 1, {}},  // 202
    {"GAUSSJ", 2, 2, 1, {}},  // 203
    {"AREA", 2, 2, 1, {}},  // 204
    {"TRANSLATE", 1, 1, 4, {1}},  // 205
    {"PFACTORS", 1, 1, 1, {}},  // 206
    {"INVERSE", 1, 1, 1, {}},  // 207
    {"DET", 1, 1, 1, {}},  // 208
    {"IDENTITY", 1, 1, 1, {}},  // 209
    {"EIGEN", 1, 1, 1, {}},  // 210
    {"IEQUAL", 2, 2, 1, {}},  // 211
    {"STRING", 1, 1, 4, {1}},  // 212
    {"JOIN", 2, 2, 1, {}},  // 213
    {"VARTYPE", 1, 1, 3, {1}},  // 214
    {"BIN", 4, 5, 2, {-1, -1, -1, -1, 1}},  // 215
    {"SSUM", 1, 1, 1, {}},  // 216
};

// Row order is the numbering that the OP_ constants name, so a row inserted in the middle would
// shift every operator after it.
struct OperatorRow {
    const char* spelling;
    // 0 where the operator has no prefix form. Only + and - fill both slots; the two NOT
    // spellings, <- and >- are prefix only.
    int prefix_priority;
    // The magnitude is the priority and the sign the associativity, so absolute values must be
    // compared: ** at -7 ranks above * at 6, and a**b**c groups as a**(b**c).
    int binary_priority;  // negative: right-associative
};

// Word spellings keep their double quotes, so "EQ" and = are two rows, 11 and 12, with the same
// priority 4. The array bound rejects a surplus row at compile time but not a missing one, which
// would leave a null spelling at the end.
const OperatorRow operator_rows[operator_count] = {
    {"\"OR\"", 0, 1},  {"|", 0, 1},     {"\"XOR\"", 0, 1}, {"||", 0, 1},    {"\"AND\"", 0, 2},
    {"&", 0, 2},       {"\"NOT\"", 3, 0}, {"~", 3, 0},       {"\"LT\"", 0, 4},  {"<", 0, 4},
    {"\"EQ\"", 0, 4},  {"=", 0, 4},     {"\"GT\"", 0, 4},  {">", 0, 4},     {"\"LE\"", 0, 4},
    {"<=", 0, 4},      {"~>", 0, 4},    {"\"NE\"", 0, 4},  {"~=", 0, 4},    {"\"GE\"", 0, 4},
    {">=", 0, 4},      {"~<", 0, 4},    {"+", 5, 5},       {"-", 5, 5},     {"*", 0, 6},
    {"/", 0, 6},       {"**", 0, -7},   {"^", 0, -7},      {"<>", 0, 8},    {"><", 0, 8},
    {"<-", 9, 0},      {"//", 0, 9},    {">-", 9, 0},      {"/|", 0, 9},    {"/&", 0, 9},
};

}  // namespace

namespace {

// Returns a shorter view of the same characters, so the caller's text must outlive the result.
// Leading blanks, inner blanks and tabs stay; an all-blank view becomes empty.
std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The function names hashed: the lexer asks for every name it reads, and most of them are
// variables, so a walk of the table would cost each of them 216 comparisons. A name matches
// as it would in a field of the table's width, that is without its trailing blanks; the first
// row of a name answers. Only exfnx writes the names, and it drops the index.
struct FunctionIndex {
    // Trimmed name to function number, counted from 1. The keys are owned copies and do not point
    // into expfun.
    std::unordered_map<std::string, int> by_name;
    // No count equals -1, so this value forces a rebuild at the next find_function.
    int indexed = -1;  // expfun.nfun when indexed

    // Walks the numbers upward, and emplace leaves an existing key alone, which is what lets the
    // lowest number win for a repeated name.
    void rebuild() {
        by_name.clear();
        for (int n = 1; n <= expfun.nfun; ++n)
            by_name.emplace(std::string(without_trailing_blanks(expfun.functn[n].view())), n);
        // Set last: if an allocation throws part way, the mark still differs from nfun and the
        // next look-up starts over.
        indexed = expfun.nfun;
    }
};
// find_function may rebuild this object, so a look-up is not a read-only operation; calls from
// several threads need outside locking.
FunctionIndex function_index;

}  // namespace

// Writes the record in two passes, defaults over the whole capacity and then the rows on top.
// Entries 217..222 keep the defaults, and nfun ends the look-ups before them.
void exfnx() {
    expfun.nfun = function_count;
    // The defaults have to come before the rows, which list just their leading argument kinds. Run
    // afterwards, this loop would wipe the text kinds and the array result kinds.
    for (int n = 1; n <= expfun_capacity; ++n) {
        expfun.ifntyp[n] = FNTYPE_SCALAR;
        expfun.argtyp[n].fill(ARG_NUMERIC);
    }
    for (int n = 1; n <= function_count; ++n) {
        const FunctionRow& row = function_rows[n - 1];
        expfun.nargum[n] = {row.min_args, row.max_args};
        expfun.ifntyp[n] = row.result_kind;
        // Starts at 1 because argtyp leaves position 0 unused. For RCHAR, {-1, 1} goes to
        // positions 1 and 2, and 3..20 stay ARG_NUMERIC from the first loop.
        int position = 1;
        for (int kind : row.arg_kinds) expfun.argtyp[n][position++] = kind;
        expfun.functn[n] = row.name;
    }
    // Needed because find_function compares counts alone: a refill leaves nfun at 216, so an index
    // built from earlier names would still look current.
    function_index.indexed = -1;
}

// Every operator starts as scalar, and the array and concatenation kinds are then set by number,
// since the rows carry no kind.
void exopx() {
    expopr.noper = operator_count;
    for (int n = 1; n <= operator_count; ++n) {
        const OperatorRow& row = operator_rows[n - 1];
        expopr.operat[n] = row.spelling;
        expopr.iprior[n] = {row.prefix_priority, row.binary_priority};
        expopr.ioptyp[n] = OPTYPE_SCALAR;
    }
    // This range is 29..35 and includes // (32), so the concatenation kind must be set after the
    // loop or it would be overwritten. An operator numbered into the range becomes an array
    // operator as well.
    for (int n = OP_INNER; n <= OP_INTERSECT; ++n) expopr.ioptyp[n] = OPTYPE_ARRAY;
    expopr.ioptyp[OP_CONCAT] = OPTYPE_CONCAT;
}

// Each count is tested on its own, so one filled table does not keep the other from being filled.
// Once both are full, a call changes nothing and the function index survives.
void ensure_expression_tables() {
    if (expfun.nfun == 0) exfnx();
    if (expopr.noper == 0) exopx();
}


// Matching is case-sensitive, so a caller has to convert to upper case first: LOG gives 1 and log
// gives 0.
int find_function(std::string_view name) {
    // The length is tested before trimming: LOG with 29 trailing blanks (32 characters) gives 1,
    // with 30 blanks (33) it gives 0.
    if (name.empty() || name.size() > 32) return 0;
    // Before exfnx has run, nfun is 0, so this builds an empty index and the answer is 0; exfnx
    // later resets the mark and the names are picked up.
    if (function_index.indexed != expfun.nfun) function_index.rebuild();
    // An all-blank name becomes an empty key here, which no row supplies, so it also gives 0.
    const auto it = function_index.by_name.find(std::string(without_trailing_blanks(name)));
    return it == function_index.by_name.end() ? 0 : it->second;
}

// Compares whole spellings, not prefixes: < gives 10 and <= gives 16 whatever the row order.
// Deciding how many characters form the operator is left to the caller.
int find_operator(std::string_view spelling) {
    if (spelling.empty() || spelling.size() > 32) return 0;
    const FixedText<32> key(spelling);  // made once, not for every operator tried
    // The first-character test spares most rows the full comparison. For the key **, row 25 (*)
    // passes it but differs in full, and row 27 (**) is returned.
    for (int n = 1; n <= expopr.noper; ++n)
        if (expopr.operat[n][0] == key[0] && expopr.operat[n] == key) return n;
    return 0;
}
