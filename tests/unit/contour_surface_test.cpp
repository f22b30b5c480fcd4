// SURFACE's height scaling and view placement, the floating-horizon engine and its pen
// routine on the recording device (hiding, colour pieces by height), lego profiles, and
// SLICES putting the graph settings back when interrupted after its z axis.
#include "graph_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/hidden_line.h"
#include "contour/surface_drawing.h"
#include "contour/surface_state.h"
#include "devices/plot_devices.h"
#include "store_test_support.h"
#include "platform/interrupt.h"

namespace {

// The expected numbers follow from one factor per case. For 5, 10 and 7.5 it is 32766 / (10 + 5) =
// 2184.4, which gives 10922, 21844 and 16383. For -5, 1 and 0 it is 32766 / (5 + 5) = 3276.6, and
// 1 becomes 3276 because the fraction is cut off, not rounded. All-zero heights have no such
// factor and stay 0.
TEST(SurfaceHeights, ScaleCountsTheSmallestMagnitude) {
    struct Case {
        std::vector<double> heights;
        std::vector<std::int32_t> scaled;
    };
    const std::vector<Case> cases{
        {{-5, 1, 0}, {-16383, 3276, 0}},
        {{5, 10, 7.5}, {10922, 21844, 16383}},
        {{0, 0}, {0, 0}},  // scale 1
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> out(c.heights.size());
        scale_heights(c.heights, out);
        EXPECT_EQ(out, c.scaled);
    }
}

// Turning the view by half a circle, from -40 to 140 degrees, must reverse the traversal in both
// directions, so idx and idz change sign together.
TEST(SurfaceView, CellSizeAndTraversal) {
    hst2d_common = Hst2dCommon{};
    const SurfaceView v = surface_view(10, 10, 1.0, -40.0, -40.0);
    EXPECT_NEAR(v.fact, 0.98995, 5e-6);
    EXPECT_EQ(v.idx, 1);
    EXPECT_EQ(v.idz, 1);
    const SurfaceView turned = surface_view(10, 10, 1.0, -40.0, 140.0);  // seen from the other side
    EXPECT_EQ(turned.idx, -1);
    EXPECT_EQ(turned.idz, -1);
    EXPECT_EQ(turned.jdx, 1);
}

// Scaled heights spread over the whole range.
std::vector<std::int32_t> ramp(int n) {
    std::vector<std::int32_t> a;
    // The step of 7919 wraps at 32766, so neighbours differ strongly and the values stay within
    // -16000 to 16765. The first five are -16000, -8081, -162, 7757 and 15676.
    for (int i = 0; i < n; ++i) a.push_back((i * 7919) % 32766 - 16000);
    return a;
}

// Runs the horizon engine on the recording device. The engine keeps its state in globals, so each
// test starts from reset ones, and the horizon itself lives in the mask member, which successive
// profiles of a test share.
class HiddenLine : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        GraphCommandFixture::SetUp();
        start({});
        ASSERT_EQ(setnam("XLWIND", 0.0f), 0);
        ASSERT_EQ(setnam("YLWIND", 0.0f), 0);
        hplot_first = HplotFirst{};
        hplot_first.first = true;
        hst2d_common = Hst2dCommon{};
        pl3dc = Pl3dc{};
        plot3d_state = Plot3dState{};
        bitmap_device.ibit = 0;
        plot_colours = PlotColours{};
        // Comes last, so that calls recorded during the setup do not count in draws() or
        // colours().
        clear_log();
    }
    void TearDown() override {
        bitmap_device = saved_bitmap_;
        // Tests switch on colouring by height or set a pedestal here, and either would change the
        // drawings of later tests.
        hst2d_common = Hst2dCommon{};
        GraphCommandFixture::TearDown();
    }
    // A flat profile at height y over x = 1..3 page units, seen straight on.
    void profile(int nline, double y, std::vector<double> x = {1.0, 2.0, 3.0}) {
        // The tests number their profiles from 1 upwards in drawing order. Each call hides against
        // what the earlier ones left in mask and may widen it, so the order of the calls decides
        // what is visible.
        const std::vector<double> ys(x.size(), y);
        const double z = 0.0;
        plot3d(110, x.data(), ys.data(), &z, 1.0, 1.0, 0.0, nline, static_cast<int>(x.size()), 0.0, 0.0, 0.0, 0.0,
               hplot_first.xlen, mask, surface_vertex);
    }
    // Counts the moves with the pen down (2). Moves with the pen up (3) draw nothing and are left
    // out.
    int draws() const {
        int n = 0;
        for (const RecordedCall& c : monitor1_calls()) n += c.ipen == 2 ? 1 : 0;
        return n;
    }
    std::vector<std::string> colours() const {
        std::vector<std::string> out;
        for (const std::string& s : log())
            if (s.rfind("colour", 0) == 0) out.push_back(s);
        return out;
    }
    std::vector<std::int32_t> mask = std::vector<std::int32_t>(25088);
    // Copied when the fixture is constructed, before SetUp changes ibit, so that TearDown can
    // restore the device as it was.
    BitmapDevice saved_bitmap_ = bitmap_device;
};

