// Splines under tension (the curve of Cline's formulation): the tridiagonal set-up of the
// scaled second derivatives, the per-interval value, slope, curvature and antiderivative,
// and the parametric curve. Called through splines.h by the evaluator and TRANSFORM.
#include "numeric/splines.h"

#include "numeric/knot_intervals.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this product of tension and interval the hyperbolic terms are negligible and
// would overflow.
constexpr double expmax = 80.0;

double normalised_tension(double s, const double* x, int n) {
    const double sigma = std::max(std::fabs(s), 0.0001);
    return sigma * static_cast<double>(n - 1) / (x[n - 1] - x[0]);
}

// x coth(x) - 1 and 1 - x/sinh(x), the diagonal and off-diagonal factors of the set-up: both
// vanish like x^2, so for small x they are summed as series instead of formed by cancellation.
double coth_excess(double x) {
    if (x > 0.5) return x / std::tanh(x) - 1.0;
    double sum = 0.0, power = x * x * x, factorial = 6.0;  // x cosh x - sinh x = sum 2k x^(2k+1)/(2k+1)!
    for (int k = 1; k <= 10; ++k) {
        sum += 2.0 * k * power / factorial;
        power *= x * x;
        factorial *= (2.0 * k + 2.0) * (2.0 * k + 3.0);
    }
    return sum / std::sinh(x);
}

double csch_defect(double x) {
    if (x > 0.5) return 1.0 - x / std::sinh(x);
    double sum = 0.0, power = x * x * x, factorial = 6.0;  // sinh x - x = sum x^(2k+1)/(2k+1)!
    for (int k = 1; k <= 10; ++k) {
        sum += power / factorial;
        power *= x * x;
        factorial *= (2.0 * k + 2.0) * (2.0 * k + 3.0);
    }
    return sum / std::sinh(x);
}

// Rough work of one knot of the set-up and of one evaluated point, in the interrupt poll's
// units: the hyperbolic brackets are series of ten terms.
constexpr std::int64_t knot_work = 64;

// The set-up for n >= 3 after the first interval has been checked. 0, 1 for a later interval
// that is not increasing, or spline_interrupted.
int solve_second_derivatives(double sigmap, const double* x, const double* y, int n, double* yp, double* w) {
    double delx1 = x[1] - x[0];
    double delx2 = x[2] - x[1];
    double delx12 = x[2] - x[0];
    double c1 = -(delx12 + delx1) / (delx12 * delx1);
    double c2 = delx12 / (delx1 * delx2);
    double c3 = -delx1 / (delx12 * delx2);
    const double slpp1 = c1 * y[0] + c2 * y[1] + c3 * y[2];
    const double deln = x[n - 1] - x[n - 2];
    const double delnm1 = x[n - 2] - x[n - 3];
    const double delnn = x[n - 1] - x[n - 3];
    c1 = (delnn + deln) / (delnn * deln);
    c2 = -delnn / (deln * delnm1);
    c3 = deln / (delnn * delnm1);
    const double slppn = c3 * y[n - 3] + c2 * y[n - 2] + c1 * y[n - 1];

    double dels = sigmap * delx1;
    double diag1 = coth_excess(dels) / delx1;
    double diagin = 1.0 / diag1;
    double dx1 = (y[1] - y[0]) / delx1;
    yp[0] = (dx1 - slpp1) * diagin;
    double spdiag = dels > expmax ? 1.0 / delx1 : csch_defect(dels) / delx1;
    w[0] = diagin * spdiag;
    InterruptPoll poll;
    for (int i = 1; i < n - 1; ++i) {
        if (poll.step(knot_work)) return spline_interrupted;
        delx2 = x[i + 1] - x[i];
        if (delx2 <= 0.0) return 1;
        const double dx2 = (y[i + 1] - y[i]) / delx2;
        dels = sigmap * delx2;
        const double diag2 = coth_excess(dels) / delx2;
        diagin = 1.0 / (diag1 + diag2 - w[i - 1] * spdiag);
        yp[i] = (dx2 - dx1 - spdiag * yp[i - 1]) * diagin;
        spdiag = dels > expmax ? 1.0 / delx2 : csch_defect(dels) / delx2;
        w[i] = diagin * spdiag;
        dx1 = dx2;
        diag1 = diag2;
    }
    diagin = 1.0 / (diag1 - w[n - 2] * spdiag);
    yp[n - 1] = (slppn - dx1 - spdiag * yp[n - 2]) * diagin;
    for (int k = n - 2; k >= 0; --k) yp[k] -= w[k] * yp[k + 1];
    return 0;
}

