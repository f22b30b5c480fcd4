// Incomplete gamma functions (GAMMAIN, GAMMACIN, GAMMATIN, GAMMQ) and the regularised
// incomplete beta function (BETAIN, also the significance test of STATISTICS\PEARSON),
// with their series and continued-fraction helpers.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mathlib {

namespace {

constexpr double euler = 0.5772156649015329;

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

// Terms of BETAI's finite sum that are run before the continued fraction takes over.
constexpr std::int64_t finite_sum_cap = 50000;

// ln(y^p (1 - y)^q / B(p, q)). For large p and q the terms are each of the order of p + q
// and cancel; they are then taken relative to y0 = p/(p + q), with Stirling's form of B.
double log_beta_front(double y, double p, double q) {
    if (std::min(p, q) < 10.0) return p * std::log(y) + q * std::log1p(-y) - dlbeta(p, q);
    const double y0 = p / (p + q);
    const double corr = d9lgmc(p) + d9lgmc(q) - d9lgmc(p + q);
    return 0.5 * std::log(p * (q / (p + q))) - 0.9189385332046728 - corr + p * std::log1p((y - y0) / y0) +
           q * std::log1p((y0 - y) / (1.0 - y0));
}

// I_y(p, q) by its continued fraction (modified Lentz) for y < (p + 1)/(p + q + 2), where it
// converges in about sqrt(max(p, q)) steps; false when a million steps are not enough.
bool beta_fraction(double y, double p, double q, double& result) {
    constexpr double tiny = 1e-300;
    const double qab = p + q, qap = p + 1.0, qam = p - 1.0;
    double c = 1.0, d = 1.0 - qab * y / qap;
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 1000000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (q - m) * y / ((qam + m2) * (p + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(p + m) * (qab + m) * y / ((p + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < 1e-15) {
            result = std::exp(log_beta_front(y, p, q)) * h / p;
            return true;
        }
    }
    return false;
}

// BETAI for parameters so large that its finite sum would run for millions of terms.
double betai_by_fraction(double x, double p, double q) {
    double r = 0.0;
    const bool direct = x < (p + 1.0) / (p + q + 2.0);
    const double y = direct ? x : 1.0 - x;
    const double a = direct ? p : q, b = direct ? q : p;
    // Far from the mean the leading factor, and with it the tail, is below the smallest
    // number: the fraction need not be run.
    if (y > 0.0 && log_beta_front(y, a, b) > -745.0 && !beta_fraction(y, a, b, r))
        math_message("  BETAI-- NO CONVERGENCE OF THE CONTINUED FRACTION");
    if (!direct) r = 1.0 - r;
    return std::clamp(r, 0.0, 1.0);
}

// Gamma(a, x) for x < 1 and a near a whole number -n <= 0, where Gamma(a) and gamma(a, x)
// nearly cancel. With e = a + n: Gamma(e, x) = (Gamma(1 + e) - 1)/e - (x^e - 1)/e
// - x^e sum_k>=1 (-x)^k/(k! (e + k)), each part free of cancellation; then n steps of
// Gamma(a, x) = (Gamma(a + 1, x) - x^a e^-x)/a down to a.
double upper_gamma_near_integer(double a, double x, double alx) {
    const double n = std::nearbyint(-a);
    const double e = a + n;
    double sum = 0.0, term = 1.0;
    for (int k = 1; k <= 200; ++k) {
        term *= -x / k;
        const double add = term / (e + k);
        sum += add;
        if (std::fabs(add) < 1e-17 * std::fabs(sum)) break;
    }
    const double power_less_one = e != 0.0 ? std::expm1(e * alx) / e : alx;
    double g = gamra1(1.0, e) - power_less_one - std::exp(e * alx) * sum;
    for (double b = e - 1.0; b >= a - 0.5; b -= 1.0) g = (g - std::exp(b * alx - x)) / b;
    return g;
}

}  // namespace

double gammai(double a, double x) {
    if (a <= 0.0) {
        math_message("  GAMMAI --  A MUST BE > ZERO");
        return 0.0;
    }
    if (x < 0.0) {
        math_message("  GAMMAI --  X MUST BE >= ZERO");
        return 0.0;
    }
    if (x == 0.0) return 0.0;
    const double lnfactor = dlngam(a) + a * std::log(x);
    const double factor = std::exp(lnfactor);
    const double tricomi = gamait(a, x);
    // Where the factor alone overflows, the value is Gamma(a) P(a, x), formed through
    // logarithms (gamma*(a, x) itself may have underflowed).
    if (std::isinf(factor)) {
        double lnp = 0.0, lnq = 0.0;
        log_gamma_tails(a, x, lnp, lnq);
        return std::exp(dlngam(a) + lnp);
    }
    return factor * tricomi;
}

double gamait(double a, double x) {
    static double alneps = 0.0, sqeps = 0.0, bot = 0.0;
    // Kept from an earlier call where this one does not recompute them.
    static double algap1 = 0.0, sgngam = 0.0;
    if (alneps == 0.0) {
        alneps = -std::log(d1mach(3));
        sqeps = std::sqrt(d1mach(4));
        bot = std::log(d1mach(1));
    }
    (void)bot;
    if (x < 0.0) {
        math_message("  GAMAIT -- X IS NEGATIVE");
        return 0.0;
    }
    if (x == 0.0 && a <= 0.0) {
        math_message("  GAMAIT IS INFINITE");
        return 0.0;
    }
    const double alx = x != 0.0 ? std::log(x) : 0.0;
    const double sga = a != 0.0 ? sign_of(a) : 1.0;
    const double ainta = aint(a + 0.5 * sga);
    const double aeps = a - ainta;
    if (x == 0.0) return dgamr(a + 1.0);
    if (x <= 1.0) {
        if (a >= -0.5 || aeps != 0.0) dlgams(a + 1.0, algap1, sgngam);
        return d9gmit(a, x, algap1, sgngam);
    }
    if (a >= x) return std::exp(d9lgit(a, x, dlngam(a + 1.0)));
    const double alng = d9lgic(a, x, alx);
    double h = 1.0;
    if (!(aeps == 0.0 && ainta <= 0.0)) {
        dlgams(a + 1.0, algap1, sgngam);
        const double t = std::log(std::fabs(a)) + alng - algap1;
        if (t > alneps) return -sga * sgngam * std::exp(t - a * alx);
        if (t > -alneps) h = 1.0 - sga * sgngam * std::exp(t);
        if (std::fabs(h) <= sqeps) {
            math_message("  GAMAIT --  RESULT < HALF PRECISION");
            return 0.0;
        }
    }
    const double t = std::log(std::fabs(h)) - a * alx;
    return std::copysign(std::exp(t), h);
}

double gamaic(double a, double x) {
    static double eps = 0.0, sqeps = 0.0, alneps = 0.0, bot = 0.0;
    static double algap1 = 0.0, sgngam = 0.0;
    if (eps == 0.0) {
        eps = 0.5 * d1mach(3);
        sqeps = std::sqrt(d1mach(4));
        alneps = -std::log(d1mach(3));
        bot = std::log(d1mach(1));
    }
    (void)bot;
    if (x < 0.0) {
        math_message("  GAMAIC -- X IS NEGATIVE");
        return 0.0;
    }
    if (x == 0.0) {
        if (a <= 0.0) {
            math_message("  GAMAIC -- X = 0 AND A < 0 SO GAMAIC IS UNDEFINED");
            return 0.0;
        }
        return std::exp(dlngam(a + 1.0) - std::log(a));
    }
    const double alx = std::log(x);
    const double sga = a != 0.0 ? sign_of(a) : 1.0;
    const double ainta = aint(a + 0.5 * sga);
    const double aeps = a - ainta;
    bool izero = false;
    double alngs = 0.0, sgngs = 0.0;
    if (x < 1.0) {
        if (a <= 0.5 && std::fabs(aeps) <= 0.001) {
            double e = 2.0;
            if (ainta < -1.0) e = 2.0 * (2.0 - ainta) / (ainta * ainta - 1.0);
            e = e - alx * std::pow(x, -0.001);
            if (std::fabs(aeps) * e <= eps) return d9gmic(a, x, alx);
        }
        dlgams(a + 1.0, algap1, sgngam);
        const double gstar = d9gmit(a, x, algap1, sgngam);
        if (gstar == 0.0) {
            izero = true;
        } else {
            alngs = std::log(std::fabs(gstar));
            sgngs = sign_of(gstar);
        }
    } else {
        if (a < x) return std::exp(d9lgic(a, x, alx));
        sgngam = 1.0;
        algap1 = dlngam(a + 1.0);
        sgngs = 1.0;
        alngs = d9lgit(a, x, algap1);
    }
    double h = 1.0;
    if (!izero) {
        const double t = a * alx + alngs;
        if (t > alneps) return -sgngs * sga * sgngam * std::exp(t + algap1 - std::log(std::fabs(a)));
        if (t > -alneps) h = 1.0 - sgngs * std::exp(t);
        if (std::fabs(h) < sqeps) {
            // h has cancelled: warned, and for x below 1 (a below 1/2) worked out in a form that
            // does not.
            math_message("  GAMAIC -- RESULT < HALF PRECISION");
            return x < 1.0 && a < 0.5 ? upper_gamma_near_integer(a, x, alx) : 0.0;
        }
    }
    return sign_of(h) * sga * sgngam * std::exp(std::log(std::fabs(h)) + algap1 - std::log(std::fabs(a)));
}

double d9gmic(double a, double x, double alx) {
    static double eps = 0.0, bot = 0.0;
    if (eps == 0.0) {
        eps = 0.5 * d1mach(3);
        bot = std::log(d1mach(1));
    }
    if (a > 0.0) {
        math_message("  D9GMIC -- A MUST BE NEAR A NEGATIVE INTEGER");
        return 0.0;
    }
    if (x <= 0.0) {
        math_message("  D9GMIC -- X MUST BE > ZERO");
        return 0.0;
    }
    const double fm = aint(-(a - 0.5));
    double te = 1.0, t = 1.0, s = 1.0;
    bool converged = false;
    for (int k = 1; k <= 200; ++k) {
        const double fkp1 = k + 1;
        te = -x * te / (fm + fkp1);
        t = te / fkp1;
        s += t;
        if (std::fabs(t) < eps * s) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        math_message(" D9GMIC -- NO CONVERGENCE IN 200 TERMS OF CONTINUED FRACTION");
        return 0.0;
    }
    double r = -alx - euler + x * s / (fm + 1.0);
    if (fm == 0.0) return r;
    if (fm == 1.0) return -r - 1.0 + 1.0 / x;
    te = fm;
    t = 1.0;
    s = 1.0;
    for (double k = 1.0; k <= fm - 1.0; k += 1.0) {
        te = -x * te / k;
        t = te / (fm - k);
        s += t;
        if (std::fabs(t) < eps * std::fabs(s)) break;
    }
    // The harmonic sum 1 + 1/2 + ... + 1/m; far out, where the loop would never end in
    // reasonable time (or at all), its asymptotic form, exact to the last digit there.
    if (fm <= 1e6) {
        for (double k = 1.0; k <= fm; k += 1.0) r += 1.0 / k;
    } else {
        r += std::log(fm) + euler + 0.5 / fm - 1.0 / (12.0 * fm * fm);
    }
    const double sgng = std::fmod(fm, 2.0) == 1.0 ? -1.0 : 1.0;
    const double alng = std::log(r) - dlngam(fm + 1.0);
    double result = 0.0;
    if (alng > bot) result = sgng * std::exp(alng);
    if (s != 0.0) result += std::copysign(std::exp(-fm * alx + std::log(std::fabs(s) / fm)), s);
    if (result == 0.0 && s == 0.0) {
        math_message("  D9GMIC -- RESULT UNDERFLOWS");
        return 0.0;
    }
    return result;
}

double d9gmit(double a, double x, double algap1, double sgngam) {
    static double eps = 0.0, bot = 0.0;
    if (eps == 0.0) {
        eps = 0.5 * d1mach(3);
        bot = std::log(d1mach(1));
    }
    if (x <= 0.0) {
        math_message("  D9GMIT -- X SHOULD BE > 0");
        return 0.0;
    }
    const double ma = a < 0.0 ? aint(a - 0.5) : aint(a + 0.5);
    const double aeps = a - ma;
    const double ae = a < -0.5 ? aeps : a;
    double t = 1.0, te = ae, s = 1.0;
    bool converged = false;
    for (int k = 1; k <= 200; ++k) {
        te = -x * te / k;
        t = te / (ae + k);
        s += t;
        if (std::fabs(t) < eps * std::fabs(s)) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        math_message(" D9GMIT -- NO CONVERGENCE IN 200 TERMS OF TAYLOR-S SERIES");
        return 0.0;
    }
    if (a >= -0.5) return std::exp(std::log(s) - algap1);
    double algs = std::log(s) - dlngam(1.0 + aeps);
    s = 1.0;
    const double m = -ma - 1.0;
    if (m != 0.0) {
        t = 1.0;
        for (double k = 1.0; k <= m; k += 1.0) {
            t = x * t / (aeps - (m + 1.0 - k));
            s += t;
            if (std::fabs(t) < eps * std::fabs(s)) break;
        }
    }
    algs = algs - ma * std::log(x);
    if (s == 0.0 || aeps == 0.0) return std::exp(algs);
    const double sgng2 = sgngam * sign_of(s);
    const double alg2 = -x - algap1 + std::log(std::fabs(s));
    double result = 0.0;
    if (alg2 > bot) result = sgng2 * std::exp(alg2);
    if (algs > bot) result += std::exp(algs);
    return result;
}

double d9lgic(double a, double x, double alx) {
    static double eps = 0.0;
    if (!(x > 0.0 && x >= a)) {
        math_message("  D9LGIC -- X SHOULD > 0 AND >= A");
        return 0.0;
    }
    if (eps == 0.0) eps = 0.5 * d1mach(3);
    const double xpa = x + 1.0 - a;
    const double xma = x - 1.0 - a;
    double r = 0.0, p = 1.0, s = 1.0;
    for (int k = 1; k <= 300; ++k) {
        const double fk = k;
        const double t = fk * (a - fk) * (1.0 + r);
        r = -t / ((xma + 2.0 * fk) * (xpa + 2.0 * fk) + t);
        p = r * p;
        s += p;
        if (std::fabs(p) < eps * s) return a * alx - x + std::log(s / xpa);
    }
    math_message(" D9LGIC -- NO CONVERGENCE IN 300 TERMS OF CONTINUED FRACTION");
    return 0.0;
}

double d9lgit(double a, double x, double algap1) {
    static double eps = 0.0, sqeps = 0.0;
    if (eps == 0.0) {
        eps = 0.5 * d1mach(3);
        sqeps = std::sqrt(d1mach(4));
    }
    if (!(x > 0.0 && x <= a)) {
        math_message("  D9LGIT -- X SHOULD BE > 0.0 AND <= A");
        return 0.0;
    }
    const double ax = a + x;
    const double a1x = ax + 1.0;
    double r = 0.0, p = 1.0, s = 1.0;
    bool converged = false;
    for (int k = 1; k <= 200; ++k) {
        const double fk = k;
        const double t = (a + fk) * x * (1.0 + r);
        r = t / ((ax + fk) * (a1x + fk) - t);
        p = r * p;
        s += p;
        if (std::fabs(p) < eps * s) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        math_message(" D9LGIT -- NO CONVERGENCE IN 200 TERMS OF CONTINUED FRACTION");
        return 0.0;
    }
    const double hstar = 1.0 - x * s / a1x;
    if (hstar < sqeps) {
        math_message("  D9LGIT -- RESULT LESS THAN HALF PRECISION");
        return 0.0;
    }
    return -x - algap1 - std::log(hstar);
}

void gser(double& gamser, double a, double x, double& gln) {
    gln = gammln(a);
    if (x <= 0.0) {
        if (x < 0.0) math_message("ERROR in GSER: x < 0");
        gamser = 0.0;
        return;
    }
    double ap = a;
    double sum = 1.0 / a;
    double del = sum;
    for (int n = 1; n <= 1000; ++n) {
        ap += 1.0;
        del = del * x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * 3e-7) {
            gamser = sum * std::exp(-x + a * std::log(x) - gln);
            return;
        }
    }
    math_message("ERROR in GSER: A too large or ITMAX too small");
}

void gcf(double& gammcf, double a, double x, double& gln) {
    gammcf = 0.0;
    gln = gammln(a);
    double gold = 0.0, a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, fac = 1.0;
    for (int n = 1; n <= 1000; ++n) {
        const double an = n;
        const double ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const double anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0.0) {
            fac = 1.0 / a1;
            const double g = b1 * fac;
            if (std::fabs((g - gold) / g) < 3e-7) {
                gammcf = std::exp(-x + a * std::log(x) - gln) * g;
                return;
            }
            gold = g;
        }
    }
    math_message("ERROR IN GCF: A too large or ITMAX too small");
}

