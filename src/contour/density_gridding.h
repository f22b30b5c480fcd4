#pragma once
// Scattered points onto the regular grid DENSITY draws them from: the points are sorted by x,
// triangulated, given gradients and interpolated at n x n nodes spanning their extents.
#include <cstdint>

struct DensityGrid {
    int n = 0;               // nodes along x and along y
    std::int32_t xi = 0;     // pool address (temporary space) of the n node x values
    std::int32_t yi = 0;     // pool address (temporary space) of the n node y values
    std::int32_t z = 0;      // pool address (temporary space) of the n by n grid, node (xi(i), yi(j))
                             // at row j, column i, stored as a matrix variable is
};

// Grids the npts points x, y, z (8-byte reals in the pool). With polar the points are first
// converted in place (x the radius, y the angle in degrees). Reports its own errors under
// DENSITY; 0 when the grid is made, 1 after a message.
[[nodiscard]] int density_gridding(double* x, double* y, double* z, int npts, bool polar, DensityGrid& grid);
