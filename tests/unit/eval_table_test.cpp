// The built-in function and operator tables: numbering, argument counts and kinds, result
// kinds, priorities and operator kinds, and the look-ups by name and spelling.
#include "eval/function_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills the global tables before each test, exfnx for the functions in expfun and exopx for the
// operators in expopr, so no test depends on another having run first.
class EvalTable : public ::testing::Test {
protected:
    void SetUp() override {
        exfnx();
        exopx();
    }
};

TEST_F(EvalTable, FunctionRowsByNumber) {
    // a1 to a5 are the expected argument kinds at positions 1 to 5. Positions with no special kind
    // hold -1, as do those past the argument count: DATE takes no arguments and has -1 in all
    // five.
    struct Row { int number; const char* name; int min, max, kind; int a1, a2, a3, a4, a5; };
    const Row rows[] = {
        {1, "LOG", 1, 1, 0, -1, -1, -1, -1, -1},
        {41, "ATAN2", 2, 2, 0, -1, -1, -1, -1, -1},
        {57, "MAX", 1, 20, 1, -1, -1, -1, -1, -1},
        {80, "VOIGT", 4, 4, 0, -1, -1, -1, -1, -1},
        {86, "PLM", 3, 3, 0, -1, -1, -1, -1, -1},
        {132, "USER1", 1, 20, 0, -1, -1, -1, -1, -1},
        {140, "USERN", 1, 20, 0, -1, -1, -1, -1, -1},
        {149, "CLEBSG", 3, 6, 0, -1, -1, -1, -1, -1},
        {152, "WIGN9J", 9, 9, 0, -1, -1, -1, -1, -1},
        {158, "LOOP", 3, 3, 1, -1, -1, -1, -1, -1},
        {161, "RCHAR", 1, 2, 3, -1, 1, -1, -1, -1},
        {164, "EVAL", 1, 1, 2, 2, -1, -1, -1, -1},
        {165, "EXPAND", 1, 1, 5, 3, -1, -1, -1, -1},
        {166, "DATE", 0, 0, 4, -1, -1, -1, -1, -1},
        {171, "INDEX", 2, 2, 2, 1, 1, -1, -1, -1},
        {185, "NULL", 1, 1, 0, -1, -1, -1, -1, -1},
        {189, "INTEGRAL", 2, 3, 2, -1, -1, 1, -1, -1},
        {191, "INTERP", 3, 4, 2, -1, -1, -1, 1, -1},
        {192, "SMOOTH", 3, 4, 1, -1, -1, -1, -1, -1},
        {193, "FFT", 1, 2, 2, -1, 1, -1, -1, -1},
        {201, "VARNAME", 1, 1, 3, -1, -1, -1, -1, -1},
        {212, "STRING", 1, 1, 4, 1, -1, -1, -1, -1},
        {214, "VARTYPE", 1, 1, 3, 1, -1, -1, -1, -1},
        {215, "BIN", 4, 5, 2, -1, -1, -1, -1, 1},
        {216, "SSUM", 1, 1, 1, -1, -1, -1, -1, -1},
    };
    // The count equals the number of the last row, SSUM, so adding a function means changing both.
    EXPECT_EQ(expfun.nfun, 216);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(expfun.functn[r.number], r.name);
        EXPECT_EQ(expfun.nargum[r.number][0], r.min);
        EXPECT_EQ(expfun.nargum[r.number][1], r.max);
        EXPECT_EQ(expfun.ifntyp[r.number], r.kind);
        const int kinds[] = {r.a1, r.a2, r.a3, r.a4, r.a5};
        // Table positions count from 1 while the local array counts from 0, hence p - 1.
        for (int p = 1; p <= 5; ++p) EXPECT_EQ(expfun.argtyp[r.number][p], kinds[p - 1]) << "position " << p;
        // Position 20 is the last one a function such as MAX can use, so this shows that the -1
        // filling reaches the far end of the row.
        EXPECT_EQ(expfun.argtyp[r.number][20], -1);
    }
}

