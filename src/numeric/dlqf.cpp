// The damped least-squares engine dlqf and the packed Cholesky solver dssol. dlqf moves the
// fit parameters, evaluates the compiled model again for every trial and for every
// derivative, and ends with the error matrix, a final full step and the fit statistics.
// Called by FIT only; every message goes under "FIT".
#include "numeric/dlqf.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/worker_pool.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "mathlib/mathlib.h"
#include "numeric/compiled_expression.h"
#include "platform/fortran_format.h"
#include "store/numeric_table.h"
#include "store/pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace numeric {

namespace {

constexpr std::string_view routine = "FIT";

// Below this residual a least-squares fit is exact: the iteration ends at once.
constexpr double exact_residual = 1e-10;
// A point whose residual grows by this factor or more is rejected (step halving).
constexpr double rejection_ratio = 1.05;
// A Poisson point whose log-likelihood falls by more than this is rejected.
constexpr double likelihood_drop = 0.01;
// Thirteen halvings after one accepted point are allowed; the fourteenth fails.
constexpr double smallest_alpha = 0.0001;

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// ---- dssol ------------------------------------------------------------------------------

int dssol_failure(int number, int& key) {
    error_message(routine, "#" + integer_to_char(number) + " in DSSOL routine");
    key = 1;
    return 1;
}

}  // namespace

void dssol(double* a, double* b, int l, int m, int n, int& key) {
    key = 0;
    if (a[0] <= 0.0) {
        (void)dssol_failure(1, key);
        return;
    }
    if (m == 1) {
        b[0] /= a[0];
        return;
    }
    // Row starts of the packed upper triangle: (i, j), i <= j, 0-based, is a[row[i] + j - i].
    std::vector<std::ptrdiff_t> row(static_cast<std::size_t>(n));
    for (int i = 0, at = 0; i < n; at += n - i, ++i) row[static_cast<std::size_t>(i)] = at;
    auto at = [&](int i, int j) -> double& { return a[row[static_cast<std::size_t>(i)] + (j - i)]; };

    for (int i = 0; i < n; ++i) {
        double radicand = at(i, i);
        for (int k = 0; k < i; ++k) radicand -= at(k, i) * at(k, i);
        // A radicand that is not a number is no more usable than a negative one.
        if (!(radicand >= 0.0)) {
            (void)dssol_failure(2, key);
            return;
        }
        const double pivot = std::sqrt(radicand);
        if (pivot == 0.0) {
            (void)dssol_failure(3, key);
            return;
        }
        const double reciprocal = 1.0 / pivot;
        at(i, i) = reciprocal;
        for (int j = i + 1; j < n; ++j) {
            double element = at(i, j);
            for (int k = 0; k < i; ++k) element -= at(k, i) * at(k, j);
            at(i, j) = element * reciprocal;
        }
    }
    for (int column = 0; column < l; ++column) {
        double* x = b + static_cast<std::ptrdiff_t>(column) * errmat_rows;
        for (int i = 0; i < n; ++i) {
            double sum = x[i];
            for (int k = 0; k < i; ++k) sum -= at(k, i) * x[k];
            x[i] = sum * at(i, i);
        }
        for (int i = n - 1; i >= 0; --i) {
            double sum = x[i];
            for (int k = i + 1; k < n; ++k) sum -= at(i, k) * x[k];
            x[i] = sum * at(i, i);
        }
    }
}

namespace {

// ---- dlqf -------------------------------------------------------------------------------

enum class Verdict { accept, reject, repeat_pass, exact };

class Engine {
public:
    Engine(const CompiledExpression& model, const DlqfArrays& arrays, FitParameters& p, const DlqfSettings& settings,
           DlqfResults& results, ErrorMatrix& errmat)
        : model_(model), a_(arrays), p_(p), s_(settings), r_(results), errmat_(errmat),
          np_(fitcm1.nparam), n_(arrays.n), packed_(np_ * (np_ + 1) / 2) {}

