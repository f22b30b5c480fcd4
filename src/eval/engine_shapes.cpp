// The engine's size pre-pass of an element-wise work item: the shape of every operand,
// the checks of the subscripts and ranges whose values are known before the item runs,
// and the loop extents, element count and result extents that the operands fix.
// Called by excalx (engine.cpp) for every item before its result array is made.
#include "eval/engine_internal.h"

#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// What the pre-pass knows of one value of the element stack.
struct Shape {
    int nd = 0;
    std::array<std::int64_t, 4> ext{};
    bool known = false;   // a scalar whose value is known now
    double value = 0.0;
    bool dummy = false;   // a DUMMY scalar: no value while no loop runs
    bool range = false;   // a range: first element `value`, increment `step`
    double step = 0.0;
    bool item_vector = false;  // a vector work-item result
};

// The pre-pass stack: every code pushes at most one value.
struct ShapeStack {
    std::array<Shape, max_codes + 2> at{};
    int top = 0;
    void push(const Shape& s) {
        if (top < max_codes + 1) at[++top] = s;
    }
    // Removes n values and returns the position of the first (deepest) of them; positions
    // below the stack read as unknown scalars.
    int pop(int n) {
        const int first = top - n + 1;
        for (int p = std::max(first, 1); p <= top; ++p) saved[p] = at[p];
        top = std::max(top - n, 0);
        return first;
    }
    Shape popped(int p) const { return p >= 1 ? saved[p] : Shape{}; }
    std::array<Shape, max_codes + 2> saved{};
};

Shape scalar_shape(double value) {
    Shape s;
    s.known = true;
    s.value = value;
    return s;
}

// A whole number from a subscript value, truncated toward zero; NaN reads as below any
// index range and the ends saturate beyond any real extent.
std::int64_t whole(double x) {
    if (std::isnan(x)) return INT64_MIN;
    std::int64_t n = 0;
    if (checked_int64(x, n) != 0) return x < 0 ? INT64_MIN : INT64_MAX;
    return n;
}

// The index range of one dimension of the subscripted operand.
struct Bounds {
    std::int64_t low = 1;
    std::int64_t high = 0;
};

// Checks the subscripts subs[1..k] of an operand with the given index ranges, from the last
// dimension to the first, and gives the shape they select.
int subscripted_shape(const std::array<Shape, 4>& subs, int k, const std::array<Bounds, 4>& bounds, bool item,
                      Shape& out) {
    for (int l = k; l >= 1; --l) {
        const Shape& s = subs[l];
        const Bounds& b = bounds[l];
        const std::string index = integer_to_char(l);
        if (s.nd >= 2)
            return engine_fail(std::string(s.nd == 2 ? "ERROR in EXRPN: matrix subscript in index "
                                                     : "ERROR in EXRPN: tensor subscript in index ") +
                               index);
        if (s.nd == 0) {
            if (s.dummy) return engine_fail("LPFLAG is zero 1");
            if (!s.known || engine_loops.unchecked_subscripts) continue;
            if (!std::isfinite(s.value)) return engine_fail("subscript is not a finite number in index " + index);
            const std::int64_t i = whole(s.value);
            if (i < b.low) return engine_fail((item ? "subscript < 1 in index " : "subscript < minimum in index ") + index);
            if (i > b.high) return engine_fail("subscript > maximum in index " + index);
        } else if (s.range && s.known) {
            const std::int64_t first = whole(s.value);
            const std::int64_t last = whole(static_cast<double>(s.ext[1] - 1) * s.step + s.value);
            if (first < b.low || first > b.high || last < b.low || last > b.high)
                return engine_fail("subscripts out of range");
        } else if (s.item_vector && s.ext[1] < 1) {
            return engine_fail("subscript is null set");
        }
    }
    out = {};
    for (int l = 1; l <= k; ++l)
        if (subs[l].nd == 1) out.ext[++out.nd] = subs[l].ext[1];
    return 0;
}

void take_subscripts(ShapeStack& stack, int k, std::array<Shape, 4>& subs) {
    const int first = stack.pop(k);
    for (int l = 1; l <= k; ++l) subs[l] = stack.popped(first + l - 1);
}

