// Probability distributions for the evaluator: the normal distribution and its inverses
// (GAUSS, AGAUSS, AERF, AERFC, GAUSSIN), chi-square (PROB, CHISQINV), Student's t
// (STUDENT, STUDENTI) and Fisher's F (FISHER). CHISQ and FREQ live in chisq.cpp. The sums
// of STUDENT and FISHER run over the degrees of freedom (up to 2^30 terms, seconds of work)
// and read the interrupt flag as the polynomials' recurrences do.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mathlib {

namespace {

enum class InverseEntry { Agauss, Aerfc, Aerf };

// Below this the two correction steps lose more than 1e-8 of the root.
constexpr double far_tail = 1e-130;

// ln erfc(x) for x above 15 by its asymptotic series (the first term left out is below 1e-13).
double log_erfc_far(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 6; ++k) {
        term *= -(2.0 * k - 1.0) / (2.0 * x2);
        sum += term;
    }
    return -x2 - std::log(x * 1.7724538509055159) + std::log(sum);
}

// The root of erfc(x) = zbar for a tiny zbar, by Newton steps on ln erfc from the guess x;
// the slope of ln erfc is -2 exp(-x^2) / (sqrt(pi) erfc(x)).
double tail_root(double x, double zbar) {
    const double target = std::log(zbar);
    for (int step = 0; step < 6; ++step) {
        x = std::max(x, 15.0);
        const double x2 = x * x;
        double term = 1.0, sum = 1.0;
        for (int k = 1; k <= 6; ++k) {
            term *= -(2.0 * k - 1.0) / (2.0 * x2);
            sum += term;
        }
        const double slope = -2.0 * x / sum;
        x -= (log_erfc_far(x) - target) / slope;
    }
    return x;
}

// Inverse erfc (or erf) by a first guess from two polynomials and two correction steps.
double inverse_error(InverseEntry entry, double v) {
    static const double a0 = sp(0.8849409), a1 = sp(0.27579096), a2 = sp(-0.10896122), a3 = sp(0.4460963);
    static const double b0 = sp(1.0032746), b1 = sp(-0.09845895), b2 = sp(-0.8729031), b3 = sp(0.9786121),
                        b4 = sp(-0.38589877);
    double sig = 1.0;
    double zbar = 0.0;
    double factor = 1.0;
    bool central = false;
    if (entry == InverseEntry::Aerf) {
        sig = v >= 0.0 ? 1.0 : -1.0;
        zbar = std::fabs(v);
        if (zbar < sp(0.8427)) {
            central = true;
        } else {
            zbar = 1.0 - zbar;
        }
    } else {
        double z = v;
        if (entry == InverseEntry::Agauss) {
            z = 2.0 * v;
            factor = sp(-1.4142135);
        }
        if (z <= sp(0.1573)) {
            sig = 1.0;
            zbar = z;
        } else if (z > sp(1.8427)) {
            sig = -1.0;
            zbar = 2.0 - z;
        } else {
            const double r = 1.0 - z;
            sig = r >= 0.0 ? 1.0 : -1.0;
            zbar = std::fabs(r);
            central = true;
        }
    }
    double x = 0.0;
    if (central) {
        const double z2 = zbar * zbar;
        x = zbar * (a0 + z2 * (a1 + z2 * (a2 + z2 * a3)));
    } else {
        if (zbar <= 0.0) return sig * 1e38 * factor;
        const double w = std::sqrt(-std::log(zbar));
        const double w1 = 1.0 / w;
        x = w * (b0 + w1 * (b1 + w1 * (b2 + w1 * (b3 + w1 * b4))));
    }
    // Far out (zbar below 1e-130) the steps below lose digits, and soon overflow in exp(x^2):
    // the same correction is made on ln erfc instead.
    if (!central && zbar < far_tail) return sig * tail_root(x, zbar) * factor;
    const double rs = central ? 1.0 : -1.0;
    double rr = central ? std::erf(x) : std::erfc(x);
    for (int step = 0; step < 2; ++step) {
        const double fp = std::exp(x * x) * sp(0.88622695);
        const double u = (rr - zbar) * fp * rs;
        x = x - u + x * u * u;
        if (step == 0) rr = central ? std::erf(x) : std::erfc(x);
    }
    return sig * x * factor;
}


