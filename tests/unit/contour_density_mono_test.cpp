// The black-and-white density renderers' pieces: the dot pattern of a band, the band of a
// value, the legend band heights, the boundary dots, the error diffusion of a grid and the
// box of one value.
#include "vexel_test_support.h"

#include "contour/density_dither.h"
#include "platform/interrupt.h"
#include "interp/settings.h"
#include "store/pool.h"

#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

TEST(DitherPattern, PositiveStepsAskForMultiplesNegativeOnesForTheRest) {
    struct Case {
        int r, c, i, j;
        bool dot;
    };
    const std::array<Case, 10> cases{{
        {2, 3, 4, 6, true},    {2, 3, 3, 6, false},  {2, 3, 4, 5, false},
        {2, -3, 4, 5, true},   {2, -3, 4, 6, false},  // column not a multiple of 3
        {-2, 3, 3, 3, true},   {-2, 3, 4, 3, false},  // row not a multiple of 2
        {-2, -3, 3, 4, true},  {-2, -3, 3, 6, false},
        {0, 1, 1, 1, false},  // a zero step never dots
    }};
    for (const Case& k : cases)
        EXPECT_EQ(dither_dot(k.r, k.c, k.i, k.j), k.dot) << k.r << " " << k.c << " at " << k.i << "," << k.j;
}

TEST(DitherPattern, TenDefaultBandsRunFromSolidToBlank) {
    const std::array<int, 20> steps{1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 4, 3, 4, 4, 5, 5, 6, 6, 10000, 10000};
    std::array<int, 11> dots{};
    for (int band = 1; band <= 10; ++band) {
        const std::size_t k = static_cast<std::size_t>(10 - band);
        for (int i = 1; i <= 120; ++i)
            for (int j = 1; j <= 120; ++j) dots[static_cast<std::size_t>(band)] += dither_dot(steps[2 * k], steps[2 * k + 1], i, j);
    }
    EXPECT_EQ(dots[10], 120 * 120);  // the top band solid
    EXPECT_EQ(dots[1], 0);           // the lowest blank
    for (std::size_t b = 2; b <= 10; ++b) EXPECT_GT(dots[b], dots[b - 1]) << "band " << b;
}

TEST(DitherBand, AValueOnALevelBelongsToTheBandBelow) {
    const std::array<double, 4> ilev{0.0, 1.0, 2.0, 3.0};
    struct Case {
        double v;
        int band;
    };
    const std::array<Case, 9> cases{{{-5.0, 1}, {0.0, 1}, {0.5, 1}, {1.0, 1}, {1.0000001, 2}, {2.0, 2},
                                     {3.0, 3}, {7.0, 3}, {std::nan(""), 0}}};
    for (const Case& k : cases) EXPECT_EQ(dither_band(ilev.data(), 3, k.v), k.band) << k.v;
    EXPECT_EQ(dither_band(ilev.data(), 3, HUGE_VAL), 0);
}

TEST(DitherLegend, EquallySpacedBandsOrHeightsByShareTruncated) {
    const std::array<double, 4> ilev{0.0, 1.0, 5.0, 10.0};
    EXPECT_EQ(legend_heights(ilev.data(), 3, 100, true), (std::vector<int>{33, 33, 33}));
    EXPECT_EQ(legend_heights(ilev.data(), 3, 99, false), (std::vector<int>{9, 39, 49}));  // 9.9, 39.6, 49.5
}

TEST(DitherBoundaries, DotsWhereTheBandChangesNeverOnTheBorder) {
    // 5 rows by 6 columns, row by row from the bottom: band 2 (dotted or not) in the upper
    // right, band 1 elsewhere, no value (0) in the lower left corner. Every change that
    // touches the border is left out.
    const std::vector<std::int16_t> map{
        0, 1, 1, 2, 2, 2,    // row 1
        1, 1, 1, -2, 2, 2,   // row 2
        1, 1, 2, 2, -2, 2,   // row 3
        1, 1, 1, 2, 2, 2,    // row 4
        2, 2, 2, 2, 2, 2,    // row 5
    };
    std::vector<std::pair<int, int>> dots;
    boundary_dots(map.data(), 5, 6, [&](int i, int j) { dots.emplace_back(i, j); });
    for (const auto& [i, j] : dots) {
        EXPECT_GT(i, 1);
        EXPECT_LT(i, 5);
        EXPECT_GT(j, 1);
        EXPECT_LT(j, 6);
    }
    // The column sweep: (3,3) above band 1; (4,3) back to band 1 above (3,3); row sweep:
    // (2,4), (3,3), (4,4) at the change from band 1 on their left.
    const std::vector<std::pair<int, int>> expected{{3, 3}, {4, 3}, {2, 4}, {3, 3}, {4, 4}};
    EXPECT_EQ(dots, expected);
}

