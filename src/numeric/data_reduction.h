// The numeric routines behind the data-reduction commands that other subsystems call too:
// the in-place sort (density plots, the ellipse fit), the sequential median and the
// correlation test (STATISTICS), and the point-in-quadrilateral and point-in-polygon tests
// (BIN2D\MATRIX, the PICK counts of the cursor commands). Arrays are 0-based spans here.
#pragma once

#include <cstdint>

namespace numeric {

// Sorts x[0..n) in place: kflag 1 increasing, -1 decreasing, 2 and -2 the same carrying y
// along (y is not touched for |kflag| 1 and may be null). Reports a bad n or kflag under
// "SSORT8 routine" and leaves the arrays unchanged. Stops at once when the interrupt flag is
// set, leaving the arrays partly sorted (and, when decreasing, negated): callers test it.
void ssort8(double* x, double* y, int n, int kflag);

// Sorts x[0..n) increasing or decreasing, as ssort8 with kflag 1 or -1 leaves it, wherever
// the values alone fix that order; false, with x unchanged, when x holds a NaN or zeros of
// both signs, whose places are ssort8's own. Stops soon after an interrupt, leaving the
// values partly sorted.
[[nodiscard]] bool sort_values(double* x, int n, bool increasing);

// The median of x[0..n) found in sequential passes without reordering. 0 (found, or stopped
// by an interrupt with xmed unchanged) or 1 (not settled within 20 passes).
[[nodiscard]] int median8(const double* x, int n, double& xmed);

// The values at the middle ranks of x[0..n) (0-based ranks (n-1)/2 and n/2; equal for odd
// n), found by narrowing the values' bit patterns in passes over x, which stays unchanged.
// `tied_middle` is set when a value occurring more than once sits at the middle with as
// many values below it as above it, give or take one: the only data on which the median of
// the passes of median8, when they settle, can differ from the middle of the sorted values.
struct MiddleValues {
    double lower = 0.0;
    double upper = 0.0;
    bool tied_middle = false;
};
// 0 (found), 1 (stopped by an interrupt) or 2 (x holds a NaN, a value of magnitude 1e30 or
// more, or a zero at the middle: the passes and the sort are then left to decide).
[[nodiscard]] int middle_values(const double* x, int n, MiddleValues& m);

// STATISTICS' median of x[0..n): the value median8's passes give when they settle, else the
// middle of the sorted values (for even n the mean of the two). Where the passes can only
// give that middle, it is found by selection and the passes do not run; otherwise they run
// and, failing, a copy of x is sorted (x is never changed). False when stopped by an interrupt.
[[nodiscard]] bool median_of(const double* x, int n, double& median);

// The linear correlation coefficient r of the n pairs and its two-sided significance level.
// Always 0: the incomplete beta function reports its own failures and returns a value.
[[nodiscard]] int pearson(const double* x, const double* y, int n, double& r, double& prob);

// True when (xp, yp) lies inside the quadrilateral of the four corners or on its boundary.
[[nodiscard]] bool inside_box(double xp, double yp, const double* x, const double* y);

// True when (xp, yp) lies inside the polygon of the n vertices (closed implicitly) or on
// its boundary.
[[nodiscard]] bool inside_polygon(double xp, double yp, const double* x, const double* y, int n);

}  // namespace numeric
