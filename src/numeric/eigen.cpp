// The symmetric eigen-solver: Householder tridiagonalisation with the transformations
// accumulated, the implicit QL iteration with shifts, and an ascending sort of the values
// with their vectors. Called through eigen.h by the evaluator's EIGEN block.
#include "numeric/eigen.h"

#include "platform/cpu_clones.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    double& operator()(int i, int j) const {  // 1-based
        return z[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)];
    }
};

// The Householder steps work on the lower triangle of the leading l by l block, along its
// columns. The products p(j) = sum over k of a(j, k) u(k), k ascending, are formed a column
// c at a time: a(j, c) u(c) is added to p(j) for every j >= c, which brings each p(j) its
// terms up to k = j in order, and then p(c) takes its terms k > c, a(k, c) u(k), one after
// the other down the column. The update is a(j, c) - u(j) q(c) - q(j) u(c) for j >= c.
// u, p and q are 1-based buffers.

// Column c, rows c .. rows: updated by u and q when they are given, then a(j, c) w added to
// p(j).
WITH_AVX2_CLONE
void update_and_multiply(double* column, int c, int rows, const double* u, const double* q, double w, double* p) {
    if (u != nullptr) {
        const double uc = u[c], qc = q[c];
        for (int r = c; r <= rows; ++r) {
            const double a = column[r - 1] - u[r] * qc - q[r] * uc;
            column[r - 1] = a;
            p[r] += a * w;
        }
        return;
    }
    for (int r = c; r <= rows; ++r) p[r] += column[r - 1] * w;
}

constexpr int sum_columns = 8;

// The terms k > c of p(c) for the columns c = c0 .. c0 + width - 1, eight sums side by side.
void add_column_sums(double* const* columns, int c0, int width, int rows, const double* w, double* p) {
    double t[sum_columns];
    for (int q = 0; q < width; ++q) t[q] = p[c0 + q];
    const int full = c0 + width;  // from this row every column of the group takes part
    for (int r = c0 + 1; r < std::min(full, rows + 1); ++r)
        for (int q = 0; q < r - c0; ++q) t[q] += columns[q][r - 1] * w[r];
    if (width == sum_columns) {
        for (int r = full; r <= rows; ++r)
            for (int q = 0; q < sum_columns; ++q) t[q] += columns[q][r - 1] * w[r];
    } else {
        for (int r = full; r <= rows; ++r)
            for (int q = 0; q < width; ++q) t[q] += columns[q][r - 1] * w[r];
    }
    for (int q = 0; q < width; ++q) p[c0 + q] = t[q];
}

// The products p of the block of order rows with w, after updating its columns by u and q
// when they are given: the block crosses the cache once a step. False when the interrupt
// key was pressed.
bool update_and_products(const Matrix& z, int rows, const double* u, const double* q, const double* w, double* p,
                         InterruptPoll& poll) {
    std::fill(p + 1, p + rows + 1, 0.0);
    for (int c0 = 1; c0 <= rows; c0 += sum_columns) {
        const int width = std::min(sum_columns, rows - c0 + 1);
        double* columns[sum_columns];
        for (int k = 0; k < width; ++k) {
            columns[k] = &z(1, c0 + k);
            update_and_multiply(columns[k], c0 + k, rows, u, q, w[c0 + k], p);
        }
        add_column_sums(columns, c0, width, rows, w, p);
        if (poll.step(2 * static_cast<std::int64_t>(rows) * width)) return false;
    }
    return true;
}

// The update of columns 1 .. rows of the block, rows c .. rows of each.
bool update_columns(const Matrix& z, int rows, const double* u, const double* q, InterruptPoll& poll) {
    for (int c = 1; c <= rows; ++c) {
        double* column = &z(1, c);
        const double uc = u[c], qc = q[c];
        for (int r = c; r <= rows; ++r) column[r - 1] = column[r - 1] - u[r] * qc - q[r] * uc;
        if (poll.step(rows - c + 1)) return false;
    }
    return true;
}

