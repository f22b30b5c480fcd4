// Stroke text, bold text and embedded text commands drawn with a test font into the
// recording device: script steps, measuring, control codes, fills, justification,
// special characters and hexadecimal text.
#include "vexel_font_test_support.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "core/text_commands.h"
#include "devices/plot_devices.h"
#include "devices/recording_device.h"

#include <cmath>
#include <cstdio>

namespace {

using Strokes = std::vector<std::string>;

// Glyphs: x, 2, A, ? and the Greek alpha codes, each a diagonal 10 font units long.
TestFont text_test_font(int n) {
    // Refused commands such as <H2,Q> are drawn character by character, so each character in them
    // needs a glyph here. A character the font lacks makes psym return true, as the missing y in
    // ControlCodesLengthsAndFailures shows.
    TestFont f = simple_test_font(n);
    for (const unsigned char c : {ascii_font_code('?'), ascii_font_code('<'), ascii_font_code('Q'),
                                  ascii_font_code('>'), ascii_font_code('H'), ascii_font_code(','),
                                  ascii_font_code('2'), static_cast<unsigned char>(0xC1), static_cast<unsigned char>(0xCA),
                                  static_cast<unsigned char>(0x53), static_cast<unsigned char>(0xC2)})
        f.glyphs.push_back({c, 12, {{20, 50}, {30, 60}}});
    // A closed square of 10 units: one move and four draws, so its outline counts five strokes.
    // Unlike the open diagonals it encloses an area that hatching can fill.
    f.glyphs.push_back({ascii_font_code('O'), 12, {{20, 50}, {30, 50}, {30, 60}, {20, 60}, {20, 50}}});
    return f;
}

// SetUp saves the global plot state, sets a known page and monitor range and directs output into
// device_; strokes() then turns the recorded calls into text that tests compare by index. A test
// that changes a global handled by neither SetUp nor TearDown has to restore it itself, as the
// hatching test does with hatch_space.
class TextDrawing : public TestFontFolder {
protected:
    void SetUp() override {
        TestFontFolder::SetUp();
        write_fonts(text_test_font);
        // The values are matched by position, so their order must follow the fields of Saved.
        saved_ = {plotmonitor, plotmonitor2, hardcopyrange, monitorrange, to_bit_or_not, plot_clear, plot_clear_a,
                  plot_previous};
        plotmonitor = {1, 6};
        plotmonitor2 = {0, 7};
        hardcopyrange = {-100, 100, -100, 100, 1};
        monitorrange = {-100, 100, -100, 100, -100, 100, -100, 100};
        to_bit_or_not.well = false;
        plot_clear.clear = false;
        plot_clear_a = {true, true, true, true};
        plot_previous = {};
        install_recording_device(&device_);
        mode.asis = false;
        psym_hatching.nhatch = {0, 0};
        vexel_bolding.bold = false;
        vexel_psalph = {};
        ctrlc.ctrlc_called = 0;
    }
    void TearDown() override {
        // device_ is a member and dies with the fixture, so its pointer has to be withdrawn before
        // that.
        install_recording_device(nullptr);
        plotmonitor = saved_.m1;
        plotmonitor2 = saved_.m2;
        hardcopyrange = saved_.page;
        monitorrange = saved_.r1;
        to_bit_or_not = saved_.well;
        plot_clear = saved_.clear;
        plot_clear_a = saved_.clear_a;
        plot_previous = saved_.previous;
        mode.asis = false;
        psym_hatching.nhatch = {0, 0};
        TestFontFolder::TearDown();
    }
    // Pen moves and draws on monitor 1, rounded to 0.001.
    Strokes strokes() const {
        Strokes out;
        for (const auto& c : device_.calls) {
            // Other kinds of call and other monitors are left out, so that indexes in the tests
            // count strokes on one device only.
            if (c.kind != RecordedCall::Kind::Monitor || c.which != 1) continue;
            char buf[64];
            // Adding 0.0 turns a negative zero into a positive one. A value of -0.0001 rounds to
            // -0 and would otherwise print as "-0.000" and fail the text comparison.
            std::snprintf(buf, sizeof buf, "%d %.3f %.3f", c.ipen, std::round(c.x * 1000) / 1000 + 0.0,
                          std::round(c.y * 1000) / 1000 + 0.0);
            out.emplace_back(buf);
        }
        return out;
    }
    void clear() { device_.calls.clear(); }
    RecordingDevice device_;

private:
    struct Saved {
        PlotMonitor m1;
        PlotMonitor2 m2;
        HardcopyRange page;
        MonitorRange r1;
        ToBitOrNot well;
        PlotClear clear;
        PlotClearA clear_a;
        PlotPrevious previous;
    };
    Saved saved_{};
};

// At height 2.1 one font unit is 0.1: each glyph is a diagonal of 1 from the reference point
// and the advance is 2.1 (fixed spacing, grid 21).
TEST_F(TextDrawing, SuperscriptIsSmallerAndRaisedAndMeasuredAsDrawn) {
    const std::string text = "x\t2";
    // psym returns true on failure. The tab is the step up here and draws nothing itself, so three
    // characters give four strokes.
    EXPECT_FALSE(psym(0, 0, 2.1f, text, 0, 3));
    // The 2 stands on the superscript point, 13 units up, at 0.6 of the size.
    EXPECT_EQ(strokes(), (Strokes{"3 0.000 0.000", "2 1.000 1.000", "3 2.100 1.300", "2 2.700 1.900"}));
    float x = 0, y = 0;
    psymlc(x, y);
    // The small 2 advances by 0.6 of 2.1, which is 1.26. psmlen has to give the same end point
    // without drawing, because justification relies on it.
    EXPECT_NEAR(x, 2.1 + 1.26, 1e-5);
    EXPECT_NEAR(psmlen(text, 3, 2.1f), x, 1e-5);
}

TEST_F(TextDrawing, TwoScriptStepsShrinkOnceTwoRaisesTwice) {
    // The second step raises again but keeps the size at 0.6: 1.3 + 0.78 = 2.08, and the diagonal
    // still spans 0.6.
    EXPECT_FALSE(psym(0, 0, 2.1f, "x\t\t2", 0, 4));
    const Strokes tabs = strokes();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[2], "3 2.100 2.080");  // 1.3 and then 13 units at 0.6
    EXPECT_EQ(tabs[3], "2 2.700 2.680");
    clear();
    // The literal is split because an octal escape takes up to three digits: "\32" would be one
    // character instead of code 3 followed by the digit 2. Each code 3 also shrinks the text, so
    // the diagonal spans 0.6 * 0.6 = 0.36.
    EXPECT_FALSE(psym(0, 0, 2.1f, "x\3\3" "2", 0, 4));
    const Strokes raises = strokes();
    ASSERT_EQ(raises.size(), 4u);
    EXPECT_EQ(raises[3], "2 2.460 2.440");  // size 0.36
    clear();
    mode.asis = true;  // as-is: 09 is the step up, a TAB code has no meaning
    // A7 and F2 are x and 2 in EBCDIC, the codes that as-is text hands over without translation.
    const std::string codes{static_cast<char>(0xA7), 0x09, static_cast<char>(0xF2)};
    EXPECT_FALSE(psym(0, 0, 2.1f, codes, 0, 3));
    EXPECT_EQ(strokes()[2], "3 2.100 1.300");
}

