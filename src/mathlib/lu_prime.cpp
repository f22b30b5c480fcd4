// LU decomposition and substitution (Crout, implicit pivoting) for INVERSE and DET, and the
// prime search that PFACTORS steps with. Declared in mathlib.h; called by the evaluator's
// matrix and lookup blocks.
#include "mathlib/mathlib.h"

#include "platform/cpu_clones.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace mathlib {

namespace {

constexpr double tiny_pivot = 1.0e-20;

constexpr std::array<int, 168> primes_below_1000 = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,
    79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181,
    191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307,
    311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433,
    439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541, 547, 557, 563, 569, 571,
    577, 587, 593, 599, 601, 607, 613, 617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701,
    709, 719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853,
    857, 859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997};

// The row scale vv(i) = 1 / max |a(i, j)|, read column by column in memory order (the
// largest magnitude is the same in any order). 1 when a row is entirely zero (or not a
// number), 2 when the interrupt key is pressed.
int row_scales(const double* a, int n, double* vv) {
    std::fill(vv, vv + n, 0.0);
    if (!in_interruptible_stretches(n, n, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t j = first; j < last; ++j) {
                const double* column = a + j * n;
                for (int i = 0; i < n; ++i) vv[i] = std::max(vv[i], std::fabs(column[i]));
            }
        }))
        return 2;
    for (int i = 0; i < n; ++i) {
        if (vv[i] == 0.0) return 1;
        vv[i] = 1.0 / vv[i];
    }
    return 0;
}

// column_j[i] -= column_k[i] * a(k, j) over rows i > k, for k and the three columns after it
// in turn (columns k .. k+3 of a by columns, each n long). Each a(k', j) is read once the
// earlier k have reached it; below row k+3 every element takes the four in one pass, in order.
WITH_AVX2_CLONE void subtract_four_columns(double* column_j, const double* column_k, int n, int k) {
    const double *c0 = column_k, *c1 = c0 + n, *c2 = c1 + n, *c3 = c2 + n;
    const double a0 = column_j[k];
    column_j[k + 1] -= c0[k + 1] * a0;
    const double a1 = column_j[k + 1];
    column_j[k + 2] -= c0[k + 2] * a0;
    column_j[k + 2] -= c1[k + 2] * a1;
    const double a2 = column_j[k + 2];
    column_j[k + 3] -= c0[k + 3] * a0;
    column_j[k + 3] -= c1[k + 3] * a1;
    column_j[k + 3] -= c2[k + 3] * a2;
    const double a3 = column_j[k + 3];
    for (int i = k + 4; i < n; ++i)
        column_j[i] = (((column_j[i] - c0[i] * a0) - c1[i] * a1) - c2[i] * a2) - c3[i] * a3;
}

WITH_AVX2_CLONE void subtract_column(double* column_j, const double* column_k, int n, int k) {
    const double akj = column_j[k];
    for (int i = k + 1; i < n; ++i) column_j[i] -= column_k[i] * akj;
}

// Brings columns [j0, j1) up to date with the finished columns k < j0: element (i, j) loses
// a(i, k) * a(k, j) for every k < min(i, j), k ascending, as Crout's sums take them. a(k, j)
// is final once the columns before k have been taken, so the columns k are taken in turn,
// four at a time, and each is read once for the whole block, along its storage.
bool update_from_left(double* a, int n, int j0, int j1, InterruptPoll& poll) {
    int k = 0;
    for (; k + 4 <= j0; k += 4) {
        const double* column_k = a + static_cast<std::int64_t>(k) * n;
        for (int j = j0; j < j1; ++j) subtract_four_columns(a + static_cast<std::int64_t>(j) * n, column_k, n, k);
        if (poll.step(4 * static_cast<std::int64_t>(j1 - j0) * (n - k))) return false;
    }
    for (; k < j0; ++k) {
        const double* column_k = a + static_cast<std::int64_t>(k) * n;
        for (int j = j0; j < j1; ++j) subtract_column(a + static_cast<std::int64_t>(j) * n, column_k, n, k);
        if (poll.step(static_cast<std::int64_t>(j1 - j0) * (n - k))) return false;
    }
    return true;
}

}  // namespace

