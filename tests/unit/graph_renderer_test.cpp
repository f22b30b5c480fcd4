// The world-coordinate polyline, the curve renderer and its histogram styles on the
// recording device: a 10 x 10 page whose axis box runs from 1 to 9 plot units over data
// 0..8, so data unit and plot unit agree up to the shift of 1. Expected traces are made by
// calling the pen primitive, the symbol drawer and the hatch filler directly.
#include "vexel_test_support.h"
#include "graph_test_support.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/hatching.h"
#include "core/symbols.h"
#include "draw/dither.h"
#include "graph/page_services.h"
#include "platform/interrupt.h"
#include "graph/curve_renderer.h"
#include "graph/polyline.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

using graph_test::curve_of;
using graph_test::temp_codes;
using graph_test::temp_doubles;
using graph_test::temp_floats;

class CurveRendering : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        vexeli();
        ASSERT_NO_FATAL_FAILURE(graph_test::set_plain_axes());
        vexel_r_first.first = true;
    }
    void TearDown() override {
        delete_temp_space();
        vexeli();
        RecordingFixture::TearDown();
    }

    // The monitor-1 trace of what f drew.
    Log trace(const std::function<void()>& f) {
        clear_log();
        f();
        return monitor1();
    }

    static int draw(float x, float y, int ipen) {
        PolygonBuffer none;
        return orvanda_vexel_r(x, y, ipen, none, false);
    }
};

// Plot-unit moves and draws as the recording device logs them.
void mv(float x, float y) { plot_r(x, y, 3); }
void dr(float x, float y) { plot_r(x, y, 2); }

TEST_F(CurveRendering, PolylineClipsToTheAxisBoxOnlyWithClipOn) {
    EXPECT_EQ(trace([] {
                  EXPECT_EQ(draw(-2, 4, pen_move), 1);
                  EXPECT_EQ(draw(4, 4, pen_draw), 0);
                  EXPECT_EQ(draw(4, 12, pen_draw), 1);
                  EXPECT_EQ(draw(-4, 2, pen_draw), 1);
                  EXPECT_EQ(draw(12, 4, pen_draw), 1);
              }),
              trace([] {
                  mv(1, 5), dr(5, 5), dr(5, 9);
                  mv(1.8f, 9), dr(1, 8);      // enters at the top, leaves at the left
                  mv(1, 3.5f), dr(9, 4.5f);  // crosses the whole box
              }));
    ASSERT_EQ(setnam("CLIP", 0), 0);
    vexel_r_first.first = true;
    EXPECT_EQ(trace([] {
                  EXPECT_EQ(draw(-2, 4, pen_move), 0);
                  EXPECT_EQ(draw(4, 12, pen_draw), 0);
              }),
              trace([] { mv(-1, 5), dr(5, 13); }));
}

TEST_F(CurveRendering, PolylineOnLogarithmicAxesAndUnplaceablePoints) {
    ASSERT_EQ(setnam("XLOG", 10), 0);
    ASSERT_EQ(setnam("XMIN", 0), 0);
    ASSERT_EQ(setnam("XMAX", 2), 0);
    vexel_r_first.first = true;
    float x = 100, y = 4;
    PolygonBuffer none;
    EXPECT_EQ(orvanda_vexel_r(x, y, pen_convert, none, false), 0);
    EXPECT_FLOAT_EQ(x, 9.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    x = 0, y = 4;
    EXPECT_EQ(orvanda_vexel_r(x, y, pen_convert, none, false), 1);
    EXPECT_NEAR(x, 1.0f + 4.0f * -36.0f, 1e-3f);  // 0 stands at 1E-36, far left

    // A non-finite coordinate never reaches the pen and breaks the line; an empty axis
    // range places nothing at all, whatever CLIP says.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(trace([&] {
                  EXPECT_EQ(draw(1, 1, pen_move), 0);
                  EXPECT_EQ(draw(nan, 2, pen_draw), 1);
                  EXPECT_EQ(draw(10, 3, pen_draw), 0);
                  EXPECT_EQ(draw(100, 4, pen_draw), 0);
              }),
              trace([] { mv(1, 2), mv(5, 4), dr(9, 5); }));
    ASSERT_EQ(setnam("CLIP", 0), 0);
    ASSERT_EQ(setnam("YMAX", 0), 0);
    vexel_r_first.first = true;
    EXPECT_TRUE(trace([] {
                    EXPECT_EQ(draw(10, 1, pen_move), 1);
                    EXPECT_EQ(draw(100, 2, pen_draw), 1);
                }).empty());
}

