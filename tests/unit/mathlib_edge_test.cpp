// Edge cases and messages of the mathematical function library: machine constants and
// Chebyshev sums, term counts of every coefficient table, and the messages and values of
// rejected arguments.
#include "interp/settings.h"
#include "mathlib/chebyshev_tables.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

namespace ml = mathlib;
using Lines = std::vector<std::string>;
namespace tb = mathlib::tables;

// Runs f with the library's messages captured; returns its value.
double captured(const std::function<double()>& f, Lines& lines) {
    // Emptied first, so a vector reused over several calls holds just the last call's messages.
    lines.clear();
    ml::math_message_sink.capture = &lines;
    const double v = f();
    // The sink still holds the address of the caller's vector, often a local one, so it is
    // detached before anything else can write to it.
    ml::math_message_sink.capture = nullptr;
    return v;
}

// The line a list-directed write of text makes.
std::string listed(const std::string& text) { return " " + text; }

TEST(MathlibBase, MachineConstantsAndTheirMessages) {
    EXPECT_EQ(ml::d1mach(3), 1.0e-10);
    EXPECT_EQ(ml::d1mach(4), 2.0e-10);
    EXPECT_EQ(ml::d1mach(5), 0.3);
    Lines lines;
    // The valid selectors are 1 to 5, and 0 and 6 are the nearest values outside. A refusal
    // returns 0 besides its message.
    EXPECT_EQ(captured([] { return ml::d1mach(0); }, lines), 0.0);
    // The text starts with its own blank and listed adds another, so the captured line begins with
    // two. The same holds wherever listed is given text with leading blanks.
    EXPECT_EQ(lines, Lines{listed(" *** D1MACH error - argument < 1")});
    EXPECT_EQ(captured([] { return ml::d1mach(6); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{listed(" *** D1MACH error - argument > 5")});
}

TEST(MathlibBase, ChebyshevSumAtTheEndsAndItsMessages) {
    const std::array<double, 4> cs = {2.0, 0.5, -0.25, 0.125};
    // The first coefficient counts half, and each Chebyshev polynomial is 1 at x = 1, so the sum
    // is 2/2 + 0.5 - 0.25 + 0.125 = 1.375. At -1 the odd ones change sign, which gives 0.125.
    EXPECT_DOUBLE_EQ(ml::dcsevl(1.0, cs, 4), 1.0 + 0.5 - 0.25 + 0.125);
    EXPECT_DOUBLE_EQ(ml::dcsevl(-1.0, cs, 4), 1.0 - 0.5 - 0.25 - 0.125);
    // With a single term just half of cs[0] remains, so x has no influence.
    EXPECT_EQ(ml::dcsevl(0.3, cs, 1), 1.0);
    struct Case { double x; int n; const char* text; };
    // The first row uses the smallest double above 1, so the interval ends at 1 without any slack,
    // and a NaN is refused in the same way. The row with 1001 terms asks for far more than the
    // four in cs, so the count must be refused before any coefficient is read.
    const Case cases[] = {
        {std::nextafter(1.0, 2.0), 4, " DCSEVL-- X OUTSIDE (-1,+1)"},
        {std::nan(""), 4, " DCSEVL-- X OUTSIDE (-1,+1)"},
        {0.0, 0, "  DCSEVL-- NUMBER OF TERMS < 0"},
        {0.0, 1001, "  DCSEVL-- NUMBER OF TERMS > 1000"},
    };
    for (const Case& c : cases) {
        Lines lines;
        EXPECT_EQ(captured([&] { return ml::dcsevl(c.x, cs, c.n); }, lines), 0.0) << c.text;
        EXPECT_EQ(lines, Lines{listed(c.text)});
    }
}

TEST(MathlibBase, TermCountsAndTheirMessages) {
    Lines lines;
    // The three add up to 3e-13, below the 1e-11 asked for, yet one term is still kept: the answer
    // for a negligible series is 1 and not 0.
    const std::array<double, 3> small = {1e-13, 1e-13, 1e-13};
    const std::array<double, 3> big_last = {1.0, 0.5, 1e-3};
    EXPECT_EQ(captured([&] { return double(ml::initds(small, 3, 1e-11)); }, lines), 1.0);
    EXPECT_TRUE(lines.empty());
    // Here the last coefficient looked at, 1e-13, is already larger than eta, so the accuracy
    // cannot be reached with the terms given. That yields 0 with a warning. The same happens
    // below, where big_last ends in 1e-3 against 1e-11.
    EXPECT_EQ(captured([&] { return double(ml::initds(small, 1, 1e-20)); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{listed("  INITDS-- ETA MAY BE TOO SMALL")});
    EXPECT_EQ(captured([&] { return double(ml::initds(big_last, 3, 1e-11)); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{listed("  INITDS-- ETA MAY BE TOO SMALL")});
    // A count below 1 has a message of its own and must not be mistaken for an eta that is too
    // small.
    EXPECT_EQ(captured([&] { return double(ml::initds(small, 0, 1e-11)); }, lines), 0.0);
    EXPECT_EQ(lines, Lines{listed("  INITDS-- NUMBER OF COEFFICIENTS < 1")});

    // Every generated table with the number of terms the library uses of it.
    struct Table { const char* name; std::span<const double> cs; int terms; };
    const Table tables[] = {
        {"gamcs", tb::gamcs, 15},   {"alnrcs", tb::alnrcs, 15}, {"psics", tb::psics, 15},
        {"apsics", tb::apsics, 4},  {"cotcs", tb::cotcs, 5},    {"aifcs", tb::aifcs, 6},
        {"aigcs", tb::aigcs, 5},    {"aip1cs", tb::aip1cs, 14}, {"aip2cs", tb::aip2cs, 8},
        {"bifcs", tb::bifcs, 6},    {"bigcs", tb::bigcs, 6},    {"bif2cs", tb::bif2cs, 7},
        {"big2cs", tb::big2cs, 7},  {"bip1cs", tb::bip1cs, 14}, {"bip2cs", tb::bip2cs, 15},
        {"am20cs", tb::am20cs, 8},  {"ath0cs", tb::ath0cs, 7},  {"am21cs", tb::am21cs, 13},
        {"ath1cs", tb::ath1cs, 12}, {"am22cs", tb::am22cs, 19}, {"ath2cs", tb::ath2cs, 18},
        {"bi0cs", tb::bi0cs, 9},    {"bi1cs", tb::bi1cs, 8},    {"bk0cs", tb::bk0cs, 8},
        {"bk1cs", tb::bk1cs, 8},    {"ai0cs", tb::ai0cs, 13},   {"ai02cs", tb::ai02cs, 11},
        {"ai1cs", tb::ai1cs, 13},   {"ai12cs", tb::ai12cs, 11}, {"ak0cs", tb::ak0cs, 10},
        {"ak02cs", tb::ak02cs, 8},  {"ak1cs", tb::ak1cs, 10},   {"ak12cs", tb::ak12cs, 8},
        {"ae10cs", tb::ae10cs, 8},  {"ae11cs", tb::ae11cs, 18}, {"ae12cs", tb::ae12cs, 14},
        {"e11cs", tb::e11cs, 13},   {"e12cs", tb::e12cs, 11},   {"ae13cs", tb::ae13cs, 16},
        {"ae14cs", tb::ae14cs, 15},
    };
    // 1e-10 * 0.1 = 1e-11. The expected counts hold for this bound alone, so a change to d1mach(3)
    // would shift them.
    const double eta = ml::d1mach(3) * 0.1;
    // The whole table is offered, so a wrong digit in a coefficient near the cut can show up as a
    // different count.
    for (const Table& t : tables) EXPECT_EQ(ml::initds(t.cs, static_cast<int>(t.cs.size()), eta), t.terms) << t.name;
    // Kept out of the loop because it is cut at d1mach(3) itself, without the factor of a tenth,
    // and names its length of 15 outright.
    EXPECT_EQ(ml::initds(tb::algmcs, 15, ml::d1mach(3)), 3);
    // 40 tables in the array and algmcs make 41. A table added to the array or dropped from it
    // fails here until the number is changed as well.
    EXPECT_EQ(std::size(tables) + 1, 41u);
    // The published entry 16 of bern is kept as it stands.
    EXPECT_EQ(tb::bern[15], -.574472439520264523834847971943400E-24);
    // Both literals round to the same double, so equality is exact and a lost digit that matters
    // to a double would be seen.
    EXPECT_EQ(tb::gamcs[0], .8571195590989331421920062399942E-2);
}

TEST(MathlibBase, PochhammerAndHelpers) {
    // The ratio Gamma(a+x)/Gamma(a) has poles above and below at a = -3, x = 1, but its limit is
    // finite: one step of the rising product is just a = -3.
    EXPECT_EQ(ml::gamra(-3.0, 1.0), -3.0);
    // (e^x - 1)/x is 0/0 at zero, so the limit 1 has to be supplied. At 1e-11 the result is 1 as
    // well, although the true value is about 1 + 5e-12.
    EXPECT_EQ(ml::dexprl(0.0), 1.0);
    EXPECT_EQ(ml::dexprl(1e-11), 1.0);
    // At x = 0 the difference quotient ((a)_x - 1)/x turns into a derivative, which is the digamma
    // function at a.
    EXPECT_EQ(ml::gamra1(2.5, 0.0), ml::psi(2.5));
    // The reciprocal of gamma is zero where gamma has a pole, so this is a proper value and needs
    // no rejection.
    EXPECT_EQ(ml::dgamr(-3.0), 0.0);
    double lg = 0.0, sg = 0.0;
    // The results come back through the two references, the logarithm in lg and the sign of gamma
    // in sg. Gamma is negative between -3 and -2 and positive between -2 and -1, so the two calls
    // must disagree in sign.
    ml::dlgams(-2.5, lg, sg);
    EXPECT_EQ(sg, -1.0);
    ml::dlgams(-1.5, lg, sg);
    EXPECT_EQ(sg, 1.0);
    // For large x the correction to Stirling's formula shrinks to its leading term, 1/(12x).
    EXPECT_DOUBLE_EQ(ml::d9lgmc(2e5), 1.0 / (12.0 * 2e5));
}

// Rejected arguments: each prints its lines and gives its value.
TEST(MathlibMessages, RejectedArgumentsPrintAndReturn) {
    // GAMMA sets its message between five blank lines on each side. They are captured as empty
    // strings and belong to the expected output.
    const Lines pole = {"", "", "", "", "", "  GAMMA ..... ARGUMENT IS A POLE.", "", "", "", "", ""};
    const Lines too_large = {"", "", "", "", "", "  GAMMA ..... ARGUMENT TOO LARGE.", "", "", "", "", ""};
    // One call with all the lines it may print, in order, and the value it returns. An empty list
    // states that the call must be silent, which keeps valid limits apart from rejections that
    // also give 0.
    struct Case { const char* what; std::function<double()> f; Lines lines; double value; };
    // Silent rows check values that can be worked out. CHLOGU(-1,3,7) is x - b = 7 - 3 = 4.
    // HYPGEO(-2,3,4,0.5) ends after its square term, as the first parameter is a negative integer:
    // 1 - 0.75 + 0.15 = 0.4. FISHER(4,6,0.5) becomes a beta integral at 4*0.5/(4*0.5 + 6) = 0.25,
    // and 6x^2 - 8x^3 + 3x^4 gives 0.26171875 there. Infinite limits appear as large finite
    // numbers, 1e10 for GAUSSIN and 1e38 for the AERF family.
    const Case cases[] = {
        {"GAMMA(34.9)", [] { return ml::gamma(34.9); }, too_large, 0.0},
        {"GAMMA(0)", [] { return ml::gamma(0.0); }, pole, 0.0},
        {"GAMMA(-3)", [] { return ml::gamma(-3.0); }, pole, 0.0},
        {"GAMMA(-1e300)", [] { return ml::gamma(-1e300); }, pole, 0.0},
        {"GAMMA(1e-40)", [] { return ml::gamma(1e-40); }, {}, 0.0},
        {"GAMMA(1e-30)", [] { return ml::gamma(1e-30); }, {}, 1e30},
        {"GAMMA(5)", [] { return ml::gamma(5.0); }, {}, 24.0},
        {"GAMMA(2)", [] { return ml::gamma(2.0); }, {}, 1.0},
        {"FACTORIAL(171)", [] { return ml::factor(171); }, {listed("  FACTOR -- N SO BIG FACTORIAL(N) OVERFLOWS")}, 0.0},
        {"FACTORIAL(-1)", [] { return ml::factor(-1); }, {listed("  FACTOR -- FACTORIAL OF NEGATIVE INTEGER UNDEFINED")}, 0.0},
        {"LOGAM(0)", [] { return ml::alogam(0.0); }, {" ERROR in ALOGAM:   0.0000000000000000       <= 0"}, 0.0},
        {"GAMMLN(-2)", [] { return ml::gammln(-2.0); }, {listed("ERROR in GAMMLN: x <= 0")}, 0.0},
        {"dgamma(180)", [] { return ml::dgamma(180.0); }, {listed("  DGAMMA -- X SO BIG GAMMA OVERFLOWS")}, 0.0},
        {"d9lgmc(9.9)", [] { return ml::d9lgmc(9.9); }, {listed("  D9LGMC -- X MUST BE >= 10")}, 0.0},
        {"BINOM(5,6)", [] { return ml::binom(5, 6); }, {listed(" BINOM -- N < M")}, 0.0},
        {"BINOM(-1,0)", [] { return ml::binom(-1, 0); }, {listed(" BINOM --  N OR M < ZERO")}, 0.0},
        {"BINOM(5,0)", [] { return ml::binom(5, 0); }, {}, 1.0},
        {"BETA(0,2)", [] { return ml::beta(0.0, 2.0); }, {listed("  BETA -- BOTH ARGUMENTS MUST BE > 0")}, 0.0},
        {"BETA(1,1)", [] { return ml::beta(1.0, 1.0); }, {}, 1.0},
        {"dcot(0)", [] { return ml::dcot(0.0); }, {listed("  DCOT -- DABS(X) IS ZERO OR SO SMALL DCOT OVERFLOWS")}, 0.0},
        {"dcot(6e9)", [] { return ml::dcot(6e9); }, {listed("  DCOT -- NO PRECISION BECAUSE DABS(X) IS BIG")}, 0.0},
        {"dlnrel(-1)", [] { return ml::dlnrel(-1.0); }, {listed("  DLNREL -- X IS < -1")}, 0.0},
        {"dlnrel(-0.99999)", [] { return ml::dlnrel(-0.99999); },
         {listed(" DLNREL -- ANSWER < HALF PRECISION BECAUSE X TOO NEAR -1")}, 0.0},
        {"gamra(0.5,-1.5)", [] { return ml::gamra(0.5, -1.5); },
         {listed("  GAMRA --  A+X IS NON-POSITIVE INTEGER BUT A IS NOT")}, 0.0},
        {"GAMMAIN(0,1)", [] { return ml::gammai(0.0, 1.0); }, {listed("  GAMMAI --  A MUST BE > ZERO")}, 0.0},
        {"GAMMAIN(1,-1)", [] { return ml::gammai(1.0, -1.0); }, {listed("  GAMMAI --  X MUST BE >= ZERO")}, 0.0},
        {"GAMMAIN(2,0)", [] { return ml::gammai(2.0, 0.0); }, {}, 0.0},
        {"GAMMACIN(-1,0)", [] { return ml::gamaic(-1.0, 0.0); },
         {listed("  GAMAIC -- X = 0 AND A < 0 SO GAMAIC IS UNDEFINED")}, 0.0},
        {"GAMMACIN(0.5,-2)", [] { return ml::gamaic(0.5, -2.0); }, {listed("  GAMAIC -- X IS NEGATIVE")}, 0.0},
        {"GAMMATIN(-0.5,0)", [] { return ml::gamait(-0.5, 0.0); }, {listed("  GAMAIT IS INFINITE")}, 0.0},
        {"GAMMQ(0,1)", [] { return ml::gammq(0.0, 1.0); }, {listed("ERROR in GAMMQ: first argument <= 0")}, 0.0},
        {"GAMMQ(2,-1)", [] { return ml::gammq(2.0, -1.0); }, {listed("ERROR in GAMMQ: second argument < 0")}, 0.0},
        {"BETAIN(1.5,1,1)", [] { return ml::betai(1.5, 1.0, 1.0); }, {listed("  BETAI-- X IS NOT IN THE RANGE [0,1]")}, 0.0},
        {"BETAIN(0.5,0,1)", [] { return ml::betai(0.5, 0.0, 1.0); }, {listed("  BETAI-- P AND/OR Q IS <= ZERO")}, 0.0},
        {"BETAIN(0,2,3)", [] { return ml::betai(0.0, 2.0, 3.0); }, {}, 0.0},
        {"BETAIN(1,2,3)", [] { return ml::betai(1.0, 2.0, 3.0); }, {}, 1.0},
        {"CHLOGU(1,1,0)", [] { return ml::chlogu(1.0, 1.0, 0.0); },
         {listed("  CHLOGU --  X IS ZERO SO CHLOGU IS INFINITE")}, 0.0},
        {"CHLOGU(1,1,-2)", [] { return ml::chlogu(1.0, 1.0, -2.0); }, {listed("  CHLOGU --  X IS NEGATIVE ")}, 0.0},
        {"CHLOGU(1,2,0.5)", [] { return ml::chlogu(1.0, 2.0, 0.5); },
         {listed(" CHLOGU -  ALGORITHM IS BAD WHEN 1+A-B IS NEAR ZERO F OR SMALL X")}, 0.0},
        {"CHLOGU(-1,3,7)", [] { return ml::chlogu(-1.0, 3.0, 7.0); }, {}, 4.0},
        {"HYPGEO(2,3,4,0)", [] { return ml::hypgeo(2.0, 3.0, 4.0, 0.0); }, {}, 1.0},
        {"HYPGEO(-2,3,4,0.5)", [] { return ml::hypgeo(-2.0, 3.0, 4.0, 0.5); }, {}, 1.0 - 0.75 + 12.0 * 0.25 / 20.0},
        {"GAUSSIN(1.5)", [] { return ml::gaussin(1.5); }, {"          ARGUMENT P=    0.15000E+01 IN GAUSSIN ILLEGAL"}, 0.0},
        {"GAUSSIN(0)", [] { return ml::gaussin(0.0); }, {}, -1e10},
        {"GAUSSIN(1)", [] { return ml::gaussin(1.0); }, {}, 1e10},
        {"CHISQINV(0.5,0)", [] { return ml::chisqi(0.5, 0); },
         {"", "          DEGREE OF FREEDOM N=    0IN CHISQINV -- ILLEGAL", ""}, 0.0},
        {"CHISQINV(1,3)", [] { return ml::chisqi(1.0, 3); },
         {"", "          ARGUMENT P=    0.10000E+01IN CHISQINV -- ILLEGAL", ""}, 0.0},
        {"CHISQINV(0,3)", [] { return ml::chisqi(0.0, 3); }, {}, 0.0},
        {"STUDENT(1,0)", [] { return ml::stud(1.0, 0); }, {"", "          DEGREE OF FREEDOM N=    0IN STUD -- ILLEGAL", ""}, 0.0},
        {"STUDENT(0,7)", [] { return ml::stud(0.0, 7); }, {}, 0.5},
        {"STUDENTI(0,5)", [] { return ml::studin(0.0, 5); },
         {"", "          ARGUMENT  Q=    0.00000E+00IN STUDENTI -- ILLEGAL", ""}, 0.0},
        {"STUDENTI(0.9,0)", [] { return ml::studin(0.9, 0); },
         {"", "          DEGREE OF FREEDOM N=    0IN STUDENTI -- ILLEGAL", ""}, 0.0},
        {"AERF(0)", [] { return ml::aerf(0.0); }, {}, 0.0},
        {"AERF(1)", [] { return ml::aerf(1.0); }, {}, 1e38},
        {"AERF(-1)", [] { return ml::aerf(-1.0); }, {}, -1e38},
        {"AERFC(1)", [] { return ml::aerfc(1.0); }, {}, 0.0},
        {"AERFC(0)", [] { return ml::aerfc(0.0); }, {}, 1e38},
        {"AERFC(2)", [] { return ml::aerfc(2.0); }, {}, -1e38},
        {"AGAUSS(0)", [] { return ml::agauss(0.0); }, {}, ml::sp(-1.4142135) * 1e38},
        {"AGAUSS(1)", [] { return ml::agauss(1.0); }, {}, -ml::sp(-1.4142135) * 1e38},
        {"AGAUSS(0.5)", [] { return ml::agauss(0.5); }, {}, 0.0},
        {"FISHER(4,6,0.5)", [] { return ml::fisher(4, 6, 0.5); }, {}, 0.26171875},
        {"FISHER(2,2,1)", [] { return ml::fisher(2, 2, 1.0); }, {}, 0.5},
        {"FISHER(2,2,0)", [] { return ml::fisher(2, 2, 0.0); }, {}, 0.0},
        {"FISHER(0,3,1)", [] { return ml::fisher(0, 3, 1.0); }, {}, 0.0},
        {"FISHER(3,5,1e-300)", [] { return ml::fisher(3, 5, 1e-300); }, {}, 0.0},
        {"BIVARNOR(0,0,1.5)", [] { return ml::bivnor(0.0, 0.0, 1.5); },
         {listed("  BIVNOR -- CORRELATION R IS ILLEGAL, ABS(R)>1")}, 0.0},
        {"TINA(1,0,0,1)", [] { return ml::tina(1.0, 0.0, 0.0, 1.0); }, {listed(" C = 0.0 in TINA function")}, 0.0},
        {"TINA(1,0,1,0)", [] { return ml::tina(1.0, 0.0, 1.0, 0.0); }, {listed(" D = 0.0 in TINA function")}, 0.0},
        {"TINA(100,0,1,1)", [] { return ml::tina(100.0, 0.0, 1.0, 1.0); }, {}, 0.0},
    };
    for (const Case& c : cases) {
        Lines lines;
        const double v = captured(c.f, lines);
        // The tolerance scales with the expected value: 24 allows 2.4e-9, while an expected 0
        // allows nothing and must be met exactly.
        EXPECT_NEAR(v, c.value, 1e-10 * std::fabs(c.value)) << c.what;  // ten-digit routines
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(MathlibMessages, ValuesKeptAfterTheirMessages) {
    Lines lines;
    // The message does not stop the calculation: the value at the pole is that of psi(1), minus
    // Euler's constant. Callers that ignore messages therefore see a finite number.
    EXPECT_NEAR(captured([] { return ml::psi(0.0); }, lines), -0.5772156649, 1e-9);
    EXPECT_EQ(lines, Lines{listed("  PSI --   X IS 0")});
    captured([] { return ml::psi(-3.0); }, lines);
    EXPECT_EQ(lines, Lines{listed("  PSI --  X IS A NEGATIVE INTEGER")});
    // DGAMMA likewise returns about 1 at its poles after the message, here at 0 and below at -2.
    EXPECT_NEAR(captured([] { return ml::dgamma(0.0); }, lines), 1.0, 1e-9);
    EXPECT_EQ(lines, Lines{listed("  DGAMMA-- X IS 0")});
    EXPECT_NEAR(captured([] { return ml::dgamma(-2.0); }, lines), 1.0, 1e-9);
    EXPECT_EQ(lines, Lines{listed("  DGAMMA -- X IS A NEGATIVE INTEGER")});
    // Too large for a double, the coefficient is replaced by its natural logarithm: 60000 ln 2 -
    // 0.5 ln(30000 pi) is about 41583.104.
    EXPECT_NEAR(captured([] { return ml::binom(60000, 30000); }, lines), 41583.104, 1e-3);
    EXPECT_EQ(lines, Lines{listed(" BINOM- RESULT OVERFLOWS BECAUSE N AND/OR M TOO BIG")});
    const double u = captured([] { return ml::chlogu(-3.0, -1.0, 2.0); }, lines);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), listed(" CHLOGU -- A SIMPLE POLE"));
    (void)u;
    EXPECT_NEAR(ml::chlogu(1.0, 2.0, 5.0), 0.2, 1e-9);  // 1/x through the rational form
    // The tolerance 1e-44 is about 6e-8 of the value. An absolute bound of ordinary size would let
    // a plain 0 pass.
    EXPECT_NEAR(ml::prob(200.0, 10.0), 1.61393053e-37, 1e-44);
    EXPECT_EQ(ml::prob(-1.0, 5.0), 0.0);
    EXPECT_EQ(ml::prob(3.0, 0.0), 0.0);
    // Gamma(34) is 33!, so this argument is still accepted, while 34.9 in the table above is too
    // large.
    EXPECT_NEAR(ml::gamma(34.0), 8.68331761881189e36, 1e23);
    // HYPGEO outside its circle sums its terms without a word.
    EXPECT_GT(captured([] { return ml::hypgeo(1.0, 1.0, 1.0, 2.0); }, lines), 1e30);
    EXPECT_TRUE(lines.empty());
}

TEST(MathlibMessages, CommonWritersForNormalAndVoigt) {
    // These two routines write to standard output and not to the message sink, so captured would
    // not see their text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ml::normal(1.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(ml::voigt(0.0, 0.0, -1.0, 1.0), 0.0);
    EXPECT_EQ(ml::voigt(0.0, 0.0, 0.0, 1.0), 0.0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, which also fixes the order. The width message appears twice,
    // once for -1 and once for 0.
    EXPECT_EQ(out, " B=0 in NORMAL function\n      LORENTZIAN WIDTH <= 0\n      LORENTZIAN WIDTH <= 0\n");
    // At the centre with unit width the exponential is 1, which leaves 1/sqrt(2 pi) with the
    // constant to ten digits.
    EXPECT_DOUBLE_EQ(ml::normal(2.0, 2.0, 1.0), 1.0 / 2.506628275);
    // At the centre with unit widths the profile comes to pi * exp(0.5) * erfc(sqrt(0.5)) =
    // 1.643545, so its area is not scaled to 1.
    EXPECT_NEAR(ml::voigt(0.0, 0.0, 1.0, 1.0), 1.643545, 1e-6);
    // 1.3 and -0.9 lie 1.1 to either side of the centre 0.2, and the profile is symmetric.
    EXPECT_DOUBLE_EQ(ml::voigt(1.3, 0.2, 0.5, 0.8), ml::voigt(-0.9, 0.2, 0.5, 0.8));
}

TEST(MathlibMessages, NotANumberEndsAtOnceAndSilently) {
    // No comparison with a NaN is true except !=, so a loop that waits for a term to become small
    // could run on for ever. Each call must return and pass the NaN on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Lines lines;
    EXPECT_TRUE(std::isnan(captured([&] { return ml::gamma(nan); }, lines)));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(std::isnan(captured([&] { return ml::bivnor(nan, 0.0, 0.5); }, lines)));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(std::isnan(captured([&] { return ml::betai(nan, 2.0, 3.0); }, lines)));
    EXPECT_TRUE(std::isnan(captured([&] { return ml::hypgeo(nan, 1.0, 1.0, 0.5); }, lines)));
    EXPECT_TRUE(std::isnan(captured([&] { return ml::voigt(nan, 0.0, 1.0, 1.0); }, lines)));
}

TEST(MathlibMessages, BivariateNormalIdentities) {
    const double pi = 3.141592653589793;
    // Independent variables multiply: each exceeds 0 with probability 0.5, hence 0.25.
    EXPECT_NEAR(ml::bivnor(0.0, 0.0, 0.0), 0.25, 1e-12);
    // For limits at zero the quadrant probability has a closed form. With r = 0.6 it is 0.25 +
    // 0.6435/6.2832, about 0.3524.
    EXPECT_NEAR(ml::bivnor(0.0, 0.0, 0.6), 0.25 + std::asin(0.6) / (2 * pi), 1e-9);
    // At r = 1 both variables are the same one, so exceeding 1 and 2 means exceeding 2.
    EXPECT_NEAR(ml::bivnor(1.0, 2.0, 1.0), 1.0 - ml::freq(2.0), 1e-12);
    // At r = -1 the second variable is minus the first: above 1 and with its negative above -2
    // leaves the strip from 1 to 2.
    EXPECT_NEAR(ml::bivnor(1.0, -2.0, -1.0), ml::freq(2.0) - ml::freq(1.0), 1e-12);
    EXPECT_EQ(ml::chisq(200.0, 10), 0.0);
}

}  // namespace
