// Page services on the recording device: the pixel grids of the output paths, the
// dot-pattern fill, the erase of a rectangle, the page and window outlines and the mirror.
#include "vexel_test_support.h"

#include "contour/pixel_extent.h"
#include "core/attributes.h"
#include "platform/interrupt.h"
#include "draw/dither.h"
#include "graph/page_services.h"
#include "graph/windows.h"
#include "interp/settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <set>
#include <utility>

namespace {

using Dots = std::set<std::pair<float, float>>;

class PageServices : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        saved_units_ = miscellaneous.units;
        saved_postres_ = miscellaneous.postres;
        saved_b2_ = hardcopyrange2;
        saved_window_ = orvanda_window;
        plotmonitor2.imonitor2 = 0;
        to_bit_or_not.well = false;
    }
    void TearDown() override {
        miscellaneous.units = saved_units_;
        miscellaneous.postres = saved_postres_;
        hardcopyrange2 = saved_b2_;
        orvanda_window = saved_window_;
        ctrlc.ctrlc_called = 0;
        RecordingFixture::TearDown();
    }
    // The dots that reached the screen.
    Dots dots() const {
        Dots out;
        for (const RecordedCall& c : monitor1_calls())
            if (c.ipen == 20) out.insert({c.x, c.y});
        return out;
    }
    Dots fill(const std::vector<float>& x, const std::vector<float>& y, int ix = 1, int iy = 1) {
        clear_log();
        dither(x.data(), y.data(), static_cast<int>(x.size()), ix, iy, false);
        return dots();
    }
    FixedText<2> saved_units_;
    std::int32_t saved_postres_ = 0;
    HardcopyRange2 saved_b2_{};
    OrvandaWindow saved_window_{};
};

TEST_F(PageServices, PixelExtentGridsOfTheThreePaths) {
    hardcopyrange = {0, 20, 0, 15, 1};
    hardcopyrange2 = {0, 2000, 0, 1500};
    monitorrange.xminm = 0;
    monitorrange.xmaxm = 640;
    monitorrange.yminm = 0;
    monitorrange.ymaxm = 480;
    PixelGrid s, p, b;
    pixel_extent(0.005f, 1.005f, 0, 15, s, p, b);
    EXPECT_FLOAT_EQ(b.xinc, 0.01f);
    EXPECT_FLOAT_EQ(b.yinc, 0.01f);
    EXPECT_EQ(b.nxmin, 1);
    EXPECT_EQ(b.nxmax, 101);
    EXPECT_FLOAT_EQ(s.xinc, 20.0f / 640);
    EXPECT_EQ(p.nxmax, s.nxmax);  // no PostScript file: the screen's grid
    EXPECT_EQ(p.xinc, s.xinc);

    hardcopyrange.iorienth = -1;  // turned page: the bitmap's axes exchanged
    pixel_extent(0, 1, 0, 1, s, p, b);
    EXPECT_FLOAT_EQ(b.xinc, 20.0f / 1500);
    EXPECT_FLOAT_EQ(b.yinc, 15.0f / 2000);

    plotmonitor2.imonitor2 = 14;
    miscellaneous.postres = 300;
    miscellaneous.units = "CM";
    pixel_extent(0, 1, 0, 1, s, p, b);
    EXPECT_NEAR(p.xinc, 2.54f / 300, 1e-6);
    miscellaneous.units = "IN";
    pixel_extent(0, 1, 0, 1, s, p, b);
    EXPECT_NEAR(p.yinc, 1.0f / 300, 1e-6);

    pixel_extent(-0.001f, 1, 0, 1, s, p, b);  // less than a pixel left of the origin
    EXPECT_EQ(s.nxmin, 0);
}

TEST_F(PageServices, DitherSquareOnTheScreenGrid) {
    // The fixture's screen: 10 pixels across a 10-unit page, grid points at whole numbers.
    const std::vector<float> x{0.5f, 4.5f, 4.5f, 0.5f}, y{0.5f, 0.5f, 4.5f, 4.5f};
    const Dots all = fill(x, y);
    EXPECT_EQ(all.size(), 16u);
    EXPECT_TRUE(all.count({1, 1}) && all.count({4, 4}));
    const Dots sparse = fill(x, y, 2, 2);
    EXPECT_EQ(sparse, (Dots{{1, 1}, {3, 1}, {1, 3}, {3, 3}}));
    // Steps are limited to 1..9.
    EXPECT_EQ(fill(x, y, 0, -4), all);
    EXPECT_EQ(fill(x, y, 12, 1), fill(x, y, 9, 1));
    // Closed or open, the same fill; too few points or a flat box, none.
    EXPECT_EQ(fill({0.5f, 4.5f, 4.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 4.5f, 4.5f, 0.5f}), all);
    EXPECT_TRUE(fill({0.5f, 4.5f}, {0.5f, 4.5f}).empty());
    EXPECT_TRUE(fill({1, 1, 1}, {0, 3, 5}).empty());
}