TEST_F(EvalTable, EveryFunctionHasAUniqueNameAndSaneCounts) {
    for (int n = 1; n <= function_count; ++n) {
        SCOPED_TRACE(n);
        // Looking up each name must lead back to its own number. If two rows shared a name, the
        // look-up could return only one of the two numbers and the other row would fail.
        EXPECT_EQ(find_function(expfun.functn[n].trimmed()), n);
        EXPECT_LE(expfun.nargum[n][0], expfun.nargum[n][1]);
        EXPECT_LE(expfun.nargum[n][1], max_function_args);
        EXPECT_GE(expfun.ifntyp[n], 0);
        EXPECT_LE(expfun.ifntyp[n], 5);
    }
    EXPECT_EQ(find_function("SQRT"), FN_SQRT);
    // Function numbers start at 1, which leaves 0 free to mean not found.
    EXPECT_EQ(find_function("sqrt"), 0);  // callers upper-case first
    EXPECT_EQ(find_function("NOSUCH"), 0);
    EXPECT_EQ(find_function(""), 0);
}

TEST_F(EvalTable, Operators) {
    // prefix and binary are the priorities in each role, and 0 means the operator does not exist
    // in that role: + has 5 in both, ~ only a prefix priority. The power operators carry -7, and
    // the sign belongs to the stored value.
    struct Op { int number; const char* spelling; int prefix, binary, kind; };
    const Op ops[] = {
        {1, "\"OR\"", 0, 1, 0},  {4, "||", 0, 1, 0},  {7, "\"NOT\"", 3, 0, 0}, {8, "~", 3, 0, 0},
        {12, "=", 0, 4, 0},      {17, "~>", 0, 4, 0}, {22, "~<", 0, 4, 0},     {23, "+", 5, 5, 0},
        {24, "-", 5, 5, 0},      {26, "/", 0, 6, 0},  {27, "**", 0, -7, 0},    {28, "^", 0, -7, 0},
        {29, "<>", 0, 8, 1},     {30, "><", 0, 8, 1}, {31, "<-", 9, 0, 1},     {32, "//", 0, 9, 2},
        {33, ">-", 9, 0, 1},     {34, "/|", 0, 9, 1}, {35, "/&", 0, 9, 1},
    };
    EXPECT_EQ(expopr.noper, 35);
    for (const Op& o : ops) {
        SCOPED_TRACE(o.spelling);
        EXPECT_EQ(expopr.operat[o.number], o.spelling);
        EXPECT_EQ(find_operator(o.spelling), o.number);
        EXPECT_EQ(expopr.iprior[o.number][0], o.prefix);
        EXPECT_EQ(expopr.iprior[o.number][1], o.binary);
        EXPECT_EQ(expopr.ioptyp[o.number], o.kind);
    }
    EXPECT_EQ(find_operator("AND"), 0);  // word operators keep their double quotes
    // A spelling must match as a whole; the look-up does not settle for the + at the front.
    EXPECT_EQ(find_operator("+-"), 0);
}

TEST_F(EvalTable, FillingTwiceGivesTheSameTables) {
    // This has to be a copy. A reference would compare the refilled table with itself and could
    // never fail.
    const expfun_record functions = expfun;
    exfnx();
    exopx();
    for (int n = 1; n <= function_count; ++n) {
        EXPECT_EQ(expfun.functn[n], functions.functn[n]);
        EXPECT_EQ(expfun.nargum[n], functions.nargum[n]);
        EXPECT_EQ(expfun.argtyp[n], functions.argtyp[n]);
    }
    // A second fill must overwrite and not append, or the counts would grow to 432 and 70.
    EXPECT_EQ(expfun.nfun, 216);
    EXPECT_EQ(expopr.noper, 35);
}

}  // namespace
