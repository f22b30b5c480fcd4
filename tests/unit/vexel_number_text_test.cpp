// Numbers as text and text as numbers of the graphics library: btd, realch (given and
// chosen power), convert_real_to_char and chreal, by the tables of cases they promise.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// The text is right-justified, and a '0' fill goes in front of the sign, giving 000-42. A field
// that is too short keeps the last digits and still returns 0: 123 in two places gives 23, and
// only nsig = 3 tells that a digit was lost. Width 0 means as long as needed, except that the
// number 0 then gives an empty text.
TEST(VexelNumberText, BtdWidthsFillsAndSigns) {
    struct Case { int numb; int nch; char fill; std::string text; int nsig; int status; };
    const Case cases[] = {
        {-42, 6, ' ', "   -42", 3, 0},
        {-42, 6, '0', "000-42", 3, 0},
        {123, 2, ' ', "23", 3, 0},
        {INT32_MIN, 0, ' ', "-2147483648", 11, 0},
        {0, 0, ' ', "", 0, 0},
        {5, 14, ' ', "           5", 1, 1},
        {7, 3, '*', "**7", 1, 0},
    };
    for (const Case& c : cases) {
        std::string ch;
        int nsig = -1;
        EXPECT_EQ(btd(c.numb, ch, c.nch, nsig, c.fill), c.status) << c.numb;
        EXPECT_EQ(ch, c.text) << c.numb;
        EXPECT_EQ(nsig, c.nsig) << c.numb;
    }
}

// The text shows value / 10^ipow, so 250 with power 2 reads 2.5. The zero before the point is
// given up when room is short (-.25 in four places), and a number that still does not fit becomes
// asterisks: 999 with ndec 0 needs four places because of its point.
TEST(VexelNumberText, RealchWithAGivenPower) {
    struct Case { double value; int ipow; int npos; int ndec; std::string text; };
    const Case cases[] = {
        {3.25, 0, 8, 2, "    3.25"}, {0.5, 0, 5, 2, " 0.50"},   {-0.25, 0, 4, 2, "-.25"},
        {-0.004, 0, 6, 2, " -0.00"},  {123.5, 0, 6, 0, "  124."}, {-3.25, 0, 5, -1, "   -3"},
        {999, 0, 3, 0, "***"},        {-7, 0, 1, -1, "*"},        {250, 2, 5, 1, "  2.5"},
    };
    for (const Case& c : cases) {
        std::string ch;
        int ipow = c.ipow;
        realch(c.value, 2, ipow, c.npos, c.ndec, ch);
        EXPECT_EQ(ch, c.text) << c.value;
    }
}

// The power chosen here fills the field with as many digits as fit: 3.25 in six places with two
// decimals becomes 325.00 with power -2. The fit must be judged after rounding: 99.996 at power -1
// is 999.96, which rounds to 1000.0 and needs six places, so in five the power stays 0.
TEST(VexelNumberText, RealchChoosesThePower) {
    struct Case { double value; int npos; int ndec; std::string text; int ipow; };
    const Case cases[] = {{3.25, 6, 2, "325.00", -2}, {0, 6, 2, "  0.00", 0}, {99.996, 5, 1, "100.0", 0}};
    for (const Case& c : cases) {
        std::string ch;
        int ipow = 77;
        realch(c.value, -2, ipow, c.npos, c.ndec, ch);
        EXPECT_EQ(ch, c.text) << c.value;
        EXPECT_EQ(ipow, c.ipow) << c.value;
    }
}

TEST(VexelNumberText, RealchOddInputs) {
    std::string ch = "keep";
    int ipow = 0;
    realch(1.0, 2, ipow, 0, 2, ch);
    EXPECT_EQ(ch, "keep");  // nothing written for a field of no width
    // A value without digits fills the whole field with asterisks, whether the power is given or
    // chosen.
    realch(std::numeric_limits<double>::infinity(), -2, ipow, 4, 1, ch);
    EXPECT_EQ(ch, "****");
    realch(std::nan(""), 1, ipow, 3, 0, ch);
    EXPECT_EQ(ch, "***");
}

// A positive power divides and a negative one multiplies, the same convention as the power of
// realch.
TEST(VexelNumberText, DexpTenStepsThroughLargePowers) {
    EXPECT_DOUBLE_EQ(dexp10(250.0, 2), 2.5);
    EXPECT_DOUBLE_EQ(dexp10(3.0, -3), 3000.0);
    // The quotient with the expected value turns the tolerance into a relative one; an absolute
    // 1e-12 would mean nothing at 1e50.
    EXPECT_NEAR(dexp10(1e200, 150) / 1e50, 1.0, 1e-12);
    EXPECT_NEAR(dexp10(1e-200, -150) / 1e-50, 1.0, 1e-12);
}

