// Dashed lines, hatching and plotting symbols as pen strokes on the recording device.
#include "vexel_test_support.h"

#include "core/dashed_lines.h"
#include "core/hatching.h"
#include "core/symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Figures : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        wide_page();
        saved_lines_ = line_table;
        saved_hatch_ = hatch_space;
        plotmonitor2.imonitor2 = 0;
    }
    void TearDown() override {
        line_table = saved_lines_;
        hatch_space = saved_hatch_;
        RecordingFixture::TearDown();
    }
    LineTable saved_lines_;
    HatchSpace saved_hatch_;
};

}  // namespace

TEST_F(Figures, DashPhaseCarriesAcrossSegments) {
    float a = 0.5f, b = 0.25f, c = 0.0f;
    dlineset(3, a, b, c);
    plot_r(0, 2, 3);
    clear_log();
    dline(0.375f, 2, 3, 0);
    dline(0.75f, 2, 3, 0);
    dline(1.125f, 2, 3, 0);
    EXPECT_EQ(monitor1(), (Log{"m1 2 0.375 2", "m1 2 0.5 2", "m1 3 0.75 2", "m1 2 1.125 2"}));

    // Ending the first segment's line restarts the pattern at the second.
    plot_r(0, 3, 3);
    clear_log();
    dline(0.375f, 3, 3, 1);
    dline(0.75f, 3, 3, 0);
    EXPECT_EQ(monitor1(), (Log{"m1 2 0.375 3", "m1 2 0.75 3"}));

    // A line ending inside a gap with iend 2 draws its last piece.
    plot_r(0, 4, 3);
    clear_log();
    dline(0.6f, 4, 3, 2);
    EXPECT_EQ(monitor1(), (Log{"m1 2 0.5 4", "m1 2 0.6 4"}));
}

TEST_F(Figures, SolidDoubleAndOddLineTypes) {
    float a = 0.07f, b = 0.0f, c = 0.0f;
    dlineset(2, a, b, c);
    plot_r(0, 0, 3);
    clear_log();
    dline(1, 0, 2, 0);
    EXPECT_EQ(monitor1(), (Log{"m1 3 0 0.035", "m1 2 1 0.035", "m1 3 0 -0.035", "m1 2 1 -0.035", "m1 3 1 0"}));
    clear_log();
    dline(1, 0, 2, 0);  // no length: nothing at all
    EXPECT_EQ(log(), Log{});
    for (int type : {0, 11}) {
        clear_log();
        dline(static_cast<float>(type + 2), 0, type, 1);
        EXPECT_EQ(monitor1().size(), 1u) << type;
    }
}

TEST_F(Figures, PatternsThatWouldNotAdvanceAreDrawnSolid) {
    struct Case { float a, b, c; };
    const Case cases[] = {{0.5f, -0.6f, 0}, {1e-30f, 1e-30f, 1e-30f}, {0.5f, std::numeric_limits<float>::infinity(), 0}};
    for (const Case& k : cases) {
        float a = k.a, b = k.b, c = k.c;
        dlineset(5, a, b, c);
        plot_r(0, 5, 3);
        clear_log();
        dline(10, 5, 5, 1);
        EXPECT_EQ(monitor1(), (Log{"m1 2 10 5"})) << k.a << " " << k.b;
    }
}

TEST_F(Figures, DashesOfSegmentsFromFarOffThePage) {
    // Dash 0.5, gap 0.25: the page (-100..100) shows the pieces where the pattern walked from
    // the segment's far start puts them. From -1E6 the 8-byte walk carries it (a cycle starts
    // at 0.5, whole cycles of 1.5 from the start); from -2^66 it takes exact sums, and the
    // segment's length, 2^66 in 8-byte reals, puts a cycle start 1 before its end.
    struct Case {
        float start;
        Log tail;
    };
    const Case cases[] = {
        {-1e6f, {"m1 2 -0.5 2", "m1 3 -0.25 2", "m1 2 0.25 2", "m1 3 0.5 2", "m1 2 1 2"}},
        {-7.3786976e19f, {"m1 2 -0.25 2", "m1 3 0 2", "m1 2 0.5 2", "m1 3 0.75 2", "m1 2 1 2"}},
    };
    float a = 0.5f, b = 0.25f, c = 0.0f;
    dlineset(3, a, b, c);
    for (const Case& k : cases) {
        plot_r(k.start, 2, 3);
        clear_log();
        dline(1, 2, 3, 1);
        const Log got = monitor1();
        ASSERT_GT(got.size(), 100u) << k.start;  // dashes all across the page, not one stroke
        EXPECT_EQ(Log(got.end() - 5, got.end()), k.tail) << k.start;
    }
}

