// The filters of the FILTER command as plain routines over 0-based arrays, so that they can
// be tested without the variable store. Called by filter_command.cpp.
#pragma once

#include <vector>

namespace numeric {

// Hoare's selection: the k-th smallest of a[0..n) (a reordered). k is clamped to n, then to
// at least 1, and written back. Never reads outside a, NaNs included.
double find_median(double* a, int n, int& k);

// y (size of x) from x; m >= 2 and m <= x.size() for the windowed filters.
void median_filter(const std::vector<double>& x, int m, std::vector<double>& y);
void mean_filter(const std::vector<double>& x, int m, bool centred, std::vector<double>& y);
void coefficient_filter(const std::vector<double>& x, const std::vector<double>& c, const std::vector<double>& d,
                        std::vector<double>& y);

}  // namespace numeric
