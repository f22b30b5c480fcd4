// The smoothing spline: from the weighted least-squares line (parameter p = 0) the parameter
// grows by Newton steps until the residual sum meets the smoothing value; each step solves a
// symmetric five-band system without pivoting. Called through smoothing_spline.h. The
// interrupt flag is read between the passes over the knots, which on millions of points and
// up to a hundred steps add up to a long wait.
#include "numeric/smoothing_spline.h"

#include "numeric/splines.h"
#include "platform/interrupt.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int max_steps = 100;

// The interior system over knots 1 .. n-2 (0-based), stored by rows of the band.
struct Band {
    std::vector<double> t0, t1;      // T: diagonal and first off-diagonal
    std::vector<double> p0, p1, p2;  // P = Q'D^2Q: diagonal and two off-diagonals
    std::vector<double> d, l1, l2;   // factors of P + pT: pivots and the two multiplier bands
};

bool set_up(const double* h, const double* dy, int n, Band& b, InterruptPoll& poll) {
    const std::size_t size = static_cast<std::size_t>(n);
    for (auto* band : {&b.t0, &b.t1, &b.p0, &b.p1, &b.p2, &b.d, &b.l1, &b.l2}) {
        band->assign(size, 0.0);
        if (poll.step(n)) return false;
    }
    // Column i of DQ: rows i-1, i, i+1.
    auto col = [&](int i, int row) {
        if (row == i - 1) return dy[i - 1] / h[i - 1];
        if (row == i) return -dy[i] / h[i - 1] - dy[i] / h[i];
        return dy[i + 1] / h[i];
    };
    for (int i = 1; i <= n - 2; ++i) {
        b.t0[i] = 2.0 * (h[i - 1] + h[i]) / 3.0;
        b.t1[i] = h[i] / 3.0;
        const double a = col(i, i - 1), c = col(i, i), e = col(i, i + 1);
        b.p0[i] = a * a + c * c + e * e;
        if (i + 1 <= n - 2) b.p1[i] = c * col(i + 1, i) + e * col(i + 1, i + 1);
        if (i + 2 <= n - 2) b.p2[i] = e * col(i + 2, i + 1);
        if (poll.step(16)) return false;
    }
    return true;
}

// LDL' factors of P + pT (every interior entry written; the ends are never read).
bool factor(Band& b, int n, double p, InterruptPoll& poll) {
    for (int i = 1; i <= n - 2; ++i) {
        if (poll.step(8)) return false;
        // Row i of the matrix: a(i,i-2) = p2[i-2], a(i,i-1) = p1[i-1] + p t1[i-1].
        double di = b.p0[i] + p * b.t0[i];
        double li1 = 0.0, li2 = 0.0;
        if (i - 2 >= 1) {
            li2 = b.p2[i - 2] / b.d[i - 2];
            di -= li2 * li2 * b.d[i - 2];
        }
        if (i - 1 >= 1) {
            double a = b.p1[i - 1] + p * b.t1[i - 1];
            if (i - 2 >= 1) a -= li2 * b.l1[i - 1] * b.d[i - 2];
            li1 = a / b.d[i - 1];
            di -= li1 * li1 * b.d[i - 1];
        }
        b.d[i] = di;
        b.l1[i] = li1;  // multiplier of row i-1 in row i
        b.l2[i] = li2;  // multiplier of row i-2 in row i
    }
    return true;
}

// Forward substitution z = L^-1 r over the interior knots.
bool forward(const Band& b, int n, std::vector<double>& z, InterruptPoll& poll) {
    for (int i = 1; i <= n - 2; ++i) {
        if (i - 1 >= 1) z[i] -= b.l1[i] * z[i - 1];
        if (i - 2 >= 1) z[i] -= b.l2[i] * z[i - 2];
        if (poll.step(4)) return false;
    }
    return true;
}

bool solve(const Band& b, int n, const std::vector<double>& r, std::vector<double>& u, InterruptPoll& poll) {
    u = r;
    if (!forward(b, n, u, poll)) return false;
    for (int i = 1; i <= n - 2; ++i) u[i] /= b.d[i];
    for (int i = n - 2; i >= 1; --i) {
        if (i + 1 <= n - 2) u[i] -= b.l1[i + 1] * u[i + 1];
        if (i + 2 <= n - 2) u[i] -= b.l2[i + 2] * u[i + 2];
        if (poll.step(4)) return false;
    }
    u[0] = u[static_cast<std::size_t>(n - 1)] = 0.0;
    return true;
}

}  // namespace