// Diffusion of a grid whose every pixel holds value(i, j); the dots as a picture, top row first.
std::vector<std::string> diffuse(int nrows, int ncols, const std::function<double(int, int)>& value) {
    std::vector<std::string> rows(static_cast<std::size_t>(nrows), std::string(static_cast<std::size_t>(ncols), '.'));
    DiffusionRows work;
    EXPECT_EQ(work.prepare(ncols), 0);
    const bool done = diffuse_grid(
        work, nrows, ncols,
        [&](int i, int j, double& v) {
            v = value(i, j);
            return DiffusionPixel::value;
        },
        [&](int i, int j) { rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = '#'; });
    EXPECT_TRUE(done);
    return rows;
}

TEST(DensityDiffusion, HalfGivesTheCheckerboardAndExactlyHalfDraws) {
    // The first pixel is exactly 0.5: a dot; its error -0.5 keeps its right neighbour blank.
    const std::vector<std::string> expected{"#.#.", ".#.#", "#.#.", ".#.#"};
    EXPECT_EQ(diffuse(4, 4, [](int, int) { return 0.5; }), expected);
}

TEST(DensityDiffusion, ARampGivesADotCountRisingLinearlyAcrossTheColumns) {
    const int nrows = 200, ncols = 101;
    const auto rows = diffuse(nrows, ncols, [&](int, int j) { return (j - 1.0) / (ncols - 1); });
    for (int j = 1; j <= ncols; ++j) {
        int count = 0;
        for (const std::string& r : rows) count += r[static_cast<std::size_t>(j - 1)] == '#';
        EXPECT_NEAR(count, nrows * (j - 1.0) / (ncols - 1), 0.1 * nrows) << "column " << j;
        if (j == 1 || j == ncols) {
            EXPECT_EQ(count, j == 1 ? 0 : nrows);
        }
    }
}

TEST(DensityDiffusion, PixelsOutsidePassNoErrorThoseWithoutADotCountAsZero) {
    // The outside 0.49 would lift the 0.45 beside it to 0.52; the 0.9 that may not be dotted
    // counts as 0 and lifts the last 0.4 to 0.59 (dotted, it would pull it down to 0.44).
    std::string line(4, '.');
    DiffusionRows work;
    ASSERT_EQ(work.prepare(4), 0);
    const std::array<DiffusionPixel, 4> kind{DiffusionPixel::outside, DiffusionPixel::value,
                                             DiffusionPixel::value_without_dot, DiffusionPixel::value};
    const std::array<double, 4> value{0.49, 0.45, 0.9, 0.4};
    ASSERT_TRUE(diffuse_grid(
        work, 1, 4,
        [&](int, int j, double& v) {
            v = value[static_cast<std::size_t>(j - 1)];
            return kind[static_cast<std::size_t>(j - 1)];
        },
        [&](int, int j) { line[static_cast<std::size_t>(j - 1)] = '#'; }));
    EXPECT_EQ(line, "...#");
}

TEST(DensityDiffusion, AnInterruptLeavesNoErrorRowBehind) {
    std::array<std::int32_t, 3> rows{};
    {
        DiffusionRows work;
        ASSERT_EQ(work.prepare(500), 0);
        for (int k = 0; k < 3; ++k) rows[static_cast<std::size_t>(k)] = work.address(k);
        ctrlc.ctrlc_called = 1;
        EXPECT_FALSE(diffuse_grid(
            work, 10, 500,
            [](int, int, double& v) {
                v = 1.0;
                return DiffusionPixel::value;
            },
            [](int, int) {}));
        ctrlc.ctrlc_called = 0;
    }
    // Each row is gone: the pool refuses to delete it again.
    for (std::int32_t a : rows) EXPECT_NE(chsize(a, 504, 0, 8), 0);
}

// The dots of a diffusion, row by row or with the rows worked ahead on another thread, as
// (row, column) in the order drawn; with stop_after a row, an interrupt comes as it is drawn.
std::vector<std::pair<int, int>> diffusion_dots(bool ahead, int nrows, int ncols, int stop_after, bool& done) {
    const auto value = [ncols](int i, int j, double& v) {
        v = 0.5 + 0.5 * std::sin(0.37 * i) * std::cos(0.21 * j);
        if ((i + j) % 17 == 0) return DiffusionPixel::outside;
        return j == ncols / 2 ? DiffusionPixel::value_without_dot : DiffusionPixel::value;
    };
    std::vector<std::pair<int, int>> dots;
    const auto dot = [&](int i, int j) {
        dots.emplace_back(i, j);
        if (i == stop_after) ctrlc.ctrlc_called = 1;
    };
    DiffusionRows work;
    EXPECT_EQ(work.prepare(ncols), 0);
    done = ahead ? diffuse_grid_ahead(work, nrows, ncols, value, dot) : diffuse_grid(work, nrows, ncols, value, dot);
    ctrlc.ctrlc_called = 0;
    return dots;
}

