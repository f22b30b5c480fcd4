// The work arrays of a scattered-data contour plot (31 N integers, 5 N reals in the pool):
// they hold the triangulation, closest points and derivatives for all levels of a plot and
// survive into a continued CONTOUR command, which reuses them only for the same points (N
// and a fingerprint of x and y).
#pragma once

#include <cstdint>

struct ContourScatteredWork {
    std::int32_t iwk = 0;  // pool address of the integer array (0: none)
    std::int32_t wk = 0;   // pool address of the real array
    std::int64_t n = 0;    // the number of points they were made for
    std::uint64_t fingerprint = 0;
    bool prepared = false;  // a level has been contoured on them without an interrupt
};
constinit inline ContourScatteredWork contour_scattered_work;

// A fingerprint of the n points (x, y).
[[nodiscard]] std::uint64_t contour_points_fingerprint(const double* x, const double* y, std::int64_t n);
// True when the work arrays hold the complete preparation of exactly these points.
[[nodiscard]] bool contour_work_matches(const double* x, const double* y, std::int64_t n);
// Makes the work arrays for n points (releasing any others), marks them as holding nothing
// yet and records the points' fingerprint. 0, or 1 when the pool refuses (reported).
[[nodiscard]] int take_contour_work(const double* x, const double* y, std::int64_t n);
// Deletes the work arrays, if any.
void release_contour_work();
