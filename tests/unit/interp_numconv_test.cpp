// Tests of the number texts (integer_to_char, real4_to_char, real8_to_char,
// real8_to_exact_char) and of the number reader ch_real8 on tables of values, including the
// form boundaries.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "interp/numconv.h"

namespace {

// In these three tables plus asks for a leading "+" on values that are not negative.
struct IntCase { int value; bool plus; const char* text; };
struct Real4Case { float value; bool plus; const char* text; };
struct Real8Case { double value; bool plus; const char* text; };

// Zero gets no "+" here, although real4_to_char writes "+0". INT_MIN is included because its
// positive counterpart does not fit an int, so code that negates first would overflow.
TEST(InterpNumconv, IntegerTexts) {
    const IntCase cases[] = {
        {0, false, "0"}, {0, true, "0"}, {42, true, "+42"}, {42, false, "42"}, {-7, false, "-7"},
        {-7, true, "-7"}, {INT_MIN, false, "-2147483648"}, {INT_MAX, true, "+2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integer_to_char(c.value, c.plus), c.text) << c.value;
        // The second overload fills a fixed buffer of 15 and reports the length of the text
        // itself, for example 2 for "42", not the size of the buffer.
        FixedText<15> sout;
        int lens = 0;
        integer_to_char(c.value, c.plus, sout, lens);
        EXPECT_EQ(sout, c.text);
        EXPECT_EQ(lens, static_cast<int>(std::string(c.text).size()));
    }
}

// Texts carry at most six significant digits, so 1234567 becomes 1.23457E+06. A sign can tip the
// choice of form: 123456 stays plain, but with a sign it is written +1.23456E+05. Negative zero
// loses its sign.
TEST(InterpNumconv, Real4Texts) {
    const Real4Case cases[] = {
        {0.0f, false, "0"},          {1.0f, false, "1"},           {-1.5f, false, "-1.5"},
        {100.0f, false, "100"},      {123.456f, false, "123.456"}, {123456.0f, false, "123456"},
        {123456.0f, true, "+1.23456E+05"}, {-12345.0f, false, "-12345"},
        {-123456.0f, false, "-1.23456E+05"}, {1234567.0f, false, "1.23457E+06"},
        {1.0e10f, false, "1.E+10"},  {0.001f, false, "0.001"},     {1.0e-6f, false, "0.000001"},
        {1.0e-8f, false, "0.00000001"}, {1.0e-8f, true, "+1.E-08"}, {1.5e-8f, false, "1.5E-08"},
        {1.0f / 3.0f, false, "0.333333"}, {2.5f, true, "+2.5"},    {0.0f, true, "+0"},
        {-0.0f, false, "0"},         {999999.0f, false, "999999"}, {-99999.9f, false, "-99999.9"},
    };
    for (const auto& c : cases) EXPECT_EQ(real4_to_char(c.value, c.plus), c.text) << c.value;
}

// Nine significant digits are kept, so 1234567890 goes to the exponent form. Rounding can carry
// into the exponent: 9.9999999999e99 rounds to 10 at nine digits and is written 1.E+100, where the
// exponent needs a third digit.
TEST(InterpNumconv, Real8Texts) {
    const Real8Case cases[] = {
        {0.0, false, "0"},            {0.1, false, "0.1"},          {1.0 / 3.0, false, "3.33333333E-01"},
        {123456789.0, false, "123456789"}, {1234567890.0, false, "1.23456789E+09"},
        {12345.678, false, "12345.678"}, {1.0e-5, false, "0.00001"}, {1.0e-8, false, "1.E-08"},
        {1.0e99, false, "1.E+99"},    {1.0e100, false, "1.E+100"},  {1.0e-100, false, "1.E-100"},
        {-2.5, true, "-2.5"},         {2.5, true, "+2.5"},          {-1.0e-5, false, "-0.00001"},
        {1.0e-4, true, "+0.0001"},    {9.9999999999e99, false, "1.E+100"},
        {123456789.0, true, "+123456789"}, {-1.0e300, false, "-1.E+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(real8_to_char(c.value, c.plus), c.text) << c.value;

    FixedText<15> sout;
    int lens = 0;
    real8_to_char(1.0 / 3.0, false, sout, lens);
    EXPECT_EQ(sout, "3.33333333E-01");
    EXPECT_EQ(lens, 14);
}

// Every digit a value needs to read back as itself, so that two values that differ never
// read alike: 7 and 7.0000000001, 123456789 and 123456790.
TEST(InterpNumconv, ExactReal8TextsReadBackAsTheirValue) {
    // The exponent form has no bare point here: 1E+20, where real8_to_char writes such values in
    // the style of 1.E+99. Negative zero gives "0", which compares equal but drops the sign.
    const std::pair<double, const char*> cases[] = {
        {7.0, "7"}, {7.0000000001, "7.0000000001"}, {123456790.0, "123456790"}, {-0.0, "0"},
        {1.0 / 3.0, "0.3333333333333333"}, {1.0e20, "1E+20"}, {-2.5e-300, "-2.5E-300"}, {INFINITY, "Inf"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(real8_to_exact_char(value), text) << value;
}

TEST(InterpNumconv, NonFiniteRealsGiveShortWords) {
    EXPECT_EQ(real8_to_char(NAN), "NaN");
    EXPECT_EQ(real8_to_char(-INFINITY), "-Inf");
    EXPECT_EQ(real4_to_char(INFINITY, true), "+Inf");
}

struct TextCase { const char* text; int status; double value; };

// A number ends at a comma, blank or tab, and what follows is ignored: "1,2" reads as 1 and "12 x"
// as 12, while "1x" is refused. Empty or blank text succeeds with 0, a refused text also sets 0,
// and overflow succeeds with infinity.
TEST(InterpNumconv, ChReal8AcceptsAndRejects) {
    const TextCase cases[] = {
        {"12", 0, 12},      {" -1.5e3", 0, -1500}, {".5", 0, 0.5},    {"1.", 0, 1},
        {"+.5D-1", 0, 0.05}, {"1,2", 0, 1},       {"12 x", 0, 12},    {"", 0, 0},
        {"   ", 0, 0},      {"0.3", 0, 0.3},       {"1e400", 0, INFINITY}, {"7\t", 0, 7},
        {".", 1, 0},        {"+", 1, 0},           {"-", 1, 0},        {"1E", 1, 0},
        {"1E+", 1, 0},      {"1.2.3", 1, 0},       {"1-2", 1, 0},      {"abc", 1, 0},
        {"1x", 1, 0},       {"\xe9", 1, 0},        {"1e5x", 1, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a reader that returns without setting the value is caught.
        double value = -99;
        EXPECT_EQ(ch_real8(c.text, value), c.status) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// The fast conversion must give the C library's value bit for bit, also where from_chars
// gives up (overflow, underflow, mantissas too long for the stack buffer).
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// strtod does not know the D exponent, so the letter is changed in this function's own copy of the
// text.
double library_value(std::string text) {
    for (char& c : text)
        if (c == 'D' || c == 'd') c = 'E';
    return std::strtod(text.c_str(), nullptr);
}

TEST(InterpNumconv, ChReal8AgreesWithTheCLibrary) {
    // The first entries sit on the edges of double: 2.4703282292062328e-324 is just over half the
    // smallest subnormal and rounds up to it, and 1.7976931348623159e308 lies just past the point
    // where rounding gives infinity.
    std::vector<std::string> texts = {
        "1e-400", "-1e400", "4.9e-324", "2.4703282292062328e-324", "1.7976931348623157e308",
        "1.7976931348623159e308", "1D5", "-2.5d-3", "+7", "0.1", "123456789012345678901234567890",
        "0." + std::string(80, '0') + "1", std::string(70, '9') + "D-2", "-0", "+.0E0",
    };
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 rng(20261213);
    char buffer[64];
    for (int i = 0; i < 100000; ++i) {
        const double mantissa = std::uniform_real_distribution<double>(-10, 10)(rng);
        // The range passes both ends of double, so some texts underflow and some overflow.
        const int exponent = std::uniform_int_distribution<int>(-330, 310)(rng);
        const int digits = std::uniform_int_distribution<int>(1, 20)(rng);
        // The longest text has about 30 characters, well inside the buffer.
        std::snprintf(buffer, sizeof buffer, "%.*fe%d", digits, mantissa, exponent);
        std::string text(buffer);
        // Every third text gets a D exponent and every fifth a "+" unless it is negative, so
        // multiples of 15 can have both.
        if (i % 3 == 0) text.replace(text.find('e'), 1, "D");
        if (i % 5 == 0 && text[0] != '-') text.insert(0, "+");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double value = -99;
        ASSERT_EQ(ch_real8(text, value), 0) << text;
        // Comparing bits tells -0 from 0, which == would accept as equal.
        EXPECT_TRUE(same_bits(value, library_value(text))) << text;
    }
}

}  // namespace