TEST_F(TextDrawing, ControlCodesLengthsAndFailures) {
    EXPECT_FALSE(psym(0, 0, 2.1f, "x", 0, 0));
    EXPECT_TRUE(strokes().empty());
    EXPECT_FALSE(psym(5, 5, 2.1f, "x\nx", 0, 3));  // the next line starts 32 units below
    // 32 units are 3.2 at this height, so the line falls from 5 to 1.8 while x returns to its
    // start.
    EXPECT_EQ(strokes()[2], "3 5.000 1.800");
    clear();
    EXPECT_FALSE(psym(0, 0, 2.1f, "xx\bA", 0, 4));  // backspace: A over the second x
    EXPECT_EQ(strokes()[4], "3 2.100 0.000");
    clear();
    EXPECT_FALSE(psym(-50, 0, 0.21f, std::string(300, 'x'), 0, 300));
    // Text is cut after 256 characters, two strokes each. All 300 would end at x = -50 + 63 = 13,
    // well inside the page, so clipping cannot explain the count.
    EXPECT_EQ(strokes().size(), 512u);
    clear();
    EXPECT_TRUE(psym(0, 0, 2.1f, "xyx", 0, 3));  // no y: the x before it stays drawn
    EXPECT_EQ(strokes().size(), 2u);
    float x = 0, y = 0;
    psymlc(x, y);
    // The end point stays behind the last character drawn, one advance of 2.1.
    EXPECT_NEAR(x, 2.1f, 1e-6);
    clear();
    testing::internal::CaptureStdout();
    // Unlike a missing glyph, an illegal byte is refused before anything is drawn, so not even the
    // first x appears.
    EXPECT_TRUE(psym(0, 0, 2.1f, "x\xC8x", 0, 3));
    EXPECT_EQ(psmlen("x\xC8x", 3, 2.1f), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " PSYM: ascii string contains illegal character\n PSMLEN: ascii string contains illegal character\n");
    EXPECT_TRUE(strokes().empty());
    // Bold text shows a byte above 127 as "?" and goes on.
    EXPECT_FALSE(psymbold(0, 0, 2.1f, "x\xC8x", 0, 3));
    EXPECT_EQ(strokes().size(), 6u);
}

