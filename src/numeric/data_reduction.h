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

// The median of x[0..n) found in sequential passes without reordering. 0 (found, or stopped
// by an interrupt with xmed unchanged) or 1 (not settled within 20 passes).
[[nodiscard]] int median8(const double* x, int n, double& xmed);

// The linear correlation coefficient r of the n pairs and its two-sided significance level.
// Always 0: the incomplete beta function reports its own failures and returns a value.
[[nodiscard]] int pearson(const double* x, const double* y, int n, double& r, double& prob);

// True when (xp, yp) lies inside the quadrilateral of the four corners or on its boundary.
[[nodiscard]] bool inside_box(double xp, double yp, const double* x, const double* y);

// True when (xp, yp) lies inside the polygon of the n vertices (closed implicitly) or on
// its boundary.
[[nodiscard]] bool inside_polygon(double xp, double yp, const double* x, const double* y, int n);

}  // namespace numeric
