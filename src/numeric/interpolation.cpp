// Linear, Lagrange and Fritsch-Carlson interpolation and Lagrange derivatives: each keeps its
// search position from one output point to the next. Called through interpolation.h by the
// evaluator's INTERP and DERIV blocks.
#include "numeric/interpolation.h"

#include <cmath>

namespace {

// Evaluates tabulated curves, or their derivatives, at a list of output points. Each table routine
// first picks a segment or window of knots for the point, then applies a local formula there: a
// straight line, a Lagrange polynomial or a cubic. fcint prepares its cubics beforehand, taking
// knot slopes from deriv3 and passing them through limit_slopes. The formulas divide by knot
// differences, so the knots used together must be distinct.
double line_through(double x0, double y0, double x1, double y1, double t) {
    const double frac = (t - x0) / (x1 - x0);
    return (1.0 - frac) * y0 + frac * y1;
}

// Value at t of the Lagrange polynomial through the np points from first on.
double lagrange_value(const double* xin, const double* yin, int first, int np, double t) {
    double sum = 0.0;
    for (int j = 0; j < np; ++j) {
        double term = yin[first + j];
        for (int l = 0; l < np; ++l)
            if (l != j) term *= (t - xin[first + l]) / (xin[first + j] - xin[first + l]);
        sum += term;
    }
    return sum;
}

// The slope adjusted for one interval, when the cubic would leave the monotone region.
void limit_slopes(double delta, double& di, double& dip1) {
    const bool same_sign = (di >= 0.0) == (delta >= 0.0) && (dip1 >= 0.0) == (delta >= 0.0);
    // Slopes that oppose the secant stay as they are, and a flat interval returns before the
    // divisions by delta.
    if (!same_sign || delta == 0.0) return;
    const double alpha = di / delta;
    const double beta = dip1 / delta;
    const double third = static_cast<double>(0.33333334f);
    if (alpha + beta - 2.0 > 0.0 && 2.0 * alpha + beta - 3.0 > 0.0 && alpha + 2.0 * beta - 3.0 > 0.0) {
        // A negative phi scales both slopes so that (alpha, beta) lands on the circle of radius 3.
        // With delta 1 and both slopes 4, phi is about 4 - 81/3/6 = -0.5, tau is 3/sqrt(32) =
        // 0.53, and both slopes become 2.12.
        const double phi = alpha - (2.0 * alpha + beta - 3.0) * (2.0 * alpha + beta - 3.0) * third / (alpha + beta - 2.0);
        if (phi < 0.0) {
            const double tau = 3.0 / std::sqrt(alpha * alpha + beta * beta);
            di *= tau;
            dip1 *= tau;
        }
    }
}

}  // namespace

void sinter2(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout) {
    // The segment only moves forward between the table's ends, hence the order required of xout. A
    // point on an inner knot stays in the segment below it. At least two knots are needed.
    int nl = 0, nu = 1;
    for (int i = 0; i < nout; ++i) {
        const double t = xout[i];
        if (t >= xin[nin - 1]) {
            nl = nin - 2;
            nu = nin - 1;
        } else if (t <= xin[0]) {
            nl = 0;
            nu = 1;
        } else {
            while (t > xin[nu] && nu < nin - 1) {
                ++nl;
                ++nu;
            }
        }
        yout[i] = line_through(xin[nl], yin[nl], xin[nu], yin[nu], t);
    }
}

void sinter1(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout) {
    if (nin <= 0) return;
    if (nin == 1) {
        for (int i = 0; i < nout; ++i) yout[i] = yin[0];
        return;
    }
    if (nin == 2) {
        for (int i = 0; i < nout; ++i) yout[i] = line_through(xin[0], yin[0], xin[1], yin[1], xout[i]);
        return;
    }
    const int np = nin <= 4 ? 3 : 5;
    const int ind = (np - 3) / 2;
    // 1-based table positions below, as the window rule is stated in them.
    auto X = [&](int k) { return xin[k - 1]; };
    const double rlow = (X(ind + 1) + X(ind + 2)) / 2.0;
    const double rupr = (X(nin - ind - 1) + X(nin - ind)) / 2.0;
    int nlow = 0;
    for (int i = 0; i < nout; ++i) {
        const double t = xout[i];
        if (t < xin[0]) {
            yout[i] = line_through(xin[0], yin[0], xin[1], yin[1], t);
            continue;
        }
        if (t > xin[nin - 1]) {
            yout[i] = line_through(xin[nin - 2], yin[nin - 2], xin[nin - 1], yin[nin - 1], t);
            continue;
        }
        if (t >= rupr) {
            nlow = nin - np;
        } else if (t <= rlow) {
            nlow = 0;
        } else {
            // Moves the window until t lies within half a gap of its middle knot, c. With knots 0
            // to 6 and t = 3.2, a window starting at 0 has its middle at 2; since 3.2 > 2.5 it
            // moves up once, to knots 1 to 5. It can step either way, so xout may come in any
            // order.
            for (int guard = 0; guard < nin; ++guard) {
                const int c = nlow + ind + 2;
                if (t < (X(c - 1) + X(c)) / 2.0 && nlow > 0) --nlow;
                else if (t > (X(c) + X(c + 1)) / 2.0 && nlow < nin - np) ++nlow;
                else break;
            }
        }
        yout[i] = lagrange_value(xin, yin, nlow, np, t);
    }
}

