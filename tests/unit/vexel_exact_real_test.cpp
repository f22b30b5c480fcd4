// Exact fixed-point sums: what they hold, sums far beyond the reach of a rounded one, the
// remainder by whole multiples, and rounding to the nearest 8-byte and 4-byte real.
#include "core/exact_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

ExactReal exact(double v) {
    ExactReal e;
    EXPECT_TRUE(ExactReal::of(v, e)) << v;
    return e;
}

}  // namespace

TEST(ExactReal, HoldsWhatItCanAndRefusesTheRest) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double v : {inf, -inf, std::nan(""), std::ldexp(1.0, 190), std::ldexp(1.0, -321), 1e300}) {
        ExactReal e = exact(7.0);
        EXPECT_FALSE(ExactReal::of(v, e)) << v;
        EXPECT_EQ(e.to_double(), 7.0);  // left as it was
    }
    for (const double v : {0.0, 1.0, -2.5, 3.4e38, -1e-45, std::ldexp(1.0, -320), std::ldexp(1.0, 189) * 1.5,
                           0.1, -1e38 / 3}) {
        EXPECT_EQ(exact(v).to_double(), v) << v;
        EXPECT_EQ(exact(v).negative(), v < 0.0) << v;
    }
}

TEST(ExactReal, SumsKeepEveryBit) {
    // What a rounded sum loses beside 1e38 comes back whole.
    const ExactReal big = exact(1e38), small = exact(0.05f);
    EXPECT_EQ((big + small - big).to_float(), 0.05f);
    EXPECT_EQ((small - big + big).to_double(), double{0.05f});
    EXPECT_TRUE(big - small < big);
    EXPECT_TRUE(exact(-3.0) < exact(-2.0));
    EXPECT_EQ(exact(-3.0).compare(exact(-3.0)), 0);
    // Ten thousand steps of a spacing from -3e6, as the exact sum has them.
    ExactReal h = exact(-3e6f);
    for (int k = 0; k < 10000; ++k) h += small;
    EXPECT_EQ(h.to_double(), -3e6 + 10000 * double{0.05f});
}

TEST(ExactReal, RemainderOfWholeMultiples) {
    struct Case {
        double a, p, expected;
    };
    // The spacing 0.3f is 10066330 units of 2^-25: the remainders follow in whole units.
    const double unit = std::ldexp(1.0, -25);
    const Case cases[] = {
        {10.0, 3.0, 1.0},
        {9.0, 3.0, 0.0},
        {2.0, 3.0, 2.0},
        {0.0, 0.5, 0.0},
        {1e7, double{0.3f}, static_cast<double>((10'000'000LL << 25) % 10066330) * unit},
        {std::ldexp(1.0, 120), 0.75, std::fmod(std::ldexp(1.0, 120), 0.75)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExactReal::remainder(exact(c.a), exact(c.p)).to_double(), c.expected) << c.a << " by " << c.p;
    }
}

TEST(ExactReal, RoundsToTheNearestTiesToEven) {
    struct Case {
        double sum_of[3];
        float as_float;
        double as_double;
    };
    const double e24 = std::ldexp(1.0, -24), e60 = std::ldexp(1.0, -60), e53 = std::ldexp(1.0, -53);
    const Case cases[] = {
        {{1.0, e24, 0.0}, 1.0f, 1.0 + e24},                                            // tie: to even
        {{1.0, e24, e60}, std::nextafter(1.0f, 2.0f), 1.0 + e24},                      // past the tie: up
        {{1.0, 3 * e24, 0.0}, 1.0f + 4 * static_cast<float>(e24), 1.0 + 3 * e24},      // tie: to even, up
        {{1.0, e53, e53 * e53}, 1.0f, 1.0 + 2 * e53},                                  // 8-byte: past the tie
        {{-1.0, -e24, -e60}, -std::nextafter(1.0f, 2.0f), -1.0 - e24},                 // negative alike
        {{1e38, -1e38, 1e-40}, 1e-40f, 1e-40},
    };
    for (const Case& c : cases) {
        const ExactReal s = exact(c.sum_of[0]) + exact(c.sum_of[1]) + exact(c.sum_of[2]);
        EXPECT_EQ(s.to_float(), c.as_float) << c.sum_of[0] << " + " << c.sum_of[1] << " + " << c.sum_of[2];
        EXPECT_EQ(s.to_double(), c.as_double) << c.sum_of[0] << " + " << c.sum_of[1] << " + " << c.sum_of[2];
    }
}
