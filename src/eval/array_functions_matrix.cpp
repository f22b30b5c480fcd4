// GAUSSJ (a linear system by Gauss-Jordan elimination), INVERSE and DET (through the LU
// routines of the mathematical library), IDENTITY and EIGEN (the symmetric eigen-solver).
// Called by the engine through size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "interp/numconv.h"
#include "mathlib/mathlib.h"
#include "numeric/eigen.h"
#include "numeric/gauss_jordan.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool named_or_item(const ExprCode& code) { return code.kind == TOKEN_NUMVAR || code.kind == TOKEN_WORKITEM; }

// The order of a square argument as the routines take it (its n * n elements are in the
// pool, so it fits).
int order_of(std::int64_t n) { return saturated_narrow<int>(n); }

// A private copy of the n by n argument (the argument itself is never changed), made in
// interruptible stretches. 0, or 1 after the failure (no memory, the interrupt key).
int private_copy(const double* from, std::int64_t count, ScratchReals& copy) {
    if (!copy.make(count)) return engine_fail_reported();
    return copy_elements(from, count, copy.get()) ? 0 : engine_interrupted();
}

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
    ScratchReals copy;
    if (private_copy(a.data, n * n, copy) != 0) return 1;
    std::copy(b.data, b.data + n, x);
    switch (gauss_jordan(copy.get(), order_of(n), x)) {
        case 0: return 0;
        case 1: return engine_fail("GAUSSJ: matrix argument is singular");
        case 2: return engine_fail("matrix argument of GAUSSJ function is singular");
        default: return engine_interrupted();
    }
}

// The LU factors of a private copy of the square argument; d the sign of the permutation.
int lu_factors(const FunctionCall& call, const OperandView& a, ScratchReals& lu, std::vector<int>& indx, double& d) {
    if (a.nd != 2 || a.ext[1] != a.ext[2]) return report_failure(call.fn, "something is very wrong");
    const std::int64_t n = a.ext[1];
    if (private_copy(a.data, n * n, lu) != 0) return 1;
    indx.assign(static_cast<std::size_t>(n), 0);
    std::vector<double> vv(static_cast<std::size_t>(n), 0.0);
    const int code = mathlib::ludcmp(lu.get(), order_of(n), indx.data(), vv.data(), d);
    if (code == 2) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "matrix is singular");
    return 0;
}

int run_inverse(const FunctionCall& call, int w) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    ScratchReals lu;
    std::vector<int> indx;
    double d = 0.0;
    if (lu_factors(call, a, lu, indx, d) != 0) return 1;
    const std::int64_t n = a.ext[1];
    double* out = result_array(w, n * n);
    if (out == nullptr) return 1;
    if (mathlib::lu_inverse(lu.get(), order_of(n), indx.data(), out) != 0) return engine_interrupted();
    return 0;
}

int run_det(const FunctionCall& call, EngineItem& item) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    if (a.nd == 0) {
        item.works = a.scalar;
        return 0;
    }
    ScratchReals lu;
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
    const bool done = in_interruptible_stretches(n, n, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t j = first; j < last; ++j) {
            double* column = out + j * n;
            std::fill(column, column + n, 0.0);
            column[j] = 1.0;
        }
    });
    return done ? 0 : engine_interrupted();
}

// Whether a(i, j) == a(j, i) for every i and j (a NaN anywhere, the diagonal included, makes
// it false). Compared in square tiles, so that both sides are read nearly in memory order.
// 1 when not symmetric, 2 when the interrupt key was pressed.
int symmetry_check(const double* a, std::int64_t n) {
    constexpr std::int64_t tile = 32;
    const std::int64_t tiles = (n + tile - 1) / tile;
    bool symmetric = true;
    const bool done = in_interruptible_stretches(tiles, tile * n, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t t = first; t < last && symmetric; ++t) {
            const std::int64_t j0 = t * tile, j1 = std::min(n, j0 + tile);
            for (std::int64_t i = j0; i < n && symmetric; ++i)
                for (std::int64_t j = j0; j < std::min(j1, i + 1); ++j)
                    if (a[j * n + i] != a[i * n + j]) symmetric = false;
        }
    });
    if (!done) return 2;
    return symmetric ? 0 : 1;
}

// The index of the first element of a (count values) that is not finite, -1 when all are,
// or -2 when the interrupt key was pressed.
std::int64_t first_not_finite(const double* a, std::int64_t count) {
    std::int64_t found = -1;
    const bool done = in_interruptible_stretches(count, 1, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t k = first; k < last && found < 0; ++k)
            if (!std::isfinite(a[k])) found = k;
    });
    return done ? found : -2;
}

int run_eigen(const FunctionCall& call, int w) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    const std::int64_t n = a.ext[1];
    if (a.nd != 2 || a.ext[2] != n) return engine_fail("EIGEN function argument must be a symmetric matrix");
    // An element that is not finite is named before symmetry is looked at: a NaN is unequal to
    // itself, and the reduction would carry an infinity into every eigenvalue.
    const std::int64_t bad = first_not_finite(a.data, n * n);
    if (bad == -2) return engine_interrupted();
    if (bad >= 0) {
        const std::int64_t row = bad % n + 1, column = bad / n + 1;
        return engine_fail("EIGEN function argument must be finite: element (" + std::to_string(row) + "," +
                           std::to_string(column) + ") is " + real8_to_char(a.data[bad]));
    }
    const int check = symmetry_check(a.data, n);
    if (check == 2) return engine_interrupted();
    if (check != 0) return engine_fail("EIGEN function argument must be a symmetric matrix");
    double* z = result_array(w, n * (n + 1));
    if (z == nullptr) return 1;
    // The lower triangle with the diagonal, zeros above it.
    const bool copied = in_interruptible_stretches(n, n, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t j = first; j < last; ++j) {
            std::fill(z + j * n, z + j * n + j, 0.0);
            std::copy(a.data + j * n + j, a.data + (j + 1) * n, z + j * n + j);
        }
    });
    if (!copied) return engine_interrupted();
    std::vector<double> work(static_cast<std::size_t>(n), 0.0);
    int ierr = 0;
    eigen_rs(order_of(n), z, work.data(), ierr);
    if (ierr == -1) return engine_interrupted();
    if (ierr == -2) return report_failure(call.fn, "an eigenvalue lies beyond the largest number");
    if (ierr != 0)
        return report_failure(call.fn, "the " + integer_to_char(ierr) +
                                           "-th eigenvalue has not been determined after 30 iterations");
    return 0;
}

}  // namespace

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
            int n = 0;
            std::string refusal;
            if (count_argument(call, 1, a, n, refusal) != 0) return size_refused(item, 2, refusal);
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