// The message block of CHISQINV, STUD and STUDENTI: an empty line, the text, an empty line.
void illegal_degrees(int n, std::string_view routine) {
    const std::string format = "(/,10X,'DEGREE OF FREEDOM N=',I5,'IN " + std::string(routine) + " -- ILLEGAL',/)";
    math_format(format, {n});
}

}  // namespace

double gauss(double x) { return (1.0 + std::erf(x / 1.414213562373095)) / 2.0; }

double agauss(double p) { return inverse_error(InverseEntry::Agauss, p); }
double aerfc(double x) { return inverse_error(InverseEntry::Aerfc, x); }
double aerf(double x) { return inverse_error(InverseEntry::Aerf, x); }

double gaussin(double p) {
    static const std::array<double, 6> hsings = {sp(2.515517), sp(0.802853), sp(0.010328),
                                                 sp(1.432788), sp(0.189269), sp(0.001308)};
    // 1/(n!(2n+1)) for n = 17 down to 0.
    static const std::array<double, 17> connor = {
        8.0327350124e-17, 1.4483264644e-15, 2.4668270103e-14, 3.9554295164e-13, 5.9477940136e-12,
        8.3507027951e-11, 1.0892221037e-09, 1.3122532964e-08, 1.4503852223e-07, 1.4589169001e-06,
        1.3227513228e-05, 0.00010683760684, 0.00075757575758, 0.0046296296296, 0.02380952381,
        sp(0.1), sp(1.0 / 3.0)};
    static const double rthfpi = sp(1.2533141);
    static const double rrt2pi = sp(0.39894229);
    constexpr double termin = 1e-11;
    if (p < 0.0 || p > 1.0) {
        math_format("(10X,'ARGUMENT P=',E15.5,' IN GAUSSIN ILLEGAL')", {p});
        return 0.0;
    }
    if (p == 0.0) return -1e10;
    if (p == 1.0) return 1e10;
    const double b = p > 0.5 ? 1.0 - p : p;
    const double f = -std::log(b);
    const double e = std::sqrt(2.0 * f);
    double xo = (hsings[0] + hsings[1] * e + hsings[2] * e * e) /
                    (1.0 + hsings[3] * e + hsings[4] * e * e + hsings[5] * e * e * e) -
                e;
    double po = 0.0, x1 = 0.0;
    if (xo >= 0.0) {
        xo = 0.0;
        po = 0.5;
        x1 = -rthfpi;
    } else if (xo <= sp(-1.9)) {
        // Continued fraction for the far tail.
        const double y = xo * xo;
        const double z = 1.0 / y;
        std::array<double, 6> a{};
        a[2] = 1.0;
        a[3] = 1.0;
        a[4] = z + 1.0;
        a[5] = 1.0;
        double w = 2.0;
        double apprxu = 0.0, apprxl = 0.0;
        do {
            for (int l : {1, 3}) {
                for (int j = 1; j <= 2; ++j) {
                    const int k = l + j;
                    a[static_cast<std::size_t>(k)] = w * a[static_cast<std::size_t>(k)] * z + a[static_cast<std::size_t>(7 - k)];
                }
                w += 1.0;
            }
            apprxu = a[2] / a[3];
            apprxl = a[5] / a[4];
        } while (apprxu - apprxl >= termin);
        x1 = apprxl / xo;
        po = -x1 * rrt2pi * std::exp(-y / 2.0);
    } else {
        const double y = -xo * xo / 2.0;
        po = connor[0];
        for (std::size_t l = 1; l < connor.size(); ++l) po = po * y + connor[l];
        po = (po * y + 1.0) * xo;
        x1 = -std::exp(-y) * (po + rthfpi);
        po = po * rrt2pi + 0.5;
    }
    // Third-order correction.
    const double d = std::log(po) + f;
    const double x2 = x1 * (xo * x1) - x1;
    const double x3 = x1 * (x1 * x1 + 2.0 * xo * x2) - x2;
    double x = xo + d * (x1 + d * (x2 + (x3 / 3.0) * d) * 0.5);
    if (p > 0.5) x = -x;
    return x;
}

double prob(double x, double n) { return chi_square_tail(x, itrunc(n), 1300.0); }

