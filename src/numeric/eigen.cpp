// The symmetric eigen-solver: Householder tridiagonalisation with the transformations
// accumulated, the implicit QL iteration with shifts, and an ascending sort of the values
// with their vectors. Called through eigen.h by the evaluator's EIGEN block.
#include "numeric/eigen.h"

#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int max_iterations = 30;
// A matrix whose largest element lies outside 2^-450 .. 2^450 is solved divided by a power of
// two, which is exact: the products of the iteration overflow beyond about 1e154 and lose
// their digits below about 1e-154. Within those bounds nothing is scaled, so no result moves.
constexpr int scaled_beyond = 450;

// sqrt(a^2 + b^2) without overflow or destructive underflow (Moler and Morrison). The
// iteration converges cubically (a handful of steps); a NaN, which never meets the test,
// ends it at once and comes back.
double pythag(double a, double b) {
    double p = std::max(std::fabs(a), std::fabs(b));
    if (p == 0.0) return p;
    double r = std::min(std::fabs(a), std::fabs(b)) / p;
    r *= r;
    for (;;) {
        const double t = 4.0 + r;
        if (t == 4.0 || std::isnan(t)) break;
        const double s = r / t;
        const double u = 1.0 + 2.0 * s;
        p *= u;
        r *= (s / u) * (s / u);
    }
    return p;
}

double with_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// A vector read with 1-based indices.
struct OneBased {
    double* p;
    double& operator[](int i) const { return p[i - 1]; }
};

struct Matrix {
    double* z;
    int n;
    double& operator()(int i, int j) const { return z[(j - 1) * n + (i - 1)]; }  // 1-based
};

// Copies the lower triangle of the leading n by n block over its upper triangle, so that every
// row of the lower triangle can also be read down a column.
bool mirror_lower(const Matrix& z, int n, InterruptPoll& poll) {
    for (int j = 1; j <= n; ++j) {
        for (int k = j + 1; k <= n; ++k) z(j, k) = z(k, j);
        if (poll.step(n - j + 1)) return false;
    }
    return true;
}

// One Householder step on the leading l by l block, held whole (both triangles equal): the
// products p(j) = sum over k of a(j, k) u(k), k ascending, taken a column of the block at a
// time, and the update a(j, k) - f(j) e(k) - g(j) u(k) of every element of the lower triangle,
// made alike on its mirror above, so that both loops run down the columns. u, p and g are
// 1-based buffers of the step.
bool reduce_block(const Matrix& z, int l, const double* u, double* p, InterruptPoll& poll) {
    std::fill(p + 1, p + l + 1, 0.0);
    for (int k = 1; k <= l; ++k) {
        const double* column = &z(1, k);
        const double uk = u[k];
        for (int j = 1; j <= l; ++j) p[j] += column[j - 1] * uk;
        if (poll.step(l)) return false;
    }
    return true;
}

void update_block(const Matrix& z, int l, const double* u, const double* g, OneBased e) {
    const double* ep = &e[1];
    for (int c = 1; c <= l; ++c) {
        double* column = &z(1, c);
        const double uc = u[c], gc = g[c], ec = ep[c - 1];
        for (int r = 1; r < c; ++r) column[r - 1] = column[r - 1] - uc * ep[r - 1] - gc * u[r];
        for (int r = c; r <= l; ++r) column[r - 1] = column[r - 1] - u[r] * ec - g[r] * uc;
    }
}