TEST_F(TextDrawing, FontParameters) {
    std::array<std::int32_t, 2> old{};
    // The spacing is added to the grid of 21, so -21 would leave no advance at all; it is refused
    // with 1.
    EXPECT_EQ(psalph(psalph_code("HSPC"), std::array<std::int32_t, 2>{-21, 0}, old), 1);
    EXPECT_EQ(old[0], 0);
    EXPECT_EQ(psalph(1, std::array<std::int32_t, 2>{4, 0}, old), 0);
    EXPECT_EQ(font.hspac, 4);
    // The advance is now 21 + 4 = 25 units, or 2.5 for each of the two characters.
    EXPECT_NEAR(psmlen("xx", 2, 2.1f), 5.0, 1e-5);
    EXPECT_EQ(psalph(psalph_code("REFP"), std::array<std::int32_t, 2>{1, 2}, old), 0);
    // old receives the value in force before the call, here the reference point from which the
    // glyphs start.
    EXPECT_EQ(old[0], 20);
    EXPECT_EQ(old[1], 50);
    EXPECT_EQ(psalph(psalph_code("NONE"), std::array<std::int32_t, 2>{1, 2}, old), 1);
    float ninety = 90.0f;
    std::int32_t word;
    // The parameter array holds integers, so a real angle travels as its bit pattern; assigning it
    // would convert the value to the integer 90.
    std::memcpy(&word, &ninety, 4);
    EXPECT_EQ(psalph(psalph_code("ANGL"), std::array<std::int32_t, 2>{word, 0}, old), 1);
}

TEST_F(TextDrawing, BoldWithoutOutlineOnlyOnce) {
    // A negative pattern number suppresses the outline for one call only: psymbold turns -3 into
    // 3, so the second call draws both diagonals, four strokes. The open diagonals enclose nothing
    // and add no hatch lines.
    psym_hatching.nhatch = {-3, 0};
    EXPECT_FALSE(psymbold(0, 0, 2.1f, "xx", 0, 2));
    EXPECT_TRUE(strokes().empty());
    EXPECT_EQ(psym_hatching.nhatch[0], 3);
    EXPECT_FALSE(psymbold(0, 0, 2.1f, "xx", 0, 2));
    EXPECT_EQ(strokes().size(), 4u);
    clear();
    psym_hatching.nhatch = {-22, 0};  // dots on every second column and row, no outline
    EXPECT_FALSE(psymbold(0, 0, 2.1f, "O", 0, 1));
    const Strokes dots = strokes();
    EXPECT_FALSE(dots.empty());
    // rfind with position 0 tests for a prefix: each stroke must carry pen code 20, with no move
    // or draw between.
    for (const std::string& d : dots) EXPECT_EQ(d.rfind("20 ", 0), 0u) << d;
    clear();
    ctrlc.ctrlc_called = 1;
    // An interrupt suppresses the drawing but does not count as a failure.
    EXPECT_FALSE(psymbold(0, 0, 2.1f, "x", 0, 1));
    EXPECT_TRUE(strokes().empty());
    ctrlc.ctrlc_called = 0;
}

TEST_F(TextDrawing, BoldCharactersAreHatchedWithOneOrTwoPatterns) {
    // The patterns are global and the fixture does not restore them, so the test puts them back at
    // its end.
    const HatchSpace saved = hatch_space;
    for (const int p : {2, 3, 5}) {
        const float spacing = 0.1f * static_cast<float>(p);
        hatch_set(p, &spacing, 1, p == 5 ? 90.0f : 0.0f);
    }
    auto count = [&](int n1, int n2) {
        clear();
        // Set anew for each count, since psymbold changes a negative number to positive.
        psym_hatching.nhatch = {n1, n2};
        EXPECT_FALSE(psymbold(0, 0, 2.1f, "O", 0, 1));
        return strokes().size();
    };
    const std::size_t outline = count(0, 0);
    EXPECT_EQ(outline, 5u);
    const std::size_t hatched = count(-3, 0);  // hatch lines only
    EXPECT_GT(hatched, 0u);
    EXPECT_EQ(psym_hatching.nhatch[0], 3);
    EXPECT_EQ(count(3, 0), outline + hatched);
    const std::size_t two = count(-2, 0), five = count(-5, 0);
    // The two patterns must give different counts, or the sum below could not tell 2 with 5 from
    // one pattern drawn twice.
    EXPECT_NE(two, five);
    EXPECT_EQ(count(2, 5), outline + two + five);
    hatch_space = saved;
}

// ---- embedded text commands --------------------------------------------------------------

