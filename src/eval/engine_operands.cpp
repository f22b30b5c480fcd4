// Operand views of the numeric evaluation engine: what a single code stands for (a numeric
// variable, a constant, an immediate value, a work-item result, a numeric subvariable) as
// read by the array operators, the lists and a converted list that is one plain code.
// Called by engine.cpp and engine_arrays.cpp.
#include "eval/engine_internal.h"

#include "eval/scalar_ops.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"

#include <span>

namespace {

int invalid_code(const ExprCode& code) {
    return engine_fail("the RPN code is invalid: code kind " + integer_to_char(code.kind) + ", index " +
                       integer_to_char(code.value));
}

bool valid_variable(int v) {
    return v >= 1 && v <= numeric_variables.varmax && numeric_entry(v).name_length > 0;
}

int variable_view(const ExprCode& code, OperandView& view) {
    if (!valid_variable(code.value)) return invalid_code(code);
    const numeric_variable_entry& e = numeric_entry(code.value);
    if (e.kind == kind_scalar) {
        view.nd = 0;
        if (e.status == status_dummy)
            return dummy_value(code, view.scalar) != 0 ? engine_fail("LPFLAG is zero 1") : 0;
        view.scalar = scalar_value(e.data);
        return 0;
    }
    view.nd = e.kind;
    view.ext = {0, e.size1, e.size2, e.size3};
    view.data = view.count() > 0 ? r8_ptr(e.data) : nullptr;
    view.order = e.kind == kind_vector ? e.status : 0;
    return 0;
}

int item_view(const ExprCode& code, OperandView& view) {
    const int v = code.value;
    if (v < 1 || v > max_work_items) return invalid_code(code);
    const EngineItem& item = engine_state.items[v];
    view.nd = wrktab.ndwork[v];
    if (view.nd == 0) {
        view.scalar = item.works;
        return 0;
    }
    view.ext = item.idwork;
    view.data = item_data(v);
    view.order = view.nd == 1 ? item.ordrd : 0;
    // The sizing pass of the loops reads shapes of items that have not run yet.
    if (view.data == nullptr && view.count() > 0 && !engine_loops.sizing) return invalid_code(code);
    return 0;
}

int subvariable_view(const ExprCode& code, OperandView& view) {
    const int j = code.value;
    if (j < 1 || j > subnum.nsubv) return invalid_code(code);
    view.nd = subnum.subnd[j];
    if (view.nd == 0) {
        view.scalar = subnum.subs[j];
        return 0;
    }
    view.ext = {0, subnum.subnpt[j][1], subnum.subnpt[j][2], subnum.subnpt[j][3]};
    view.data = view.count() > 0 ? r8_ptr(subnum.suba[j]) : nullptr;
    return 0;
}

// A function without arguments written as a whole expression.
int function_view(const ExprCode& code, OperandView& view) {
    int ier = 0;
    view.nd = 0;
    view.scalar = calcfn(0, code.value, 0, std::span<const double>{}, ier);
    return ier != 0 ? engine_fail_reported() : 0;
}

}  // namespace

std::int64_t element_product(const std::array<std::int64_t, 4>& ext, int nd) {
    std::int64_t n = 1;
    for (int d = 1; d <= nd; ++d) {
        if (ext[d] <= 0) return 0;
        n = ext[d] > engine_max_elements || n > engine_max_elements / ext[d] ? engine_max_elements + 1 : n * ext[d];
    }
    return n;
}

int operand_view(const ExprCode& code, OperandView& view) {
    view = {};
    switch (code.kind) {
        case TOKEN_NUMVAR: return variable_view(code, view);
        case TOKEN_CONSTANT:
            if (code.value < 1 || code.value > max_codes) return invalid_code(code);
            view.scalar = excons.rcode[code.value];
            return 0;
        case TOKEN_IMMEDIATE:
            if (code.value < 1 || code.value > max_codes) return invalid_code(code);
            view.scalar = immed_vals.immvals[code.value];
            return 0;
        case TOKEN_WORKITEM: return item_view(code, view);
        case TOKEN_NUMSUB: return subvariable_view(code, view);
        case TOKEN_FUNCTION: return function_view(code, view);
        case TOKEN_QUOTE:
        case TOKEN_CHARSUB: return engine_fail("quote string in numeric expression");
        default: return invalid_code(code);
    }
}
