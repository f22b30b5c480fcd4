// Edge cases and messages of the Bessel, Airy, Kelvin, Struve and integral functions of the
// mathematical function library: the values the built-ins must give at the ends of their
// ranges and the lines rejected arguments print.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace ml = mathlib;
using Lines = std::vector<std::string>;

// Runs one call with its messages diverted into lines. The sink is shared by the whole library and
// keeps a bare pointer, so the pointer is set back to null before the caller's vector can go out
// of scope.
double captured(const std::function<double()>& f, Lines& lines) {
    // Drops lines left by an earlier use of the same vector, so the result holds the messages of
    // this call alone.
    lines.clear();
    ml::math_message_sink.capture = &lines;
    const double v = f();
    ml::math_message_sink.capture = nullptr;
    return v;
}

// One row of a table: a call, the exact value it must return and the single line it may print.
struct message_case {
    const char* what;
    // Held as a callable because the call must not run while the table is built; its message has
    // to arrive while the sink is diverted.
    std::function<double()> call;
    double value;
    std::string line;  // empty: silent
};

// Checks every row even after a failure, since EXPECT does not stop the test; what names the row
// that failed.
void expect_cases(const std::vector<message_case>& cases) {
    for (const message_case& c : cases) {
        Lines lines;
        const double got = captured(c.call, lines);
        // Exact comparison, so expected values must carry every digit the function returns. A
        // result of -0.0 passes for 0.0, a NaN matches nothing.
        EXPECT_EQ(got, c.value) << c.what;
        // Compares the whole list: a second line fails as surely as a missing one, and an empty
        // line means no output rather than one blank line.
        EXPECT_EQ(lines, c.line.empty() ? Lines{} : Lines{c.line}) << c.what;
    }
}

// KEI(0) and DILOG(1) style constants are the functions' own results: -0.78539818525 here differs
// from -pi/4 = -0.78539816340 in the eighth decimal, so the textbook value would fail. KER returns
// 1.7e38 silently at 0 but with a message below it.
TEST(MathlibSpecial, RejectedArgumentsOfBesselAiryKelvin) {
    expect_cases({
        {"AIRY(100)", [] { return ml::airy(100.0); }, 0.0, "   AIRY ---    X SO BIG AI UNDERFLOWS"},
        {"BIRY(105)", [] { return ml::biry(105.0); }, 0.0, "   BIRY---  X SO BIG THAT BI OVERFLOWS"},
        {"BESI0(710)", [] { return ml::besi0(710.0); }, 0.0, "   BESI0 --  DABS(X) SO BIG I0 OVERFLOWS"},
        {"BESI0(0)", [] { return ml::besi0(0.0); }, 1.0, ""},
        {"BESI1(0)", [] { return ml::besi1(0.0); }, 0.0, ""},
        {"BESI1(1e-310)", [] { return ml::besi1(1e-310); }, 0.0, "   BESI1 -- DABS(X) SO SMALL I1 UNDERFLOWS"},
        {"BESK0(0)", [] { return ml::besk0(0.0); }, 0.0, "   BESK0 -- X IS ZERO OR NEGATIVE"},
        {"BESK1(-2)", [] { return ml::besk1(-2.0); }, 0.0, "   BESK1 -- X IS ZERO OR NEGATIVE"},
        {"BESK0(706)", [] { return ml::besk0(706.0); }, 0.0, "   BESK0 -- X SO BIG K0 UNDERFLOWS"},
        {"BESK1(1e-310)", [] { return ml::besk1(1e-310); }, 0.0, "   BESK1 -- X SO SMALL K1 OVERFLOWS"},
        {"BER(0)", [] { return ml::ber(0.0); }, 0.0, "   BER/BEI -- X SHOULD BE POSITIVE"},
        {"BEI(-1)", [] { return ml::bei(-1.0); }, 0.0, "   BER/BEI -- X SHOULD BE POSITIVE"},
        {"KER(0)", [] { return ml::aker(0.0); }, 1.7e38, ""},
        {"KEI(0)", [] { return ml::akei(0.0); }, -0.7853981852531433, ""},
        {"KER(-1)", [] { return ml::aker(-1.0); }, 1.7e38, "   KER/KEI --- FUNCTION IS POSITIVE INFINITY"},
        {"KEI(-50)", [] { return ml::akei(-50.0); }, 1.7e38, "   KER/KEI --- FUNCTION IS POSITIVE INFINITY"},
        {"KER(120)", [] { return ml::aker(120.0); }, 0.0, "  KER/KEI --- ARGUMENT IS TOO LARGE"},
    });
}