double clamp_to_table(const double* x, int n, double t) {
    if (t < x[0]) return x[0];
    if (t > x[n - 1]) return x[n - 1];
    return t;
}

struct Piece {
    double sigmap = 0.0;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* yp = nullptr;
};

// The hyperbolic terms enter as brackets that vanish with the tension: at the default tension
// the scaled second derivatives are of order 1e8 and the plain formulas lose the data to
// cancellation. Below this product of tension and interval the brackets are summed as series
// (arguments u = sigma'h, a = sigma'd1, b = sigma'd2, a + b = u), above it formed directly.
constexpr double series_limit = 0.5;
constexpr int series_terms = 10;

// sinh(a)/sinh(u) - a/u.
double value_bracket(double a, double b, double u) {
    if (u > series_limit) return std::sinh(a) / std::sinh(u) - a / u;
    // u sinh a - a sinh u = -u a b (a + u) sum P_k/(2k+1)!, P_1 = 1, P_k+1 = u^2 P_k + a^2k.
    double sum = 0.0, p = 1.0, a2k = a * a, factorial = 6.0;
    for (int k = 1; k <= series_terms; ++k) {
        sum += p / factorial;
        p = u * u * p + a2k;
        a2k *= a * a;
        factorial *= (2.0 * k + 2.0) * (2.0 * k + 3.0);
    }
    return -a * b * (a + u) * sum / std::sinh(u);
}

// (cosh(a) - sinh(u)/u) / sinh(u): the slope bracket divided by sigma'.
double slope_bracket(double a, double u) {
    if (u > series_limit) return (std::cosh(a) - std::sinh(u) / u) / std::sinh(u);
    double sum = 0.0, a2k = a * a, u2k = u * u, even = 2.0, odd = 6.0;
    for (int k = 1; k <= series_terms; ++k) {
        sum += a2k / even - u2k / odd;
        a2k *= a * a;
        u2k *= u * u;
        even *= (2.0 * k + 1.0) * (2.0 * k + 2.0);
        odd *= (2.0 * k + 2.0) * (2.0 * k + 3.0);
    }
    return sum / std::sinh(u);
}

// sum over k >= 1 of u^2k/(2k+1)!, halved: the sinh(u)/u - 1 part shared by both integral brackets.
double half_sinc_excess(double u) {
    double sum = 0.0, u2k = u * u, odd = 6.0;
    for (int k = 1; k <= series_terms; ++k) {
        sum += u2k / odd;
        u2k *= u * u;
        odd *= (2.0 * k + 2.0) * (2.0 * k + 3.0);
    }
    return sum / 2.0;
}

// (cosh(a) - 1)/sinh(u) - a^2/(2u): the integral bracket of yp(i), times sigma'.
double integral_bracket_upper(double a, double u) {
    if (u > series_limit) {
        const double half = std::sinh(a / 2.0);
        return 2.0 * half * half / std::sinh(u) - a * a / (2.0 * u);
    }
    double sum = 0.0, a2k = 1.0, even = 2.0;  // sum over k >= 2 of a^(2k-2)/(2k)!
    for (int k = 1; k <= series_terms; ++k) {
        a2k *= a * a;
        even *= (2.0 * k + 1.0) * (2.0 * k + 2.0);
        sum += a2k / even;
    }
    return a * a * (sum - half_sinc_excess(u)) / std::sinh(u);
}