namespace {

// The approximate quantile of the steps above for n >= 3.
double chisqi_approximation(double p, int n) {
    static const std::array<double, 21> c = {
        sp(0.001565326), sp(0.001060438), sp(-0.006950356), sp(-0.01323293), sp(0.02277679),
        sp(-0.008986007), sp(-0.01513904), sp(0.00253001), sp(-0.001450117), sp(0.005169654),
        sp(-0.01153761), sp(0.01128186), sp(0.02607083), sp(-0.2237368), sp(9.780499e-05),
        sp(-0.0008426812), sp(0.00312558), sp(-0.008553069), sp(0.0001348028), sp(0.4713941),
        sp(1.0000886)};
    static const std::array<double, 19> a = {
        sp(0.01264616), sp(-0.01425296), sp(0.011400483), sp(-0.00588609), sp(-0.01091214),
        sp(-0.02304527), sp(0.003135411), sp(-0.0002728484), sp(-0.009699681), sp(0.01316872),
        sp(0.02618914), sp(-0.22222222), sp(5.406674e-05), sp(3.483789e-05), sp(-0.0007274761),
        sp(0.003292181), sp(-0.008729713), sp(0.4714045), sp(1.0)};
    auto C = [](int k) { return c[static_cast<std::size_t>(k - 1)]; };
    auto A = [](int k) { return a[static_cast<std::size_t>(k - 1)]; };
    const double q = 1.0 - p;
    const double f = n;
    const double f1 = 1.0 / f;
    const double t = gaussin(q);
    const double f2 = std::sqrt(f1) * t;
    double x = 0.0;
    if (f < aint(4.0 * std::fabs(t)) + 2.0) {
        const double h = (((((C(1) * f2 + C(2)) * f2 + C(3)) * f2 + C(4)) * f2 + C(5)) * f2 + C(6)) * f2 + C(7);
        const double pa = C(14) + f2 * (C(13) + f2 * (C(12) + f2 * (C(11) + f2 * (C(10) + f2 * (C(8) + C(9) * f2)))));
        const double pb = C(20) + f2 * (C(19) + f2 * (C(18) + f2 * (C(17) + f2 * (C(16) + C(15) * f2))));
        x = C(21) + f1 * (f1 * h + pa) + f2 * pb;
    } else {
        x = f1 * (f1 * (f1 * (A(1) + A(2) * f2) + (A(6) + f2 * (A(5) + f2 * (A(3) + A(4) * f2)))) +
                  (A(12) + f2 * (A(11) + f2 * (A(10) + f2 * (A(9) + f2 * (A(7) + A(8) * f2)))))) +
            f2 * (A(18) + f2 * f2 * (A(17) + f2 * (A(16) + f2 * (A(15) + f2 * (A(14) + A(13) * f2))))) + A(19);
    }
    return f * x * x * x;
}

// ln of the chi-square tail nearer 0 for quantile p (the upper one for p < 1/2) less its
// target, and the slope of that logarithm at v.
double tail_residual(double v, double p, int n, double& slope) {
    const double a = 0.5 * n;
    const double y = 0.5 * v;
    double lnp = 0.0, lnq = 0.0;
    log_gamma_tails(a, y, lnp, lnq);
    const double lndensity = (a - 1.0) * std::log(y) - y - std::lgamma(a) - std::log(2.0);
    if (p < 0.5) {
        slope = -std::exp(lndensity - lnq);
        return lnq - std::log(p);
    }
    slope = std::exp(lndensity - lnp);
    return lnp - std::log1p(-p);
}

// The approximation x is kept when it is within its own accuracy (1e-3 relative); otherwise
// Newton steps in ln x on the logarithm of the distribution function find the quantile. A
// step changes x by at most a factor e^10 and stays inside the bracket the steps so far
// have closed on the root (or halves it, in ln x, when it would leave it).
double refined_quantile(double x, double p, int n) {
    constexpr double kept = 1e-3;
    // A start far beyond any quantile (the approximation can run wild in the far tails) is
    // replaced by the leading term of the tail: 2 ln(1/p) + n above, 2 (Gamma(n/2 + 1)(1 - p))^(2/n)
    // below.
    const double a = 0.5 * n;
    const double plausible = 4.0 * (n + 2.0 * std::fabs(std::log(p)) + 10.0);
    double v = x;
    if (!(x > 0.0 && x < plausible)) {
        v = p < 0.5 ? n - 2.0 * std::log(p) : 2.0 * std::exp((std::lgamma(a + 1.0) + std::log1p(-p)) / a);
    }
    double slope = 0.0;
    double g = tail_residual(v, p, n, slope);
    if (v == x && std::fabs(g / (slope * v)) <= kept) return x;
    double lo = 0.0, hi = HUGE_VAL;
    const double rising = p < 0.5 ? -1.0 : 1.0;  // the sign of the residual's slope
    for (int step = 0; step < 200; ++step) {
        if (g * rising > 0.0) {
            hi = v;
        } else {
            lo = v;
        }
        const double dw = std::clamp(-g / (slope * v), -10.0, 10.0);
        double next = v * std::exp(dw);
        if (!(next > lo && next < hi) && lo > 0.0 && std::isfinite(hi)) next = std::sqrt(lo * hi);
        if (!(std::fabs(next - v) > 1e-15 * v) || !std::isfinite(next)) return next;
        v = next;
        g = tail_residual(v, p, n, slope);
        if (g == 0.0) return v;
    }
    return v;
}

}  // namespace