    int run();

private:
    void write_parameters() const;
    [[nodiscard]] int evaluate(EvaluatedValue& value, bool model_values);
    [[nodiscard]] int check_model_values(EvaluatedValue& value);
    [[nodiscard]] int evaluation_failure(std::string_view text);
    [[nodiscard]] int evaluate_point();
    [[nodiscard]] int derivatives();
    [[nodiscard]] bool point_in_one_pass(bool with_model);
    [[nodiscard]] bool pass();
    Verdict decide();
    [[nodiscard]] int solve_step();
    void apply_step();
    [[nodiscard]] int finish();
    void release_model_values();
    void write_header() const;
    void write_iteration_line() const;
    void write_summary(double rms, double fi) const;

    const CompiledExpression& model_;
    const DlqfArrays& a_;
    FitParameters& p_;
    const DlqfSettings& s_;
    DlqfResults& r_;
    ErrorMatrix& errmat_;
    const int np_;
    const int n_;
    const int packed_;

    double lambda_ = 0.001;
    double alpha_ = 1.0;
    double xxp_ = 1e35;
    double xxd_ = -1e30;
    double xx_ = 0.0;
    double tt_ = 0.0;
    int nt_ = 1;
    bool iv_ = false;
    bool stepped_ = false;  // a step has been solved, so a rejected point can be retried
    int nonzero_ = 0;
    FitParameters v_{};
    FitParameters pp_{};
    FitParameters vp_{};
    EvaluatedValue f_;  // the model values at the current point
};

void Engine::write_parameters() const {
    for (int i = 0; i < np_; ++i) set_scalar_variable(fitcm1.iparam[static_cast<std::size_t>(i + 1)], p_[static_cast<std::size_t>(i)]);
}

int Engine::evaluation_failure(std::string_view text) {
    error_message(routine, std::string(text) + ": DLQF routine");
    if (miscellaneous.trap) lok_e_untrap();
    return 1;
}

// One evaluation of the model. The result must be a vector of at least n values; the
// Poisson fit also needs every model value positive (it takes their logarithms).
int Engine::evaluate(EvaluatedValue& value, bool model_values) {
    if (model_.evaluate(value) != 0) {
        // A blank message means the failing routine has reported it already.
        if (experr.errmes.lensig() == 0) return 1;
        (void)evaluation_failure(experr.errmes.trimmed());
        if (experr.errptr > 0) {
            rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::clamp(experr.lexpbuf, 0, max_expression_length))));
            rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(std::min(experr.errptr, max_expression_length))));
        }
        return 1;
    }
    if (value.nd != 1 || value.n1 < n_) {
        release(value);
        value = EvaluatedValue{};
        return evaluation_failure("expression must result in a vector of at least " + integer_to_char(n_) + " values");
    }
    return model_values ? check_model_values(value) : 0;
}

// The Poisson fit needs every model value positive (it takes their logarithms).
int Engine::check_model_values(EvaluatedValue& value) {
    if (!s_.poisson) return 0;
    const double* f = r8_ptr(value.address);
    for (int l = 0; l < n_; ++l) {
        if (!(f[l] > 0.0) || !std::isfinite(f[l])) {
            release(value);
            value = EvaluatedValue{};
            return evaluation_failure("model value <= 0 in Poisson fit");
        }
    }
    return 0;
}

void Engine::release_model_values() {
    release(f_);
    f_ = EvaluatedValue{};
}

// The model and its derivatives at the current point. After the first point, the model
// values are written into the array of the point before, in the same pass as the derivatives.
int Engine::evaluate_point() {
    write_parameters();
    if (f_.address != 0 && point_in_one_pass(true)) return check_model_values(f_);
    release_model_values();
    if (evaluate(f_, true) != 0) return 1;
    return derivatives();
}

// The values a central difference moves a parameter p to, down and up by the relative
// increment eps (by 1 when p is 0), and the span between them.
struct Shift {
    double lower, upper, span;
};
Shift shift_of(double p, double eps) {
    if (p == 0.0) return {-1.0, 1.0, 2.0};
    return {p * (1.0 - eps), p * (1.0 + eps), 2.0 * eps * p};
}