int dsplft(const double* x, const double* y, const double* dy, double s, int n, double* w) {
    if (n <= 2) return 1;
    // A negative bound cannot be met and its square root would turn every coefficient to NaN.
    if (s < 0.0) return 1;
    const double scale = s <= 0.0 ? 1.0e-8 : s;
    const double tolerance = s <= 0.0 ? 5.0e-7 : 5.0e-7 * s;
    const std::size_t size = static_cast<std::size_t>(n);
    InterruptPoll poll;
    std::vector<double> h, r, u, v, slope, tu;
    for (auto* array : {&h, &r, &u, &v, &slope, &tu}) {
        array->assign(array == &slope ? size + 1 : size, 0.0);
        if (poll.step(n)) return spline_interrupted;
    }
    for (int i = 0; i < n - 1; ++i) {
        h[i] = x[i + 1] - x[i];
        if (h[i] <= 0.0) return 1;
    }
    for (int i = 1; i <= n - 2; ++i) r[i] = (y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1];
    Band band;
    if (!set_up(h.data(), dy, n, band, poll)) return spline_interrupted;
    double p = 0.0;
    for (int step = 1;; ) {
        if (!factor(band, n, p, poll) || !solve(band, n, r, u, poll)) return spline_interrupted;
        // slope[k] is (u(k+1) - u(k))/h(k) of the 1-based knots: slope[0] = slope[n] = 0.
        for (int i = 1; i <= n - 1; ++i) slope[i] = (u[i] - u[i - 1]) / h[i - 1];
        slope[0] = slope[size] = 0.0;
        double e = 0.0;
        for (int i = 0; i < n; ++i) {
            const double q = slope[i + 1] - slope[i];
            v[i] = dy[i] * dy[i] * q;
            e += dy[i] * dy[i] * q * q;
        }
        if (e <= s || std::fabs(e - s) <= tolerance) break;
        double f = 0.0;
        for (int i = 1; i <= n - 2; ++i) {
            tu[i] = band.t0[i] * u[i];
            if (i - 1 >= 1) tu[i] += band.t1[i - 1] * u[i - 1];
            if (i + 1 <= n - 2) tu[i] += band.t1[i] * u[i + 1];
            f += u[i] * tu[i];
        }
        if (poll.step(16 * static_cast<std::int64_t>(n)) || !forward(band, n, tu, poll)) return spline_interrupted;
        double g = 0.0;
        for (int i = 1; i <= n - 2; ++i) g += tu[i] * tu[i] / band.d[i];
        const double hden = f - p * g;
        if (hden <= 0.0) break;
        if (++step > max_steps) return 1;
        p += std::sqrt(e / scale) * (e - std::sqrt(s * e)) / hden;
    }
    double* a = w;
    double* b = w + n;
    double* c = w + 2 * n;
    double* d = w + 3 * n;
    for (int i = 0; i < n; ++i) {
        a[i] = y[i] - v[i];
        c[i] = p * u[i];
    }
    for (int i = 0; i < n - 1; ++i) {
        d[i] = (c[i + 1] - c[i]) / (3.0 * h[i]);
        b[i] = (a[i + 1] - a[i]) / h[i] - (h[i] * d[i] + c[i]) * h[i];
    }
    b[n - 1] = d[n - 1] = 0.0;
    return 0;
}

int dspln(const double* x, int n, const double* w, const double* xx, double* yy, double* yy1, double* yy2, int m) {
    if (m <= 0) return 0;
    if (n < 2) return 1;
    const double* a = w;
    const double* b = w + n;
    const double* c = w + 2 * n;
    const double* d = w + 3 * n;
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
        yy[k] = ((d[j] * delta + c[j]) * delta + b[j]) * delta + a[j];
        yy1[k] = delta * (2.0 * c[j] + 3.0 * delta * d[j]) + b[j];
        yy2[k] = 2.0 * c[j] + 6.0 * d[j] * delta;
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