TEST(DensityDiffusionAhead, SameDotsInTheSameOrderAsRowByRow) {
    // Many more rows than the thread may hold, an odd count, a row of one pixel, a grid of
    // one row, and interrupts while a row early on and the last are drawn (the thread
    // diffuses the rows two at a time, side by side).
    struct Case {
        int nrows, ncols, stop_after;
    };
    for (const Case& c : std::array<Case, 6>{
             {{300, 41, 0}, {41, 9, 0}, {50, 1, 0}, {1, 60, 0}, {300, 41, 3}, {40, 41, 40}}}) {
        bool row_by_row = false, ahead = false;
        const auto expected = diffusion_dots(false, c.nrows, c.ncols, c.stop_after, row_by_row);
        EXPECT_EQ(diffusion_dots(true, c.nrows, c.ncols, c.stop_after, ahead), expected) << c.nrows << " x " << c.ncols;
        EXPECT_EQ(ahead, row_by_row) << c.nrows << " x " << c.ncols;
        EXPECT_EQ(ahead, c.stop_after == 0 || c.stop_after == c.nrows);
        EXPECT_FALSE(expected.empty());
    }
}

TEST(DensityDiffusionAhead, AFailureOnTheThreadIsRaisedOnTheCaller) {
    DiffusionRows work;
    ASSERT_EQ(work.prepare(20), 0);
    int last = 0;
    const auto value = [](int i, int, double& v) {
        if (i == 37) throw std::bad_alloc();
        v = 0.3;
        return DiffusionPixel::value;
    };
    EXPECT_THROW((void)diffuse_grid_ahead(work, 100, 20, value, [&](int i, int) { last = i; }), std::bad_alloc);
    EXPECT_LT(last, 37);
}

class DensityBox : public RecordingFixture {
protected:
    int count(int pen) const {
        int n = 0;
        for (const RecordedCall& c : device.calls) n += c.kind == RecordedCall::Kind::Monitor && c.which == 1 && c.ipen == pen;
        return n;
    }
    bool erased() const {
        for (const RecordedCall& c : device.calls)
            if (c.kind == RecordedCall::Kind::Level && c.ipen == 1) return true;
        return false;
    }
    DensBoxStyle style(int ipfill) const {
        DensBoxStyle st;
        st.xside = st.yside = 4.0;
        st.xlaxis = st.ylaxis = 1.0f;
        st.xuaxis = st.yuaxis = 9.0f;
        dens_box_fill(ipfill, st);
        return st;
    }
    // A box of side 80 on the wide page, for the fills.
    DensBoxStyle big(int ipfill) const {
        DensBoxStyle st = style(ipfill);
        st.xside = st.yside = 80.0;
        st.xlaxis = st.ylaxis = -90.0f;
        st.xuaxis = st.yuaxis = 90.0f;
        return st;
    }
};

TEST_F(DensityBox, SidesFollowTheFractionAndAreCutAtTheAxisBox) {
    draw_dens_box(5.0, 5.0, 0.5, style(0));
    std::vector<std::pair<float, float>> corners;
    for (const RecordedCall& c : device.calls)
        if (c.kind == RecordedCall::Kind::Monitor && c.which == 1) corners.emplace_back(c.x, c.y);
    ASSERT_EQ(corners.size(), 5u);
    EXPECT_EQ(corners[0], std::make_pair(4.0f, 4.0f));  // half of 0.5 x 4 either side
    EXPECT_EQ(corners[2], std::make_pair(6.0f, 6.0f));
    device.calls.clear();
    draw_dens_box(8.5, 5.0, 1.0, style(0));
    EXPECT_EQ(count(2), 4);
    float right = 0.0f;
    for (const RecordedCall& c : device.calls)
        if (c.kind == RecordedCall::Kind::Monitor && c.which == 1) right = std::max(right, c.x);
    EXPECT_EQ(right, 9.0f);
    device.calls.clear();
    DensBoxStyle st = style(0);
    st.fmin = 0.6;
    draw_dens_box(5.0, 5.0, 0.5, st);               // below the fractions drawn
    draw_dens_box(5.0, 5.0, std::nan(""), style(0));  // no number
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(DensityBox, FillsHatchDotEraseOrNone) {
    wide_page();
    draw_dens_box(0.0, 0.0, 1.0, big(0));
    const int outline = count(2);
    device.calls.clear();
    draw_dens_box(0.0, 0.0, 1.0, big(3));
    EXPECT_GT(count(2), outline);  // hatch lines
    EXPECT_EQ(count(20), 0);
    device.calls.clear();
    draw_dens_box(0.0, 0.0, 1.0, big(23));
    EXPECT_GT(count(20), 0);
    EXPECT_FALSE(erased());
    device.calls.clear();
    draw_dens_box(0.0, 0.0, 1.0, big(-23));
    EXPECT_GT(count(20), 0);
    EXPECT_TRUE(erased());
    device.calls.clear();
    draw_dens_box(0.0, 0.0, 1.0, big(20));  // a zero row step: the outline alone
    EXPECT_EQ(count(20), 0);
    EXPECT_EQ(count(2), outline);
}

}  // namespace
