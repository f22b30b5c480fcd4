// Orthogonal polynomials (CHEBY, HERMITE, LAGUERRE, LEGENDRE, JACOBI, POICA), associated
// Legendre functions (PLMU, PLM, PLMN) and the Rademacher and Walsh functions behind the
// scalar function evaluator. JACOBI keeps its recurrence coefficients for the last
// parameters, so a vector of calls with fixed alpha and beta pays for them once.
// A recurrence over a degree (up to 2^31 steps, seconds of work) reads the interrupt flag
// every interrupt_poll_work steps and gives NaN once it is set; the evaluator, seeing the
// flag, ends the evaluation as interrupted. A recurrence whose newest value is NaN (a NaN
// argument, or terms overflowed to Inf - Inf) stops there: every later value is NaN too.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace mathlib {

namespace {

double negative_degree() {
    math_message(" POLYNOMIALS -- N SHOULD BE >= 0");
    return 0.0;
}

constexpr int jacobi_max = 25;

struct jacobi_cache_record {
    bool filled = false;
    double alf = -2.0, bet = -2.0;
    std::array<double, jacobi_max + 1> u{}, v{}, w{};  // index 1 .. 25
};
jacobi_cache_record jacobi_cache;

// Every degree is filled at once, so a later call asking a higher degree finds its terms.
void fill_jacobi(double alpha, double beta) {
    jacobi_cache_record& c = jacobi_cache;
    const double s = alpha + beta, d = alpha - beta;
    c.u[1] = d / 2.0;
    c.v[1] = s / 2.0 + 1.0;
    c.w[1] = 0.0;
    c.u[2] = s * d * (s + 3.0) / (4.0 * (s + 2.0) * (s + 2.0));
    c.v[2] = (s + 3.0) * (s + 4.0) / (4.0 * (s + 2.0));
    c.w[2] = (alpha + 1.0) * (beta + 1.0) * (s + 4.0) / (2.0 * (s + 2.0) * (s + 2.0));
    for (std::size_t j = 2; j < jacobi_max; ++j) {
        const double dj = static_cast<double>(j);
        const double a = 2.0 * dj + 2.0 + s;
        const double cc = 2.0 * (dj + 1.0) * (a - 2.0) * (dj + 1.0 + s);
        c.u[j + 1] = (a - 1.0) * s * d / cc;
        c.v[j + 1] = (a - 1.0) * a * (a - 2.0) / cc;
        c.w[j + 1] = 2.0 * (dj + alpha) * (dj + beta) * a / cc;
    }
    c.alf = alpha;
    c.bet = beta;
    c.filled = true;
}

// The product of the integers from..to (1 when empty).
double product(std::int64_t from, std::int64_t to) {
    double p = 1.0;
    for (std::int64_t i = from; i <= to && std::isfinite(p); ++i) p *= static_cast<double>(i);
    return p;
}

// The downward recurrence of aslegf for a large l, where its starting value (2l)!/(l! 2^l)
// and the factorial ratios overflow: it starts from 1 and x instead (the two starting values
// differ by the factor x), and the scale factors are applied through their logarithms.
double scaled_legendre(std::int64_t ll, std::int64_t ma, int m, double x, bool normalised) {
    const double dl = static_cast<double>(ll), dm = static_cast<double>(ma);
    const double z2 = 1.0 - x * x;
    double d2 = 1.0, d1 = x, d0 = ma == ll ? 1.0 : x;
    double lnscale = 0.0;  // the terms are kept near 1 by powers of 2, counted here
    InterruptPoll poll;
    for (std::int64_t r = ll - 2; r >= ma; --r) {
        if (poll.step()) return interrupted_value;
        const double dr = static_cast<double>(r);
        d0 = (2.0 * (dr + 1.0) * x * d1 - z2 * d2) / (static_cast<double>(ll - r) * static_cast<double>(ll + r + 1));
        d2 = d1;
        d1 = d0;
        if (std::isnan(d0)) break;
        const double size = std::max(std::fabs(d1), std::fabs(d2));
        if (size != 0.0 && (size < 1e-200 || size > 1e200)) {
            const int e = std::ilogb(size);
            d1 = std::ldexp(d1, -e);
            d2 = std::ldexp(d2, -e);
            d0 = d1;
            lnscale += e * std::log(2.0);
        }
    }
    // ln of (2l)!/(l! 2^l), of (1 - x^2)^(m/2) and of (l - m)!/(l + m)!.
    const double lnstart = std::lgamma(2.0 * dl + 1.0) - std::lgamma(dl + 1.0) - dl * std::log(2.0);
    const double lnz = 0.5 * dm * std::log(z2);
    const double lnratio = std::lgamma(dl - dm + 1.0) - std::lgamma(dl + dm + 1.0);
    double lnvalue = lnstart + lnz + lnscale + std::log(std::fabs(d0));
    if (normalised) {
        lnvalue += 0.5 * (std::log((2.0 * dl + 1.0) / 2.0) + lnratio);
    } else if (m < 0) {
        lnvalue += lnratio;
    }
    return std::copysign(std::exp(lnvalue), d0);
}

void aslegf_message(std::string_view text, double value) { math_format("(1X,A,E10.4)", {text, value}); }

double aslegf(int l, int m, double x, bool normalised) {
    if (l < 0) {
        aslegf_message(" ARGUMENT L IS NOT A NONNEGATIVE INTEGER ; L= ", static_cast<double>(l));
        return 0.0;
    }
    if (std::fabs(x) > 1.0) {
        aslegf_message("ARGUMENT Y IS OUT OF RANGE, Y= ", x);
        return 0.0;
    }
    const std::int64_t ll = l;
    const std::int64_t ma = std::llabs(static_cast<long long>(m));
    if (ma > ll) return 0.0;
    const double fact = m < 0 ? 1.0 / product(ll - ma + 1, ll + ma) : 1.0;
    double value = 0.0;
    if (ma <= 1) {
        double q0 = ma == 0 ? 1.0 : 0.0;
        double q1 = ma == 0 ? x : std::sqrt(1.0 - x * x);
        if (ll == 0) {
            value = q0;
        } else {
            InterruptPoll poll;
            for (std::int64_t n = 1; n < ll; ++n) {
                if (poll.step()) return interrupted_value;
                const double dn = static_cast<double>(n);
                const double q2 = ((2.0 * dn + 1.0) * x * q1 - (dn + static_cast<double>(ma)) * q0) /
                                  (dn - static_cast<double>(ma) + 1.0);
                q0 = q1;
                q1 = q2;
                if (std::isnan(q1)) break;
            }
            value = q1 * fact;
        }
    } else {
        const double z2 = 1.0 - x * x;
        const double zh = std::pow(z2, static_cast<double>(ma) / 2.0);
        const double dl = std::ldexp(product(ll + 1, 2 * ll), -static_cast<int>(ll));
        if (!std::isfinite(dl)) return scaled_legendre(ll, ma, m, x, normalised);
        const double dl1 = x * std::ldexp(product(ll, 2 * ll - 1), -static_cast<int>(ll - 1));
        if (ma == ll) {
            value = dl * zh * fact;
        } else if (ma == ll - 1) {
            value = dl1 * zh * fact;
        } else {
            double d2 = dl, d1 = dl1, d0 = dl1;
            InterruptPoll poll;
            for (std::int64_t r = ll - 2; r >= ma; --r) {
                if (poll.step()) return interrupted_value;
                const double dr = static_cast<double>(r);
                d0 = (2.0 * (dr + 1.0) * x * d1 - z2 * d2) / (static_cast<double>(ll - r) * static_cast<double>(ll + r + 1));
                d2 = d1;
                d1 = d0;
                if (std::isnan(d0)) break;
            }
            value = d0 * zh * fact;
        }
    }
    if (!normalised) return value;
    double f = (2.0 * l + 1.0) / 2.0;
    if (m != 0) {
        const double p = product(ll - ma + 1, ll + ma);
        f = m > 0 ? f / p : f * p;
        // The factorial ratio has left the range of 8-byte reals: through logarithms.
        if ((!std::isfinite(f) || f == 0.0) && ma >= 2) return scaled_legendre(ll, ma, m, x, normalised);
    }
    return value * std::sqrt(f);
}

}  // namespace

