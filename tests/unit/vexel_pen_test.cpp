// The pen primitive through the recording device: lazy page starts, page clipping, the
// fan-out to both monitors and the bitmap, pen codes, end_plot, brushes, window_clip.
#include "vexel_test_support.h"

#include "core/exact_clip.h"
#include "core/pen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

using VexelPen = RecordingFixture;

TEST_F(VexelPen, DrawInsideGoesToEveryPathUnclipped) {
    plot_r(1, 1, 3);
    plot_r(2, 2, 2);
    EXPECT_EQ(log(), (Log{"m1 3 1 1", "m2 3 1 1", "m1 2 2 2", "m2 2 2 2", "hc 1 1 2 2"}));
    EXPECT_EQ(plot_previous.xp, 2.0f);
    EXPECT_EQ(plot_previous.ipenp, 2);
}

TEST_F(VexelPen, PenCodesOneAndFour) {
    plot_r(1, 1, 3);
    plot_r(2, 1, 4);  // as 2
    plot_r(3, 1, 1);  // repeats the draw
    plot_r(4, 4, 3);
    plot_r(5, 5, 1);  // repeats the move
    EXPECT_EQ(monitor1(), (Log{"m1 3 1 1", "m1 2 2 1", "m1 2 3 1", "m1 3 4 4", "m1 3 5 5"}));
    plot_r(0, 0, 0);
    clear_log();
    plot_r(7, 7, 1);  // the last code is 0 after a page start: another page start
    EXPECT_EQ(pages(), 3);
}