int ludcmp(double* a, int n, int* indx, double* vv, double& d) {
    auto A = [&](int i, int j) -> double& { return a[static_cast<long>(j) * n + i]; };
    d = 1.0;
    if (const int code = row_scales(a, n, vv); code != 0) return code;
    // Columns are finished in blocks: first every block column takes the updates from the
    // columns before the block, then each in turn those from the block columns before it.
    // Every element sees the same subtractions in the same order as a column finished alone;
    // the row exchanges of the block's pivots move whole rows, so they commute with updates
    // that were applied before them.
    constexpr int block = 16;
    InterruptPoll poll;
    for (int j0 = 0; j0 < n; j0 += block) {
        const int j1 = std::min(n, j0 + block);
        if (!update_from_left(a, n, j0, j1, poll)) return 2;
        for (int j = j0; j < j1; ++j) {
            double* column_j = a + static_cast<std::int64_t>(j) * n;
            for (int k = j0; k < j; ++k) subtract_column(column_j, a + static_cast<std::int64_t>(k) * n, n, k);
            double big = 0.0;
            int imax = j;
            for (int i = j; i < n; ++i) {
                const double dum = vv[i] * std::fabs(column_j[i]);
                if (dum >= big) {
                    big = dum;
                    imax = i;
                }
            }
            if (imax != j) {
                for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
                d = -d;
                vv[imax] = vv[j];
            }
            indx[j] = imax;
            if (A(j, j) == 0.0) A(j, j) = tiny_pivot;
            if (j != n - 1) {
                const double dum = 1.0 / A(j, j);
                for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
            }
            if (poll.step(static_cast<std::int64_t>(j - j0 + 1) * n)) return 2;
        }
    }
    return 0;
}

int lubksb(const double* a, int n, const int* indx, double* b) {
    auto A = [&](int i, int j) { return a[static_cast<long>(j) * n + i]; };
    InterruptPoll poll;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int l = indx[i];
        double sum = b[l];
        b[l] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= A(i, j) * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
        if (poll.step(i + 1)) return 2;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= A(i, j) * b[j];
        b[i] = sum / A(i, i);
        if (poll.step(n - i)) return 2;
    }
    return 0;
}

namespace {

// Transposes the n by n matrix a in place; false when the interrupt key was pressed.
bool transpose_in_place(double* a, int n) {
    const std::int64_t m = n;
    return in_interruptible_stretches(m, m, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t j = first; j < last; ++j)
            for (std::int64_t i = j + 1; i < m; ++i) std::swap(a[j * m + i], a[i * m + j]);
    });
}

// The columns of the identity are solved side by side, held by rows (x(r, s) at r * n + s),
// so that every inner loop runs along a row of the solutions. Slot s holds the column whose
// one lubksb's forward sweep meets first at row s: before that row the sweep only moves zeros,
// so the slots start as the identity, and row i of slot s takes the terms j = s .. i - 1 exactly
// as lubksb's sum from its first nonzero does. Slots are taken a band at a time, so that the
// band's rows stay in cache over both sweeps; u holds the factors by rows.
// xi[s] -= aij * x(j, s) over slots [s0, s1) for the rows j = j0 .. j1-1 in turn. A full band
// of 32 slots is held in registers while every row j passes; each slot takes the rows in order.
WITH_AVX2_CLONE void subtract_rows(double* xi, const double* ui, const double* x, std::int64_t m, int j0, int j1,
                                   int s0, int s1) {
    constexpr int vectors = 8;  // a full band: 32 slots
    if (s1 - s0 == 4 * vectors) {
        Lanes acc[vectors];
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v) acc[v] = *lanes_at(xi + s0 + 4 * v);
        for (int j = j0; j < j1; ++j) {
            const double aij = ui[j];
            const double* xj = x + j * m + s0;
#pragma GCC unroll 8
            for (int v = 0; v < vectors; ++v) acc[v] -= aij * *lanes_at(xj + 4 * v);
        }
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v) *lanes_at(xi + s0 + 4 * v) = acc[v];
        return;
    }
    for (int j = j0; j < j1; ++j) {
        const double aij = ui[j];
        const double* xj = x + j * m;
        for (int s = s0; s < s1; ++s) xi[s] -= aij * xj[s];
    }
}