class TextLine : public TextDrawing {
protected:
    // Draws from the origin in the STANDARD font. The height, angle and font are reset on each
    // call because vexel_line may write them back, and tests read the height afterwards. icursor 1
    // starts the text at the reference point, 3 ends it there and 9 centres it.
    int draw(std::string_view text, int icursor = 1, float height = 2.1f) {
        height_ = height;
        angle_ = 0;
        font_name_ = "STANDARD";
        lenfont_ = 8;
        return vexel_line(0, 0, height_, angle_, text, static_cast<int>(text.size()), icursor, font_name_, lenfont_);
    }
    float height_ = 0, angle_ = 0;
    FixedText<60> font_name_;
    int lenfont_ = 0;
};

TEST_F(TextLine, ScriptCommandsAndHeights) {
    vexeli();
    EXPECT_EQ(draw("x<^>2<_>x"), 0);
    const Strokes s = strokes();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[2], "3 2.100 1.260");  // raised by the new height, 0.6 of 2.1
    EXPECT_EQ(s[3], "2 2.700 1.860");
    EXPECT_EQ(s[4], "3 3.360 0.000");  // back on the baseline
    EXPECT_EQ(s[5], "2 4.360 1.000");
    EXPECT_NEAR(height_, 2.1f, 1e-6);
    // The page is deliberately not square: 10% gives 4.0, so the percentage refers to the height
    // of 40 and not the width of 20. The glyph then spans 10 * 4 / 21 = 1.905.
    hardcopyrange = {0, 20, 0, 40, 1};
    clear();
    EXPECT_EQ(draw("<H10%>x"), 0);
    EXPECT_NEAR(height_, 4.0f, 1e-5);
    EXPECT_EQ(strokes()[1], "2 1.905 1.905");
}

TEST_F(TextLine, BadCommandsAreDrawnAsText) {
    vexeli();
    testing::internal::CaptureStdout();
    EXPECT_EQ(draw("<Q>"), 0);
    // Only the faulty part is reported, and the valid H2 before it still takes effect although the
    // whole command is drawn as text: 10 * 2 / 21 = 0.952.
    EXPECT_EQ(draw("<H2,Q>"), 0);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, " *** ERROR: Incorrect text-format command <Q> ***\n"
                     " *** ERROR: Incorrect text-format command <Q> ***\n");
    const Strokes s = strokes();
    // "<Q>" as three characters, then "<H2,Q>" as six at height 2.
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(s[6], "3 0.000 0.000");
    EXPECT_EQ(s[7], "2 0.952 0.952");
}

TEST_F(TextLine, SpecialCharactersAndHexadecimalText) {
    vexeli();
    EXPECT_EQ(draw("<alpha><Alpha><In>"), 0);
    EXPECT_EQ(strokes().size(), 6u);  // CA, C1 and 53 of KELVOR.2
    EXPECT_EQ(font_number.ifont, 1);  // back in the line's font
    clear();
    EXPECT_EQ(draw("<i>x<i>"), 0);
    EXPECT_FALSE(vexel_psalph.italics);
    // The top is 1 above the baseline and shifts by tan 20 = 0.364; the second <i> ends the slant.
    EXPECT_EQ(strokes()[1], "2 1.364 1.000");  // slanted 20 degrees
    clear();
    EXPECT_EQ(draw("<X>C1C2<X>x"), 0);
    EXPECT_EQ(strokes().size(), 6u);
    clear();
    testing::internal::CaptureStdout();
    // Hexadecimal digits must be upper case. The error is printed while the call still returns 0,
    // and as-is mode must be off again or later text would be read as raw codes.
    EXPECT_EQ(draw("<X>c1<X>"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " GLINE_SUB: hex code error c1\n");
    EXPECT_FALSE(mode.asis);
    FixedText<255> ascii;
    EXPECT_EQ(hex_to_ascii("4142", ascii), 0);
    EXPECT_EQ(ascii.str(), "AB");
    EXPECT_EQ(hex_to_ascii("41G2", ascii), 1);
}

TEST_F(TextLine, JustificationUsesTheMeasuredLength) {
    vexeli();
    EXPECT_EQ(draw("xx", 3), 0);  // ends at the reference point
    float x = 0, y = 0;
    psymlc(x, y);
    // The text is 4.2 long and starts at -4.2, so its end lands on 0.
    EXPECT_NEAR(x, 0.0f, 1e-5);
    clear();
    EXPECT_EQ(draw("xx", 9), 0);  // its middle there, half the height below
    EXPECT_EQ(strokes()[0], "3 -2.100 -1.050");
    clear();
    EXPECT_EQ(draw("<Z1>x", 3), 0);
    // Only the x counts towards the length; if the command were measured as text, the start would
    // lie further left.
    EXPECT_EQ(strokes()[0], "3 -2.100 0.000");
}

}  // namespace
