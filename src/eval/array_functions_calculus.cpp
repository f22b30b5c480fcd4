// INTEGRAL (running integral by spline or trapezoids), DERIV (first derivative by smoothing
// spline, spline under tension, Fritsch-Carlson cubic or Lagrange polynomial) and INTERP
// (spline, Fritsch-Carlson, linear or Lagrange interpolation). Called by the engine through
// size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "numeric/interpolation.h"
#include "numeric/smoothing_spline.h"
#include "numeric/splines.h"
#include "platform/int_conv.h"

#include <memory>
#include <vector>

namespace {

// The spline under tension's yp and w: written whole before they are read, so not cleared
// first (clearing them cost as much as the spline itself).
struct TensionWork {
    // A count below 1 gives empty arrays; casting a negative n directly would ask for an enormous
    // one.
    explicit TensionWork(int n)
        : yp(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n > 0 ? n : 0))),
          w(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n > 0 ? n : 0))) {}
    std::unique_ptr<double[]> yp, w;
};

// The spline-under-tension set-up of INTEGRAL and DERIV followed by the evaluation at x.
int tension_spline(const FunctionCall& call, const OperandView& x, const OperandView& y, int n, int ideriv,
                   double* out) {
    // Only the pointers are const here, so the spline routines can still write the elements. Both
    // arrays are released on each return path.
    const TensionWork t(n);
    const double s = miscellaneous.sptens;
    // The set-up fills yp and w, which the evaluation below reads, so the order is fixed and both
    // calls must get the same tension s. The table's own x values serve as evaluation points,
    // giving n results.
    const int code = dspl1a(s, x.data, y.data, n, t.yp.get(), t.w.get());
    if (code == spline_interrupted) return engine_interrupted();
    if (code == 1) return report_failure(call.fn, "independent variable is not monotonically increasing");
    if (code == 2) return report_failure(call.fn, "number of input points < 2");
    const int evaluated = dspl1b(s, x.data, y.data, n, ideriv, x.data, out, n, t.yp.get(), t.w.get());
    if (evaluated == spline_interrupted) return engine_interrupted();
    if (evaluated != 0)
        return report_failure(call.fn, "number of points to be evaluated < 1");
    return 0;
}

// The default keyword integrates the tension spline by passing -1 as ideriv, where DERIV passes 1
// for the slope.
int run_integral(const FunctionCall& call, const OperandView& x, const OperandView& y, int n, double* out) {
    std::string keyword;
    if (keyword_argument(call, 3, "3rd", "SMOOTH", keyword) != 0) return 1;
    if (y.count() != n) return engine_fail("INTEGRAL vectors have different lengths");
    if (keyword == "SMOOTH") return tension_spline(call, x, y, n, -1, out);
    if (keyword != "TRAPEZOID") return report_failure(call.fn, "invalid keyword");
    // An empty vector has to leave before the write to out[0].
    if (n < 1) return 0;
    out[0] = 0.0;
    // Each step adds the area of one trapezoid to the running total. For x = 0, 2, 3 and y = 1, 3,
    // 5 the results are 0, then 0.5 * 2 * 4 = 4, then 4 + 0.5 * 1 * 8 = 8.
    for (int k = 0; k < n - 1; ++k) out[k + 1] = out[k] + 0.5 * (x.data[k + 1] - x.data[k]) * (y.data[k + 1] + y.data[k]);
    return 0;
}

// The smoothing value of SMOOTH and DERIV('SMOOTH'): the tension times the spread of y.
double smoothing_value(const double* y, int n) {
    double sy = 0.0, syy = 0.0;
    for (int k = 0; k < n; ++k) {
        sy += y[k];
        syy += y[k] * y[k];
    }
    // The bracket is the sum of squared distances from the mean. For y = 1, 2, 3, sy is 6 and syy
    // is 14, so it gives 14 - 36 / 3 = 2, which is then multiplied by the tension.
    return miscellaneous.sptens * (syy - sy * sy / n);
}