// Householder reduction; d (column n + 1) receives the diagonal, e the sub-diagonal in e(2..n).
// Row i of the step is read from its mirror in column i and kept in a buffer; the block that
// is left is worked whole, along its columns (see reduce_block); the accumulation takes four
// columns' products with row i at a time, each summed in its own order. The upper triangle
// ends as the plain reduction leaves it wherever it is read again. False when the interrupt
// key was pressed.
bool tridiagonalise(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
    std::vector<double> u(static_cast<std::size_t>(n) + 1), p(static_cast<std::size_t>(n) + 1);
    if (!mirror_lower(z, n, poll)) return false;
    for (int i = n; i >= 2; --i) {
        if (poll.step(i)) return false;
        const int l = i - 1;
        const double* row_i = &z(1, i);  // row i of the lower triangle, by its mirror (0-based)
        double h = 0.0;
        double scale = 0.0;
        if (l >= 2)
            for (int k = 1; k <= l; ++k) scale += std::fabs(row_i[k - 1]);
        if (l < 2 || scale == 0.0) {
            e[i] = z(i, l);
            d[i] = h;
            continue;
        }
        for (int k = 1; k <= l; ++k) {
            u[k] = row_i[k - 1] / scale;
            h += u[k] * u[k];
        }
        double f = u[l];
        double g = -with_sign(std::sqrt(h), f);
        e[i] = scale * g;
        h -= f * g;
        u[l] = f - g;
        for (int k = 1; k <= l; ++k) z(i, k) = u[k];
        if (!reduce_block(z, l, u.data(), p.data(), poll)) return false;
        f = 0.0;
        for (int j = 1; j <= l; ++j) {
            z(j, i) = u[j] / h;
            e[j] = p[j] / h;
            f += e[j] * u[j];
        }
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
            g = e[j] - hh * u[j];
            e[j] = g;
            p[j] = g;
        }
        update_block(z, l, u.data(), p.data(), e);
        if (poll.step(static_cast<std::int64_t>(l) * l)) return false;
        d[i] = h;
    }
    d[1] = 0.0;
    e[1] = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (poll.step(i)) return false;
        const int l = i - 1;
        if (d[i] != 0.0) {
            for (int k = 1; k <= l; ++k) u[k] = z(i, k);
            const double* column_i = &z(1, i);
            for (int j0 = 1; j0 <= l; j0 += 4) {
                const int width = std::min(4, l - j0 + 1);
                double gs[4] = {0.0, 0.0, 0.0, 0.0};
                double* columns[4];
                for (int q = 0; q < 4; ++q) columns[q] = &z(1, j0 + std::min(q, width - 1));
                for (int k = 0; k < l; ++k) {
                    const double uk = u[k + 1];
                    gs[0] += uk * columns[0][k];
                    gs[1] += uk * columns[1][k];
                    gs[2] += uk * columns[2][k];
                    gs[3] += uk * columns[3][k];
                }
                for (int q = 0; q < width; ++q)
                    for (int k = 0; k < l; ++k) columns[q][k] -= gs[q] * column_i[k];
                if (poll.step(2 * static_cast<std::int64_t>(l) * width)) return false;
            }
        }
        d[i] = z(i, i);
        z(i, i) = 1.0;
        for (int j = 1; j <= l; ++j) {
            z(i, j) = 0.0;
            z(j, i) = 0.0;
        }
    }
    return true;
}

// The plane rotations of QL sweeps, kept to be applied to z later. Rows of z are independent
// under them (a rotation of columns i and i + 1 mixes z(k, i) with z(k, i + 1) alone), so z is
// brought up to date a panel of rows at a time, each panel taking every kept sweep in order
// while it stays in the cache: each element sees the same operations in the same order as if
// every rotation were applied at once, and z is streamed through memory once a flush instead
// of once a sweep.
struct Sweep {
    int low;            // the rotations of columns (i, i + 1) for i = high - 1 down to low
    int high;
    std::size_t first;  // index of the first rotation's c in RotationLog::cs (s follows it)
};

struct RotationLog {
    std::vector<Sweep> sweeps;
    std::vector<double> cs;  // c and s of every rotation, in the order they were made
};

// The log is flushed once it holds rotations_per_row rotations for each row of z (z then
// crosses memory once for that many rotations of every row), at most max_logged_rotations
// (4 MB), with at most a sweep's n - 1 more. A panel is as many rows as keep their elements of
// the columns a sweep turns in the second-level cache at n = 2000.
constexpr std::size_t rotations_per_row = 32;
constexpr std::size_t max_logged_rotations = std::size_t{1} << 18;
constexpr int panel_rows = 32;

