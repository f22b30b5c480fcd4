// The whole-array built-in functions that the engine computes itself: the size pre-pass and
// block dispatch by family (extremes, shifts and folding, Fourier, calculus, matrix, lookup,
// smoothing, JOIN and BIN), and the helpers that read a function item's codes. Called by the
// engine's level walk (engine.cpp, engine_shapes.cpp).
#include "eval/array_functions.h"
#include "eval/engine_internal.h"
#include "eval/function_table.h"
#include "interp/numconv.h"

// Takes apart a work item's code list and routes the call to the routine of its family, once to
// size the result and once to compute it. Both entry points follow the same path: function_call
// fills a FunctionCall from wrktab, family_of picks the case, and the family routine receives the
// matching item of engine_state. Sizing records extents in that item through set_item_shape, and
// the later run reads them back, so an item is sized before it is run. A nonzero return passes a
// failure up.
int function_call(int w, FunctionCall& call) {
    const int n = wrktab.ncwork[w];
    if (n < 1 || n > max_codes) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    const ExprCode& last = wrktab.icwork[w][n];
    call.fn = last.value;
    // The list is 1-based with the function last: n = 4 means arguments in codes 1 to 3 and the
    // function in code 4, so narg is 3 and args[0] is the first argument.
    call.narg = n - 1;
    call.args = &wrktab.icwork[w][1];
    if (last.kind != TOKEN_FUNCTION || call.narg < 1)
        return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn) + ", workspace# " +
                           integer_to_char(w));
    return 0;
}

// Extents sit at indexes 1 to nd with index 0 unused, so nd may be at most 3. Unused dimensions
// are cleared to 0, which removes what an earlier sizing left there. For ext {0, 5, 2, 0} and nd =
// 2, lnwork becomes 10; a scalar (nd = 0) gets 0.
void set_item_shape(EngineItem& item, const std::array<std::int64_t, 4>& ext, int nd) {
    item.idwork = {0, 0, 0, 0};
    for (int d = 1; d <= nd; ++d) item.idwork[d] = ext[d];
    item.iloop = item.idwork;
    item.lnwork = nd == 0 ? 0 : element_product(ext, nd);
}

namespace {

enum class Family { none, extremes, shifts, fourier, calculus, matrix, lookup, smoothing, join_bin };

Family family_of(int fn) {
    switch (fn) {
        case FN_MAX: case FN_MIN: return Family::extremes;
        case FN_ROLL: case FN_STEP: case FN_WRAP: case FN_FOLD: case FN_UNFOLD: return Family::shifts;
        case FN_FFT: case FN_IFFT: case FN_CONVOL: return Family::fourier;
        case FN_INTEGRAL: case FN_DERIV: case FN_INTERP: return Family::calculus;
        case FN_GAUSSJ: case FN_INVERSE: case FN_DET: case FN_IDENTITY: case FN_EIGEN: return Family::matrix;
        case FN_FIRST: case FN_LAST: case FN_ICLOSE: case FN_IEQUAL: case FN_AREA: case FN_SSUM: case FN_EXIST:
        case FN_PFACTORS: return Family::lookup;
        case FN_SMOOTH: case FN_SAVGOL: case FN_SPLINTERP: case FN_SPLSMOOTH: return Family::smoothing;
        case FN_JOIN: case FN_BIN: return Family::join_bin;
        // Numbers outside the families map to none, which both dispatchers turn into an error.
        default: return Family::none;
    }
}

}  // namespace

int size_array_function(int w) {
    FunctionCall call;
    if (function_call(w, call) != 0) return 1;
    EngineItem& item = engine_state.items[w];
    switch (family_of(call.fn)) {
        case Family::extremes: return size_extremes(call, item);
        case Family::shifts: return size_shift_or_fold(call, item);
        case Family::fourier: return size_fourier(call, item);
        case Family::calculus: return size_calculus(call, item);
        case Family::matrix: return size_matrix(call, item);
        case Family::lookup: return size_lookup(call, item);
        case Family::smoothing: return size_smoothing(call, item);
        case Family::join_bin: return size_join_bin(call, item);
        default: return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn));
    }
}

// The switch must cover the same families as size_array_function, or an item could be sized and
// then refused here.
int run_array_function(int w) {
    FunctionCall call;
    if (function_call(w, call) != 0) return 1;
    EngineItem& item = engine_state.items[w];
    switch (family_of(call.fn)) {
        case Family::extremes: return run_extremes(call, w, item);
        case Family::shifts: return run_shift_or_fold(call, item);
        case Family::fourier: return run_fourier(call, w, item);
        case Family::calculus: return run_calculus(call, w, item);
        case Family::matrix: return run_matrix(call, w, item);
        case Family::lookup: return run_lookup(call, w, item);
        case Family::smoothing: return run_smoothing(call, w, item);
        case Family::join_bin: return run_join_bin(call, w, item);
        default: return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn));
    }
}