// Row i of the lower triangle, z(i, 1 .. i - 1), into row(1 .. i - 1).
void read_row(const Matrix& z, int i, double* row) {
    for (int k = 1; k < i; ++k) row[k] = z(i, k);
}

// The Householder vector of a step from row i of the lower triangle (l = i - 1 elements,
// 1-based in row_i): u(1..l) and h, the sub-diagonal element e(i). False, with e(i) set, when
// the step leaves the row as it is (l < 2 or a zero row).
bool householder_vector(const double* row_i, int l, double* u, double& h, double& e_i) {
    h = 0.0;
    double scale = 0.0;
    if (l >= 2)
        for (int k = 1; k <= l; ++k) scale += std::fabs(row_i[k]);
    if (l < 2 || scale == 0.0) {
        e_i = row_i[l];
        return false;
    }
    for (int k = 1; k <= l; ++k) {
        u[k] = row_i[k] / scale;
        h += u[k] * u[k];
    }
    const double f = u[l];
    const double g = -with_sign(std::sqrt(h), f);
    e_i = scale * g;
    h -= f * g;
    u[l] = f - g;
    return true;
}

// Householder reduction; d (column n + 1) receives the diagonal, e the sub-diagonal in e(2..n).
// Only the lower triangle is worked. Row l of the block, the next step's row, is updated
// first, so that the next step's vector is known before the rest of the block is updated and
// its products can be taken on the way (see update_and_products). Row l of columns 1 .. l - 1
// then receives that vector, as the next step stores it. The transformation vectors u/h go
// above the diagonal as the plain reduction leaves them. False when the interrupt key was
// pressed.
bool reduce_to_tridiagonal(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
    const auto size = static_cast<std::size_t>(n) + 1;
    std::vector<double> u(size), p(size), next_u(size), next_p(size), row(size);
    double h = 0.0;
    read_row(z, n, row.data());
    bool reduces = householder_vector(row.data(), n - 1, u.data(), h, e[n]);
    bool have_products = false;
    for (int i = n; i >= 2; --i) {
        if (poll.step(i)) return false;
        const int l = i - 1;
        if (!reduces) {
            d[i] = 0.0;
            if (l >= 2) {
                read_row(z, l, row.data());
                reduces = householder_vector(row.data(), l - 1, u.data(), h, e[l]);
            }
            have_products = false;
            continue;
        }
        for (int k = 1; k <= l; ++k) z(i, k) = u[k];
        if (!have_products && !update_and_products(z, l, nullptr, nullptr, u.data(), p.data(), poll)) return false;
        double f = 0.0;
        for (int j = 1; j <= l; ++j) {
            z(j, i) = u[j] / h;
            e[j] = p[j] / h;
            f += e[j] * u[j];
        }
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
            const double g = e[j] - hh * u[j];
            e[j] = g;
            p[j] = g;
        }
        d[i] = h;
        // Row l first, diagonal included.
        for (int c = 1; c <= l; ++c) {
            const double a = z(l, c) - u[l] * p[c] - p[l] * u[c];
            z(l, c) = a;
            row[c] = a;
        }
        double next_h = 0.0;
        const bool next_reduces = l >= 2 && householder_vector(row.data(), l - 1, next_u.data(), next_h, e[l]);
        const bool updated = next_reduces
                                 ? update_and_products(z, l - 1, u.data(), p.data(), next_u.data(), next_p.data(), poll)
                                 : update_columns(z, l - 1, u.data(), p.data(), poll);
        if (!updated) return false;
        std::swap(u, next_u);
        std::swap(p, next_p);
        h = next_h;
        reduces = next_reduces;
        have_products = next_reduces;
    }
    return true;
}