int variable_shape(const ExprCode& code, ShapeStack& stack) {
    const int v = code.value;
    if (v < 1 || v > numeric_variables.varmax || numeric_entry(v).name_length == 0)
        return engine_fail("the RPN code is invalid: variable# " + integer_to_char(v));
    const numeric_variable_entry& e = numeric_entry(v);
    Shape s;
    if (e.kind == kind_scalar) {
        if (e.status == status_dummy) {
            // A running loop's dummy has a value now; any other reads as a DUMMY outside its loop.
            s.dummy = dummy_value(code, s.value) != 0;
            s.known = !s.dummy;
        } else {
            s.known = true;
            s.value = scalar_value(e.data);
        }
        stack.push(s);
        return 0;
    }
    if (code.count <= 0) {
        s.nd = e.kind;
        s.ext = {0, e.size1, e.size2, e.size3};
        stack.push(s);
        return 0;
    }
    const int k = std::min<int>(code.count, 3);
    std::array<Shape, 4> subs{};
    take_subscripts(stack, k, subs);
    const std::array<Bounds, 4> bounds{Bounds{}, Bounds{e.low1, e.high1}, Bounds{e.low2, e.high2},
                                       Bounds{e.low3, e.high3}};
    if (subscripted_shape(subs, k, bounds, false, s) != 0) return 1;
    stack.push(s);
    return 0;
}

int item_shape(const ExprCode& code, ShapeStack& stack) {
    const int v = code.value;
    if (v < 1 || v > max_work_items) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(v));
    const EngineItem& item = engine_state.items[v];
    Shape s;
    if (code.count <= 0) {
        s.nd = wrktab.ndwork[v];
        s.ext = item.idwork;
        // While the loops are sized, an item may not have run yet: its value is then
        // unknown, not the one an earlier evaluation left.
        s.known = s.nd == 0 && item.ran;
        s.value = item.works;
        s.item_vector = s.nd == 1;
        stack.push(s);
        return 0;
    }
    const int k = std::min<int>(code.count, 3);
    std::array<Shape, 4> subs{};
    take_subscripts(stack, k, subs);
    std::array<Bounds, 4> bounds{};
    for (int d = 1; d <= 3; ++d) bounds[d] = {1, item.idwork[d]};
    if (subscripted_shape(subs, k, bounds, true, s) != 0) return 1;
    stack.push(s);
    return 0;
}

// The range intrinsics take start, end, increment and counter number from the stack.
int range_shape(const ExprCode& code, ShapeStack& stack) {
    const bool subscript = code.value == INTRINSIC_RANGE_SUBSCRIPT;
    const int first = stack.pop(std::max<int>(code.count, 0));
    const Shape start = stack.popped(first);
    const Shape end = stack.popped(first + 1);
    const Shape step = stack.popped(first + 2);
    if (start.dummy || end.dummy || step.dummy) return engine_fail(subscript ? "LPFLAG is zero 2" : "LPFLAG is zero 3");
    Shape s;
    s.nd = 1;
    s.range = true;
    if (engine_loops.sizing && !(start.known && end.known && step.known)) {
        // A loop body's range whose ends are not computed yet: its length is found when
        // the body runs; until then it stands for one element and nothing is checked.
        s.ext[1] = 1;
        stack.push(s);
        return 0;
    }
    s.known = true;
    s.value = start.value;
    s.step = step.value;
    if (!std::isfinite(start.value) || !std::isfinite(end.value) || !std::isfinite(step.value))
        return engine_fail("range vector end or increment is not a finite number");
    if (step.value == 0.0) return engine_fail("range vector has zero increment");
    const double count = std::trunc((end.value - start.value) / step.value) + 1.0;
    if (!(count >= 1.0)) return engine_fail("range vector has no elements");
    s.ext[1] = count > static_cast<double>(engine_max_elements) ? engine_max_elements + 1
                                                                : static_cast<std::int64_t>(count);
    stack.push(s);
    return 0;
}

int intrinsic_shape(const ExprCode& code, ShapeStack& stack) {
    switch (code.value) {
        case INTRINSIC_RANGE_SUBSCRIPT:
        case INTRINSIC_RANGE_ELEMENT: return range_shape(code, stack);
        case INTRINSIC_VECTOR_SUBSCRIPT: {
            const int first = stack.pop(std::max<int>(code.count, 0));
            stack.push(stack.popped(first));
            return 0;
        }
        case INTRINSIC_STORE: return 0;
        default:
            (void)stack.pop(std::max<int>(code.count, 0));
            stack.push({});
            return 0;
    }
}

int subvariable_shape(const ExprCode& code, ShapeStack& stack) {
    const int j = code.value;
    if (j < 1 || j > subnum.nsubv)
        return engine_fail("RPN code is invalid: numeric subvariable# " + integer_to_char(j));
    Shape s;
    s.nd = subnum.subnd[j];
    s.ext = {0, subnum.subnpt[j][1], subnum.subnpt[j][2], subnum.subnpt[j][3]};
    s.known = s.nd == 0;
    s.value = subnum.subs[j];
    stack.push(s);
    return 0;
}

