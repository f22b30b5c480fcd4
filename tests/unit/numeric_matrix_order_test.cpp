// GAUSSJ's elimination (its updates held back and applied many steps at a time), the LU
// decomposition, the inverse from its factors and the symmetric eigen-solver (reordered to
// run along the storage), against the routines as they were before (kept here as written,
// without their interrupt polls): every value equal bit for bit, over structured and random
// matrices of sizes on both sides of the block, band and batch widths.
#include "eval/array_functions.h"
#include "numeric/gauss_jordan.h"
#include "numeric/gauss_jordan_kernels.h"
#include "mathlib/mathlib.h"
#include "numeric/eigen.h"
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Doubles = std::vector<double>;

namespace before {

bool find_pivot(const double* a, int n, const std::vector<int>& ipiv, int& irow, int& icol) {
    double big = 0.0;
    irow = icol = -1;
    for (int k = 0; k < n; ++k) {
        if (ipiv[static_cast<std::size_t>(k)] != 0) continue;
        const double* column = a + static_cast<std::int64_t>(k) * n;
        for (int j = 0; j < n; ++j) {
            if (ipiv[static_cast<std::size_t>(j)] == 1) continue;
            const double v = std::fabs(column[j]);
            if (v > big || (v == big && (j > irow || (j == irow && k > icol)))) {
                big = v;
                irow = j;
                icol = k;
            }
        }
    }
    return icol >= 0;
}

int gauss_jordan(double* a, int n, double* x) {
    auto A = [&](int i, int j) -> double& { return a[static_cast<long>(j) * n + i]; };
    std::vector<int> ipiv(static_cast<std::size_t>(n), 0);
    std::vector<double> dum(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        int irow = -1, icol = -1;
        if (!find_pivot(a, n, ipiv, irow, icol)) return 1;
        ++ipiv[static_cast<std::size_t>(icol)];
        if (irow != icol) {
            for (int l = 0; l < n; ++l) std::swap(A(irow, l), A(icol, l));
            std::swap(x[irow], x[icol]);
        }
        if (A(icol, icol) == 0.0) return 2;
        const double pivinv = 1.0 / A(icol, icol);
        A(icol, icol) = 1.0;
        for (int l = 0; l < n; ++l) A(icol, l) *= pivinv;
        x[icol] *= pivinv;
        double* column_icol = a + static_cast<std::int64_t>(icol) * n;
        for (int ll = 0; ll < n; ++ll) {
            dum[static_cast<std::size_t>(ll)] = ll == icol ? 0.0 : column_icol[ll];
            if (ll != icol) column_icol[ll] = 0.0;
        }
        for (int l = 0; l < n; ++l) {
            double* column = a + static_cast<std::int64_t>(l) * n;
            const double pivot_row = column[icol];
            for (int ll = 0; ll < n; ++ll)
                if (ll != icol) column[ll] -= pivot_row * dum[static_cast<std::size_t>(ll)];
        }
        for (int ll = 0; ll < n; ++ll)
            if (ll != icol) x[ll] -= x[icol] * dum[static_cast<std::size_t>(ll)];
    }
    return 0;
}

int row_scales(const double* a, int n, double* vv) {
    std::fill(vv, vv + n, 0.0);
    for (std::int64_t j = 0; j < n; ++j) {
        const double* column = a + j * n;
        for (int i = 0; i < n; ++i) vv[i] = std::max(vv[i], std::fabs(column[i]));
    }
    for (int i = 0; i < n; ++i) {
        if (vv[i] == 0.0) return 1;
        vv[i] = 1.0 / vv[i];
    }
    return 0;
}

int ludcmp(double* a, int n, int* indx, double* vv, double& d) {
    auto A = [&](int i, int j) -> double& { return a[static_cast<long>(j) * n + i]; };
    d = 1.0;
    if (const int code = row_scales(a, n, vv); code != 0) return code;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double dum = vv[i] * std::fabs(sum);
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
        if (A(j, j) == 0.0) A(j, j) = 1.0e-20;
        if (j != n - 1) {
            const double dum = 1.0 / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
        }
    }
    return 0;
}