// The accumulation: step i (i = 1 .. n) takes, when its h d(i) is not 0, the product g(j) of
// row i (1 .. i - 1) with each column j < i over rows 1 .. i - 1, summed in row order, and
// subtracts g(j) times column i from column j there; it then keeps z(i, i) as d(i) and leaves
// row and column i a unit vector. Each column's own operations depend on nothing but the
// stored rows and columns of the steps, so a block of steps is applied to a group of columns
// at a time while the group stays in the cache, the rows and columns of the block's steps
// copied first (a step's own column is cleared in the block). The group's sums run side by
// side, one vector lane a column, each in its own order.
constexpr int steps_a_block = 32;
constexpr int group_columns = 16;

struct StepBlock {
    int first = 0;                 // the steps first .. last
    int last = 0;
    std::vector<char> transforms;  // whether step first + t has a transformation to apply
    std::vector<double> rows;      // row i, 1 .. i - 1, of step i = first + t at t * n
    std::vector<double> columns;   // column i, 1 .. i - 1, at t * n
};

void load_steps(const Matrix& z, int n, OneBased d, StepBlock& block) {
    const auto stride = static_cast<std::size_t>(n);
    for (int i = block.first; i <= block.last; ++i) {
        const auto t = static_cast<std::size_t>(i - block.first);
        block.transforms[t] = d[i] != 0.0;
        double* row = &block.rows[t * stride];
        for (int k = 1; k < i; ++k) row[k - 1] = z(i, k);
        std::copy(&z(1, i), &z(1, i) + (i - 1), &block.columns[t * stride]);
    }
}

// The block's steps on a group of columns held in a buffer row by row (element k of column
// j0 + q at k * group_columns + q), so that the group's sums and updates run across the
// columns, one lane a column, each lane in its own order. A lane whose column a step does not
// reach is left as it is.
using LaneMask = LaneBits;
constexpr int lanes = 4;
constexpr int group_vectors = group_columns / lanes;

WITH_AVX2_CLONE
void transform_group(double* group, int l, const double* row, const double* column_i, int active) {
    Lanes gs[group_vectors] = {};
    for (int k = 0; k < l; ++k) {
        const double uk = row[k];
        const double* at = group + static_cast<std::size_t>(k) * group_columns;
        for (int v = 0; v < group_vectors; ++v) {
            Lanes x;
            std::memcpy(&x, at + v * lanes, sizeof x);
            gs[v] += uk * x;
        }
    }
    LaneMask reached[group_vectors];
    for (int v = 0; v < group_vectors; ++v)
        for (int q = 0; q < lanes; ++q) reached[v][q] = v * lanes + q < active ? -1 : 0;
    for (int k = 0; k < l; ++k) {
        const double ck = column_i[k];
        double* at = group + static_cast<std::size_t>(k) * group_columns;
        for (int v = 0; v < group_vectors; ++v) {
            Lanes x;
            std::memcpy(&x, at + v * lanes, sizeof x);
            const Lanes y = x - gs[v] * ck;
            x = reached[v] ? y : x;
            std::memcpy(at + v * lanes, &x, sizeof x);
        }
    }
}

// The block's steps on columns j0 .. j0 + width - 1, rows 1 .. block.last (the rows the
// block's steps reach), through the buffer group. False when the interrupt key was pressed.
bool accumulate_group(const Matrix& z, OneBased d, const StepBlock& block, int j0, int width, std::vector<double>& group,
                      InterruptPoll& poll) {
    const auto stride = static_cast<std::size_t>(z.n);
    const int rows = block.last;
    auto at = [&](int k, int q) -> double& {
        return group[static_cast<std::size_t>(k) * group_columns + static_cast<std::size_t>(q)];
    };
    for (int k = 0; k < rows; ++k)
        for (int q = 0; q < group_columns; ++q) at(k, q) = q < width ? z(k + 1, j0 + q) : 0.0;
    for (int i = std::max(block.first, j0); i <= block.last; ++i) {
        const auto t = static_cast<std::size_t>(i - block.first);
        const int l = i - 1;
        const int active = std::min(width, i - j0);  // columns j0 .. i - 1
        if (block.transforms[t] && active > 0) {
            transform_group(group.data(), l, &block.rows[t * stride], &block.columns[t * stride], active);
            if (poll.step(2 * static_cast<std::int64_t>(l) * active)) return false;
        }
        for (int q = 0; q < active; ++q) at(i - 1, q) = 0.0;
        if (i < j0 + width) {  // step i's own column
            const int q = i - j0;
            d[i] = at(i - 1, q);
            at(i - 1, q) = 1.0;
            for (int k = 0; k < l; ++k) at(k, q) = 0.0;
        }
    }
    for (int q = 0; q < width; ++q)
        for (int k = 0; k < rows; ++k) z(k + 1, j0 + q) = at(k, q);
    return true;
}

