// dinter, the table interpolation behind PICK's curve read-outs: one and two points, the
// three- and five-point Lagrange windows (exact on polynomials of their degree), straight
// extrapolation on each side, and tables whose x values do not increase.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/dinter.h"

namespace {

std::vector<double> at(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& xs) {
    std::vector<double> out(xs.size(), -999.0);
    dinter(y.data(), out.data(), x.data(), xs.data(), static_cast<int>(x.size()), static_cast<int>(xs.size()));
    return out;
}

TEST(Dinter, SmallTablesAndStraightEnds) {
    EXPECT_EQ(at({2.0}, {7.0}, {-5.0, 2.0, 40.0}), (std::vector<double>{7.0, 7.0, 7.0}));
    EXPECT_EQ(at({1.0, 3.0}, {1.0, 5.0}, {0.0, 2.0, 4.0}), (std::vector<double>{-1.0, 3.0, 7.0}));
    // Four points of y = x^2: three-point windows are exact inside; outside, the straight
    // line through the two end points of that side.
    const std::vector<double> x = {0, 1, 2, 3}, y = {0, 1, 4, 9};
    const std::vector<double> r = at(x, y, {0.5, 1.5, 2.5, -1.0, 4.0});
    EXPECT_NEAR(r[0], 0.25, 1e-12);
    EXPECT_NEAR(r[1], 2.25, 1e-12);
    EXPECT_NEAR(r[2], 6.25, 1e-12);
    EXPECT_NEAR(r[3], -1.0, 1e-12);
    EXPECT_NEAR(r[4], 14.0, 1e-12);
}

TEST(Dinter, FivePointWindowFollowsTheAbscissae) {
    // y = x^4 is reproduced exactly by five-point windows; the window slides along with
    // increasing and then decreasing abscissae in one call.
    std::vector<double> x, y;
    for (int k = 0; k <= 10; ++k) {
        x.push_back(k);
        y.push_back(std::pow(k, 4));
    }
    const std::vector<double> xs = {0.3, 4.6, 9.7, 5.2, 1.1};
    const std::vector<double> r = at(x, y, xs);
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(r[i], std::pow(xs[i], 4), 1e-8) << xs[i];
}

TEST(Dinter, NonIncreasingTableEndsInsideTheTable) {
    // Decreasing and repeated abscissae: the search ends and the value is finite or the
    // quotient of equal abscissae, never a read outside the table (ASan would report it).
    const std::vector<double> x = {5, 4, 3, 2, 1, 0}, y = {1, 2, 3, 4, 5, 6};
    for (const double v : at(x, y, {2.5, 0.5, 4.5, 7.0, -3.0})) EXPECT_TRUE(std::isfinite(v)) << v;
    const std::vector<double> same = {1, 1, 1, 1, 1, 1};
    (void)at(same, y, {1.0, 0.0, 2.0});
}

}  // namespace