// A row equal to the horizon counts as visible. A test that asked for strictly above would lose
// the second line, and one that moved the horizon on equality would change the mask.
TEST_F(HiddenLine, SameProfileTwiceIsDrawnTwiceAndKeepsTheHorizon) {
    profile(1, 1.0);
    const int first = draws();
    EXPECT_GT(first, 0);
    const std::vector<std::int32_t> horizon = mask;
    clear_log();
    profile(2, 1.0);  // every row equals the upper horizon
    EXPECT_EQ(draws(), first);
    EXPECT_EQ(mask, horizon);
}

TEST_F(HiddenLine, LineBetweenTheHorizonsIsHidden) {
    profile(1, 0.0);
    profile(2, 2.0);
    clear_log();
    profile(3, 1.0);
    EXPECT_EQ(draws(), 0);
    profile(4, 3.0);
    EXPECT_GT(draws(), 0);
}

// The horizons lie just below 0 and at -1, so -0.5 is between them and hidden. If a negative entry
// were taken as a mark for an unset column, this profile would be drawn.
TEST_F(HiddenLine, NegativeRowsAreHorizonValuesLikeAnyOther) {
    profile(1, -0.005);  // raster row -1
    profile(2, -1.0);
    clear_log();
    profile(3, -0.5);
    EXPECT_EQ(draws(), 0);
    // Columns beyond the page are held to its edge; nothing is read outside the horizon.
    profile(4, 5.0, {-50.0, 1.0, 500.0});
    EXPECT_GT(draws(), 0);
}

TEST_F(HiddenLine, BoxTopsAboveTheNominalRasterHideWhatIsBehind) {
    profile(1, 0.0);
    const std::vector<double> x{1.0, 1.0, 2.0};
    const std::vector<double> y(3, 12.0);  // row 4800, above row 4360
    const double z = 0.0;
    hide(x.data(), y.data(), &z, 1.0, 1.0, 0.0, 1, 1, 0.0, 0.0, mask, 0.5, 0.0);
    EXPECT_EQ(mask[2 * 500 - 2], 4800);  // upper horizon of column 500
    clear_log();
    // Height 11 is row 4400, also above 4360. A horizon cut off at the nominal raster would let
    // this profile through; the kept value of 4800 hides it.
    profile(2, 11.0, {1.1, 1.4});
    EXPECT_EQ(draws(), 0);
}

// Heights from 0 to 6 give levels one unit high. The run climbs from 0.5 to 3.5 and crosses 1, 2
// and 3, so it is split into four pieces, each preceded by its own colour call.
TEST_F(HiddenLine, RunAcrossLevelsIsDrawnInPiecesOfEachColour) {
    struct Case {
        int bitmap;
        std::vector<std::string> colours;
    };
    const std::vector<Case> cases{
        {0, {"colour 2 1", "colour 6 2", "colour 4 3", "colour 1 4"}},
        {6, {"colour 2 4", "colour 6 6", "colour 4 3", "colour 1 2"}},  // the PNG table
    };
    for (const Case& c : cases) {
        clear_log();
        bitmap_device.ibit = c.bitmap;
        plot_colours = PlotColours{};
        hst2d_common.hcolour = true;
        pl3dc.armin = 0.0;
        pl3dc.armax = 6.0;
        pl3dc.first = true;
        pl3dc.ydatanew = 0.5;  // level 1
        iplot(0, 0, 3);
        jxplt.ipnold = 2;
        pl3dc.ydatanew = 3.5;  // level 4
        my_jplot(400, 0, 2);
        my_jplot(400, 0, -1);
        EXPECT_EQ(colours(), c.colours) << c.bitmap;
        EXPECT_EQ(draws(), 4) << c.bitmap;
    }
}

// Level 4 is the pair 1 and 2 on this page, while the pair in hand is 2 and 4. Comparing the level
// number 4 with the bitmap colour 4 would find them equal and leave the old colour in place.
TEST_F(HiddenLine, LevelColourIsSelectedByThePairOfDeviceColours) {
    bitmap_device.ibit = 6;
    plot_colours = PlotColours{2, 4};  // level 1 on a PNG page: bitmap colour 4
    hst2d_common.hcolour = true;
    pl3dc.armin = 0.0;
    pl3dc.armax = 6.0;
    pl3dc.first = true;
    pl3dc.ydatanew = 3.5;  // level 4, whose number is the bitmap colour in hand
    iplot(0, 0, 3);
    EXPECT_EQ(colours(), std::vector<std::string>{"colour 1 2"});
}

TEST_F(HiddenLine, EveryDrawingColouredByHeightStartsUnflattened) {
    std::vector<double> xd(8), yd(8);
    hst2d_common.hcolour = true;
    // The second run starts from the state the first one left behind, so a flat flag or height
    // range that carried over would show up as too few colours.
    for (int run = 0; run < 2; ++run) {
        clear_log();
        ASSERT_EQ(hst2d(ramp(9), 3, 3, 1.0, -40.0, -40.0, surface_net, lines_both, mask, xd, yd), 0);
        std::vector<std::string> c = colours();
        std::sort(c.begin(), c.end());
        // unique removes only adjacent repeats, hence the sort before it.
        c.erase(std::unique(c.begin(), c.end()), c.end());
        EXPECT_GT(c.size(), 3u) << run;  // several levels, not the frame's colour alone
    }
}

