// The linear solver and the bounded least-squares cycles of the BESTFIT command, over
// 0-based arrays so that they can be tested alone. Called by bestfit_command.cpp.
#pragma once

#include <vector>

namespace numeric {

// Gaussian elimination with partial pivoting: a (n by n, by columns) is destroyed, b is
// replaced by the solution. 0 solved, 1 a zero pivot (singular). n = 0 does nothing.
[[nodiscard]] int simq(double* a, double* b, int n);

struct BestfitInput {
    int np = 0;  // parameters (matrix columns)
    int nr = 0;  // measurements (matrix rows)
    int ncyc = 10;
    std::vector<double> pmin, pmax, pwait, err, wt;
    std::vector<double> dtr;  // nr by np, by columns
};

// The parameters p (np values) that best cancel err within the bounds, with the report lines
// written through rite. 0 done, 1 after the singular-matrix message or an interrupt.
[[nodiscard]] int fit_data(const BestfitInput& in, std::vector<double>& p);

}  // namespace numeric
