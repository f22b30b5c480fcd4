// The compile entry exvalx as a whole: the expression-length limit, the kind decision and the
// kind agreement of substrings, the substring limits, and the error record that every caller
// reads after a failure (blanked by each compile, printed by report_expression_error).
#include "eval_compile_test_support.h"

#include <string>

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;

class EvalCompilePipeline : public CompilerTest {};

TEST_F(EvalCompilePipeline, ExpressionLengthLimit) {
    const std::string longest = "X+1" + std::string(2997, ' ');
    ASSERT_EQ(longest.size(), 3000u);
    EXPECT_EQ(compile(longest), 0) << message();
    EXPECT_EQ(experr.lexpbuf, 3000);

    EXPECT_EQ(compile(longest + "1"), 1);
    EXPECT_EQ(message(), "expression length > 3000 characters");
    EXPECT_EQ(experr.errptr, 3000);
    EXPECT_EQ(experr.errbuf[2999], '^');
    EXPECT_EQ(experr.lexpbuf, 3000);
}

TEST_F(EvalCompilePipeline, KindOfTheWholeExpression) {
    struct Case { const char* expr; int required; int found; };
    const Case cases[] = {
        {"X+1", 0, -1},     {"`a'", 0, 1},       {"S", 0, 1},          {"S//S//S", 0, 1},
        {"S//`x'", 0, 1},   {"DATE//TIME", 0, 1},
        {"VARNAME(X)", 0, 1}, {"V<>V", 0, -1},   {"X+1", 1, 1},
        {"S", 5, 1},        // an unknown requirement counts as "let the expression decide"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(compile(c.expr, c.required), 0) << message();
        EXPECT_EQ(kind_found, c.found);
    }
    // A text variable in arithmetic makes the expression numeric (its contents are spliced in).
    for (const char* expr : {"S+1", "-S", "SIN(S)"}) {
        ASSERT_EQ(code(expr), 0) << message();
        EXPECT_EQ(subtab.subtyp[1], -1) << expr;
    }
    // A required kind is kept whatever the expression looks like.
    ASSERT_EQ(code("S//S", -1), 0) << message();
    EXPECT_EQ(subtab.subtyp[1], -1);
    // Substrings are typed too: an argument substring that the coder made text stays text.
    ASSERT_EQ(code("ICHAR(S//S)"), 0) << message();
    EXPECT_EQ(subtab.subtyp[1], -1);
    EXPECT_EQ(subtab.subtyp[2], 1);
}

TEST_F(EvalCompilePipeline, SubstringOfTheWrongKind) {
    EXPECT_EQ(code("S(`a')"), 1);
    EXPECT_EQ(message(), "invalid substring type in this context");
}

TEST_F(EvalCompilePipeline, SubstringLimits) {
    // Each CHAR or ICHAR moves its argument one level down: 30 levels fit, 31 do not.
    const auto nested = [](int n) {
        std::string e = "65";
        for (int k = 0; k < n; ++k) e = (k % 2 == 0 ? "CHAR(" : "ICHAR(") + e + ")";
        return e;
    };
    ASSERT_EQ(code(nested(30)), 0) << message();
    EXPECT_EQ(subtab.lowlev, 30);
    EXPECT_EQ(code(nested(31)), 1);
    EXPECT_EQ(message(), "too many substring levels");

    std::string level_full = "ICHAR(S)";
    for (int k = 2; k <= 200; ++k) level_full += "+ICHAR(S)";
    ASSERT_EQ(code(level_full), 0) << message();
    EXPECT_EQ(subtab.numlev[1], 200);
    EXPECT_EQ(code(level_full + "+ICHAR(S)"), 1);
    EXPECT_EQ(message(), "too many substrings in a level");
    EXPECT_EQ(experr.errptr, static_cast<int>(level_full.size()) + 2);

    std::string many = "ICHAR(CHAR(ICHAR(S)))";  // three substrings each
    for (int k = 2; k <= 84; ++k) many += "+ICHAR(CHAR(ICHAR(S)))";
    EXPECT_EQ(code(many), 1);
    EXPECT_EQ(message(), "too many substrings");
    EXPECT_EQ(subtab.nstr, 250);
}

TEST_F(EvalCompilePipeline, ErrorRecordAfterAFailure) {
    ASSERT_EQ(compile("X + 2*nosuch"), 1);
    EXPECT_EQ(message(), "NOSUCH is undefined: not a function or a variable");
    EXPECT_EQ(experr.lexpbuf, 12);
    EXPECT_EQ(experr.expbuf.str(), "X + 2*nosuch");
    EXPECT_EQ(experr.errptr, 7);
    EXPECT_EQ(marker(), "      ^");
    EXPECT_EQ(experr.errbuf.lensig(), 7u);

    // The next compile starts from a blank record, so a stale message can never follow.
    ASSERT_EQ(compile("X+1"), 0);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(experr.errptr, 0);
    EXPECT_EQ(experr.errbuf.lensig(), 0u);
    EXPECT_EQ(experr.expbuf.str(), "X+1");

    // A failed compile is never evaluated; the record keeps the compile's message.
    ASSERT_EQ(compile("SIN"), 1);
    double value = 0;
    std::int32_t address = 0;
    int unused = 0, nd = 0, d1 = 0, d2 = 0, d3 = 0;
    EXPECT_EQ(excalc(value, address, unused, nd, d1, d2, d3), 1);
    EXPECT_EQ(message(), "SIN has wrong number (0) of arguments");
    std::int32_t chars = 0;
    int length = 0;
    EXPECT_EQ(extext(chars, length), 1);
    EXPECT_EQ(message(), "SIN has wrong number (0) of arguments");
}

TEST_F(EvalCompilePipeline, ReportShowsMessageExpressionAndMarker) {
    ASSERT_EQ(compile("1 + 2 EXP(1)"), 1);
    testing::internal::CaptureStdout();
    report_expression_error("TEST");
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, "     invalid exponent\n 1 + 2 EXP(1)\n        ^\n");

    ASSERT_EQ(compile("STRING(abc"), 1);  // no position marked: the message alone
    testing::internal::CaptureStdout();
    report_expression_error("TEST");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "     STRING function has no closing parenthesis\n");
}

}  // namespace