// The length limit sets the number of digits: the cases agree with maxlen less six, the places of
// a sign, a point and an exponent such as E+07. So 15 gives nine digits, 10 gives four and 7 gives
// one, which turns 123.5 into 100. Fewer digits are printed when they already give the value.
TEST(VexelNumberText, ConvertRealToCharShortestTexts) {
    struct Case { float value; int maxlen; bool plus; std::string text; };
    const Case cases[] = {
        {0.0f, 15, false, "0"},
        {1.0f, 15, false, "1"},
        {-2.5f, 15, false, "-2.5"},
        {123.5f, 15, false, "123.5"},
        {0.0625f, 15, false, "0.0625"},
        {std::ldexp(1.0f, -20), 15, false, "9.53674316E-07"},
        {std::ldexp(1.0f, 50), 15, false, "1.12589991E+15"},
        {4096.0f, 15, true, "+4096"},
        {123.5f, 7, false, "100"},
        {0.0625f, 7, false, "0.06"},
        {1024.0f, 7, false, "1000"},
        {std::ldexp(1.0f, 24), 7, false, "2.E+07"},
        {std::ldexp(1.0f, -20), 10, false, "9.537E-07"},
        {0.375f, 10, false, "0.375"},
        {4711.0f, 15, false, "4711"},
        {std::numeric_limits<float>::quiet_NaN(), 15, false, "NaN"},
        {-std::numeric_limits<float>::infinity(), 15, false, "-Inf"},
    };
    for (const Case& c : cases) {
        std::string text;
        int lens = -1;
        convert_real_to_char(c.value, c.maxlen, c.plus, text, lens);
        EXPECT_EQ(text, c.text) << c.value << " maxlen " << c.maxlen;
        EXPECT_EQ(lens, static_cast<int>(c.text.size())) << c.value;
    }
}

// A blank or a comma ends the number and what follows is not looked at, so "12 34" reads 12. A
// text without a number before its end or separator is a valid 0, and the start value -99 shows
// that this 0 is really stored.
TEST(VexelNumberText, ChrealReadsNumbers) {
    struct Case { std::string text; double value; };
    const Case cases[] = {
        {"12", 12},      {"  -12.5", -12.5}, {"+.5", 0.5},      {"5.", 5},       {"1e3", 1000},
        {"1E3", 1000},   {"1d3", 1000},      {"1D3", 1000},     {"-2.5E-2", -0.025}, {"+02", 2},
        {"12 34", 12},   {"12,5", 12},       {"", 0},           {"   ", 0},      {",", 0},
        {"5.E3", 5000},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(chreal(c.text, v), 0) << c.text;
        EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
}

TEST(VexelNumberText, ChrealRefusesAndKeepsTheValue) {
    // The last text holds a byte above 127, which is negative where char is signed, so it must not
    // index a table of character classes as it stands.
    for (const char* text : {"12abc", "1.2.3", "1-2", "1E", "1E+", ".", "-", ".E5", "E5", "1\xe9"}) {
        float v = 42.0f;
        EXPECT_EQ(chreal(text, v), 1) << text;
        EXPECT_EQ(v, 42.0f) << text;
    }
}

// The exponent 99999999999 does not fit a 32-bit int, so its digits must be gathered without
// overflow. Too large a number still returns 0 and gives infinity, and too small a one gives 0.
// The limit is that of the receiving type: 1E300 is finite as a double but infinite as a float.
TEST(VexelNumberText, ChrealPrecisionsAndHugeExponents) {
    float f = 0;
    double d = 0;
    ASSERT_EQ(chreal("0.1", f), 0);
    ASSERT_EQ(chreal("0.1", d), 0);
    EXPECT_EQ(f, 0.1f);
    EXPECT_NEAR(d, 0.1, 1e-16);
    ASSERT_EQ(chreal("1E99999999999", d), 0);
    EXPECT_TRUE(std::isinf(d));
    ASSERT_EQ(chreal("1E-99999999999", d), 0);
    EXPECT_EQ(d, 0.0);
    ASSERT_EQ(chreal("1E300", f), 0);
    EXPECT_TRUE(std::isinf(f));
}

// ilast counts from 1. Ending with state -2 takes in the separator, so "12,5" stops at 3, on the
// comma; ending with -1 does not, so "12 34" stops at 2, before the blank.
TEST(VexelNumberText, ScannerReportsWhereTheNumberEnds) {
    ChrealClassTable table{};
    // The class table must be filled before the scan, which uses it to turn characters into
    // columns of the two tables below.
    chreal_table(table);
    // Only the state and action tables of chreal are needed here: a scan of digits and a
    // separator, with states 1 (start) and 3 (digits).
    const std::int16_t states[2 * 8] = {-1, 0, 1, 0, 2, 0, 0, -2, -1, 0, -1, 0, 2, 0, 0, -2};
    // Each row holds eight character classes for one state. Action 1 stands in the column of the
    // digits in both rows, so the first digit and the later ones are gathered alike.
    const std::int16_t actions[2 * 8] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    struct Case { const char* text; int ilast; int istate; double value; };
    const Case cases[] = {{"12,5", 3, -2, 12}, {"12 34", 2, -1, 12}, {"  7", 3, -1, 7}};
    for (const Case& c : cases) {
        int ilast = 0, istate = 0;
        double value = 0;
        ASSERT_EQ(chreal_scan(c.text, 1, ilast, istate, table, states, actions, 2, value), 0) << c.text;
        EXPECT_EQ(ilast, c.ilast) << c.text;
        EXPECT_EQ(istate, c.istate) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
