// Sorting scattered points by x: the index sort against std::sort, ties carrying y and z,
// the iflag choices, tiny and very long inputs, an interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "contour/scattered_sort.h"
#include "platform/interrupt.h"

namespace {

// Parallel arrays: index i is one point in all three, so a sort has to move them together.
struct Points {
    std::vector<double> x, y, z;
};

// x is drawn from distinct_x multiples of 0.5, so a small distinct_x forces ties: 1 makes every x
// 0, and 3 allows only 0, 0.5 and 1.
Points random_points(int n, int distinct_x, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pick(0, distinct_x - 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Points p;
    for (int i = 0; i < n; ++i) {
        p.x.push_back(pick(gen) * 0.5);
        p.y.push_back(u(gen));
        p.z.push_back(p.x.back() * 3.0 + p.y.back());  // z ties each point to its own (x, y)
    }
    return p;
}

// ind is one-based: ind[k] - 1 is where the point now at k stood before the call. The order among
// equal x is left open, so y and z are checked through ind and not against a separately sorted
// copy.
TEST(ScatteredSort, ReordrMatchesStdSortAndCarriesYZ) {
    for (int n : {1, 2, 3, 11, 12, 13, 40, 1000}) {
        for (int distinct : {1, 3, 1000000}) {
            Points p = random_points(n, distinct, static_cast<unsigned>(n * 7 + distinct));
            const Points before = p;
            std::vector<int> ind(static_cast<std::size_t>(n));
            reordr(n, 3, p.x, p.y, p.z, ind);
            std::vector<double> expected = before.x;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(p.x, expected) << "n " << n << " distinct " << distinct;
            for (int k = 0; k < n; ++k) {
                const auto from = static_cast<std::size_t>(ind[static_cast<std::size_t>(k)] - 1);
                EXPECT_EQ(p.x[static_cast<std::size_t>(k)], before.x[from]);
                EXPECT_EQ(p.y[static_cast<std::size_t>(k)], before.y[from]);
                EXPECT_EQ(p.z[static_cast<std::size_t>(k)], before.z[from]);
            }
            // Sorted, the indices must be exactly 1..n. Among tied x, one point taken twice and
            // another lost would pass the checks above.
            std::vector<int> sorted_ind = ind;
            std::sort(sorted_ind.begin(), sorted_ind.end());
            for (int k = 0; k < n; ++k) EXPECT_EQ(sorted_ind[static_cast<std::size_t>(k)], k + 1);
        }
    }
}

// The smallest x stands at position 2, the next at 3 and the largest at 1, so ind is 2, 3, 1
// whatever iflag is, even when no array moves. An iflag of 4 acts as 3 does.
TEST(ScatteredSort, IflagChoosesWhichArraysMove) {
    struct Case {
        int iflag;
        bool a_moves, b_moves, c_moves;
    };
    for (const Case c : {Case{0, false, false, false}, Case{-1, false, false, false},
                         Case{1, true, false, false}, Case{2, true, true, false}, Case{3, true, true, true},
                         Case{4, true, true, true}}) {
        std::vector<double> a{3, 1, 2}, b{30, 10, 20}, cc{300, 100, 200};
        std::vector<int> ind(3);
        reordr(3, c.iflag, a, b, cc, ind);
        EXPECT_EQ(ind, (std::vector<int>{2, 3, 1}));
        EXPECT_EQ(a == (std::vector<double>{1, 2, 3}), c.a_moves) << c.iflag;
        EXPECT_EQ(b == (std::vector<double>{10, 20, 30}), c.b_moves) << c.iflag;
        EXPECT_EQ(cc == (std::vector<double>{100, 200, 300}), c.c_moves) << c.iflag;
    }
}

// Beyond 2^21 points the deferred-segment stack of the original sort could overflow.
TEST(ScatteredSort, MoreThanTwoToTheTwentyOnePoints) {
    const int n = (1 << 21) + 1;
    Points p = random_points(n, 1 << 30, 5);
    std::vector<double> expected = p.x;
    std::sort(expected.begin(), expected.end());
    std::vector<int> ind(static_cast<std::size_t>(n));
    reordr(n, 3, p.x, p.y, p.z, ind);
    EXPECT_EQ(p.x, expected);
    // z is recomputed from the moved x and y, so a point whose parts were separated shows up. The
    // step of 4097 samples 512 points.
    for (int k = 0; k < n; k += 4097) {
        const auto ku = static_cast<std::size_t>(k);
        EXPECT_EQ(p.z[ku], p.x[ku] * 3.0 + p.y[ku]);
    }
}

TEST(ScatteredSort, InterruptLeavesArraysUnmoved) {
    Points p = random_points(100, 1000, 9);
    const Points before = p;
    std::vector<int> ind(100);
    // The flag is shared state, so it is cleared straight after the call, before the checks; left
    // set, it would interrupt later sorts too.
    ctrlc.ctrlc_called = 1;
    reordr(100, 3, p.x, p.y, p.z, ind);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(p.x, before.x);
    EXPECT_EQ(p.y, before.y);
}

}  // namespace
