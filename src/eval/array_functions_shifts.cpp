// ROLL, STEP and WRAP (shift an array by a number of places) and FOLD and UNFOLD (a vector
// made into a matrix of a given row count and back). Called by the engine through
// size_array_function / run_array_function (array_functions.cpp).
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Position i (1-based, any whole number) taken cyclically over 1..n, as a 0-based index.
std::int64_t cyclic(std::int64_t i, std::int64_t n) {
    // The % operator keeps the sign of its left side, so positions below 1 give a negative
    // remainder that adding n brings back into 0..n-1. With n = 5, position 0 gives -1 and so
    // index 4, the last element. n must be above 0.
    const std::int64_t r = (i - 1) % n;
    return r < 0 ? r + n : r;
}

void copy(const double* x, std::int64_t n, double* out) {
    // The guard matters for an empty array, for which result_room hands out a null pointer;
    // memmove also allows x and out to overlap.
    if (n > 0) std::memmove(out, x, static_cast<std::size_t>(n) * sizeof(double));
}

std::string name_of(int fn) {
    switch (fn) {
        case FN_ROLL: return "ROLL";
        case FN_STEP: return "STEP";
        case FN_WRAP: return "WRAP";
        case FN_FOLD: return "FOLD";
        default: return "UNFOLD";
    }
}

int scalar_argument(const FunctionCall& call, double& s) {
    OperandView v;
    if (call.narg < 2) return engine_fail("the RPN code is invalid: function# " + std::to_string(call.fn));
    if (operand_view(call.args[1], v) != 0) return 1;
    if (v.nd != 0) return engine_fail("2nd argument of " + name_of(call.fn) + " function must be a scalar");
    s = v.scalar;
    return 0;
}

// The result array must hold count elements.
double* result_room(EngineItem& item, std::int64_t count) {
    // The null pointer stands both for an empty result and for one without enough room, so callers
    // look at the count to tell the two apart.
    if (count == 0) return nullptr;
    if (item.oldsize < count) return nullptr;
    return r8_ptr(item.worka);
}

int run_shift(const FunctionCall& call, const OperandView& x, EngineItem& item) {
    double s = 0.0;
    if (scalar_argument(call, s) != 0) return 1;
    const std::int64_t total = x.count();
    double* out = result_room(item, total);
    // An empty array has to leave here, before its null out is taken for a missing result.
    if (total == 0) return 0;
    if (out == nullptr) return engine_fail("the RPN code is invalid: result of " + name_of(call.fn) + " function");
    if (s == 0.0) {
        copy(x.data, total, out);
        return 0;
    }
    // m and f carry only the size of the shift; its direction stays in the sign of s, which is why
    // all three are passed on.
    std::int64_t m = 0;
    double f = 0.0;
    if (split_shift(s, m, f) != 0)
        return engine_fail("shift of " + name_of(call.fn) + " function is too large or not a number");
    // WRAP treats the whole array as one sequence, so elements cross from one column into the
    // next, and f is left out: a shift of 0.25 moves nothing.
    if (call.fn == FN_WRAP) {
        wrap_sequence(x.data, total, s, m, out);
        return 0;
    }
    const std::int64_t n = x.ext[1];
    // Each run of n elements along the first dimension is shifted by itself; a 3 by 4 matrix has
    // total 12 and gives 4 columns. The n > 0 test comes first because it guards the division.
    for (std::int64_t col = 0; n > 0 && col < total / n; ++col) {
        if (call.fn == FN_ROLL) roll_column(x.data + col * n, n, s, m, f, out + col * n);
        else step_column(x.data + col * n, n, s, m, f, out + col * n);
    }
    return 0;
}

int run_fold(const FunctionCall& call, const OperandView& v, EngineItem& item) {
    double rows = 0.0;
    if (scalar_argument(call, rows) != 0) return 1;
    if (rows == 0.0) return engine_fail("FOLD function row size = 0");
    if (rows < 0.0) return engine_fail("FOLD function row size < 0");
    const std::int64_t n = v.count();
    std::int64_t m = 0;
    // A row size below 1 or beyond any length cannot divide the vector: no division by 0.
    if (checked_int64(rows, m) != 0 || m < 1 || n % m != 0) return engine_fail("invalid FOLD function row size");
    double* out = result_room(item, n);
    if (n > 0 && out == nullptr) return engine_fail("the RPN code is invalid: result of FOLD function");
    if (n > 0) copy(v.data, n, out);
    // The elements keep their order, since a matrix is stored column by column; only the shape
    // changes. Twelve elements with row size 3 become 3 by 4, replacing the count by 1 shape set
    // by size_shift_or_fold.
    item.idwork = {0, m, n / m, 0};
    item.iloop = item.idwork;
    item.lnwork = n;
    return 0;
}

}  // namespace

int split_shift(double s, std::int64_t& m, double& f) {
    const double a = std::fabs(s);
    if (checked_int64(a, m) != 0) return 1;
    // The part of the size left after m, used as the interpolation weight: s = -2.25 gives m = 2
    // and f = 0.25.
    f = a - static_cast<double>(m);
    return 0;
}

