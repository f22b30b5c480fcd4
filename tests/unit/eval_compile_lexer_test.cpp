// The coder's lexer: number, name, operator and quote-string tokens, their failures with the
// marker under the failing token, STRING's rewrite, VARTYPE's raw argument, fit parameters
// and the variables-used list.
#include "eval_compile_test_support.h"

#include <string>

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;
using eval_test::tokens;

// Checks how the characters of an expression become tokens, and what is recorded on the way. Most
// cases compile a short text and compare its token list, or its message and marker. Others read
// the tables that the coder fills: excons for constants, fitcm1 for fit parameters and vars_used
// for variables. These tables are counted from 1. The flag fitcm1.isafit has to be set before the
// compile, since it decides whether parameters are collected.
class EvalCompileLexer : public CompilerTest {};

// The length of marker is the column of the ^; an empty marker means that the failure has no
// marked position.
struct Failure {
    const char* expr;
    const char* message;
    const char* marker;
};

// Neighbouring operator characters are read as one operator, even with a blank between them, so a
// sign after another operator needs brackets: X*-Y fails on *-, while X*(-Y) in Codings is
// accepted. A blank does not end a name or a number either: A B is one unknown name and 1 2 is one
// bad number.
TEST_F(EvalCompileLexer, Failures) {
    // In 2 EXP(1) the E is taken as the start of an exponent, so the failure is marked at the X in
    // column 4. The 31-letter name is too long here, where a blank follows it, but merely
    // undefined in Codings, where + follows directly.
    const Failure cases[] = {
        {"15X", "Constant followed by Variable", "^"},
        {"1.5X", "invalid real number", "^"},
        {"2 EXP(1)", "invalid exponent", "   ^"},
        {"2.5E+", "invalid exponent", "    ^"},
        {"2^-1", "unknown operator: ^-", " ^"},
        {"X*-Y", "unknown operator: *-", " ^"},
        {"X < -Y", "unknown operator: < -", "  ^"},
        {"X \"foo\" Y", "unknown operator: \"FOO\"", "  ^"},
        {"X \"AND Y", "no closing quote on operator", "  ^"},
        {"1 2", "invalid real number: 1 2", "^"},
        {"X+1..2", "invalid decimal point", "  ^"},
        {"X+\x01", "invalid character", "  ^"},
        {"V(*;1)", "invalid semicolon after wildcard", "  ^"},
        {"`a`b'", "invalid opening quote", "^"},
        {"X+a'", "invalid closing quote", "  ^"},
        {"`abc", "closing quote missing", "^"},
        {"X+``", "invalid opening quote", "  ^"},
        {"X//`'", "null quote string", "   ^"},
        {"X+A B", "A B is undefined: not a function or a variable", "  ^"},
        {"X+F(1)", "F is undefined: not a function or a variable", "  ^"},
        {"X\tY", "X\tY is undefined: not a function or a variable", "^"},
        {"1+ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE +1", "function or variable name too long: ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE",
         "  ^"},
        {"STRING(abc", "STRING function has no closing parenthesis", ""},
        {"VARTYPE(X", "VARTYPE function is missing )", ""},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(compile(c.expr), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), c.marker);
    }
}

