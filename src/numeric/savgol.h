// Savitzky-Golay smoothing: the filter coefficients of a window and the smoothing of a whole
// series with centred windows inside and the first or last window at the ends. Called by the
// evaluator's SAVGOL block. Arrays are 0-based.
#pragma once

// Smooths yin[0..npts) into yout with polynomials of degree m over windows of np points; c is
// work of np. 0 ok; 1 npts < np; 2 the coefficients of a window cannot be formed.
[[nodiscard]] int savgolx(const double* yin, double* yout, int npts, int m, double* c, int np);
// Coefficients for nl points left and nr right (derivative order ld, degree m <= 6) in the
// wrap-around order: c[0] the point itself, c[1], c[2], ... to its left, c[np-1], ... to its
// right. 0 ok; 1 bad arguments or a singular system.
[[nodiscard]] int savgol(double* c, int np, int nl, int nr, int ld, int m);
