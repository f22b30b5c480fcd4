// The plain C++ floor of the spline benchmark: a natural cubic spline through N points of
// sin(x) + 0.1 cos(7x) (the tridiagonal solve once), then its values at N shifted points, its
// slopes at the knots or its running integral from the first knot, the interval of each
// point found from the last one. Prints the sum of the results.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const char* mode = argv[1];
    const long n = std::atol(argv[2]);
    if (n < 3) return 2;
    std::vector<double> x(n), y(n), m(n), c(n), d(n);
    for (long i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i + 1) * (10.0 / static_cast<double>(n));
        y[i] = std::sin(x[i]) + 0.1 * std::cos(7.0 * x[i]);
    }
    // Natural end conditions: m[0] = m[n-1] = 0; Thomas elimination over the interior.
    for (long i = 1; i < n - 1; ++i) {
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        const double r = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        const double diag = 2.0 * (h0 + h1) - (i > 1 ? h0 * c[i - 1] : 0.0);
        c[i] = h1 / diag;
        d[i] = (r - (i > 1 ? h0 * d[i - 1] : 0.0)) / diag;
    }
    m[0] = m[n - 1] = 0.0;
    for (long i = n - 2; i >= 1; --i) m[i] = d[i] - c[i] * m[i + 1];
    auto value = [&](long i, double t) {  // on [x[i-1], x[i]]
        const double h = x[i] - x[i - 1], a = (x[i] - t) / h, b = (t - x[i - 1]) / h;
        return a * y[i - 1] + b * y[i] + ((a * a * a - a) * m[i - 1] + (b * b * b - b) * m[i]) * h * h / 6.0;
    };
    double sum = 0.0;
    if (std::strcmp(mode, "interp") == 0) {
        long i = 1;
        for (long j = 0; j < n; ++j) {
            const double t = x[j] - 0.5 * (10.0 / static_cast<double>(n));
            while (i < n - 1 && x[i] < t) ++i;
            sum += value(i, t);
        }
    } else if (std::strcmp(mode, "deriv") == 0) {
        for (long i = 0; i < n; ++i) {
            const long k = i == 0 ? 1 : i;
            const double h = x[k] - x[k - 1];
            const double slope = (y[k] - y[k - 1]) / h + h * (i == 0 ? -(2.0 * m[0] + m[1]) : (m[k - 1] + 2.0 * m[k])) / 6.0;
            sum += slope;
        }
    } else {
        double running = 0.0;
        for (long i = 0; i < n; ++i) {
            if (i > 0) {
                const double h = x[i] - x[i - 1];
                running += h * (y[i - 1] + y[i]) / 2.0 - h * h * h * (m[i - 1] + m[i]) / 24.0;
            }
            sum += running;
        }
    }
    std::printf("%.17g\n", sum);
    return 0;
}
