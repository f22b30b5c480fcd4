// The legend redraw's spacing and ZEROLINES on a logarithmic axis, the lines checked on the
// recording device.
#include "vexel_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "graph/graph_commands.h"
#include "graph/legend_geometry.h"
#include "graph/windows.h"
#include "interp/settings.h"
#include "store_test_support.h"

namespace {

TEST(LegendRedrawSpacing, EvenlySpacedInTheFrame) {
    float h = 0.0f, gap = 0.0f;
    // Three labels in a frame 6 high, the smallest label drawn larger than the fit.
    legend_redraw_spacing(6.0f, 3, true, 5.0f, 0.3f, h, gap);
    EXPECT_FLOAT_EQ(h, 1.2f);
    EXPECT_FLOAT_EQ(gap, 0.6f);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(k * (gap + h), 1.8f * k, 1e-5);
    // The smallest label drawn wins when it is smaller; without AUTOHEIGHT TXTHIT does.
    legend_redraw_spacing(6.0f, 3, true, 0.5f, 0.3f, h, gap);
    EXPECT_FLOAT_EQ(h, 0.5f);
    legend_redraw_spacing(6.0f, 3, false, 5.0f, 0.3f, h, gap);
    EXPECT_FLOAT_EQ(h, 0.3f);
    EXPECT_FLOAT_EQ(gap, (6.0f - 0.9f) / 4.0f);
}

class ZeroLines : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        vexeli();
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9}, {"XAUTO", 0}, {"YAUTO", 0},
                 {"XMIN", -5}, {"XMAX", 5}, {"YMIN", 0}, {"YMAX", 2}, {"YLOG", 10}, {"MASK", -1}})
            ASSERT_EQ(setnam(name, value), 0) << name;
        orvanda_window.numwindow = 0;
    }
    void TearDown() override {
        vexeli();
        RecordingFixture::TearDown();
    }
    bool drew(const std::string& call) const {
        const Log log = monitor1();
        return std::find(log.begin(), log.end(), call) != log.end();
    }
};

TEST_F(ZeroLines, LogarithmicAxisDrawsAtOne) {
    (void)store_test::run_line("ZEROLINES\\HORIZONTAL", zero_lines);
    // y = 1 is exponent 0, the bottom of the axis box, across the whole x range.
    EXPECT_TRUE(drew("m1 3 1 1")) << ::testing::PrintToString(monitor1());
    EXPECT_TRUE(drew("m1 2 9 1")) << ::testing::PrintToString(monitor1());
    EXPECT_EQ(getnam("MASK"), -1.0f);
    clear_log();
    (void)store_test::run_line("ZEROLINES\\VERTICAL", zero_lines);
    EXPECT_TRUE(drew("m1 3 5 1")) << ::testing::PrintToString(monitor1());
    EXPECT_TRUE(drew("m1 2 5 9")) << ::testing::PrintToString(monitor1());
}

}  // namespace