TEST_F(PageServices, DitherVerticesOnARowAndTheRightEdge) {
    // Apex exactly on row y = 3: two equal crossings, no dot there.
    const Dots tri = fill({0.5f, 4.5f, 2.5f}, {0.5f, 0.5f, 3.0f});
    EXPECT_EQ(std::count_if(tri.begin(), tri.end(), [](const auto& d) { return d.second == 3; }), 0);
    // A grid point exactly at the right crossing gets a dot, at the left one not.
    const Dots edge = fill({1, 3, 3, 1}, {0.5f, 0.5f, 1.5f, 1.5f});
    EXPECT_EQ(edge, (Dots{{2, 1}, {3, 1}}));
    // A vertex where the boundary passes through the row counts once: the row is filled.
    const Dots diamond = fill({2.5f, 4.5f, 2.5f, 0.5f}, {0.5f, 2, 3.5f, 2});
    EXPECT_EQ(std::count_if(diamond.begin(), diamond.end(), [](const auto& d) { return d.second == 2; }), 4);
    // A five-pointed star in one stroke: its inner pentagon (around the centre) stays empty.
    std::vector<float> sx, sy;
    for (int k = 0; k < 5; ++k) {
        const double a = 3.14159265358979 / 2 + k * 4 * 3.14159265358979 / 5;
        sx.push_back(static_cast<float>(5 + 4.5 * std::cos(a)));
        sy.push_back(static_cast<float>(5 + 4.5 * std::sin(a)));
    }
    const Dots star = fill(sx, sy);
    EXPECT_FALSE(star.empty());
    EXPECT_EQ(star.count({5, 5}), 0u);
}

TEST_F(PageServices, DitherEraseLevelAndInterrupt) {
    const std::vector<float> x{0.5f, 4.5f, 4.5f, 0.5f}, y{0.5f, 0.5f, 4.5f, 4.5f};
    clear_log();
    dither(x.data(), y.data(), 4, 1, 1, true);
    const Log l = log();
    const auto erase = std::find(l.begin(), l.end(), "level 1 1");
    const auto first_dot = std::find_if(l.begin(), l.end(), [](const std::string& t) { return t.rfind("m1 20", 0) == 0; });
    EXPECT_LT(erase, first_dot);
    EXPECT_NE(first_dot, l.end());
    EXPECT_EQ(l.back(), "level 1 0");
    EXPECT_EQ(plotmonitor.imonitor, 1);
    ctrlc.ctrlc_called = 1;
    EXPECT_TRUE(fill(x, y).empty());
}

TEST_F(PageServices, EraseRectangleOrdersTheCorners) {
    float x1 = 6, y1 = 7, x2 = 2, y2 = 3;
    erase_rectangle(x1, y1, x2, y2, false);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y1, 3);
    EXPECT_EQ(x2, 6);
    EXPECT_EQ(y2, 7);
    // One screen stroke per pixel row, at the erase level, switches given back.
    const Log m = monitor1();
    EXPECT_EQ(m.size(), 2u * 5u);
    const Log l = log();
    EXPECT_NE(std::find(l.begin(), l.end(), "level 1 1"), l.end());
    EXPECT_EQ(l.back(), "level 1 0");
    EXPECT_EQ(plotmonitor.imonitor, 1);

    hardcopyrange = {1, 11, 2, 12, 1};
    float a = 100, b = 100, c = 0, d = 0;
    erase_rectangle(a, b, c, d, true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 11);
    EXPECT_EQ(d, 12);
}

TEST_F(PageServices, BorderDrawsTheWindowOnlyWhenAsked) {
    hardcopyrange = {0, 10, 0, 10, 1};
    orvanda_window.numwindow = 3;
    orvanda_window.xlw[3] = 1;
    orvanda_window.ylw[3] = 1;
    orvanda_window.xuw[3] = 4;
    orvanda_window.yuw[3] = 4;
    const auto draws = [&](int ipl, bool border) {
        orvanda_window.border = border;
        clear_log();
        draw_border(ipl);
        return monitor1().size();
    };
    const std::size_t page_only = draws(3, true);
    EXPECT_EQ(page_only, 5u);
    EXPECT_EQ(draws(4, false), page_only);
    EXPECT_GT(draws(4, true), page_only);
    orvanda_window.numwindow = 0;
    EXPECT_EQ(draws(4, true), page_only);
    EXPECT_EQ(plotmonitor2.imonitor2, 0);
    EXPECT_FALSE(to_bit_or_not.well);
}

}  // namespace

namespace {

TEST_F(PageServices, MirrorTwiceKeepsThePageAndDescendingWindowEdges) {
    ASSERT_EQ(hardcopy_range(0, 1000, 0, 800, 0, 10, 0, 8, 1), 0);
    vexeli();
    ASSERT_EQ(setnam("%XLWIND", 20), 0);
    ASSERT_EQ(setnam("%XUWIND", 70), 0);
    mirror();
    EXPECT_EQ(hardcopyrange.xminhp, 10);
    EXPECT_EQ(hardcopyrange.xmaxhp, 0);
    mirror();
    EXPECT_EQ(hardcopyrange.xminhp, 0);
    EXPECT_EQ(hardcopyrange.xmaxhp, 10);
    EXPECT_FLOAT_EQ(getnam("%XLWIND"), 70);
    EXPECT_FLOAT_EQ(getnam("%XUWIND"), 20);
}

}  // namespace
