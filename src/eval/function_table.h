// The built-in function and operator tables of the expression language (records expfun, expopr)
// and the named numbers of their entries. Filled once by exfnx/exopx (start-up or the first
// compile); the coder looks names up here and every evaluator dispatches on these numbers.
#pragma once

#include "platform/fixed_text.h"

#include <array>
#include <string_view>

// Entries are indexed by their number: functions 1..nfun, operators 1..noper, argument
// positions 1..20. Element 0 of each array is unused, so a token's number is its index.
inline constexpr int expfun_capacity = 222;
// Sizes function_rows and becomes nfun. Adding a function means a row at the end, an FN_ constant
// and a higher count here, together; the count must stay within expfun_capacity, which sizes the
// record's arrays.
inline constexpr int function_count = 216;
// Sizes the expopr arrays as well, which have no spare entries, unlike those of expfun.
inline constexpr int operator_count = 35;
// Reached by MAX, MIN and the USER functions. It fixes the highest position in argtyp, so no row
// may allow more.
inline constexpr int max_function_args = 20;

// Result kinds (ifntyp).
inline constexpr int FNTYPE_SCALAR = 0;       // numeric, element by element (scalar function evaluator)
// These functions do not form one number range, as MAX and MIN sit at 57 and 61 among scalar
// functions, so test ifntyp and not the number.
inline constexpr int FNTYPE_ARRAY = 1;        // numeric, on whole arrays (numeric evaluator)
// The kind belongs to the function and not to the call: INTEGRAL keeps it even when its optional
// third argument, the text one, is left out.
inline constexpr int FNTYPE_TEXT_ARGS = 2;    // numeric result from text or keyword arguments
// Held by RCHAR, CHAR, VARNAME and VARTYPE.
inline constexpr int FNTYPE_TEXT_OF_NUM = 3;  // text result from a number or a name
// Covers DATE and TIME, which take no arguments, as well as functions from text to text such as
// UCASE.
inline constexpr int FNTYPE_TEXT = 4;         // text result
// A kind of its own for one entry, number 165, so a test for FNTYPE_TEXT does not cover it.
inline constexpr int FNTYPE_EXPAND = 5;       // EXPAND

// Argument kinds (argtyp).
inline constexpr int ARG_NUMERIC = -1;
// Marks required text, as in UCASE, and optional trailing text, as in the second argument of FFT;
// nargum tells the two apart.
inline constexpr int ARG_TEXT = 1;
// Distinct from ARG_TEXT, so code that looks for text arguments by ARG_TEXT alone passes over
// those of EVAL and EXPAND.
inline constexpr int ARG_EVAL = 2;    // text evaluated as an expression (EVAL)
inline constexpr int ARG_EXPAND = 3;  // text to be expanded (EXPAND)

// Operator kinds (ioptyp).
inline constexpr int OPTYPE_SCALAR = 0;
// Given by exopx to operators 29..35 except // (32).
inline constexpr int OPTYPE_ARRAY = 1;
// Held by OP_CONCAT alone.
inline constexpr int OPTYPE_CONCAT = 2;

// Parallel arrays that share the function number as first index. Only 1..nfun are real functions;
// the six spare entries read as scalar functions with numeric arguments once filled, so check a
// number against nfun before using its entry.
struct expfun_record {
    // Zero doubles as the mark for a table not yet filled, which ensure_expression_tables tests.
    int nfun = 0;                                                        // 216 once filled
    // Both limits are inclusive: {3, 4} for INTERP allows calls with three or four arguments.
    std::array<std::array<int, 2>, expfun_capacity + 1> nargum{};        // [number][0] min, [1] max
    std::array<int, expfun_capacity + 1> ifntyp{};                       // result kind
    // Positions past a function's maximum also read ARG_NUMERIC, so a kind does not show that an
    // argument is allowed. LN has a numeric position 2 although its limits are 1 and 1.
    std::array<std::array<int, max_function_args + 1>, expfun_capacity + 1> argtyp{};  // [number][position]
    // The width matches the length limit in find_function; changing one means changing the other.
    std::array<FixedText<32>, expfun_capacity + 1> functn{};             // upper-case name
};

