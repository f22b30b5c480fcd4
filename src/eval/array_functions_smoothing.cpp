// SMOOTH (a smoothing spline evaluated at new abscissas), SAVGOL (Savitzky-Golay filter),
// SPLINTERP and SPLSMOOTH (points along an interpolating or smoothing parametric curve).
// Called by the engine through size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "interp/settings.h"
#include "numeric/savgol.h"
#include "numeric/smoothing_spline.h"
#include "numeric/splines.h"

#include <vector>

namespace {

// The order is strict: two equal neighbours fail. A single value passes, as there is no pair to
// compare.
bool increasing(const double* v, std::int64_t n) {
    for (std::int64_t k = 1; k < n; ++k)
        if (v[k - 1] >= v[k]) return false;
    return true;
}

// The weights: the argument at position 4 when given (of length n, read in place), else
// nullptr, which the routines take as all ones.
int weights(const FunctionCall& call, int n, const char* message, const double*& dy) {
    dy = nullptr;
    if (call.narg < 4) return 0;
    OperandView v;
    if (argument_view(call, 4, v) != 0) return 1;
    if (v.nd == 0 || v.count() != n) return engine_fail(message);
    dy = v.data;
    return 0;
}

int run_smooth(const FunctionCall& call, int w) {
    OperandView x, y, xout;
    if (argument_view(call, 1, x) != 0 || argument_view(call, 2, y) != 0 || argument_view(call, 3, xout) != 0) return 1;
    int n = 0, m = 0;
    if (routine_length(call, x.count(), n) != 0 || routine_length(call, xout.count(), m) != 0) return 1;
    // A scalar abscissa has its value in the view itself, so its address serves as an array of one
    // element; xout must therefore live as long as xo is used.
    const double* xo = xout.nd == 0 ? &xout.scalar : xout.data;
    if (y.count() != n) return engine_fail("SMOOTH function vectors have different lengths");
    // A fit needs at least two points; testing it here also comes before the first read of x.data.
    if (n < 2) return engine_fail("SMOOTH function independent vector length < 2");
    if (!increasing(x.data, n)) return engine_fail("SMOOTH function independent vector is not monotonically increasing");
    if (!increasing(xo, m)) return engine_fail("SMOOTH function output independent vector is not monotonically increasing");
    // Both vectors are known to be increasing by now, so comparing their end points covers every
    // value between them.
    if (xo[0] < x.data[0] || xo[m - 1] > x.data[n - 1])
        return engine_fail("SMOOTH function output independent vector has values outside range of input inde");
    const double* dy = nullptr;
    if (weights(call, n, "SMOOTH function vectors have different lengths", dy) != 0) return 1;
    double sy = 0.0, syy = 0.0;
    for (int k = 0; k < n; ++k) {
        sy += y.data[k];
        syy += y.data[k] * y.data[k];
    }
    // The smoothing parameter is sptens times the sum of squared deviations of y from its mean, so
    // it follows the scale of the data. For y = 1, 2, 3 the sums are 6 and 14, the deviation sum
    // is 14 - 36 / 3 = 2, and sptens = 0.5 gives s = 1. The weights do not enter it.
    const double s = miscellaneous.sptens * (syy - sy * sy / n);
    double* out = result_array(w, m);
    if (out == nullptr) return 1;
    // Only the values are wanted: no room for the derivatives.
    ScratchReals coefficients;
    if (make_scratch({&coefficients}, smoothing_work_size(n)) != 0) return 1;
    // The fit leaves its coefficients in the scratch array, which dspln then reads to evaluate the
    // spline at xo, so the second call depends on the success of the first.
    int code = dsplft(x.data, y.data, dy, s, n, coefficients.get());
    // The interrupt code is tested before the general one; otherwise a key press would be reported
    // as an error of the routine.
    if (code == spline_interrupted) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "error return from DSPLFT routine");
    code = dspln(x.data, n, coefficients.get(), xo, out, nullptr, nullptr, m);
    if (code == spline_interrupted) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "error return from DSPLN routine");
    return 0;
}

int run_savgol(const FunctionCall& call, int w) {
    OperandView order_view, np_view, y;
    if (argument_view(call, 1, order_view) != 0 || argument_view(call, 2, np_view) != 0 || argument_view(call, 3, y) != 0)
        return 1;
    int order = 0;
    int np = 0;
    std::string refusal;
    if (count_argument(call, 1, order_view, order, refusal) != 0 || count_argument(call, 2, np_view, np, refusal) != 0)
        return engine_fail(refusal);
    // The order is checked before the result array is asked for, so a refused order takes no room.
    if (order != 2 && order != 4) return engine_fail("SAVGOL function order must be 2 or 4");
    int n = 0;
    if (routine_length(call, y.count(), n) != 0) return 1;
    if (y.nd == 0 || n < 2) return engine_fail("SAVGOL function input vector length < 2");
    double* out = result_array(w, n);
    if (out == nullptr) return 1;
    // A window longer than the data is refused before its coefficients are given room.
    if (np > n) return report_failure(call.fn, "not enough data input to SAVGOLX routine");
    Work c = work(np);
    // A window below 1 is given code 2 directly and savgolx is not called, so it ends in the same
    // message as an error return of the routine.
    const int code = np < 1 ? 2 : savgolx(y.data, out, n, order, c.data(), np);
    if (code == 1) return report_failure(call.fn, "not enough data input to SAVGOLX routine");
    if (code == 2) return report_failure(call.fn, "error return from SAVGOLX routine");
    return 0;
}

