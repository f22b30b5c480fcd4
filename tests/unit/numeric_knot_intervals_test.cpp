// The interval search of the splines under tension against the walk up the table it
// replaces, kept here as the reference: the same interval for every point of every sequence
// (increasing, falling, random, on knots, outside, infinite, NaN) over tables with repeated,
// falling, infinite and NaN knots; and the routines giving the same values for a whole
// sequence as for its points one at a time, whatever the search remembered between points.
#include "numeric/knot_intervals.h"
#include "numeric/splines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

namespace {

using Doubles = std::vector<double>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The walk the splines used: the first i from 1 while i < n-1 and x[i] < t.
int walked_interval(const double* x, int n, double t) {
    int i = 1;
    while (i < n - 1 && x[i] < t) ++i;
    return i;
}

// Every knot, the midpoints, points just beside the knots and outside the table, the
// infinities, a NaN and both zeros, in increasing order of the finite ones.
Doubles probes_of(const Doubles& x) {
    Doubles t{-inf, inf, nan, 0.0, -0.0};
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i])) continue;
        t.insert(t.end(), {x[i], std::nextafter(x[i], -inf), std::nextafter(x[i], inf), x[i] - 1.0, x[i] + 1.0});
        if (i + 1 < x.size() && std::isfinite(x[i + 1])) t.push_back(0.5 * (x[i] + x[i + 1]));
    }
    std::sort(t.begin(), t.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    return t;
}

Doubles random_table(std::mt19937& rng, int n, bool sorted) {
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    Doubles x(static_cast<std::size_t>(n));
    for (double& v : x) v = u(rng);
    if (sorted) std::sort(x.begin(), x.end());
    return x;
}

// The sequences a table is searched with: increasing, falling, shuffled, and the same point
// again and again, each point searched by one object after the others as the routines do.
void expect_walked_intervals(const Doubles& x, std::mt19937& rng) {
    const int n = static_cast<int>(x.size());
    const Doubles up = probes_of(x);
    Doubles down(up.rbegin(), up.rend());
    Doubles shuffled = up;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    Doubles repeated;
    for (double t : up) repeated.insert(repeated.end(), {t, t});
    for (const Doubles* points : std::initializer_list<const Doubles*>{&up, &down, &shuffled, &repeated}) {
        KnotIntervals intervals(x.data(), n);
        for (double t : *points) {
            ASSERT_EQ(intervals.of(t), walked_interval(x.data(), n, t)) << "n " << n << " t " << t;
        }
    }
}

TEST(NumericKnotIntervals, TheWalksIntervalForEveryTableAndPoint) {
    std::mt19937 rng(125);
    const std::vector<Doubles> tables{
        {0.0},
        {0.0, 1.0},
        {0.0, 1.0, 2.0},
        {1.0, 2.0, 2.0, 2.0, 3.0, 3.0, 4.0},             // repeated knots
        {-0.0, 0.0, 1.0, 1.0},                           // both zeros
        {-inf, -1.0, 0.0, 1.0, inf},                     // infinite ends
        {0.0, 1.0, nan, 3.0, 4.0},                       // a NaN stops the walk at itself
        {0.0, nan, 2.0, 3.0},
        {0.0, 1.0, 2.0, nan},                            // a NaN last knot is never looked at
        {nan, nan, nan},
        {0.0, 3.0, 1.0, 4.0, 2.0, 5.0},                  // falling knots: no set-up checked them
        {5.0, 4.0, 3.0, 2.0, 1.0},
        {0.0, 2.0, 1.0, nan, 0.5, 9.0},
    };
    for (const Doubles& x : tables) expect_walked_intervals(x, rng);
    for (int n : {3, 4, 7, 64, 1000}) {
        expect_walked_intervals(random_table(rng, n, true), rng);
        expect_walked_intervals(random_table(rng, n, false), rng);
        Doubles ties = random_table(rng, n, true);
        for (std::size_t i = 1; i < ties.size(); i += 3) ties[i] = ties[i - 1];
        expect_walked_intervals(ties, rng);
        Doubles holed = random_table(rng, n, true);
        holed[static_cast<std::size_t>(n) / 2] = nan;
        expect_walked_intervals(holed, rng);
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The values at the probes of x in a shuffled order, by dspl11 and by dspl1b in each mode,
// for the whole sequence and for each point alone: the same bits.
void expect_values_alone_as_in_sequence(const Doubles& x, const Doubles& y, double s, std::mt19937& rng) {
    const int n = static_cast<int>(x.size());
    Doubles points = probes_of(x);
    std::shuffle(points.begin(), points.end(), rng);
    const int m = static_cast<int>(points.size());
    Doubles yp(x.size()), w(x.size()), all(points.size()), one(1);
    ASSERT_EQ(dspl11(s, x.data(), y.data(), n, points.data(), all.data(), m, yp.data(), w.data()), 0);
    for (int j = 0; j < m; ++j) {
        const double* t = &points[static_cast<std::size_t>(j)];
        ASSERT_EQ(dspl11(s, x.data(), y.data(), n, t, one.data(), 1, yp.data(), w.data()), 0);
        EXPECT_TRUE(same_bits(all[static_cast<std::size_t>(j)], one[0])) << s << " " << *t;
    }
    ASSERT_EQ(dspl1a(s, x.data(), y.data(), n, yp.data(), w.data()), 0);
    for (int ideriv : {0, 1, 2, -1}) {
        ASSERT_EQ(dspl1b(s, x.data(), y.data(), n, ideriv, points.data(), all.data(), m, yp.data(), w.data()), 0);
        for (int j = 0; j < m; ++j) {
            const double* t = &points[static_cast<std::size_t>(j)];
            ASSERT_EQ(dspl1b(s, x.data(), y.data(), n, ideriv, t, one.data(), 1, yp.data(), w.data()), 0);
            EXPECT_TRUE(same_bits(all[static_cast<std::size_t>(j)], one[0])) << s << " " << ideriv << " " << *t;
        }
    }
}

// What the search keeps from one point to the next never changes a value.
TEST(NumericKnotIntervals, RoutinesGiveAPointTheSameValueAloneAsInASequence) {
    std::mt19937 rng(7);
    const int n = 60;
    const Doubles clean = random_table(rng, n, true);
    Doubles holed = clean;  // a NaN knot passes the set-up's checks
    holed[n / 2] = nan;
    Doubles y(clean.size());
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::sin(clean[i]) + 0.1 * static_cast<double>(i % 3);
    for (const Doubles* x : std::initializer_list<const Doubles*>{&clean, &holed})
        for (double s : {1e-5, 1.0, 1e4}) expect_values_alone_as_in_sequence(*x, y, s, rng);
}

}  // namespace