TEST_F(CurveRendering, PolygonGrowsInStepsOfTenAndKeepsEveryVertex) {
    PolygonBuffer polygon;
    ASSERT_EQ(take_polygon(polygon, 3), 0);
    for (int i = 0; i < 25; ++i) {
        float x = static_cast<float>(i % 8), y = 1;
        (void)orvanda_vexel_r(x, y, i == 0 ? pen_move : pen_draw, polygon, true);
    }
    EXPECT_EQ(polygon.ifd, 25);
    EXPECT_EQ(polygon.nxypol, 33);
    for (int k = 1; k <= 25; ++k) EXPECT_FLOAT_EQ(r4d(std::int64_t{polygon.ixpol} + k), static_cast<float>((k - 1) % 8 + 1));
}

TEST_F(CurveRendering, ErrorBarsAreClampedToTheAxesWithCaps) {
    CurveArrays c = curve_of({4}, {4});
    c.initxe1 = temp_doubles({10});
    c.initye1 = temp_doubles({1});
    ASSERT_EQ(setnam("ERRBAR", 3), 0);
    const float h = 0.2f;  // CHARSZ / 2, no symbol so no gap
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([&] {
                  mv(5, 5);
                  mv(1, 5 + h), dr(1, 5 - h), mv(1, 5), dr(5, 5);  // left cap on the axis end
                  mv(5, 5), dr(9, 5), mv(9, 5 + h), dr(9, 5 - h);  // right part and cap
                  mv(5, 5);
                  mv(5 - h, 4), dr(5 + h, 4), mv(5, 4), dr(5, 5);
                  mv(5, 5), dr(5, 6), mv(5 - h, 6), dr(5 + h, 6);
                  mv(5, 5);
              }));
    EXPECT_EQ(getnam("ERRBAR"), 0.0f);
}

TEST_F(CurveRendering, LogAxisBreaksTheLineAtValuesItCannotShow) {
    ASSERT_EQ(setnam("YLOG", 10), 0);
    ASSERT_EQ(setnam("YMIN", 0), 0);
    ASSERT_EQ(setnam("YMAX", 2), 0);
    ASSERT_EQ(setnam("ERRBAR", 2), 0);
    CurveArrays c = curve_of({1, 2, 3, 4}, {1, 0, 10, 100});
    c.initye1 = temp_doubles({0, 0, 0, 0});
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([] {
                  mv(2, 1), mv(2, 1);  // point 1: the move, then a zero error bar ends there
                  mv(4, 5), mv(4, 5);  // point 2 is skipped, point 3 starts afresh
                  dr(5, 9), mv(5, 9);
              }));
}

TEST_F(CurveRendering, MaskThreeMarksEveryThirdPointWithTheSecondCode) {
    ASSERT_EQ(setlab("CHAR", std::string("\x20\x01", 2)), 0);
    ASSERT_EQ(setnam("MASK", 3), 0);
    const CurveArrays c = curve_of({1, 2, 3, 4}, {1, 1, 1, 1});
    const float cs = getnam("CHARSZ");
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([&] {
                  mv(2, 2), dr(3, 2), dr(4, 2);
                  vexel_symbol(4, 2, cs, 1, 0, 21, 1);  // 21 outlines: 0.4 x 500 / 10 + 1
                  if (plot_previous.xp != 4 || plot_previous.yp != 2) mv(4, 2);
                  dr(5, 2);
              }));
}

TEST_F(CurveRendering, StepHistogramWithAFixedWidthFactor) {
    ASSERT_EQ(setnam("HISTYP", 1), 0);
    ASSERT_EQ(setnam("MASK", -2), 0);
    CurveArrays c = curve_of({2, 4, 6}, {3, 5, 2});
    c.isizpt = temp_floats({-0.2f, -0.2f, -0.2f});
    const auto p = [](float v) { return v + 1.0f; };
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([&] {
                  mv(p(1.8f), p(0)), dr(p(1.8f), p(3)), dr(p(2.2f), p(3));
                  mv(p(3.8f), p(5)), dr(p(4.2f), p(5));
                  mv(p(5.8f), p(2)), dr(p(6.2f), p(2)), dr(p(6.2f), p(0));
              }));
}

TEST_F(CurveRendering, BarFillCodesChooseOutlineOrHatch) {
    ASSERT_EQ(setnam("HISTYP", 2), 0);
    ASSERT_EQ(setnam("MASK", -1), 0);
    ASSERT_EQ(setnam("LINTYP", 105), 0);  // a line fill never fills bars
    CurveArrays c = curve_of({2, 4}, {3, 5});
    c.ichar = temp_codes({0, 5});
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([&] {
                  mv(2, 1), dr(2, 4), dr(4, 4), dr(4, 1);
                  mv(4, 1), dr(4, 6), dr(6, 6), dr(6, 1);
                  const float xs[] = {4, 4, 6, 6}, ys[] = {1, 6, 6, 1};
                  hatch_draw(xs, ys, 4, 5);
              }));
}

