// GAUSSJ (a linear system by Gauss-Jordan elimination), INVERSE and DET (through the LU
// routines of the mathematical library), IDENTITY and EIGEN (the symmetric eigen-solver).
// Called by the engine through size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "platform/interrupt.h"
#include "eval/function_table.h"
#include "interp/numconv.h"
#include "mathlib/mathlib.h"
#include "numeric/eigen.h"

#include <cmath>
#include <vector>

namespace {

// The long loops below (pivots, columns, rows of the reduction) look at the flag of the
// interrupt key at each step.
bool interrupted() { return ctrlc.ctrlc_called != 0; }
int interruption() { return engine_fail("evaluation interrupted"); }

bool named_or_item(const ExprCode& code) { return code.kind == TOKEN_NUMVAR || code.kind == TOKEN_WORKITEM; }

int run_gaussj(const FunctionCall& call, int w) {
    OperandView a, b;
    if (!named_or_item(call.args[0])) return engine_fail("invalid first argument of GAUSSJ function");
    if (argument_view(call, 1, a) != 0) return 1;
    if (a.nd != 2) return engine_fail("first argument of GAUSSJ function must be a matrix");
    if (a.ext[1] != a.ext[2]) return engine_fail("first argument of GAUSSJ function must be a square matrix");
    if (call.narg < 2 || !named_or_item(call.args[1])) return engine_fail("invalid second argument of GAUSSJ function");
    if (argument_view(call, 2, b) != 0) return 1;
    if (b.nd != 1) return engine_fail("second argument of GAUSSJ function must be a vector");
    const std::int64_t n = a.ext[1];
    if (b.ext[1] != n) return engine_fail("GAUSSJ: row dimension of matrix must be the same as length of vector");
    double* x = result_array(w, n);
    if (x == nullptr) return 1;
    std::vector<double> copy(a.data, a.data + n * n);
    for (std::int64_t k = 0; k < n; ++k) x[k] = b.data[k];
    const int code = gauss_jordan(copy.data(), static_cast<int>(n), x);
    if (code == 1) return engine_fail("GAUSSJ: matrix argument is singular");
    if (code == 2) return engine_fail("matrix argument of GAUSSJ function is singular");
    return 0;
}

// The LU factors of a copy of the square argument; d the sign of the permutation.
int lu_factors(const FunctionCall& call, const OperandView& a, std::vector<double>& lu, std::vector<int>& indx,
               double& d) {
    if (a.nd != 2 || a.ext[1] != a.ext[2]) return report_failure(call.fn, "something is very wrong");
    const std::int64_t n = a.ext[1];
    lu.assign(a.data, a.data + n * n);
    indx.assign(static_cast<std::size_t>(n), 0);
    std::vector<double> vv(static_cast<std::size_t>(n), 0.0);
    const int code = mathlib::ludcmp(lu.data(), static_cast<int>(n), indx.data(), vv.data(), d, &ctrlc.ctrlc_called);
    if (code == 2) return interruption();
    if (code != 0) return report_failure(call.fn, "matrix is singular");
    return 0;
}

int run_inverse(const FunctionCall& call, int w) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    std::vector<double> lu;
    std::vector<int> indx;
    double d = 0.0;
    if (lu_factors(call, a, lu, indx, d) != 0) return 1;
    const std::int64_t n = a.ext[1];
    double* out = result_array(w, n * n);
    if (out == nullptr) return 1;
    for (std::int64_t k = 0; k < n; ++k) {
        if (interrupted()) return interruption();
        double* column = out + k * n;
        for (std::int64_t i = 0; i < n; ++i) column[i] = i == k ? 1.0 : 0.0;
        mathlib::lubksb(lu.data(), static_cast<int>(n), indx.data(), column);
    }
    return 0;
}

int run_det(const FunctionCall& call, EngineItem& item) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    if (a.nd == 0) {
        item.works = a.scalar;
        return 0;
    }
    std::vector<double> lu;
    std::vector<int> indx;
    double d = 0.0;
    if (lu_factors(call, a, lu, indx, d) != 0) return 1;
    const std::int64_t n = a.ext[1];
    for (std::int64_t k = 0; k < n; ++k) d *= lu[static_cast<std::size_t>(k * n + k)];
    item.works = d;
    return 0;
}

