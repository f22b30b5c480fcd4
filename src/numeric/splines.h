// Interpolating splines under tension through tabulated points: set-up, evaluation of
// values, derivatives and running integrals, integrals between limits, and a parametric
// curve. Called by the evaluator's INTEGRAL, DERIV, INTERP and SPLINTERP blocks and by
// TRANSFORM. Arrays are 0-based here (element i of the tables is x[i - 1]).
#pragma once

// Returned by every routine here when the interrupt key was pressed during its work (the
// outputs are then partly written).
inline constexpr int spline_interrupted = -1;

// s is the tension (its magnitude, never below 0.0001, is used); x strictly increasing.
// dspl1a: the scaled second derivatives yp[0..n) (w is work of n).
//   0 ok; 1 x not strictly increasing; 2 n < 2.
[[nodiscard]] int dspl1a(double s, const double* x, const double* y, int n, double* yp, double* w);
// dspl11: set-up and values at xx[0..m) into yy (yp, w work of n).
//   0 ok; 1 x not strictly increasing; 2 n < 2; 3 m < 1.
[[nodiscard]] int dspl11(double s, const double* x, const double* y, int n, const double* xx, double* yy, int m,
                         double* yp, double* w);
// dspl1b: from dspl1a's yp, ideriv 0 value, 1 first, 2 second derivative, -1 integral from
// x[0], at xx[0..m) into yy; another ideriv leaves yy as it is. w holds the integral table.
//   0 ok; 1 m < 1.
[[nodiscard]] int dspl1b(double s, const double* x, const double* y, int n, int ideriv, const double* xx, double* yy,
                         int m, const double* yp, double* w);
// dspl1c: integral from xlow to xhi into ytg. 0 ok; 1 a limit outside [x[0], x[n-1]].
[[nodiscard]] int dspl1c(double s, const double* x, const double* y, int n, double xlow, double xhi, double& ytg,
                         const double* yp, double* w);
// dsplxy: m points (xx, yy) along the curve through the points in their order, the parameter
// being the chord length with x and y scaled by their ranges. w1, w3, w4 of n, w2 of m.
//   0 ok; 1 failure.
[[nodiscard]] int dsplxy(double s, const double* x, const double* y, int n, double* xx, double* yy, int m,
                         double* w1, double* w2, double* w3, double* w4);
