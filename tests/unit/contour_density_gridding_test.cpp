// DENSITY's gridding of scattered points: the grid's size, extents and layout (node (xi(i),
// yi(j)) at row j, column i, the data reproduced where a node meets a point), the polar
// conversion, and the failures it reports under DENSITY.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contour/density_gridding.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store_test_support.h"

namespace {

struct Gridded {
    int status = -1;
    std::string output;
    DensityGrid grid;
};

Gridded grid_of(std::vector<double> x, std::vector<double> y, std::vector<double> z, bool polar = false) {
    Gridded r;
    r.output = store_test::output_of([&] {
        r.status = density_gridding(x.data(), y.data(), z.data(), static_cast<int>(x.size()), polar, r.grid);
    });
    return r;
}

class DensityGridding : public ::testing::Test {
protected:
    void TearDown() override { delete_temp_space(); }
};

double f(double x, double y) { return 10.0 * x + y * y; }

// A 3 x 3 lattice given in scrambled order: 9 points make a 15 x 15 grid whose nodes 1, 8
// and 15 lie on the lattice lines, where the surface takes the data values.
TEST_F(DensityGridding, GridLayoutAndDataAtTheNodes) {
    std::vector<double> x, y, z;
    for (int k : {4, 0, 8, 2, 6, 1, 5, 3, 7}) {
        x.push_back(k % 3);
        y.push_back(3.0 * (k / 3));
        z.push_back(f(x.back(), y.back()));
    }
    const Gridded r = grid_of(x, y, z);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    ASSERT_EQ(r.grid.n, 15);
    const double* xi = r8_ptr(r.grid.xi);
    const double* yi = r8_ptr(r.grid.yi);
    const double* zz = r8_ptr(r.grid.z);
    EXPECT_EQ(xi[0], 0.0);
    EXPECT_NEAR(xi[14], 2.0, 1e-15);
    EXPECT_EQ(yi[0], 0.0);
    EXPECT_NEAR(yi[14], 6.0, 1e-14);
    for (int i : {0, 7, 14})
        for (int j : {0, 7, 14})
            EXPECT_NEAR(zz[j + 15 * i], f(xi[i], yi[j]), 1e-9) << "column " << i << " row " << j;
}

TEST_F(DensityGridding, SizeFromThePointCountAndPolarPoints) {
    std::vector<double> x, y, z;
    for (int k = 1; k <= 100; ++k) {
        x.push_back((k * 37 % 101) / 101.0);
        y.push_back((k * 59 % 103) / 103.0);
        z.push_back(x.back() * y.back());
    }
    EXPECT_EQ(grid_of(x, y, z).grid.n, 50);
    // Four points (radius 1 at 0, 90, 180 and 270 degrees): 10 x 10 over [-1, 1] squared.
    const Gridded polar = grid_of({1, 1, 1, 1}, {0, 90, 180, 270}, {1, 2, 3, 4}, true);
    ASSERT_EQ(polar.status, 0) << polar.output;
    ASSERT_EQ(polar.grid.n, 10);
    EXPECT_NEAR(r8_ptr(polar.grid.xi)[0], -1.0, 1e-7);
    EXPECT_NEAR(r8_ptr(polar.grid.yi)[9], 1.0, 1e-7);
}

TEST_F(DensityGridding, FailuresAreReported) {
    const double nan = std::nan("");
    struct Case {
        std::vector<double> x, y, z;
        std::string message;
    };
    const std::vector<Case> cases{
        {{0, 1, 0}, {0, 0, 1}, {1, 2, 3}, "grid interpolation requires at least 4 points"},
        {{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 4}, "error return from TRMESH: all data points are collinear"},
        {{2, 0, 1, 0, 2}, {1, 0, 0, 1, 1}, {1, 2, 3, 4, 5}, "duplicate points found at indices 1 and 5"},
        {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, nan, 3, 4}, "z vector holds a value that is not a finite number"},
        {{0, 1, 0, INFINITY}, {0, 0, 1, 1}, {1, 2, 3, 4}, "x vector holds a value that is not a finite number"},
    };
    for (const Case& c : cases) {
        const Gridded r = grid_of(c.x, c.y, c.z);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

}  // namespace