// Laid out like expfun, with the operator number as the shared index, but filled and tested
// separately through its own count.
struct expopr_record {
    int noper = 0;                                                       // 35 once filled
    // A 0 means the operator lacks that form, and a negative binary priority means
    // right-associative: ~ is {3, 0}, - is {5, 5} and ^ is {0, -7}.
    std::array<std::array<int, 2>, operator_count + 1> iprior{};         // [number][0] prefix, [1] binary
    std::array<int, operator_count + 1> ioptyp{};                        // operator kind
    // The width matches the length limit in find_operator.
    std::array<FixedText<32>, operator_count + 1> operat{};              // spelling; words in double quotes
};

// constinit puts the zero counts in place before any run-time initializer executes, so the test
// for an empty table also holds in start-up code. inline makes this one object for all files that
// include the header.
constinit inline expfun_record expfun;
constinit inline expopr_record expopr;

// Fill the tables (idempotent: filling twice gives the same contents).
void exfnx();
// Independent of exfnx: each writes its own record, so either may run first.
void exopx();
// Fill whichever table is still empty; the compile entry calls this first.
void ensure_expression_tables();

// Number of the function with this upper-case name, 0 when there is none.
[[nodiscard]] int find_function(std::string_view name);
// Number of the operator with this exact spelling (word operators with their double
// quotes, upper case), 0 when there is none.
[[nodiscard]] int find_operator(std::string_view spelling);

