// The cursor commands' unit maps and X11 read-out set-up, the scripted cursor file's lines,
// the figure primitives' polylines and fill codes, and the dot fill drawn on the three
// output paths at once (recording device).
#include "vexel_test_support.h"

#include "core/device_ranges.h"
#include "devices/crosshair.h"
#include "devices/kirn_drawing.h"
#include "draw/cursor_readout.h"
#include "draw/dither.h"
#include "draw/figure_primitives.h"
#include "interp/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

double degrees(double x, double y) { return std::atan2(y, x) * 180.0 / pi; }

class CursorMaps : public ::testing::Test {
protected:
    void SetUp() override {
        saved_snapshot_ = cross_hair_snapshot;
        saved_page_ = hardcopyrange;
        saved_readout_ = cursor_readout;
        saved_units_ = miscellaneous.crsrdout;
        // Axes from 2 to 12 cm showing 0..100 (x) and 10..20 (y); window 1..21 by 1..11 cm;
        // page 0..30 by 0..20 cm.
        cross_hair_snapshot = {2, 12, 3, 8, 0, 100, 10, 20, 21, 1, 11, 1};
        hardcopyrange = {0, 30, 0, 20, 1};
    }
    void TearDown() override {
        cross_hair_snapshot = saved_snapshot_;
        hardcopyrange = saved_page_;
        cursor_readout = saved_readout_;
        miscellaneous.crsrdout = saved_units_;
    }
    CrossHairSnapshot saved_snapshot_{};
    HardcopyRange saved_page_{};
    CursorReadout saved_readout_{};
    std::int32_t saved_units_ = 0;
};

TEST_F(CursorMaps, EachUnitCodeMapsBothWays) {
    struct Case {
        int units;
        float plot_x, caller_x, plot_y, caller_y;
    };
    const Case cases[] = {
        {0, 7, 50, 8, 20},     // graph units: straight proportion of the axis range
        {1, 11, 50, 1, 0},     // percent of the window
        {-1, 15, 50, 20, 100}, // percent of the page
        {2, 7.5f, 7.5f, 3, 3}, // plot units
        {5, 7.5f, 7.5f, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_FLOAT_EQ(plot_to_caller(c.plot_x, c.units, true), c.caller_x);
        EXPECT_FLOAT_EQ(caller_to_plot(c.caller_x, c.units, true), c.plot_x);
        EXPECT_FLOAT_EQ(plot_to_caller(c.plot_y, c.units, false), c.caller_y);
        EXPECT_FLOAT_EQ(caller_to_plot(c.caller_y, c.units, false), c.plot_y);
    }
}

TEST_F(CursorMaps, ReadoutSpansThePageInTheChosenUnits) {
    cursor_readout.ycof = 0.5f;  // the cross terms are left alone
    miscellaneous.crsrdout = 2;
    set_cursor_readout();
    EXPECT_FLOAT_EQ(cursor_readout.xcroff, 0);
    EXPECT_FLOAT_EQ(cursor_readout.xcrscale, 30);
    EXPECT_FLOAT_EQ(cursor_readout.ycroff, 0);
    EXPECT_FLOAT_EQ(cursor_readout.ycrscale, 20 / 0.75f);
    EXPECT_FLOAT_EQ(cursor_readout.ycof, 0.5f);
    miscellaneous.crsrdout = 1;
    set_cursor_readout();
    EXPECT_FLOAT_EQ(cursor_readout.xcroff, -5);
    EXPECT_FLOAT_EQ(cursor_readout.xcrscale, 150);
    EXPECT_FLOAT_EQ(cursor_readout.ycroff, -10);
    EXPECT_FLOAT_EQ(cursor_readout.ycrscale, 200 / 0.75f);
    miscellaneous.crsrdout = 0;
    set_cursor_readout();
    EXPECT_FLOAT_EQ(cursor_readout.xcroff, -20);
    EXPECT_FLOAT_EQ(cursor_readout.xcrscale, 300);
    EXPECT_FLOAT_EQ(cursor_readout.ycroff, 4);
    EXPECT_FLOAT_EQ(cursor_readout.ycrscale, 40 / 0.75f);
}

TEST(CursorScriptFile, LinesGivePositionsAndKeys) {
    const std::deque<CursorEvent> e = parse_cursor_script("1 2 K\n3.5 -4\nnot a line\n5 6 quit extra\n\n7\n");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].key, 'K');
    EXPECT_FLOAT_EQ(e[0].y, 2);
    EXPECT_EQ(e[1].key, ' ');  // no key: a click
    EXPECT_FLOAT_EQ(e[1].x, 3.5f);
    EXPECT_EQ(e[2].key, 'q');
}

