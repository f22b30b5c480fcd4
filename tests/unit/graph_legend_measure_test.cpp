// Legend label measuring with the font file this build generates (plain runs, height,
// script, space and symbol commands, hexadecimal input, special characters, bad commands,
// the 255-character cut, the text state put back) and the AUTOHEIGHT search on stub
// length functions (fits, never ends without its limits).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/fonts.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "graph/legend_measure.h"
#include "store_test_support.h"

namespace {

class LegendMeasureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_FONTS", std::filesystem::path(ORVANDA_FONT_FILE).parent_path().c_str(), 1);
        reset_fonts_for_test();
        vexeli();
        saved_range_ = hardcopyrange;
        hardcopyrange.xminhp = hardcopyrange.yminhp = 0.0f;
        hardcopyrange.xmaxhp = 25.0f;
        hardcopyrange.ymaxhp = 19.0f;
        ASSERT_EQ(pfont("STANDARD", 0), 0);
    }
    void TearDown() override {
        hardcopyrange = saved_range_;
        reset_fonts_for_test();
        ::unsetenv("KELVOR_FONTS");
    }
    HardcopyRange saved_range_;
    static float len(std::string_view s, float h) { return psmlen(s, static_cast<int>(s.size()), h); }
    static float measure(std::string_view label, float h, float* hitmax = nullptr) {
        float length = -1.0f, hmax = -1.0f;
        EXPECT_EQ(legend_label_length(length, h, hmax, label, static_cast<int>(label.size())), 0) << label;
        if (hitmax != nullptr) *hitmax = hmax;
        return length;
    }
};

TEST_F(LegendMeasureTest, CommandsChangeTheMeasurement) {
    float hmax = 0.0f;
    EXPECT_NEAR(measure("A<H0.5>B", 1.0f, &hmax), len("A", 1.0f) + len("B", 0.5f), 1e-5);
    EXPECT_FLOAT_EQ(hmax, 1.0f);
    // A subscript closes the superscript: the last x is back at the starting height.
    EXPECT_NEAR(measure("x<^>2<_>x", 2.0f), 2 * len("x", 2.0f) + len("2", 1.2f), 1e-5);
    const float width = getnam("XUWIND") - getnam("XLWIND");
    ASSERT_GT(width, 0.0f);
    EXPECT_NEAR(measure("<Z10%>", 1.0f), width / 10.0f, 1e-5);
    EXPECT_NEAR(measure("a<M3>", 1.0f), len("a", 1.0f) + getnam("CHARSZ"), 1e-5);
    EXPECT_NEAR(measure("a<>b", 1.0f), len("a<>b", 1.0f), 1e-5);
    EXPECT_NEAR(measure("<DEF,NODEF,B,C3,V2>ab", 1.0f), len("ab", 1.0f), 1e-5);
    EXPECT_NEAR(measure("A<H50%>", 1.0f, &hmax), len("A", 1.0f), 1e-5);
    EXPECT_FLOAT_EQ(hmax, (getnam("YUWIND") - getnam("YLWIND")) / 2.0f);
}

TEST_F(LegendMeasureTest, HexadecimalInputAndSpecialCharacters) {
    mode.asis = true;
    const float ab = len("\xC1\xC2", 1.0f);
    mode.asis = false;
    EXPECT_NEAR(measure("<X>C1C2", 1.0f), ab, 1e-5);
    EXPECT_FALSE(mode.asis);
    // A bad pair is reported and counts as code 0.
    const std::string out = store_test::output_of([&] { (void)measure("<X>3G", 1.0f); });
    EXPECT_NE(out.find("hex code error 3G"), std::string::npos) << out;
    // A special character: one character of its own font; the current font stays.
    ASSERT_EQ(pfont("KELVOR.2", 0), 0);
    mode.asis = true;
    const float alpha = psmlen("\xC1", 1, 1.0f);
    mode.asis = false;
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    EXPECT_NEAR(measure("<ALPHA>", 1.0f), alpha, 1e-5);
    EXPECT_EQ(palpha_fonts.libfont, FixedText<20>("STANDARD"));
}

