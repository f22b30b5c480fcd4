// Graph attribute and label tables: name matching, units in percent and plot units, the
// side effects of setting an attribute, and the label texts.
#include "vexel_font_test_support.h"

#include "core/attributes.h"
#include "core/device_ranges.h"

#include <cmath>

namespace {

// The tables under test are global and depend on the page, so each test gets test fonts, a page of
// known size and freshly initialised tables, and TearDown puts the old page back and initialises
// again.
class AttributeTables : public TestFontFolder {
protected:
    void SetUp() override {
        TestFontFolder::SetUp();
        write_fonts(simple_test_font);
        saved_page_ = hardcopyrange;
        // x runs from 2 to 22 and y from 1 to 11. The lower edges are not 0, so a conversion that
        // forgets to subtract them gives a wrong number.
        hardcopyrange = {2, 22, 1, 11, 1};  // a page 20 wide, 10 high
        vexeli();
    }
    void TearDown() override {
        hardcopyrange = saved_page_;
        vexeli();
        TestFontFolder::TearDown();
    }
    HardcopyRange saved_page_{};
};

// Rejected names return 1 and are reported in upper case, cut to eight characters: XLWINDOWS
// appears as XLWINDOW. NERR shows that a shortened name does not match, and %MASK that not every
// attribute has a percent form.
TEST_F(AttributeTables, NamesMatchWholeAndUpperCased) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(setnam("%MASK", 1), 1);
    EXPECT_EQ(setnam("XLWINDOWS", 1), 1);
    EXPECT_EQ(setnam("NERR", 1), 1);
    EXPECT_EQ(setnam("colo", 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " *** SETNAM ERROR: %MASK is not a VEXEL name\n"
              " *** SETNAM ERROR: XLWINDOW is not a VEXEL name\n"
              " *** SETNAM ERROR: NERR is not a VEXEL name\n"
              " *** SETNAM ERROR: COLO is not a VEXEL name\n");
    EXPECT_EQ(setnam("mask", -4), 0);
    EXPECT_EQ(getnam("MASK"), -4.0f);
    EXPECT_EQ(setnam("NERROR", 2), 0);
    // NERROR and ERRBAR are two names for one value.
    EXPECT_EQ(getnam("ERRBAR"), 2.0f);
    // An unknown name yields this marker value, as getnam has no status to return.
    EXPECT_EQ(getnam("XMI"), 9.99e-37f);
    // The position counts from 1, hence the -1; the stored name keeps its leading blank.
    EXPECT_EQ(gnames.names[kXptr + 13 - 1], " XCROSS");
}

TEST_F(AttributeTables, SideEffects) {
    // 2.7 is taken as e, while the others lose their fraction towards zero: 2.9 gives 2, and -0.5
    // gives 0 and not -1.
    const std::pair<float, float> logs[] = {{2.7f, 2.7182817f}, {2.9f, 2.0f}, {10.5f, 10.0f}, {-0.5f, 0.0f}};
    for (const auto& [given, stored] : logs) {
        EXPECT_EQ(setnam("XLOG", given), 0);
        EXPECT_EQ(getnam("XLOG"), stored) << given;
    }
    EXPECT_EQ(setnam("COLOUR", 15), 0);
    EXPECT_EQ(getnam("COLOUR"), 15.0f);
    // COLOUR reads back as given, but icolr stays within limits: 15 becomes 11 and -3 becomes 0.
    EXPECT_EQ(vexel_colours.icolr, 11);
    EXPECT_EQ(setnam("COLOR", -3), 0);
    EXPECT_EQ(vexel_colours.icolr, 0);
    EXPECT_EQ(setnam("XMAX", 7), 0);
    // Setting XMAX carries the virtual limit XVMAX along.
    EXPECT_EQ(getnam("XVMAX"), 7.0f);
    EXPECT_EQ(setnam("NUMBLD", 4), 0);
    EXPECT_EQ(vexel_numbld.bold_axis_numbers, 4);
    // NXDIG is set first so that its reset can be seen: XAUTO 1 leaves the 8 alone, XAUTO 2.9
    // clears it.
    setnam("NXDIG", 8);
    setnam("XAUTO", 1);
    EXPECT_EQ(getnam("NXDIG"), 8.0f);
    setnam("XAUTO", 2.9f);
    EXPECT_EQ(getnam("NXDIG"), 0.0f);
    EXPECT_EQ(getnam("NXDEC"), -1.0f);
    EXPECT_EQ(getnam("XPAUTO"), 1.0f);
    EXPECT_EQ(vexel_colours.colours[4][7], 4);
    EXPECT_EQ(vexel_colours.colours[5][7], 7);
    EXPECT_EQ(vexel_colours.colours[11][14], 11);
}

TEST_F(AttributeTables, PercentAndPlotUnits) {
    // The default is 1 percent of a height of 10, thus 0.1 plot units.
    EXPECT_FLOAT_EQ(getnam("CHARSZ"), 10.0f / 100);
    EXPECT_EQ(getnam("%CHARSZ"), 1.0f);
    EXPECT_FLOAT_EQ(getnam("XUWIND"), 22.0f);
    setnam("XLWIND", 3);
    // Window edges are percentages of the page: 3 lies 1 unit into a width of 20, which is 5
    // percent.
    EXPECT_FLOAT_EQ(getnam("%XLWIND"), (3.0f - 2) / 20 * 100);
    // Axis positions are percentages of the window, now 3 to 22 and so 19 wide. The axis moved
    // with the window edge, since its default is kept as 12 percent.
    EXPECT_FLOAT_EQ(getnam("XLAXIS"), 3 + 19 * 0.12f);
    setnam("XLAXIS", 5);
    EXPECT_FLOAT_EQ(getnam("%XLAXIS"), 2.0f / 19 * 100);
    setnam("CHARA", 33);
    EXPECT_EQ(getnam("CHARA"), 33.0f);
    // Set in plain form the angle stays fixed; set in percent form it gives way to the angle of
    // the x axis.
    setnam("%CHARA", 33);
    setnam("XAXISA", 12);
    EXPECT_EQ(getnam("CHARA"), 12.0f);  // follows the axis
    EXPECT_EQ(getnam("YNUMA"), -90.0f);
    // An empty window or page gives 0, never infinity.
    setnam("YLWIND", 4);
    // The window now has no height, so the percentage of TXTHIT would divide 2 by 0.
    setnam("YUWIND", 4);
    setnam("TXTHIT", 2);
    EXPECT_EQ(getnam("%TXTHIT"), 0.0f);
    hardcopyrange = {0, 0, 0, 0, 1};
    EXPECT_EQ(getnam("%XLWIND"), 0.0f);
}

TEST_F(AttributeTables, LabelTexts) {
    EXPECT_EQ(setlab("char", std::string_view("A\n", 2)), 0);
    // Only the start is compared: the hex code of A, then the character itself.
    EXPECT_EQ(getlab("HEXCHR").substr(0, 4), "41 A");
    EXPECT_EQ(setlab("HEXCHR", "4243"), 0);
    EXPECT_EQ(getlab("CHAR"), "BC");
    testing::internal::CaptureStdout();
    EXPECT_EQ(setlab("HEXCHR", "4G"), 1);
    EXPECT_EQ(setlab("NOLABEL", "x"), 1);
    // Filled beforehand, so the check for an empty result proves that getlab clears the buffer
    // when the name is unknown.
    FixedText<10> out("something");
    getlab(std::span<char>(out.data(), 10), "nolabel");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " *** SETLAB ERROR: bad hexcodes: 4G\n"
              " *** SETLAB ERROR: NOLABEL is not a VEXEL name\n"
              " *** GETLAB ERROR: NOLABEL is not a VEXEL name\n");
    EXPECT_EQ(out, "");
    // The rejected hex text must not have changed the characters set earlier.
    EXPECT_EQ(getlab("CHAR"), "BC");
    EXPECT_EQ(setlab("XLABEL", "Time (s)"), 0);
    EXPECT_EQ(getlab("xlabel"), "Time (s)");
}

