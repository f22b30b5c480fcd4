// Function calls: argument counts and kinds, arguments moved into substrings, the dummy
// variable of LOOP-type functions, VARNAME and VARTYPE, and index lists after a call.
#include "eval_compile_test_support.h"

#include <string>

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;
using eval_test::tokens;

// Checks how function calls are coded into token lists and which calls are refused. The cases pass
// an expression to code or compile, then read the token lists, the message with its marker, and
// the shared tables filled on the way: subtab for substrings, rectangular_fill for loops and
// exquot for quote strings. In a token list F is a function, V a numeric variable, T a text
// variable, C a constant, Q a quote string, O an operator with its operand count, and S the number
// of the substring that an argument was moved to.
class EvalCompileFunctions : public CompilerTest {};

TEST_F(EvalCompileFunctions, ArgumentFailures) {
    struct Failure { const char* expr; const char* message; const char* marker; };
    // A wrong argument count is marked under the function name, at column 3 in 1+SIN(1,2), while
    // an argument of the wrong kind leaves the marker empty.
    const Failure cases[] = {
        {"SIN", "SIN has wrong number (0) of arguments", "^"},
        {"1+SIN(1,2)", "SIN has wrong number (2) of arguments", "  ^"},
        {"ATAN2(1)", "ATAN2 has wrong number (1) of arguments", "^"},
        {"MAX(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)", "MAX has wrong number (21) of arguments", "^"},
        {"SIN(`a')", "argument 1 in function SIN is invalid", ""},
        {"INDEX(S,1)", "argument 2 in function INDEX is invalid", ""},
        {"ICHAR(X+1)", "argument 1 in function ICHAR is invalid", ""},
        {"UCASE(X)", "argument 1 in function UCASE is invalid", ""},
        {"DATE(1)", "DATE has wrong number (1) of arguments", "^"},
        {"VARNAME(X+1)", "VARNAME function expects simple variable name", "^"},
        {"VARNAME(1)", "VARNAME function expects a variable name", "^"},
        {"VARNAME(X)(1)", "indices not allowed on VARNAME function", "^"},
        {"VARNAME", "VARNAME has wrong number (0) of arguments", "^"},
        {"SUM(V,I,10)(1)", "indices are not allowed on SUM function", "^"},
        {"SUM(V)", "SUM has wrong number (1) of arguments", "^"},  // the sum of V's elements is SSUM
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(code(c.expr), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(EvalCompileFunctions, ArgumentsStayOrMoveOut) {
    // kind_of_2 is the expected subtab.subtyp[2]: 1 for text, -1 for numeric, 2 for the argument
    // of EVAL and 3 for that of EXPAND. 0 means that no argument was moved out.
    struct Case { const char* expr; const char* list; int kind_of_2; };
    // An argument moves out when its kind differs from the kind of its function: in
    // RCHAR(X,`F6.2') the numeric X becomes S:2, while the quote string stays in place. EVAL and
    // EXPAND have their text argument moved as well.
    const Case cases[] = {
        {"SIN(X)+DATE", "F:SIN/1/0 ( V:X/0 ) O:+/2 F:DATE/0/0", 0},
        {"SIN(S)", "F:SIN/1/0 ( T:S/0/0 )", 0},  // a text variable alone may hold an expression
        {"ATAN2(X,-Y)", "F:ATAN2/2/0 ( V:X/0 , O:-/1 V:Y/0 )", 0},
        {"ICHAR(S)", "F:ICHAR/1/0 ( S:2 )", 1},          // text argument of a numeric function
        {"CHAR(65)", "F:CHAR/1/0 ( S:2 )", -1},          // numeric argument of a text function
        {"RCHAR(X,`F6.2')", "F:RCHAR/2/0 ( S:2 , Q:F6.2 )", -1},
        {"INTEGRAL(V,V,`X')", "F:INTEGRAL/3/0 ( V:V/0 , V:V/0 , S:2 )", 1},
        {"EVAL(`1+2')", "F:EVAL/1/0 ( S:2 )", 2},
        {"EXPAND(S)", "F:EXPAND/1/0 ( S:2 )", 3},
        {"UCASE(S)//LCASE(`A')", "F:UCASE/1/0 ( T:S/0/0 ) O:///2 F:LCASE/1/0 ( Q:A )", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(code(c.expr), 0) << message();
        EXPECT_EQ(tokens(1), c.list);
        if (c.kind_of_2 == 0) {
            // Substring 1 is the expression itself, so a count of 1 means that entry 2 was not
            // filled and must not be checked.
            EXPECT_EQ(subtab.nstr, 1);
            continue;
        }
        ASSERT_EQ(subtab.nstr, 2);
        EXPECT_EQ(subtab.subtyp[2], c.kind_of_2);
        EXPECT_EQ(subtab.sublev[2], 1);
        EXPECT_TRUE(subtab.subevl[2]);
    }
    ASSERT_EQ(code("ICHAR(S)"), 0);
    EXPECT_EQ(tokens(2), "( T:S/0/0 )");
    // Columns in a moved argument count from the start of its own text, here (S) with its
    // brackets, not from the start of the whole expression.
    EXPECT_EQ(eval_test::columns(2), "1 2 3");
    // The placeholder S:2 keeps the column of the argument it replaces, 7, between the brackets at
    // 6 and 8.
    EXPECT_EQ(eval_test::columns(1), "1 6 7 8");
}

TEST_F(EvalCompileFunctions, IndexListGoesBeforeTheArguments) {
    ASSERT_EQ(code("MAX(V,X)(2)"), 0) << message();
    // 102 is 100 for the one index plus 2 arguments. 4 is the function token plus the three tokens
    // of ( C:2 ), which leads from the function to its argument bracket. Two indices and one
    // argument give 201 and 1 + 5 = 6 below.
    EXPECT_EQ(tokens(1), "F:MAX/102/4 ( C:2 )( V:V/0 , V:X/0 )");
    ASSERT_EQ(code("MAX(M)(1,2)"), 0) << message();
    EXPECT_EQ(tokens(1), "F:MAX/201/6 ( C:1 , C:2 )( V:M/0 )");
}

TEST_F(EvalCompileFunctions, LoopFunctionsBindTheirDummy) {
    ASSERT_EQ(compile("SUM(V(I),I,10)"), 0) << message();
    // For a loop function the number after the name is the loop's number, not an argument count.
    // The dummy argument is dropped from the list, which leaves the body and the range. V:I/1
    // carries the number of its loop, whereas the 1 in V:V/1 counts indices.
    EXPECT_EQ(tokens(1), "F:SUM/1/0 ( V:V/1 ( V:I/1 ) , C:10 )");
    EXPECT_EQ(rectangular_fill.nloopf, 1);
    EXPECT_EQ(rectangular_fill.loopdm[1], find_numeric_variable("I"));
    // The tokens run F:SUM, (, V:V, (, V:I, so the dummy in the body is token 5 of substring 1.
    EXPECT_TRUE(excods.valid[1][5]);
    EXPECT_TRUE(rectangular_fill.recfil);

    // An inner loop whose range uses the outer dummy makes the loops non-rectangular.
    ASSERT_EQ(compile("SUM(SUM(J,J,I),I,3)"), 0) << message();
    // Loops are numbered in the order in which their calls open, so the outer SUM is loop 1
    // although its dummy is written after the whole inner call.
    EXPECT_EQ(tokens(1), "F:SUM/1/0 ( F:SUM/2/0 ( V:J/2 , V:I/1 ) , C:3 )");
    EXPECT_EQ(rectangular_fill.nloopf, 2);
    EXPECT_EQ(rectangular_fill.loopdm[1], find_numeric_variable("I"));
    EXPECT_EQ(rectangular_fill.loopdm[2], find_numeric_variable("J"));
    // looprg marks a loop whose range uses a dummy: loop 1 has the constant 3, loop 2 has I. One
    // such loop is enough to clear recfil.
    EXPECT_FALSE(rectangular_fill.looprg[1]);
    EXPECT_TRUE(rectangular_fill.looprg[2]);
    EXPECT_FALSE(rectangular_fill.recfil);

    // The next compile starts rectangular again.
    ASSERT_EQ(compile("LOOP(I*2,I,5)"), 0) << message();
    EXPECT_EQ(tokens(1), "F:LOOP/1/0 ( V:I/1 O:*/2 C:2 , C:5 )");
    EXPECT_TRUE(rectangular_fill.recfil);
}

TEST_F(EvalCompileFunctions, DummyMisuse) {
    struct Failure { const char* expr; const char* message; const char* marker; };
    const Failure cases[] = {
        {"SUM(V,2,10)", "2nd argument of SUM function must be a simple dummy variable", "^"},
        {"1+PROD(V,I+1,10)", "2nd argument of PROD function must be a simple dummy variable", "  ^"},
        {"SUM(V,X,10)", "2nd argument of SUM function must be a simple dummy variable", "^"},
        {"SUM(V,(I),10)", "2nd argument of SUM function must be a simple dummy variable", "^"},
        {"SUM(V,MAX(1,I,2),10)", "2nd argument of SUM function must be a simple dummy variable", "^"},
        {"SUM(V,I)", "2nd argument of SUM function must be a simple dummy variable", "^"},
        {"SUM(SUM(I,I,5),I,3)", "dummy index in SUM function was already used", "    ^"},
        {"RSUM(I,I,I)", "illegal use of dummy index in argument 3 of RSUM function", "         ^"},
        {"SUM(V,I,10)+I", "invalid use of dummy index", "            ^"},
        {"SUM(V(I),J,10)", "invalid use of dummy index", "      ^"},
        {"SUM(V)", "SUM has wrong number (1) of arguments", "^"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(compile(c.expr), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(EvalCompileFunctions, SeventhLoopFunctionIsRefused) {
    std::string six = "SUM(I,I,3)";
    for (int k = 2; k <= 6; ++k) six += "+SUM(I,I,3)";
    ASSERT_EQ(compile(six), 0) << message();
    // The count is of calls, not of different dummies: all six share I, which may be bound again
    // once the previous call has closed.
    EXPECT_EQ(rectangular_fill.nloopf, 6);
    EXPECT_EQ(compile(six + "+SUM(I,I,3)"), 1);
    EXPECT_EQ(message(), "maximum number of LOOP functions exceeded");
    // Calls in different substrings count together.
    EXPECT_EQ(code(six + "+ICHAR(CHAR(SUM(I,I,3)))"), 1);
    EXPECT_EQ(message(), "maximum number of LOOP functions exceeded");
}

TEST_F(EvalCompileFunctions, VarnameAndVartypeBecomeQuoteStrings) {
    struct Case { const char* expr; const char* list; };
    // The name comes back in upper case, so x gives X. Since the result is already a quote string,
    // it can stand in text operations and as an argument of UCASE without a substring of its own.
    const Case cases[] = {
        {"VARNAME(x)", "Q:X"},
        {"VARNAME(ta)//`!'", "Q:TA O:///2 Q:!"},
        {"VARTYPE(M)", "Q:matrix"},
        {"UCASE(VARTYPE(S))", "F:UCASE/1/0 ( Q:string )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(compile(c.expr), 0) << message();
        EXPECT_EQ(kind_found, 1);
        EXPECT_EQ(tokens(1), c.list);
    }
}

TEST_F(EvalCompileFunctions, QuoteStringCapacity) {
    std::string twenty = "`a'";
    // Equal strings are not shared: the same text written twenty times fills twenty entries.
    for (int k = 2; k <= 20; ++k) twenty += "//`a'";
    ASSERT_EQ(compile(twenty), 0) << message();
    EXPECT_EQ(exquot.nqcode, 20);
    EXPECT_EQ(compile(twenty + "//`a'"), 1);
    EXPECT_EQ(message(), "too many quote strings");
    // The results of VARNAME and VARTYPE take entries in the same table, so either call fails as
    // the 21st string, with the function named in the message.
    EXPECT_EQ(compile(twenty + "//VARNAME(X)"), 1);
    EXPECT_EQ(message(), "VARNAME function: too many quote strings");
    EXPECT_EQ(compile(twenty + "//VARTYPE(X)"), 1);
    EXPECT_EQ(message(), "VARTYPE function: too many quote strings");
}

}  // namespace