TEST_F(LegendMeasureTest, BadCommandsStopTheScanAndTheStateIsPutBack) {
    float length = 0.0f;
    const std::string out = store_test::output_of([&] { length = measure("ab<Q>cd", 1.0f); });
    EXPECT_NE(out.find("invalid text-format command <Q>"), std::string::npos) << out;
    EXPECT_NEAR(length, len("ab", 1.0f), 1e-5);
    const std::string conv = store_test::output_of([&] { (void)measure("a<Hx>b", 1.0f); });
    EXPECT_NE(conv.find("converting <Hx> to real number(s)"), std::string::npos) << conv;

    const float slant = font.angl;
    (void)measure("<FGREEK.1,I,X>", 1.0f);
    EXPECT_EQ(palpha_fonts.libfont, FixedText<20>("STANDARD"));
    EXPECT_FLOAT_EQ(font.angl, slant);
    EXPECT_FALSE(mode.asis);

    // An empty label is not measured; a long one by its first 255 characters.
    length = 7.0f;
    float hmax = 0.0f;
    EXPECT_EQ(legend_label_length(length, 1.0f, hmax, "", 0), 0);
    EXPECT_FLOAT_EQ(length, 7.0f);
    EXPECT_NEAR(measure(std::string(300, 'x'), 1.0f), len(std::string(255, 'x'), 1.0f), 1e-3);

    ctrlc.ctrlc_called = 1;
    EXPECT_EQ(legend_label_length(length, 1.0f, hmax, "ab", 2), 1);
    ctrlc.ctrlc_called = 0;
}

// The search on a label whose length is proportional to the height.
TEST(LegendFitHeight, FitsTheColumn) {
    const auto proportional = [](float k) {
        return [k](float h, float& l) {
            l = k * h;
            return 0;
        };
    };
    float h = 0.0f;
    // A short label grows past TXTHIT, a long one shrinks below it; both end within the column.
    for (const float k : {2.0f, 40.0f}) {
        ASSERT_EQ(legend_fit_height(10.0f, 1.0f, false, proportional(k), h), 0);
        EXPECT_LE(k * h, 10.0f);
        EXPECT_GT(k * h, 10.0f * 0.98f * 0.98f - 0.1f * k);
    }
    ASSERT_EQ(legend_fit_height(10.0f, 1.0f, false, proportional(40.0f), h), 0);
    EXPECT_LT(h, 1.0f);
    // No search for an empty label or a column of no width.
    EXPECT_EQ(legend_fit_height(10.0f, 0.7f, true, proportional(1.0f), h), 0);
    EXPECT_FLOAT_EQ(h, 0.7f);
    EXPECT_EQ(legend_fit_height(-3.0f, 0.7f, false, proportional(1.0f), h), 0);
    EXPECT_FLOAT_EQ(h, 0.7f);
    // An interrupted measurement ends the search.
    EXPECT_EQ(legend_fit_height(10.0f, 1.0f, false, [](float, float&) { return 1; }, h), 1);
}

TEST(LegendFitHeight, EndsForLabelsThatNeverFit) {
    auto run = [] {
        float h = 0.0f;
        int calls = 0;
        // Always too short: TXTHIT after the bracket gives up.
        EXPECT_EQ(legend_fit_height(10.0f, 0.5f, false, [&](float, float& l) { ++calls; l = 0.0f; return 0; }, h), 0);
        EXPECT_FLOAT_EQ(h, 0.5f);
        EXPECT_LE(calls, 61);
        // Always too long once bracketed: the shrink stops after its 1000 steps.
        EXPECT_EQ(legend_fit_height(10.0f, 0.5f, false, [](float, float& l) { l = 1e30f; return 0; }, h), 0);
        return 0;
    };
    auto done = std::async(std::launch::async, run);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the height search hangs";
    done.get();
}

}  // namespace