// One sweep on rows r0 .. r0 + rows - 1 (0-based) of z, Rows of them when Rows is not 0. The
// value carried from rotation to rotation is the element of column i + 1 that the next
// rotation (of columns i - 1, i) reads as its h: held here, it is stored once.
template <int Rows>
inline void rotate_panel(double* z, std::size_t n, std::size_t r0, int rows, const Sweep& sweep, const double* cs) {
    const int count = Rows != 0 ? Rows : rows;
    double carry[panel_rows];
    auto column = [&](int i) { return z + static_cast<std::size_t>(i - 1) * n + r0; };
    const double* top = column(sweep.high);
    for (int k = 0; k < count; ++k) carry[k] = top[k];
    const double* rotation = cs + sweep.first;
    for (int i = sweep.high - 1; i >= sweep.low; --i, rotation += 2) {
        const double c = rotation[0], s = rotation[1];
        const double* x = column(i);
        double* y = column(i + 1);
        for (int k = 0; k < count; ++k) {
            const double h = carry[k];
            y[k] = s * x[k] + c * h;
            carry[k] = c * x[k] - s * h;
        }
    }
    double* bottom = column(sweep.low);
    for (int k = 0; k < count; ++k) bottom[k] = carry[k];
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void rotate_full_panel(double* z, std::size_t n, std::size_t r0, const Sweep& sweep, const double* cs) {
    rotate_panel<panel_rows>(z, n, r0, panel_rows, sweep, cs);
}

void rotate_part_panel(double* z, std::size_t n, std::size_t r0, int rows, const Sweep& sweep, const double* cs) {
    rotate_panel<0>(z, n, r0, rows, sweep, cs);
}

// Applies the kept rotations to z and empties the log. False when the interrupt key was
// pressed (z is then incomplete).
bool flush_rotations_into(const Matrix& z, int n, RotationLog& log, InterruptPoll& poll) {
    const auto rows = static_cast<std::size_t>(n);
    for (std::size_t r0 = 0; r0 < rows; r0 += panel_rows) {
        const int height = static_cast<int>(std::min<std::size_t>(panel_rows, rows - r0));
        for (const Sweep& sweep : log.sweeps) {
            if (height == panel_rows)
                rotate_full_panel(z.z, rows, r0, sweep, log.cs.data());
            else
                rotate_part_panel(z.z, rows, r0, height, sweep, log.cs.data());
            if (poll.step(static_cast<std::int64_t>(height) * (sweep.high - sweep.low))) return false;
        }
    }
    log.sweeps.clear();
    log.cs.clear();
    return true;
}

// Implicit QL with shifts. 0, the index l that did not converge, or -1 when the interrupt key
// was pressed. An iteration that leaves d(l) or e(l) not finite (the products of the shift
// overflow for elements beyond about 1e154) can never converge: it ends at once with l. The
// rotations reach z through the log; z is up to date whenever 0 or l is returned.
int ql_sweeps(const Matrix& z, int n, OneBased d, OneBased e, RotationLog& log, InterruptPoll& poll) {
    const std::size_t flush_after = std::min(max_logged_rotations, rotations_per_row * static_cast<std::size_t>(n));
    for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
    e[n] = 0.0;
    double f = 0.0;
    double tst = 0.0;
    for (int l = 1; l <= n; ++l) {
        int iterations = 0;
        tst = std::max(tst, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        while (m < n && tst + std::fabs(e[m]) != tst) ++m;
        if (m != l) {
            do {
                if (iterations == max_iterations) return l;
                if (poll.step(n)) return -1;
                ++iterations;
                const int l1 = l + 1;
                const double g0 = d[l];
                double p = (d[l1] - g0) / (2.0 * e[l]);
                double r = pythag(p, 1.0);
                d[l] = e[l] / (p + with_sign(r, p));
                d[l1] = e[l] * (p + with_sign(r, p));
                const double dl1 = d[l1];
                double h = g0 - d[l];
                for (int i = l1 + 1; i <= n; ++i) d[i] -= h;
                f += h;
                p = d[m];
                double c = 1.0, c2 = 1.0, c3 = 1.0;
                const double el1 = e[l1];
                double s = 0.0, s2 = 0.0;
                log.sweeps.push_back({l, m, log.cs.size()});
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    const double g = c * e[i];
                    h = c * p;
                    if (std::fabs(p) >= std::fabs(e[i])) {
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
                        c = c * s;
                    }
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    log.cs.push_back(c);
                    log.cs.push_back(s);
                }
                if (poll.step(m - l)) return -1;
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
                if (!std::isfinite(e[l]) || !std::isfinite(d[l])) return l;
                if (log.cs.size() >= 2 * flush_after && !flush_rotations_into(z, n, log, poll)) return -1;
            } while (tst + std::fabs(e[l]) > tst);
        }
        d[l] += f;
    }
    return 0;
}

// The QL iteration with its rotations brought into z before it returns (but after the
// interrupt key, when z is incomplete anyway).
int ql_iterate(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
    RotationLog log;
    const int result = ql_sweeps(z, n, d, e, log, poll);
    if (result == -1) return -1;
    if (!flush_rotations_into(z, n, log, poll)) return -1;
    return result;
}

// The 1-based index of the first eigenvalue that is not finite or whose vector holds a value
// that is not, 0 when all are; -1 when the interrupt key was pressed.
int first_not_finite(const Matrix& z, int n, OneBased d, InterruptPoll& poll) {
    for (int j = 1; j <= n; ++j) {
        if (poll.step(n)) return -1;
        if (!std::isfinite(d[j])) return j;
        for (int i = 1; i <= n; ++i)
            if (!std::isfinite(z(i, j))) return j;
    }
    return 0;
}

// The largest magnitude in the lower triangle of z, or -1 when the interrupt key was pressed.
double largest_element(const Matrix& z, int n, InterruptPoll& poll) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (poll.step(n)) return -1.0;
        for (int i = j; i <= n; ++i) big = std::max(big, std::fabs(z(i, j)));
    }
    return big;
}