TEST_F(CurveRendering, BarFillCodesChooseDotsOrErase) {
    ASSERT_EQ(setnam("HISTYP", 2), 0);
    ASSERT_EQ(setnam("MASK", -1), 0);
    CurveArrays c = curve_of({2, 4}, {3, 5});
    c.ichar = temp_codes({15, -25});
    const float xs[] = {2, 2, 4, 4}, ys[] = {1, 4, 4, 1};
    const Log dots = trace([&] { dither(xs, ys, 4, 1, 5, false); });  // code 15: every column, every fifth row
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(c), 0); }), trace([&] {
                  mv(2, 1), dr(2, 4), dr(4, 4), dr(4, 1);
                  dither(xs, ys, 4, 1, 5, false);
                  mv(4, 1), dr(4, 6), dr(6, 6), dr(6, 1);
                  float x1 = 4, y1 = 1, x2 = 6, y2 = 6;  // code -25: the bar's rectangle erased
                  erase_rectangle(x1, y1, x2, y2, false);
              }));
    EXPECT_FALSE(dots.empty());
}

TEST_F(CurveRendering, HorizontalStylesGrowFromTheLineXZero) {
    ASSERT_EQ(setnam("HISTYP", 3), 0);
    const CurveArrays one = curve_of({3}, {2});
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(one), 0); }), trace([] { mv(1, 3), dr(4, 3); }));
    ASSERT_EQ(setnam("HISTYP", 4), 0);
    const CurveArrays bars = curve_of({3, 5}, {2, 4});
    EXPECT_EQ(trace([&] { EXPECT_EQ(orvanda_vxlt(bars), 0); }), trace([] {
                  mv(1, 2), dr(4, 2), dr(4, 4), dr(1, 4);
                  mv(1, 4), dr(6, 4), dr(6, 6), dr(1, 6);
              }));
}

TEST_F(CurveRendering, ClippedBarIsFilledUpToTheBoxTop) {
    ASSERT_EQ(setnam("HISTYP", 2), 0);
    ASSERT_EQ(setnam("MASK", -1), 0);
    CurveArrays c = curve_of({2, 4}, {3, 20});
    c.ichar = temp_codes({0, 7});
    clear_log();
    EXPECT_EQ(orvanda_vxlt(c), 0);
    const Log drawn = monitor1();
    EXPECT_EQ(trace([&] {
                  mv(2, 1), dr(2, 4), dr(4, 4), dr(4, 1);
                  mv(4, 1), dr(4, 9);
                  mv(6, 9), dr(6, 1);
                  // The top corner beyond the box is put in after the third corner.
                  const float xs[] = {4, 4, 6, 6, 6}, ys[] = {1, 9, 9, 9, 1};
                  hatch_draw(xs, ys, 5, 7);
              }),
              drawn);
}

}  // namespace

namespace {

// Sets the interrupt flag at the first pen call that reaches the screen.
class InterruptingDevice : public RecordingDevice {
public:
    void record(const RecordedCall& call) override {
        RecordingDevice::record(call);
        if (call.kind == RecordedCall::Kind::Monitor) ctrlc.ctrlc_called = 1;
    }
};

TEST_F(CurveRendering, InterruptStopsAHatchedCurveUnfilledWithErrbarReset) {
    InterruptingDevice stopping;
    install_recording_device(&stopping);
    ASSERT_EQ(setnam("LINTYP", 105), 0);
    ASSERT_EQ(setnam("ERRBAR", 2), 0);
    CurveArrays c = curve_of({1, 2, 3}, {1, 3, 1});
    c.initye1 = temp_doubles({0.5, 0.5, 0.5});
    EXPECT_EQ(orvanda_vxlt(c), 1);
    ctrlc.ctrlc_called = 0;
    // The first point with its error bar, then nothing: no line to the second point and no
    // hatching, so every pen call stays within the first point's cap width.
    ASSERT_FALSE(stopping.calls.empty());
    for (const RecordedCall& call : stopping.calls)
        if (call.kind == RecordedCall::Kind::Monitor) {
            EXPECT_LE(call.x, 2.21f) << format_call(call);
        }
    EXPECT_EQ(getnam("ERRBAR"), 0.0f);
    install_recording_device(&device);
}

}  // namespace