// Central differences: parameter j is moved down and up (shift_of) while the others stay at
// the point. The 2*np evaluations run as one
// pass of variants of the model where the evaluator can (every value as a single evaluation
// gives it), else one after the other.
int Engine::derivatives() {
    if (point_in_one_pass(false)) return 0;
    for (int j = 0; j < np_; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        const int index = fitcm1.iparam[uj + 1];
        const double pj = p_[uj];
        const Shift shift = shift_of(pj, s_.eps);
        EvaluatedValue lower;
        EvaluatedValue upper;
        set_scalar_variable(index, shift.lower);
        if (evaluate(lower, false) != 0) return 1;
        set_scalar_variable(index, shift.upper);
        if (evaluate(upper, false) != 0) {
            release(lower);
            return 1;
        }
        set_scalar_variable(index, pj);
        const double span = shift.span;
        const double* lo = r8_ptr(lower.address);
        const double* hi = r8_ptr(upper.address);
        double* d = r8_ptr(a_.d);
        for (int l = 0; l < n_; ++l) d[static_cast<std::ptrdiff_t>(l) * np_ + j] = (hi[l] - lo[l]) / span;
        release(upper);
        release(lower);
    }
    return 0;
}

// The sums of one pass over the data: the residual, the gradient v and the packed normal
// matrix c, each summed point after point in the order of the points. They are kept in local
// accumulators (in registers when the number of parameters is a constant NP), not in the pool
// arrays that the data come from, which the compiler would have to read and write back at
// every point. The interrupt flag is read once for every stretch of points.
template <int NP, bool poisson>
bool sum_points(int n, int np_any, const double* y, const double* w, const double* f, const double* d,
                double& xx_out, double* v_out, double* c_out) {
    constexpr int stretch = 4096;
    constexpr std::size_t nv = NP > 0 ? NP : max_fit_parameters;
    const int np = NP > 0 ? NP : np_any;
    std::array<double, nv> v{};
    std::array<double, nv*(nv + 1) / 2> c{};
    double xx = 0.0;
    for (int start = 0; start < n; start += stretch) {
        if (interrupted()) return false;
        const int end = std::min(n, start + stretch);
        for (int l = start; l < end; ++l) {
            const double* dl = d + static_cast<std::ptrdiff_t>(l) * np;
            double scale = 0.0;     // factor of d(i)*d(j) in c
            double gradient = 0.0;  // factor of d(j) in v
            if constexpr (poisson) {
                xx += y[l] * std::log(f[l]) - f[l];
                scale = y[l] / (f[l] * f[l]);
                gradient = y[l] / f[l] - 1.0;
            } else {
                const double dy = y[l] - f[l];
                xx += w[l] * dy * dy;
                scale = w[l];
                gradient = w[l] * dy;
            }
            std::size_t k = 0;
            for (int j = 0; j < np; ++j) {
                const double dj = dl[j] * scale;
                v[static_cast<std::size_t>(j)] += gradient * dl[j];
                for (int i = j; i < np; ++i) c[k++] += dj * dl[i];
            }
        }
    }
    xx_out = xx;
    std::copy_n(v.begin(), np, v_out);
    std::copy_n(c.begin(), np * (np + 1) / 2, c_out);
    return true;
}

