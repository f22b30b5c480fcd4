// Splines under tension (the curve of Cline's formulation): the tridiagonal set-up of the
// scaled second derivatives, the per-interval value, slope, curvature and antiderivative,
// and the parametric curve. Called through splines.h by the evaluator and TRANSFORM.
#include "numeric/splines.h"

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

// The set-up for n >= 3 after the first interval has been checked. 0, or 1 for a later
// interval that is not increasing.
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
    double diag1 = (dels / std::tanh(dels) - 1.0) / delx1;
    double diagin = 1.0 / diag1;
    double dx1 = (y[1] - y[0]) / delx1;
    yp[0] = (dx1 - slpp1) * diagin;
    double spdiag = dels > expmax ? 1.0 / delx1 : (1.0 - dels / std::sinh(dels)) / delx1;
    w[0] = diagin * spdiag;
    for (int i = 1; i < n - 1; ++i) {
        delx2 = x[i + 1] - x[i];
        if (delx2 <= 0.0) return 1;
        const double dx2 = (y[i + 1] - y[i]) / delx2;
        dels = sigmap * delx2;
        const double diag2 = (dels / std::tanh(dels) - 1.0) / delx2;
        diagin = 1.0 / (diag1 + diag2 - w[i - 1] * spdiag);
        yp[i] = (dx2 - dx1 - spdiag * yp[i - 1]) * diagin;
        spdiag = dels > expmax ? 1.0 / delx2 : (1.0 - dels / std::sinh(dels)) / delx2;
        w[i] = diagin * spdiag;
        dx1 = dx2;
        diag1 = diag2;
    }
    diagin = 1.0 / (diag1 - w[n - 2] * spdiag);
    yp[n - 1] = (slppn - dx1 - spdiag * yp[n - 2]) * diagin;
    for (int k = n - 2; k >= 0; --k) yp[k] -= w[k] * yp[k + 1];
    return 0;
}

// The interval (x[i-1], x[i]), i >= 1, for a point already clamped into the table: the first
// i with x[i] >= t.
int interval_of(const double* x, int n, double t) {
    int i = 1;
    while (i < n - 1 && x[i] < t) ++i;
    return i;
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

// The value and the slope are arranged so that each scaled second derivative multiplies a
// small difference: at small tensions those derivatives are huge and the plain formula loses
// the data to cancellation (the value at a knot is then exactly the data).
double value_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double data = (p.y[i] * d1 + p.y[i - 1] * d2) / h;
    if (p.sigmap * h > expmax) return data - (p.yp[i] * d1 + p.yp[i - 1] * d2) / h;
    const double sh = std::sinh(p.sigmap * h);
    return data + p.yp[i] * (std::sinh(p.sigmap * d1) / sh - d1 / h) + p.yp[i - 1] * (std::sinh(p.sigmap * d2) / sh - d2 / h);
}

double slope_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double data = (p.y[i] - p.y[i - 1]) / h;
    if (p.sigmap * h > expmax) return data - (p.yp[i] - p.yp[i - 1]) / h;
    const double sh = std::sinh(p.sigmap * h);
    return data + p.yp[i] * (p.sigmap * std::cosh(p.sigmap * d1) / sh - 1.0 / h) -
           p.yp[i - 1] * (p.sigmap * std::cosh(p.sigmap * d2) / sh - 1.0 / h);
}

double curvature_at(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    if (p.sigmap * h > expmax) return 0.0;
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    return p.sigmap * p.sigmap * (p.yp[i] * std::sinh(p.sigmap * d1) + p.yp[i - 1] * std::sinh(p.sigmap * d2)) /
           std::sinh(p.sigmap * h);
}

// The integral of the curve over x[i-1] .. t of interval i. Formed from half-angle products
// rather than as a difference of antiderivatives: at small tensions the scaled second
// derivatives are large and the antiderivatives' terms cancel to nothing.
double partial_integral(const Piece& p, int i, double t) {
    const double h = p.x[i] - p.x[i - 1];
    const double d1 = t - p.x[i - 1];
    const double d2 = p.x[i] - t;
    const double poly =
        ((p.y[i] - p.yp[i]) * d1 * d1 + (p.y[i - 1] - p.yp[i - 1]) * d1 * (h + d2)) / (2.0 * h);
    if (p.sigmap * h > expmax) return poly;
    const double half = std::sinh(p.sigmap * d1 / 2.0);
    const double hyper = (p.yp[i] * 2.0 * half * half + p.yp[i - 1] * 2.0 * std::sinh(p.sigmap * (h + d2) / 2.0) * half) /
                         (p.sigmap * std::sinh(p.sigmap * h));
    return hyper + poly;
}

// The running-integral table: w[i-1] is the integral from x[0] to x[i-1].
void integral_table(const Piece& p, int n, double* w) {
    w[0] = 0.0;
    for (int i = 1; i < n - 1; ++i) w[i] = w[i - 1] + partial_integral(p, i, p.x[i]);
}

double running_integral(const Piece& p, int n, const double* w, double t) {
    const int i = interval_of(p.x, n, t);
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
    if (n == 2) {
        for (int j = 0; j < m; ++j) {
            const double t = clamp_to_table(x, n, xx[j]);
            yy[j] = ((t - x[0]) * y[1] + (x[1] - t) * y[0]) / (x[1] - x[0]);
        }
        return 0;
    }
    const double sigmap = normalised_tension(s, x, n);
    if (solve_second_derivatives(sigmap, x, y, n, yp, w) != 0) return 1;
    const Piece p{sigmap, x, y, yp};
    for (int j = 0; j < m; ++j) {
        const double t = clamp_to_table(x, n, xx[j]);
        yy[j] = value_at(p, interval_of(x, n, t), t);
    }
    return 0;
}

int dspl1b(double s, const double* x, const double* y, int n, int ideriv, const double* xx, double* yy, int m,
           const double* yp, double* w) {
    if (m < 1) return 1;
    const Piece p{normalised_tension(s, x, n), x, y, yp};
    if (ideriv < 0) integral_table(p, n, w);
    if (ideriv < -1 || ideriv > 2) return 0;
    for (int j = 0; j < m; ++j) {
        const double t = clamp_to_table(x, n, xx[j]);
        const int i = interval_of(x, n, t);
        switch (ideriv) {
            case 0: yy[j] = value_at(p, i, t); break;
            case 1: yy[j] = slope_at(p, i, t); break;
            case 2: yy[j] = curvature_at(p, i, t); break;
            default: yy[j] = running_integral(p, n, w, t); break;
        }
    }
    return 0;
}

int dspl1c(double s, const double* x, const double* y, int n, double xlow, double xhi, double& ytg, const double* yp,
           double* w) {
    if ((xlow - x[0]) * (xlow - x[n - 1]) > 0.0 || (xhi - x[0]) * (xhi - x[n - 1]) > 0.0) return 1;
    const Piece p{normalised_tension(s, x, n), x, y, yp};
    integral_table(p, n, w);
    ytg = running_integral(p, n, w, xhi) - running_integral(p, n, w, xlow);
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
    if (dspl11(s, w1, x, n, w2, xx, m, w3, w4) != 0) return 1;
    if (dspl11(s, w1, y, n, w2, yy, m, w3, w4) != 0) return 1;
    return 0;
}
