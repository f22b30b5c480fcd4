// Nice scales: the rounded limits of scale1, its empty-range widening and refusals, and the
// number formats fnice chooses with and without a width limit.
#include "core/nice_scales.h"

#include "platform/recio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Returns what f prints, whether it writes through the recio unit or through stdio. Both buffers
// are emptied before the capture, so text left by earlier code stays out of the result, and again
// after f, so its last line is inside. f must not capture stdout itself, as googletest allows one
// capture at a time.
template <class F>
std::string stdout_of(F&& f) {
    (void)recio::flush_unit(recio::kStdout);
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    (void)recio::flush_unit(recio::kStdout);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

// The interval count is a request, not a promise: -3..7 with 5 asks for steps of 10 / 5 = 2, and
// limits on multiples of 2 give -4..8, which is six steps. For 0..97 the raw step 19.4 becomes 20
// and the upper limit 100.
TEST(VexelNiceScales, Scale1RoundsToNiceLimits) {
    struct Case { float xmin, xmax; int n; float lo, hi, inc, wmin, wmax; };
    const Case cases[] = {
        {0, 10, 5, 0, 10, 2, 0, 10},
        {-3, 7, 5, -4, 8, 2, -3, 7},
        {0, 97, 5, 0, 100, 20, 0, 97},
        {0.1f, 0.9f, 5, 0, 1, 0.2f, 0.1f, 0.9f},
        {0, 0, 5, -1, 1, 0.5f, -1, 1},   // empty range widened in the caller's variables
        {3, 3, 5, 0, 6, 1, 0, 6},
        {-2, -2, 5, -4, 0, 1, -4, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at 99, which no case expects, so one left unset shows up as a failure.
        float xmin = c.xmin, xmax = c.xmax, lo = 99, hi = 99, inc = 99;
        scale1(xmin, xmax, c.n, lo, hi, inc);
        EXPECT_FLOAT_EQ(lo, c.lo) << c.xmin << ".." << c.xmax;
        EXPECT_FLOAT_EQ(hi, c.hi) << c.xmin << ".." << c.xmax;
        EXPECT_FLOAT_EQ(inc, c.inc) << c.xmin << ".." << c.xmax;
        // The caller's range is compared exactly: a non-empty range must come back unchanged,
        // while an empty one holds the widened limits, such as 0..6 for 3..3.
        EXPECT_EQ(xmin, c.wmin);
        EXPECT_EQ(xmax, c.wmax);
    }
}

// A bad count is reported even when the limits are equal, so 2..2 with -1 gives the count message
// and is not widened. Infinite and NaN limits are refused without a message.
TEST(VexelNiceScales, Scale1RefusesAndLeavesOutputsUntouched) {
    struct Case { float xmin, xmax; int n; const char* line; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 10, 0, " *** SCALE1 *** Requested number of intervals <= 0.\n"},
        {2, 1, 5, " *** SCALE1 *** Minimum > maximum\n"},
        {2, 2, -1, " *** SCALE1 *** Requested number of intervals <= 0.\n"},
        {0, inf, 5, ""},
        {std::nanf(""), 1, 5, ""},
    };
    for (const Case& c : cases) {
        // Three different start values also reveal outputs that were exchanged.
        float xmin = c.xmin, xmax = c.xmax, lo = 7, hi = 8, inc = 9;
        EXPECT_EQ(stdout_of([&] { scale1(xmin, xmax, c.n, lo, hi, inc); }), c.line);
        EXPECT_EQ(lo, 7);
        EXPECT_EQ(hi, 8);
        EXPECT_EQ(inc, 9);
    }
}

// A negative nwid limits the width and 0 leaves it free. An ndec of -1 means whole numbers without
// a point, while 0 keeps the point, so 10 takes width 2 or 3. With at most five characters 100000
// does not fit, so it is shown as 10 with power 4; without a limit it stays six wide with power 0.
TEST(VexelNiceScales, FniceChoosesWidthDecimalsAndPower) {
    struct Case { float xmin, xmax, xinc; int nwid, ndec; int width, decimals, power; };
    const Case cases[] = {
        {0, 10, 2, -5, -1, 2, -1, 0},
        {0, 10, 2, -5, 0, 3, 0, 0},
        {0, 1, 0.2f, 0, 0, 3, 1, 0},
        {0, 1, 0.25f, 0, 0, 4, 2, 0},
        {0.01f, 0.05f, 0.01f, 0, 0, 3, 2, 0},
        {-0.002f, 0.004f, 0.001f, 0, 0, 5, 3, 0},
        {-5, 5, 1, 0, -1, 2, -1, 0},
        {0, 100000, 20000, -5, -1, 2, -1, 4},
        {0, 100000, 20000, 0, -1, 6, -1, 0},
        {0, 1000, 200, -3, -1, 2, -1, 2},
        {0, 10, 0, 0, -1, 2, -1, 0},  // a zero increment counts as 1
    };
    for (const Case& c : cases) {
        // Width and decimals are both request and answer, so each case needs fresh copies; the
        // power is purely an answer, and 77 proves it is written.
        int nwid = c.nwid, ndec = c.ndec, ipow = 77;
        fnice(c.xmin, c.xmax, c.xinc, nwid, ndec, ipow);
        EXPECT_EQ(nwid, c.width) << c.xmin << ".." << c.xmax << " by " << c.xinc;
        EXPECT_EQ(ndec, c.decimals) << c.xmin << ".." << c.xmax << " by " << c.xinc;
        EXPECT_EQ(ipow, c.power) << c.xmin << ".." << c.xmax << " by " << c.xinc;
    }
}

TEST(VexelNiceScales, FniceIgnoresNonFiniteArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float inc : {inf, -inf, std::nanf("")}) {
        int nwid = -5, ndec = 3, ipow = 7;
        fnice(0, 10, inc, nwid, ndec, ipow);
        EXPECT_EQ(nwid, -5);
        EXPECT_EQ(ndec, 3);
        EXPECT_EQ(ipow, 7);
    }
    // Extreme but finite ranges end and give a bounded width.
    int nwid = 0, ndec = 0, ipow = 0;
    // The range divided by the increment is about 3e68, beyond what a float can hold, so the
    // choice of digits must not depend on that quotient being finite.
    fnice(0, 3e38f, 1e-30f, nwid, ndec, ipow);
    EXPECT_GT(nwid, 0);
}