double cheby(int n, double x) {
    if (n < 0) return negative_degree();
    double y0 = 1.0, y1 = x;
    if (n == 0) return y0;
    InterruptPoll poll;
    for (int k = 1; k < n; ++k) {
        if (poll.step()) return interrupted_value;
        const double y2 = 2.0 * x * y1 - y0;
        y0 = y1;
        y1 = y2;
        if (std::isnan(y1)) break;  // NaN from here on
    }
    return y1;
}

double hermit(int n, double x) {
    if (n < 0) return negative_degree();
    double y0 = 1.0, y1 = 2.0 * x;
    if (n == 0) return y0;
    InterruptPoll poll;
    for (int k = 1; k < n; ++k) {
        if (poll.step()) return interrupted_value;
        const double y2 = 2.0 * x * y1 - 2.0 * k * y0;
        y0 = y1;
        y1 = y2;
        if (std::isnan(y1)) break;  // NaN from here on
    }
    return y1;
}

double dlegen(int n, double x) {
    if (n < 0) return negative_degree();
    double y0 = 1.0, y1 = x;
    if (n == 0) return y0;
    InterruptPoll poll;
    for (int k = 1; k < n; ++k) {
        if (poll.step()) return interrupted_value;
        const double dk = k;
        const double y2 = x * y1 + (dk / (dk + 1.0)) * (x * y1 - y0);
        y0 = y1;
        y1 = y2;
        if (std::isnan(y1)) break;  // NaN from here on
    }
    return y1;
}