int curve_points(const FunctionCall& call, int w, const OperandView& x, const OperandView& y, int m) {
    int n = 0;
    if (routine_length(call, x.count(), n) != 0) return 1;
    // The m abscissas come first and the m ordinates follow from out + m, which makes the two
    // columns of the m by 2 result. The cast widens m before doubling, so that a large count
    // cannot overflow int.
    double* out = result_array(w, 2 * static_cast<std::int64_t>(m));
    if (out == nullptr) return 1;
    if (call.fn == FN_SPLINTERP) {
        // Three work arrays follow the number of data points, while w2 follows the number of curve
        // points.
        Work w1 = work(n), w2 = work(m), w3 = work(n), w4 = work(n);
        const int code = dsplxy(miscellaneous.sptens, x.data, y.data, n, out, out + m, m, w1.data(), w2.data(),
                                w3.data(), w4.data());
        if (code == spline_interrupted) return engine_interrupted();
        if (code != 0)
            return report_failure(call.fn, "error return from DSPLXY routine");
        return 0;
    }
    const double* dy = nullptr;
    // Weights are read only on this path; SPLINTERP has returned above and does not look at a
    // fourth argument.
    if (weights(call, n, "SPLSMOOTH function vectors have different lengths", dy) != 0) return 1;
    ScratchReals w1, w2, w3;
    if (make_scratch({&w1}, n) != 0 || make_scratch({&w2}, smoothing_work_size(n)) != 0 || make_scratch({&w3}, m) != 0)
        return 1;
    // Here sptens goes to the routine as it is, unlike in run_smooth, where it is first multiplied
    // by the spread of y.
    const int code = dspxys(miscellaneous.sptens, x.data, y.data, dy, n, out, out + m, m, w1.get(), w2.get(), w3.get(),
                            nullptr, nullptr);
    if (code == spline_interrupted) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "error return from DSPXYS routine");
    return 0;
}

int run_curve(const FunctionCall& call, int w, const EngineItem& item) {
    OperandView x, y;
    if (argument_view(call, 1, x) != 0 || argument_view(call, 2, y) != 0) return 1;
    if (x.nd == 0 || y.nd == 0 || y.count() != x.count())
        return engine_fail("SPLINTERP function vectors have different lengths");
    if (x.count() < 2) return engine_fail("SPLINTERP function independent vector length < 2");
    // The number of curve points is taken from the shape that size_smoothing stored; it was an int
    // there, so the narrowing loses nothing.
    return curve_points(call, w, x, y, static_cast<int>(item.idwork[1]));
}

}  // namespace

int size_smoothing(const FunctionCall& call, EngineItem& item) {
    OperandView third;
    if (argument_view(call, 3, third) != 0) return 1;
    if (call.fn == FN_SMOOTH || call.fn == FN_SAVGOL) {
        // The third argument fixes the length: the output abscissas for SMOOTH, the data for
        // SAVGOL. A scalar counts as one element.
        set_item_shape(item, {0, third.nd == 0 ? 1 : third.ext[1], 0, 0}, 1);
        return 0;
    }
    // No count of curve points below 1 reaches the allocator.
    int m = 0;
    std::string refusal;
    if (count_argument(call, 3, third, m, refusal) != 0) return size_refused(item, 2, refusal);
    // For a count below 1 provisional_shape decides: a nonzero answer is reported as the routine's
    // error, and zero ends the sizing without the m by 2 shape.
    if (m < 1 && provisional_shape(item, 2) != 0)
        return report_failure(call.fn, call.fn == FN_SPLINTERP ? "error return from DSPLXY routine"
                                                               : "error return from DSPXYS routine");
    if (m < 1) return 0;
    set_item_shape(item, {0, m, 2, 0}, 2);
    return 0;
}

int run_smoothing(const FunctionCall& call, int w, EngineItem& item) {
    switch (call.fn) {
        case FN_SMOOTH: return run_smooth(call, w);
        case FN_SAVGOL: return run_savgol(call, w);
        // SPLINTERP and SPLSMOOTH share run_curve for their checks; curve_points then chooses the
        // routine by call.fn.
        default: return run_curve(call, w, item);
    }
}
