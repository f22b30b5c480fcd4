// The chi-square upper-tail probability CHISQ(x,n) and the normal distribution function
// FREQ(x) it is built on. Called by the scalar function evaluator and by FIT, whose
// confidence level is 100*chisq(chi-square, degrees of freedom).
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <cmath>

namespace mathlib {

namespace {

// Single-precision constants widened to 8 bytes: the results must match the values the
// program has always printed for them, digit for digit.
constexpr double sqrt_two_over_pi = static_cast<double>(0.7978846f);
constexpr double one_third = static_cast<double>(0.33333334f);

// Beyond this many degrees of freedom the Wilson-Hilferty normal approximation is used.
constexpr int max_exact_degrees = 100;
// CHISQ's cut-off: exp(-x/2) underflows the sums below long before this matters; the
// probability is 0. PROB uses the same sums with a later cut-off.
constexpr double upper_cutoff = 170.0;

double summed_tail(double x, int n, double cutoff);

}  // namespace

double freq(double x) {
    const double c = x * 0.707106781;
    if (c < -8.9) return 0.0;
    if (c >= 0.0) return 0.5 * std::erf(c) + 0.5;
    return 0.5 - 0.5 * std::erf(-c);
}

double chisq(double x, int n) { return chi_square_tail(x, n, upper_cutoff); }

void log_gamma_tails(double a, double y, double& lnp, double& lnq) {
    // ln of y^a e^-y / Gamma(a), the factor both forms share.
    const double lnfront = a * std::log(y) - y - std::lgamma(a);
    constexpr double tiny = 1e-300;
    constexpr double eps = 1e-16;
    if (y < a + 1.0) {
        // P by its series, Q as the complement.
        double term = 1.0 / a, sum = term;
        for (int k = 1; k <= 10000 && term > eps * sum; ++k) {
            term *= y / (a + k);
            sum += term;
        }
        lnp = lnfront + std::log(sum);
        lnq = std::log1p(-std::exp(lnp));
        return;
    }
    // Q by its continued fraction (modified Lentz), P as the complement.
    double b = y + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int k = 1; k <= 10000; ++k) {
        const double an = -k * (k - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < eps) break;
    }
    lnq = lnfront + std::log(h);
    lnp = std::log1p(-std::exp(lnq));
}

double chi_square_tail(double x, int n, double cutoff) {
    const double value = summed_tail(x, n, cutoff);
    if (value <= 1.0) return value;
    // The sums have run a hair past 1: the upper tail is formed from the lower one instead.
    double lnp = 0.0, lnq = 0.0;
    log_gamma_tails(0.5 * n, 0.5 * x, lnp, lnq);
    return -std::expm1(lnp);
}

namespace {

double summed_tail(double x, int n, double cutoff) {
    if (n <= 0 || x < 0.0) return 0.0;
    if (n > max_exact_degrees) {
        const double anu = 1.0 / n;
        const double an9 = anu / 4.5;
        const double z = (std::pow(anu * x, one_third) - (1.0 - an9)) / std::sqrt(an9);
        return 1.0 - freq(z);
    }
    if (x > cutoff) return 0.0;
    const double emyo2 = std::exp(-x / 2.0);
    double sum = 1.0;
    double term = 1.0;
    const int m = n / 2;
    if (n % 2 == 0) {
        for (int i = 2; i <= m; ++i) {
            term = term * 0.5 * x / (i - 1);
            sum += term;
        }
        return emyo2 * sum;
    }
    const double srty = std::sqrt(x);
    const double value = 2.0 * (1.0 - freq(srty));
    if (n == 1) return value;
    const double factor = sqrt_two_over_pi * srty * emyo2;
    for (int i = 1; i <= m - 1; ++i) {
        term = term * x / (2 * i + 1);
        sum += term;
    }
    return factor * sum + value;
}

}  // namespace

}  // namespace mathlib