double chisqi(double p, int n) {
    if (p == 0.0) return 0.0;
    if (p < 0.0 || p >= 1.0) {
        math_format("(/,10X,'ARGUMENT P=',E15.5,'IN CHISQINV -- ILLEGAL',/)", {p});
        return 0.0;
    }
    if (n <= 0) {
        illegal_degrees(n, "CHISQINV");
        return 0.0;
    }
    if (n == 1) {
        const double t = gaussin(p / 2.0);
        return refined_quantile(t * t, p, n);
    }
    if (n == 2) return -2.0 * std::log(p);
    return refined_quantile(chisqi_approximation(p, n), p, n);
}

double stud(double t, int n) {
    static const double rpi = sp(0.31830987);
    if (n < 1) {
        illegal_degrees(n, "STUD");
        return 0.0;
    }
    if (n == 1) return std::atan(t) * rpi + 0.5;
    const double fn = n;
    const double a = t / std::sqrt(fn);
    const double b = fn / (fn + t * t);
    double s = 1.0;
    if (n - 2 > 1) {
        double c = 1.0;
        InterruptPoll poll;
        for (double fk = n % 2 == 0 ? 2.0 : 3.0; fk <= fn - 2.0; fk += 2.0) {
            if (poll.step()) return interrupted_value;
            c = c * b * (fk - 1.0) / fk;
            // The terms never grow (0 <= b <= 1, and each factor falls short of 1 by far
            // more than a rounding): once one leaves the sum as it was, every later one
            // does, and a NaN sum stays NaN. Up to 2^30 terms need not all be added.
            const double next = s + c;
            if (next == s || std::isnan(next)) {
                s = next;
                break;
            }
            s = next;
        }
    }
    if (n % 2 == 0) return 0.5 * a * std::sqrt(b) * s + 0.5;
    return (std::atan(a) + s * a * b) * rpi + 0.5;
}

