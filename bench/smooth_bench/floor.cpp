// The plain C++ floors of the smoothing benchmark, on the same data as orvanda's run
// (x = i*1e-5, y = sin(x), xo = x*0.999 + 0.0003):
//   average: a centred moving average of 101 points (running sum), read at xo by the
//            interval of each point: the least a smoother can do, one result array;
//   solve:   one textbook step of the smoothing spline at a given parameter p: the five-band
//            matrix Q'Q + pT formed and factored (LDL'), u solved, the values at the knots and
//            the cubic read at xo: what each of the fit's steps costs when done the plain way
//            (on these data its answer is lost in rounding: only its time counts);
//   data:    only the data.
// Prints the result at the middle output point. Usage: floor N average|solve|data [p]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const long n = std::atol(argv[1]);
    const char* mode = argv[2];
    const double p = argc > 3 ? std::atof(argv[3]) : 0.003;
    std::vector<double> x(n), y(n), xo(n);
    for (long i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) * 1e-05;
        y[i] = std::sin(x[i]);
        xo[i] = x[i] * 0.999 + 0.0003;
    }
    const long mid = n / 2 - 1;
    if (std::strcmp(mode, "data") == 0) {
        std::printf("%.12g\n", y[mid]);
        return 0;
    }
    std::vector<double> r(n);
    if (std::strcmp(mode, "average") == 0) {
        const long half = 50;
        std::vector<double> avg(n);
        double sum = 0;
        long lo = 0, hi = -1;
        for (long i = 0; i < n; ++i) {
            while (hi < std::min(n - 1, i + half)) sum += y[++hi];
            while (lo < i - half) sum -= y[lo++];
            avg[i] = sum / static_cast<double>(hi - lo + 1);
        }
        long j = 0;
        for (long k = 0; k < n; ++k) {
            while (j < n - 2 && xo[k] >= x[j + 1]) ++j;
            const double t = (xo[k] - x[j]) / (x[j + 1] - x[j]);
            r[k] = avg[j] + t * (avg[j + 1] - avg[j]);
        }
        std::printf("%.12g\n", r[mid]);
        return 0;
    }
    // One plain step: bands of Q'Q + pT (a0 diagonal, a1 and a2 above it), LDL' (pivots d,
    // multipliers l1 and l2), u, a = y - Qu, c = p u, evaluation.
    std::vector<double> h(n), a0(n), a1(n), a2(n), d(n), l1(n), l2(n), u(n, 0.0), a(n), c(n);
    for (long i = 0; i < n - 1; ++i) h[i] = x[i + 1] - x[i];
    auto q = [&](long col, long row) {  // entry of Q in the row of knot row, interior column col
        if (row == col - 1) return 1 / h[col - 1];
        if (row == col) return -1 / h[col - 1] - 1 / h[col];
        return 1 / h[col];
    };
    for (long i = 1; i < n - 1; ++i) {
        a0[i] = q(i, i - 1) * q(i, i - 1) + q(i, i) * q(i, i) + q(i, i + 1) * q(i, i + 1) + p * 2 * (h[i - 1] + h[i]) / 3;
        a1[i] = i + 1 < n - 1 ? q(i, i) * q(i + 1, i) + q(i, i + 1) * q(i + 1, i + 1) + p * h[i] / 3 : 0;
        a2[i] = i + 2 < n - 1 ? q(i, i + 1) * q(i + 2, i + 1) : 0;
        u[i] = (y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1];
    }
    for (long i = 1; i < n - 1; ++i) {
        double di = a0[i];
        l2[i] = i >= 3 ? a2[i - 2] / d[i - 2] : 0;
        if (i >= 3) di -= l2[i] * l2[i] * d[i - 2];
        l1[i] = i >= 2 ? (a1[i - 1] - (i >= 3 ? l2[i] * l1[i - 1] * d[i - 2] : 0)) / d[i - 1] : 0;
        if (i >= 2) di -= l1[i] * l1[i] * d[i - 1];
        d[i] = di;
    }
    for (long i = 1; i < n - 1; ++i) u[i] -= l1[i] * u[i - 1] + l2[i] * (i >= 2 ? u[i - 2] : 0);
    for (long i = 1; i < n - 1; ++i) u[i] /= d[i];
    for (long i = n - 3; i >= 1; --i) u[i] -= l1[i + 1] * u[i + 1] + (i + 2 < n - 1 ? l2[i + 2] * u[i + 2] : 0);
    for (long i = 0; i < n; ++i) {
        const double right = i + 1 < n ? (u[i + 1] - u[i]) / h[i] : 0, left = i >= 1 ? (u[i] - u[i - 1]) / h[i - 1] : 0;
        a[i] = y[i] - (right - left);
        c[i] = p * u[i];
    }
    long j = 0;
    for (long k = 0; k < n; ++k) {
        while (j < n - 2 && xo[k] >= x[j + 1]) ++j;
        const double dd = (c[j + 1] - c[j]) / (3 * h[j]), b = (a[j + 1] - a[j]) / h[j] - (h[j] * dd + c[j]) * h[j];
        const double t = xo[k] - x[j];
        r[k] = ((dd * t + c[j]) * t + b) * t + a[j];
    }
    std::printf("%.12g\n", r[mid]);
    return 0;
}