double dlague(int n, double x) {
    if (n < 0) return negative_degree();
    if (n == 0) return 1.0;
    double y0 = 1.0, y1 = 1.0 - x;
    InterruptPoll poll;
    for (int k = 1; k < n; ++k) {
        if (poll.step()) return interrupted_value;
        const double dk = k;
        const double y2 = (2.0 * dk + 1.0 - x) * y1 - dk * dk * y0;
        y0 = y1;
        y1 = y2;
        if (std::isnan(y1)) break;  // NaN from here on
    }
    const double value = y1 / factor(n);
    // Beyond 170, FACTOR's refusal (its message, a value not finite) stands.
    if (std::isfinite(value) || n > 170) return value;
    // k! L_k has overflowed: the recurrence of L_k itself, which stays in range.
    y0 = 1.0;
    y1 = 1.0 - x;
    for (int k = 1; k < n; ++k) {
        if (poll.step()) return interrupted_value;
        const double dk = k;
        const double y2 = ((2.0 * dk + 1.0 - x) * y1 - dk * y0) / (dk + 1.0);
        y0 = y1;
        y1 = y2;
        if (std::isnan(y1)) break;  // NaN from here on
    }
    return y1;
}

double djacob(double a, double b, int n, double x) {
    if (n < 0) return negative_degree();
    if (n > jacobi_max) {
        math_message("  JACOBI -- N MUST BE <= 25");
        return 0.0;
    }
    if (n == 0) return 1.0;
    jacobi_cache_record& c = jacobi_cache;
    if (!c.filled || a != c.alf || b != c.bet) fill_jacobi(a, b);
    double p1 = c.u[1] + c.v[1] * x;
    if (n == 1) return p1;
    double p2 = (c.u[2] + c.v[2] * x) * p1 - c.w[2];
    for (std::size_t j = 3; j <= static_cast<std::size_t>(n); ++j) {
        const double p3 = (c.u[j] + c.v[j] * x) * p2 - c.w[j] * p1;
        p1 = p2;
        p2 = p3;
    }
    return p2;
}

double poica(double a, int n, double x) {
    if (n < 0) return negative_degree();
    double t = n % 2 == 0 ? 1.0 : -1.0;
    double s = t, c = 1.0;
    InterruptPoll poll;
    for (int j = 0; j < n; ++j) {
        if (poll.step()) return interrupted_value;
        t = -t * (n - j) * (x - j) / ((j + 1) * a);
        s += t;
        c = c * a / (j + 1);
        // Once c has underflowed to 0 the result is 0 (or NaN for a sum gone infinite), and
        // once it has overflowed the result is not finite: no later term changes that, so a
        // degree near 2^31 need not run all its terms.
        if ((c == 0.0 && (t == 0.0 || !std::isfinite(s))) || !std::isfinite(c)) break;
    }
    return std::sqrt(c) * s;
}

double plmu(int l, int m, double x) { return aslegf(l, m, x, false); }
double plmn(int l, int m, double x) { return aslegf(l, m, x, true); }

double radmac(int k, double x) {
    const double y = x - std::trunc(x);
    double a = 0.0;
    if (k == -1) a = 1.0;
    if (k >= 0) a = std::ldexp(1.0, std::min(k, 2000) + 1);  // far past any double anyway
    if (y == 0.0 || a == 0.0) return 1.0;
    const double r = std::trunc(a * y);
    // Past the last bit of y's fraction every digit is even.
    if (!std::isfinite(r)) return 1.0;
    return std::fmod(r, 2.0) == 0.0 ? 1.0 : -1.0;
}

double walsh(int k, double x) {
    double w = 1.0;
    if (k <= 0) return w;
    for (int i = 0; i <= 30; ++i) {
        if ((k >> i) & 1) w *= radmac(i, x);
    }
    return w;
}

}  // namespace mathlib