TEST(MathlibSpecial, ValuesAtTheSeams) {
    EXPECT_NEAR(ml::airy(0.0), 0.355028053888, 1e-12);
    EXPECT_NEAR(ml::biry(0.0), 0.614926627446, 1e-12);
    Lines lines;
    // Bi grows like exp(2/3 x^1.5): about 2e306 at 104, still a double, but about 6e310 at 105,
    // past the limit near 1.8e308. So 104 must pass silently where the table above rejects 105.
    EXPECT_GT(captured([] { return ml::biry(104.0); }, lines), 1e300);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ml::besi1(-2.5), -ml::besi1(2.5));
    EXPECT_EQ(ml::besi1(-5.5), -ml::besi1(5.5));
    // The polynomial form of ker loses accuracy towards 10, the asymptotic form takes over.
    EXPECT_NEAR(ml::aker(10.0), 1.9304e-4, 5e-8);
    EXPECT_NEAR(ml::akei(10.0), -3.0944e-4, 5e-8);
    // ker is some twenty times smaller here than at 10, so the tolerance shrinks too: 5e-10 allows
    // about 5e-5 of the value, against 2.6e-4 at 10.
    EXPECT_NEAR(ml::aker(10.5), 1.01875e-5, 5e-10);
    EXPECT_TRUE(std::isfinite(ml::aker(119.0)));
    EXPECT_EQ(ml::strh0(-3.0), -ml::strh0(3.0));
    // strh1 is even while strh0 is odd, hence no minus sign.
    EXPECT_EQ(ml::strh1(-9.0), ml::strh1(9.0));
    EXPECT_EQ(ml::strh0(-9.0), -ml::strh0(9.0));
}

// EXPN(800,3) is silent because exp(-800), near 1e-348, is below the smallest double and 0 is the
// rounded answer. At 1 the integral E is finite and accepted, while K diverges and is rejected.
TEST(MathlibSpecial, RejectedArgumentsOfIntegralFunctions) {
    expect_cases({
        {"EXPINT(0)", [] { return ml::expint(0.0); }, 0.0, "   EXPINT --    X IS 0"},
        {"EI(0)", [] { return ml::ei(0.0); }, 0.0, "   EXPINT --    X IS 0"},
        {"EXPINT(702)", [] { return ml::expint(702.0); }, 0.0, "   EXPINT --    X SO BIG E1 UNDERFLOWS"},
        {"EXPN(1,0)", [] { return ml::expn(1.0, 0); }, 0.0, "   EXPN --- X SHOULD BE > 0 AND N >= 1"},
        {"EXPN(-1,2)", [] { return ml::expn(-1.0, 2); }, 0.0, "   EXPN --- X SHOULD BE > 0 AND N >= 1"},
        {"EXPN(1,21)", [] { return ml::expn(1.0, 21); }, 0.0, "   EXPN --- N HAS EXCEEDED MAXIMUM LIMIT"},
        {"EXPN(800,3)", [] { return ml::expn(800.0, 3); }, 0.0, ""},
        {"EXPN(3e9,3)", [] { return ml::expn(3e9, 3); }, 0.0, ""},
        {"ELLICE(1)", [] { return ml::ellice(1.0); }, 1.0, ""},
        {"ELLICE(1.5)", [] { return ml::ellice(1.5); }, 0.0, " ELLICE ... ILLEGAL ARGUMENT    0.1500000000E+01"},
        {"ELLICK(1)", [] { return ml::ellick(1.0); }, 0.0, " ELLICK ... ILLEGAL ARGUMENT    0.1000000000E+01"},
        {"FINELLIC(0.9,2)", [] { return ml::finell(0.9, 2.0); }, 1e10, "   FINELLIC -- INTEGRAL IS INFINITY"},
        {"EINELLIC(1.2,1.5)", [] { return ml::einell(1.2, 1.5); }, 1e10, "   EINELLIC -- INTEGRAL IS INFINITY"},
        {"FERDIRAC(0,1)", [] { return ml::ferdir(0.0, 1.0); }, 0.0, " FERDIR ... ILLEGAL P =   1.000000"},
        {"DILOG(1)", [] { return ml::dilog(1.0); }, 1.6449340581893921, ""},
        {"DILOG(0)", [] { return ml::dilog(0.0); }, 0.0, ""},
        {"SININT(0)", [] { return ml::sinint(0.0); }, 0.0, ""},
    });
}

TEST(MathlibSpecial, IntegralSymmetriesAndSeams) {
    EXPECT_EQ(ml::cosint(-3.0), ml::cosint(3.0));
    EXPECT_EQ(ml::sinint(-3.0), -ml::sinint(3.0));
    EXPECT_NEAR(ml::frec1(1.0), 0.7798934, 5e-8);
    EXPECT_NEAR(ml::fres1(1.0), 0.4382591, 5e-8);
    EXPECT_EQ(ml::frec1(-3.0), -ml::frec1(3.0));
    // The factor is rounded to float before widening; a plain double literal would differ in its
    // low bits and break the exact comparison.
    EXPECT_EQ(ml::frec2(2.0), ml::frec1(static_cast<double>(0.7978846f) * std::sqrt(2.0)));
    EXPECT_EQ(ml::finell(0.99, -1.4), -ml::finell(0.99, 1.4));
    // The symmetry above would also hold for a wrong magnitude, so the value itself is pinned.
    EXPECT_NEAR(ml::finell(0.99, -1.4), -2.3306299, 1e-7);
    // k above 1 is fine while |k·sin(phi)| stays inside the series in k².
    EXPECT_TRUE(std::isfinite(ml::finell(1.1, 0.1)));
}

// Twelve rejected calls give ten lines, yet all twelve return 0. The count outlives a single call,
// so an earlier cosint(0) in the same process could use some of it up.
TEST(MathlibSpecial, RejectedCallsOfCosintSpeakTenTimes) {
    Lines all;
    // Set by hand because captured clears its vector on each call and would keep only the last
    // call's output.
    ml::math_message_sink.capture = &all;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ml::cosint(0.0), 0.0);
    ml::math_message_sink.capture = nullptr;
    EXPECT_EQ(all, Lines(10, " COSINT ... ARGUMENT ZERO"));
}

}  // namespace
