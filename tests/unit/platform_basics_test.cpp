// The fixed-width text type and the checked double-to-integer conversion.
#include "platform/fixed_text.h"
#include "platform/int_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Pins down the edge cases of two helpers with literal inputs: text cut or blank-padded to a fixed
// width, and number conversions that refuse or clamp what does not fit. The checked forms return 0
// or 1 and write through their second argument, while the saturated forms return the clamped
// value. The rounding test takes saturated_int of std::round as its reference, so it relies on the
// saturation cases holding.
TEST(FixedText, CutsPadsAndComparesOverFullWidth) {
    FixedText<6> t("abcdefgh");
    EXPECT_EQ(t.view(), "abcdef");
    t = "ab";
    EXPECT_EQ(t.view(), "ab    ");
    EXPECT_EQ(t.lensig(), 2u);
    EXPECT_TRUE(t == "ab");
    EXPECT_TRUE(t == "ab  ");
    EXPECT_FALSE(t == "abc");
    FixedText<6> blank;
    EXPECT_EQ(blank.lensig(), 0u);
}

TEST(IntConv, TruncatesTowardZeroAndRefusesWhatDoesNotFit) {
    struct Case { double x; int status; int value; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit applies after truncation: 2147483647.9 becomes 2147483647 and fits, 2147483648.0
    // does not.
    const Case cases[] = {
        {2.7, 0, 2}, {-2.7, 0, -2}, {2147483647.9, 0, 2147483647}, {-2147483648.9, 0, -2147483647 - 1},
        {2147483648.0, 1, 0}, {-2147483649.0, 1, 0}, {nan, 1, 0}, {INFINITY, 1, 0},
    };
    for (const Case& c : cases) {
        int out = 0;
        EXPECT_EQ(checked_int(c.x, out), c.status) << c.x;
        if (c.status == 0) {
            EXPECT_EQ(out, c.value) << c.x;
        }
    }
    EXPECT_EQ(saturated_int(1e300), 2147483647);
    EXPECT_EQ(saturated_int(-1e300), -2147483647);  // never INT_MIN: its negation is defined
    EXPECT_EQ(saturated_int(-2147483648.0), -2147483647);
    EXPECT_EQ(saturated_int(nan), 0);
}

TEST(IntConv, NarrowingRefusesOrSaturatesWhatDoesNotFit) {
    std::int16_t small = 7;
    EXPECT_EQ(checked_narrow(std::int64_t{32767}, small), 0);
    EXPECT_EQ(small, 32767);
    EXPECT_EQ(checked_narrow(33000, small), 1);  // would wrap to -32536
    // Still the 32767 stored above, so a refusal leaves the target untouched.
    EXPECT_EQ(small, 32767);
    EXPECT_EQ(checked_narrow(-32769, small), 1);
    std::int32_t index = 0;
    EXPECT_EQ(checked_narrow(std::size_t{70000}, index), 0);
    EXPECT_EQ(index, 70000);
    EXPECT_EQ(checked_narrow(std::int64_t{1} << 31, index), 1);
    std::uint32_t count = 0;
    // A plain cast would turn -1 into 4294967295, so the sign has to be checked too.
    EXPECT_EQ(checked_narrow(-1, count), 1);
    EXPECT_EQ(saturated_narrow<std::int32_t>(std::size_t{1} << 40), 2147483647);
    EXPECT_EQ(saturated_narrow<std::int16_t>(-100000), -32767);
    EXPECT_EQ(saturated_narrow<std::int32_t>(std::int64_t{-2147483647} - 1), -2147483647);
    EXPECT_EQ(saturated_narrow<std::int16_t>(-5), -5);
}

TEST(IntConv, RoundsHalvesAwayFromZeroLikeTheLibrary) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.49999999999999994 catches rounding done by adding 0.5 and truncating: that sum rounds up
    // to 1.0, while std::round gives 0.
    const double cases[] = {0.0, -0.0, 0.49999999999999994, 0.5, -0.5, 1.5, 2.5, -2.5, -2.4999999, 3276.4999,
                            1e-300, -7.5, 2147483646.5, 2147483647.4, 2147483647.5, 2147483648.0,
                            -2147483647.5, -2147483648.4, -2147483648.5, -2147483649.0, 1e300, -1e300,
                            INFINITY, -INFINITY, nan, 4503599627370495.5, 8388607.5f};
    for (double x : cases) EXPECT_EQ(rounded_int(x), saturated_int(std::round(x))) << x;
    // Every float coordinate a plot can have near the page: a sweep over quarter steps.
    for (float v = -5000.0f; v <= 5000.0f; v += 0.125f) {
        // Steps of 0.125 are exact in a float over this range, so the sweep hits each half
        // exactly.
        const double x = static_cast<double>(v);
        ASSERT_EQ(rounded_int(x), saturated_int(std::round(x))) << x;
    }
}