void lubksb(const double* a, int n, const int* indx, double* b) {
    auto A = [&](int i, int j) { return a[static_cast<long>(j) * n + i]; };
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
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= A(i, j) * b[j];
        b[i] = sum / A(i, i);
    }
}

}  // namespace before

namespace before_eigen {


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

// Householder reduction; d (column n + 1) receives the diagonal, e the sub-diagonal in e(2..n).
// False when the interrupt key was pressed.
bool tridiagonalise(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
    for (int i = n; i >= 2; --i) {
        if (poll.step(i)) return false;
        const int l = i - 1;
        double h = 0.0;
        double scale = 0.0;
        if (l >= 2)
            for (int k = 1; k <= l; ++k) scale += std::fabs(z(i, k));
        if (l < 2 || scale == 0.0) {
            e[i] = z(i, l);
            d[i] = h;
            continue;
        }
        for (int k = 1; k <= l; ++k) {
            z(i, k) /= scale;
            h += z(i, k) * z(i, k);
        }
        double f = z(i, l);
        double g = -with_sign(std::sqrt(h), f);
        e[i] = scale * g;
        h -= f * g;
        z(i, l) = f - g;
        f = 0.0;
        for (int j = 1; j <= l; ++j) {
            z(j, i) = z(i, j) / h;
            g = 0.0;
            for (int k = 1; k <= j; ++k) g += z(j, k) * z(i, k);
            for (int k = j + 1; k <= l; ++k) g += z(k, j) * z(i, k);
            e[j] = g / h;
            f += e[j] * z(i, j);
            if (poll.step(l)) return false;
        }
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
            f = z(i, j);
            g = e[j] - hh * f;
            e[j] = g;
            for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e[k] - g * z(i, k);
            if (poll.step(j)) return false;
        }
        d[i] = h;
    }
    d[1] = 0.0;
    e[1] = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (poll.step(i)) return false;
        const int l = i - 1;
        if (d[i] != 0.0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0.0;
                for (int k = 1; k <= l; ++k) g += z(i, k) * z(k, j);
                for (int k = 1; k <= l; ++k) z(k, j) -= g * z(k, i);
                if (poll.step(2 * l)) return false;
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

// Implicit QL with shifts. 0, the index l that did not converge, or -1 when the interrupt key
// was pressed. An iteration that leaves d(l) or e(l) not finite (the products of the shift
// overflow for elements beyond about 1e154) can never converge: it ends at once with l.
int ql_iterate(const Matrix& z, int n, OneBased d, OneBased e, InterruptPoll& poll) {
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
                    for (int k = 1; k <= n; ++k) {
                        h = z(k, i + 1);
                        z(k, i + 1) = s * z(k, i) + c * h;
                        z(k, i) = c * z(k, i) - s * h;
                    }
                    if (poll.step(n)) return -1;
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
                if (!std::isfinite(e[l]) || !std::isfinite(d[l])) return l;
            } while (tst + std::fabs(e[l]) > tst);
        }
        d[l] += f;
    }
    return 0;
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

}  // namespace before_eigen

