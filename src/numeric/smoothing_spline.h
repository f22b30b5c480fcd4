// The cubic smoothing spline: the fit with a bound on the weighted residual sum, its
// evaluation, and the smoothed parametric curve. Called by the evaluator's SMOOTH,
// DERIV('SMOOTH') and SPLSMOOTH blocks. Arrays are 0-based.
#pragma once

// Room dsplft needs in w for n points: the four coefficient arrays, where the band factor
// and the solution of each step live while the parameter is sought.
inline constexpr long smoothing_work_size(long n) { return 4 * n; }

// dsplft: fits x (strictly increasing), y with standard deviations dy (nullptr: all ones) and
// smoothing value s; w (at least smoothing_work_size(n), its contents undefined on entry)
// receives a, b, c, d of each interval in its first 4n elements: w[i], w[n + i], w[2n + i],
// w[3n + i]. 0 ok; 1 n <= 2, x not increasing, s < 0 or no convergence within 99 updates;
// spline_interrupted (splines.h) when the interrupt key was pressed. updates, when given,
// receives the number of parameter updates made.
[[nodiscard]] int dsplft(const double* x, const double* y, const double* dy, double s, int n, double* w,
                         int* updates = nullptr);
// dspln: values, first and second derivatives at xx[0..m) (any of yy, yy1, yy2 may be nullptr:
// not wanted). 0 ok (also for m <= 0); 1 a point outside [x[0], x[n-1]]; spline_interrupted.
[[nodiscard]] int dspln(const double* x, int n, const double* w, const double* xx, double* yy, double* yy1,
                        double* yy2, int m);
// dspxys: m points (xx, yy) along the smoothed curve through the points in their order.
// dy may be nullptr (all ones); w1 of n, w2 of smoothing_work_size(n), w3 of m; w4 and w5 (m
// each) receive the derivatives along the curve and may be nullptr. 0 ok; spline_interrupted; 1 any other failure.
[[nodiscard]] int dspxys(double s, const double* x, const double* y, const double* dy, int n, double* xx, double* yy,
                         int m, double* w1, double* w2, double* w3, double* w4, double* w5);
