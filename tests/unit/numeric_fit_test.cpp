// Unit tests of the fitting routines: the packed Cholesky solver, the qualifier matcher, the
// compile-once expression, the chi-square probability, and FIT's restore after an
// interrupted fit (which a session cannot provoke).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/interrupt.h"
#include "eval/compile_records.h"
#include "mathlib/mathlib.h"
#include "numeric/compiled_expression.h"
#include "numeric/dlqf.h"
#include "numeric/numeric_commands.h"
#include "numeric/qualifier_matcher.h"
#include "store_test_support.h"

namespace {

using numeric::errmat_rows;

// Solves the packed system; key and what was written.
struct Solved {
    // Starts at 0, so a test that expects 1 shows that the solver set it.
    int key = 0;
    std::vector<double> x;
    std::string out;
};

// Both vectors come by value because dssol gets a writable pointer to the packed matrix and puts
// the solution over the right-hand side. For n unknowns packed must hold n(n+1)/2 numbers, 6 for
// three unknowns, and rhs must not be longer than errmat_rows.
Solved solve(std::vector<double> packed, std::vector<double> rhs) {
    const int n = static_cast<int>(rhs.size());
    std::array<double, errmat_rows> b{};
    std::copy(rhs.begin(), rhs.end(), b.begin());
    Solved s;
    s.out = store_test::output_of([&] {
        numeric::dssol(packed.data(), b.data(), 1, static_cast<int>(packed.size()), n, s.key);
    });
    // Only the first n entries belong to the system; the rest of b is zero padding up to
    // errmat_rows.
    s.x.assign(b.begin(), b.begin() + n);
    return s;
}

// The right-hand side holds the row sums, 4+2+2 = 8, 2+5+3 = 10 and 2+3+6 = 11, which is why the
// solution is all ones.
TEST(Dssol, SolvesPackedSymmetricSystems) {
    // [[4,2,2],[2,5,3],[2,3,6]] x = [8,10,11] has x = [1,1,1]; upper triangle by rows.
    const Solved s = solve({4, 2, 2, 5, 3, 6}, {8, 10, 11});
    EXPECT_EQ(s.key, 0);
    for (double v : s.x) EXPECT_NEAR(v, 1.0, 1e-14);
    const Solved one = solve({4}, {2});  // one unknown: a single division
    EXPECT_EQ(one.key, 0);
    EXPECT_DOUBLE_EQ(one.x[0], 0.5);
}

TEST(Dssol, InvertsWithSeveralRightHandSides) {
    std::vector<double> packed{5, 15, 55};  // X'X of a straight line on 1..5
    numeric::ErrorMatrix e{};
    // The identity matrix as two right-hand sides, so the solutions are the columns of the
    // inverse. Columns lie errmat_rows apart whatever the number of unknowns, which puts the
    // second diagonal element at errmat_rows + 1.
    e[0] = 1;
    e[errmat_rows + 1] = 1;
    // Starts at 1 so that the check below shows that a successful solve clears it.
    int key = 1;
    numeric::dssol(packed.data(), e.data(), 2, 3, 2, key);
    EXPECT_EQ(key, 0);
    // The matrix [[5,15],[15,55]] has determinant 275 - 225 = 50, so its inverse is
    // [[55,-15],[-15,5]] / 50.
    EXPECT_NEAR(e[0], 1.1, 1e-14);
    EXPECT_NEAR(e[1], -0.3, 1e-14);
    EXPECT_NEAR(e[errmat_rows], -0.3, 1e-14);
    EXPECT_NEAR(e[errmat_rows + 1], 0.1, 1e-14);
}

TEST(Dssol, ReportsEachFailure) {
    struct Case {
        std::vector<double> packed;
        std::string_view message;
    };
    // Elimination leaves a second pivot of 1 - 2*2 = -3 in the second case, 1 - 1*1 = 0 in the
    // third and 0 - 0 = 0 in the fourth, so the last two share a message. In the first case the
    // leading pivot is already zero.
    const std::vector<Case> cases{
        {{0, 0, 1}, "#1 in DSSOL routine"},   // first parameter without effect
        {{1, 2, 1}, "#2 in DSSOL routine"},   // not positive definite
        {{1, 1, 1}, "#3 in DSSOL routine"},   // singular
        {{1, 0, 0}, "#3 in DSSOL routine"},   // a later parameter without effect
    };
    for (const Case& c : cases) {
        const Solved s = solve(c.packed, {1, 1});
        EXPECT_EQ(s.key, 1);
        EXPECT_NE(s.out.find(c.message), std::string::npos) << s.out;
    }
}

// Table order settles ambiguity, so reordering the keywords changes what an abbreviation means: C
// gives COVMAT at 2 although CL at 3 also begins with it. An empty qualifier is a leading part of
// every keyword and gives 0; one longer than its keyword, such as WEIGHTSX, gives -1.
TEST(QualifierMatcher, FirstKeywordOfWhichTheQualifierIsALeadingPart) {
    const std::array<std::string_view, 8> keywords{"WEIGHTS", "NOWEIGHTS", "COVMAT", "CL", "MARQUARDT",
                                                   "E1",      "MESSAGES",  "E2"};
    struct Case {
        std::string_view bare;
        int expected;
    };
    // The first element names Case so that the type of the braced list can be deduced.
    for (const Case c : {Case{"N", 1}, {"NO", 1}, {"C", 2}, {"CL", 3}, {"M", 4}, {"MES", 6}, {"E", 5},
                         {"E2", 7}, {"", 0}, {"WEIGHTSX", -1}, {"X", -1}})
        EXPECT_EQ(numeric::match_qualifier(c.bare, keywords), c.expected) << c.bare;
}

class NumericStoreTest : public store_test::StoreTest {};

TEST_F(NumericStoreTest, SwitchQualifiersNegateAndOverrideInOrder) {
    struct Options {
        bool weights = false;
        bool poisson = false;
    } options;
    // Each row gives a keyword, the member it sets and the value it stores; a leading minus stores
    // the opposite. WEIGHTS has to stay first, because a bare minus picks the first row.
    constexpr std::array<numeric::SwitchKeyword<Options>, 4> table{{{"WEIGHTS", &Options::weights, true},
                                                                    {"NOWEIGHTS", &Options::weights, false},
                                                                    {"POISSON", &Options::poisson, true},
                                                                    {"NORMAL", &Options::poisson, false}}};
    std::string echo = "FIT";
    const std::string out = store_test::run_line("FIT\\W\\-\\-NORMAL\\ZAP Y", [&] {
        numeric::read_switch_qualifiers("FIT", table, options, echo);
        return 0;
    });
    EXPECT_FALSE(options.weights);  // "\-" alone is the first keyword negated, and it came last
    // NORMAL stores false in poisson, so its negation stores true.
    EXPECT_TRUE(options.poisson);
    // The echo grows from the command name by each accepted qualifier as typed; the unknown ZAP is
    // reported and left out.
    EXPECT_EQ(echo, "FIT\\W\\-\\-NORMAL");
    EXPECT_NE(out.find("unknown qualifier: ZAP"), std::string::npos);
}

TEST_F(NumericStoreTest, CompiledOnceEvaluatedManyTimesWithinTheTemporaryArrayLimit) {
    ASSERT_EQ(store_test::put_vector("X", {1, 2, 3}), 0);
    ASSERT_EQ(store_test::put_scalar("A", 1), 0);
    const int a = find_numeric_variable("A");
    // Marking A as varying is what makes compile list it as a fit parameter, checked below through
    // nparam and iparam, whose first entry is at index 1.
    numeric_entry(a).status = status_vary;
    {
        // The block ends the life of model before the last check, which expects isafit to be off
        // again.
        numeric::CompiledExpression model(true);
        ASSERT_EQ(model.compile("A*X+A"), 0);
        EXPECT_TRUE(fitcm1.isafit);
        ASSERT_EQ(fitcm1.nparam, 1);
        EXPECT_EQ(fitcm1.iparam[1], a);
        // Taken after compile, so the later comparison counts only what the 600 evaluations leave
        // behind.
        const int listed = orvanda_temp_space.isave;
        for (int trial = 1; trial <= 600; ++trial) {
            numeric::set_scalar_variable(a, trial);
            numeric::EvaluatedValue v;
            ASSERT_EQ(model.evaluate(v), 0) << trial;
            ASSERT_EQ(v.nd, 1);
            ASSERT_EQ(v.n1, 3);
            // The third element is A*3 + A, or 4 times the trial number, so a value of A kept from
            // an earlier trial would show up here.
            EXPECT_EQ(r8_ptr(v.address)[2], 4.0 * trial);
            // Each result has to be released within its trial, or the temporary arrays would pile
            // up and isave would not return to listed.
            numeric::release(v);
        }
        EXPECT_EQ(orvanda_temp_space.isave, listed);
        EXPECT_EQ(numeric::scalar_variable(a), 600.0);
    }
    EXPECT_FALSE(fitcm1.isafit);
}

// The data lie exactly on Y = 1 + 2*X, so a fit that ran to its end would move A from 0.5 towards
// 1; finding 0.5 again shows the restore.
TEST_F(NumericStoreTest, InterruptedFitRestoresTheParameters) {
    ASSERT_EQ(store_test::put_vector("X", {1, 2, 3, 4}), 0);
    ASSERT_EQ(store_test::put_vector("Y", {3, 5, 7, 9}), 0);
    for (std::string_view name : {"A", "B"}) {
        ASSERT_EQ(store_test::put_scalar(name, 0.5, "start"), 0);
        numeric_entry(find_numeric_variable(name)).status = status_vary;
    }
    const int a = find_numeric_variable("A");
    for (const bool reset : {false, true}) {
        // Raised before the command starts, so the fit finds the interrupt already pending. It is
        // global state and must be cleared after the run, or it would reach later commands.
        ctrlc.ctrlc_called = 1;
        (void)store_test::run_line(reset ? "FIT\\NOMES\\RESET Y = A+B*X" : "FIT\\NOMES Y = A+B*X", fit, 0);
        ctrlc.ctrlc_called = 0;
        EXPECT_EQ(numeric::scalar_variable(a), 0.5);
        EXPECT_EQ(numeric_entry(a).history_lines, 2) << "RESET adds no history line";
        // An index of 0 means no such variable: the interrupted fit must not leave a chi-square
        // result behind.
        EXPECT_EQ(find_numeric_variable("FIT$CHISQ"), 0);
    }
    EXPECT_FALSE(fitcm1.isafit);
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

// chisq(x, n) is the probability of exceeding x with n degrees of freedom, and freq is the
// cumulative normal distribution. One and two degrees have the closed forms used here; at x = 0
// both give 1.
TEST(Chisq, ProbabilitiesAndCutOffs) {
    for (double x : {0.0, 0.5, 3.0, 40.0}) {
        EXPECT_NEAR(mathlib::chisq(x, 2), std::exp(-x / 2), 1e-15);
        EXPECT_NEAR(mathlib::chisq(x, 1), 2 * (1 - mathlib::freq(std::sqrt(x))), 1e-15);
        // Three degrees of freedom in closed form.
        EXPECT_NEAR(mathlib::chisq(x, 3),
                    2 * (1 - mathlib::freq(std::sqrt(x))) + std::sqrt(2 / M_PI) * std::sqrt(x) * std::exp(-x / 2),
                    1e-7);
    }
    EXPECT_NEAR(mathlib::chisq(18.307038, 10), 0.05, 1e-7);
    EXPECT_NEAR(mathlib::chisq(11.070498, 5), 0.05, 1e-7);
    EXPECT_NEAR(mathlib::chisq(125.458419, 101), 0.05, 1e-3);  // Wilson-Hilferty above 100
    // The true probability is tiny but not zero, so an exact 0 pins a cut-off for large x; the
    // next line pins that 169 still lies below it.
    EXPECT_EQ(mathlib::chisq(200, 10), 0.0);
    EXPECT_GT(mathlib::chisq(169, 10), 0.0);
    // Zero degrees of freedom and a negative x both give 0 instead of a probability.
    EXPECT_EQ(mathlib::chisq(3, 0), 0.0);
    EXPECT_EQ(mathlib::chisq(-1, 5), 0.0);
    EXPECT_EQ(mathlib::freq(0), 0.5);
    // The lower tail is likewise cut to an exact 0 this far out.
    EXPECT_EQ(mathlib::freq(-12.6), 0.0);
    EXPECT_NEAR(mathlib::freq(1.3) + mathlib::freq(-1.3), 1.0, 1e-15);
}

}  // namespace