int run_identity(int w, const EngineItem& item) {
    const std::int64_t n = item.idwork[1];
    double* out = result_array(w, n * n);
    if (out == nullptr) return 1;
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) out[j * n + i] = i == j ? 1.0 : 0.0;
    return 0;
}

int run_eigen(const FunctionCall& call, int w) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    const std::int64_t n = a.ext[1];
    if (a.nd != 2 || a.ext[2] != n) return engine_fail("EIGEN function argument must be a symmetric matrix");
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i)
            if (a.data[j * n + i] != a.data[i * n + j])
                return engine_fail("EIGEN function argument must be a symmetric matrix");
    double* z = result_array(w, n * (n + 1));
    if (z == nullptr) return 1;
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) z[j * n + i] = i >= j ? a.data[j * n + i] : 0.0;
    std::vector<double> work(static_cast<std::size_t>(n), 0.0);
    int ierr = 0;
    eigen_rs(static_cast<int>(n), z, work.data(), ierr, &ctrlc.ctrlc_called);
    if (ierr < 0) return interruption();
    if (ierr != 0)
        return report_failure(call.fn, "the " + integer_to_char(ierr) +
                                           "-th eigenvalue has not been determined after 30 iterations");
    return 0;
}

}  // namespace

int gauss_jordan(double* a, int n, double* x) {
    auto A = [&](int i, int j) -> double& { return a[static_cast<long>(j) * n + i]; };
    std::vector<int> ipiv(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < n; ++j) {
            if (ipiv[static_cast<std::size_t>(j)] == 1) continue;
            for (int k = 0; k < n; ++k) {
                const int p = ipiv[static_cast<std::size_t>(k)];
                if (p > 1) return 1;
                if (p == 0 && std::fabs(A(j, k)) >= big) {
                    big = std::fabs(A(j, k));
                    irow = j;
                    icol = k;
                }
            }
        }
        // No candidate at all (every one not a number): nothing to pivot on.
        if (icol < 0) return 1;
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
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol) continue;
            const double dum = A(ll, icol);
            A(ll, icol) = 0.0;
            for (int l = 0; l < n; ++l) A(ll, l) -= A(icol, l) * dum;
            x[ll] -= x[icol] * dum;
        }
    }
    return 0;
}

int size_matrix(const FunctionCall& call, EngineItem& item) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    const std::int64_t r = a.ext[1];
    const std::int64_t c = a.nd >= 2 ? a.ext[2] : 1;
    switch (call.fn) {
        case FN_GAUSSJ: set_item_shape(item, {0, r, 0, 0}, 1); return 0;
        case FN_INVERSE:
            if (r != c) return size_refused(item, 2, "argument of INVERSE function must be a square matrix");
            set_item_shape(item, {0, r, c, 0}, 2);
            return 0;
        case FN_DET:
            if (a.nd != 0 && r != c) return size_refused(item, 0, "argument of DET function must be a square matrix");
            set_item_shape(item, {}, 0);
            return 0;
        case FN_IDENTITY: {
            const int n = truncated_scalar(a);
            if (n < 1) return size_refused(item, 2, "IDENTITY function argument must be >= 1");
            set_item_shape(item, {0, n, n, 0}, 2);
            return 0;
        }
        default:
            if (r != c) return size_refused(item, 2, "EIGEN function argument must be a symmetric matrix");
            if (r <= 1) return size_refused(item, 2, "EIGEN function argument must have row dimension > 1");
            set_item_shape(item, {0, r, c + 1, 0}, 2);
            return 0;
    }
}

int run_matrix(const FunctionCall& call, int w, EngineItem& item) {
    switch (call.fn) {
        case FN_GAUSSJ: return run_gaussj(call, w);
        case FN_INVERSE: return run_inverse(call, w);
        case FN_DET: return run_det(call, item);
        case FN_IDENTITY: return run_identity(w, item);
        default: return run_eigen(call, w);
    }
}