void roll_column(const double* x, std::int64_t n, double s, std::int64_t m, double f, double* out) {
    roll_stretch(x, n, s, m, f, 0, n, out);
}

void roll_stretch(const double* x, std::int64_t n, double s, std::int64_t m, double f, std::int64_t first,
                  std::int64_t count, double* out) {
    // This also protects the remainder by n below from a zero divisor.
    if (n <= 0 || count <= 0) return;
    if (s == 0.0) {
        copy(x + first, count, out);
        return;
    }
    // For n = 5 and s = 1.25, g is 0.75 and f is 0.25; element 1 then starts with a = 4 and b = 3,
    // so out[0] = 0.75 * x[4] + 0.25 * x[3]. Since sources wrap round, out must not overlap x.
    const double g = 1.0 - f;
    const std::int64_t mm = m % n;  // whole turns change nothing
    // Element k takes g * x[a] + f * x[b]: a = k - mm and b = k - mm - 1 cyclically when s > 0,
    // a = k + mm and b = k + mm + 1 when s < 0; both step by one with k.
    const std::int64_t k = first + 1;
    std::int64_t a = s > 0 ? cyclic(k - mm, n) : cyclic(k + mm, n);
    std::int64_t b = s > 0 ? cyclic(k - mm - 1, n) : cyclic(k + mm + 1, n);
    for (std::int64_t i = 0; i < count; ++i) {
        out[i] = g * x[a] + f * x[b];
        // Both indices start in 0..n-1 and grow by one, so a comparison is enough to wrap them and
        // no remainder is needed per element.
        if (++a == n) a = 0;
        if (++b == n) b = 0;
    }
}

void step_column(const double* x, std::int64_t n, double s, std::int64_t m, double f, double* out) {
    const double g = 1.0 - f;
    // p counts the elements whose two neighbours both lie inside the column; the others repeat the
    // end value. With n = 5 and m = 1, p is 3, and the lowest index read for s > 0 is 3 - 1 - 2 =
    // 0.
    const std::int64_t p = m >= n ? 0 : std::max<std::int64_t>(n - m - 1, 0);
    if (s < 0) {
        for (std::int64_t k = 1; k <= p; ++k) out[k - 1] = g * x[k + m - 1] + f * x[k + m];
        for (std::int64_t k = p + 1; k <= n; ++k) out[k - 1] = x[n - 1];
        return;
    }
    // Running downwards reads each source before its place is written, so the result is right even
    // when out is x; the s < 0 branch runs upwards for the same reason.
    for (std::int64_t j = n; j >= n - p + 1; --j) out[j - 1] = g * x[j - m - 1] + f * x[j - m - 2];
    for (std::int64_t k = 1; k <= n - p; ++k) out[k - 1] = x[0];
}

void wrap_sequence(const double* x, std::int64_t n, double s, std::int64_t m, double* out) {
    // Without this limit a shift longer than the sequence would make the zero fill start before
    // out: n = 5 and m = 7 would begin at k = -1. At m = n the result is all zeros.
    m = std::min(m, n);
    if (s < 0) {
        for (std::int64_t k = 1; k <= n - m; ++k) out[k - 1] = x[k + m - 1];
        for (std::int64_t k = n - m + 1; k <= n; ++k) out[k - 1] = 0.0;
        return;
    }
    for (std::int64_t k = n; k >= m + 1; --k) out[k - 1] = x[k - m - 1];
    for (std::int64_t k = 1; k <= m; ++k) out[k - 1] = 0.0;
}

int size_shift_or_fold(const FunctionCall& call, EngineItem& item) {
    OperandView x;
    if (operand_view(call.args[0], x) != 0) return 1;
    if (x.nd == 0) return engine_fail("1st argument of " + name_of(call.fn) + " function must be an array");
    switch (call.fn) {
        // The row size is not read during sizing, so FOLD gets a shape with the right element
        // count only, and run_fold sets the real one.
        case FN_FOLD: set_item_shape(item, {0, x.count(), 1, 0}, 2); return 0;
        case FN_UNFOLD: set_item_shape(item, {0, x.count(), 0, 0}, 1); return 0;
        default: set_item_shape(item, x.ext, x.nd); return 0;
    }
}

int run_shift_or_fold(const FunctionCall& call, EngineItem& item) {
    OperandView x;
    if (operand_view(call.args[0], x) != 0) return 1;
    if (x.nd == 0) return engine_fail("1st argument of " + name_of(call.fn) + " function must be an array");
    if (call.fn == FN_FOLD) return run_fold(call, x, item);
    if (call.fn == FN_UNFOLD) {
        const std::int64_t n = x.count();
        double* out = result_room(item, n);
        if (n > 0 && out == nullptr) return engine_fail("the RPN code is invalid: result of UNFOLD function");
        copy(x.data, n, out);
        return 0;
    }
    return run_shift(call, x, item);
}