TEST_F(VexelPen, ClippingAtThePageBorder) {
    struct Case { float x0, y0, x1, y1; Log expected; };
    const Case cases[] = {
        {0, 0, 10, 0, {"m1 2 10 0"}},                         // on the border: unclipped
        {-5, 5, 5, 5, {"m1 3 0 5", "m1 2 5 5"}},              // entering
        {-5, 5, 15, 5, {"m1 3 0 5", "m1 2 10 5"}},            // crossing, ordered from the start
        {15, 5, -5, 5, {"m1 3 10 5", "m1 2 0 5"}},
        {-1, 1, 1, -1, {"m1 3 0 0", "m1 2 0 0"}},             // touching a corner: once
        {-5, -1, 15, -1, {}},                                 // wholly below
        {5, 5, 15, 5, {"m1 2 10 5"}},                         // leaving
    };
    for (const Case& c : cases) {
        plot_r(c.x0, c.y0, 3);
        clear_log();
        plot_r(c.x1, c.y1, 2);
        EXPECT_EQ(monitor1(), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        EXPECT_EQ(plot_previous.xp, c.x1);
        EXPECT_EQ(plot_previous.yp, c.y1);
    }
}

TEST_F(VexelPen, MovesAndDotsOutsideThePageAreNotSent) {
    plot_r(-3, 4, 3);
    plot_r(12, 4, 20);
    plot_r(4, 4, 20);
    EXPECT_EQ(monitor1(), (Log{"m1 20 4 4"}));
    EXPECT_EQ(plot_previous.ipenp, 20);
}

TEST_F(VexelPen, NonFinitePointsAreIgnored) {
    plot_r(1, 1, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    plot_r(nan, 2, 2);
    plot_r(2, std::numeric_limits<float>::infinity(), 3);
    plot_point(nan, nan);
    EXPECT_EQ(monitor1(), (Log{"m1 3 1 1"}));
    EXPECT_EQ(plot_previous.xp, 1.0f);
}

TEST_F(VexelPen, IllegalPenCodeReportsAndStillStartsThePendingPage) {
    plot_clear.clear = true;
    testing::internal::CaptureStdout();
    plot_r(1, 1, 5);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " ***Error*** IPEN =    5 is illegal in call to PLOT_R.\n");
    EXPECT_EQ(pages(), 3);
    EXPECT_FALSE(plot_clear.clear);
}

TEST_F(VexelPen, EndPlotTwiceStartsOnePage) {
    end_plot();
    EXPECT_EQ(pages(), 0);
    end_plot();
    EXPECT_EQ(log(), (Log{"page 1", "page 2", "m1 3 0 0", "m2 3 0 0", "page 3"}));
    EXPECT_TRUE(plot_clear.clear);
    EXPECT_FALSE(plot_clear_a.clear1);
}

TEST_F(VexelPen, PathsThatCameIntoUseMidPageAreStartedAlone) {
    plot_clear_a.clear2 = false;
    plot_r(1, 1, 3);
    EXPECT_EQ(log(), (Log{"page 2", "m1 3 0 0", "m2 3 0 0", "m1 3 1 1", "m2 3 1 1"}));
    EXPECT_TRUE(plot_clear_a.clear2);
    EXPECT_TRUE(plot_clear_a.clearunc);
}

TEST_F(VexelPen, BrushesOnTheBitmap) {
    struct Case { int width; int lines; };
    const Case cases[] = {{0, 1}, {1, 1}, {-1, 1}, {2, 4}, {-3, 9}, {-4, 12}, {-5, 21}, {5, 25}};
    hardcopyrange2 = {0, 100, 0, 100};  // a page far wider than these brushes
    for (const Case& c : cases) {
        line_thickness(c.width);
        clear_log();
        plot_point(5, 5);
        int lines = 0;
        for (const auto& call : device.calls) lines += call.kind == RecordedCall::Kind::Hardcopy ? 1 : 0;
        EXPECT_EQ(lines, c.lines) << c.width;
    }
    line_thickness(-5);
    clear_log();
    plot_point(5, 5);
    EXPECT_EQ(hardcopy().front(), "hc 4 3 4 3");  // row -2 first: only its three middle pixels
    // A brush wider than the page draws as one as wide as the page: 3 pixels on a page of 2.
    hardcopyrange2 = {0, 2, 0, 2};
    line_thickness(5);
    clear_log();
    plot_point(1, 1);
    EXPECT_EQ(hardcopy().size(), 9u);
    hardcopyrange2 = {};
}

// A wide brush is painted as the area it covers: one pixel span per column of the raster
// (stamping drew one line per brush pixel), with the stamped brush's own pixels.
TEST_F(VexelPen, WideBrushesPaintTheirAreaInSpans) {
    hardcopyrange2 = {-300, 300, -300, 300};
    wide_page();
    const auto painted = [&] {
        std::set<std::pair<int, int>> pixels;
        int spans = 0;
        for (const auto& call : device.calls) {
            if (call.kind != RecordedCall::Kind::Hardcopy) continue;
            ++spans;
            const auto [x1, y1, x2, y2] = call.pixels;
            EXPECT_EQ(x1, x2);  // a column of the printer's raster
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) pixels.insert({x1, y});
        }
        return std::pair{pixels, spans};
    };
    for (const int width : {17, 100, 101, -100, -101}) {
        line_thickness(width);
        clear_log();
        plot_point(5, 5);
        const int w = std::abs(width);
        const int hi = w / 2, lo = w % 2 == 0 ? 1 - hi : -hi;
        const double c = w % 2 == 0 ? 0.5 : 0.0;
        std::set<std::pair<int, int>> stamped;
        for (int i = lo; i <= hi; ++i)
            for (int j = lo; j <= hi; ++j)
                if (width > 0 || (i - c) * (i - c) + (j - c) * (j - c) <= w * w / 4.0) stamped.insert({5 + i, 5 + j});
        const auto [pixels, spans] = painted();
        EXPECT_EQ(pixels, stamped) << width;
        EXPECT_EQ(spans, w) << width;
    }
    // A long stroke: a span per column it crosses, where stamping drew 1000 lines.
    line_thickness(1000);
    plot_r(-90, -20, 3);
    clear_log();
    plot_r(90, 30, 2);
    const auto [pixels, spans] = painted();
    EXPECT_EQ(spans, 603);  // the page's 601 columns and one beyond each side
    EXPECT_TRUE(pixels.contains({0, 5}));
    hardcopyrange2 = {};
}

TEST_F(VexelPen, CrossMarkerAndFlush) {
    plot_x_size.size_plot_x = 1;
    plot_x(5, 5);
    EXPECT_EQ(monitor1(), (Log{"m1 3 6 6", "m1 2 4 4", "m1 3 4 6", "m1 2 6 4", "m1 3 5 5", "m1 3 5 4", "m1 2 5 6",
                               "m1 3 4 5", "m1 2 6 5", "m1 3 5 5"}));
    EXPECT_EQ(log().back(), "flush");
}

TEST(VexelClip, WindowClipCases) {
    struct Case { float xp, yp, x, y; int ndraw; float x1, y1, x2, y2; };
    const Case cases[] = {
        {1, 1, 2, 2, 1, 2, 2, 0, 0},
        {-1, 5, 5, 5, 2, 0, 5, 5, 5},
        {5, 5, 11, 5, 1, 10, 5, 0, 0},
        {-1, 1, 1, -1, 2, 0, 0, 0, 0},
        {-1, -1, 11, -1, 0, 0, 0, 0, 0},
        {-5, 6, 4, 15, 0, 0, 0, 0, 0},   // passes the corner outside
        {11, 12, -1, -2, 2, 9.285714f, 10, 0.7142857f, 0},
    };
    for (const Case& c : cases) {
        std::array<float, 2> xd{}, yd{};
        int ndraw = -1;
        window_clip(c.xp, c.yp, c.x, c.y, 10, 0, 0, 10, xd, yd, ndraw);  // given high to low in x
        EXPECT_EQ(ndraw, c.ndraw) << c.xp << "," << c.yp;
        if (ndraw >= 1) {
            EXPECT_NEAR(xd[0], c.x1, 1e-5);
            EXPECT_NEAR(yd[0], c.y1, 1e-5);
        }
        if (ndraw == 2) {
            EXPECT_NEAR(xd[1], c.x2, 1e-5);
            EXPECT_NEAR(yd[1], c.y2, 1e-5);
        }
    }
}