TEST(FigurePolylines, ArcRunsCounterClockwiseFromStartToEndDirection) {
    const auto at = [](double deg, double r) {
        return std::pair<float, float>(static_cast<float>(r * std::cos(deg * pi / 180)),
                                       static_cast<float>(r * std::sin(deg * pi / 180)));
    };
    const auto [xs, ys] = at(350, 2);
    const auto [xe, ye] = at(10, 5);  // the end point gives only a direction
    const FigurePolyline p = arc_polyline(0, 0, xs, ys, xe, ye, false, 10);
    ASSERT_GE(p.count(), 21);
    EXPECT_NEAR(degrees(p.x.front(), p.y.front()), -10, 1e-4);
    EXPECT_NEAR(degrees(p.x.back(), p.y.back()), 10, 1e-4);
    for (int i = 0; i < p.count(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_LE(std::fabs(degrees(p.x[k], p.y[k])), 10.0001);
        EXPECT_NEAR(std::hypot(p.x[k], p.y[k]), 2, 1e-5);
    }
    // A wedge adds the centre at both ends.
    const FigurePolyline w = arc_polyline(0, 0, xs, ys, xe, ye, true, 10);
    EXPECT_EQ(w.count(), p.count() + 2);
    EXPECT_EQ(w.x.front(), 0);
    EXPECT_EQ(w.y.back(), 0);
    // The end point at the centre, or in the start's direction: a whole circle.
    for (const FigurePolyline& c : {arc_polyline(1, 1, 3, 1, 1, 1, false, 10), arc_polyline(1, 1, 3, 1, 5, 1, false, 10)}) {
        EXPECT_NEAR(c.x.back(), 3, 1e-5);
        EXPECT_NEAR(c.y.back(), 1, 1e-5);
        EXPECT_NEAR(c.y[static_cast<std::size_t>(c.count() / 2)], 1, 0.1);  // halfway is the far side
        EXPECT_NEAR(c.x[static_cast<std::size_t>(c.count() / 2)], -1, 0.1);
    }
}

TEST(FigurePolylines, PolygonBoxCircleAndEllipse) {
    const FigurePolyline sq = polygon_polyline(0, 0, 1, 0, 4);
    ASSERT_EQ(sq.count(), 5);  // a square standing on a corner, closed
    const float want_x[] = {1, 0, -1, 0, 1}, want_y[] = {0, 1, 0, -1, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(sq.x[i], want_x[i], 1e-6);
        EXPECT_NEAR(sq.y[i], want_y[i], 1e-6);
    }
    const FigurePolyline box = box_polyline(1, 2, 3, 4);
    EXPECT_EQ(box.x, (std::vector<float>{1, 3, 3, 1, 1}));
    EXPECT_EQ(box.y, (std::vector<float>{2, 2, 4, 4, 2}));
    // A radius of a tenth of the window's smaller side: 150 steps.
    EXPECT_EQ(circle_polyline(0, 0, 2, 20).count(), 151);
    EXPECT_EQ(circle_polyline(0, 0, 1e-3f, 20).count(), 21);
    EXPECT_EQ(circle_polyline(0, 0, 1e6f, 20).count(), 301);
    // Angle 90: the a radius is vertical; the step count is a multiple of 4.
    const FigurePolyline e = ellipse_polyline(3, 1, 10, 20, 90, 10);
    EXPECT_EQ((e.count() - 1) % 4, 0);
    EXPECT_NEAR(e.x[0], 10, 1e-5);
    EXPECT_NEAR(e.y[0], 23, 1e-5);
    const auto quarter = static_cast<std::size_t>((e.count() - 1) / 4);
    EXPECT_NEAR(e.x[quarter], 9, 1e-5);  // b across, to the left
    EXPECT_NEAR(e.y[2 * quarter], 17, 1e-5);
    EXPECT_EQ(e.x.back(), e.x.front());
    EXPECT_EQ(curve_steps(std::nan("")), 20);
}

TEST(FigurePolylines, ArrowHeadsFollowTheType) {
    // ARROTYP 11, ARROLEN 0.2, ARROWID 0.15 on 10 cm: heads 2 long and 1.5 wide at both ends,
    // notches 1.5 from each end.
    const FigurePolyline a = arrow_polyline(0, 0, 10, 0, 11, 0.2f, 0.15f);
    const std::vector<float> xs{1.5f, 2, 0, 2, 1.5f, 8.5f, 8, 10, 8, 8.5f};
    const std::vector<float> ys{0, 0.75f, 0, -0.75f, 0, 0, 0.75f, 0, -0.75f, 0};
    ASSERT_EQ(a.count(), 10);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(a.x[i], xs[i], 1e-5) << i;
        EXPECT_NEAR(a.y[i], ys[i], 1e-5) << i;
    }
    struct Case {
        float type;
        int points;
    };
    for (const Case c : {Case{0, 5}, Case{10, 6}, Case{1, 8}, Case{2, 3}, Case{12, 5}, Case{1.7f, 8}, Case{-0.5f, 5},
                         Case{-1, 0}, Case{3, 0}, Case{13, 0}, Case{20, 0}}) {
        EXPECT_EQ(arrow_polyline(0, 0, 0, 4, c.type, 0.2f, 0.15f).count(), c.points) << c.type;
    }
    EXPECT_EQ(arrow_polyline(2, 2, 2, 2, 0, 0.2f, 0.15f).count(), 0);  // zero length
}

