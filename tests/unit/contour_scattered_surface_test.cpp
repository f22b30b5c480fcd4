// The smooth surface through scattered data: the local gradient fit (node counts, exact on
// planes and quadratics, ties in distance), the global gradient iteration, the Clough-Tocher
// value on a triangle, interpolation on a grid inside and outside the triangulation, and the
// volume under the piecewise linear surface.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "contour/scattered_layout.h"
#include "contour/scattered_sort.h"
#include "contour/scattered_surface.h"
#include "contour/triangulation.h"
#include "core/sysutil.h"

namespace {

// Sorted and triangulated points with values z = f(x, y).
struct Data {
    std::vector<double> x, y, z;
    std::vector<int> iadj, iend;
    int n = 0;

    template <class F>
    Data(std::vector<double> xs, std::vector<double> ys, F f) : x(std::move(xs)), y(std::move(ys)) {
        n = static_cast<int>(x.size());
        z.resize(x.size());
        iend.resize(x.size());
        iadj.resize(static_cast<std::size_t>(6 * n - 9));
        reordr(n, 2, x, y, z, iend);
        for (std::size_t i = 0; i < x.size(); ++i) z[i] = f(x[i], y[i]);
        EXPECT_EQ(trmesh(n, x, y, iadj, iend), 0);
    }
};

std::vector<double> uniform(int n, std::mt19937& gen, double lo = 0.0, double hi = 1.0) {
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(u(gen));
    return v;
}

double plane(double x, double y) { return 2.0 * x - 3.0 * y + 0.5; }
double quadratic(double x, double y) { return 1.0 + 2.0 * x - 3.0 * y + 0.5 * x * x - x * y + 1.5 * y * y; }

TEST(LocalGradient, NodeCountsAndExactnessOnPlanes) {
    std::mt19937 gen(3);
    struct Case {
        int n;
        int expected_ier;
    };
    for (const Case c : {Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{6, 6}, Case{10, 9}, Case{50, 9}}) {
        Data d(uniform(c.n, gen), uniform(c.n, gen), plane);
        for (int k = 1; k <= c.n; ++k) {
            const std::vector<int> iend_before = d.iend;
            double dx = 0.0, dy = 0.0;
            int ier = 0;
            gradl(d.n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
            EXPECT_EQ(d.iend, iend_before);
            if (ier == -2) continue;  // an ill-conditioned draw writes nothing
            EXPECT_EQ(ier, c.expected_ier) << "n " << c.n << " node " << k;
            EXPECT_NEAR(dx, 2.0, 1e-9);
            EXPECT_NEAR(dy, -3.0, 1e-9);
        }
    }
}

TEST(LocalGradient, QuadraticReproducedByTheFullFit) {
    std::mt19937 gen(4);
    Data d(uniform(200, gen), uniform(200, gen), quadratic);
    for (int k = 1; k <= d.n; k += 7) {
        double dx = 0.0, dy = 0.0;
        int ier = 0;
        gradl(d.n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
        ASSERT_GE(ier, 9);
        const double xk = d.x[static_cast<std::size_t>(k - 1)], yk = d.y[static_cast<std::size_t>(k - 1)];
        EXPECT_NEAR(dx, 2.0 + xk - yk, 1e-8);
        EXPECT_NEAR(dy, -3.0 - xk + 3.0 * yk, 1e-8);
    }
}

// Twelve neighbours at one distance: all are taken, the next ring only sets the radius.
TEST(LocalGradient, NeighboursTiedInDistanceAreAllTaken) {
    std::vector<double> x{0.0}, y{0.0};
    for (int ring = 1; ring <= 2; ++ring)
        for (int i = 0; i < 12; ++i) {
            const double a = (i + 0.5 * ring) * std::numbers::pi / 6.0;
            x.push_back(ring * std::cos(a));
            y.push_back(ring * std::sin(a));
        }
    Data d(x, y, plane);
    int centre = 0;
    for (int k = 1; k <= d.n; ++k)
        if (d.x[static_cast<std::size_t>(k - 1)] == 0.0 && d.y[static_cast<std::size_t>(k - 1)] == 0.0) centre = k;
    double dx = 0.0, dy = 0.0;
    int ier = 0;
    gradl(d.n, centre, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
    EXPECT_EQ(ier, 13);
    EXPECT_NEAR(dx, 2.0, 1e-9);
    EXPECT_NEAR(dy, -3.0, 1e-9);
}

TEST(LocalGradient, BadArgumentsWriteNothing) {
    std::mt19937 gen(5);
    Data d(uniform(5, gen), uniform(5, gen), plane);
    for (const auto& [n, k] : {std::pair{2, 1}, std::pair{5, 0}, std::pair{5, 6}}) {
        double dx = 7.0, dy = 7.0;
        int ier = 0;
        gradl(n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
        EXPECT_EQ(ier, -1);
        EXPECT_EQ(dx, 7.0);
        EXPECT_EQ(dy, 7.0);
    }
}

}  // namespace