int smoothed_derivative(const FunctionCall& call, const OperandView& x, const OperandView& y, int n, double* out) {
    // Equal weights (dy nullptr) and only the first derivatives wanted.
    ScratchReals w;
    if (make_scratch({&w}, smoothing_work_size(n)) != 0) return 1;
    // The fit leaves its result in w and dspln reads it from there, so w must stay untouched
    // between the two calls.
    int code = dsplft(x.data, y.data, nullptr, smoothing_value(y.data, n), n, w.get());
    if (code == spline_interrupted) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "error return from DSPLFT routine");
    code = dspln(x.data, n, w.get(), x.data, nullptr, out, nullptr, n);
    if (code == spline_interrupted) return engine_interrupted();
    if (code != 0) return report_failure(call.fn, "error return from DSPLN routine");
    return 0;
}

int lagrange_derivative(const FunctionCall& call, const OperandView& x, const OperandView& y, int n,
                        const std::string& keyword, double* out) {
    double value = 0.0;
    // The ninth character is the number of points, so "LAGRANGE5" gives 5. The caller must have
    // checked that the keyword has nine characters.
    if (ch_real8(keyword.substr(8, 1), value) != 0) return report_failure(call.fn, "invalid Lagrange interpolation number");
    const int np = saturated_int(value);
    // Even numbers and 1 are refused, so the window has a middle point with equally many
    // neighbours on both sides.
    if (np != 3 && np != 5 && np != 7 && np != 9)
        return engine_fail("DERIV function Lagrange interpolation must be 3, 5, 7, or 9 point");
    // The window of np points must fit inside the table.
    if (n < np) return engine_fail("DERIV function vectors too short for Lagrange interpolation");
    lagrange_deriv(x.data, x.data, y.data, out, n, n, np, 1);
    return 0;
}

int fc_values(const FunctionCall& call, const double* x, const double* y, int n, const double* xout, int m, int ideriv,
              double* out) {
    // The factor 4 is applied in 64 bits, because 4 * n overflows an int once n passes about 537
    // million.
    Work yp = work(n), coef = work(4 * static_cast<std::int64_t>(n));
    const int code = fcint(x, y, n, xout, out, m, yp.data(), coef.data(), ideriv);
    if (code == 1) return report_failure(call.fn, "independent variable not strictly increasing");
    if (code == 2) return report_failure(call.fn, "independent variable decreasing");
    return 0;
}

// Keywords must match in full. INTERP, the default, means the spline under tension here, and
// LAGRANGE needs its digit: the bare word, which the INTERP function accepts, is an invalid
// keyword for DERIV.
int run_deriv(const FunctionCall& call, const OperandView& x, const OperandView& y, int n, double* out) {
    std::string keyword;
    if (keyword_argument(call, 3, "3rd", "INTERP", keyword) != 0) return 1;
    // The routines below read n elements from both vectors, so the lengths must agree before one
    // of them is called.
    if (y.count() != n) return engine_fail("DERIV function vectors have different lengths");
    if (keyword == "SMOOTH") return smoothed_derivative(call, x, y, n, out);
    if (keyword == "INTERP") return tension_spline(call, x, y, n, 1, out);
    if (keyword == "FC") return fc_values(call, x.data, y.data, n, x.data, n, 1, out);
    if (keyword.size() == 9 && keyword.compare(0, 8, "LAGRANGE") == 0)
        return lagrange_derivative(call, x, y, n, keyword, out);
    return report_failure(call.fn, "invalid keyword");
}