// The 2*np derivative evaluations, and with_model the model at the point as well (into the
// array of f_), as one run of variants of the model: every value the bits of its own
// evaluation. False when the evaluator cannot run the model so.
bool Engine::point_in_one_pass(bool with_model) {
    std::array<ExcalxVariant, 2 * max_fit_parameters + 1> variants;
    FitParameters span{};
    const std::size_t at = with_model ? 1 : 0;  // variant of the lower value of parameter 1
    variants[0] = {};                          // no scalar changed: the model at the point
    for (int j = 0; j < np_; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        const int index = fitcm1.iparam[uj + 1];
        const Shift shift = shift_of(p_[uj], s_.eps);
        variants[at + 2 * uj] = {index, shift.lower};
        variants[at + 2 * uj + 1] = {index, shift.upper};
        span[uj] = shift.span;
    }
    double* d = r8_ptr(a_.d);
    double* model = with_model ? r8_ptr(f_.address) : nullptr;
    const std::int64_t model_count = f_.n1;
    const int np = np_;
    const int n = n_;
    // The tasks write the derivatives side by side: fresh pages are brought in first, each
    // by one thread, not cleared by every thread that reaches one (present pages cost a byte).
    worker_pool::first_touch(d, static_cast<std::size_t>(n) * static_cast<std::size_t>(np) * sizeof(double));
    return excalx_variants(std::span(variants.data(), at + static_cast<std::size_t>(2 * np)),
                           [&](std::int64_t first, int count, std::span<const double* const> values) {
                               if (model != nullptr) {
                                   const auto whole = static_cast<std::size_t>(std::clamp<std::int64_t>(model_count - first, 0, count));
                                   std::copy_n(values[0], whole, model + first);
                               }
                               const auto last = static_cast<int>(std::clamp<std::int64_t>(n - first, 0, count));
                               for (int j = 0; j < np; ++j) {
                                   const auto uj = static_cast<std::size_t>(j);
                                   const double* lo = values[at + 2 * uj];
                                   const double* hi = values[at + 2 * uj + 1];
                                   double* dj = d + first * np + j;
                                   for (int l = 0; l < last; ++l) dj[static_cast<std::ptrdiff_t>(l) * np] = (hi[l] - lo[l]) / span[uj];
                               }
                           });
}

// sum_points for np parameters: a few parameters have a loop of their own.
template <bool poisson>
bool sums_for(int np, int n, const double* y, const double* w, const double* f, const double* d, double& xx,
              double* v, double* c) {
    switch (np) {
        case 1: return sum_points<1, poisson>(n, np, y, w, f, d, xx, v, c);
        case 2: return sum_points<2, poisson>(n, np, y, w, f, d, xx, v, c);
        case 3: return sum_points<3, poisson>(n, np, y, w, f, d, xx, v, c);
        case 4: return sum_points<4, poisson>(n, np, y, w, f, d, xx, v, c);
        default: return sum_points<0, poisson>(n, np, y, w, f, d, xx, v, c);
    }
}

// Sums the residual, the gradient v and the normal matrix c over the data. False when the
// interrupt flag stopped it.
bool Engine::pass() {
    std::fill(v_.begin(), v_.end(), 0.0);
    double* c = r8_ptr(a_.c);
    std::fill(c, c + packed_, 0.0);
    const double* y = r8_ptr(a_.y);
    const double* w = r8_ptr(a_.w);
    const double* f = r8_ptr(f_.address);
    const double* d = r8_ptr(a_.d);
    double xx = 0.0;
    const bool whole = s_.poisson ? sums_for<true>(np_, n_, y, w, f, d, xx, v_.data(), c)
                       : sums_for<false>(np_, n_, y, w, f, d, xx, v_.data(), c);
    if (!whole) return false;
    if (s_.marquardt && !s_.poisson) {
        for (int j = 0, k = 0; j < np_; k += np_ - j, ++j) c[k] *= 1.0 + lambda_;
    }
    xx_ = xx;
    return true;
}

Verdict Engine::decide() {
    // A residual that is not a number must never be accepted: it would carry NaN into the
    // parameters. Once a step exists the point is retried with half the step.
    if (!std::isfinite(xx_)) return Verdict::reject;
    if (s_.poisson) {
        if (xx_ - xxd_ < -likelihood_drop) return Verdict::reject;
        xxd_ = xx_;
        alpha_ = 1.0;
        return Verdict::accept;
    }
    if (xx_ <= exact_residual) return Verdict::exact;
    if (!s_.marquardt) {
        if (xx_ / xxp_ >= rejection_ratio) return Verdict::reject;
        xxp_ = xx_;
        alpha_ = 1.0;
        return Verdict::accept;
    }
    if (xx_ > xxp_) {
        lambda_ *= 10.0;
        xxp_ = xx_;
        return Verdict::repeat_pass;
    }
    lambda_ /= 10.0;
    xxp_ = xx_;
    return Verdict::accept;
}

