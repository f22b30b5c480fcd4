// The fixed-width text type and the checked double-to-integer conversion.
#include "platform/fixed_text.h"
#include "platform/int_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    EXPECT_EQ(saturated_int(-1e300), -2147483647 - 1);
    EXPECT_EQ(saturated_int(nan), 0);
}