int run_interp(const FunctionCall& call, const OperandView& x, const OperandView& y, int n, double* out) {
    std::string keyword;
    // The keyword is read first but matched last, so an unknown one is reported only after the
    // vectors have passed their checks.
    if (keyword_argument(call, 4, "4th", "SPLINE", keyword) != 0) return 1;
    OperandView xout;
    if (argument_view(call, 3, xout) != 0) return 1;
    int m = 0;
    if (routine_length(call, xout.nd == 0 ? std::int64_t{1} : xout.count(), m) != 0) return 1;
    // A scalar output point is treated as a vector of length 1 by pointing at the view's own
    // field, so xout has to stay alive until the interpolation is done.
    const double* xo = xout.nd == 0 ? &xout.scalar : xout.data;
    if (y.count() != n) return engine_fail("INTERP function vectors have different lengths");
    if (n < 2) return engine_fail("INTERP function independent vector length < 2");
    // Strict ascent is required: x = 1, 2, 2 is refused, which keeps every interval width above
    // zero.
    for (int k = 1; k < n; ++k)
        if (x.data[k - 1] >= x.data[k])
            return engine_fail("INTERP function independent vector not monotonically increasing");
    const bool linear = keyword == "LINEAR";
    // Output points may repeat for LINEAR only: 1, 2, 2, 3 passes there and is refused for the
    // other keywords. A single point skips the loop.
    for (int k = 1; k < m; ++k) {
        if (linear && xo[k - 1] > xo[k]) return engine_fail("INTERP function output independent vector not increasing");
        if (!linear && xo[k - 1] >= xo[k])
            return engine_fail("INTERP function output independent vector not monotonically increasing");
    }
    if (keyword == "SPLINE") {
        const TensionWork t(n);
        // One call does both the set-up and the evaluation, unlike the dspl1a and dspl1b pair in
        // tension_spline.
        const int code = dspl11(miscellaneous.sptens, x.data, y.data, n, xo, out, m, t.yp.get(), t.w.get());
        if (code == spline_interrupted) return engine_interrupted();
        if (code == 1) return report_failure(call.fn, "independent variable is not monotonically increasing");
        if (code == 2) return report_failure(call.fn, "number of input points < 2");
        if (code == 3) return report_failure(call.fn, "number of points to be evaluated < 1");
        return 0;
    }
    if (keyword == "FC") return fc_values(call, x.data, y.data, n, xo, m, 0, out);
    if (linear) {
        // sinter2 and sinter1 take y and the output before x, the reverse of fcint and dspl11.
        // These are all double pointers, so the compiler would not notice a swap.
        sinter2(y.data, out, x.data, xo, n, m);
        return 0;
    }
    if (keyword == "LAGRANGE") {
        sinter1(y.data, out, x.data, xo, n, m);
        return 0;
    }
    return report_failure(call.fn, "invalid keyword");
}

}  // namespace

// The result follows the points at which values are wanted: the third argument for INTERP, the
// first for INTEGRAL and DERIV. It is always one-dimensional, and a scalar gives a vector of one
// element rather than a scalar.
int size_calculus(const FunctionCall& call, EngineItem& item) {
    OperandView shape;
    if (argument_view(call, call.fn == FN_INTERP ? 3 : 1, shape) != 0) return 1;
    set_item_shape(item, {0, shape.nd == 0 ? 1 : shape.ext[1], 0, 0}, 1);
    return 0;
}

// Does the checks that the three functions share, then hands over x, y and the length n taken from
// x. Whether y has that length is left to each function, so that the message can name it.
int run_calculus(const FunctionCall& call, int w, EngineItem& item) {
    OperandView x, y;
    if (argument_view(call, 1, x) != 0 || argument_view(call, 2, y) != 0) return 1;
    if (x.nd == 0 || y.nd == 0)
        return engine_fail("the RPN code is invalid: " + array_function_name(call.fn) + " arguments");
    int n = 0;
    if (routine_length(call, x.count(), n) != 0) return 1;
    // The length was stored by size_calculus, so the item must have been sized before this point.
    double* out = result_array(w, item.lnwork);
    if (out == nullptr) return 1;
    switch (call.fn) {
        case FN_INTEGRAL: return run_integral(call, x, y, n, out);
        case FN_DERIV: return run_deriv(call, x, y, n, out);
        default: return run_interp(call, x, y, n, out);
    }
}