bool same_bits(const Doubles& a, const Doubles& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct Matrix {
    std::string name;
    int n;
    Doubles a;  // by columns
};

// Structured and random matrices: the identity, permutations, pivot ties (small integers,
// all-equal columns), singular and nearly singular ones, zeros, NaN and infinity placed in
// them, scaled rows; sizes on both sides of the widths the routines work in.
std::vector<Matrix> matrices() {
    std::vector<Matrix> out;
    std::mt19937_64 gen(125);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    std::uniform_int_distribution<int> small(-2, 2);
    for (const int n : {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 47, 65, 100, 161}) {
        const auto sz = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        auto at = [n](int i, int j) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i); };
        const std::string tag = " n=" + std::to_string(n);
        Doubles id(sz, 0.0);
        for (int i = 0; i < n; ++i) id[at(i, i)] = 1.0;
        out.push_back({"identity" + tag, n, id});
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), gen);
        Doubles perm(sz, 0.0);
        for (int i = 0; i < n; ++i) perm[at(i, order[static_cast<std::size_t>(i)])] = 1.0;
        out.push_back({"permutation" + tag, n, perm});
        Doubles r(sz), ints(sz), ones(sz, 1.0), cosine(sz);
        for (auto& v : r) v = uni(gen);
        for (auto& v : ints) v = small(gen);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                cosine[at(i, j)] = std::cos(0.01 * (i + 1) * (j + 1)) / n + (i == j ? 1.0 : 0.0);
        out.push_back({"random" + tag, n, r});
        out.push_back({"small integers" + tag, n, ints});
        out.push_back({"all ones" + tag, n, ones});
        out.push_back({"cosine" + tag, n, cosine});
        // Columns far apart in size and equal diagonals over small integers: most columns'
        // updates wait many steps, and bounds meet the pivot's value exactly.
        Doubles graded(sz), even(sz);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                graded[at(i, j)] = (i == j ? 1.0 + 0.5 * ((j * 7) % n) : 0.0) + r[at(i, j)] / (4.0 * n);
                even[at(i, j)] = i == j ? 4.0 * n : ints[at(i, j)];
            }
        out.push_back({"graded diagonal" + tag, n, graded});
        out.push_back({"equal diagonal" + tag, n, even});
        Doubles near = r;  // the last column almost the first
        for (int i = 0; i < n; ++i) near[at(i, n - 1)] = r[at(i, 0)] * (1.0 + 1e-15);
        out.push_back({"nearly singular" + tag, n, near});
        Doubles twin = r;  // two equal rows
        if (n > 1)
            for (int j = 0; j < n; ++j) twin[at(n - 1, j)] = twin[at(0, j)];
        out.push_back({"equal rows" + tag, n, twin});
        Doubles scaled = r;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) scaled[at(i, j)] = std::ldexp(scaled[at(i, j)], (i * 37) % 300 - 150);
        out.push_back({"scaled rows" + tag, n, scaled});
        Doubles extreme = r;  // rows from subnormal to near the largest number
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) extreme[at(i, j)] = std::ldexp(extreme[at(i, j)], (i * 173) % 2090 - 1070);
        out.push_back({"extreme scales" + tag, n, extreme});
        Doubles nan = r, inf = ints;
        nan[at(n / 2, n / 3)] = NAN;
        inf[at(n - 1, n / 2)] = INFINITY;
        out.push_back({"a NaN" + tag, n, nan});
        out.push_back({"an infinity" + tag, n, inf});
        Doubles two_inf = ints;  // one pivot is infinite with another infinity below it
        two_inf[at(0, n / 3)] = INFINITY;
        two_inf[at(n - 1, n / 3)] = -INFINITY;
        out.push_back({"two infinities in a column" + tag, n, two_inf});
        out.push_back({"zeros" + tag, n, Doubles(sz, 0.0)});
        // Steps whose multipliers are zero for most columns: multiples of the identity, a
        // sparse lattice over it, signed zeros, and an infinity that a zero multiplier meets.
        Doubles twice(sz, 0.0), plus_one(sz, 1.0), lattice(sz, 0.0), signed_zeros(sz, 0.0), zero_inf(sz, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const bool diagonal = i == j;
                twice[at(i, j)] = diagonal ? 2.0 : 0.0;
                plus_one[at(i, j)] += diagonal ? 1.0 : 0.0;
                lattice[at(i, j)] = diagonal ? 2.0 + (i % 3) : ((i + 2 * j) % 7 == 0 ? 0.5 * small(gen) : 0.0);
                const int pick = small(gen);
                signed_zeros[at(i, j)] = diagonal ? 3.0 + pick : (pick < 0 ? -0.0 : pick == 2 && (i + j) % 3 == 0 ? 1.0 : 0.0);
                zero_inf[at(i, j)] = diagonal ? 2.0 : 0.0;
            }
        if (n > 2) {
            zero_inf[at(0, n / 2)] = INFINITY;
            zero_inf[at(n - 1, 1)] = -0.0;
        }
        out.push_back({"identity times two" + tag, n, twice});
        out.push_back({"identity plus one" + tag, n, plus_one});
        out.push_back({"sparse lattice" + tag, n, lattice});
        out.push_back({"signed zeros" + tag, n, signed_zeros});
        out.push_back({"an infinity among zeros" + tag, n, zero_inf});
    }
    return out;
}