// (cosh(u) - cosh(b))/sinh(u) - a(u + b)/(2u): the integral bracket of yp(i-1), times sigma'.
double integral_bracket_lower(double a, double b, double u) {
    if (u > series_limit)
        return 2.0 * std::sinh((u + b) / 2.0) * std::sinh(a / 2.0) / std::sinh(u) - a * (u + b) / (2.0 * u);
    // cosh u - cosh b = (u^2 - b^2) sum Q_k/(2k)!, Q_1 = 1, Q_k+1 = b^2 Q_k + u^2k.
    double sum = 0.0, q = 1.0, u2k = u * u, even = 2.0;
    for (int k = 1; k <= series_terms; ++k) {
        if (k >= 2) sum += q / even;
        q = b * b * q + u2k;
        u2k *= u * u;
        even *= (2.0 * k + 1.0) * (2.0 * k + 2.0);
    }
    return a * (u + b) * (sum - half_sinc_excess(u)) / std::sinh(u);
}

double value_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double data = (p.y[i] * d1 + p.y[i - 1] * d2) / h;
    const double u = p.sigmap * h;
    if (u > expmax) return data - (p.yp[i] * d1 + p.yp[i - 1] * d2) / h;
    const double a = p.sigmap * d1;
    const double b = p.sigmap * d2;
    return data + p.yp[i] * value_bracket(a, b, u) + p.yp[i - 1] * value_bracket(b, a, u);
}

double slope_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double data = (p.y[i] - p.y[i - 1]) / h;
    const double u = p.sigmap * h;
    if (u > expmax) return data - (p.yp[i] - p.yp[i - 1]) / h;
    return data + p.sigmap * (p.yp[i] * slope_bracket(p.sigmap * d1, u) - p.yp[i - 1] * slope_bracket(p.sigmap * d2, u));
}

double curvature_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    if (p.sigmap * h > expmax) return 0.0;
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    return p.sigmap * p.sigmap * (p.yp[i] * std::sinh(p.sigmap * d1) + p.yp[i - 1] * std::sinh(p.sigmap * d2)) /
           std::sinh(p.sigmap * h);
}

// The integral of the curve over x[i-1] .. t of interval i.
double partial_integral(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double data = (p.y[i] * d1 * d1 + p.y[i - 1] * d1 * (h + d2)) / (2.0 * h);
    const double u = p.sigmap * h;
    if (u > expmax) return data - (p.yp[i] * d1 * d1 + p.yp[i - 1] * d1 * (h + d2)) / (2.0 * h);
    const double a = p.sigmap * d1;
    const double b = p.sigmap * d2;
    return data + (p.yp[i] * integral_bracket_upper(a, u) + p.yp[i - 1] * integral_bracket_lower(a, b, u)) / p.sigmap;
}

// The running-integral table: w[i-1] is the integral from x[0] to x[i-1]. False when the
// interrupt key was pressed.
bool integral_table(const Piece& p, int n, double* w) {
    w[0] = 0.0;
    InterruptPoll poll;
    for (int i = 1; i < n - 1; ++i) {
        if (poll.step(knot_work)) return false;
        w[i] = w[i - 1] + partial_integral(p, i, p.x[i]);
    }
    return true;
}

// The integral from x[0] to t in interval i: the table up to its left knot and the part of it.
double running_integral(const Piece& p, const double* w, int i, double t) {
    return w[i - 1] + partial_integral(p, i, t);
}

}  // namespace

int dspl1a(double s, const double* x, const double* y, int n, double* yp, double* w) {
    if (n <= 1) return 2;
    if (x[1] - x[0] <= 0.0) return 1;
    const double sigmap = normalised_tension(s, x, n);
    if (n == 2) {
        yp[0] = yp[1] = 0.0;
        return 0;
    }
    return solve_second_derivatives(sigmap, x, y, n, yp, w);
}

