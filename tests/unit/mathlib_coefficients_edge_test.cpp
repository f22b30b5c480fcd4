// Edge cases and messages of the polynomials, Legendre, Rademacher and Walsh functions, the
// angular-momentum coefficients and ELTIME's stopwatch of the mathematical function library.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace ml = mathlib;
using Lines = std::vector<std::string>;

// Points the shared message sink at lines while f runs and returns f's value, so a test can check
// the value and the printed text of one call together. The sink is one object for the whole
// library, so these calls must not be nested.
double captured(const std::function<double()>& f, Lines& lines) {
    lines.clear();
    ml::math_message_sink.capture = &lines;
    const double v = f();
    ml::math_message_sink.capture = nullptr;
    return v;
}

TEST(MathlibPolynomials, RejectedDegreesAndArguments) {
    struct message_case {
        const char* what;
        std::function<double()> call;
        std::string line;
    };
    const std::vector<message_case> cases = {
        {"CHEBY(-1,0.5)", [] { return ml::cheby(-1, 0.5); }, "  POLYNOMIALS -- N SHOULD BE >= 0"},
        {"POICA(1,-2,0)", [] { return ml::poica(1.0, -2, 0.0); }, "  POLYNOMIALS -- N SHOULD BE >= 0"},
        {"JACOBI(1,2,26,0.5)", [] { return ml::djacob(1.0, 2.0, 26, 0.5); }, "   JACOBI -- N MUST BE <= 25"},
        {"PLMU(-1,0,0.5)", [] { return ml::plmu(-1, 0, 0.5); },
         "  ARGUMENT L IS NOT A NONNEGATIVE INTEGER ; L= -.1000E+01"},
        {"PLMN(2,1,1.5)", [] { return ml::plmn(2, 1, 1.5); }, " ARGUMENT Y IS OUT OF RANGE, Y= 0.1500E+01"},
        {"PLMU(2,3,0.5)", [] { return ml::plmu(2, 3, 0.5); }, ""},
    };
    for (const message_case& c : cases) {
        Lines lines;
        EXPECT_EQ(captured(c.call, lines), 0.0) << c.what;
        // An empty line has to become an empty list, since a list with one empty string would
        // demand a blank message. PLMU(2,3,0.5) is that case: order 3 exceeds degree 2, so its
        // zero is a true value and not a rejection.
        EXPECT_EQ(lines, c.line.empty() ? Lines{} : Lines{c.line}) << c.what;
    }
}

TEST(MathlibPolynomials, ValuesAndIdentities) {
    EXPECT_EQ(ml::cheby(0, 7.0), 1.0);
    // Worked by hand: 8x^3 - 12x at 1 is -4. Below, (3x^2 - 1)/2 at 0.5 is -0.125 and 1 - x at 2
    // is -1.
    EXPECT_EQ(ml::hermit(3, 1.0), -4.0);
    EXPECT_EQ(ml::dlegen(2, 0.5), -0.125);
    EXPECT_EQ(ml::dlague(1, 2.0), -1.0);
    EXPECT_EQ(ml::poica(2.5, 0, 0.3), 1.0);
    EXPECT_NEAR(ml::djacob(0.0, 0.0, 5, 0.3), ml::dlegen(5, 0.3), 1e-15);
    EXPECT_NEAR(ml::plmu(1, 1, 0.6), 0.8, 1e-15);
    // A negative order scales the positive one by (l-m)!/(l+m)!, for l=3 and m=2 that is 1!/5! =
    // 1/120.
    EXPECT_NEAR(ml::plmu(3, -2, 0.4), ml::plmu(3, 2, 0.4) / 120.0, 1e-15);
    EXPECT_NEAR(ml::plmn(4, 3, 0.2), ml::plmn(4, -3, 0.2), 1e-14);
    // LAGUERRE above 170 divides by FACTOR's refusal.
    Lines lines;
    EXPECT_FALSE(std::isfinite(captured([] { return ml::dlague(171, 0.5); }, lines)));
    EXPECT_FALSE(lines.empty());
}