// Function numbers.
inline constexpr int FN_LOG = 1;
// Each spelling has its own number and find_function does not fold one into another, so code that
// dispatches on numbers has to cover every spelling separately.
inline constexpr int FN_LN = 2;
inline constexpr int FN_DIGAMMA = 3;
inline constexpr int FN_PSI = 4;
inline constexpr int FN_LOG10 = 5;
inline constexpr int FN_AIRY = 6;
inline constexpr int FN_EXP = 7;
inline constexpr int FN_LOGAM = 8;
inline constexpr int FN_SQRT = 9;
inline constexpr int FN_BESI0 = 10;
inline constexpr int FN_SIN = 11;
inline constexpr int FN_SINE = 12;
inline constexpr int FN_BESI1 = 13;
inline constexpr int FN_BESK0 = 14;
inline constexpr int FN_COS = 15;
inline constexpr int FN_COSINE = 16;
inline constexpr int FN_BESK1 = 17;
inline constexpr int FN_BESJ0 = 18;
inline constexpr int FN_TAN = 19;
inline constexpr int FN_TANGENT = 20;
inline constexpr int FN_BESJ1 = 21;
inline constexpr int FN_BESY0 = 22;
inline constexpr int FN_ASIN = 23;
inline constexpr int FN_ARSIN = 24;
inline constexpr int FN_BESY1 = 25;
inline constexpr int FN_COSINT = 26;
inline constexpr int FN_DAWSON = 27;
inline constexpr int FN_ELLICK = 28;
inline constexpr int FN_ACOS = 29;
inline constexpr int FN_ARCOS = 30;
inline constexpr int FN_ELLICE = 31;
inline constexpr int FN_ERF = 32;
inline constexpr int FN_EXPINT = 33;
inline constexpr int FN_FREQ = 34;
inline constexpr int FN_ATAN = 35;
inline constexpr int FN_ARTAN = 36;
inline constexpr int FN_ARCTAN = 37;
inline constexpr int FN_GAUSSIN = 38;
inline constexpr int FN_SININT = 39;
inline constexpr int FN_GAMMA = 40;
inline constexpr int FN_ATAN2 = 41;
inline constexpr int FN_ARTAN2 = 42;
inline constexpr int FN_ARCTAN2 = 43;
inline constexpr int FN_DILOG = 44;
inline constexpr int FN_STRUVE0 = 45;
inline constexpr int FN_STRUVE1 = 46;
inline constexpr int FN_SINH = 47;
inline constexpr int FN_COSH = 48;
inline constexpr int FN_TANH = 49;
inline constexpr int FN_CSCH = 50;
inline constexpr int FN_SECH = 51;
inline constexpr int FN_COTH = 52;
inline constexpr int FN_ABS = 53;
inline constexpr int FN_ASINH = 54;
inline constexpr int FN_ARSINH = 55;
inline constexpr int FN_ARCOSH = 56;
// Array kind with 1 to 20 arguments, although its neighbours are evaluated element by element.
inline constexpr int FN_MAX = 57;
inline constexpr int FN_ACOSH = 58;
inline constexpr int FN_ACOTH = 59;
inline constexpr int FN_ARCOTH = 60;
inline constexpr int FN_MIN = 61;
inline constexpr int FN_ASECH = 62;
inline constexpr int FN_ARSECH = 63;
inline constexpr int FN_ACSCH = 64;
inline constexpr int FN_ARCSCH = 65;
inline constexpr int FN_COT = 66;
inline constexpr int FN_SEC = 67;
inline constexpr int FN_CSC = 68;
inline constexpr int FN_INT = 69;
inline constexpr int FN_IFIX = 70;
inline constexpr int FN_MOD = 71;
inline constexpr int FN_ARCOT = 72;
inline constexpr int FN_ACOT = 73;
inline constexpr int FN_ARSEC = 74;
inline constexpr int FN_SIGN = 75;
inline constexpr int FN_ASEC = 76;
inline constexpr int FN_DIM = 77;
inline constexpr int FN_ARCSC = 78;
inline constexpr int FN_RAN = 79;
inline constexpr int FN_VOIGT = 80;
inline constexpr int FN_ACSC = 81;
inline constexpr int FN_FREC1 = 82;
inline constexpr int FN_FREC2 = 83;
inline constexpr int FN_FRES1 = 84;
inline constexpr int FN_FRES2 = 85;
inline constexpr int FN_PLM = 86;
inline constexpr int FN_PLMN = 87;
inline constexpr int FN_PLMU = 88;
inline constexpr int FN_FERDIRAC = 89;
inline constexpr int FN_ERFC = 90;
inline constexpr int FN_BIRY = 91;
inline constexpr int FN_EI = 92;
inline constexpr int FN_FACTORIAL = 93;
inline constexpr int FN_BER = 94;
inline constexpr int FN_BEI = 95;
inline constexpr int FN_AERF = 96;
inline constexpr int FN_EXPN = 97;
inline constexpr int FN_RADMAC = 98;
inline constexpr int FN_WALSH = 99;
inline constexpr int FN_BETA = 100;
inline constexpr int FN_BINOM = 101;
inline constexpr int FN_CHEBY = 102;
inline constexpr int FN_CHISQ = 103;
inline constexpr int FN_CHISQINV = 104;
inline constexpr int FN_FINELLIC = 105;
inline constexpr int FN_EINELLIC = 106;
inline constexpr int FN_GAMMAIN = 107;
inline constexpr int FN_GAMMACIN = 108;
inline constexpr int FN_GAMMATIN = 109;
inline constexpr int FN_HERMITE = 110;
inline constexpr int FN_LAGUERRE = 111;
inline constexpr int FN_LEGENDRE = 112;
inline constexpr int FN_STUDENT = 113;
inline constexpr int FN_STUDENTI = 114;
inline constexpr int FN_BETAIN = 115;
inline constexpr int FN_BIVARNOR = 116;
inline constexpr int FN_CHLOGU = 117;
inline constexpr int FN_FISHER = 118;
inline constexpr int FN_POICA = 119;
inline constexpr int FN_JACOBI = 120;
inline constexpr int FN_HYPGEO = 121;
inline constexpr int FN_KER = 122;
inline constexpr int FN_KEI = 123;
inline constexpr int FN_SIND = 124;
inline constexpr int FN_COSD = 125;
inline constexpr int FN_TAND = 126;
inline constexpr int FN_ASIND = 127;
inline constexpr int FN_ACOSD = 128;
inline constexpr int FN_ATAND = 129;
inline constexpr int FN_ATAN2D = 130;
inline constexpr int FN_NINT = 131;
// USER1 to USER8 and USERN run consecutively from 132 to 140 and share one row shape: scalar kind,
// 1 to 20 numeric arguments.
inline constexpr int FN_USER1 = 132;
inline constexpr int FN_USER2 = 133;
inline constexpr int FN_USER3 = 134;
inline constexpr int FN_USER4 = 135;
inline constexpr int FN_USER5 = 136;
inline constexpr int FN_USER6 = 137;
inline constexpr int FN_USER7 = 138;
inline constexpr int FN_USER8 = 139;
inline constexpr int FN_USERN = 140;
inline constexpr int FN_AERFC = 141;
inline constexpr int FN_GAUSS = 142;
inline constexpr int FN_AGAUSS = 143;
inline constexpr int FN_PROB = 144;
inline constexpr int FN_ATANH = 145;
inline constexpr int FN_ARTANH = 146;
inline constexpr int FN_GAMMLN = 147;
inline constexpr int FN_GAMMQ = 148;
// Accepts 3 to 6 arguments, as WIGN3J does, so the function number alone does not give the
// argument count of a call.
inline constexpr int FN_CLEBSG = 149;
inline constexpr int FN_WIGN3J = 150;
inline constexpr int FN_WIGN6J = 151;
// Nine arguments are required, the largest minimum in the table.
inline constexpr int FN_WIGN9J = 152;
inline constexpr int FN_RACAHC = 153;
inline constexpr int FN_JAHNUF = 154;
inline constexpr int FN_NORMAL = 155;
inline constexpr int FN_TINA = 156;
inline constexpr int FN_ELTIME = 157;
// Takes exactly three arguments. The compile records have room for six LOOP-type calls
// (max_loop_functions).
inline constexpr int FN_LOOP = 158;
inline constexpr int FN_SUM = 159;
inline constexpr int FN_PROD = 160;
// The optional second argument is text after a numeric first one: limits {1, 2}, kinds {-1, 1}.
inline constexpr int FN_RCHAR = 161;
inline constexpr int FN_CHAR = 162;
inline constexpr int FN_ICHAR = 163;
inline constexpr int FN_EVAL = 164;
inline constexpr int FN_EXPAND = 165;
// DATE and TIME are the functions with limits {0, 0}, so a zero maximum is a valid entry and no
// sign of an unfilled one.
inline constexpr int FN_DATE = 166;
inline constexpr int FN_TIME = 167;
inline constexpr int FN_UCASE = 168;
inline constexpr int FN_LCASE = 169;
inline constexpr int FN_TCASE = 170;
inline constexpr int FN_INDEX = 171;
inline constexpr int FN_CLEN = 172;
inline constexpr int FN_VLEN = 173;
inline constexpr int FN_LEN = 174;
inline constexpr int FN_WHERE = 175;
inline constexpr int FN_RSUM = 176;
inline constexpr int FN_RPROD = 177;
inline constexpr int FN_EQS = 178;
inline constexpr int FN_NES = 179;
inline constexpr int FN_SUB = 180;
inline constexpr int FN_SUP = 181;
inline constexpr int FN_ROLL = 182;
inline constexpr int FN_STEP = 183;
inline constexpr int FN_WRAP = 184;
// Scalar kind in the middle of array functions, so a number range cannot stand in for the kind
// here either.
inline constexpr int FN_NULL = 185;
inline constexpr int FN_FOLD = 186;
inline constexpr int FN_UNFOLD = 187;
inline constexpr int FN_CONVOL = 188;
inline constexpr int FN_INTEGRAL = 189;
inline constexpr int FN_DERIV = 190;
// The optional fourth argument is text, whereas that of SMOOTH, the next number, is numeric.
inline constexpr int FN_INTERP = 191;
inline constexpr int FN_SMOOTH = 192;
inline constexpr int FN_FFT = 193;
inline constexpr int FN_SAVGOL = 194;
inline constexpr int FN_SPLINTERP = 195;
inline constexpr int FN_SPLSMOOTH = 196;
inline constexpr int FN_FIRST = 197;
inline constexpr int FN_LAST = 198;
inline constexpr int FN_IFFT = 199;
inline constexpr int FN_EXIST = 200;
// Its argument is coded numeric by default, while that of VARTYPE, with the same result kind, is
// coded text.
inline constexpr int FN_VARNAME = 201;
inline constexpr int FN_ICLOSE = 202;
inline constexpr int FN_GAUSSJ = 203;
inline constexpr int FN_AREA = 204;
inline constexpr int FN_TRANSLATE = 205;
inline constexpr int FN_PFACTORS = 206;
inline constexpr int FN_INVERSE = 207;
inline constexpr int FN_DET = 208;
inline constexpr int FN_IDENTITY = 209;
inline constexpr int FN_EIGEN = 210;
inline constexpr int FN_IEQUAL = 211;
inline constexpr int FN_STRING = 212;
inline constexpr int FN_JOIN = 213;
inline constexpr int FN_VARTYPE = 214;
// Four numeric arguments and an optional fifth that is text, the longest explicit kind list in the
// rows.
inline constexpr int FN_BIN = 215;
// The highest number, which has to stay equal to function_count.
inline constexpr int FN_SSUM = 216;

