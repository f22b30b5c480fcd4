// The sequential-pass median and the linear correlation test of STATISTICS, and the two
// point-in-region tests (BIN2D\MATRIX, POLYGON and the PICK counts). They print nothing;
// the callers report.
#include "numeric/data_reduction.h"

#include "platform/interrupt.h"
#include "mathlib/mathlib.h"

#include <algorithm>
#include <cmath>

namespace numeric {

int median8(const double* x, int n, double& xmed) {
    double a = (x[0] + x[n - 1]) / 2.0;
    double eps = std::fabs(x[n - 1] - x[0]);
    double ap = 1e30;
    double am = -1e30;
    for (int pass = 1;; ++pass) {
        if (pass > 20) return 1;
        double sum = 0.0;
        double sumx = 0.0;
        int np = 0;
        int nm = 0;
        double xp = 1e30;
        double xm = -1e30;
        for (int i = 0; i < n; ++i) {
            if (ctrlc.ctrlc_called != 0) return 0;
            const double xx = x[i];
            if (xx == a) continue;
            if (xx > a) {
                ++np;
                xp = std::min(xp, xx);
            } else if (xx < a) {
                ++nm;
                xm = std::max(xm, xx);
            }
            const double dum = 1.0 / (eps + std::fabs(xx - a));
            sum += dum;
            sumx += xx * dum;
        }
        if (np - nm >= 2) {
            am = a;
            double aa = xp + std::max(0.0, sumx / sum - a) * 1.5;
            if (aa > ap) aa = (a + ap) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else if (nm - np >= 2) {
            ap = a;
            double aa = xm + std::min(0.0, sumx / sum - a) * 1.5;
            if (aa < am) aa = (a + am) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else {
            if (n % 2 == 1)
                xmed = np == nm ? a : (np > nm ? xp : xm);
            else
                xmed = np == nm ? (xp + xm) / 2.0 : (np > nm ? (a + xp) / 2.0 : (xm + a) / 2.0);
            return 0;
        }
    }
}

int pearson(const double* x, const double* y, int n, double& r, double& prob) {
    double ax = 0.0;
    double ay = 0.0;
    for (int i = 0; i < n; ++i) {
        ax += x[i];
        ay += y[i];
    }
    ax /= n;
    ay /= n;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xt = x[i] - ax;
        const double yt = y[i] - ay;
        sxx += xt * xt;
        syy += yt * yt;
        sxy += xt * yt;
    }
    r = sxy / std::sqrt(sxx * syy);
    const double df = n - 2;
    const double t = r * std::sqrt(df / ((1.0 - r + 1e-20) * (1.0 + r + 1e-20)));
    prob = mathlib::betai(df / (df + t * t), 0.5 * df, 0.5);
    return 0;
}

namespace {

// One edge of the crossing count: the ray from (xp, yp) to xinf against the edge from
// (x1, y1) to (x2, y2), raised by deltay where it would pass through an end to the right.
// The two tests sum the abscissa's terms in their own orders, which the exact comparisons
// that follow can tell apart.
bool crosses(double xp, double yp, double x1, double y1, double x2, double y2, double deltay, double xinf,
             bool box = false) {
    if (y2 == y1) return false;
    double yp2 = yp;
    if (xp < x2 && yp == y2) {
        yp2 = yp + deltay;
        if (y1 == yp2) yp2 = yp + deltay * 0.5;
    }
    if (xp < x1 && yp == y1) {
        yp2 = yp + deltay;
        if (y2 == yp2) yp2 = yp + deltay * 0.5;
    }
    if ((yp2 - y2) * (yp2 - y1) > 0.0) return false;
    const double xi = box ? (y2 * x1 + x2 * yp2 - y1 * x2 - x1 * yp2) / (y2 - y1)
                          : (y2 * x1 + (x2 * yp2 - y1 * x2) - x1 * yp2) / (y2 - y1);
    return (xi - xinf) * (xi - xp) <= 0.0;
}

bool on_edge(double xp, double yp, double x1, double y1, double x2, double y2) {
    if (!((x2 - xp) * (xp - x1) >= 0.0 && (y2 - yp) * (yp - y1) >= 0.0)) return false;
    if (x2 == x1) return true;
    return yp == (xp - x1) * ((y2 - y1) / (x2 - x1)) + y1;
}

struct Extent {
    double xmin;
    double xmax;
    double ymin;
    double ymax;
};

Extent extent(const double* x, const double* y, int n) {
    Extent e{x[0], x[0], y[0], y[0]};
    for (int i = 1; i < n; ++i) {
        e.xmin = std::min(e.xmin, x[i]);
        e.xmax = std::max(e.xmax, x[i]);
        e.ymin = std::min(e.ymin, y[i]);
        e.ymax = std::max(e.ymax, y[i]);
    }
    return e;
}

}  // namespace

bool inside_polygon(double xp, double yp, const double* x, const double* y, int n) {
    if (n < 1) return false;
    for (int i = 0; i < n; ++i)
        if (xp == x[i] && yp == y[i]) return true;
    const Extent e = extent(x, y, n);
    const double deltay = (e.ymax - e.ymin) * 1e-5;
    const double xinf = e.xmax + (e.xmax - e.xmin) * 0.1;
    int nsect = 0;
    for (int i = 1; i < n; ++i)
        if (crosses(xp, yp, x[i - 1], y[i - 1], x[i], y[i], deltay, xinf)) ++nsect;
    if (crosses(xp, yp, x[0], y[0], x[n - 1], y[n - 1], deltay, xinf)) ++nsect;
    if (nsect % 2 == 1) return true;
    for (int i = 0; i + 1 < n; ++i)
        if (on_edge(xp, yp, x[i], y[i], x[i + 1], y[i + 1])) return true;
    return on_edge(xp, yp, x[0], y[0], x[n - 1], y[n - 1]);
}

bool inside_box(double xp, double yp, const double* x, const double* y) {
    for (int i = 0; i < 4; ++i)
        if (xp == x[i] && yp == y[i]) return true;
    const Extent e = extent(x, y, 4);
    const double deltay = (e.ymax - e.ymin) * 0.00001;
    const double xinf = e.xmax + (e.xmax - e.xmin) * 0.1;
    constexpr int edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    int nsect = 0;
    for (const auto& g : edges)
        if (crosses(xp, yp, x[g[0]], y[g[0]], x[g[1]], y[g[1]], deltay, xinf, true)) ++nsect;
    if (nsect % 2 == 1) return true;
    for (const auto& g : edges)
        if (on_edge(xp, yp, x[g[0]], y[g[0]], x[g[1]], y[g[1]])) return true;
    return false;
}

}  // namespace numeric
