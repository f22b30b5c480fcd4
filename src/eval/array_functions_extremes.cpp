// MAX and MIN of the expression language: one argument reduces an array to its largest or
// smallest element, several arguments (up to 20) are compared element by element.
// Called by the engine through size_array_function / run_array_function (array_functions.cpp).
#include "eval/array_functions.h"

#include "eval/function_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Dimension count and element count (0 for a scalar) of an argument.
std::int64_t element_count(const OperandView& v) { return v.nd == 0 ? 0 : v.count(); }

int mismatch(bool max, const char* what) {
    return engine_fail(std::string("all ") + (max ? "MAX" : "MIN") + " function arguments must be the same " + what);
}

}  // namespace

double extreme_pair(bool max, double a, double b) {
    if (max) return a >= b ? a : b;
    return a <= b ? a : b;
}

double extreme_reduce(bool max, const double* x, std::int64_t n) {
    double c = x[0];
    for (std::int64_t k = 1; k < n; ++k)
        if (max ? x[k] > c : x[k] < c) c = x[k];
    return c;
}

int size_extremes(const FunctionCall& call, EngineItem& item) {
    set_item_shape(item, {}, 0);
    for (int a = 1; a < call.narg; ++a) {
        OperandView v;
        if (operand_view(call.args[a], v) != 0) return 1;
        if (v.nd > 0) set_item_shape(item, v.ext, v.nd);
    }
    return 0;
}

int run_extremes(const FunctionCall& call, int w, EngineItem& item) {
    const bool max = call.fn == FN_MAX;
    OperandView first;
    if (operand_view(call.args[0], first) != 0) return 1;
    const std::int64_t n = element_count(first);
    if (call.narg == 1) {
        item.works = first.nd == 0 ? first.scalar : n > 0 ? extreme_reduce(max, first.data, n) : 0.0;
        return 0;
    }
    // Every argument is checked before anything is computed: the first misfit names the failure.
    for (int a = 1; a < call.narg; ++a) {
        OperandView v;
        if (operand_view(call.args[a], v) != 0) return 1;
        if (v.nd != first.nd) return mismatch(max, "type");
        if (element_count(v) != n) return mismatch(max, "size");
    }
    double* out = nullptr;
    if (first.nd > 0) {
        out = item_data(w);
        if (wrktab.ndwork[w] == 0 || (n > 0 && (out == nullptr || item.oldsize < n)))
            return engine_fail("the RPN code is invalid: workspace# " + std::to_string(w));
        if (n > 0) std::memmove(out, first.data, static_cast<std::size_t>(n) * sizeof(double));
    }
    double scalar = first.scalar;
    for (int a = 1; a < call.narg; ++a) {
        OperandView v;
        if (operand_view(call.args[a], v) != 0) return 1;
        if (first.nd == 0) {
            scalar = extreme_pair(max, scalar, v.scalar);
            continue;
        }
        for (std::int64_t k = 0; k < n; ++k) out[k] = extreme_pair(max, out[k], v.data[k]);
    }
    item.works = scalar;
    return 0;
}
