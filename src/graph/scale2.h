// Nice axis limits with exactly n intervals of a nice width (the table's values times a
// power of ten). Called by the autoscaler of the graph commands and by BIN2D for its
// default bin ranges.
#pragma once

namespace graph {

// xmins, xmaxs and dist for n intervals covering xmin..xmax, chosen from sval[0..nval) or,
// with nval 0, from 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8. 0, or 1 after the error "xmin > xmax"
// or "n < 1" under "SCALE2 routine" (outputs untouched).
[[nodiscard]] int scale2(double xmin, double xmax, int n, double& xmins, double& xmaxs, double& dist,
                         const double* sval, int nval);

}  // namespace graph
