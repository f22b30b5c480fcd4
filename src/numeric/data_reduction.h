// The numeric routines behind the data-reduction commands that other subsystems call too:
// the in-place sort (density plots, the ellipse fit), the median and the correlation test
// (STATISTICS), and the point-in-quadrilateral and point-in-polygon tests
// (BIN2D\MATRIX, the PICK counts of the cursor commands). Arrays are 0-based spans here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plain_path.h"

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

// Reorders a[0..n), which holds no NaN, so that a[k] (k < n) holds the value of rank k,
// with no greater value before it and no smaller one after it. The pivots come from samples
// (from the median of medians where samples keep missing, or everywhere when `sampled` is
// false), so the work is linear in n on any data; ties cost one pass. False when stopped by
// an interrupt, with a[] then a permutation of itself.
[[nodiscard]] bool select_rank(double* a, std::size_t n, std::size_t k, bool sampled = true);

// STATISTICS' median of x[0..n), n >= 1, which stays unchanged: the middle of the sorted
// values for odd n, the mean of the two middle ones for even n (the mean of their halves
// where the sum of two finite values overflows); NaN when x holds a NaN; a zero median is
// +0. Works on one copy of x: the plain path sorts it, the fast one selects the middle in it,
// and both give the same value. False, with `median` unchanged, when stopped by an interrupt.
[[nodiscard]] bool median_of(const double* x, int n, double& median, bool plain = plain_path());

// The linear correlation coefficient r of the n pairs and its two-sided significance level.
// Always 0: the incomplete beta function reports its own failures and returns a value.
[[nodiscard]] int pearson(const double* x, const double* y, int n, double& r, double& prob);

// True when (xp, yp) lies inside the quadrilateral of the four corners or on its boundary.
[[nodiscard]] bool inside_box(double xp, double yp, const double* x, const double* y);

// True when (xp, yp) lies inside the polygon of the n vertices (closed implicitly) or on
// its boundary.
[[nodiscard]] bool inside_polygon(double xp, double yp, const double* x, const double* y, int n);

}  // namespace numeric
