// The smoothing spline: from the weighted least-squares line (parameter p = 0) the parameter
// grows by Newton steps until the residual sum meets the smoothing value. Called through
// smoothing_spline.h. The interrupt flag is read in every pass over the knots.
//
// Each step solves (P + pT) u = r, P = Q'D^2Q and T the interior spline matrix. P is never
// formed: its entries are of order 1/h^2 and pT of order p h, and on closely spaced data
// (hundreds of thousands of points to a wiggle of the curve) pT vanishes in the rounding of
// P's diagonal, leaving a solve that no longer depends on p. Instead the band factor R,
// R'R = P + pT, comes from plane rotations of the rows of DQ and of sqrt(p) times the
// Cholesky factor of T, each row kept to its own scale, and u from R'R u = r.
#include "numeric/smoothing_spline.h"

#include "numeric/splines.h"
#include "platform/interrupt.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr int max_steps = 100;

// Weights: the caller's standard deviations, or all ones.
struct Deviations {
    const double* dy;
    double operator[](int i) const { return dy[i]; }
};
struct Ones {
    double operator[](int) const { return 1.0; }
};

// The interior knots are 1 .. last = n-2. During the steps w holds R by diagonals and the
// solution u, placed so that the coefficients can take their places at the end:
// R(k,k) = w[k] (its reciprocal once the row is complete), R(k,k+1) = w[n+k], u(k) = w[2n+k],
// R(k,k+2) = w[3n+k].
struct Factor {
    double* r0;
    double* r1;
    double* u;
    double* r2;
    Factor(double* w, int n) : r0(w), r1(w + n), u(w + 2 * static_cast<std::ptrdiff_t>(n)),
                               r2(w + 3 * static_cast<std::ptrdiff_t>(n)) {}
};

// The plane rotation that turns (r, z) into (|(r, z)|, 0); false when z is already 0.
struct Rotation {
    double c = 1.0, s = 0.0;
    bool make(double& r, double z) {
        if (z == 0.0) return false;
        const double t = std::sqrt(r * r + z * z);
        const double inverse = 1.0 / t;
        c = r * inverse;
        s = z * inverse;
        r = t;
        return true;
    }
    void apply(double& r, double& z) const {
        const double t = r;
        r = c * t + s * z;
        z = c * z - s * t;
    }
};

// Rotates the row (z0, z1, z2) at columns k, k+1, k+2 into R. Rows come in the order of
// their first column, so R's rows k+1 and k+2 hold nothing beyond column k+2 yet and no
// entry outside the band is filled.
void absorb(const Factor& f, int k, int last, double z0, double z1, double z2) {
    Rotation g;
    if (g.make(f.r0[k], z0)) {
        g.apply(f.r1[k], z1);
        g.apply(f.r2[k], z2);
    }
    if (k + 1 > last) return;
    if (g.make(f.r0[k + 1], z1)) g.apply(f.r1[k + 1], z2);
    if (k + 2 <= last) (void)g.make(f.r0[k + 2], z2);
}

void clear_row(const Factor& f, int k) { f.r0[k] = f.r1[k] = f.r2[k] = 0.0; }

// R for parameter p: the row of DQ at knot j holds dy(j) times the second difference of
// the slopes, (1/h(j-1), -1/h(j-1) - 1/h(j), 1/h(j)) at interior columns j-1, j, j+1.
template <class Weights>
bool factor(const double* x, const Weights& dy, int n, double p, const Factor& f, InterruptPoll& poll) {
    const int last = n - 2;
    const double root_p = std::sqrt(p);
    auto h = [x](int i) { return x[i + 1] - x[i]; };
    clear_row(f, 1);
    if (last >= 2) clear_row(f, 2);
    double below = 0.0;  // T's Cholesky factor: the entry below the previous diagonal
    for (int k = 1; k <= last; ++k) {
        if (k + 2 <= last) clear_row(f, k + 2);
        if (k == 1) {  // knots 0 and 1 start at column 1 too
            absorb(f, 1, last, dy[0] / h(0), 0.0, 0.0);
            absorb(f, 1, last, -dy[1] / h(0) - dy[1] / h(1), last >= 2 ? dy[1] / h(1) : 0.0, 0.0);
        }
        const int j = k + 1;
        const double middle = j <= last ? -dy[j] / h(k) - dy[j] / h(j) : 0.0;
        absorb(f, k, last, dy[j] / h(k), middle, j + 1 <= last ? dy[j] / h(j) : 0.0);
        const double diagonal = std::sqrt(2.0 * (h(k - 1) + h(k)) / 3.0 - below * below);
        below = h(k) / 3.0 / diagonal;
        if (p > 0.0) absorb(f, k, last, root_p * diagonal, k + 1 <= last ? root_p * below : 0.0, 0.0);
        f.r0[k] = 1.0 / f.r0[k];  // row k is complete: the solves multiply by its reciprocal
        if (poll.step(24)) return false;
    }
    return true;
}