// Segments far longer than the rectangle 0..1 by 0..1: every part inside is kept, at its
// place, however far the ends lie (the 4-byte clipping loses the crossings from about 1E7 on).
TEST(VexelClip, FarEndsAreClippedExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::ldexp(1.0, 50);
    struct Case { double xp, yp, x, y; int ndraw; double x1, y1, x2, y2; };
    const Case cases[] = {
        {-1e7, -1e7, 1e7, 1e7, 2, 0, 0, 1, 1},
        {-1.7e7, -1.7e7, 1.7e7, 1.7e7, 2, 0, 0, 1, 1},
        {-1e10, 0.5, 1e10, 0.5, 2, 0, 0.5, 1, 0.5},
        {1e20, 1e20, -1e20, -1e20, 2, 1, 1, 0, 0},
        {-1e38, -1e38, 1e38, 1e38, 2, 0, 0, 1, 1},
        {-1e38, 1e38, 1e38, -1e38, 2, 0, 0, 0, 0},        // touches the corner (0, 0) only
        {0.5, 0.5, 1e38, 1e38, 1, 1, 1, 0, 0},            // from inside
        {-1e38, 0.25, 0.5, 0.25, 2, 0, 0.25, 0.5, 0.25},  // into the rectangle
        {-big, -big, big, big + 1, 2, 0, 0.5, 0.5, 1},    // y = x + 1/2 near the rectangle
        {-big, big + 3, big, 3 - big, 0, 0, 0, 0, 0},     // y = 3 - x passes it by
        {0.5, 0.5, inf, 0.5, 0, 0, 0, 0, 0},
        {-inf, -inf, inf, inf, 0, 0, 0, 0, 0},
        {0.5, std::nan(""), 0.5, 0.5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ExactClip e = clip_exactly(c.xp, c.yp, c.x, c.y, 1, 0, 0, 1);  // x given high to low
        EXPECT_EQ(e.ndraw, c.ndraw) << c.xp << "," << c.yp << " " << c.x << "," << c.y;
        if (e.ndraw >= 1) {
            EXPECT_NEAR(e.x[0], c.x1, 1e-15);
            EXPECT_NEAR(e.y[0], c.y1, 1e-15);
        }
        if (e.ndraw == 2) {
            EXPECT_NEAR(e.x[1], c.x2, 1e-15);
            EXPECT_NEAR(e.y[1], c.y2, 1e-15);
        }
        // window_clip keeps the same parts of the segments that 4-byte reals hold.
        const auto fx = static_cast<float>(c.x), fy = static_cast<float>(c.y);
        const auto fxp = static_cast<float>(c.xp), fyp = static_cast<float>(c.yp);
        if (fx != c.x || fy != c.y || fxp != c.xp || fyp != c.yp) continue;
        std::array<float, 2> xd{}, yd{};
        int ndraw = -1;
        window_clip(fxp, fyp, fx, fy, 1, 0, 0, 1, xd, yd, ndraw);
        ASSERT_EQ(ndraw, e.ndraw) << c.xp << "," << c.yp;
        for (std::size_t i = 0; i < static_cast<std::size_t>(ndraw); ++i) {
            EXPECT_EQ(xd[i], static_cast<float>(e.x[i]));
            EXPECT_EQ(yd[i], static_cast<float>(e.y[i]));
        }
    }
}

TEST(VexelClip, SegmentCrossAndMinmax) {
    float xc = 0, yc = 0, sc = 0;
    EXPECT_TRUE(segment_cross(0, 0, 2, 2, 0, 2, 2, 0, xc, yc, sc));
    EXPECT_FLOAT_EQ(xc, 1);
    EXPECT_FLOAT_EQ(sc, 0.5f);
    EXPECT_FALSE(segment_cross(0, 0, 1, 1, 0, 1, 1, 2, xc, yc, sc));  // parallel
    const float values[] = {3, -1, 7, 2};
    float lo = 99, hi = 99;
    minmax(values, 0, lo, hi);
    EXPECT_EQ(lo, 99);
    minmax(values, 4, lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 7);
}
