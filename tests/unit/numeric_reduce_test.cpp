// Unit tests of the data-reduction routines: the in-place sort with unordered values and a
// companion array, its interrupt stop, the point-in-polygon and point-in-quadrilateral tests
// on their edge cases, and scale2's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/interrupt.h"
#include "graph/scale2.h"
#include "numeric/data_reduction.h"
#include "store_test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

std::vector<double> random_values(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = u(gen);
    return v;
}

TEST(Ssort8, SortsBothWaysAndCarriesTheCompanion) {
    for (const int n : {1, 2, 3, 7, 100, 10007}) {
        // The seed depends on n, so the sizes do not share a common beginning.
        std::vector<double> x = random_values(n, 7u + static_cast<unsigned>(n));
        // A third of the values become equal, which leaves their order among themselves open.
        for (int i = 0; i < n; i += 3) x[static_cast<std::size_t>(i)] = 0.25;  // ties
        const std::vector<double> original = x;
        std::vector<double> keys(x.size());
        // Each key is the original index of its value. After the sort, x[i] must equal
        // original[keys[i]], which proves that the companion moved along without asking for a
        // stable order among ties.
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<double>(i);
        numeric::ssort8(x.data(), keys.data(), n, 2);
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << n;
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], original[static_cast<std::size_t>(keys[i])]);
        // Control -1 sorts downwards without a companion, so a null pointer is passed. The input
        // is the ascending result of the call before.
        numeric::ssort8(x.data(), nullptr, n, -1);
        EXPECT_TRUE(std::is_sorted(x.rbegin(), x.rend())) << n;
    }
}

TEST(Ssort8, UnorderedValuesStayInsideTheArray) {
    // NaN compares false both ways; the scans must stop at their segment's ends.
    for (const int n : {2, 5, 64, 5000}) {
        std::vector<double> x = random_values(n, 11u);
        // Indices 0, 4, 8, ... become NaN, which makes (n + 3) / 4 of them: 2 for n = 5, at 0 and
        // 4.
        for (int i = 0; i < n; i += 4) x[static_cast<std::size_t>(i)] = nan_value;
        std::vector<double> keys(x.size(), 0.0);
        numeric::ssort8(x.data(), keys.data(), n, 2);
        numeric::ssort8(x.data(), keys.data(), n, -2);
        // No order is checked, as a NaN has no place in one; the count shows that none was lost or
        // doubled by the two sorts.
        EXPECT_EQ(std::count_if(x.begin(), x.end(), [](double v) { return std::isnan(v); }), (n + 3) / 4);
        // With NaN alone each comparison of values is false, so no value can stop a scan.
        std::vector<double> all_nan(static_cast<std::size_t>(n), nan_value);
        numeric::ssort8(all_nan.data(), nullptr, n, 1);
    }
}

TEST(Ssort8, RefusesBadArgumentsAndStopsOnInterrupt) {
    std::vector<double> x{3.0, 1.0, 2.0};
    // A count of 0 and a control value of 3 are both refused with a message, and the array must
    // keep its order.
    EXPECT_NE(store_test::output_of([&] { numeric::ssort8(x.data(), nullptr, 0, 1); })
                  .find("the number of values to sort is not positive"),
              std::string::npos);
    EXPECT_NE(store_test::output_of([&] { numeric::ssort8(x.data(), nullptr, 3, 3); })
                  .find("control parameter must be 2,1,-1, or -2"),
              std::string::npos);
    EXPECT_EQ(x, (std::vector<double>{3.0, 1.0, 2.0}));
    // The three values start unsorted and must come back exactly so: with the flag already set,
    // the sort stops before it moves anything.
    ctrlc.ctrlc_called = 1;
    numeric::ssort8(x.data(), nullptr, 3, 1);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(x, (std::vector<double>{3.0, 1.0, 2.0}));
}