TEST(FigurePolylines, FillCodes) {
    struct Case {
        int fill, kind, pattern, ix, iy;
        bool erase;
    };
    for (const Case c : {Case{0, 0, 0, 1, 1, false}, Case{3, 1, 3, 1, 1, false}, Case{-10, 1, 10, 1, 1, true},
                         Case{23, 2, 0, 2, 3, false}, Case{20, 2, 0, 2, 0, false}, Case{-25, 2, 0, 2, 5, true}}) {
        const FigureFill f = figure_fill(c.fill);
        EXPECT_EQ(f.kind, c.kind) << c.fill;
        EXPECT_EQ(f.pattern, c.pattern) << c.fill;
        EXPECT_EQ(f.ix, c.ix) << c.fill;
        EXPECT_EQ(f.iy, c.iy) << c.fill;
        EXPECT_EQ(f.erase, c.erase) << c.fill;
    }
}

// A fill's area clipped to the page (0..30 by 0..20) and a page's size around it: figures
// within that reach are filled as given; far larger ones (radius 1e38) come down to the
// reach, their crossings exact however far the other end of an edge lies.
TEST(FigurePolylines, FillAreaClippedToThePageReach) {
    const HardcopyRange saved = hardcopyrange;
    hardcopyrange = {0, 30, 0, 20, 1};
    const auto bounds = [](const FigurePolyline& p) {
        const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
        const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
        return std::array<float, 4>{*x0, *x1, *y0, *y1};
    };
    const FigurePolyline near = circle_polyline(45, -5, 10, 20);
    EXPECT_TRUE(within_page_reach(near, near.count()));

    const FigurePolyline whole = circle_polyline(0, 0, 1e38f, 20);
    EXPECT_FALSE(within_page_reach(whole, whole.count()));
    const FigurePolyline page = clipped_to_page_reach(whole, whole.count());
    EXPECT_EQ(bounds(page), (std::array<float, 4>{-30, 60, -20, 40}));

    // A quarter wedge from the page corner: its long edges leave the reach at its corners.
    const FigurePolyline wedge = arc_polyline(0, 0, 1e38f, 0, 0, 1e38f, true, 20);
    const FigurePolyline quarter = clipped_to_page_reach(wedge, wedge.count());
    const std::array<float, 4> q = bounds(quarter);
    EXPECT_NEAR(q[0], 0, 1e-6);
    EXPECT_EQ(q[1], 60);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(q[3], 40);
    EXPECT_LT(quarter.count(), 12);

    FigurePolyline broken = box_polyline(0, 0, 100, 100);
    broken.x[2] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(clipped_to_page_reach(broken, broken.count()).count(), 0);
    hardcopyrange = saved;
}

