// Unit tests of the searching and transform commands where a session cannot look: the
// history a restored vector keeps, and the interrupt paths.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/interrupt.h"
#include "numeric/numeric_commands.h"
#include "store/temp_space.h"
#include "store_test_support.h"

namespace {

class SolverStoreTest : public store_test::StoreTest {};

TEST_F(SolverStoreTest, FzeroGivesTheStartValuesBackWithTheirHistory) {
    ASSERT_EQ(store_test::put_vector("X", {1, 2}), 0);
    // A newly put vector starts with one history line, the base for the counts below.
    ASSERT_EQ(numeric_entry(find_numeric_variable("X")).history_lines, 1);
    // No zero kept, a failed compile, and an interrupt: each gives X back with one more line.
    const std::vector<std::string_view> lines{"FZERO\\NOMES X X*X+1", "FZERO X X+", "FZERO\\NOMES X X*X-2"};
    // X*X+1 has no real zero, yet the command succeeds, so only the first line expects status 0.
    // X*X-2 does have zeros, which leaves the interrupt as the reason for the failure of the
    // third.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool interrupt = i == 2;
        ctrlc.ctrlc_called = interrupt ? 1 : 0;
        (void)store_test::run_line(std::string(lines[i]), fzero, i == 0 ? 0 : 1);
        ctrlc.ctrlc_called = 0;
        EXPECT_EQ(store_test::data("X"), (std::vector<double>{1, 2})) << lines[i];
        // Each run adds one line to the same X: 2, 3 and then 4.
        EXPECT_EQ(store_test::var("X").history_lines, static_cast<int>(i) + 2) << lines[i];
    }
    // No temporary space may stay reserved after the runs, the failed ones included.
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

TEST_F(SolverStoreTest, FminInterruptedStoresNothing) {
    // The minimum at T = 3 lies inside 0 to 10, so only the interrupt keeps YM from being stored.
    ctrlc.ctrlc_called = 1;
    (void)store_test::run_line("FMIN\\NOMES T YM 0 10 (T-3)**2", fmin, 1);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(find_numeric_variable("YM"), 0);
    EXPECT_GT(find_numeric_variable("T"), 0) << "the independent scalar stays";
}

TEST_F(SolverStoreTest, TransformGivesTheParametersBackWithTheirHistory) {
    ASSERT_EQ(store_test::put_vector("X", {0, 0.5, 1}), 0);
    ASSERT_EQ(store_test::put_vector("T", {0, 1}), 0);
    (void)store_test::run_line("TRANSFORM X T X*T OUT", transform, 0);
    EXPECT_EQ(store_test::data("T"), (std::vector<double>{0, 1}));
    // One line from put_vector and one from the command that gave T back.
    EXPECT_EQ(store_test::var("T").history_lines, 2);
    // The second run is stopped: OUT2 must not appear, but T is restored again and gains its third
    // line.
    ctrlc.ctrlc_called = 1;
    (void)store_test::run_line("TRANSFORM X T X*T OUT2", transform, 1);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(find_numeric_variable("OUT2"), 0);
    EXPECT_EQ(store_test::data("T"), (std::vector<double>{0, 1}));
    EXPECT_EQ(store_test::var("T").history_lines, 3);
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

}  // namespace

#include <cmath>
#include <limits>

#include "numeric/filter.h"

namespace {

TEST(FindMedian, SelectsTheRankAndClampsIt) {
    std::vector<double> a{5, 1, 4, 2, 3};
    for (int k = 1; k <= 5; ++k) {
        // The selection may reorder its array, so each rank starts from a new copy. Ranks count
        // from 1, and as the values are 1 to 5, rank k is the value k.
        std::vector<double> copy = a;
        int kk = k;
        EXPECT_EQ(numeric::find_median(copy.data(), 5, kk), k);
    }
    // The rank goes in by reference and is clamped to 1 to n in the caller's variable: 9 becomes 5
    // and -3 becomes 1.
    int big = 9;
    EXPECT_EQ(numeric::find_median(a.data(), 5, big), 5);
    EXPECT_EQ(big, 5);
    int small = -3;
    EXPECT_EQ(numeric::find_median(a.data(), 5, small), 1);
    EXPECT_EQ(small, 1);
}

TEST(FindMedian, StaysInsideTheArrayWithNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> cases{
        {nan, nan, nan}, {nan, 1, 2, 3}, {3, 2, 1, nan}, {1, nan, 0, nan, 2}, {nan, 0}, {0, nan}};
    for (const auto& c : cases) {
        for (int k = 1; k <= static_cast<int>(c.size()); ++k) {
            std::vector<double> copy = c;
            int kk = k;
            (void)numeric::find_median(copy.data(), static_cast<int>(copy.size()), kk);
            // The value found is ignored, since a NaN has no rank; the call must return and leave
            // a valid rank unchanged.
            EXPECT_EQ(kk, k);
        }
    }
}

TEST(Filters, MeanAndMedianWindows) {
    const std::vector<double> x{1, 4, 2, 8, 5, 7};
    std::vector<double> y;
    numeric::mean_filter(x, 3, true, y);
    // At the ends the window of three repeats the edge value: y[0] = (1 + 1 + 4) / 3 = 2 and y[5]
    // = (5 + 7 + 7) / 3.
    EXPECT_DOUBLE_EQ(y[0], (2 * x[0] + x[1]) / 3);
    EXPECT_DOUBLE_EQ(y[5], (x[4] + 2 * x[5]) / 3);
    // With a window as long as the data, each output is the median of all six: sorted 1 2 4 5 7 8,
    // so (4 + 5) / 2 = 4.5.
    numeric::median_filter(x, 6, y);
    for (double v : y) EXPECT_DOUBLE_EQ(v, 4.5);
}

}  // namespace

#include "numeric/bestfit.h"

namespace {

TEST(Simq, SolvesWithPivotingAndRefusesZeroPivots) {
    std::vector<double> a{0, 1, 1, 1};  // [[0,1],[1,1]] by columns: needs a row exchange
    // The equations are y = 2 and x + y = 3. The solution x = 1, y = 2 replaces the right-hand
    // side in b.
    std::vector<double> b{2, 3};
    ASSERT_EQ(numeric::simq(a.data(), b.data(), 2), 0);
    EXPECT_DOUBLE_EQ(b[0], 1);
    EXPECT_DOUBLE_EQ(b[1], 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first matrix has a first column of zeros and so no pivot. In the other two that column
    // is NaN, which a plain comparison with zero would not catch; 1 must come back for these too.
    for (const std::vector<double>& bad :
         {std::vector<double>{0, 0, 0, 1}, std::vector<double>{nan, nan, 1, 1}, std::vector<double>{nan, nan, nan, nan}}) {
        std::vector<double> m = bad;
        std::vector<double> r{1, 1};
        EXPECT_EQ(numeric::simq(m.data(), r.data(), 2), 1);
    }
    // An empty system counts as solved, and neither null pointer may be read.
    EXPECT_EQ(numeric::simq(nullptr, nullptr, 0), 0);
}

}  // namespace