double studin(double p, int n) {
    static const double hp = sp(1.5707964);
    if (n <= 0) {
        illegal_degrees(n, "STUDENTI");
        return 0.0;
    }
    double sign = 1.0, pp = 0.0;
    if (p >= 0.5) {
        pp = 2.0 * (1.0 - p);
    } else {
        sign = -1.0;
        pp = 2.0 * p;
    }
    if (pp <= 0.0 || pp > 1.0) {
        math_format("(/,10X,'ARGUMENT  Q=',E15.5,'IN STUDENTI -- ILLEGAL',/)", {p});
        return 0.0;
    }
    double d = 0.0;
    if (n == 1) {
        const double c = std::cos(pp * hp);
        // Near c = 1, 1 - c^2 cancels to nothing; the sine of the same angle does not.
        d = 1.0 - c * c < 1e-6 ? c / std::sin(pp * hp) : c / std::sqrt(1.0 - c * c);
    } else if (n == 2) {
        // For a tiny pp, 2/(pp(2 - pp)) overflows; (1 - pp) sqrt(2/(pp(2 - pp))) is the same.
        d = pp > 1e-300 ? std::sqrt(2.0 / (pp * (2.0 - pp)) - 2.0)
                        : (1.0 - pp) * (1.4142135623730951 / std::sqrt(pp * (2.0 - pp)));
    } else {
        const double fn = n;
        const double a = 1.0 / (fn - 0.5);
        const double b = 48.0 / (a * a);
        double c = ((20700.0 * a / b - 98.0) * a - 16.0) * a + sp(96.36);
        d = ((94.5 / (b + c) - 3.0) / b + 1.0) * std::sqrt(a * hp) * fn;
        double x = d * pp;
        double y = std::pow(x, 2.0 / fn);
        if (y <= a + sp(0.05)) {
            y = ((1.0 / (((fn + 6.0) / (fn * y) - sp(0.089) * d - sp(0.822)) * (fn + 2.0) * 3.0) + 0.5 / (fn + 4.0)) * y -
                 1.0) * (fn + 1.0) / (fn + 2.0) +
                1.0 / y;
        } else {
            x = gaussin(pp / 2.0);
            y = x * x;
            if (n >= 5) c = c + sp(0.3) * (fn - 4.5) * (x + sp(0.6));
            c = (((sp(0.05) * d * x - 5.0) * x - 7.0) * x - 2.0) * x + b + c;
            y = (((((sp(0.4) * y + sp(6.3)) * y + 36.0) * y + 94.5) / c - y - 3.0) / b + 1.0) * x;
            y = a * y * y;
            y = y <= sp(0.002) ? 0.5 * y * y + y : std::exp(y) - 1.0;
        }
        d = std::sqrt(fn * y);
    }
    return sign * d;
}

namespace {

// Whether FISHER's sum p can change no more: a NaN stays NaN, and once the term factor d has
// underflowed to 0 every later term is 0 (while the factor f it is multiplied by is finite),
// which leaves a sum other than 0 as it is. Each of its loops may run 2^30 times.
bool sum_settled(double p, double d, double f) { return std::isnan(p) || (d == 0.0 && p != 0.0 && std::isfinite(f)); }

}  // namespace

double fisher(int m, int n, double x) {
    static const double rpi = sp(0.31830987), twopi_rec = sp(0.63661975);
    // Outside its domain the routine's formulas divide by zero; the probability there is 0.
    if (x <= 0.0 || m < 1 || n < 1) return 0.0;
    const double a = 2 - m % 2;
    double b = 2 - n % 2;
    const double w = static_cast<double>(m) * x / n;
    double z = 1.0 / (1.0 + w);
    if (z == 1.0) return 0.0;
    const bool m_odd = m % 2 == 1;
    const bool n_odd = n % 2 == 1;
    double p = 0.0, d = 0.0;
    if (m_odd && n_odd) {
        p = std::sqrt(w);
        d = z * rpi / p;
        p = std::atan(p) * twopi_rec;
    } else if (m_odd) {
        p = std::sqrt(w * z);
        d = 0.5 * z * p / w;
    } else if (n_odd) {
        p = std::sqrt(z);
        d = 0.5 * z * p;
        p = 1.0 - p;
    } else {
        d = z * z;
        p = w * z;
    }
    double y = 2.0 * w / z;
    const double half_n = (n - b) / 2.0;
    InterruptPoll poll;
    if (m_odd) {
        double j = b + 2.0;
        for (double count = 1.0; count <= half_n; count += 1.0) {
            if (poll.step()) return interrupted_value;
            d = (1.0 + a / (j - 2.0)) * d * z;
            p = p + d * y / (j - 1.0);
            if (sum_settled(p, d, y)) break;
            j += 2.0;
        }
    } else {
        const double zk = std::pow(z, half_n);
        d = d * zk * n / b;
        p = zk * p + w * z * (zk - 1.0) / (z - 1.0);
    }
    y = w * z;
    z = 2.0 / z;
    b = n - 2.0;
    double i = a + 2.0;
    const double half_m = (m - a) / 2.0;
    for (double count = 1.0; count <= half_m; count += 1.0) {
        if (poll.step()) return interrupted_value;
        const double j = b + i;
        d = y * d * j / (i - 2.0);
        p = p - z * d / j;
        if (sum_settled(p, d, z)) break;
        i += 2.0;
    }
    return p;
}

}  // namespace mathlib
