// GAUSSJ's elimination, the LU decomposition and the inverse from its factors, reordered to
// run along the storage, against the routines as they were before (kept here as written,
// without their interrupt polls): every value equal bit for bit, over structured and random
// matrices of sizes on both sides of the block and band widths.
#include "eval/array_functions.h"
#include "mathlib/mathlib.h"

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
    for (const int n : {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 47, 65, 100}) {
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
        Doubles nan = r, inf = ints;
        nan[at(n / 2, n / 3)] = NAN;
        inf[at(n - 1, n / 2)] = INFINITY;
        out.push_back({"a NaN" + tag, n, nan});
        out.push_back({"an infinity" + tag, n, inf});
        out.push_back({"zeros" + tag, n, Doubles(sz, 0.0)});
    }
    return out;
}

TEST(MatrixVisitOrder, SameBitsAsBefore) {
    for (const Matrix& m : matrices()) {
        const int n = m.n;
        SCOPED_TRACE(m.name);
        Doubles rhs(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) rhs[static_cast<std::size_t>(i)] = (i % 3 == 0) ? 1.0 : -0.5 * i;

        // Gauss-Jordan: the status and the solution (also what is left of it on failure).
        Doubles a_old = m.a, x_old = rhs, a_new = m.a, x_new = rhs;
        const int gj_old = before::gauss_jordan(a_old.data(), n, x_old.data());
        EXPECT_EQ(gauss_jordan(a_new.data(), n, x_new.data()), gj_old);
        EXPECT_TRUE(same_bits(x_old, x_new));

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

}  // namespace
