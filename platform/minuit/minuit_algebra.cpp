// Small dense algebra of the minimiser: the inverse of a positive-definite matrix by its
// Cholesky factor, quadratic forms, global correlations and the eigenvalues of a symmetric
// matrix. Called by the methods and the printout of platform/minuit.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cmath>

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

Vector symmetric_eigenvalues(Matrix a, int n) {
    // Cyclic Jacobi rotations until the off-diagonal part is negligible.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) off += at(a, n, i, j) * at(a, n, i, j);
        if (off < 1e-30) break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double apq = at(a, n, p, q);
                if (apq == 0.0) continue;
                const double theta = (at(a, n, q, q) - at(a, n, p, p)) / (2.0 * apq);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double sn = t * c;
                for (int k = 0; k < n; ++k) {
                    const double akp = at(a, n, k, p);
                    const double akq = at(a, n, k, q);
                    at(a, n, k, p) = c * akp - sn * akq;
                    at(a, n, k, q) = sn * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = at(a, n, p, k);
                    const double aqk = at(a, n, q, k);
                    at(a, n, p, k) = c * apk - sn * aqk;
                    at(a, n, q, k) = sn * apk + c * aqk;
                }
            }
        }
    }
    Vector e(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(i)] = at(a, n, i, i);
    std::sort(e.begin(), e.end());
    return e;
}

}  // namespace minuit