int code_shape(const ExprCode& code, ShapeStack& stack) {
    switch (code.kind) {
        case TOKEN_FUNCTION:
            (void)stack.pop(code.count % 100);
            stack.push({});
            return 0;
        case TOKEN_NUMVAR: return variable_shape(code, stack);
        case TOKEN_CONSTANT: stack.push(scalar_shape(excons.rcode[std::clamp<int>(code.value, 0, max_codes)])); return 0;
        case TOKEN_IMMEDIATE:
            stack.push(scalar_shape(immed_vals.immvals[std::clamp<int>(code.value, 0, max_codes)]));
            return 0;
        case TOKEN_OPERATOR:
            (void)stack.pop(std::max<int>(code.count, 0));
            stack.push({});
            return 0;
        case TOKEN_INTRINSIC: return intrinsic_shape(code, stack);
        case TOKEN_WORKITEM: return item_shape(code, stack);
        case TOKEN_NUMSUB: return subvariable_shape(code, stack);
        case TOKEN_QUOTE: stack.push({}); return 0;
        default: return 0;  // ranges, lists and texts leave the stack as it is
    }
}

bool takes_part_in_shape(const ExprCode& code) {
    return code.kind == TOKEN_NUMVAR || code.kind == TOKEN_WORKITEM || code.kind == TOKEN_RANGE ||
           code.kind == TOKEN_NUMSUB;
}

int size_elementwise(int w) {
    EngineItem& item = engine_state.items[w];
    const int nloops = wrktab.nloops[w];
    if (nloops < 0 || nloops > 3)
        return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w) + " has " +
                           integer_to_char(nloops) + " loop counters");
    item.iloop = {0, 1, 1, 1};
    static ShapeStack stack;
    stack.top = 0;
    bool shaped = false;
    const int ncodes = std::min(wrktab.ncwork[w], max_codes);
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        if (code_shape(code, stack) != 0) return 1;
        if (!wrktab.dimflg[w][c] || !takes_part_in_shape(code) || stack.top < 1) continue;
        const Shape& s = stack.at[stack.top];
        if (s.nd == 0) continue;
        if (!shaped) {
            for (int l = 1; l <= nloops; ++l) item.iloop[l] = l <= s.nd ? s.ext[l] : 1;
            shaped = true;
            continue;
        }
        for (int l = 1; l <= nloops; ++l) {
            const std::int64_t e = l <= s.nd ? s.ext[l] : 1;
            if (e != item.iloop[l]) return engine_fail("size mismatch for dimension " + integer_to_char(l));
        }
    }
    item.idwork = {0, 0, 0, 0};
    for (int l = 1; l <= nloops; ++l) item.idwork[l] = item.iloop[l];
    item.lnwork = nloops == 0 ? 0 : element_product(item.iloop, nloops);
    return 0;
}

}  // namespace

int plain_range_item(int w, double& start, double& step) {
    const int ncodes = wrktab.ncwork[w];
    if (wrktab.cdwork[w] != ITEM_ELEMENTWISE || wrktab.nloops[w] != 1 || ncodes < 5 || ncodes > max_codes) return 0;
    const ExprCode& range = wrktab.icwork[w][5];
    if (range.kind != TOKEN_INTRINSIC || range.value != INTRINSIC_RANGE_ELEMENT || range.count != 4) return 0;
    // After the range only its marker and the store may follow.
    for (int c = 6; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        if (code.kind != TOKEN_RANGE && !(code.kind == TOKEN_INTRINSIC && code.value == INTRINSIC_STORE)) return 0;
    }
    // Start, end and increment must each be one plain scalar code, then the counter number.
    for (int c = 1; c <= 4; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        const bool scalar = code.kind == TOKEN_CONSTANT || code.kind == TOKEN_IMMEDIATE ||
                            (code.kind == TOKEN_NUMVAR && code.count <= 0) ||
                            (code.kind == TOKEN_WORKITEM && code.count <= 0);
        if (!scalar) return 0;
    }
    static ShapeStack stack;
    stack.top = 0;
    for (int c = 1; c <= 4; ++c)
        if (code_shape(wrktab.icwork[w][c], stack) != 0) return 0;
    if (stack.top != 4) return 0;
    for (int p = 1; p <= 3; ++p)
        if (stack.at[p].nd != 0 || !stack.at[p].known) return 0;
    start = stack.at[1].value;
    step = stack.at[3].value;
    return 1;
}

int size_item(int w) {
    EngineItem& item = engine_state.items[w];
    item.evalflag = true;
    switch (wrktab.cdwork[w]) {
        case ITEM_ELEMENTWISE: return size_elementwise(w);
        case ITEM_ARRAY_OPERATOR: return size_array_operator(w);
        case ITEM_LIST: return size_list(w);
        case ITEM_ARRAY_FUNCTION: return size_array_function(w);
        default: return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    }
}