double deriv3(double x0, const double* f, const double* x) {
    // Each factor is the derivative at x0 of one point's Lagrange basis parabola. For x = 0, 1, 2
    // and f = 0, 1, 4 at x0 = 1 the factors are -0.5, 0 and 0.5, giving 2.
    const double t1 = (2.0 * x0 - x[1] - x[2]) / ((x[0] - x[1]) * (x[0] - x[2]));
    const double t2 = (2.0 * x0 - x[0] - x[2]) / ((x[1] - x[2]) * (x[1] - x[0]));
    const double t3 = (2.0 * x0 - x[0] - x[1]) / ((x[2] - x[0]) * (x[2] - x[1]));
    return f[0] * t1 + f[1] * t2 + f[2] * t3;
}

int fcint(const double* xin, const double* yin, int nin, const double* xout, double* yout, int nout, double* ypin,
          double* coef, int ideriv) {
    for (int i = 1; i < nin; ++i)
        if (xin[i - 1] >= xin[i]) return 1;
    if (nin < 2) return 1;
    if (nin == 2) {
        ypin[0] = ypin[1] = (yin[1] - yin[0]) / (xin[1] - xin[0]);
    } else {
        ypin[0] = deriv3(xin[0], yin, xin);
        for (int i = 1; i < nin - 1; ++i) ypin[i] = deriv3(xin[i], yin + i - 1, xin + i - 1);
        ypin[nin - 1] = deriv3(xin[nin - 1], yin + nin - 3, xin + nin - 3);
    }
    // coef holds four blocks of nin, one per power of the distance from the interval's left knot;
    // the last entry of each block is not set.
    double* c1 = coef;
    double* c2 = coef + nin;
    double* c3 = coef + 2 * nin;
    double* c4 = coef + 3 * nin;
    for (int i = 0; i < nin - 1; ++i) {
        const double h = xin[i + 1] - xin[i];
        // Copies, so limiting one interval leaves ypin unchanged for the next.
        double di = ypin[i];
        double dip1 = ypin[i + 1];
        const double delta = (yin[i + 1] - yin[i]) / h;
        limit_slopes(delta, di, dip1);
        // These coefficients make the cubic meet both end values and both slopes. With h = 2,
        // delta = 2 and slopes 1 and 3 they are 0, 0.5 and 1, so the rise over the interval is 0.5
        // * 4 + 1 * 2 = 4 = delta * h.
        c1[i] = (di + dip1 - 2.0 * delta) / (h * h);
        c2[i] = (3.0 * delta - 2.0 * di - dip1) / h;
        c3[i] = di;
        c4[i] = yin[i];
    }
    // Advances only, and a point on an inner knot takes the interval to its right. Points outside
    // the table use the first or last cubic. A decreasing xout is noticed on the way, so earlier
    // yout entries are already written when 2 is returned.
    int interval = 0;
    for (int k = 0; k < nout; ++k) {
        if (k > 0 && xout[k] < xout[k - 1]) return 2;
        while (xin[interval + 1] <= xout[k] && interval < nin - 2) ++interval;
        const double d = xout[k] - xin[interval];
        switch (ideriv) {
            case 0: yout[k] = ((c1[interval] * d + c2[interval]) * d + c3[interval]) * d + c4[interval]; break;
            case 1: yout[k] = 3.0 * c1[interval] * d * d + 2.0 * c2[interval] * d + c3[interval]; break;
            case 2: yout[k] = 6.0 * c1[interval] * d + 2.0 * c2[interval]; break;
            default: break;
        }
    }
    return 0;
}

void lagrange_deriv(const double* xin, const double* xout, const double* yin, double* yout, int nin, int nout, int np,
                    int ideriv) {
    // Unsupported arguments leave yout untouched, with no status to tell the caller.
    if (ideriv != 1 || nin < np || np < 2) return;
    auto X = [&](int k) { return xin[k - 1]; };  // 1-based, as the window rule is stated
    // The window start never moves back, which is why xout must not decrease. With np = 5, knots 1
    // to 8 and t = 4.2, it passes 3.5 but not 4.5, so the window is knots 2 to 6.
    int nlow = 0;
    for (int i = 0; i < nout; ++i) {
        const double t = xout[i];
        if (nin >= 3 && t > (X(nin - 2) + X(nin - 1)) / 2.0) {
            nlow = nin - np;
        } else {
            while (nlow < nin - np && nlow + 4 <= nin && t > (X(nlow + 3) + X(nlow + 4)) / 2.0) ++nlow;
        }
        double sum = 0.0;
        for (int k = 1; k <= np; ++k) {
            // Product rule on the basis polynomial of point k: each j contributes the term in
            // which its factor is differentiated to 1 / (X(k) - X(j)), counted within the window,
            // while the other factors are evaluated at t.
            double wk = 0.0;
            for (int j = 1; j <= np; ++j) {
                if (j == k) continue;
                double prod = 1.0;
                for (int l = 1; l <= np; ++l)
                    if (l != k && l != j) prod *= (t - X(nlow + l)) / (X(nlow + k) - X(nlow + l));
                wk += prod / (X(nlow + k) - X(nlow + j));
            }
            sum += wk * yin[nlow + k - 1];
        }
        yout[i] = sum;
    }
}
