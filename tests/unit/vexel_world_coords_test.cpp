// World and plot coordinates: linear, logarithmic and refused axes, and conversions with
// the parameters of the last load.
#include "core/world_coords.h"

#include <gtest/gtest.h>

namespace {

// Loads one set of axis parameters at a time and converts points with it, mode -1 from world to
// plot and -2 back. The load replaces what later conversions use, so each test loads before it
// converts. These axes map 0..10 to 2..12 and 0..5 to 1..11, so (5, 2.5) becomes (2 + 5, 1 + 2.5 *
// 2) = (7, 6).
AxisAttributes linear() { return {0, 10, 0, 5, 0, 0, 0, 90, 2, 1, 12, 11}; }

}  // namespace

TEST(VexelWorldCoords, LinearAxesBothWays) {
    load_axis_parameters(linear());
    float x = 0, y = 0;
    ASSERT_EQ(vexel_convert(5, 2.5f, x, y, -1), 0);
    EXPECT_FLOAT_EQ(x, 7.0f);  // cos 90 is exactly 0: a pure scaling along each axis
    EXPECT_FLOAT_EQ(y, 6.0f);
    ASSERT_EQ(vexel_convert(7, 6, x, y, -2), 0);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 2.5f);
    EXPECT_EQ(vexel_convert(7, 6, x, y, -3), 1);
}

TEST(VexelWorldCoords, LogarithmicAxes) {
    // A negative base must give the same axis as the positive one.
    for (float base : {10.0f, -10.0f}) {
        AxisAttributes a = linear();
        a.xmin = 0, a.xmax = 3, a.xlaxis = 0, a.xuaxis = 3, a.xlog = base;
        load_axis_parameters(a);
        float x = 0, y = 0;
        ASSERT_EQ(vexel_convert(100, 0, x, y, -1), 0);
        EXPECT_NEAR(x, 2.0f, 1e-5) << base;
        // Zero and negative values have no logarithm; they are placed at exponent -36 instead of
        // failing.
        for (float low : {0.0f, -5.0f}) {
            ASSERT_EQ(vexel_convert(low, 0, x, y, -1), 0);
            EXPECT_NEAR(x, -36.0f, 1e-4);
        }
        ASSERT_EQ(vexel_convert(2, 1, x, y, -2), 0);
        EXPECT_NEAR(x, 100.0f, 1e-3);
    }
    AxisAttributes a = linear();
    a.xlog = 1;  // no logarithm
    load_axis_parameters(a);
    float x = 0, y = 0;
    ASSERT_EQ(vexel_convert(5, 0, x, y, -1), 0);
    EXPECT_FLOAT_EQ(x, 7.0f);
}

TEST(VexelWorldCoords, EmptyRangesAndParallelAxesAreRefused) {
    AxisAttributes flat = linear();
    flat.xmax = flat.xmin;
    AxisAttributes parallel = linear();
    // Both axes now point the same way, so a plot point no longer determines one world point.
    parallel.yaxisa = 0;
    for (const AxisAttributes& a : {flat, parallel}) {
        load_axis_parameters(a);
        // The outputs start at -7 to show that a refused conversion leaves them untouched.
        float x = -7, y = -7;
        EXPECT_EQ(vexel_convert(1, 1, x, y, -1), 1);
        EXPECT_EQ(vexel_convert(1, 1, x, y, -2), 1);
        EXPECT_EQ(x, -7.0f);
        EXPECT_EQ(y, -7.0f);
    }
}
