// The small text and system utilities: significant length, case tables, left
// justification, bit reversal, the argument-count mailbox, date text, environment look-ups
// and the interrupt flag.
#include "core/sysutil.h"
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cctype>
#include <string>

using namespace std::string_literals;

// The s suffix keeps embedded NULs in the test strings. Only the trailing run of blanks and NULs
// is dropped, in whatever mix: "AB\0 " has length 2, but "A\0B" has 3 because its NUL lies inside.
TEST(InterpSysutil, LensigIgnoresTrailingBlanksAndNuls) {
    struct Case { std::string text; int len; };
    const Case cases[] = {
        {"", 0}, {"   ", 0}, {"\0 \0"s, 0}, {"AB\0 "s, 2}, {" A B  ", 4}, {"A\0B"s, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(lensig(c.text), c.len) << '"' << c.text << '"';
}

// The destination's width decides the result: ten letters are cut to four, and a short text is
// blank-filled over the x's already there.
TEST(InterpSysutil, CaseConversionCopiesCutsAndPads) {
    FixedText<4> four;
    uprcase("abcdefghij", four);
    EXPECT_EQ(four.view(), "ABCD");
    FixedText<10> ten("xxxxxxxxxx");
    uprcase("ab1z", ten);
    EXPECT_EQ(ten.view(), "AB1Z      ");
    lwrcase("MiXeD", ten);
    EXPECT_EQ(ten.view(), "mixed     ");

    std::string same = "in place Ok";
    uprcase_in_place(same);
    EXPECT_EQ(same, "IN PLACE OK");
    EXPECT_EQ(upper_case("hello, World"), "HELLO, WORLD");
}

// Codes 225, 247 and 250 drop by 32, while the neighbours 224 and 251 stay as they are, which pins
// both edges of the mapped range. The casts through unsigned char are needed because plain char
// may be signed.
TEST(InterpSysutil, CaseTablesMapTheLatinOneLetters) {
    const auto up = [](unsigned char c) { return static_cast<unsigned char>(upper_case(std::string(1, static_cast<char>(c)))[0]); };
    EXPECT_EQ(up(225), 193);
    EXPECT_EQ(up(247), 215);
    EXPECT_EQ(up(250), 218);
    EXPECT_EQ(up(224), 224);
    EXPECT_EQ(up(255), 255);
    EXPECT_EQ(up(251), 251);
    std::string low(1, static_cast<char>(193));
    // Source and destination are the same storage here, so conversion has to work in place.
    lwrcase(low, std::span<char>(low));
    EXPECT_EQ(static_cast<unsigned char>(low[0]), 225);
}

TEST(InterpSysutil, LeftJustifyMovesTextAndBlankFillsTheEnd) {
    FixedText<7> t("   AB  ");
    left_justify(t);
    EXPECT_EQ(t.view(), "AB     ");
    // Blank and empty texts have no first non-blank character to move to the front, and must come
    // back unchanged.
    FixedText<3> blank;
    left_justify(blank);
    EXPECT_EQ(blank.view(), "   ");
    std::string already = "AB  ";
    left_justify(std::span<char>(already));
    EXPECT_EQ(already, "AB  ");
    std::string empty;
    left_justify(std::span<char>(empty));
    EXPECT_TRUE(empty.empty());
}

// Bit 0 trades places with bit 7, and so on: 6 is 00000110 and becomes 01100000, or 96. Reversing
// twice must restore each of the 256 byte values.
TEST(InterpSysutil, LswapReversesTheBitOrder) {
    EXPECT_EQ(lswap(1), 128);
    EXPECT_EQ(lswap(6), 96);
    EXPECT_EQ(lswap(0xF0), 0x0F);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(lswap(lswap(static_cast<unsigned char>(b))), b);
}

// nargsi leaves a count that nargs hands over and clears, so a second nargs call finds nothing.
TEST(InterpSysutil, NargsGivesTheCountOnce) {
    EXPECT_EQ(nargsi(7), 7);
    EXPECT_EQ(nargs(), 7);
    EXPECT_EQ(nargs(), 0);  // nothing waiting: message and 0
}

TEST(InterpSysutil, DatetimeIsTwentyCharactersOfTheCurrentDate) {
    const std::string text = datetime();
    // This must be an ASSERT, as the loop below indexes text up to the length of shape.
    ASSERT_EQ(text.size(), 20u);
    const std::string shape = "dd-Mmm-dddd dd:dd:dd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
        } else if (shape[i] != 'M' && shape[i] != 'm') {
            EXPECT_EQ(text[i], shape[i]) << text;
        }
    }
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The month's position must be a multiple of 3, or a piece spanning two names, such as "anF"
    // at position 1, would pass.
    const std::size_t month = months.find(text.substr(3, 3));
    EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << text;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char year[16];
    std::snprintf(year, sizeof year, "%04d", t.tm_year + 1900);
    EXPECT_EQ(text.substr(7, 4), year);
}

TEST(InterpSysutil, EnvironmentLookUps) {
    // Starting from "garbage" shows that the routine overwrites the old text, also with blanks
    // when the variable is unset.
    FixedText<20> type("garbage");
    ::setenv("KELVOR_TERMINAL_TYPE", "xWindows", 1);
    get_termtype(type);
    EXPECT_EQ(type.view(), FixedText<20>("XWINDOWS").view());
    ::setenv("KELVOR_TERMINAL_TYPE", "abcdefghijklmnopqrstuvwxyz", 1);
    get_termtype(type);
    EXPECT_EQ(type.view(), "ABCDEFGHIJKLMNOPQRST");
    ::unsetenv("KELVOR_TERMINAL_TYPE");
    get_termtype(type);
    EXPECT_EQ(type.lensig(), 0u);

    // The value is copied into a string at once, because the pointer from getenv may no longer
    // hold it after setenv or unsetenv.
    const char* saved = std::getenv("USER");
    const std::string saved_user = saved != nullptr ? saved : "";
    FixedText<12> user;
    // Starting at -1 proves that the length is really written: 12 for a name cut to the field, 0
    // when USER is unset.
    int length = -1;
    ::setenv("USER", "averyveryverylongname", 1);
    get_username(user, length);
    EXPECT_EQ(user.view(), "averyveryver");
    EXPECT_EQ(length, 12);
    ::unsetenv("USER");
    get_username(user, length);
    EXPECT_EQ(length, 0);
    if (saved != nullptr) ::setenv("USER", saved_user.c_str(), 1);
}

// 9 and 255 are the nearest widths outside the range; status 1 means refused.
TEST(InterpSysutil, TermWidthRefusesWidthsOutsideTenTo254) {
    EXPECT_EQ(term_width(9), 1);
    EXPECT_EQ(term_width(255), 1);
}

// ctrlc_trap both installs the handler and clears the flag, hence the second call after the
// signal. raise returns only after the handler has run, so the flag can be read straight away.
TEST(InterpSysutil, InterruptOnlySetsTheFlag) {
    ctrlc_trap();
    EXPECT_EQ(ctrlc.ctrlc_called, 0);
    std::raise(SIGINT);  // would end the test program without the handler
    EXPECT_EQ(ctrlc.ctrlc_called, 1);
    ctrlc_trap();
    EXPECT_EQ(ctrlc.ctrlc_called, 0);
    ctrlc_untrap();
}
