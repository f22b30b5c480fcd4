// The damped least-squares engine behind FIT: a Gauss-Newton iteration on the weighted sum
// of squared residuals (step halving or Marquardt damping, or a Newton iteration on the
// Poisson likelihood), with derivatives by central differences of a compiled model, and the
// packed Cholesky solver dssol. Called by FIT (fit_command.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/compile_records.h"

namespace numeric {

class CompiledExpression;

// Parameter values, the engine's p: element i-1 belongs to fit parameter i of fitcm1.
using FitParameters = std::array<double, max_fit_parameters>;
// The error matrix by columns with leading dimension 50; element (i, j), 1-based, is
// [(j-1)*50 + i-1]. Only the leading np x np part is used.
inline constexpr int errmat_rows = max_fit_parameters;
using ErrorMatrix = std::array<double, errmat_rows * errmat_rows>;

// The values of the last accepted point: FIT restores them after a failed fit.
struct OrvandaDlqf {
    FitParameters psave{};
};
constinit inline OrvandaDlqf orvanda_dlqf;

// What the engine works on: pool addresses of its arrays (8-byte reals) and n. y and w hold
// n values; yf n (the model at the result); e1 and e2 np; d np*n (the derivative at point l
// by parameter j at (l-1)*np + j); c np(np+1)/2 (the packed normal matrix).
struct DlqfArrays {
    std::int32_t y = 0;
    std::int32_t yf = 0;
    std::int32_t w = 0;
    int n = 0;
    std::int32_t e1 = 0;
    std::int32_t e2 = 0;
    std::int32_t d = 0;
    std::int32_t c = 0;
};

struct DlqfSettings {
    int ni = 50;        // accepted points at which an unconverged fit fails
    int ntmax = 51;     // accepted points at which the fit stops as finished
    double eps = 1e-5;  // convergence threshold and relative derivative increment
    bool output = true;
    bool zeros = true;  // points of zero weight count as degrees of freedom
    bool poisson = false;
    bool marquardt = false;
};

struct DlqfResults {
    double chi2 = 0.0;  // chi-square, or the deviance of a Poisson fit
    double cl = 0.0;    // confidence level in percent
    int nfree = 0;      // degrees of freedom
};

// Fits the compiled model to y by moving the parameters fitcm1 lists, starting from p.
// Returns 0 when the fit has finished (converged or stopped at ntmax) or was interrupted
// (the caller tells them apart by the interrupt flag), 1 after reporting a failure under
// "FIT". p then holds the last trial values and orvanda_dlqf.psave the last accepted point.
[[nodiscard]] int dlqf(const CompiledExpression& model, const DlqfArrays& arrays, FitParameters& p,
                       const DlqfSettings& settings, DlqfResults& results, ErrorMatrix& errmat);

// The name of fit parameter i (0-based, as listed in fitcm1), cut or blank-padded to width
// characters: the listings' column labels.
std::string fit_parameter_name(int i, std::size_t width);

// Solves the symmetric positive-definite system in packed form a (upper triangle by rows,
// m = n(n+1)/2 elements) for the l columns of b (leading dimension 50). a becomes its
// Cholesky factor with reciprocal diagonal; b the solutions. key 0 solved, 1 failed after
// the report "#1 in DSSOL routine" (a(1) <= 0), "#2 ..." (negative radicand) or "#3 ..."
// (zero pivot) under "FIT".
void dssol(double* a, double* b, int l, int m, int n, int& key);

}  // namespace numeric