int dspl11(double s, const double* x, const double* y, int n, const double* xx, double* yy, int m, double* yp,
           double* w) {
    if (n <= 1) return 2;
    if (m < 1) return 3;
    if (x[1] - x[0] <= 0.0) return 1;
    InterruptPoll poll;
    if (n == 2) {
        for (int j = 0; j < m; ++j) {
            if (poll.step()) return spline_interrupted;
            const double t = clamp_to_table(x, n, xx[j]);
            yy[j] = ((t - x[0]) * y[1] + (x[1] - t) * y[0]) / (x[1] - x[0]);
        }
        return 0;
    }
    const double sigmap = normalised_tension(s, x, n);
    if (const int code = solve_second_derivatives(sigmap, x, y, n, yp, w); code != 0) return code;
    const Piece p{sigmap, x, y, yp};
    KnotIntervals intervals(x, n);
    for (int j = 0; j < m; ++j) {
        if (poll.step(knot_work)) return spline_interrupted;
        const double t = clamp_to_table(x, n, xx[j]);
        yy[j] = value_at(p, intervals.of(t), t);
    }
    return 0;
}

int dspl1b(double s, const double* x, const double* y, int n, int ideriv, const double* xx, double* yy, int m,
           const double* yp, double* w) {
    if (m < 1) return 1;
    const Piece p{normalised_tension(s, x, n), x, y, yp};
    if (ideriv < 0 && !integral_table(p, n, w)) return spline_interrupted;
    if (ideriv < -1 || ideriv > 2) return 0;
    KnotIntervals intervals(x, n);
    InterruptPoll poll;
    for (int j = 0; j < m; ++j) {
        if (poll.step(knot_work)) return spline_interrupted;
        const double t = clamp_to_table(x, n, xx[j]);
        const int i = intervals.of(t);
        switch (ideriv) {
            case 0: yy[j] = value_at(p, i, t); break;
            case 1: yy[j] = slope_at(p, i, t); break;
            case 2: yy[j] = curvature_at(p, i, t); break;
            default: yy[j] = running_integral(p, w, i, t); break;
        }
    }
    return 0;
}

int dspl1c(double s, const double* x, const double* y, int n, double xlow, double xhi, double& ytg, const double* yp,
           double* w) {
    if ((xlow - x[0]) * (xlow - x[n - 1]) > 0.0 || (xhi - x[0]) * (xhi - x[n - 1]) > 0.0) return 1;
    const Piece p{normalised_tension(s, x, n), x, y, yp};
    if (!integral_table(p, n, w)) return spline_interrupted;
    KnotIntervals intervals(x, n);
    const int ihi = intervals.of(xhi);
    const int ilow = intervals.of(xlow);
    ytg = running_integral(p, w, ihi, xhi) - running_integral(p, w, ilow, xlow);
    return 0;
}

int dsplxy(double s, const double* x, const double* y, int n, double* xx, double* yy, int m, double* w1, double* w2,
           double* w3, double* w4) {
    if (n < 1 || m < 1) return 1;
    const auto [xmin, xmax] = std::minmax_element(x, x + n);
    const auto [ymin, ymax] = std::minmax_element(y, y + n);
    const double xrange = *xmax - *xmin;
    const double yrange = *ymax - *ymin;
    // A coordinate that never changes adds nothing to the length (and must not divide by 0).
    w1[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        const double dx = xrange > 0.0 ? (x[i] - x[i - 1]) / xrange : 0.0;
        const double dy = yrange > 0.0 ? (y[i] - y[i - 1]) / yrange : 0.0;
        w1[i] = w1[i - 1] + std::sqrt(dx * dx + dy * dy);
    }
    for (int j = 0; j < m; ++j) w2[j] = m == 1 ? 0.0 : static_cast<double>(j) * w1[n - 1] / static_cast<double>(m - 1);
    int code = dspl11(s, w1, x, n, w2, xx, m, w3, w4);
    if (code == 0) code = dspl11(s, w1, y, n, w2, yy, m, w3, w4);
    return code == 0 || code == spline_interrupted ? code : 1;
}