// With equal limits the height range is zero and cannot be divided into levels, so the flat flag
// is set and a fixed level is used.
TEST_F(HiddenLine, EqualHeightsTakeTheColourOfLevelSix) {
    hst2d_common.hcolour = true;
    pl3dc.armin = pl3dc.armax = 2.0;
    pl3dc.first = true;
    pl3dc.ydatanew = 2.0;
    iplot(0, 0, 3);
    EXPECT_TRUE(pl3dc.flat);
    EXPECT_EQ(colours(), std::vector<std::string>{"colour 7 6"});
}

TEST_F(HiddenLine, PedestalAtTheHeightRoomLiesFlat) {
    std::vector<double> xd(8), yd(8);
    // The pedestal takes up the whole height room, leaving none for the surface. The ramp must
    // therefore give the same pen calls as a matrix of zeros. The absolute value keeps the root
    // real when ylen is below 14.
    hst2d_common.pdstl = std::sqrt(std::fabs(hplot_first.ylen * hplot_first.ylen - 196.0));
    const std::vector<std::int32_t> zero(9, 0);
    ASSERT_EQ(hst2d(zero, 3, 3, 1.0, -40.0, -40.0, surface_net, lines_both, mask, xd, yd), 0);
    const Log flat = monitor1();
    clear_log();
    ASSERT_EQ(hst2d(ramp(9), 3, 3, 1.0, -40.0, -40.0, surface_net, lines_both, mask, xd, yd), 0);
    EXPECT_EQ(monitor1(), flat);
}

TEST_F(HiddenLine, ProfileLengthsOfSmallMatrices) {
    std::vector<double> xd(4), yd(4);
    const std::vector<std::int32_t> one{1000};
    EXPECT_EQ(hst2d(one, 1, 1, 1.0, -40.0, -40.0, surface_lego, lines_both, mask, xd, yd), 0);
    EXPECT_GT(draws(), 0);
    // A lego profile over a single cell needs four points. With room for three, hst2d reports 1
    // instead of writing past the spans.
    EXPECT_EQ(hst2d(one, 1, 1, 1.0, -40.0, -40.0, surface_lego, lines_both, mask, std::span(xd).first(3),
                    std::span(yd).first(3)),
              1);
    // One row and one column: profiles of a single point in one of the passes.
    for (const int type : {surface_net, surface_lego}) {
        std::vector<double> x8(8), y8(8);
        EXPECT_EQ(hst2d(ramp(3), 3, 1, 1.0, -40.0, -40.0, type, lines_both, mask, x8, y8), 0);
        EXPECT_EQ(hst2d(ramp(3), 1, 3, 1.0, -40.0, -40.0, type, lines_both, mask, x8, y8), 0);
    }
}

// Interrupts at the first pen call that reaches the device.
class InterruptingDevice : public RecordingDevice {
public:
    void record(const RecordedCall& call) override {
        // The flag is raised before the call is passed on, so the interrupting call is still
        // recorded and the test can see that drawing had begun.
        if (call.kind == RecordedCall::Kind::Monitor) ctrlc.ctrlc_called = 1;
        RecordingDevice::record(call);
    }
};

class SlicesCommand : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        GraphCommandFixture::SetUp();
        start({});
        std::vector<double> x, y, z;
        for (int i = 0; i < 40; ++i) {
            x.push_back(i % 10);
            y.push_back(std::sin(i * 0.3));
            z.push_back(i / 10.0);
        }
        ASSERT_EQ(store_test::put_vector("X", x), 0);
        ASSERT_EQ(store_test::put_vector("Y", y), 0);
        ASSERT_EQ(store_test::put_vector("Z", z), 0);
    }
    // The order is fixed because the test compares two such lists by index; a failure printed as
    // 14, for example, means YAUTO.
    std::vector<float> settings() const {
        std::vector<float> v;
        for (const char* name : {"XTICL", "XTICS", "YTICL", "YTICS", "XNUMSZ", "YNUMSZ", "XLABSZ", "YLABSZ", "XLAXIS",
                                 "XUAXIS", "YLAXIS", "YUAXIS", "XTICA", "XITICA", "YAUTO"})
            v.push_back(getnam(name));
        return v;
    }
};

TEST_F(SlicesCommand, SettingsComeBackAfterAnInterruptAfterTheZAxis) {
    miscellaneous.iauto = 1;
    const std::vector<float> before = settings();
    InterruptingDevice interrupting;
    install_recording_device(&interrupting);
    (void)store_test::run_line("SLICES 3 X Y Z", plot_slices, 0);
    // The interrupting device is local to this test, so the fixture's device must be back in place
    // before it goes out of scope.
    install_recording_device(&device);
    // Without a recorded call there was no interrupt, and unchanged settings would prove nothing.
    EXPECT_FALSE(interrupting.calls.empty());
    const std::vector<float> after = settings();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-5f) << i;
}

}  // namespace