TEST_F(AttributeTables, FontLabelFollowsTheFontInUse) {
    EXPECT_EQ(setlab("FONT", "klar"), 0);
    EXPECT_EQ(getlab("FONT"), "KLAR");
    // The font is changed without setlab, so the label has to come from the font in use and not
    // from the last text set.
    ASSERT_EQ(pfont("ROMAN.2", 0), 0);
    EXPECT_EQ(getlab("FONT"), "ROMAN.2");
    testing::internal::CaptureStdout();
    EXPECT_EQ(setlab("FONT", "nofont"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " PFONT: no such font\n *** SETLAB ERROR: NOFONT is not a FONT name\n");
    // A font that cannot be found leaves the previous one in use.
    EXPECT_EQ(getlab("FONT"), "ROMAN.2");
}

TEST_F(AttributeTables, BadFontHeaderKeepsTheFontName) {
    write_fonts([](int n) {
        TestFont f = simple_test_font(n);
        // Only font 4 gets an unusable grid, so STANDARD still loads and ROMAN.3 fails.
        if (n == 4) f.grid = -1;
        return f;
    });
    // Has to follow the rewriting of the files, or font data read before could hide the bad
    // header.
    reset_fonts_for_test();
    ASSERT_EQ(setlab("FONT", "STANDARD"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(setlab("FONT", "ROMAN.3"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " PFONT: error reading font data\n *** SETLAB ERROR: ROMAN.3 is not a FONT name\n");
    EXPECT_EQ(getlab("FONT"), "STANDARD");
}

}  // namespace