TEST(MatrixVisitOrder, SameBitsAsBefore) {
    for (const Matrix& m : matrices()) {
        const int n = m.n;
        SCOPED_TRACE(m.name);
        Doubles rhs(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) rhs[static_cast<std::size_t>(i)] = (i % 3 == 0) ? 1.0 : -0.5 * i;

        // Gauss-Jordan: the status and the solution (also what is left of it on failure); also
        // for a right-hand side of signed zeros, whose signs the zero steps must keep.
        Doubles zeros_rhs(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) zeros_rhs[static_cast<std::size_t>(i)] = i % 2 == 0 ? -0.0 : (i % 3 == 0 ? 0.0 : 1.0);
        for (const Doubles& b : {rhs, zeros_rhs}) {
            Doubles a_old = m.a, x_old = b, a_new = m.a, x_new = b;
            const int gj_old = before::gauss_jordan(a_old.data(), n, x_old.data());
            EXPECT_EQ(gauss_jordan(a_new.data(), n, x_new.data()), gj_old);
            EXPECT_TRUE(same_bits(x_old, x_new));
        }

        // LU: status, factors, pivots, sign.
        Doubles lu_old = m.a, lu_new = m.a, vv(static_cast<std::size_t>(n));
        std::vector<int> indx_old(static_cast<std::size_t>(n), -1), indx_new(static_cast<std::size_t>(n), -1);
        double d_old = 0, d_new = 0;
        const int lu_code = before::ludcmp(lu_old.data(), n, indx_old.data(), vv.data(), d_old);
        ASSERT_EQ(mathlib::ludcmp(lu_new.data(), n, indx_new.data(), vv.data(), d_new), lu_code);
        EXPECT_TRUE(same_bits(lu_old, lu_new));
        EXPECT_EQ(indx_old, indx_new);
        EXPECT_EQ(d_old, d_new);
        if (lu_code != 0) continue;

        // The inverse: every column of the identity solved alone, against all at once.
        Doubles inv_old(lu_old.size());
        for (int k = 0; k < n; ++k) {
            double* column = inv_old.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
            column[k] = 1.0;
            before::lubksb(lu_old.data(), n, indx_old.data(), column);
        }
        Doubles inv_new(lu_old.size(), -7.0);
        ASSERT_EQ(mathlib::lu_inverse(lu_new.data(), n, indx_new.data(), inv_new.data()), 0);
        EXPECT_TRUE(same_bits(inv_old, inv_new));
    }
}