// z = R'^-1 t for the entries t(k) that term(k) gives, z into out (unless nullptr); sum
// receives the sum of z(k)^2. False when the interrupt key was pressed.
template <class Term>
bool forward(const Factor& f, int n, Term term, double* out, double& sum, InterruptPoll& poll) {
    double z1 = 0.0, z2 = 0.0;  // z(k-1), z(k-2)
    sum = 0.0;
    for (int k = 1; k <= n - 2; ++k) {
        if (poll.step(4)) return false;
        double z = term(k);
        if (k >= 2) z -= f.r1[k - 1] * z1;
        if (k >= 3) z -= f.r2[k - 2] * z2;
        z *= f.r0[k];
        if (out != nullptr) out[k] = z;
        sum += z * z;
        z2 = z1;
        z1 = z;
    }
    return true;
}

// u from R'R u = r, r(k) = (y(k+1) - y(k))/h(k) - (y(k) - y(k-1))/h(k-1); u(0) = u(n-1) = 0.
bool solve(const double* x, const double* y, int n, const Factor& f, InterruptPoll& poll) {
    auto r = [x, y](int i) { return (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]); };
    double unused = 0.0;
    if (!forward(f, n, r, f.u, unused, poll)) return false;
    for (int k = n - 2; k >= 1; --k) {
        if (poll.step(4)) return false;
        double z = f.u[k];
        if (k + 1 <= n - 2) z -= f.r1[k] * f.u[k + 1];
        if (k + 2 <= n - 2) z -= f.r2[k] * f.u[k + 2];
        f.u[k] = z * f.r0[k];
    }
    f.u[0] = f.u[n - 1] = 0.0;
    return true;
}

// The slope change at knot i, (u(i+1) - u(i))/h(i) - (u(i) - u(i-1))/h(i-1), with no slope
// beyond the ends.
double slope_change(const double* x, const double* u, int n, int i) {
    const double right = i + 1 < n ? (u[i + 1] - u[i]) / (x[i + 1] - x[i]) : 0.0;
    const double left = i >= 1 ? (u[i] - u[i - 1]) / (x[i] - x[i - 1]) : 0.0;
    return right - left;
}

// The weighted residual sum e of the fit that u gives; false on the interrupt key.
template <class Weights>
bool residual_sum(const double* x, const Weights& dy, int n, const double* u, double& e, InterruptPoll& poll) {
    e = 0.0;
    for (int i = 0; i < n; ++i) {
        if (poll.step(4)) return false;
        const double q = slope_change(x, u, n, i);
        e += dy[i] * dy[i] * q * q;
    }
    return true;
}

// f = u'Tu and g = (Tu)'(P + pT)^-1 (Tu) = |R'^-1 Tu|^2; false on the interrupt key.
bool newton_terms(const double* x, int n, const Factor& f, double& uTu, double& g, InterruptPoll& poll) {
    const double* u = f.u;
    uTu = 0.0;
    auto tu = [&](int i) {
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        double t = 2.0 * (h0 + h1) / 3.0 * u[i];
        if (i - 1 >= 1) t += h0 / 3.0 * u[i - 1];
        if (i + 1 <= n - 2) t += h1 / 3.0 * u[i + 1];
        uTu += u[i] * t;
        return t;
    };
    return forward(f, n, tu, nullptr, g, poll);
}

// The coefficients a, b, c, d of each interval in place of R and u.
template <class Weights>
bool coefficients(const double* x, const double* y, const Weights& dy, int n, double p, double* w,
                  InterruptPoll& poll) {
    double* a = w;
    double* b = w + n;
    double* c = w + 2 * static_cast<std::ptrdiff_t>(n);
    double* d = w + 3 * static_cast<std::ptrdiff_t>(n);
    for (int i = 0; i < n; ++i) {
        if (poll.step(4)) return false;
        a[i] = y[i] - dy[i] * dy[i] * slope_change(x, c, n, i);
    }
    for (int i = 0; i < n; ++i) c[i] = p * c[i];
    for (int i = 0; i < n - 1; ++i) {
        if (poll.step(4)) return false;
        const double h = x[i + 1] - x[i];
        d[i] = (c[i + 1] - c[i]) / (3.0 * h);
        b[i] = (a[i + 1] - a[i]) / h - (h * d[i] + c[i]) * h;
    }
    b[n - 1] = d[n - 1] = 0.0;
    return true;
}

