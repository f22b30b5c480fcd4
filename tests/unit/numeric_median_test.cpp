// STATISTICS' median: a table of medians whose expected values are numpy.median's (ties,
// all-equal, both parities, NaN, zeros of both signs, huge values, infinities) on both paths;
// the selection against the sorted copy, bit for bit, on structured data of sizes around the
// selection's stretches; the rank selection with sampled and with median-of-medians pivots;
// the interrupt stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/data_reduction.h"
#include "platform/interrupt.h"

namespace {

// Stands both for input and for an expected NaN; the table test asks std::isnan about the latter,
// since a NaN equals nothing, itself included.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Comparing patterns tells -0.0 from +0.0, which == calls equal.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct TableCase {
    const char* name;
    std::vector<double> x;
    double expected;
};

// Gives first, 2, 3, ..., 100. With 1e300 in front, the sorted order is 2 to 100 and then 1e300,
// so the two middle values are 51 and 52 and the median is 51.5.
std::vector<double> hundred(double first) {
    std::vector<double> x(100, 1.0);
    for (std::size_t i = 1; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
    x[0] = first;
    return x;
}

TEST(Median, TableOfMediansAsNumpyGivesThem) {
    // Expected values are compared by bits, so the rows whose median is a zero demand +0.0 even
    // where the input holds only -0.0. In the last row the middle values 1e308 and 1.5e308 add up
    // to more than a double holds, so their halves are added: 0.5e308 + 0.75e308 = 1.25e308.
    const std::vector<TableCase> cases = {
        {"5 5 5 9", {5, 5, 5, 9}, 5},
        {"1 5 5 5", {1, 5, 5, 5}, 5},
        {"1 2 2 2 2 3 4", {1, 2, 2, 2, 2, 3, 4}, 2},
        {"0 0 0 1", {0, 0, 0, 1}, 0},
        {"5 5", {5, 5}, 5},
        {"100 ones", std::vector<double>(100, 1.0), 1},
        {"1 2 2 3", {1, 2, 2, 3}, 2},
        {"lattice of three", {3, 1, 2, 3, 1, 2, 3, 1, 2, 2}, 2},
        {"odd", {3, 1, 2}, 2},
        {"even", {4, 1, 3, 2}, 2.5},
        {"negative ties", {-5, -5, -1, -9, -7}, -5},
        {"one value", {7.25}, 7.25},
        {"NaN first of 100", hundred(nan_value), nan_value},
        {"NaN last", {1, 2, 3, nan_value}, nan_value},
        {"-0 +0 +0", {-0.0, 0.0, 0.0}, 0.0},
        {"-0 -0 1", {-0.0, -0.0, 1}, 0.0},
        {"-0 -0", {-0.0, -0.0}, 0.0},
        {"-1 -0 +0 1", {-1, -0.0, 0.0, 1}, 0.0},
        {"1E30 ties", {1e30, 1e30, 2e30, -1e30}, 1e30},
        {"one 1E300 of 100", hundred(1e300), 51.5},
        {"1E300 2 3 4", {1e300, 2, 3, 4}, 3.5},
        {"-Inf +Inf", {-inf, inf}, nan_value},
        {"1 Inf", {1, inf}, inf},
        {"Inf Inf 1", {inf, inf, 1}, inf},
        {"-Inf -Inf 0 5", {-inf, -inf, 0, 5}, -inf},
        // numpy sums the two middle values first and gives inf here; their mean is finite.
        {"1E308 1E308", {1e308, 1e308}, 1e308},
        {"-1 1E308 1.5E308 1.7E308", {-1, 1e308, 1.5e308, 1.7e308}, 1.25e308},
    };
    // False takes the selection and true the sorted copy; both must meet the same table.
    for (const bool plain : {false, true}) {
        for (const TableCase& c : cases) {
            // No row expects -7, so a call that returns true without storing a median fails.
            double got = -7.0;
            ASSERT_TRUE(numeric::median_of(c.x.data(), static_cast<int>(c.x.size()), got, plain)) << c.name;
            // Only being NaN is checked, because the sign and payload of the result are not fixed.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(got)) << c.name << (plain ? " (plain)" : "") << ": " << got;
            else
                EXPECT_EQ(bits(got), bits(c.expected)) << c.name << (plain ? " (plain)" : "") << ": " << got;
        }
    }
}

struct DataSet {
    std::string name;
    std::vector<double> x;
};

// Makes 18 shapes in 12 sizes. None holds a NaN, which the std::sort references used on these sets
// could not order.
std::vector<DataSet> data_sets() {
    std::vector<DataSet> sets;
    // The seed is fixed so that a failure can be repeated. The shapes share one generator, so a
    // new random shape changes the data of those after it.
    std::mt19937 gen(20261217u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Calls value(i, n) in index order, which is why the lambdas take two ints even where they
    // ignore them. The size goes into the name for the failure messages.
    const auto add = [&](const std::string& name, int n, auto value) {
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = value(i, n);
        sets.push_back({name + " n=" + std::to_string(n), x});
    };
    // Small, middling and large sizes come in both parities, as an even count needs two
    // neighbouring ranks and an odd count one.
    for (const int n : {1, 2, 3, 4, 5, 10, 11, 4096, 4097, 4098, 100000, 100001}) {
        add("uniform", n, [&](int, int) { return u(gen); });
        // The floor of a number in [-5, 5) gives the ten integers -5 to 4.
        add("ten values", n, [&](int, int) { return std::floor(u(gen) * 5.0); });
        add("two values", n, [&](int, int) { return u(gen) < 0.0 ? 1.5 : 2.5; });
        add("constant", n, [](int, int) { return 3.25; });
        add("zeros", n, [](int, int) { return 0.0; });
        add("sorted", n, [](int i, int) { return 0.5 * i; });
        add("reversed", n, [](int i, int m) { return static_cast<double>(m - i); });
        // Rises and falls again: n = 5 gives 0 1 2 1 0.
        add("organ pipe", n, [](int i, int m) { return static_cast<double>(std::min(i, m - 1 - i)); });
        add("sawtooth", n, [](int i, int) { return static_cast<double>(i % 64); });
        // The product stays within int: i is at most 100000, which gives 791900000.
        add("lattice", n, [](int i, int) { return static_cast<double>((i * 7919) % 13); });
        // The middle third is one value, so the median falls inside a run of ties: n = 10 gives
        // three -1, three 4 and four 9, and both middle values are 4.
        add("tied middle", n, [](int i, int m) { return i < m / 3 ? -1.0 : (i < 2 * m / 3 ? 4.0 : 9.0); });
        add("clusters", n, [&](int i, int) { return (i % 3) * 100.0 + u(gen) * 1e-9; });
        add("signed zeros", n, [&](int i, int) { return i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -0.0 : u(gen)); });
        // Half or more of the values are -0.0, with 1 and -1 taking turns between them. From n = 3
        // up the middle is a zero, and its sign must still come out as plus.
        add("zeros in the middle", n, [](int i, int) { return i % 2 == 0 ? -0.0 : (i % 4 == 1 ? 1.0 : -1.0); });
        add("with infinities", n, [&](int i, int) { return i % 89 == 3 ? inf : (i % 89 == 4 ? -inf : u(gen)); });
        add("huge", n, [&](int, int) { return u(gen) * 1e300; });
        add("one 1E300", n, [](int i, int) { return i == 0 ? 1e300 : static_cast<double>(i + 1); });
        // Small multiples of the least subnormal, where halving rounds: for 1 and 2 units, (1 + 2)
        // / 2 rounds to 2 units, while 1/2 + 2/2 gives 0 + 1 = 1. The mean must therefore be
        // formed in the same way on both paths.
        add("subnormal", n, [&](int, int) { return std::floor(u(gen) * 4.0) * 5e-324; });
    }
    return sets;
}

// The median as the plain path defines it, from std::sort: the middle value, or the mean of
// the two middle ones (of their halves where the sum overflows); +0 for a zero.
double sorted_median(std::vector<double> s) {
    // The vector came by value, so the caller's data keeps its order.
    std::sort(s.begin(), s.end());
    // For n = 5 this is index 2, the middle; for n = 4 it is also 2, the upper of the middle pair
    // 1 and 2.
    const std::size_t h = s.size() / 2;
    double m = s[h];
    if (s.size() % 2 == 0) {
        m = (s[h - 1] + s[h]) / 2.0;
        // Halves are used only when finite values overflow in the sum; an infinity among the
        // middle values stays in the result.
        if (std::isinf(m) && std::isfinite(s[h - 1]) && std::isfinite(s[h])) m = s[h - 1] / 2.0 + s[h] / 2.0;
    }
    // -0.0 == 0.0 holds, so either zero leaves as +0.0.
    return m == 0.0 ? 0.0 : m;
}

TEST(Median, SelectionGivesTheSortedMiddleBitForBit) {
    for (const DataSet& d : data_sets()) {
        const int n = static_cast<int>(d.x.size());
        const double expected = sorted_median(d.x);
        const std::vector<double> before = d.x;
        double fast = -7.0;
        double plain = -7.0;
        ASSERT_TRUE(numeric::median_of(d.x.data(), n, fast, false)) << d.name;
        ASSERT_TRUE(numeric::median_of(d.x.data(), n, plain, true)) << d.name;
        // median_of must leave its input alone; comparing bytes also notices two zeros of
        // different sign that changed places.
        EXPECT_EQ(0, std::memcmp(before.data(), d.x.data(), before.size() * sizeof(double))) << d.name;
        EXPECT_EQ(bits(fast), bits(expected)) << d.name << ": " << fast << " " << expected;
        EXPECT_EQ(bits(plain), bits(expected)) << d.name << " (plain): " << plain << " " << expected;
    }
}

TEST(Median, SelectionPlacesEveryRankWithEitherPivot) {
    for (const DataSet& d : data_sets()) {
        std::vector<double> sorted = d.x;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = d.x.size();
        for (const bool sampled : {true, false}) {
            // Ranks count from 0: n = 10 tries 0, 3, 4 and 9, and n = 1 tries rank 0 four times.
            for (const std::size_t k : {std::size_t{0}, n / 3, (n - 1) / 2, n - 1}) {
                std::vector<double> a = d.x;
                ASSERT_TRUE(numeric::select_rank(a.data(), n, k, sampled)) << d.name;
                const std::string what = d.name + " k=" + std::to_string(k) + (sampled ? "" : " (medians)");
                // Compared with == and not by bits, since equal zeros of either sign may land at
                // rank k.
                EXPECT_EQ(a[k], sorted[k]) << what;
                // Beyond a[k] itself, the selection owes a partition: nothing greater before k and
                // nothing smaller after it.
                EXPECT_TRUE(std::all_of(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(k),
                                        [&](double v) { return v <= a[k]; })) << what;
                EXPECT_TRUE(std::all_of(a.begin() + static_cast<std::ptrdiff_t>(k), a.end(),
                                        [&](double v) { return v >= a[k]; })) << what;
                // Sorting the result again shows that the values were only moved: one lost or
                // written twice would differ from the reference.
                std::sort(a.begin(), a.end());
                EXPECT_EQ(a, sorted) << what;
            }
        }
    }
}

TEST(Median, StopsOnInterruptWithTheMedianUnchanged) {
    std::vector<double> x(100000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>((i * 7919) % 1000);
    const std::vector<double> before = x;
    // The flag is global, so it must be cleared before the test ends. The checks in between are
    // EXPECTs, because a failing ASSERT would return with it still set.
    ctrlc.ctrlc_called = 1;
    double med = -7.0;
    EXPECT_FALSE(numeric::median_of(x.data(), static_cast<int>(x.size()), med, false));
    EXPECT_FALSE(numeric::median_of(x.data(), static_cast<int>(x.size()), med, true));
    std::vector<double> a = x;
    EXPECT_FALSE(numeric::select_rank(a.data(), a.size(), a.size() / 2));
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(med, -7.0);
    EXPECT_EQ(x, before);
    // A stopped selection may leave the values partly rearranged, so only their sorted order is
    // compared.
    std::sort(a.begin(), a.end());
    std::vector<double> sorted = before;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(a, sorted);
}

}  // namespace
