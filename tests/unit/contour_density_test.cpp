// DENSITY's shared pieces: the pixel grids of the screen and a PostScript file, the axis
// range on logarithmic axes, the value range, the colour bands and the random dots.
#include "vexel_test_support.h"

#include "contour/density_frame.h"
#include "contour/density_renderers.h"
#include "contour/pixel_extent.h"
#include "core/attributes.h"
#include "devices/x11_window.h"
#include "interp/settings.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

class DensityGrids : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        saved_units_ = miscellaneous.units;
        saved_postres_ = miscellaneous.postres;
        saved_xvst_ = xvst_var;
    }
    void TearDown() override {
        miscellaneous.units = saved_units_;
        miscellaneous.postres = saved_postres_;
        xvst_var = saved_xvst_;
        RecordingFixture::TearDown();
    }
    FixedText<2> saved_units_;
    std::int32_t saved_postres_ = 0;
    XvstVar saved_xvst_{};
};

TEST_F(DensityGrids, X11WindowCountsItsPixelsAndPostresZeroKeepsOnePixel) {
    hardcopyrange = {0, 20, 0, 15, 1};
    plotmonitor.imonitor = 18;  // the window spans 0..1 across and 0..0.75 up
    monitorrange.xminm = 0;
    monitorrange.xmaxm = 1;
    monitorrange.yminm = 0;
    monitorrange.ymaxm = 0.75f;
    xvst_var.xvst_width = 800;
    xvst_var.xvst_height = 600;
    plotmonitor2.imonitor2 = 14;
    miscellaneous.units = "CM";
    miscellaneous.postres = 0;
    PixelGrid s, p, b;
    pixel_extent(0, 20, 0, 15, s, p, b);
    EXPECT_FLOAT_EQ(s.xinc, 20.0f / 800);
    EXPECT_FLOAT_EQ(s.yinc, 15.0f / 600);
    EXPECT_EQ(s.nxmax, 801);
    // POSTRES 0: the whole page one pixel of the plot file, never a division by zero
    EXPECT_FLOAT_EQ(p.xinc, 20.0f);
    EXPECT_FLOAT_EQ(p.yinc, 15.0f);
    EXPECT_EQ(p.nxmin, 1);
    EXPECT_EQ(p.nxmax, 2);
}

// The axis attributes it changes, put back afterwards.
class DensityAxes : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t k = 0; k < names_.size(); ++k) saved_[k] = getnam(names_[k]);
    }
    void TearDown() override {
        for (std::size_t k = 0; k < names_.size(); ++k) (void)setnam(names_[k], saved_[k]);
    }
    static constexpr std::array<const char*, 6> names_{"XLOG", "XMIN", "XMAX", "YLOG", "YMIN", "YMAX"};
    std::array<float, 6> saved_{};
};

TEST_F(DensityAxes, LogarithmicAxesHoldExponentsOfEitherSignedBase) {
    (void)setnam("YLOG", 0.0f);
    (void)setnam("YMIN", -1.0f);
    (void)setnam("YMAX", 3.0f);
    for (const float base : {10.0f, -10.0f}) {
        (void)setnam("XLOG", base);
        (void)setnam("XMIN", 0.0f);
        (void)setnam("XMAX", 2.0f);
        const DensityAxisRange r = density_axis_range();
        EXPECT_FLOAT_EQ(r.xmin, 1.0f) << base;
        EXPECT_FLOAT_EQ(r.xmax, 100.0f) << base;
        EXPECT_FLOAT_EQ(r.ymin, -1.0f);  // a linear axis as it stands
        EXPECT_FLOAT_EQ(r.ymax, 3.0f);
    }
}

TEST(DensityValueRange, HugeNegativesNeverTheMinimumAndNonFiniteValuesSkipped) {
    // 2 rows by 3 columns, stored by columns
    const std::vector<double> a{-1.0e30, 4.0, -2.0e31, NAN, 2.0, INFINITY};
    std::vector<double> rows(2, 0.0), cols(3, 0.0);
    double amin = 0.0, amax = 0.0;
    density_value_range(a.data(), 2, 1, 3, 1, 2, rows.data(), cols.data(), amin, amax);
    EXPECT_EQ(amin, 2.0);
    EXPECT_EQ(amax, 4.0);
    EXPECT_EQ(rows[0], -1.0e30 - 2.0e31 + 2.0);  // the huge values still count in the sums
    EXPECT_EQ(rows[1], 4.0);
    EXPECT_EQ(cols[1], -2.0e31);
    EXPECT_EQ(cols[2], 2.0);
    // A window with no finite value leaves the minimum above the maximum
    density_value_range(a.data(), 2, 3, 3, 2, 2, nullptr, nullptr, amin, amax);
    EXPECT_GT(amin, amax);
}

TEST(DensityColours, BandBoundariesAndTheWrapAboveTheScale) {
    const int levels = 9;
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(colour_band(k / 8.0, levels), k) << k;          // a boundary takes band k
        EXPECT_EQ(colour_band((k - 0.5) / 8.0, levels), k) << k;  // the band's middle
    }
    EXPECT_EQ(colour_band(0.0, levels), 1);
    EXPECT_EQ(colour_band(-3.0, levels), 1);
    EXPECT_EQ(colour_band(NAN, levels), 1);
    // Above the top the bands start again: each eighth beyond 1 one band further
    EXPECT_EQ(colour_band(1.1, levels), 1);
    EXPECT_EQ(colour_band(1.2, levels), 2);
    EXPECT_EQ(colour_band(1.0e300, levels), colour_band(1.0e300, levels));  // no overflow
    EXPECT_GE(colour_band(1.0e300, levels), 1);
    EXPECT_LE(colour_band(1.0e300, levels), 8);
}

TEST(DensityRandomDots, AtOrAboveTheTopAlwaysAtOrBelowTheBottomNever) {
    for (int k = 0; k < 1000; ++k) {
        const double r = density_uniform();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        EXPECT_EQ(random_dot_level(1.0, r, 8), 8);
        EXPECT_EQ(random_dot_level(5.0, r, 7), 7);
        EXPECT_LT(random_dot_level(0.0, r, 8), 2);
        EXPECT_LT(random_dot_level(-0.5, r, 8), 2);
    }
    EXPECT_EQ(random_dot_level(0.5, 0.2, 8), 4);  // 0.25 > 0.2: a dot of level 4
    EXPECT_EQ(random_dot_level(0.5, 0.3, 8), 0);
}

TEST(DensityRandomDots, TheirGeneratorLeavesTheSharedOneAlone) {
    std::srand(7);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(7);
    EXPECT_EQ(std::rand(), first);
    for (int k = 0; k < 100; ++k) (void)density_uniform();
    EXPECT_EQ(std::rand(), second);
}

}  // namespace