TEST(MathlibPolynomials, JacobiCoefficientsSurviveAHigherDegree) {
    const double first = ml::djacob(0.5, 1.5, 4, 0.3);
    EXPECT_EQ(ml::djacob(0.5, 1.5, 4, 0.3), first);
    (void)ml::djacob(0.5, 1.5, 7, 0.9);
    EXPECT_EQ(ml::djacob(0.5, 1.5, 4, 0.3), first);
    // A low degree first, then a higher one with the same parameters: the terms are there.
    (void)ml::djacob(2.0, 3.0, 1, 0.5);
    // Taken right after a degree 1 call with the same parameters, then asked for again after other
    // parameters came between. Exact equality means that a value may not depend on which calls
    // went before it.
    const double high = ml::djacob(2.0, 3.0, 20, 0.5);
    (void)ml::djacob(1.0, 1.0, 3, 0.5);
    EXPECT_EQ(ml::djacob(2.0, 3.0, 20, 0.5), high);
}

TEST(MathlibPolynomials, RademacherAndWalshAtTheirLimits) {
    EXPECT_EQ(ml::radmac(-1, 0.7), 1.0);
    EXPECT_EQ(ml::radmac(0, 0.25), 1.0);
    EXPECT_EQ(ml::radmac(0, 0.75), -1.0);
    EXPECT_EQ(ml::radmac(-5, 0.75), 1.0);
    EXPECT_EQ(ml::walsh(0, 0.3), 1.0);
    // 5 is 101 in binary, so the Walsh function is the product of the Rademacher functions of bits
    // 0 and 2, left of zero too.
    for (double x : {0.1, 0.3, 0.55, 0.8, -0.3})
        EXPECT_EQ(ml::walsh(5, x), ml::radmac(0, x) * ml::radmac(2, x)) << x;
    // Far past 32 bits: the powers of two stay doubles and the loops end.
    const double w = ml::walsh(INT_MAX, 0.3);
    EXPECT_TRUE(w == 1.0 || w == -1.0);
    EXPECT_EQ(ml::radmac(INT_MAX, 0.3), 1.0);
    EXPECT_EQ(ml::radmac(3, 1e300), 1.0);
    // -INT_MIN does not fit an int, so the order cannot simply be negated to compare it with the
    // degree. The result is still the zero of an order above its degree.
    EXPECT_EQ(ml::plmu(2, INT_MIN, 0.5), 0.0);
    EXPECT_EQ(ml::plmn(2, INT_MIN, 0.5), 0.0);
}

// Gives a brace list a named vector for the length of the call. The order is j1, j2, j3, m1, m2,
// m3, and three entries alone stand for zero projections.
double cg(std::vector<double> a) { return ml::clebsg(a); }
double w3j(std::vector<double> a) { return ml::wign3j(a); }

