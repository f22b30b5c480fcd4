// The whole-array built-in functions that the engine computes itself: the size pre-pass and
// block dispatch for MAX, MIN, ROLL, STEP, WRAP, FOLD and UNFOLD, and the helpers that read a
// function item's codes. Called by the engine's level walk (engine.cpp, engine_shapes.cpp).
#include "eval/array_functions.h"
#include "eval/engine_internal.h"
#include "eval/function_table.h"
#include "interp/numconv.h"

int function_call(int w, FunctionCall& call) {
    const int n = wrktab.ncwork[w];
    if (n < 1 || n > max_codes) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    const ExprCode& last = wrktab.icwork[w][n];
    call.fn = last.value;
    call.narg = n - 1;
    call.args = &wrktab.icwork[w][1];
    if (last.kind != TOKEN_FUNCTION || call.narg < 1)
        return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn) + ", workspace# " +
                           integer_to_char(w));
    return 0;
}

void set_item_shape(EngineItem& item, const std::array<std::int64_t, 4>& ext, int nd) {
    item.idwork = {0, 0, 0, 0};
    for (int d = 1; d <= nd; ++d) item.idwork[d] = ext[d];
    item.iloop = item.idwork;
    item.lnwork = nd == 0 ? 0 : element_product(ext, nd);
}

bool is_engine_array_function(int fn) {
    switch (fn) {
        case FN_MAX: case FN_MIN: case FN_ROLL: case FN_STEP: case FN_WRAP: case FN_FOLD: case FN_UNFOLD:
            return true;
        default: return false;
    }
}

int size_array_function(int w) {
    FunctionCall call;
    if (function_call(w, call) != 0) return 1;
    EngineItem& item = engine_state.items[w];
    switch (call.fn) {
        case FN_MAX:
        case FN_MIN: return size_extremes(call, item);
        case FN_ROLL:
        case FN_STEP:
        case FN_WRAP:
        case FN_FOLD:
        case FN_UNFOLD: return size_shift_or_fold(call, item);
        default: return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn));
    }
}

int run_array_function(int w) {
    FunctionCall call;
    if (function_call(w, call) != 0) return 1;
    EngineItem& item = engine_state.items[w];
    switch (call.fn) {
        case FN_MAX:
        case FN_MIN: return run_extremes(call, w, item);
        case FN_ROLL:
        case FN_STEP:
        case FN_WRAP:
        case FN_FOLD:
        case FN_UNFOLD: return run_shift_or_fold(call, item);
        default: return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn));
    }
}