// The held-back updates against the elimination step by step (what ORVANDA_PLAIN runs): the
// status and every byte of the solution, over the matrices above and larger ones reaching
// past several batches of held steps (random, dominant, tied, equal magnitudes, lattices, a
// few levels, dominant columns beside random ones, singular, near-singular), each with
// right-hand sides of mixed values, signed zeros and random values; the held path once with each
// build of its kernels this processor runs. With the interrupt key pressed, both stop.
TEST(MatrixVisitOrder, HeldUpdatesAsPlain) {
    std::vector<Matrix> cases = matrices();
    std::mt19937_64 gen(141);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (const int n : {95, 96, 97, 257}) {
        const auto nn = static_cast<std::size_t>(n);
        auto at = [nn](int i, int j) { return static_cast<std::size_t>(j) * nn + static_cast<std::size_t>(i); };
        Doubles r(nn * nn), dominant(nn * nn), tied(nn * nn), near(nn * nn), signs(nn * nn), lattice(nn * nn),
            levels(nn * nn), half_dominant(nn * nn), zero_rows(nn * nn), negative_zeros(nn * nn);
        for (auto& v : r) v = uni(gen);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                dominant[at(i, j)] = (i == j ? 1.0 : 0.0) + 0.001 * std::cos(static_cast<double>((i + 1) * (j + 1)));
                tied[at(i, j)] = std::cos(1.7 * (i + 1) * (j + 1));
                near[at(i, j)] = j == n - 1 ? r[at(i, 0)] * (1.0 + 1e-15) : r[at(i, j)];
                // Every candidate of the same size; small integers on a lattice; a few levels.
                signs[at(i, j)] = r[at(i, j)] < 0.5 ? -1.0 : 1.0;
                lattice[at(i, j)] = static_cast<double>((7 * i + 3 * j) % 5 - 2);
                levels[at(i, j)] = 0.25 * std::floor(4.0 * r[at(i, j)]) - 0.5;
                // Columns whose best stays ahead beside columns without a dominant element.
                half_dominant[at(i, j)] = j % 2 == 0 ? dominant[at(i, j)] : r[at(i, j)];
                zero_rows[at(i, j)] = i >= n - 3 ? 0.0 : r[at(i, j)];
                // A diagonal among -0: every step's multipliers are -0 and meet -0 elements
                // (-0 - -0 * -0 is -0, where a multiplier taken for +0 would give +0), and the
                // right-hand side of zeros shows the signs.
                negative_zeros[at(i, j)] = i == j ? 2.0 + i % 7 : -0.0;
            }
        const std::string tag = " n=" + std::to_string(n);
        cases.push_back({"uniform random" + tag, n, r});
        cases.push_back({"dominant" + tag, n, dominant});
        cases.push_back({"cosine of products" + tag, n, tied});
        cases.push_back({"signs" + tag, n, signs});
        cases.push_back({"integer lattice" + tag, n, lattice});
        cases.push_back({"four levels" + tag, n, levels});
        cases.push_back({"dominant and random columns" + tag, n, half_dominant});
        cases.push_back({"singular: zero rows" + tag, n, zero_rows});
        cases.push_back({"nearly singular" + tag, n, near});
        cases.push_back({"diagonal among negative zeros" + tag, n, negative_zeros});
    }
    // The base build runs everywhere; the wider ones where the processor has them.
    const std::pair<KernelBuild, const char*> builds[] = {
        {KernelBuild::base, "base kernels"}, {KernelBuild::avx2, "AVX2 kernels"}, {KernelBuild::avx512, "AVX-512F kernels"}};
    ASSERT_TRUE(use_gauss_jordan_kernels(KernelBuild::base));
    use_widest_gauss_jordan_kernels();
    for (const Matrix& m : cases) {
        const int n = m.n;
        SCOPED_TRACE(m.name);
        const auto nn = static_cast<std::size_t>(n);
        Doubles mixed(nn), zeros(nn), random(nn);
        for (int i = 0; i < n; ++i) {
            mixed[static_cast<std::size_t>(i)] = (i % 3 == 0) ? 1.0 : -0.5 * i;
            zeros[static_cast<std::size_t>(i)] = i % 2 == 0 ? -0.0 : 0.0;
            random[static_cast<std::size_t>(i)] = uni(gen) - 0.5;
        }
        for (const Doubles& b : {mixed, zeros, random}) {
            Doubles a_plain = m.a, x_plain = b;
            const int plain = gauss_jordan_plain(a_plain.data(), n, x_plain.data());
            if (m.name.rfind("singular", 0) == 0) {
                EXPECT_EQ(plain, 2);
            }
            for (const auto& [build, name] : builds) {
                if (!use_gauss_jordan_kernels(build)) continue;
                SCOPED_TRACE(name);
                Doubles a_held = m.a, x_held = b;
                EXPECT_EQ(gauss_jordan_held(a_held.data(), n, x_held.data()), plain);
                EXPECT_TRUE(same_bits(x_plain, x_held));
            }
            use_widest_gauss_jordan_kernels();
        }
    }
    const Matrix& big = cases.back();
    ctrlc.ctrlc_called = 1;
    for (auto* solve : {gauss_jordan_plain, gauss_jordan_held}) {
        Doubles a = big.a, x(static_cast<std::size_t>(big.n), 1.0);
        EXPECT_EQ(solve(a.data(), big.n, x.data()), 3);
    }
    ctrlc.ctrlc_called = 0;
}