// False when the interrupt key was pressed.
bool accumulate_transformations(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
    d[1] = 0.0;
    e[1] = 0.0;
    StepBlock block;
    const auto size = static_cast<std::size_t>(steps_a_block) * static_cast<std::size_t>(n);
    block.transforms.resize(steps_a_block);
    block.rows.resize(size);
    block.columns.resize(size);
    std::vector<double> group(static_cast<std::size_t>(group_columns) * static_cast<std::size_t>(n));
    for (int first = 1; first <= n; first += steps_a_block) {
        if (poll.step(n)) return false;
        block.first = first;
        block.last = std::min(n, first + steps_a_block - 1);
        load_steps(z, n, d, block);
        for (int j0 = 1; j0 <= block.last; j0 += group_columns)
            if (!accumulate_group(z, d, block, j0, std::min(group_columns, block.last - j0 + 1), group, poll))
                return false;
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

// One sweep on rows r0 .. r0 + rows - 1 (0-based) of z, rows < panel_rows. The value carried
// from rotation to rotation is the element of column i + 1 that the next rotation (of
// columns i - 1, i) reads as its h: held here, it is stored once.
void rotate_part_panel(double* z, std::size_t n, std::size_t r0, int rows, const Sweep& sweep, const double* cs) {
    double carry[panel_rows];
    auto column = [&](int i) { return z + static_cast<std::size_t>(i - 1) * n + r0; };
    const double* top = column(sweep.high);
    for (int k = 0; k < rows; ++k) carry[k] = top[k];
    const double* rotation = cs + sweep.first;
    for (int i = sweep.high - 1; i >= sweep.low; --i, rotation += 2) {
        const double c = rotation[0], s = rotation[1];
        const double* x = column(i);
        double* y = column(i + 1);
        for (int k = 0; k < rows; ++k) {
            const double h = carry[k];
            y[k] = s * x[k] + c * h;
            carry[k] = c * x[k] - s * h;
        }
    }
    double* bottom = column(sweep.low);
    for (int k = 0; k < rows; ++k) bottom[k] = carry[k];
}

// The same on a whole panel, its carried values held in vector registers.
WITH_AVX2_CLONE
void rotate_full_panel(double* z, std::size_t n, std::size_t r0, const Sweep& sweep, const double* cs) {
    constexpr int vectors = panel_rows / lanes;
    auto column = [&](int i) { return z + static_cast<std::size_t>(i - 1) * n + r0; };
    Lanes carry[vectors];
    std::memcpy(carry, column(sweep.high), sizeof carry);
    const double* rotation = cs + sweep.first;
    for (int i = sweep.high - 1; i >= sweep.low; --i, rotation += 2) {
        const double c = rotation[0], s = rotation[1];
        const double* x = column(i);
        double* y = column(i + 1);
        for (int v = 0; v < vectors; ++v) {
            Lanes xv;
            std::memcpy(&xv, x + v * lanes, sizeof xv);
            const Lanes h = carry[v];
            const Lanes yv = s * xv + c * h;
            carry[v] = c * xv - s * h;
            std::memcpy(y + v * lanes, &yv, sizeof yv);
        }
    }
    std::memcpy(column(sweep.low), carry, sizeof carry);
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
    if (!scale_down(m, n, exponent, poll) || !reduce_to_tridiagonal(m, n, d, e, poll) ||
        !accumulate_transformations(m, n, d, e, poll)) {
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