bool solve_band(const double* u, int n, double* x, int s0, int s1, InterruptPoll& poll) {
    const std::int64_t m = n;
    for (int i = s0; i < n; ++i) {
        double* xi = x + i * m;
        const double* ui = u + i * m;
        // Rows j inside the band reach only the slots up to j; the rows after reach them all.
        const int inside = std::min(i, s1 - 1);
        for (int j = s0; j < inside; ++j) {
            const double aij = ui[j];
            const double* xj = x + j * m;
            for (int s = s0; s <= j; ++s) xi[s] -= aij * xj[s];
        }
        subtract_rows(xi, ui, x, m, std::max(s0, inside), i, s0, s1);
        if (poll.step(static_cast<std::int64_t>(i - s0 + 1) * (s1 - s0))) return false;
    }
    for (int i = n - 1; i >= 0; --i) {
        double* xi = x + i * m;
        const double* ui = u + i * m;
        subtract_rows(xi, ui, x, m, i + 1, n, s0, s1);
        const double aii = ui[i];
        for (int s = s0; s < s1; ++s) xi[s] /= aii;
        if (poll.step(static_cast<std::int64_t>(n - i) * (s1 - s0))) return false;
    }
    return true;
}

}  // namespace

int lu_inverse(double* lu, int n, const int* indx, double* out) {
    const std::int64_t m = n;
    // slot_column[s]: the column of the identity whose one reaches row s first (lubksb moves
    // row indx[i] to row i and row i to row indx[i]).
    std::vector<int> slot_column(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) slot_column[static_cast<std::size_t>(s)] = s;
    for (int i = 0; i < n; ++i) std::swap(slot_column[static_cast<std::size_t>(i)], slot_column[static_cast<std::size_t>(indx[i])]);
    if (!transpose_in_place(lu, n)) return 2;
    if (!in_interruptible_stretches(m, m, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t r = first; r < last; ++r) {
                std::fill(out + r * m, out + (r + 1) * m, 0.0);
                out[r * m + r] = 1.0;
            }
        }))
        return 2;
    constexpr int band = 32;
    InterruptPoll poll;
    for (int s0 = 0; s0 < n; s0 += band)
        if (!solve_band(lu, n, out, s0, std::min(n, s0 + band), poll)) return 2;
    // Slot s becomes column slot_column[s]: transposed, then the columns moved round their cycles.
    if (!transpose_in_place(out, n)) return 2;
    std::vector<double> held(static_cast<std::size_t>(n));
    std::vector<char> placed(static_cast<std::size_t>(n), 0);
    for (int s = 0; s < n; ++s) {
        if (placed[static_cast<std::size_t>(s)] != 0) continue;
        if (interrupt_pending()) return 2;
        // Column s goes to slot_column[s], whose column goes on, until the cycle closes.
        std::copy(out + s * m, out + (s + 1) * m, held.begin());
        int from = s;
        for (;;) {
            placed[static_cast<std::size_t>(from)] = 1;
            const int to = slot_column[static_cast<std::size_t>(from)];
            std::swap_ranges(held.begin(), held.end(), out + to * m);
            if (to == s) break;
            from = to;
        }
    }
    return 0;
}

int nextprime(int n) {
    if (n <= 3) return n;
    if (n <= 997) {
        // The estimate of the prime's position in the table; then walked to the exact place.
        const float fn = static_cast<float>(n);
        int k = std::clamp(saturated_int((-3.034277e-5f * fn + 0.1918667f) * fn + 8.091835f), 1, 168);
        while (k < 168 && primes_below_1000[static_cast<std::size_t>(k - 1)] < n) ++k;
        while (k > 0 && primes_below_1000[static_cast<std::size_t>(k - 1)] >= n) --k;
        return primes_below_1000[static_cast<std::size_t>(k)];
    }
    long candidate = n % 2 == 0 ? static_cast<long>(n) + 1 : n;
    for (std::size_t k = 1; k < primes_below_1000.size();) {
        const long p = primes_below_1000[k];
        if (p * p > candidate) break;
        if (candidate % p == 0) {
            candidate += 2;
            k = 1;
            continue;
        }
        ++k;
    }
    return static_cast<int>(std::min<long>(candidate, 2147483647));
}

}  // namespace mathlib
