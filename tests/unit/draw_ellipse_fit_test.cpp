// The ellipse fit: axes, centre and angle of known point sets, the enclosed count for
// several fractions, the refusals, and the principal-axis line's degenerate cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "draw/ellipse_fit.h"

namespace {

TEST(EllipseFit, AxesCentreAndAngle) {
    const std::vector<double> x = {2, -2, 0, 0}, y = {0, 0, 1, -1};
    FittedEllipse e;
    for (double frac : {0.25, 0.5, 1.0}) {
        ASSERT_EQ(ellfit(x, y, frac, e), 0);
        EXPECT_DOUBLE_EQ(e.a, 2.0);
        EXPECT_DOUBLE_EQ(e.b, 1.0);
        EXPECT_DOUBLE_EQ(e.xcentr, 0.0);
        EXPECT_DOUBLE_EQ(e.ycentr, 0.0);
        EXPECT_DOUBLE_EQ(e.angle, 0.0);
    }
    // Along y = x and y = -x, shifted off the origin, with a little spread across.
    std::vector<double> u, v, w;
    for (int i = 1; i <= 10; ++i) {
        const double across = (i % 2 == 0 ? 0.1 : -0.1);
        u.push_back(3.0 + i);
        v.push_back(5.0 + i + across);
        w.push_back(5.0 - i + across);
    }
    ASSERT_EQ(ellfit(u, v, 0.9, e), 0);
    EXPECT_NEAR(e.angle, 45.0, 0.5);
    EXPECT_NEAR(e.xcentr, 8.5, 1e-12);
    EXPECT_NEAR(e.ycentr, 10.5, 1e-12);
    EXPECT_LT(e.b, 0.05 * e.a);
    ASSERT_EQ(ellfit(u, w, 0.9, e), 0);
    EXPECT_NEAR(e.angle, 135.0, 0.5);
}

// Ten points on circles of radii 1..10 spaced symmetrically: the fit is a circle through
// the k-th point, k = N frac rounded half up.
TEST(EllipseFit, FractionPicksTheKthRadius) {
    std::vector<double> x, y;
    for (int i = 1; i <= 10; ++i) {
        const double t = (i - 1) * 2.0 * M_PI / 10.0;
        x.push_back(std::cos(t));
        y.push_back(std::sin(t));
    }
    FittedEllipse e;
    ASSERT_EQ(ellfit(x, y, 0.9, e), 0);
    EXPECT_NEAR(e.a, 1.0, 1e-9);
    EXPECT_NEAR(e.b, 1.0, 1e-9);
    // Ten points spread about a slanted axis: the k-th of their elliptical radii.
    std::vector<double> px, py;
    for (int i = 1; i <= 5; ++i) {
        px.insert(px.end(), {double(i), -double(i)});
        py.insert(py.end(), {0.5 * i + (i % 2 == 0 ? 1.0 : -0.7), -0.5 * i + (i % 3 == 0 ? 0.4 : -1.1)});
    }
    for (const auto& [frac, k] : std::vector<std::pair<double, int>>{{0.25, 3}, {0.05, 1}, {0.9, 9}}) {
        ASSERT_EQ(ellfit(px, py, frac, e), 0);
        std::vector<double> r;
        const double ratio = e.b / e.a;
        const double t = e.angle * 3.14159265 / 180.0;
        for (std::size_t i = 0; i < px.size(); ++i) {
            const double dx = px[i] - e.xcentr, dy = py[i] - e.ycentr;
            const double along = dx * std::cos(t) + dy * std::sin(t), across = dy * std::cos(t) - dx * std::sin(t);
            r.push_back(std::hypot(along, across / ratio));
        }
        std::sort(r.begin(), r.end());
        EXPECT_NEAR(e.a, r[static_cast<std::size_t>(k - 1)], 1e-9) << frac;
        EXPECT_LT(r[static_cast<std::size_t>(k - 1)], r[static_cast<std::size_t>(k)]) << frac;
    }
}

TEST(EllipseFit, NoUsableSpread) {
    FittedEllipse e;
    const std::vector<double> t = {1, 2, 3, 4, 5}, twice = {2, 4, 6, 8, 10}, same = {3, 3, 3, 3, 3};
    EXPECT_EQ(ellfit(t, twice, 0.9, e), 1);  // on a slanted line: rounding noise only across
    EXPECT_EQ(ellfit(t, same, 0.9, e), 1);   // on a horizontal line
    EXPECT_EQ(ellfit(same, same, 0.9, e), 1);  // one point repeated
    EXPECT_EQ(ellfit(same, t, 0.9, e), 1);     // on a vertical line
}

TEST(EllipseFit, LineDegenerateCases) {
    // Coordinates of the order of 1E-5: D and E fall below their thresholds, horizontal.
    const std::vector<double> x = {1e-5, 2e-5, 3e-5}, y = {1e-5, 2e-5, 3e-5};
    const FittedLine l = lqline(x, y, true);
    EXPECT_EQ(l.a, 0.0);
    EXPECT_EQ(l.b, 1.0);
    // The regression line through points of one x divides by nothing.
    const std::vector<double> one = {2, 2, 2}, any = {1, 5, 9};
    const FittedLine r = lqline(one, any, false);
    EXPECT_TRUE(std::isfinite(r.a));
    EXPECT_TRUE(std::isfinite(r.b));
    const FittedLine s = lqline(any, one, false);
    EXPECT_DOUBLE_EQ(s.a, 0.0);
    EXPECT_DOUBLE_EQ(s.b, 2.0);
}

}  // namespace
