// Interpolation and derivative routines without splines: linear, Lagrange over 3 or 5
// points, the Fritsch-Carlson monotone cubic, and Lagrange derivatives over 3 to 9 points.
// Called by the evaluator's INTERP and DERIV blocks. Arrays are 0-based.
#pragma once

// Linear interpolation, extrapolating along the end segments; xout must not decrease.
void sinter2(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout);
// Lagrange interpolation over 3 (nin <= 4) or 5 neighbouring points, linear outside the table.
void sinter1(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout);
// Fritsch-Carlson cubic: ideriv 0 values, 1 first, 2 second derivatives. ypin of nin and coef
// of 4 nin are work. 0 ok; 1 xin not strictly increasing; 2 xout decreasing.
[[nodiscard]] int fcint(const double* xin, const double* yin, int nin, const double* xout, double* yout, int nout,
                        double* ypin, double* coef, int ideriv);
// First derivative (ideriv 1) of the Lagrange polynomial through np = 3, 5, 7 or 9 points;
// needs nin >= np and xout in non-decreasing order.
void lagrange_deriv(const double* xin, const double* xout, const double* yin, double* yout, int nin, int nout, int np,
                    int ideriv);
// Derivative at x0 of the parabola through (x[k], f[k]), k = 0..2.
[[nodiscard]] double deriv3(double x0, const double* f, const double* x);