// Small integers with exact zeros, where a step's multiplier for a column is often zero and the
// column passes over it: a row pivoted with a negative pivot holds -0 where it held 0, and the
// plain elimination turns it +0 at the first step passed over whose product with it is -0.
// Matrices of {-1, 0, 1}, of {-2, ..., 2}, and of {-2, ..., 2} with three zeros in four, of
// every order to 12, then at 40 to 100 (past the batch of held steps, with groups of four
// columns and remainders) blocks of 3 to 6 along the diagonal with the rows and columns
// shuffled (their solutions are rich in zeros) and a few dense ones. The right-hand sides are
// two thirds zeros of either sign. The status and every byte of the solution, held against
// plain, with each build of the kernels this processor runs.
TEST(MatrixVisitOrder, HeldUpdatesAsPlainOnSmallIntegers) {
    std::mt19937_64 gen(146);
    const std::pair<KernelBuild, const char*> builds[] = {
        {KernelBuild::base, "base kernels"}, {KernelBuild::avx2, "AVX2 kernels"}, {KernelBuild::avx512, "AVX-512F kernels"}};
    int differing = 0;
    auto compare = [&](const Doubles& a, int n, const Doubles& b, const std::string& what) {
        Doubles a_plain = a, x_plain = b;
        const int plain = gauss_jordan_plain(a_plain.data(), n, x_plain.data());
        for (const auto& [build, name] : builds) {
            if (!use_gauss_jordan_kernels(build)) continue;
            Doubles a_held = a, x_held = b;
            const int held = gauss_jordan_held(a_held.data(), n, x_held.data());
            if ((held != plain || !same_bits(x_plain, x_held)) && ++differing <= 3)
                ADD_FAILURE() << what << " n=" << n << ", " << name << ": status " << held << ", plain " << plain;
        }
        use_widest_gauss_jordan_kernels();
    };
    struct Values {
        const char* name;
        int top;
        bool sparse;
    };
    for (const Values& set : {Values{"{-1, 0, 1}", 1, false}, Values{"{-2..2}", 2, false}, Values{"{-2..2}, sparse", 2, true}}) {
        std::uniform_int_distribution<int> value(-set.top, set.top), quarter(0, 3), third(0, 2);
        auto draw = [&] { return set.sparse && quarter(gen) != 0 ? 0.0 : static_cast<double>(value(gen)); };
        auto rhs = [&](int n) {
            Doubles b(static_cast<std::size_t>(n));
            for (auto& v : b) {
                const int pick = third(gen);
                v = pick == 0 ? static_cast<double>(value(gen)) : pick == 1 ? -0.0 : 0.0;
            }
            return b;
        };
        for (int n = 1; n <= 12; ++n)
            for (int trial = 0; trial < 150; ++trial) {
                Doubles a(static_cast<std::size_t>(n * n));
                for (auto& v : a) v = draw();
                compare(a, n, rhs(n), set.name);
            }
        for (const int n : {40, 64, 65, 100}) {
            const auto nn = static_cast<std::size_t>(n);
            for (int trial = 0; trial < (n < 100 ? 10 : 6); ++trial) {
                Doubles dense(nn * nn), blocks(nn * nn, 0.0), shuffled(nn * nn);
                for (auto& v : dense) v = draw();
                std::uniform_int_distribution<int> block_order(3, 6);
                for (int first = 0; first < n;) {
                    const int last = std::min(n, first + block_order(gen));
                    for (int j = first; j < last; ++j)
                        for (int i = first; i < last; ++i) blocks[static_cast<std::size_t>(j) * nn + static_cast<std::size_t>(i)] = draw();
                    first = last;
                }
                std::vector<std::size_t> rows(nn), cols(nn);
                for (std::size_t i = 0; i < nn; ++i) rows[i] = cols[i] = i;
                std::shuffle(rows.begin(), rows.end(), gen);
                std::shuffle(cols.begin(), cols.end(), gen);
                for (std::size_t j = 0; j < nn; ++j)
                    for (std::size_t i = 0; i < nn; ++i) shuffled[cols[j] * nn + rows[i]] = blocks[j * nn + i];
                if (trial < 2) compare(dense, n, rhs(n), std::string("whole ") + set.name);
                compare(shuffled, n, rhs(n), std::string("shuffled blocks ") + set.name);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The eigen-solver on the lower triangle (zeros above, as EIGEN passes it) of symmetric
// matrices: random, repeated eigenvalues, a diagonal, one that is zero but for a corner,
// elements far beyond the scaled bounds, two blocks that do not touch (a step in the middle
// of the reduction with nothing to do). The orders reach past the solver's panels of rows,
// its blocks of steps and groups of columns, and past several applications of its kept
// rotations, with remainders of every kind.
TEST(MatrixVisitOrder, EigenSameBitsAsBefore) {
    std::mt19937_64 gen(1251);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (const int n : {1, 2, 3, 4, 5, 7, 16, 33, 64, 101, 130, 257}) {
        const auto nn = static_cast<std::size_t>(n);
        auto at = [nn](int i, int j) { return static_cast<std::size_t>(j) * nn + static_cast<std::size_t>(i); };
        std::vector<std::pair<std::string, Doubles>> cases;
        Doubles r(nn * nn), ones(nn * nn, 1.0), diag(nn * nn, 0.0), corner(nn * nn, 0.0), huge(nn * nn), cosine(nn * nn),
            blocks(nn * nn);
        for (auto& v : r) v = uni(gen);
        for (int i = 0; i < n; ++i) {
            diag[at(i, i)] = static_cast<double>((i * 5) % 3);
            for (int j = 0; j < n; ++j) {
                huge[at(i, j)] = std::ldexp(r[at(std::max(i, j), std::min(i, j))], 600);
                cosine[at(i, j)] = std::cos(0.01 * (i + 1) * (j + 1)) / n + (i == j ? 1.0 : 0.0);
                blocks[at(i, j)] = (2 * i < n) == (2 * j < n) ? r[at(std::max(i, j), std::min(i, j))] : 0.0;
            }
        }
        corner[at(n - 1, 0)] = 2.0;
        cases = {{"random", r}, {"ones", ones}, {"diagonal", diag}, {"corner", corner}, {"huge", huge}, {"cosine", cosine},
                 {"blocks", blocks}};
        for (auto& [name, full] : cases) {
            SCOPED_TRACE(name + " n=" + std::to_string(n));
            Doubles z_old(nn * (nn + 1), 0.0);
            for (int j = 0; j < n; ++j)
                for (int i = j; i < n; ++i) z_old[at(i, j)] = full[at(i, j)];
            Doubles z_new = z_old, w_old(nn), w_new(nn);
            int ierr_old = 0, ierr_new = 0;
            before_eigen::eigen_rs(n, z_old.data(), w_old.data(), ierr_old);
            eigen_rs(n, z_new.data(), w_new.data(), ierr_new);
            EXPECT_EQ(ierr_old, ierr_new);
            EXPECT_TRUE(same_bits(z_old, z_new));
            EXPECT_TRUE(same_bits(w_old, w_new));
        }
    }
}

}  // namespace