TEST(SortValues, GivesTheBitsOfSsort8BothWays) {
    // Random values, ties, lattices, sorted and reversed runs, one kind of zero, infinities,
    // subnormals and values of every magnitude: the same bits as ssort8 leaves, up and down.
    std::mt19937 gen(5u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::pair<const char*, std::vector<double>>> sets;
    for (const int n : {1, 2, 3, 47, 48, 49, 1000, 100003}) {
        std::vector<double> a(static_cast<std::size_t>(n));
        // Refills the one buffer a and stores a copy of it, so later fills do not alter earlier
        // sets.
        const auto fill = [&](const char* name, auto value) {
            for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = value(i);
            sets.emplace_back(name, a);
        };
        fill("uniform", [&](int) { return u(gen); });
        // Passing through float leaves the low 29 bits of each double's fraction zero, so the
        // values differ only in their upper bits.
        fill("single precision", [&](int) { return static_cast<double>(static_cast<float>(u(gen) * 0.5 + 0.5)); });
        fill("ties", [&](int) { return std::floor(u(gen) * 3.0); });
        fill("constant", [](int) { return -2.5; });
        fill("sorted", [](int i) { return i * 0.25; });
        fill("reversed", [n](int i) { return static_cast<double>(n - i); });
        // The remainder 0 to 16 less 8 gives the 17 values -8 to 8, with many ties in the larger
        // sizes.
        fill("lattice", [](int i) { return static_cast<double>((i * 7919) % 17) - 8.0; });
        // The signs of zero are kept in separate sets, because sort_values refuses an array that
        // holds both.
        fill("plus zeros", [&](int i) { return i % 3 == 0 ? 0.0 : u(gen); });
        fill("minus zeros", [&](int i) { return i % 3 == 0 ? -0.0 : u(gen); });
        fill("extremes", [&](int i) {
            const double special[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                      5e-324, -5e-324, 1.7e308, -1.7e308, 1e-300};
            // Each fifth value walks through the seven special ones: i = 0 gives +infinity, i = 5
            // -infinity, and i = 35 starts again. The others are scaled by 2^-1000 up to 2^999,
            // which cannot overflow as u stays within -1 to 1.
            return i % 5 == 0 ? special[static_cast<std::size_t>(i / 5) % 7] : std::ldexp(u(gen), i % 2000 - 1000);
        });
    }
    for (const auto& [name, values] : sets)
        for (const int kflag : {1, -1}) {
            // ssort8 serves as the reference, and sort_values takes the direction as a bool, true
            // for ascending, hence kflag == 1.
            std::vector<double> expected = values;
            numeric::ssort8(expected.data(), nullptr, static_cast<int>(expected.size()), kflag);
            std::vector<double> got = values;
            ASSERT_TRUE(numeric::sort_values(got.data(), static_cast<int>(got.size()), kflag == 1)) << name;
            // Comparing bytes also checks the sign of zeros, which == would let pass.
            EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)))
                << name << " n=" << values.size() << " kflag " << kflag;
        }
}

TEST(SortValues, LeavesNaNAndMixedZerosToSsort8) {
    std::vector<double> with_nan{2.0, nan_value, 1.0};
    std::vector<double> zeros{0.0, 1.0, -0.0};
    const std::vector<double> nan_before = with_nan;
    const std::vector<double> zeros_before = zeros;
    // False means that the array was refused and left as it was, so a caller can still hand it to
    // ssort8. One NaN is enough for that, and so is one zero of each sign.
    EXPECT_FALSE(numeric::sort_values(with_nan.data(), 3, true));
    EXPECT_FALSE(numeric::sort_values(zeros.data(), 3, false));
    // Bytes are compared because the NaN would make == fail even on unchanged data, and == would
    // miss an exchange of the two zeros.
    EXPECT_EQ(0, std::memcmp(with_nan.data(), nan_before.data(), 3 * sizeof(double)));
    EXPECT_EQ(0, std::memcmp(zeros.data(), zeros_before.data(), 3 * sizeof(double)));
}