double gammq(double a, double x) {
    if (a <= 0.0) {
        math_message("ERROR in GAMMQ: first argument <= 0");
        return 0.0;
    }
    if (x < 0.0) {
        math_message("ERROR in GAMMQ: second argument < 0");
        return 0.0;
    }
    double gln = 0.0;
    if (x < a + 1.0) {
        // A series that fails leaves 0 here, so the result is 1, never a stale value.
        double gamser = 0.0;
        gser(gamser, a, x, gln);
        return 1.0 - gamser;
    }
    double gammcf = 0.0;
    gcf(gammcf, a, x, gln);
    return gammcf;
}

double betai(double x, double pin, double qin) {
    static double eps = 0.0, alneps = 0.0, sml = 0.0, alnsml = 0.0;
    if (eps == 0.0) {
        eps = d1mach(3);
        alneps = std::log(eps);
        sml = d1mach(1);
        alnsml = std::log(sml);
    }
    if (x < 0.0 || x > 1.0) {
        math_message("  BETAI-- X IS NOT IN THE RANGE [0,1]");
        return 0.0;
    }
    if (pin <= 0.0 || qin <= 0.0) {
        math_message("  BETAI-- P AND/OR Q IS <= ZERO");
        return 0.0;
    }
    // A NaN passes both tests; its sums would never meet their stopping tests.
    if (std::isnan(x) || std::isnan(pin) || std::isnan(qin)) return std::nan("");
    double y = x, p = pin, q = qin;
    if (!((q <= p && x < 0.8) || x < 0.2)) {
        y = 1.0 - y;
        p = qin;
        q = pin;
    }
    const bool complement = y != x || p != pin;
    if ((p + q) * y / (p + 1.0) < eps) {
        double r = 0.0;
        const double xb = p * std::log(std::max(y, sml)) - std::log(p) - dlbeta(p, q);
        if (xb > alnsml && y != 0.0) r = std::exp(xb);
        return complement ? 1.0 - r : r;
    }
    // The infinite sum.
    double ps = q - aint(q);
    if (ps == 0.0) ps = 1.0;
    double xb = p * std::log(y) - dlbeta(ps, p) - std::log(p);
    double r = 0.0;
    if (xb >= alnsml) {
        r = std::exp(xb);
        double term = r * p;
        if (ps != 1.0) {
            const float bound = std::max(static_cast<float>(alneps / std::log(y)), 4.0F);
            const int n = itrunc(bound);
            for (int i = 1; i <= n; ++i) {
                term = term * (i - ps) * y / i;
                r += term / (p + i);
            }
        }
    }
    // The finite sum.
    if (q > 1.0) {
        xb = p * std::log(y) + q * std::log(1.0 - y) - dlbeta(p, q) - std::log(q);
        int ib = itrunc(std::max(static_cast<float>(xb / alnsml), 0.0F));
        double term = std::exp(xb - ib * alnsml);
        const double c = 1.0 / (1.0 - y);
        const double p1 = q * c / (p + q - 1.0);
        double finsum = 0.0;
        std::int64_t n = itrunc(q);
        if (q == static_cast<double>(n)) --n;
        for (std::int64_t i = 1; i <= n; ++i) {
            if (p1 <= 1.0 && term / eps <= finsum) break;
            if (i > finite_sum_cap) return betai_by_fraction(x, pin, qin);
            // Only terms met while ib is 0 count, and ib falls by at most one a term: once it
            // is negative, or larger than the terms left, or the terms have died out, the
            // rest of the loop would add nothing.
            if (ib < 0 || ib > n - i + 1 || term == 0.0) break;
            term = (q - static_cast<double>(i) + 1.0) * c * term / (p + q - static_cast<double>(i));
            if (term > 1.0) {
                --ib;
                term *= sml;
            }
            if (ib == 0) finsum += term;
        }
        r += finsum;
    }
    if (complement) r = 1.0 - r;
    return std::clamp(r, 0.0, 1.0);
}

}  // namespace mathlib
