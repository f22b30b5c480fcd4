// The bivariate normal probability (BIVARNOR) and the line shapes NORMAL, TINA and VOIGT
// called by the evaluator's scalar functions.
#include "interp/messages.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <cmath>

namespace mathlib {

namespace {

constexpr double twopi = 6.283185307179587;

// Truncation bound of the Owen's T series: pi times 10^-15, divided out as the routine does.
double series_bound() {
    double con = twopi / 2.0;
    for (int i = 0; i < 15; ++i) con /= 10.0;
    return con;
}

// One pass of the bivariate normal sum (Owen's T function) added into b.
void owen_pass(double& b, double wh, double wk, double gw) {
    static const double con = series_bound();
    double sgn = -1.0;
    double t = 0.0;
    if (wk == 0.0) return;
    if (std::fabs(wk) == 1.0) {
        t = wk * gw * (1.0 - gw) / 2.0;
        b += sgn * t;
        return;
    }
    if (std::fabs(wk) > 1.0) {
        sgn = 1.0;
        wh = wh * wk;
        const double g2 = freq(wh);
        wk = 1.0 / wk;
        if (wk < 0.0) b += 0.5;
        b = b - (gw + g2) / 2.0 + gw * g2;
    }
    const double h2 = wh * wh;
    const double a2 = wk * wk;
    const double h4 = h2 / 2.0;
    const double ex = std::exp(-h4);
    double w2 = h4 * ex;
    double ap = 1.0;
    double s2 = 1.0 - ex;
    double sp_ = 1.0;
    double s1 = 0.0;
    double sn = 0.0;
    const double conex = std::fabs(con / wk);
    // The series converges for |wk| < 1; the cap only bounds the work of odd arguments.
    for (int term = 0; term < 1000; ++term) {
        const double cn = ap * s2 / (sn + sp_);
        s1 += cn;
        if (std::fabs(cn) <= conex) break;
        sn = sp_;
        sp_ += 1.0;
        s2 -= w2;
        w2 = w2 * h4 / sp_;
        ap = -ap * a2;
    }
    t = (std::atan(wk) - wk * s1) / twopi;
    b += sgn * t;
}

}  // namespace

double bivnor(double h, double k, double r) {
    // A NaN would never meet the series' stopping test.
    if (std::isnan(h) || std::isnan(k) || std::isnan(r)) return std::nan("");
    double b = 0.0;
    const double gh = freq(-h) / 2.0;
    const double gk = freq(-k) / 2.0;
    if (r == 0.0) {
        b = 4.0 * gh * gk;
        return std::clamp(b, 0.0, 1.0);
    }
    const double rr = 1.0 - r * r;
    if (rr < 0.0) {
        math_message("  BIVNOR -- CORRELATION R IS ILLEGAL, ABS(R)>1");
        return 0.0;
    }
    if (rr == 0.0) {
        if (r > 0.0) {
            b = h >= k ? 2.0 * gh : 2.0 * gk;
        } else if (h + k < 0.0) {
            b = 2.0 * (gh + gk) - 1.0;
        }
        return std::clamp(b, 0.0, 1.0);
    }
    const double sqr = std::sqrt(rr);
    if (h == 0.0) {
        if (k == 0.0) {
            b = std::atan(r / sqr) / twopi + 0.25;
            return std::clamp(b, 0.0, 1.0);
        }
        b = gk;
    } else {
        b = gh;
        if (h * k < 0.0) b = b - 0.5 + gk;
        if (h * k > 0.0) b = b + gk;
        owen_pass(b, -h, (k / h - r) / sqr, 2.0 * gh);
        if (k == 0.0) return std::clamp(b, 0.0, 1.0);
    }
    owen_pass(b, -k, (h / k - r) / sqr, 2.0 * gk);
    return std::clamp(b, 0.0, 1.0);
}

double normal(double x, double a, double b) {
    if (b == 0.0) {
        rite("B=0 in NORMAL function");
        return 0.0;
    }
    const double u = (x - a) / b;
    return std::exp(-u * u * 0.5) / (b * 2.506628275);
}

double tina(double x, double b, double c, double d) {
    if (c == 0.0) {
        math_message(" C = 0.0 in TINA function");
        return 0.0;
    }
    if (d == 0.0) {
        math_message(" D = 0.0 in TINA function");
        return 0.0;
    }
    const double xx = std::exp(c * c / (4.0 * d * d)) * (2.0 * d);
    if ((x - b) / d > 80.0 || (x - b) / c > 80.0) return 0.0;
    return (1.0 - std::erf((x - b) / c)) * std::exp((x - b) / d) / xx;
}

double voigt(double e, double e0, double gamma, double sigma) {
    constexpr double c1 = 1.12837916709551;  // 2/sqrt(pi)
    constexpr double pi = 3.1415926536;
    const double rt2 = 1.0 / (sigma * 1.4142135623730951);
    const double xx = (e0 - e) * rt2;
    const double yy = rt2 * gamma;
    if (yy <= 0.0) {
        error_message("VOIGT function", " LORENTZIAN WIDTH <= 0");
        return 0.0;
    }
    // The real part of the complex error function w(x + iy) (Gautschi).
    const double x = std::fabs(xx);
    const double y = yy;
    double h = 0.0, h2 = 0.0, lambda = 0.0;
    int nc = 0, nu = 8;
    if (y < sp(4.29) && x < sp(5.33)) {
        const double s = (1.0 - y / sp(4.29)) * std::sqrt(1.0 - x * x / sp(28.41));
        h = sp(1.6) * s;
        h2 = 2.0 * h;
        nc = itrunc(6.0 + 23.0 * s);
        nu = itrunc(9.0 + 21.0 * s);
        lambda = std::pow(h2, nc);
    }
    const bool series = lambda != 0.0;
    double r1 = 0.0, r2 = 0.0, s1 = 0.0, s2 = 0.0;
    for (int n = nu; n >= 0; --n) {
        double t1 = y + h + (n + 1) * r1;
        const double t2 = x - (n + 1) * r2;
        const double c = 0.5 / (t1 * t1 + t2 * t2);
        r1 = c * t1;
        r2 = c * t2;
        if (h > 0.0 && n <= nc) {
            t1 = lambda + s1;
            s1 = r1 * t1 - r2 * s2;
            s2 = r2 * t1 + r1 * s2;
            lambda = lambda / h2;
        }
    }
    const double u = series ? c1 * s1 : c1 * r1;
    return rt2 * (pi * u / y);
}

}  // namespace mathlib