template <class Weights>
int fit(const double* x, const double* y, const Weights& dy, double s, int n, double* w, int& updates) {
    const double scale = s <= 0.0 ? 1.0e-8 : s;
    const double tolerance = s <= 0.0 ? 5.0e-7 : 5.0e-7 * s;
    InterruptPoll poll;
    for (int i = 0; i < n - 1; ++i)
        if (x[i + 1] - x[i] <= 0.0) return 1;
    const Factor f(w, n);
    double p = 0.0;
    for (int step = 1;;) {
        double e = 0.0, uTu = 0.0, g = 0.0;
        if (!factor(x, dy, n, p, f, poll) || !solve(x, y, n, f, poll) || !residual_sum(x, dy, n, f.u, e, poll))
            return spline_interrupted;
        if (e <= s || std::fabs(e - s) <= tolerance) break;
        if (!newton_terms(x, n, f, uTu, g, poll)) return spline_interrupted;
        const double hden = uTu - p * g;
        if (hden <= 0.0) break;
        if (++step > max_steps) return 1;
        updates = step - 1;
        const double next = p + std::sqrt(e / scale) * (e - std::sqrt(s * e)) / hden;
        // A step lost in the rounding of p, or a parameter gone NaN, repeats this pass until
        // the steps run out: the answer is known now.
        if (next == p || std::isnan(next)) return 1;
        p = next;
    }
    return coefficients(x, y, dy, n, p, w, poll) ? 0 : spline_interrupted;
}

}  // namespace

int dsplft(const double* x, const double* y, const double* dy, double s, int n, double* w, int* updates) {
    int made = 0;
    if (updates != nullptr) *updates = 0;
    if (n <= 2) return 1;
    // A negative bound cannot be met and its square root would turn every coefficient to NaN.
    if (s < 0.0) return 1;
    const int code = dy == nullptr ? fit(x, y, Ones{}, s, n, w, made) : fit(x, y, Deviations{dy}, s, n, w, made);
    if (updates != nullptr) *updates = made;
    return code;
}

int dspln(const double* x, int n, const double* w, const double* xx, double* yy, double* yy1, double* yy2, int m) {
    if (m <= 0) return 0;
    if (n < 2) return 1;
    const double* a = w;
    const double* b = w + n;
    const double* c = w + 2 * static_cast<std::ptrdiff_t>(n);
    const double* d = w + 3 * static_cast<std::ptrdiff_t>(n);
    int j = 0;
    InterruptPoll poll;
    for (int k = 0; k < m; ++k) {
        const double t = xx[k];
        // A point left of the current interval restarts the search from the first one.
        while (x[j] > t) {
            if (j == 0) return 1;
            j = 0;
        }
        const int from = j;
        while (t >= x[j + 1]) {
            if (j >= n - 2) {
                if (t == x[n - 1]) break;
                return 1;
            }
            ++j;
        }
        if (poll.step(1 + j - from)) return spline_interrupted;
        const double delta = t - x[j];
        if (yy != nullptr) yy[k] = ((d[j] * delta + c[j]) * delta + b[j]) * delta + a[j];
        if (yy1 != nullptr) yy1[k] = delta * (2.0 * c[j] + 3.0 * delta * d[j]) + b[j];
        if (yy2 != nullptr) yy2[k] = 2.0 * c[j] + 6.0 * d[j] * delta;
    }
    return 0;
}

int dspxys(double s, const double* x, const double* y, const double* dy, int n, double* xx, double* yy, int m,
           double* w1, double* w2, double* w3, double* w4, double* w5) {
    if (n < 1 || m < 1) return 1;
    w1[0] = 0.0;
    InterruptPoll poll;
    for (int i = 1; i < n; ++i) {
        w1[i] = w1[i - 1] + std::hypot(x[i] - x[i - 1], y[i] - y[i - 1]);
        if (poll.step(8)) return spline_interrupted;
    }
    for (int j = 0; j < m - 1; ++j) w3[j] = static_cast<double>(j) * w1[n - 1] / static_cast<double>(m - 1);
    w3[m - 1] = w1[n - 1];
    for (const auto& [values, out] : {std::pair{x, xx}, std::pair{y, yy}}) {
        int code = dsplft(w1, values, dy, s, n, w2);
        if (code == 0) code = dspln(w1, n, w2, w3, out, w4, w5, m);
        if (code != 0) return code == spline_interrupted ? code : 1;
    }
    return 0;
}
