// Small dense algebra of the minimiser: the inverse of a positive-definite matrix by its
// Cholesky factor, quadratic forms, global correlations and the eigenvalues of a symmetric
// matrix. Called by the methods and the printout of platform/minuit.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace minuit {

namespace {

double& at(Matrix& a, int n, int i, int j) { return a[static_cast<std::size_t>(i * n + j)]; }
double at(const Matrix& a, int n, int i, int j) { return a[static_cast<std::size_t>(i * n + j)]; }

// The lower Cholesky factor of a into l; false when a is not positive-definite.
bool cholesky(const Matrix& a, int n, Matrix& l) {
    l.assign(static_cast<std::size_t>(n * n), 0.0);
    for (int j = 0; j < n; ++j) {
        double d = at(a, n, j, j);
        for (int k = 0; k < j; ++k) d -= at(l, n, j, k) * at(l, n, j, k);
        if (!(d > 0.0) || !std::isfinite(d)) return false;
        at(l, n, j, j) = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = at(a, n, i, j);
            for (int k = 0; k < j; ++k) s -= at(l, n, i, k) * at(l, n, j, k);
            at(l, n, i, j) = s / at(l, n, j, j);
        }
    }
    return true;
}

}  // namespace

bool invert_positive(Matrix& a, int n) {
    Matrix l;
    if (!cholesky(a, n, l)) return false;
    // The inverse of L by columns, then inv(A) = inv(L)^T inv(L).
    Matrix li(static_cast<std::size_t>(n * n), 0.0);
    for (int j = 0; j < n; ++j) {
        at(li, n, j, j) = 1.0 / at(l, n, j, j);
        for (int i = j + 1; i < n; ++i) {
            double s = 0.0;
            for (int k = j; k < i; ++k) s -= at(l, n, i, k) * at(li, n, k, j);
            at(li, n, i, j) = s / at(l, n, i, i);
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = 0.0;
            for (int k = i; k < n; ++k) s += at(li, n, k, i) * at(li, n, k, j);
            at(a, n, i, j) = s;
            at(a, n, j, i) = s;
        }
    }
    return true;
}

double quadratic_form(const Matrix& a, const Vector& x) {
    const int n = static_cast<int>(x.size());
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s += x[static_cast<std::size_t>(i)] * at(a, n, i, j) * x[static_cast<std::size_t>(j)];
    return s;
}

Vector global_correlations(const Matrix& v, int n) {
    Vector g(static_cast<std::size_t>(n), 0.0);
    Matrix inverse = v;
    if (n == 0 || !invert_positive(inverse, n)) return g;
    for (int i = 0; i < n; ++i) {
        const double product = at(v, n, i, i) * at(inverse, n, i, i);
        if (product > 1.0) g[static_cast<std::size_t>(i)] = std::sqrt(1.0 - 1.0 / product);
    }
    return g;
}

namespace {

// Householder reduction of the symmetric a to tridiagonal form, from the last row up: the
// diagonal into d, the element below it into e (e[0] = 0). A row whose elements left of the
// subdiagonal are all negligible is left as it stands.
void tridiagonalise(Matrix& a, int n, Vector& d, Vector& e) {
    d.assign(static_cast<std::size_t>(n), 0.0);
    e.assign(static_cast<std::size_t>(n), 0.0);
    const auto u = [](int i) { return static_cast<std::size_t>(i); };
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        double f = at(a, n, i, l);
        double g = 0.0;
        for (int k = 0; k < l; ++k) g += at(a, n, i, k) * at(a, n, i, k);
        double h = g + f * f;
        if (!(g > std::numeric_limits<double>::min())) {
            e[u(i)] = f;
            continue;
        }
        g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[u(i)] = g;
        h -= f * g;
        at(a, n, i, l) = f - g;
        f = 0.0;
        for (int j = 0; j <= l; ++j) {
            at(a, n, j, i) = at(a, n, i, j) / h;
            g = 0.0;
            for (int k = 0; k <= j; ++k) g += at(a, n, j, k) * at(a, n, i, k);
            for (int k = j + 1; k <= l; ++k) g += at(a, n, k, j) * at(a, n, i, k);
            e[u(j)] = g / h;
            f += g * at(a, n, j, i);
        }
        const double hh = f / (h + h);
        for (int j = 0; j <= l; ++j) {
            f = at(a, n, i, j);
            g = e[u(j)] -= hh * f;
            for (int k = 0; k <= j; ++k) at(a, n, j, k) = at(a, n, j, k) - f * e[u(k)] - g * at(a, n, i, k);
        }
    }
    e[0] = 0.0;
    for (int i = 0; i < n; ++i) d[u(i)] = at(a, n, i, i);
}

// QL iterations with shifts on the tridiagonal (d, e). An off-diagonal element counts as zero
// once it is at most tolerance times the largest |d| + |e| met so far, so the values are
// exact only as far as the tolerance asks. Each value gets at most 30 iterations.
void ql_iterations(Vector& d, Vector e, double tolerance) {
    const std::size_t n = d.size();
    for (std::size_t i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    double shift_sum = 0.0;
    double b = 0.0;
    for (std::size_t l = 0; l < n; ++l) {
        b = std::max(b, tolerance * (std::abs(d[l]) + std::abs(e[l])));
        for (int iteration = 0; iteration < 30; ++iteration) {
            std::size_t m = l;
            while (m + 1 < n && !(std::abs(e[m]) <= b)) ++m;
            if (m == l) break;
            double g = d[l];
            double p = (d[l + 1] - g) / (2.0 * e[l]);
            double r = std::sqrt(p * p + 1.0);
            d[l] = e[l] / (p < 0.0 ? p - r : p + r);
            const double h = g - d[l];
            for (std::size_t i = l + 1; i < n; ++i) d[i] -= h;
            shift_sum += h;
            p = d[m];
            double c = 1.0;
            double s = 0.0;
            for (std::size_t i = m; i-- > l;) {
                g = c * e[i];
                const double hp = c * p;
                if (std::abs(p) >= std::abs(e[i])) {
                    c = e[i] / p;
                    r = std::sqrt(c * c + 1.0);
                    e[i + 1] = s * p * r;
                    s = c / r;
                    c = 1.0 / r;
                } else {
                    c = p / e[i];
                    r = std::sqrt(c * c + 1.0);
                    e[i + 1] = s * e[i] * r;
                    s = 1.0 / r;
                    c /= r;
                }
                p = c * d[i] - s * g;
                d[i + 1] = hp + s * (c * g + s * d[i]);
            }
            e[l] = s * p;
            d[l] = c * p;
            if (!(std::abs(e[l]) > b)) break;
        }
        d[l] += shift_sum;
    }
}

}  // namespace

Vector symmetric_eigenvalues(Matrix a, int n, double tolerance) {
    if (n <= 0) return {};
    Vector d;
    Vector e;
    tridiagonalise(a, n, d, e);
    ql_iterations(d, e, tolerance);
    std::sort(d.begin(), d.end());
    return d;
}

}  // namespace minuit
