// Routines the mathematical function library shares between its own files: machine
// constants, Chebyshev series, and the gamma, beta and incomplete-function helpers the
// built-ins are made of. Not for callers outside src/mathlib (tests excepted).
#pragma once

#include "platform/int_conv.h"

#include <cmath>
#include <limits>
#include <span>

namespace mathlib {

// A constant of seven significant digits: the 4-byte real nearest the decimal, widened.
inline double sp(double x) { return static_cast<double>(static_cast<float>(x)); }
// Truncation toward zero to a whole 8-byte real.
inline double aint(double x) { return std::trunc(x); }
// Truncation toward zero to a 4-byte integer (saturating; NaN gives 0).
inline int itrunc(double x) { return saturated_int(x); }

// What a loop over a count the user gives (a degree, degrees of freedom: up to 2^31 steps,
// seconds of work) returns once it has seen the interrupt flag; the evaluator, seeing the
// flag, ends the evaluation as interrupted.
inline constexpr double interrupted_value = std::numeric_limits<double>::quiet_NaN();

// Machine constants 1 to 5 (working relative accuracy 1e-10).
double d1mach(int i);
// The Chebyshev series cs at x in [-1, 1], first n terms.
double dcsevl(double x, std::span<const double> cs, int n);
// Number of terms of os (nos of them) for accuracy eta.
int initds(std::span<const double> os, int nos, double eta);

// Gamma family.
double dgamma(double x);
double dlngam(double x);
void dlgams(double x, double& dlgam, double& sgngam);
double dgamr(double x);
double d9lgmc(double x);
void dgamlm(double& xmin, double& xmax);
// sin(pi y) without the rounding of pi y: exact reduction to the nearest whole number first.
double sin_pi(double y);

// Beta, Pochhammer and helpers.
double dlnrel(double x);
double dexprl(double x);
double dlbeta(double a, double b);
double gamra(double a, double x);
double gamra1(double a, double x);
double dcot(double x);

// Incomplete gamma helpers.
double d9gmic(double a, double x, double alx);
double d9gmit(double a, double x, double algap1, double sgngam);
double d9lgic(double a, double x, double alx);
double d9lgit(double a, double x, double algap1);
void gser(double& gamser, double a, double x, double& gln);
void gcf(double& gammcf, double a, double x, double& gln);

// Confluent hypergeometric U for large argument (scaled by x^a).
double d9chu(double a, double b, double z);

// P(chi-square > x) for n degrees of freedom, 0 above the cut-off (CHISQ and PROB).
double chi_square_tail(double x, int n, double cutoff);
// ln P(a, y) and ln Q(a, y), the regularised lower and upper incomplete gamma functions,
// each formed directly where it is the smaller (a > 0, y > 0).
void log_gamma_tails(double a, double y, double& lnp, double& lnq);

}  // namespace mathlib