// Operator numbers.
inline constexpr int OP_OR_WORD = 1;      // "OR"
inline constexpr int OP_OR = 2;           // |
inline constexpr int OP_XOR_WORD = 3;     // "XOR"
// Begins with the spelling of OP_OR, so the caller must pass both characters together; a single |
// is found as 2.
inline constexpr int OP_XOR = 4;          // ||
inline constexpr int OP_AND_WORD = 5;     // "AND"
inline constexpr int OP_AND = 6;          // &
inline constexpr int OP_NOT_WORD = 7;     // "NOT"
// Prefix only. The same character also begins ~>, ~= and ~<, which are operators of their own.
inline constexpr int OP_NOT = 8;          // ~
inline constexpr int OP_LT_WORD = 9;      // "LT"
inline constexpr int OP_LT = 10;          // <
inline constexpr int OP_EQ_WORD = 11;     // "EQ"
inline constexpr int OP_EQ = 12;          // =
inline constexpr int OP_GT_WORD = 13;     // "GT"
inline constexpr int OP_GT = 14;          // >
inline constexpr int OP_LE_WORD = 15;     // "LE"
inline constexpr int OP_LE = 16;          // <=
// Has the same priority as <= but its own number; find_operator does not turn it into OP_LE.
inline constexpr int OP_NGT = 17;         // ~>  (not greater than)
inline constexpr int OP_NE_WORD = 18;     // "NE"
inline constexpr int OP_NE = 19;          // ~=
inline constexpr int OP_GE_WORD = 20;     // "GE"
inline constexpr int OP_GE = 21;          // >=
inline constexpr int OP_NLT = 22;         // ~<  (not less than)
// One number serves both sign and sum, as it does for -, so the number alone does not tell the
// prefix use from the binary one.
inline constexpr int OP_PLUS = 23;        // +
inline constexpr int OP_MINUS = 24;       // -
// The same character is also the wildcard punctuation (PUNCT_WILDCARD). find_operator returns 25
// in either case, so the context has to decide.
inline constexpr int OP_TIMES = 25;       // *
inline constexpr int OP_DIVIDE = 26;      // /
inline constexpr int OP_POWER = 27;       // **
inline constexpr int OP_CARET = 28;       // ^
// Start of the range that exopx marks as array operators.
inline constexpr int OP_INNER = 29;       // <>  inner product
inline constexpr int OP_OUTER = 30;       // ><  outer product
inline constexpr int OP_TRANSPOSE = 31;   // <-  (prefix)
// Lies inside the array range, and exopx gives it its own kind afterwards.
inline constexpr int OP_CONCAT = 32;      // //
inline constexpr int OP_REFLECT = 33;     // >-  (prefix)
inline constexpr int OP_UNION = 34;       // /|
// The highest number, equal to operator_count, and the end of the array range in exopx; an
// operator added after it would stay scalar unless that range grows.
inline constexpr int OP_INTERSECT = 35;   // /&