TEST_F(Figures, DashTableSetReadRestoreScale) {
    float a = 0.5f, b = 0.3f, c = 0.1f;
    dlineset(4, a, b, c);
    float p1 = 0, p2 = 0, p3 = 0;
    dlineset(-4, p1, p2, p3);
    EXPECT_EQ(p1, 0.5f);
    EXPECT_EQ(p3, 0.1f);
    dlineset(0, p1, p2, p3);
    dlineset(-4, p1, p2, p3);
    EXPECT_EQ(p1, 30.0f);
    EXPECT_EQ(p2, 15.0f);
    EXPECT_EQ(p3, 10.0f);
    a = 0.05f, b = 0.2f, c = 0.0f;
    dlineset(9, a, b, c);
    dlinescale(0, 2.54f);
    dlineset(-9, p1, p2, p3);
    EXPECT_FLOAT_EQ(p1, 0.127f);
    EXPECT_FLOAT_EQ(p2, 0.508f);
    EXPECT_EQ(p3, 0.0f);
}

TEST_F(Figures, HatchUnitSquareHorizontalAndVertical) {
    const float xs[] = {0, 1, 1, 0}, ys[] = {0, 0, 1, 1};
    const float tenth[] = {0.1f};
    hatch_set(5, tenth, 1, 0);
    hatch_set(6, tenth, 1, 90);
    hatch_draw(xs, ys, 4, 5);
    const Log horizontal = monitor1();
    ASSERT_EQ(horizontal.size(), 18u);
    EXPECT_EQ(horizontal[0], "m1 3 0 0.1");
    EXPECT_EQ(horizontal[1], "m1 2 1 0.1");
    EXPECT_EQ(horizontal[17], "m1 2 1 0.9");
    clear_log();
    hatch_draw(xs, ys, 4, 6);
    const auto m1 = monitor1_calls();
    ASSERT_EQ(m1.size(), 18u);
    EXPECT_NEAR(m1[0].x, 0.9, 1e-5);
    EXPECT_NEAR(m1[17].x, 0.1, 1e-5);
    for (std::size_t i = 0; i < m1.size(); i += 2) {
        EXPECT_NEAR(m1[i].x, m1[i + 1].x, 1e-5);
        EXPECT_NEAR(std::abs(m1[i].y - m1[i + 1].y), 1.0, 1e-5);
    }
}