TEST_F(EvalCompileLexer, Codings) {
    struct Coding { const char* expr; const char* tokens; };
    // Constants keep their spelling, as 1D3 and 1e3 show, while names and quoted operators are put
    // in upper case. Square and curly brackets are coded as round ones. STRING turns its argument
    // into a quote string with its case kept, and quotes already around the argument are not
    // doubled.
    const Coding cases[] = {
        {"1.5E3+.5-1.+1D3*1e3/1.5d-3", "C:1.5E3 O:+/2 C:.5 O:-/2 C:1. O:+/2 C:1D3 O:*/2 C:1e3 O://2 C:1.5d-3"},
        {"x \"and\" y", "V:X/0 O:\"AND\"/2 V:Y/0"},
        {"\"not\" (-x) ** y ^ 2", "O:\"NOT\"/1 ( O:-/1 V:X/0 ) O:**/2 V:Y/0 O:^/2 C:2"},
        {"X*(-Y)", "V:X/0 O:*/2 ( O:-/1 V:Y/0 )"},
        {"[x]+{y}", "( V:X/0 ) O:+/2 ( V:Y/0 )"},
        {"STRING(a+b)", "Q:a+b"},
        {"STRING(`a+b')", "Q:a+b"},
        {"STRING (x) // S", "Q:x O:///2 T:S/0/0"},
    };
    for (const Coding& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(code(c.expr), 0) << message();
        EXPECT_EQ(tokens(1), c.tokens);
    }
    // 31 characters directly followed by an operator are not too long, only unknown.
    EXPECT_EQ(code("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE+1"), 1);
    EXPECT_EQ(message(), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE is undefined: not a function or a variable");
}

TEST_F(EvalCompileLexer, ConstantsKeepTheirTextAndValue) {
    ASSERT_EQ(code("2.5E1+123456789"), 0);
    // Two constants are written but three are counted: entry 1 already holds 1.0, so the first
    // written constant lands in entry 2.
    EXPECT_EQ(excons.nrcode, 3);
    EXPECT_DOUBLE_EQ(excons.rcode[1], 1.0);
    EXPECT_EQ(excons.chrcod[1], "1.0");
    EXPECT_DOUBLE_EQ(excons.rcode[2], 25.0);
    EXPECT_DOUBLE_EQ(excons.rcode[3], 123456789.0);
    // The stored text is cut to 8 characters, so the 9 is lost there, while the value above keeps
    // all nine digits.
    EXPECT_EQ(excons.chrcod[3], "12345678");
    EXPECT_EQ(eval_test::columns(1), "1 6 7");
}

TEST_F(EvalCompileLexer, BareWordIsTextOnlyWhenTextIsRequiredAndItStandsAlone) {
    // The second argument 1 requires a text result. Only then can an unknown word become a quote
    // string, with its case and inner blanks kept.
    ASSERT_EQ(compile("Hello", 1), 0);
    EXPECT_EQ(kind_found, 1);
    EXPECT_EQ(tokens(1), "Q:Hello");
    ASSERT_EQ(compile("A B", 1), 0);
    EXPECT_EQ(tokens(1), "Q:A B");
    EXPECT_EQ(compile("abc//S", 1), 1);
    EXPECT_EQ(message(), "abc is undefined: not a function or a variable");
    // The marker is at column 4, under the first / and not under the word, because it is the
    // operator that shows that abc does not stand alone.
    EXPECT_EQ(marker(), "   ^");
    EXPECT_EQ(compile("Hello"), 1);
    EXPECT_EQ(message(), "HELLO is undefined: not a function or a variable");
}

TEST_F(EvalCompileLexer, VartypeReadsItsArgumentRaw) {
    struct Case { const char* expr; const char* result; };
    // The argument is looked up, not coded: a function name without its arguments, an undefined
    // name and even 1+2 all give a description instead of a failure.
    const Case cases[] = {
        {"VARTYPE(V)", "Q:vector"},         {"VARTYPE( m )", "Q:matrix"},      {"VARTYPE(X)", "Q:scalar"},
        {"VARTYPE(S)", "Q:string"},         {"VARTYPE(TA)", "Q:string array"}, {"VARTYPE(SIN)", "Q:function"},
        {"VARTYPE(`V')", "Q:literal string"}, {"VARTYPE(nothing)", "Q:unknown"}, {"VARTYPE(1+2)", "Q:unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(compile(c.expr), 0) << message();
        EXPECT_EQ(kind_found, 1);
        EXPECT_EQ(tokens(1), c.result);
    }
    // Only VARTYPE's own argument is read raw; later calls are coded as usual.
    ASSERT_EQ(code("VARTYPE(X)//RCHAR(Y+1)"), 0) << message();
    EXPECT_EQ(tokens(1), "Q:scalar O:///2 F:RCHAR/1/0 ( S:2 )");
    EXPECT_EQ(tokens(2), "( V:Y/0 O:+/2 C:1 )");
}

TEST_F(EvalCompileLexer, FitParametersAndVariablesUsed) {
    fitcm1.isafit = true;
    ASSERT_EQ(compile("A*X+A/Y+A"), 0);
    EXPECT_EQ(fitcm1.nparam, 1);
    EXPECT_EQ(fitcm1.iparam[1], find_numeric_variable("A"));
    // Each use is listed in the order of the text, so the three uses of A count three times here,
    // although A is a single fit parameter.
    EXPECT_EQ(vars_used.nvused, 5);
    const int expected[] = {find_numeric_variable("A"), find_numeric_variable("X"), find_numeric_variable("A"),
                            find_numeric_variable("Y"), find_numeric_variable("A")};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(vars_used.ivused[k], expected[k - 1]);

    fitcm1.isafit = false;
    // Cleared by hand, so that the 0 checked after the compile shows that nothing was collected
    // with isafit off.
    fitcm1.nparam = 0;
    ASSERT_EQ(compile("A+X"), 0);
    EXPECT_EQ(fitcm1.nparam, 0);
    EXPECT_EQ(vars_used.nvused, 2);
}

TEST_F(EvalCompileLexer, FiftyFirstFitParameterIsRefused) {
    fitcm1.isafit = true;
    std::string expr;
    for (int k = 1; k <= 51; ++k) {
        const std::string name = "P" + std::to_string(k);
        const IndexSpec none;
        ASSERT_EQ(put_variable(name, 0, none, none, none, 0, 1.0, 0, 0, 0, 0, "test", "TEST"), 0);
        // The variable has to exist before its entry can be looked up, and this status makes it
        // count as a fit parameter.
        numeric_entry(find_numeric_variable(name)).status = status_vary;
        expr += (k > 1 ? "+" : "") + name;
    }
    EXPECT_EQ(compile(expr), 1);
    EXPECT_EQ(message(), "maximum number of fit parameters exceeded");
    EXPECT_EQ(fitcm1.nparam, 50);
    // The last name, P51, is three characters long, so it starts at column size - 2, where the
    // marker belongs.
    EXPECT_EQ(marker().size(), expr.size() - 2);
}

TEST_F(EvalCompileLexer, TokenCapacity) {
    // 2200 tokens fit in one substring; the 2201st is refused with the marker just after the
    // start of the token that does not fit.
    std::string fits = "-1";
    // The leading -1 is two tokens and each +1 adds two more: 2 + 2 * 1099 = 2200.
    for (int k = 0; k < 1099; ++k) fits += "+1";
    ASSERT_EQ(compile(fits), 0) << message();
    EXPECT_EQ(excods.ncode[1], 2200);
    const std::string too_many = fits + "+1";
    EXPECT_EQ(compile(too_many), 1);
    EXPECT_EQ(message(), "expression too large: maximum number of codes is 2200");
    // Each token is one character here, so the 2201st token starts at column 2201 and the marker
    // is one further on.
    EXPECT_EQ(experr.errptr, 2202);
}

}  // namespace
