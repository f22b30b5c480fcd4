// DENSITY's gridding of scattered points (see density_gridding.h): the checks, the polar
// conversion, the n x n grid over the points' extents with n = trunc(5 sqrt(N)), and the
// interpolation of scattered_gridding.h, all under the name DENSITY. Called by density_plot.
#include "contour/density_gridding.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "contour/scattered_gridding.h"
#include "interp/messages.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "DENSITY";

int no_space() {
    error_message(routine, "allocating dynamic memory");
    return 1;
}

// Grid values from lo to hi in n - 1 equal steps, each computed alike (the last one too).
void grid_values(double lo, double hi, int n, double* v) {
    const double step = (hi - lo) / (n - 1);
    for (int i = 0; i < n; ++i) v[i] = lo + i * step;
}

}  // namespace

// An interrupt returns 1 without a message; the caller finds ctrlc set and ends quietly.
int density_gridding(double* x, double* y, double* z, int npts, bool polar, DensityGrid& grid) {
    if (npts < 4) {
        error_message(routine, "grid interpolation requires at least 4 points");
        return 1;
    }
    const auto count = static_cast<std::size_t>(npts);
    const std::span<double> xs(x, count), ys(y, count), zs(z, count);
    if (check_finite(routine, "x vector", xs) != 0 || check_finite(routine, "y vector", ys) != 0 ||
        check_finite(routine, "z vector", zs) != 0)
        return 1;
    if (polar) polar_to_cartesian(xs, ys);
    if (check_coordinate_size(routine, "x vector", xs) != 0 || check_coordinate_size(routine, "y vector", ys) != 0)
        return 1;
    const auto [xlo, xhi] = std::minmax_element(xs.begin(), xs.end());
    const auto [ylo, yhi] = std::minmax_element(ys.begin(), ys.end());

    // The square root in single precision, as DENSITY has always sized its grid.
    const int n = static_cast<int>(5.0f * std::sqrt(static_cast<float>(npts)));
    std::int32_t xi = 0;
    std::int32_t yi = 0;
    std::int32_t zz = 0;
    if (get_temp_space(xi, n, 8) != 0 || get_temp_space(yi, n, 8) != 0 ||
        get_temp_space(zz, std::int64_t{n} * n, 8) != 0)
        return no_space();
    grid_values(*xlo, *xhi, n, r8_ptr(xi));
    grid_values(*ylo, *yhi, n, r8_ptr(yi));
    const auto nn = static_cast<std::size_t>(n);
    switch (interpolate_onto_grid(routine, xs, ys, zs, {}, {r8_ptr(xi), nn}, {r8_ptr(yi), nn}, {r8_ptr(zz), nn * nn})) {
        case Gridding::made: break;
        case Gridding::no_space: return no_space();
        case Gridding::failed:
        case Gridding::trapped:
        case Gridding::interrupted: return 1;
    }
    grid = {n, xi, yi, zz};
    return 0;
}