// The Gauss-Newton step from the accepted point: v becomes the step. 0, or 1 after the
// report; after an interrupt it returns 0 at once and run() stops.
int Engine::solve_step() {
    int key = 0;
    dssol(r8_ptr(a_.c), v_.data(), 1, packed_, np_, key);
    pp_ = p_;
    vp_ = v_;
    if (interrupted()) return 0;
    if (key == 1) {
        error_message(routine, "linear equations fail due to ill-conditioning");
        if (miscellaneous.trap) lok_e_untrap();
        return 1;
    }
    stepped_ = true;
    ++nt_;
    return 0;
}

void Engine::apply_step() {
    tt_ = 0.0;
    for (int i = 0; i < np_; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        p_[ui] = pp_[ui] + alpha_ * vp_[ui];
        v_[ui] = vp_[ui];
        const double relative = p_[ui] == 0.0 ? std::fabs(vp_[ui]) : std::fabs(vp_[ui] / p_[ui]);
        tt_ = std::max(tt_, relative);
    }
    if (tt_ < s_.eps && alpha_ == 1.0) iv_ = true;
}

int Engine::run() {
    orvanda_dlqf.psave = p_;
    if (s_.output) write_header();
    nonzero_ = n_;
    if (!s_.zeros) {
        const double* w = r8_ptr(a_.w);
        nonzero_ = static_cast<int>(std::count_if(w, w + n_, [](double x) { return x != 0.0; }));
    }
    r_.nfree = (s_.zeros ? n_ : nonzero_) - np_;
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(routine, "arithmetic exception during evaluation: DLQF routine");
        put_sysmsg(0);
        return 1;
    }
    for (;;) {
        if (evaluate_point() != 0) return 1;
        Verdict verdict = Verdict::repeat_pass;
        while (verdict == Verdict::repeat_pass) {
            if (!pass()) return 0;
            if (s_.output) write_iteration_line();
            verdict = decide();
        }
        if (verdict == Verdict::exact) {
            iv_ = true;
            break;
        }
        if (verdict == Verdict::reject) {
            if (!stepped_) {
                // No step to halve yet: the start point itself gives no usable residual.
                return evaluation_failure("the residual at the start values is too large or not a number");
            }
            alpha_ /= 2.0;
            if (alpha_ < smallest_alpha) {
                error_message(routine, "linear equations fail due to ill-conditioning: alpha < 0.0001: DLQF routine");
                if (miscellaneous.trap) lok_e_untrap();
                return 1;
            }
            apply_step();
            continue;
        }
        orvanda_dlqf.psave = p_;
        if (iv_) break;
        if (nt_ >= s_.ntmax) {
            iv_ = true;
            break;
        }
        if (nt_ >= s_.ni) break;
        if (solve_step() != 0) return 1;
        if (interrupted()) return 0;
        apply_step();
    }
    return finish();
}