// The dot fill on the recording device with all three paths on: each gets its own grid.
class DotFillPaths : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        saved_units_ = miscellaneous.units;
        saved_postres_ = miscellaneous.postres;
        saved_b2_ = hardcopyrange2;
        saved_recording_ = cdwg.dwgon;
        // PostScript at 2 dots per inch with the page in inches: a dot every 0.5; the bitmap
        // 40 pixels over the 10-unit page: a dot every 0.25; the screen one every 1.
        miscellaneous.units = "IN";
        miscellaneous.postres = 2;
        hardcopyrange2 = {0, 40, 0, 40};
    }
    void TearDown() override {
        miscellaneous.units = saved_units_;
        miscellaneous.postres = saved_postres_;
        hardcopyrange2 = saved_b2_;
        cdwg.dwgon = saved_recording_;
        RecordingFixture::TearDown();
    }
    void square() {
        clear_log();
        const std::vector<float> x{0.6f, 4.4f, 4.4f, 0.6f}, y{0.6f, 0.6f, 4.4f, 4.4f};
        dither(x.data(), y.data(), 4, 1, 1, false);
    }
    std::set<std::pair<float, float>> dots(int which) const {
        std::set<std::pair<float, float>> out;
        for (const RecordedCall& c : device.calls)
            if (c.kind == RecordedCall::Kind::Monitor && c.which == which && c.ipen == 20) out.insert({c.x, c.y});
        return out;
    }
    FixedText<2> saved_units_;
    std::int32_t saved_postres_ = 0;
    HardcopyRange2 saved_b2_{};
    bool saved_recording_ = false;
};

TEST_F(DotFillPaths, EachPathOnItsOwnGridAndPenPlottersNone) {
    square();
    EXPECT_EQ(dots(1).size(), 16u);  // x, y = 1..4
    const auto plot_file = dots(2);
    EXPECT_EQ(plot_file.size(), 49u);  // x, y = 1, 1.5, .. 4: 7 columns, 7 rows
    for (const auto& [x, y] : plot_file) {
        EXPECT_FLOAT_EQ(std::fmod(x, 0.5f), 0);
        EXPECT_FLOAT_EQ(std::fmod(y, 0.5f), 0);
    }
    EXPECT_TRUE(plot_file.count({1.5f, 1.5f}));
    // The bitmap: 0.75..4.25 in quarters, 15 columns and 15 rows.
    EXPECT_EQ(hardcopy().size(), 225u);
    EXPECT_TRUE(to_bit_or_not.well);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);

    for (const int plotter : {4, 5, 11, 20}) {
        plotmonitor2.imonitor2 = plotter;
        square();
        EXPECT_TRUE(dots(2).empty()) << plotter;
        EXPECT_EQ(dots(1).size(), 16u);
        EXPECT_EQ(plotmonitor2.imonitor2, plotter);
    }
}

TEST_F(DotFillPaths, DrawingFileRecordingIsLeftAsFound) {
    for (const bool recording : {false, true}) {
        cdwg.dwgon = recording;
        square();
        EXPECT_EQ(cdwg.dwgon, recording);
    }
}

}  // namespace
