// Ranges, lists, "#" and "*" in numeric subscripts, subscript counts, and the subscripts of
// text variables, which move into numeric substrings of their own.
#include "eval_compile_test_support.h"

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;
using eval_test::tokens;

class EvalCompileSubscripts : public CompilerTest {};

TEST_F(EvalCompileSubscripts, RangesListsAndBounds) {
    struct Coding { const char* expr; const char* tokens; };
    const Coding cases[] = {
        {"V(1:5)", "V:V/1 ( R:2/1 (10/1 C:1 : C:5 ) )"},
        {"V(1:10:2)", "V:V/1 ( R:3/1 (10/1 C:1 : C:10 : C:2 ) )"},
        {"(1;2;3)", "( L:3/1 (11/1 C:1 ; C:2 ; C:3 ) )"},
        {"V(#)", "V:V/1 ( I:10 )"},
        {"V(*)", "V:V/1 ( R:2/1 (10/1 I:1 : I:10 ) )"},
        {"M(2,#)", "V:M/2 ( C:2 , I:4 )"},
        {"M(#,*)", "V:M/2 ( I:3 , R:2/1 (10/1 I:1 : I:4 ) )"},
        {"M(1:2,3)", "V:M/2 ( R:2/1 (10/1 C:1 : C:2 ) , C:3 )"},
        // Numbers count from 1 in each substring, in the order their opening tokens are met.
        {"(1:2)+(3;4)+(5:6)", "( R:2/1 (10/1 C:1 : C:2 ) ) O:+/2 ( L:2/1 (11/1 C:3 ; C:4 ) ) O:+/2 "
                              "( R:2/2 (10/2 C:5 : C:6 ) )"},
        {"V(V(1):2)", "V:V/1 ( R:2/1 (10/1 V:V/1 ( C:1 ) : C:2 ) )"},
    };
    for (const Coding& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(code(c.expr), 0) << message();
        EXPECT_EQ(tokens(1), c.tokens);
    }
}

TEST_F(EvalCompileSubscripts, Failures) {
    struct Failure { const char* expr; const char* message; const char* marker; };
    const Failure cases[] = {
        {"V(1:2:3:4)", "more than 3 ranges", " ^"},
        {"1+(1;2:3)", "colon not allowed in list of entries", "  ^"},
        {"(1:2;3)", "semicolon not allowed in range specification", "^"},
        {"(X,Y)", "invalid comma", "  ^"},
        {"X+#", "invalid hash symbol", "  ^"},
        {"(#)", "invalid hash symbol", " ^"},
        {"1:2", "invalid colon", " ^"},
        {"1;2", "invalid semicolon", " ^"},
        {"MAX(*)", "invalid wildcard index", "    ^"},
        {"M(1)", "variable M has wrong number of subscripts", "^"},
        {"X+V(1,2)", "variable V has wrong number of subscripts", "  ^"},
        {"X(1)", "variable X has wrong number of subscripts", "^"},
        {"I+1", "invalid use of dummy index", "^"},
        {"TA", "array text variable has no array subscript", "^"},
        {"TA//S", "array text variable has no array subscript", "^"},
        {"S(1,2)", "comma not allowed in text variable subscript", "^"},
        {"S(*)", "wild card not allowed in text variable subscript", "^"},
        {"TA(1)(2)(3)", "invalid usage of )(", "       ^"},
        {"S(1)(2)", "variable S has wrong number of subscripts", "^"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(code(c.expr), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(EvalCompileSubscripts, TextVariableSubscriptsBecomeSubstrings) {
    // String: its one subscript selects characters.
    ASSERT_EQ(code("S(2:#)"), 0) << message();
    EXPECT_EQ(tokens(1), "T:S/0/2");
    EXPECT_EQ(tokens(2), "( R:2/1 (10/1 C:2 : I:5 ) )");
    EXPECT_EQ(subtab.subtyp[2], -1);
    EXPECT_EQ(subtab.sublev[2], 1);

    // Text array: element subscript (two levels down), then the character subscript.
    ASSERT_EQ(code("TA(2)"), 0) << message();
    EXPECT_EQ(tokens(1), "T:TA/2/0");
    EXPECT_EQ(tokens(2), "( C:2 )");

    ASSERT_EQ(code("TA(#)"), 0) << message();
    EXPECT_EQ(tokens(2), "( I:3 )");

    ASSERT_EQ(code("TA(2)(1:3)"), 0) << message();
    EXPECT_EQ(tokens(1), "T:TA/2/3");
    EXPECT_EQ(tokens(2), "( C:2 )");
    EXPECT_EQ(subtab.sublev[2], 2);
    EXPECT_EQ(tokens(3), "( R:2/1 (10/1 C:1 : C:3 ) )");
    EXPECT_EQ(subtab.sublev[3], 1);

    // "#" after the element subscript is the length of that element.
    ASSERT_EQ(code("TA(2)(#)"), 0) << message();
    EXPECT_EQ(tokens(1), "T:TA/2/3");
    EXPECT_EQ(tokens(3), "( F:CLEN/1/0 ( S:4 ) )");
    EXPECT_EQ(tokens(4), "( T:TA/2/0 )");
    EXPECT_EQ(subtab.subtyp[4], 1);
}

TEST_F(EvalCompileSubscripts, MarkersInSubstringsStandUnderTheirTokens) {
    // The failing subscript lies in an argument substring; its marker still points into the
    // expression as typed.
    EXPECT_EQ(code("CHAR(1+V(1,2))"), 1);
    EXPECT_EQ(message(), "variable V has wrong number of subscripts");
    EXPECT_EQ(marker(), "       ^");
}

}  // namespace