TEST_F(Figures, HatchSpacingCycle) {
    const float xs[] = {0, 1, 1, 0}, ys[] = {0, 0, 1.95f, 1.95f};
    const float spaces[] = {0.2f, 0.1f};
    hatch(xs, ys, 4, spaces, 2, 0);
    const float expected[] = {0.2f, 0.4f, 0.5f, 0.7f, 0.8f, 1.0f, 1.1f, 1.3f, 1.4f, 1.6f, 1.7f, 1.9f};
    const auto lines = monitor1_calls();
    ASSERT_EQ(lines.size(), 24u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(lines[2 * i].y, expected[i], 1e-5) << i;
}

TEST_F(Figures, HatchVerticesOnScanLines) {
    const float quarter[] = {0.25f};
    // A trough touching the line y = 0.5 from above: it counts twice, giving two pieces.
    const float tx[] = {0, 2, 2, 1, 0}, ty[] = {0, 0, 1, 0.5f, 1};
    hatch(tx, ty, 5, quarter, 1, 0);
    Log at_half;
    for (const auto& c : device.calls)
        if (c.kind == RecordedCall::Kind::Monitor && c.y == 0.5f) at_half.push_back(format_call(c));
    EXPECT_EQ(at_half, (Log{"m1 3 0 0.5", "m1 2 1 0.5", "m1 3 1 0.5", "m1 2 2 0.5"}));
    // Passing through a vertex: counted once, one line.
    clear_log();
    const float sx[] = {0, 2, 0}, sy[] = {0, 0.5f, 1};
    hatch(sx, sy, 3, quarter, 1, 0);
    at_half.clear();
    for (const auto& c : device.calls)
        if (c.kind == RecordedCall::Kind::Monitor && c.y == 0.5f) at_half.push_back(format_call(c));
    EXPECT_EQ(at_half, (Log{"m1 3 0 0.5", "m1 2 2 0.5"}));
    // Two distinct points close to a triangle of no area: nothing.
    clear_log();
    const float px[] = {0, 1}, py[] = {0, 1};
    hatch(px, py, 2, quarter, 1, 0);
    EXPECT_EQ(log(), Log{});
}

TEST_F(Figures, HatchTableAndRefusals) {
    const float xs[2000] = {}, ys[2000] = {};
    const float spaces[11] = {0.3f, 0.4f, 0.5f};
    testing::internal::CaptureStdout();
    hatch_draw(xs, ys, 2000, 11);
    hatch_draw(xs, ys, 0, 3);
    hatch_set(3, spaces, 0, 45);
    hatch_set(0, spaces, 11, 45);
    hatch_scale(-1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " *** ERROR in HATCH_DRAW:  IHATCH > 10\n"
              " *** ERROR in HATCH_DRAW:  NVERT < 1\n"
              " *** ERROR in HATCH_SET:  NSPACE < 1\n"
              " *** ERROR in HATCH_SET:  NSPACE > 10\n"
              " *** ERROR in HATCH_SCALE:  IHATCH < 0\n");
    hatch_set(2, spaces, 3, 10);
    hatch_set(2, spaces + 2, 1, 30);
    float got[10] = {};
    int n = 0;
    float angle = 0;
    hatch_get(2, got, n, angle);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(angle, 30.0f);
    EXPECT_EQ(got[0], 0.5f);
    EXPECT_EQ(got[1], 0.4f);  // older spacings stay
    EXPECT_EQ(got[2], 0.5f);
    const float nine[] = {0.2f, 0.1f};
    hatch_set(9, nine, 2, 45);
    hatch_scale(0, 2.54f);
    hatch_get(9, got, n, angle);
    EXPECT_FLOAT_EQ(got[0], 0.508f);
    EXPECT_FLOAT_EQ(got[1], 0.254f);
    EXPECT_EQ(angle, 45.0f);
    float xc = 0, yc = 0;
    EXPECT_TRUE(segment_crossh(0, 0, 0, 2, -1, 1, 1, xc, yc));
    EXPECT_EQ(xc, 0.0f);
    EXPECT_EQ(yc, 1.0f);
    EXPECT_FALSE(segment_crossh(0, 1, 2, 1, -1, 1, 1, xc, yc));
}

TEST_F(Figures, MarkerOutlines) {
    vexel_symbol(0, 0, 2, 1, 0, 10, 1);
    EXPECT_EQ(monitor1(), (Log{"m1 3 1 -1", "m1 2 1 1", "m1 2 -1 1", "m1 2 -1 -1", "m1 2 1 -1"}));
    clear_log();
    vexel_symbol(0, 0, 2, 0, 1, 10, 1);
    EXPECT_EQ(monitor1(), (Log{"m1 3 1 1", "m1 2 -1 1", "m1 2 -1 -1", "m1 2 1 -1", "m1 2 1 1"}));
    clear_log();
    vexel_symbol(0, 0, 1, 1, 0, 10, 17);
    ASSERT_EQ(monitor1().size(), 5u);
    EXPECT_EQ(monitor1()[0], "m1 3 0 0");
    EXPECT_NEAR(monitor1_calls()[2].x, -0.0728, 1e-4);
    EXPECT_NEAR(monitor1_calls()[3].y, 0.8, 1e-6);
    for (int n : {0, 19}) {
        clear_log();
        vexel_symbol(0, 0, 1, 1, 0, 10, n);
        EXPECT_EQ(log(), Log{}) << n;
    }
}

TEST_F(Figures, FilledMarkersAndCircles) {
    vexel_symbol(0, 0, 1, 1, 0, 10, 8);
    std::vector<float> sides;
    for (const auto& c : monitor1_calls())
        if (c.ipen == 3) sides.push_back(2 * c.x);
    ASSERT_EQ(sides.size(), 10u);
    EXPECT_NEAR(sides.front(), 1.0, 1e-6);
    EXPECT_NEAR(sides.back(), 0.1, 1e-5);
    clear_log();
    vexel_symbol(3, 4, 2, 0.5f, 0.8f, 10, 12);
    const Log circle = monitor1();
    ASSERT_EQ(circle.size(), 21u);
    EXPECT_EQ(circle.front(), "m1 3 4 4");
    EXPECT_EQ(circle.back(), "m1 2 4 4");
}

TEST_F(Figures, StrokeAlphabet) {
    symbol(0, 0, 7, "AB", 0, 2);
    const Log ab = monitor1();
    EXPECT_EQ(ab.front(), "m1 3 4 0");  // A starts at its lower right
    EXPECT_EQ(ab.back(), "m1 3 12 0");
    EXPECT_NE(std::find(ab.begin(), ab.end(), "m1 3 10 1"), ab.end());  // B's first point, 6 units on
    for (const auto& c : monitor1_calls()) {
        if (c.x > 5.0f) break;
        EXPECT_GE(c.x, 0.0f);
        EXPECT_LE(c.y, 7.0f);
    }
    for (int n : {-1, -9}) {
        clear_log();
        symbol(10, 10, 4, "", 0, n);
        EXPECT_EQ(monitor1(), (Log{"m1 3 12 12", "m1 2 8 12", "m1 2 8 8", "m1 2 12 8", "m1 2 12 12", "m1 3 10 10"}));
    }
    clear_log();
    symbol(0, 0, 7, " !", 0, 2);
    EXPECT_EQ(monitor1(), (Log{"m1 3 6 0", "m1 3 12 0"}));
    clear_log();
    symbol(0, 0, 0, "A", 0, 1);
    EXPECT_EQ(monitor1(), (Log{"m1 3 0 0", "m1 2 0 0", "m1 3 0 0"}));
    clear_log();
    symbol(0, 0, 7, "A", 0, 5);  // n is cut to the text
    EXPECT_EQ(monitor1().back(), "m1 3 6 0");
}

TEST_F(Figures, HatchOfAnAreaTooFarOutForFourByteScanLines) {
    // A square of 2E7 about the page (-100..100): the spacing 0.3 cannot move a 4-byte scan
    // line at 1E7, so the lines lie at the exact sums of it from the square's bottom, across
    // the whole page. In units of 2^-25, 0.3f is 10066330.
    const float xs[] = {-1e7f, 1e7f, 1e7f, -1e7f}, ys[] = {-1e7f, -1e7f, 1e7f, 1e7f};
    const float spacing[] = {0.3f};
    hatch(xs, ys, 4, spacing, 1, 0);
    std::vector<float> expected;
    const long long bottom = -10'000'000LL << 25, step = 10066330;
    for (long long h = bottom + (9'999'900LL << 25) / step * step; h < (100LL << 25); h += step) {
        const auto y = static_cast<float>(std::ldexp(static_cast<double>(h), -25));
        if (y >= -100.0f) expected.push_back(y);
    }
    const auto strokes = monitor1_calls();
    ASSERT_EQ(strokes.size(), 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(strokes[2 * i].y, expected[i]) << i;
        EXPECT_EQ(strokes[2 * i].x, -100.0f) << i;
        EXPECT_EQ(strokes[2 * i + 1].x, 100.0f) << i;
    }

    // A square of 6E38 hatched at 45 degrees: the page is crossed by slanted lines, the
    // spacing apart.
    clear_log();
    const float huge_x[] = {-3e38f, 3e38f, 3e38f, -3e38f}, huge_y[] = {-3e38f, -3e38f, 3e38f, 3e38f};
    const float wide[] = {10.0f};
    hatch(huge_x, huge_y, 4, wide, 1, 45);
    const auto slanted = monitor1_calls();
    ASSERT_GE(slanted.size(), 2u * 25);
    ASSERT_LE(slanted.size(), 2u * 30);
    for (std::size_t i = 0; i < slanted.size(); i += 2) {
        const double dx = slanted[i + 1].x - slanted[i].x, dy = slanted[i + 1].y - slanted[i].y;
        EXPECT_NEAR(dx, dy, 1e-3) << i;
        if (i < 2) continue;
        const double apart = (slanted[i].y - slanted[i].x) - (slanted[i - 2].y - slanted[i - 2].x);
        EXPECT_NEAR(std::abs(apart), 10 * std::sqrt(2.0), 1e-3) << i;
    }
}