// Divides the lower triangle of z by 2^exponent, the power of two that brings its largest
// element near 1 when that lies beyond the bounds above, else 0. False when the interrupt key
// was pressed.
bool scale_down(const Matrix& z, int n, int& exponent, InterruptPoll& poll) {
    exponent = 0;
    const double big = largest_element(z, n, poll);
    if (big < 0.0) return false;
    if (big == 0.0 || std::abs(std::ilogb(big)) <= scaled_beyond) return true;
    exponent = std::ilogb(big);
    for (int j = 1; j <= n; ++j) {
        if (poll.step(n)) return false;
        for (int i = j; i <= n; ++i) z(i, j) = std::ldexp(z(i, j), -exponent);
    }
    return true;
}

// False when the interrupt key was pressed.
bool sort_ascending(const Matrix& z, int n, OneBased d, InterruptPoll& poll) {
    for (int i = 1; i < n; ++i) {
        if (poll.step(n)) return false;
        int k = i;
        for (int j = i + 1; j <= n; ++j)
            if (d[j] < d[k]) k = j;
        if (k == i) continue;
        std::swap(d[i], d[k]);
        for (int j = 1; j <= n; ++j) std::swap(z(j, i), z(j, k));
    }
    return true;
}

}  // namespace

void eigen_rs(int n, double* z, double* work, int& ierr) {
    ierr = 0;
    if (n < 1) return;
    const Matrix m{z, n};
    const OneBased d{z + static_cast<long>(n) * n};  // column n + 1
    const OneBased e{work};
    InterruptPoll poll;
    int exponent = 0;
    if (!scale_down(m, n, exponent, poll) || !tridiagonalise(m, n, d, e, poll)) {
        ierr = -1;
        return;
    }
    ierr = ql_iterate(m, n, d, e, poll);
    if (ierr != 0) return;
    // From finite elements, a value that is not finite is an overflow on the way, never an
    // eigenvalue or a vector.
    ierr = first_not_finite(m, n, d, poll);
    if (ierr != 0) return;
    if (!sort_ascending(m, n, d, poll)) {
        ierr = -1;
        return;
    }
    // The eigenvalues of the matrix as given (its eigenvectors are those of the scaled one).
    for (int j = 1; j <= n; ++j) {
        d[j] = std::ldexp(d[j], exponent);
        if (!std::isfinite(d[j])) ierr = -2;
    }
}