int Engine::finish() {
    for (int j = 0; j < np_; ++j)
        for (int i = 0; i < np_; ++i) errmat_[static_cast<std::size_t>(j * errmat_rows + i)] = i == j ? 1.0 : 0.0;
    int key = 0;
    dssol(r8_ptr(a_.c), errmat_.data(), np_, packed_, np_, key);
    if (interrupted()) return 0;
    if (key == 1) {
        error_message(routine, "linear equations fail due to ill-conditioning");
        if (miscellaneous.trap) lok_e_untrap();
        return 1;
    }
    auto em = [&](int i, int j) { return errmat_[static_cast<std::size_t>(j * errmat_rows + i)]; };
    FitParameters step{};
    for (int i = 0; i < np_; ++i)
        for (int j = 0; j < np_; ++j) step[static_cast<std::size_t>(i)] += em(i, j) * v_[static_cast<std::size_t>(j)];
    double* e1 = r8_ptr(a_.e1);
    for (int i = 0; i < np_; ++i) {
        p_[static_cast<std::size_t>(i)] += step[static_cast<std::size_t>(i)];
        e1[i] = std::sqrt(em(i, i));
    }
    write_parameters();
    orvanda_dlqf.psave = p_;
    release_model_values();
    if (evaluate(f_, true) != 0) return 1;

    const double* y = r8_ptr(a_.y);
    const double* w = r8_ptr(a_.w);
    const double* f = r8_ptr(f_.address);
    double* yf = r8_ptr(a_.yf);
    std::copy(f, f + n_, yf);
    release_model_values();
    double chi2 = 0.0;
    for (int l = 0; l < n_; ++l) {
        if (s_.poisson) {
            chi2 += 2.0 * (yf[l] - y[l]);
            if (y[l] != 0.0) chi2 += 2.0 * y[l] * std::log(y[l] / yf[l]);
        } else {
            const double dy = y[l] - yf[l];
            chi2 += w[l] * dy * dy;
        }
    }
    // With no degrees of freedom left, chi2/nfree and e2 stay as IEEE gives them (Inf, NaN).
    const double fi = chi2 / r_.nfree;
    double* e2 = r8_ptr(a_.e2);
    for (int i = 0; i < np_; ++i) e2[i] = e1[i] * std::sqrt(fi);
    const double rms = std::sqrt(chi2 / n_);
    r_.chi2 = chi2;
    r_.cl = 100.0 * mathlib::chisq(chi2, r_.nfree);
    if (r_.nfree <= 0)
        warning_message(routine,
                        "number of degrees of freedom <= 0: E2 and CHISQ/(degrees of freedom) are undefined");
    if (s_.output) write_summary(rms, fi);
    if (iv_) return 0;
    error_message(routine, "more than " + integer_to_char(s_.ni) + " iterations needed for convergence");
    return 1;
}

// ---- listings -----------------------------------------------------------------------------

void Engine::write_header() const {
    std::string line = " Iter&";
    line.resize(10, ' ');
    for (int i = 0; i < std::min(np_, 4); ++i) line += "  " + fit_parameter_name(i, 9);
    line += s_.marquardt ? " Residual    Lambda   " : " Residual    Step Size";
    rite(line);
}

void Engine::write_iteration_line() const {
    std::vector<recio::OutItem> items;
    items.emplace_back(nt_);
    for (int i = 0; i < std::min(np_, 4); ++i) items.emplace_back(p_[static_cast<std::size_t>(i)]);
    items.emplace_back(xx_);
    items.emplace_back(s_.marquardt ? lambda_ : alpha_);
    std::string line;
    std::string error;
    if (recio::format_to_text("('  ',I4,2X,1P,6G11.3)", items, 132, line, error) != 0) return;
    rite(line);
}

void Engine::write_summary(double rms, double fi) const {
    rite(" number of degrees of freedom = " + integer_to_char(r_.nfree));
    if (!s_.zeros) rite(" number of zero weights = " + integer_to_char(n_ - nonzero_));
    rite(" total CHISQ = " + real8_to_char(r_.chi2));
    rite(" sqrt( CHISQ/point ) = " + real8_to_char(rms));
    rite(" CHISQ/(degrees of freedom) = " + real8_to_char(fi));
    rite(" confidence level = " + real8_to_char(r_.cl) + "%");
}

}  // namespace

std::string fit_parameter_name(int i, std::size_t width) {
    const numeric_variable_entry& e = numeric_entry(fitcm1.iparam[static_cast<std::size_t>(i + 1)]);
    const auto length = static_cast<std::size_t>(std::clamp(e.name_length, 0, max_name_length));
    std::string name(e.name.view().substr(0, std::min(length, width)));
    name.resize(width, ' ');
    return name;
}

int dlqf(const CompiledExpression& model, const DlqfArrays& arrays, FitParameters& p, const DlqfSettings& settings,
         DlqfResults& results, ErrorMatrix& errmat) {
    Engine engine(model, arrays, p, settings, results, errmat);
    return engine.run();
}

}  // namespace numeric
