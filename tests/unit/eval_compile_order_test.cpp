// Token order, operator roles, bracket balance and the bracketed expression followed by an
// index list, which is coded as a call of NULL.
#include "eval_compile_test_support.h"

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;
using eval_test::tokens;

// Checks which token may follow which, how an operator is taken as unary or binary from the token
// before it, and how brackets are matched. Refused expressions are compared by message and marker,
// accepted ones by their token list, where the number after an operator is its operand count.
class EvalCompileOrder : public CompilerTest {};

TEST_F(EvalCompileOrder, Failures) {
    struct Failure { const char* expr; const char* message; const char* marker; };
    // Null stands for the start or the end of the expression. A forbidden pair is marked at its
    // first token, as at the comma in column 6 of MAX(X,/Y). Brackets are checked from left to
    // right, so (1))+(2 fails at column 4 although its totals balance. In (1)(2)(3) the first )(
    // is accepted as an index list and the second, at column 6, is not.
    const Failure cases[] = {
        {"", "blank expression", "^"},
        {"   ", "blank expression", "^"},
        {"()", "\"(\" followed by \")\"", "^"},
        {"(1", "opening bracket has no closing bracket", "^"},
        {"((1)", "opening bracket has no closing bracket", "^"},
        {"1)", "closing bracket has no opening bracket", " ^"},
        {"(1))+(2", "closing bracket has no opening bracket", "   ^"},
        {"(1)(2)(3)", "invalid usage of )(", "     ^"},
        {"SIN", "SIN has wrong number (0) of arguments", "^"},
        {"(1,2)", "invalid comma", "  ^"},
        {"X Y", "X Y is undefined: not a function or a variable", "^"},
        {"X+", "Operator followed by Null", " ^"},
        {"X+*Y", "unknown operator: +*", " ^"},
        {"X+ *Y", "unknown operator: + *", " ^"},
        {"SIN(X) X", "\")\" followed by Variable", "     ^"},
        {"2(X)", "Constant followed by \"(\"", "^"},
        {"`a'`b'", "Quote string followed by Quote string", "^"},
        {"X,", "\",\" followed by Null", " ^"},
        {"(X,)", "\",\" followed by \")\"", "  ^"},
        {"V(1:)", "\":\" followed by \")\"", "   ^"},
        {"\"NOT\"", "Operator followed by Null", "^"},
        // Operators that are only binary cannot start an expression or a bracket segment.
        {"= 4", "Null followed by Operator", "^"},
        {"*X", "Null followed by Operator", "^"},
        {"MAX(X,/Y)", "\",\" followed by Operator", "     ^"},
        {"(**2)", "\"(\" followed by Operator", "^"},
        {"V(1:>2)", "\":\" followed by Operator", "   ^"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(compile(c.expr), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(EvalCompileOrder, OperatorRoles) {
    struct Coding { const char* expr; const char* tokens; };
    // A minus is unary at the start and after an opening bracket or a comma. After a constant, a
    // variable or a closing bracket it is binary. DATE takes no arguments, so the operator right
    // after its name is binary too.
    const Coding cases[] = {
        {"-X", "O:-/1 V:X/0"},
        {"(-X)", "( O:-/1 V:X/0 )"},
        {"MAX(X,-Y)", "F:MAX/2/0 ( V:X/0 , O:-/1 V:Y/0 )"},
        {"X-Y", "V:X/0 O:-/2 V:Y/0"},
        {"2-X", "C:2 O:-/2 V:X/0"},
        {"SIN(X)-1", "F:SIN/1/0 ( V:X/0 ) O:-/2 C:1"},
        {"DATE//S", "F:DATE/0/0 O:///2 T:S/0/0"},
        {"V(#)-1", "V:V/1 ( I:10 ) O:-/2 C:1"},
        {"~X", "O:~/1 V:X/0"},
        {"<-M", "O:<-/1 V:M/0"},
        {"X<Y", "V:X/0 O:</2 V:Y/0"},
    };
    for (const Coding& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(code(c.expr), 0) << message();
        EXPECT_EQ(tokens(1), c.tokens);
    }
}

TEST_F(EvalCompileOrder, BracketedExpressionWithIndicesBecomesNull) {
    ASSERT_EQ(code("(V+1)(2)"), 0) << message();
    // NULL is coded like an indexed function call: 101 is 100 for one index plus one argument, the
    // bracketed expression, and the index list is moved in front of it.
    EXPECT_EQ(tokens(1), "F:NULL/101/4 ( C:2 )( V:V/0 O:+/2 C:1 )");
    // A ")" and a "(" with blanks between them are still one ")(".
    ASSERT_EQ(code("(V+1) (2)"), 0) << message();
    EXPECT_EQ(tokens(1), "F:NULL/101/4 ( C:2 )( V:V/0 O:+/2 C:1 )");
    // A function's own index list is not a bracketed expression.
    ASSERT_EQ(code("MAX(V)(2)"), 0) << message();
    EXPECT_EQ(tokens(1), "F:MAX/101/4 ( C:2 )( V:V/0 )");
}

}  // namespace