TEST(SortValues, StopsOnInterruptWithTheValuesKept) {
    std::vector<double> x = random_values(200000, 9u);
    std::vector<double> before = x;
    ctrlc.ctrlc_called = 1;
    // An interrupted call returns true, unlike the refusals above, so the return value alone does
    // not say that the values are in order.
    EXPECT_TRUE(numeric::sort_values(x.data(), static_cast<int>(x.size()), true));
    ctrlc.ctrlc_called = 0;
    // The order after a stop is left open; sorting both sides checks that the same values are
    // still there.
    std::sort(x.begin(), x.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(x, before);
}

struct PolygonCase {
    double x;
    double y;
    bool inside;
};

TEST(InsidePolygon, SquareTriangleAndDegeneratePolygons) {
    const std::vector<double> sx{0, 1, 1, 0};
    const std::vector<double> sy{0, 0, 1, 1};
    // Closing the polygon by repeating its first vertex must not change an answer, so each point
    // is tried on both forms.
    const std::vector<double> rx{0, 1, 1, 0, 0};  // first vertex repeated
    const std::vector<double> ry{0, 0, 1, 1, 0};
    // The boundary counts as inside: (1, 1) is a corner, and (0.5, 0) and (1, 0.3) lie on edges.
    for (const PolygonCase& c : std::vector<PolygonCase>{
             {0.5, 0.5, true}, {1.5, 0.5, false}, {1, 1, true}, {0.5, 0, true}, {1, 0.3, true}, {-0.1, 0.5, false}}) {
        EXPECT_EQ(numeric::inside_polygon(c.x, c.y, sx.data(), sy.data(), 4), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(numeric::inside_polygon(c.x, c.y, rx.data(), ry.data(), 5), c.inside) << c.x << "," << c.y;
    }
    const std::vector<double> tx{0, 2, 1};
    const std::vector<double> ty{0, 0, 1};
    // The point lies at the height of the apex (1, 1) but to its left, so touching the apex must
    // not pass for one crossing. At x = 0.5 the triangle reaches only up to y = 0.5.
    EXPECT_FALSE(numeric::inside_polygon(0.5, 1, tx.data(), ty.data(), 3));
    EXPECT_TRUE(numeric::inside_polygon(1, 0.5, tx.data(), ty.data(), 3));
    // Two vertices make a segment without area: (1, 1) lies on it and counts as inside, (1, 0.5)
    // does not.
    const std::vector<double> lx{0, 2};
    const std::vector<double> ly{0, 2};
    EXPECT_TRUE(numeric::inside_polygon(1, 1, lx.data(), ly.data(), 2));
    EXPECT_FALSE(numeric::inside_polygon(1, 0.5, lx.data(), ly.data(), 2));
}

// The box has four corners given in order, so no count is passed. Corners and edges count as
// inside, as with the polygon.
TEST(InsideBox, CornersEdgesAndTheRaisedRay) {
    const double bx[4] = {0, 2, 2, 0};
    const double by[4] = {0, 0, 2, 2};
    EXPECT_TRUE(numeric::inside_box(1, 1, bx, by));
    EXPECT_TRUE(numeric::inside_box(2, 2, bx, by));
    EXPECT_TRUE(numeric::inside_box(1, 0, bx, by));
    EXPECT_FALSE(numeric::inside_box(3, 1, bx, by));
    const double dx[4] = {0, 1, 2, 1};  // a diamond: the ray at y = 1 passes two corners
    const double dy[4] = {1, 0, 1, 2};
    EXPECT_TRUE(numeric::inside_box(1, 1, dx, dy));
    // Level with the corners (0, 1) and (2, 1) but left of both, so meeting them must not make the
    // point inside.
    EXPECT_FALSE(numeric::inside_box(-0.5, 1, dx, dy));
}

TEST(Scale2, NiceLimitsWithExactlyNIntervals) {
    double lo = 0.0;
    double hi = 0.0;
    double dist = 0.0;
    // Ten units over four intervals need no rounding outwards: the limits stay and the step is
    // 2.5.
    ASSERT_EQ(graph::scale2(0, 10, 4, lo, hi, dist, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(lo, 0.0);
    EXPECT_DOUBLE_EQ(hi, 10.0);
    EXPECT_DOUBLE_EQ(dist, 2.5);
    // Equal limits would give a step of zero; the range is widened to 0 to 4, one unit for each
    // interval.
    ASSERT_EQ(graph::scale2(0, 0, 4, lo, hi, dist, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(lo, 0.0);
    EXPECT_DOUBLE_EQ(hi, 4.0);
    // The limits must enclose the data without passing zero, and their distance must be exactly
    // three steps. The data span 6.1, so a step is at least about 2.03.
    ASSERT_EQ(graph::scale2(-7.3, -1.2, 3, lo, hi, dist, nullptr, 0), 0);
    EXPECT_LE(lo, -7.3);
    EXPECT_GE(hi, -1.2);
    EXPECT_LE(hi, 0.0);
    EXPECT_NEAR(hi - lo, 3 * dist, 1e-12);
    // Bad arguments give 1 and a message; the check on the result sits inside the lambda because
    // output_of hands back only the printed text.
    std::string out = store_test::output_of([&] { EXPECT_EQ(graph::scale2(2, 1, 4, lo, hi, dist, nullptr, 0), 1); });
    EXPECT_NE(out.find("xmin > xmax"), std::string::npos);
    out = store_test::output_of([&] { EXPECT_EQ(graph::scale2(1, 2, 0, lo, hi, dist, nullptr, 0), 1); });
    EXPECT_NE(out.find("n < 1"), std::string::npos);
}

}  // namespace
