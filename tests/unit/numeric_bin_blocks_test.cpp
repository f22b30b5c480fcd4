// BIN\NBINS counting a long vector a block at a time on the workers gives the counts that
// counting one value at a time gives: values on the edges, outside the range (clamped or
// discarded), NaN and infinities included. Runs under ThreadSanitizer too.
#include "store_test_support.h"

#include "eval/worker_pool.h"
#include "numeric/numeric_commands.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using store_test::data;
using store_test::put_vector;
using store_test::run_line;

class BinBlocks : public store_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        worker_pool::follow_load = false;
    }
    void TearDown() override {
        worker_pool::follow_load = true;
        StoreTest::TearDown();
    }
};

// The counts of values over nbins bins of [lo, hi], one value at a time as BIN's rule says.
std::vector<double> expected_counts(const std::vector<double>& x, int nbins, double lo, double hi, bool discard) {
    std::vector<double> c(static_cast<std::size_t>(nbins), 0.0);
    const double binc = (hi - lo) / nbins;
    for (double v : x) {
        if (discard && !(lo <= v && v <= hi)) continue;
        const double q = (v - lo) / binc;
        if (std::isnan(q)) continue;
        const double top = nbins - 1;
        c[static_cast<std::size_t>(q < 0.0 ? 0.0 : (q > top ? top : q))] += 1.0;
    }
    return c;
}

TEST_F(BinBlocks, CountsOfALongVectorAreThoseOfOneValueAtATime) {
    // Long enough for many blocks; the last block is short.
    constexpr int n = 1'000'003;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::fmod(i * 0.618033988749895, 1.3) - 0.15;
    x[7] = std::numeric_limits<double>::quiet_NaN();
    x[70'000] = std::numeric_limits<double>::infinity();
    x[700'000] = -std::numeric_limits<double>::infinity();
    x[n - 1] = 1.0;  // the top edge
    x[n - 2] = 0.0;  // the bottom edge
    ASSERT_EQ(put_vector("X", x), 0);
    struct Case {
        const char* line;
        int nbins;
        bool discard;
    };
    const Case cases[] = {
        {"BIN\\NBINS X B C 100 0 1", 100, false},
        {"BIN\\NBINS\\DISCARD X B C 100 0 1", 100, true},
        {"BIN\\NBINS X B C 4096 0 1", 4096, false},
        {"BIN\\NBINS X B C 5000 0 1", 5000, false},  // more bins than the blocks take
    };
    for (const Case& c : cases) {
        (void)run_line(c.line, bin);
        EXPECT_EQ(data("C"), expected_counts(x, c.nbins, 0.0, 1.0, c.discard)) << c.line;
    }
}

}  // namespace