TEST(MathlibAngular, SelectionRulesAndKnownValues) {
    EXPECT_NEAR(cg({0.5, 0.5, 1, 0.5, -0.5, 0}), std::sqrt(0.5), 1e-7);
    // Selection rules give exact zeros: here m1 + m2 = 1 but m3 = 0, and on the next line j2 = 1
    // has the half-integer projection 0.5.
    EXPECT_EQ(cg({1, 1, 1, 1, 0, 0}), 0.0);
    EXPECT_EQ(cg({0.5, 1, 1.5, 0.5, 0.5, 1}), 0.0);
    EXPECT_NEAR(w3j({2, 2, 2}), -0.2390457, 1e-7);
    EXPECT_EQ(w3j({1, 1, 1}), 0.0);
    EXPECT_EQ(w3j({0.5, 0.5, 1}), 0.0);
    EXPECT_NEAR(cg({2, 2, 2}), std::sqrt(5.0) * w3j({2, 2, 2}), 1e-7);
    EXPECT_NEAR(ml::wign6j(1, 1, 1, 1, 1, 1), 1.0 / 6.0, 1e-7);
    EXPECT_NEAR(ml::wign6j(0.5, 0.5, 1, 0.5, 0.5, 0), 0.5, 1e-7);
    EXPECT_NEAR(ml::wign6j(2, 2, 2, 2, 2, 2), -3.0 / 70.0, 1e-7);
    EXPECT_EQ(ml::wign6j(1, 1, 3, 1, 1, 1), 0.0);
    // The Racah coefficient is (-1)^(a+b+c+d) times the 6j symbol with its arguments reordered.
    // Here 1.5 + 1 + 2.5 + 1 = 6 is even, so the sign is plus.
    EXPECT_NEAR(ml::racahc(1.5, 1, 2.5, 1, 0.5, 2), ml::wign6j(1.5, 1, 0.5, 1, 2.5, 2), 1e-7);
    EXPECT_NEAR(ml::jahnuf(0.5, 0.5, 0.5, 0.5, 1, 0), std::sqrt(3.0) * ml::racahc(0.5, 0.5, 0.5, 0.5, 1, 0), 1e-7);
    const std::array<double, 9> ones = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Swapping two rows changes the sign when the nine entries add up to an odd number, here 9.
    // With equal rows the symbol must therefore vanish.
    EXPECT_NEAR(ml::wign9j(ones), 0.0, 1e-8);
    const std::array<double, 9> third = {1, 1, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_NEAR(ml::wign9j(third), 1.0 / 3.0, 1e-7);
    // Doubled arguments round by 0.1: 0.46 is a half, 0.44 is zero.
    EXPECT_EQ(cg({0.46, 0.46, 1, 0.46, -0.46, 0}), cg({0.5, 0.5, 1, 0.5, -0.5, 0}));
    // Doubled, 0.44 gives 0.88, and adding 0.1 stays below 1, while 0.46 gives 1.02 and counts as
    // a half.
    EXPECT_EQ(ml::wign6j(0.44, 1, 1, 1, 1, 1), ml::wign6j(0, 1, 1, 1, 1, 1));
    // The caller's arguments are untouched and a second call agrees.
    const std::vector<double> args = {1.5, 1, 2.5, -0.5, 1, -0.5};
    const double once = ml::wign3j(args);
    EXPECT_EQ(ml::wign3j(args), once);
    EXPECT_EQ(args, (std::vector<double>{1.5, 1, 2.5, -0.5, 1, -0.5}));
}

TEST(MathlibAngular, ArgumentsBeyondTheFactorialTableAreRefused) {
    Lines lines;
    EXPECT_EQ(captured([] { return cg({40, 40, 40, 0, 0, 0}); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   CLEBSG -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    // Twice 1e12 does not fit a 32-bit int, so this size must be refused and not wrapped into a
    // small one. The -3e9 below tests the negative side.
    EXPECT_EQ(captured([] { return w3j({1e12, 1, 1}); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   WIGN3J -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    EXPECT_EQ(captured([] { return ml::wign6j(30, 30, 30, 30, 30, 30); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   WIGN6J -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    EXPECT_EQ(captured([] { return ml::racahc(30, 30, 30, 30, 30, 30); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   RACAHC -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    EXPECT_EQ(captured([] { return ml::jahnuf(-3e9, 1, 1, 1, 1, 1); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   JAHNUF -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    const std::array<double, 9> big = {30, 30, 30, 30, 30, 30, 30, 30, 30};
    EXPECT_EQ(captured([&] { return ml::wign9j(big); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{"   WIGN9J -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE"});
    // Below the limit a large coefficient computes silently.
    EXPECT_NE(captured([] { return cg({20, 20, 20, 1, 0, 1}); }, lines), 0.0);
    EXPECT_TRUE(lines.empty());
}

// Replaces the stopwatch's time source for the length of a scope. The destructor puts the null
// pointer back, so the next test does not inherit the fixed time. The variable now is static
// because read has no object to work on.
struct set_clock {
    static inline int now = 0;
    static int read() { return now; }
    set_clock() { ml::eltime_clock.seconds_since_midnight = &set_clock::read; }
    ~set_clock() { ml::eltime_clock.seconds_since_midnight = nullptr; }
};

TEST(MathlibEltime, StopwatchUnderASetClock) {
    set_clock clock;
    set_clock::now = 3600;
    // A negative argument reads the time of day, 0 starts the stopwatch and returns 0, and a
    // positive one gives the seconds since that start.
    EXPECT_EQ(ml::eltime(-1.0), 3600.0);
    EXPECT_EQ(ml::eltime(0.0), 0.0);
    set_clock::now = 3725;
    EXPECT_EQ(ml::eltime(1.0), 125.0);
    EXPECT_EQ(ml::eltime(-1.0), 3725.0);
    // Across midnight the stopwatch runs negative.
    set_clock::now = 86390;
    EXPECT_EQ(ml::eltime(0.0), 0.0);
    set_clock::now = 5;
    // 5 - 86390 = -86385, with no day added, which would have given 15.
    EXPECT_EQ(ml::eltime(1.0), -86385.0);
}

TEST(MathlibEltime, PlatformClockIsTimeOfDay) {
    const double t = ml::eltime(-1.0);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
}

}  // namespace
