// The minimiser's methods over a set of varied parameters: the function call with its
// counters, the parameter transformation of limited parameters, first derivatives with
// self-adjusting steps, the parabolic line search, MIGRAD (variable metric, switching
// between the two rank-two updates), HESSE (second derivatives) with the forcing of a matrix
// to positive-definite, and SIMPLEX. Called by the command loop, MINOS and MNCONTOUR.
#include "platform/minuit/minuit_internal.h"

#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace minuit {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Factors held as four-byte reals: the steps of the reference runs are those of these exact
// values (0.1F is 0.100000001490116...), not of the decimal ones.
constexpr double tenth = static_cast<double>(0.1F);
constexpr double fifth = static_cast<double>(0.2F);
constexpr double line_tolerance = static_cast<double>(0.05F);
constexpr double twentieth = line_tolerance;
constexpr double fiftieth = static_cast<double>(0.02F);
constexpr double three_tenths = static_cast<double>(0.3F);
constexpr double thousandth = static_cast<double>(0.001F);

// The relative accuracy of a function value (SET EPS).
double value_accuracy() { return minuit_state.eps; }
// The smallest relative change of a parameter whose effect on the function stands above that
// accuracy: 2 sqrt(eps).
double relative_step() { return minuit_state.root_eps; }

double eval(const Subspace& s, const Vector& x) { return call_fcn(s.point(x)); }

Vector along(const Vector& x, double a, const Vector& d) {
    Vector y = x;
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += a * d[i];
    return y;
}

double dot(const Vector& a, const Vector& b) { return std::inner_product(a.begin(), a.end(), b.begin(), 0.0); }

Vector times(const Matrix& w, const Vector& x) {
    const std::size_t n = x.size();
    Vector y(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) y[i] += w[i * n + j] * x[j];
    return y;
}

bool limited(const Subspace& s, std::size_t i) { return minuit_state.par[static_cast<std::size_t>(s.index[i])].limited; }

// The calls a method may still make: those of the running command since it began.
struct CallBudget {
    int first_call = minuit_state.command_calls;
    [[nodiscard]] int used() const { return minuit_state.command_calls - first_call; }
};

// ---- first derivatives

// The function at x with parameter i moved by +step, then by -step; x[i] is put back.
struct EitherSide {
    double plus;
    double minus;
};

EitherSide values_either_side(const Subspace& s, Vector& x, std::size_t i, double step) {
    const double centre = x[i];
    x[i] = centre + step;
    const double plus = eval(s, x);
    x[i] = centre - step;
    const double minus = eval(s, x);
    x[i] = centre;
    return {plus, minus};
}

// How hard each strategy works at a derivative: the most rounds, and the relative change of
// the step or of the derivative below which it has settled.
struct DerivativeRounds {
    int cycles;
    double step_tolerance;
    double gradient_tolerance;
};

DerivativeRounds derivative_rounds() {
    switch (minuit_state.strategy) {
        case 0: return {2, 0.5, tenth};
        case 1: return {3, three_tenths, twentieth};
        default: return {5, tenth, fiftieth};
    }
}

// The step at which the rounding error of the two values (noise) and the error from the
// curvature spoil a central difference alike; curvature_floor keeps it finite where the
// function does not curve.
double balanced_step(double noise, double second, double curvature_floor) {
    return std::sqrt(noise / (std::abs(second) + curvature_floor));
}

// The least second derivative a step is balanced against: the relative step, more where the
// function is steep.
double curvature_floor(double first) { return relative_step() + std::abs(first * relative_step()); }

// The next step for the derivatives of parameter i: the balanced one, at least a tenth of the
// last step and at most ten times it, at most half a radian for a limited parameter, and
// never below the smallest step that moves x[i] at all.
double next_derivative_step(const Subspace& s, const Vector& x, std::size_t i, const Derivatives& d, double noise,
                            double floor_of_curvature, double step_floor) {
    const double balanced = balanced_step(noise, d.second[i], floor_of_curvature);
    double step = std::max(balanced, std::abs(tenth * d.step[i]));
    if (limited(s, i) && step > 0.5) step = 0.5;
    step = std::min(step, 10.0 * std::abs(d.step[i]));
    return std::max(step, std::max(step_floor, 8.0 * std::abs(relative_step() * x[i])));
}

// Central differences at x (value f), with the second derivatives beside them; each
// parameter's step is set again from the last second derivative until the step or the
// derivative settles (MIGRAD's derivatives, between its line searches). The quad run's
// first calls show it: X moved by 0.001 (a tenth of the step given), then by 0.00316. The
// derivative settles when it changes little from the one before, also from the one the last
// point left, for a parameter's very first measurement the one its definition implies
// (negmid3: WB's derivative, 0 at the start, is far from it and measured again with the step
// its curvature asks for, and MIGRAD's first search along it goes as far as MINUIT's).
void first_derivatives(const Subspace& s, Vector& x, double f, Derivatives& d) {
    const MinuitState& st = minuit_state;
    const double noise = 8.0 * relative_step() * (std::abs(f) + st.up);
    // Below the relative floor a step only needs a square that does not underflow: a fixed
    // floor (8 eps^2, about 6E-30) would be wider than a minimum near 0 of a steep function
    // and round its derivative to 0 (1E150*P1**2 would stop at -2E-46, its F still 4E58).
    const double step_floor = std::sqrt(std::numeric_limits<double>::min());
    const DerivativeRounds rounds = derivative_rounds();
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Set by the derivative the last command or step left, not the one measured here.
        const double floor_of_curvature = curvature_floor(d.first[i]);
        double last_step = 0.0;
        const bool measured_before = i >= d.measured.size() || d.measured[i];
        if (i < d.measured.size()) d.measured[i] = true;
        bool retaken = false;
        for (int cycle = 0; cycle < rounds.cycles + (retaken ? 1 : 0); ++cycle) {
            const double step = next_derivative_step(s, x, i, d, noise, floor_of_curvature, step_floor);
            if (!std::isfinite(step)) break;
            if (std::abs((step - last_step) / step) < rounds.step_tolerance) break;
            d.step[i] = std::copysign(step, d.step[i]);
            last_step = step;
            const EitherSide v = values_either_side(s, x, i, step);
            const double previous = d.first[i];
            d.first[i] = (v.plus - v.minus) / (2.0 * step);
            d.second[i] = (v.plus + v.minus - 2.0 * f) / (step * step);
            // A derivative that vanishes where the function curves up: the point came nearer
            // the minimum than a tenth of the last step, and both values round alike. Taken
            // once more with the step the curvature asks for, not held to a tenth of the last
            // (1E150*P1**2 would else stop far from 0 with a derivative of 0).
            if (d.first[i] == 0.0 && previous != 0.0 && measured_before && d.second[i] > 0.0 && !retaken) {
                const double balanced = balanced_step(noise, d.second[i], floor_of_curvature);
                if (balanced < tenth * step) {
                    retaken = true;
                    d.step[i] = std::copysign(balanced, d.step[i]);
                    continue;
                }
            }
            // The first round of a parameter's first measurement settles against the derivative
            // its definition implies (2 UP over its step).
            if (std::abs(previous - d.first[i]) / (std::abs(d.first[i]) + noise / step) < rounds.gradient_tolerance)
                break;
        }
    }
}

// The first derivatives again with smaller steps, once HESSE knows the second derivatives:
// each step a fifth of the last until the derivative changes by less than five per cent,
// by less than the rounding of the two values, or changes more than the round before.
void refine_first_derivatives(const Subspace& s, Vector& x, double f, Derivatives& d) {
    const MinuitState& st = minuit_state;
    const int cycles = st.strategy <= 0 ? 1 : (st.strategy == 1 ? 2 : 6);
    const double noise = 4.0 * relative_step() * (std::abs(f) + st.up);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double min_step = 4.0 * relative_step() * std::abs(x[i]);
        const double balanced = balanced_step(noise, d.second[i], curvature_floor(d.first[i]));
        double step = std::max(std::min(fifth * std::abs(d.step[i]), balanced), min_step);
        double last_change = 1e4;
        for (int cycle = 0; cycle < cycles && std::isfinite(step); ++cycle) {
            const EitherSide v = values_either_side(s, x, i, step);
            const double old = d.first[i];
            const double fresh = (v.plus - v.minus) / (2.0 * step);
            const double rounding = value_accuracy() * (std::abs(v.plus) + std::abs(v.minus)) / step;
            if (fresh == 0.0 || !std::isfinite(fresh)) break;
            const double change = std::abs((old - fresh) / fresh);
            if (change > last_change && cycle > 0) break;
            last_change = change;
            d.first[i] = fresh;
            d.step[i] = std::copysign(step, d.step[i]);
            if (change < twentieth || std::abs(old - fresh) < rounding || step < min_step) break;
            step *= fifth;
        }
    }
}

// ---- the line search

struct LineEnd {
    Vector x;
    double f = 0.0;
    Vector steps;  // the step taken
};

// The parabola through three points: its linear and quadratic coefficients.
struct Parabola {
    double linear = 0.0;
    double quadratic = 0.0;
};

Parabola parabola(const double (&x)[3], const double (&y)[3]) {
    const double spacing = (x[0] - x[1]) * (x[0] - x[2]) * (x[1] - x[2]);
    if (spacing == 0.0) return {};
    const double quadratic = (x[2] * (y[1] - y[0]) + x[1] * (y[0] - y[2]) + x[0] * (y[2] - y[1])) / spacing;
    const double linear =
        (x[2] * x[2] * (y[0] - y[1]) + x[1] * x[1] * (y[2] - y[0]) + x[0] * x[0] * (y[1] - y[2])) / spacing;
    return {linear, quadratic};
}

// The smallest factor worth trying: one that moves the nearest parameter (relative to its
// step) by its smallest relative change.
double smallest_factor(const Vector& start, const Vector& step) {
    double smallest = 0.0;
    for (std::size_t i = 0; i < step.size(); ++i) {
        if (step[i] == 0.0) continue;
        const double ratio = std::abs(start[i] / step[i]);
        if (smallest == 0.0 || ratio < smallest) smallest = ratio;
    }
    if (smallest == 0.0) smallest = value_accuracy();
    return smallest * relative_step();
}

// One search along start + factor * step, for MIGRAD: first the parabola through the start
// value, the slope there and the value at factor 1, then parabolas through the best three
// points. Values that are not finite count as higher than any other; after twelve values,
// the start's among them, it stops at the best point met.
class ParabolicSearch {
public:
    ParabolicSearch(const Subspace& s, const Vector& start, double f_start, const Vector& step, double tolerance)
        : space_(s), start_(start), step_(step), f_start_(f_start), tolerance_(tolerance), resolution_(tolerance),
          best_f_(ranked(f_start)) {}

    LineEnd run(double slope) {
        const double smallest = smallest_factor(start_, step_);
        const double f_one = value_at(1.0);
        keep_if_lowest(1.0, f_one);
        values_[2] = f_one;
        if (first_parabola(slope, f_one, smallest)) three_point_parabolas();
        // A move shorter than the smallest worth trying that gains no more than the rounding
        // of a double's values is no move (round7 nuisfix, released at its minimum). The
        // precision SET EPS states does not enter: after SET EPS 1E-4 a real gain of a
        // thousandth of F is a move (round9 epsr).
        const double rounding = 4.0 * startup_eps * std::abs(f_start_);
        if (std::abs(best_factor_) < smallest && !(ranked(f_start_) - best_f_ > rounding)) {
            best_factor_ = 0.0;
            best_f_ = ranked(f_start_);
        }
        LineEnd e;
        e.steps.resize(step_.size());
        for (std::size_t i = 0; i < step_.size(); ++i) e.steps[i] = step_[i] * best_factor_;
        e.x = along(start_, 1.0, e.steps);
        e.f = best_factor_ == 0.0 ? f_start_ : best_f_;
        return e;
    }

private:
    static constexpr int max_points = 12;

    double value_at(double factor) {
        ++points_;
        return ranked(eval(space_, along(start_, factor, step_)));
    }

    void keep_if_lowest(double factor, double f) {
        if (f < best_f_) {
            best_f_ = f;
            best_factor_ = factor;
        }
    }

    // A trial no lower than the best: no later one goes as far from the best on its side.
    void fence_off(double factor) {
        if (factor > best_factor_) above_ = std::min(above_, factor - resolution_);
        if (factor < best_factor_) below_ = std::max(below_, factor + resolution_);
    }

    // The parabola through the start value, its slope and the last trial; while nothing lower
    // than the start is met, each trial cuts the reach back to just short of itself. Keeps the
    // last two trials; false when the search ends here.
    bool first_parabola(double slope, double f_one, double smallest) {
        double factor = 1.0;
        double f_trial = f_one;
        for (;;) {
            const double curvature = 2.0 * (f_trial - f_start_ - slope * factor) / (factor * factor);
            factor = 1.0;
            if (curvature != 0.0) factor = -slope / curvature;
            if (factor < 0.0) factor = reach_;
            if (factor > reach_) factor = reach_;
            if (factor < resolution_) factor = resolution_;
            if (!std::isfinite(factor) || factor < smallest) return false;
            // The full step was right: it stands.
            if (std::abs(factor - 1.0) < resolution_ && f_one < ranked(f_start_)) return false;
            if (std::abs(factor - 1.0) < resolution_) factor = 1.0 + resolution_;
            if (points_ >= max_points) return false;
            const double f_new = value_at(factor);
            factors_[1] = factors_[2];
            values_[1] = values_[2];
            factors_[2] = factor;
            values_[2] = f_new;
            keep_if_lowest(factor, f_new);
            if (best_f_ != ranked(f_start_)) return true;
            // Nothing lower yet: cut the step back.
            f_trial = f_new;
            resolution_ = tolerance_ * factor;
            above_ = factor - resolution_;
            reach_ = above_;
        }
    }

    // The factor the parabola through the three points puts at its vertex, at most the reach
    // (twice the best factor, or more) from the best; where it curves down, a whole reach
    // downhill. Never beyond the fences.
    double vertex_factor() {
        reach_ = std::max(reach_, 2.0 * std::abs(best_factor_));
        const Parabola p = parabola(factors_, values_);
        double factor = 0.0;
        if (p.quadratic <= 0.0) {
            factor = 2.0 * p.quadratic * best_factor_ + p.linear <= 0.0 ? best_factor_ + reach_ : best_factor_ - reach_;
        } else {
            factor = std::clamp(-p.linear / (2.0 * p.quadratic), best_factor_ - reach_, best_factor_ + reach_);
        }
        return factor > 0.0 ? std::min(factor, above_) : std::max(factor, below_);
    }

    // The value at factor, halved towards the best factor while it is higher than all three
    // points'; false when the factor lies within the resolution of a point already taken, or
    // the values are used up. Gives the factor tried, its value and the point it replaces.
    bool try_factor(double& factor, double& f_new, int& worst) {
        for (;;) {
            const double near = std::max(resolution_, std::abs(resolution_ * factor));
            if (!std::isfinite(factor) || std::abs(factor - factors_[0]) < near ||
                std::abs(factor - factors_[1]) < near || std::abs(factor - factors_[2]) < near || points_ >= max_points)
                return false;
            f_new = value_at(factor);
            worst = 0;
            for (int k = 1; k < 3; ++k)
                if (values_[k] > values_[worst]) worst = k;
            if (f_new < values_[worst]) return true;
            // Worse than all three: halve the step towards the best point.
            if (points_ >= max_points) return false;
            fence_off(factor);
            factor = 0.5 * (factor + best_factor_);
        }
    }

    // Parabolas through the best three points, each new value replacing the highest.
    void three_point_parabolas() {
        factors_[0] = 0.0;
        values_[0] = ranked(f_start_);
        for (;;) {
            double factor = vertex_factor();
            double f_new = 0.0;
            int worst = 0;
            if (!try_factor(factor, f_new, worst)) return;
            factors_[worst] = factor;
            values_[worst] = f_new;
            if (f_new < best_f_) {
                best_f_ = f_new;
                best_factor_ = factor;
            } else {
                fence_off(factor);
            }
            if (points_ >= max_points) return;
        }
    }

    const Subspace& space_;
    const Vector& start_;
    const Vector& step_;
    const double f_start_;
    const double tolerance_;
    double resolution_;    // factors closer than this are not told apart
    double reach_ = 5.0;   // the farthest a trial goes from the best factor
    double above_ = 1000.0;  // the fences: no trial beyond either
    double below_ = -100.0;
    int points_ = 1;       // the values taken, the start's among them
    double best_f_;
    double best_factor_ = 0.0;
    // The three points of the parabolas: the start and the last two trials of the first one
    // (the value at 1 the first of those).
    double factors_[3] = {0.0, 0.0, 1.0};
    double values_[3] = {0.0, 0.0, 0.0};
};

// The lowest point along start + factor * step (slope: the function's along step at the
// start), each trial at most twice the best factor so far (five at first) from it.
LineEnd line_search(const Subspace& s, const Vector& start, double f_start, const Vector& step, double slope,
                    double tolerance) {
    ParabolicSearch search(s, start, f_start, step, tolerance);
    return search.run(slope);
}

// ---- MIGRAD

// The distance to the minimum the metric predicts, raised while the metric is uncertain.
double estimated_distance(const Matrix& w, const Vector& g, double metric_change) {
    return 0.5 * quadratic_form(w, g) * (1.0 + 3.0 * metric_change);
}

Matrix diagonal_metric(const Derivatives& d) {
    const auto n = d.second.size();
    Matrix w(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) w[i * n + i] = d.second[i] > 0.0 ? 1.0 / d.second[i] : 1.0;
    return w;
}

// The rank-two update of the inverse second-derivative matrix w from the step delta and the
// change of gradient gamma (w_gamma = w gamma, gamma_w_gamma = gamma' w gamma, delta_gamma =
// delta' gamma), with the rank-one correction that turns it into the other formula when the
// step has curved more than the metric expected; returns the share of the matrix the update
// changed.
double update_metric(Matrix& w, const Vector& delta, const Vector& w_gamma, double gamma_w_gamma, double delta_gamma) {
    const auto n = delta.size();
    double changed = 0.0;
    double size = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const double d = delta_gamma == 0.0 || gamma_w_gamma == 0.0
                                 ? 0.0
                                 : delta[i] * delta[j] / delta_gamma - w_gamma[i] * w_gamma[j] / gamma_w_gamma;
            changed += std::abs(d);
            w[i * n + j] += d;
            w[j * n + i] = w[i * n + j];
            size += 2.0 * std::abs(w[i * n + j]);
        }
    if (delta_gamma > gamma_w_gamma) {
        Vector correction(n);
        for (std::size_t i = 0; i < n; ++i) correction[i] = delta[i] / delta_gamma - w_gamma[i] / gamma_w_gamma;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                w[i * n + j] += gamma_w_gamma * correction[i] * correction[j];
                w[j * n + i] = w[i * n + j];
            }
    }
    return size > 0.0 ? changed / size : 1.0;
}

MigradResult result_from(MigradStart start, std::size_t n) {
    MigradResult r;
    r.x = std::move(start.x);
    r.f = start.f;
    r.derivatives = std::move(start.derivatives);
    r.steps = std::move(start.steps);
    r.steps.resize(n, 0.0);
    r.metric = std::move(start.metric);
    r.kind = r.metric.empty() ? MatrixKind::None : start.kind;
    r.metric_change = start.metric_change;
    return r;
}

// The first parameter along which the function curves down or not at all; n when none does.
std::size_t first_not_curving_up(const Derivatives& d, std::size_t n) {
    std::size_t i = 0;
    while (i < n && d.second[i] > 0.0) ++i;
    return i;
}

// A line search along parameter i alone, downhill by its derivative step; where the first
// derivative is 0, to the lower side.
void search_along_parameter(const Subspace& s, MigradResult& r, std::size_t i) {
    Vector step(s.index.size(), 0.0);
    const double size = std::abs(r.derivatives.step[i]);
    step[i] = r.derivatives.first[i] < 0.0 ? size : -size;
    const LineEnd e = line_search(s, r.x, r.f, step, step[i] * r.derivatives.first[i], line_tolerance);
    r.x = e.x;
    r.f = e.f;
    r.steps = e.steps;
}

// Makes the metric MIGRAD starts from. The derivatives are measured at the point (unless
// HESSE has just done it); without a metric, a line search runs along the first parameter
// whose second derivative is not positive (0 included: a function that does not depend on
// a parameter at the start still gets going, the zero3 run), downhill or, with a zero first
// derivative, to the lower side, and the derivatives are measured again, while those
// measurements number fewer than (strategy + 1) times the parameters; the second derivatives then make a diagonal
// metric, 1 standing for one still not positive (the himmel and limits runs start so). A
// metric that predicts a negative distance is dropped and built again. The call limit is
// not looked at here: the first stage runs to its end (the callz3 run).
void prepare_metric(const Subspace& s, MigradResult& r, bool derivatives_known) {
    const std::size_t n = s.index.size();
    const std::size_t most_searches = static_cast<std::size_t>(minuit_state.strategy + 1) * n;
    std::size_t searches = 0;
    for (;;) {
        for (;;) {
            if (!derivatives_known) first_derivatives(s, r.x, r.f, r.derivatives);
            derivatives_known = false;
            if (!r.metric.empty()) break;
            const std::size_t down = first_not_curving_up(r.derivatives, n);
            if (down == n || searches + 1 >= most_searches) {
                r.metric = diagonal_metric(r.derivatives);
                r.metric_change = 1.0;
                r.kind = MatrixKind::None;
                break;
            }
            search_along_parameter(s, r, down);
            ++searches;
        }
        r.edm = estimated_distance(r.metric, r.derivatives.first, r.metric_change);
        if (!(r.edm < 0.0)) return;
        print_warning("MIGRAD  ", "STARTING MATRIX NOT POS-DEF.");
        r.metric.clear();
        r.kind = MatrixKind::None;
        r.metric_change = 1.0;
    }
}

// The Newton step -w g.
Vector newton_step(const Matrix& w, const Vector& g) {
    Vector step = times(w, g);
    for (double& v : step) v = -v;
    return step;
}

// Forces the metric positive-definite, at most once between two successful steps; false
// when it has already been forced since the last one.
bool force_once(Matrix& w, std::size_t n, bool& forced) {
    if (forced) return false;
    // Repaired as the covariance per unit of UP, twice the metric: the number added to a
    // diagonal not positive is reckoned there (round9 longin4: 0.35E+01, not 0.23E+01).
    for (double& v : w) v *= 2.0;
    (void)make_positive(w, static_cast<int>(n), "MIGRAD  ");
    for (double& v : w) v *= 0.5;
    forced = true;
    return true;
}

// What the metric says along the change of gradient gamma: w gamma, gamma' w gamma, and the
// distance it predicts from the new gradient. An update needs both positive and finite.
struct MetricCheck {
    Vector w_gamma;
    double gamma_w_gamma = 0.0;
    double edm = 0.0;
    [[nodiscard]] bool usable() const {
        return edm >= 0.0 && gamma_w_gamma > 0.0 && std::isfinite(edm) && std::isfinite(gamma_w_gamma);
    }
};

MetricCheck check_metric(const MigradResult& r, const Vector& gamma) {
    MetricCheck c;
    c.w_gamma = times(r.metric, gamma);
    c.gamma_w_gamma = dot(gamma, c.w_gamma);
    c.edm = estimated_distance(r.metric, r.derivatives.first, r.metric_change);
    return c;
}

// How far the metric can be trusted after an update that changed it by change: it becomes
// approximate once the updates settle below a half, accurate below five per cent, and falls
// back from accurate above ten per cent.
MatrixKind kind_after_update(MatrixKind kind, double change) {
    if (kind == MatrixKind::None && change < 0.5) kind = MatrixKind::Approximate;
    if (kind == MatrixKind::Accurate && change > tenth) kind = MatrixKind::Approximate;
    if (kind == MatrixKind::Approximate && change < twentieth) kind = MatrixKind::Accurate;
    return kind;
}

}  // namespace

double to_external(int k, double internal) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    if (!p.limited) return internal;
    return p.lower + (p.upper - p.lower) * (std::sin(internal) + 1.0) / 2.0;
}

double to_internal(int k, double external) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    if (!p.limited) return external;
    if (!std::isnan(p.internal) && external == p.value && to_external(k, p.internal) == external) return p.internal;
    return std::asin(std::clamp(2.0 * (external - p.lower) / (p.upper - p.lower) - 1.0, -1.0, 1.0));
}

double external_slope(int k, double internal) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return p.limited ? (p.upper - p.lower) / 2.0 * std::cos(internal) : 1.0;
}

namespace {

// 2 yy - 1 of a value u between the limits of parameter k: -1 and 1 at the limits.
double limit_coordinate(const MinuitParameter& p, double u) { return 2.0 * (u - p.lower) / (p.upper - p.lower) - 1.0; }

}  // namespace

LimitPlace limit_place(int k, double u) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    if (!p.limited) return LimitPlace::Inside;
    const double y = limit_coordinate(p, u);
    // Within the accuracy of the sine: sin^2 within the steps' relative size of 1 (2 sqrt(eps),
    // sqrt(eps) after SET EPS).
    if (y * y < 1.0 - minuit_state.root_eps) return LimitPlace::Inside;
    if (y < 0.0) return y < -1.0 ? LimitPlace::BelowLower : LimitPlace::AtLower;
    return y > 1.0 ? LimitPlace::AboveUpper : LimitPlace::AtUpper;
}

std::string limit_message(int k, LimitPlace place) {
    const std::string variable = "VARIABLE" + integer_field(k + 1, 4);
    switch (place) {
        case LimitPlace::Inside: return {};
        case LimitPlace::AtLower: return variable + " IS AT ITS LOWER ALLOWED LIMIT";
        case LimitPlace::AtUpper: return variable + " IS AT ITS UPPER ALLOWED LIMIT";
        case LimitPlace::BelowLower:
        case LimitPlace::AboveUpper: return variable + " BROUGHT BACK INSIDE LIMITS.  ";
    }
    return {};
}

bool bring_inside_limits(int k, std::string_view routine) {
    MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    const LimitPlace place = limit_place(k, p.value);
    if (place == LimitPlace::Inside) return false;
    // Just inside: at the limit itself the sine's slope is 0 and nothing would move it. The
    // margin is fixed at start-up: SET EPS does not move it (epsscan, long2).
    const double margin = 8.0 * std::sqrt(2.0 * std::sqrt(startup_eps));
    const bool low = place == LimitPlace::AtLower || place == LimitPlace::BelowLower;
    // A right angle as the four-byte real the classic start-up computes (1.57079637, above the
    // true one): a parameter put on a limit lands (b - a) 9.5363E-07 inside it.
    const double right_angle = static_cast<float>(std::numbers::pi / 2.0);
    const double theta = low ? -(right_angle - margin) : right_angle - margin;
    p.value = to_external(k, theta);
    p.internal = theta;
    print_warning(routine, limit_message(k, place));
    return true;
}

void values_inside_limits(std::string_view routine) {
    MinuitState& st = minuit_state;
    const auto n = static_cast<std::size_t>(st.npar);
    for (int i = 0; i < st.npar; ++i) {
        MinuitParameter& p = st.par[static_cast<std::size_t>(i)];
        if (!p.defined || p.fixed) continue;
        if (p.limited && std::abs(p.internal) > std::numbers::pi / 2.0) {
            p.internal = std::numeric_limits<double>::quiet_NaN();
            // Back on the principal branch the angle runs the other way: the matrix a SCAN
            // keeps turns the signs of that parameter's covariances with it, so that in the
            // parameter's own units they stay as they were.
            if (st.has_matrix && st.cov.size() == n * n) {
                const auto k = static_cast<std::size_t>(i);
                for (std::size_t j = 0; j < n; ++j)
                    if (j != k) {
                        st.cov[k * n + j] = -st.cov[k * n + j];
                        st.cov[j * n + k] = -st.cov[j * n + k];
                    }
            }
        }
        (void)bring_inside_limits(i, routine);
    }
}

void warn_at_limits(int k, double value_of_k, const Vector& point) {
    const MinuitState& st = minuit_state;
    for (int j = 0; j < st.npar; ++j) {
        const MinuitParameter& p = st.par[static_cast<std::size_t>(j)];
        if (!p.defined || !p.limited) continue;
        if (p.fixed && j != k) continue;
        const auto uj = static_cast<std::size_t>(j);
        const double value = j == k ? value_of_k : uj < point.size() ? point[uj] : p.value;
        const std::string message = limit_message(j, limit_place(j, value));
        if (!message.empty()) print_warning(st.routine, message);
    }
}

LetGo::LetGo(int k) : k_(k), value_(minuit_state.par[static_cast<std::size_t>(k)].value), point_(current_point()) {}

void LetGo::after(int side, const MinosSide& m) {
    if (side > 0) return;
    if (!m.last_point.empty()) point_ = m.last_point;
    if (!std::isnan(m.last_trial)) value_ = m.last_trial;
}

void LetGo::warn() const { warn_at_limits(k_, value_, point_); }

bool shown_at_limit(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return p.limited && std::abs(std::cos(to_internal(k, p.value))) < thousandth;
}

double slope_sign(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return external_slope(k, to_internal(k, p.value)) < 0.0 ? -1.0 : 1.0;
}

double external_error(int k) { return minuit_state.par[static_cast<std::size_t>(k)].shown_error; }

double matrix_error(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    if (!minuit_state.has_matrix) return p.shown_error;
    if (!p.limited) return p.error;
    const double d = std::abs(p.error);
    const double theta = to_internal(k, p.value);
    const double up_side = d > 1.0 ? p.upper - p.lower : std::abs(to_external(k, theta + d) - p.value);
    return 0.5 * (up_side + std::abs(to_external(k, theta - d) - p.value));
}

double working_error(int k) {
    const double e = external_error(k);
    return e > 0.0 && std::isfinite(e) ? e : minuit_state.par[static_cast<std::size_t>(k)].start_step;
}

double internal_error(int k, double external) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    if (!p.limited) return external;
    // Half the internal span the error covers on both sides, at most a radian.
    const double span =
        to_internal(k, std::min(p.value + external, p.upper)) - to_internal(k, std::max(p.value - external, p.lower));
    return std::clamp(0.5 * span, 1e-8, 1.0);
}

Matrix external_covariance() {
    const MinuitState& st = minuit_state;
    const auto n = static_cast<std::size_t>(st.npar);
    Matrix v(n * n, 0.0);
    if (!st.has_matrix) return v;
    // The slope with its sign: an angle past pi/2 (a method that went over the top of the
    // sine) turns the signs of that parameter's covariances, as in its own units they are.
    Vector j(n, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
        const int ik = static_cast<int>(k);
        j[k] = external_slope(ik, to_internal(ik, st.par[k].value));
    }
    // Each element once, in one order, and mirrored: the matrix stays symmetric to the bit.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b <= a; ++b) v[a * n + b] = v[b * n + a] = j[a] * st.cov[a * n + b] * j[b];
    return v;
}

Vector Subspace::point(const Vector& x) const {
    Vector full = base;
    for (std::size_t i = 0; i < index.size(); ++i) full[static_cast<std::size_t>(index[i])] = to_external(index[i], x[i]);
    return full;
}

Vector Subspace::varied(const Vector& full) const {
    Vector x;
    for (const int k : index) x.push_back(to_internal(k, full[static_cast<std::size_t>(k)]));
    return x;
}

double ranked(double f) { return std::isfinite(f) ? f : infinity; }
bool is_finite(double f) { return std::isfinite(f); }

double call_fcn(const Vector& full, int iflag) {
    MinuitState& st = minuit_state;
    if (interrupt_pending()) throw Interrupted{};
    Vector grad(std::max<std::size_t>(full.size(), 1), 0.0);
    double f = 0.0;
    ++st.total_calls;
    ++st.command_calls;
    if (st.fcn(st.npar, grad.data(), f, full.data(), iflag, st.futil) != 0) {
        // A function stopped by the key has not failed.
        if (interrupt_pending()) throw Interrupted{};
        throw FcnFailed{};
    }
    if (is_finite(f) && (!st.best_known || f < st.best_f)) {
        st.best_known = true;
        st.best_f = f;
        st.best_x = full;
    }
    return f;
}

Derivatives measured_derivatives(const Subspace& s, double f) {
    Vector x = s.varied(current_point());
    Derivatives d = derivatives_of(s);
    first_derivatives(s, x, f, d);
    return d;
}

Derivatives derivatives_of(const Subspace& s) {
    Derivatives d;
    for (const int k : s.index) {
        const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
        d.first.push_back(p.derivative);
        d.second.push_back(p.second_derivative);
        d.step.push_back(p.derivative_step);
        d.measured.push_back(p.derivative_measured);
    }
    return d;
}

void keep_derivatives(const Subspace& s, const Derivatives& d) {
    for (std::size_t i = 0; i < s.index.size() && i < d.first.size(); ++i) {
        MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(s.index[i])];
        p.derivative = d.first[i];
        p.second_derivative = d.second[i];
        p.derivative_step = d.step[i];
        p.derivative_measured = i >= d.measured.size() || d.measured[i];
    }
}

MigradResult migrad_run(const Subspace& s, MigradStart start, int maxcalls, double tol, const MigradWatch& announce,
                        const MigradWatch& progress, const MigradWatch& updated) {
    const CallBudget budget;
    const std::size_t n = s.index.size();
    const bool derivatives_known = start.derivatives_known;
    MigradResult r = result_from(std::move(start), n);
    if (n == 0) {
        r.end = MigradEnd::Converged;
        r.edm = 0.0;
        return r;
    }
    minuit_state.routine = "MIGRAD  ";
    // No descent starts from a point without a value.
    if (!is_finite(r.f)) {
        r.end = MigradEnd::Failed;
        return r;
    }
    const double edm_limit = threshold(tol);
    prepare_metric(s, r, derivatives_known);
    // Without a matrix the distance is not known before the first step.
    if (r.kind == MatrixKind::None) r.edm = -1.0;
    if (announce) announce(r);
    // Each iteration: the Newton step, a line search along it, the derivatives there, and the
    // metric updated from the change of gradient.
    Vector gradient_before = r.derivatives.first;
    double f_before = r.f;
    bool forced = false;
    for (;;) {
        if (budget.used() >= maxcalls) {
            r.end = MigradEnd::CallLimit;
            return r;
        }
        const Vector step = newton_step(r.metric, gradient_before);
        const double slope = dot(step, gradient_before);
        if (dot(gradient_before, gradient_before) == 0.0) {
            // The first derivatives are all zero: nowhere to go.
            r.end = MigradEnd::Converged;
            return r;
        }
        if (!(slope < 0.0)) {
            // The Newton step does not descend: the metric is not positive-definite.
            if (!force_once(r.metric, n, forced)) {
                r.end = MigradEnd::NoImprovement;
                r.edm = infinity;
                return r;
            }
            continue;
        }
        const LineEnd e = line_search(s, r.x, r.f, step, slope, line_tolerance);
        if (e.f == f_before) {
            r.end = MigradEnd::NoImprovement;
            return r;
        }
        r.x = e.x;
        r.f = e.f;
        r.steps = e.steps;
        first_derivatives(s, r.x, r.f, r.derivatives);
        forced = false;
        Vector gamma(n);
        for (std::size_t i = 0; i < n; ++i) gamma[i] = r.derivatives.first[i] - gradient_before[i];
        MetricCheck check = check_metric(r, gamma);
        while (!check.usable()) {
            if (!force_once(r.metric, n, forced)) {
                r.edm = check.edm;
                r.end = MigradEnd::NotPosDef;
                return r;
            }
            check = check_metric(r, gamma);
        }
        ++r.iterations;
        r.edm = check.edm;
        if (progress) progress(r);
        const double change = update_metric(r.metric, r.steps, check.w_gamma, check.gamma_w_gamma, dot(r.steps, gamma));
        r.metric_change = 0.5 * (r.metric_change + change);
        if (updated) updated(r);
        // The iterations stop a decade below the convergence limit, which HESSE then checks.
        if (check.edm < tenth * edm_limit) {
            r.end = MigradEnd::Converged;
            return r;
        }
        gradient_before = r.derivatives.first;
        f_before = r.f;
        r.kind = kind_after_update(r.kind, r.metric_change);
    }
}

// ---- HESSE

namespace {

// Where a diagonal element is not positive, every one is raised by as much as brings the
// smallest to 1 + tolerance (a warning for each such element, and one for the shift).
// Returns the shift, 0 when none was needed.
double lift_diagonal(Matrix& a, std::size_t n, double tolerance, std::string_view routine) {
    double smallest = infinity;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(a[i * n + i] > 0.0))
            print_warning(routine,
                          "Negative diagonal element" + integer_field(static_cast<int>(i) + 1, 3) + " in Error Matrix");
        smallest = std::min(smallest, a[i * n + i]);
    }
    if (smallest > 0.0) return 0.0;
    const double shift = (1.0 + tolerance) - (std::isfinite(smallest) ? smallest : 0.0);
    print_warning(routine, real_field(shift, 'E', 12, 2) + " added to diagonal of error matrix");
    for (std::size_t i = 0; i < n; ++i) a[i * n + i] += shift;
    return shift;
}

// a scaled to a unit diagonal.
Matrix unit_diagonal(const Matrix& a, std::size_t n) {
    Matrix scaled(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) scaled[i * n + j] = a[i * n + j] / std::sqrt(a[i * n + i] * a[j * n + j]);
    return scaled;
}

}  // namespace

double repair_tolerance() { return std::max(static_cast<double>(1e-6F), relative_step()); }

bool make_positive(Matrix& a, int n, std::string_view routine) {
    const MinuitState& st = minuit_state;
    const double tolerance = repair_tolerance();
    const auto size = static_cast<std::size_t>(n);
    (void)lift_diagonal(a, size, tolerance, routine);
    const Vector e = symmetric_eigenvalues(unit_diagonal(a, size), n, tolerance);
    const double smallest = e.empty() ? 1.0 : e.front();
    double largest = e.empty() ? 1.0 : e.back();
    if (!(largest > 0.0)) largest = 1.0;
    // The eigenvalues of a matrix that is not positive-definite come with its warning.
    const bool warned = st.page.warnings;
    if ((smallest <= 0.0 && warned) || st.printout >= 2 || (!std::isfinite(smallest) && warned)) {
        write(" EIGENVALUES OF SECOND-DERIVATIVE MATRIX:");
        for (const std::string& row : eigenvalue_rows(e)) write(row);
    }
    // A lifted diagonal alone leaves the matrix good (simpimp2: HESSE still succeeds).
    if (smallest > tolerance * largest) return false;
    // The diagonal scaled up so that the smallest eigenvalue of the scaled matrix becomes a
    // thousandth of the largest (the flat run's singular matrix is forced so).
    double scale_up = thousandth * largest - smallest;
    if (!std::isfinite(scale_up)) scale_up = 1.0;
    for (std::size_t i = 0; i < size; ++i) a[i * size + i] *= 1.0 + scale_up;
    print_warning(routine, "MATRIX FORCED POS-DEF BY ADDING " + real_field(scale_up, 'G', 12, 5) + " TO DIAGONAL.");
    return true;
}

namespace {

// How hard each strategy works at a second derivative: the most rounds, and the relative
// change of the step or of the derivative below which it has settled.
struct HesseRounds {
    int cycles = 5;
    double step_tolerance = three_tenths;
    double second_tolerance = twentieth;
};

HesseRounds hesse_rounds() {
    const int strategy = minuit_state.strategy;
    if (strategy <= 0) return {3, 0.5, tenth};
    if (strategy >= 2) return {7, tenth, fiftieth};
    return {};
}

// The half sum of the differences either side of x[i] from f, with those values. Where the
// function does not curve (the sag within the rounding of the values) the step grows
// tenfold, up to five times, and for a limited parameter to just over half a radian at most.
struct Sag {
    double sag = 0.0;
    EitherSide v{0.0, 0.0};
};

Sag sag_at(const Subspace& s, Vector& x, std::size_t i, double f, double& step) {
    Sag g;
    for (int grow = 0; grow < 5; ++grow) {
        g.v = values_either_side(s, x, i, step);
        g.sag = 0.5 * (g.v.plus + g.v.minus - 2.0 * f);
        // A sag within the rounding of the three values (as doubles: SET EPS states the
        // function's precision, not the arithmetic's) is none: a function linear in the
        // parameter has no second derivative to find, however large its values.
        const double rounding = startup_eps * (std::abs(g.v.plus) + std::abs(g.v.minus) + 2.0 * std::abs(f));
        if (!(std::abs(g.sag) <= rounding)) break;
        g.sag = 0.0;
        if (limited(s, i)) {
            if (step >= 0.5) break;
            step = std::min(10.0 * step, static_cast<double>(0.51F));
        } else {
            step *= 10.0;
        }
    }
    return g;
}

// The second derivative of parameter i at x (value r.f), its step set again after each round
// so that the function changes by target (a set share of its accuracy), until the step or the
// derivative settles. Keeps the step in r.steps[i] and the value at x[i] + step in
// f_forward[i]; false, with a warning, when the function does not change at all.
bool second_derivative(const Subspace& s, Vector& x, std::size_t i, double target, const HesseRounds& rounds,
                       Derivatives& d, HesseResult& r, Vector& f_forward) {
    const double min_step = 8.0 * relative_step() * std::abs(x[i]);
    double step = std::abs(d.step[i]);
    if (!(step > 0.0) || !std::isfinite(step)) step = std::max(min_step, 1e-3);
    // The first step is the last derivative step, which each HESSE's first derivatives leave a
    // fifth of what they found; never below 8 times the arithmetic's own relative step of the
    // value, where the sag would be lost in the rounding of F (round9 degw: DGB's step shrunk
    // to 2.6E-8 at 0.54 read a second derivative of a pair correlated -0.9996 4E-5 off, and
    // its errors 2.4 % wrong).
    step = std::max(step, 8.0 * 0x1p-24 * std::abs(x[i]));
    for (int cycle = 0; cycle < rounds.cycles; ++cycle) {
        const Sag g = sag_at(s, x, i, r.f, step);
        if (g.sag == 0.0) {
            print_warning("HESSE", "Second derivative zero for parameter" + integer_field(s.index[i] + 1, 4));
            const double rounding = startup_eps * (std::abs(g.v.plus) + std::abs(g.v.minus));
            r.failed_on_slope = !(std::abs(g.v.plus - g.v.minus) <= rounding);
            return false;
        }
        const double second_before = d.second[i];
        d.second[i] = 2.0 * g.sag / (step * step);
        d.first[i] = (g.v.plus - g.v.minus) / (2.0 * step);
        if (i < d.measured.size()) d.measured[i] = true;
        d.step[i] = std::copysign(step, d.step[i]);
        r.steps[i] = step;
        f_forward[i] = g.v.plus;
        const double last_step = step;
        step = std::sqrt(2.0 * target / std::abs(d.second[i]));
        if (limited(s, i)) step = std::min(step, 0.5);
        step = std::max(step, min_step);
        if (!std::isfinite(step)) break;
        if (std::abs((step - last_step) / step) < rounds.step_tolerance) break;
        if (std::abs((d.second[i] - second_before) / d.second[i]) < rounds.second_tolerance) break;
        step = std::max(std::min(step, 10.0 * last_step), tenth * last_step);
    }
    return true;
}

// The off-diagonal second derivatives from the value at x moved by both parameters' steps.
void off_diagonal(const Subspace& s, const Vector& x, const HesseResult& r, const Vector& f_forward, Matrix& h) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            Vector corner = x;
            corner[i] += r.steps[i];
            corner[j] += r.steps[j];
            const double f_corner = eval(s, corner);
            h[i * n + j] = h[j * n + i] = (f_corner + r.f - f_forward[i] - f_forward[j]) / (r.steps[i] * r.steps[j]);
        }
}

}  // namespace

HesseResult hesse_run(const Subspace& s, const Vector& start, Derivatives d, std::string_view routine) {
    const MinuitState& st = minuit_state;
    const std::size_t n = start.size();
    const HesseRounds rounds = hesse_rounds();
    minuit_state.routine = "HESSE   ";
    say(2, "   START COVARIANCE MATRIX CALCULATION.");
    Vector x = start;
    HesseResult r;
    r.f = eval(s, x);
    r.steps.assign(n, 0.0);
    const double target = std::sqrt(relative_step()) * (std::abs(r.f) + st.up);
    Matrix h(n * n, 0.0);
    Vector f_forward(n, 0.0);
    bool failed = false;
    for (std::size_t i = 0; i < n && !failed; ++i) {
        if (d.second[i] == 0.0) {
            // No curvature known yet: the one the error implies, UP over the error squared in
            // internal units (for a limited parameter the error over |dP/dtheta|, or 0.01 where
            // that slope is below 0.001). The warning names HESSE in its five letters.
            const int k = s.index[i];
            print_warning("HESSE", "Second derivative enters zero, param " + integer_field(k + 1, 4));
            double e = working_error(k);
            if (parameter(k).limited) {
                const double slope = std::abs(external_slope(k, x[i]));
                e = slope < thousandth ? static_cast<double>(0.01F) : e / slope;
            }
            d.second[i] = st.up / (e * e);
        }
        failed = !second_derivative(s, x, i, target, rounds, d, r, f_forward);
        h[i * n + i] = d.second[i];
    }
    if (!failed) {
        if (st.strategy > 0) refine_first_derivatives(s, x, r.f, d);
        off_diagonal(s, x, r, f_forward, h);
        if (make_positive(h, static_cast<int>(n), routine)) r.kind = MatrixKind::Forced;
        if (!invert_positive(h, static_cast<int>(n))) {
            print_warning("HESSE   ", "Matrix inversion fails.");
            failed = true;
        }
    }
    if (failed) {
        say(0, "  MNHESS FAILS AND WILL RETURN DIAGONAL MATRIX. ");
        r.kind = MatrixKind::Approximate;
        h = diagonal_metric(d);
    }
    r.metric = std::move(h);
    r.derivatives = std::move(d);
    r.edm = quadratic_form(r.metric, r.derivatives.first);
    return r;
}

// ---- SIMPLEX

Vector centroid_without(const std::vector<Vector>& corners, std::size_t left_out) {
    const std::size_t n = corners.size() - 1;
    // The weight 1/n as the classic library divides it, in four bytes (0.333333343 for n = 3).
    const double weight = 1.0F / static_cast<float>(n);
    Vector c(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j <= n; ++j) sum += weight * corners[j][i];
        c[i] = sum - weight * corners[left_out][i];
    }
    return c;
}

void Simplex::find_worst() {
    worst = 0;
    for (std::size_t j = 1; j < values.size(); ++j)
        if (values[j] > values[worst]) worst = j;
}

void Simplex::replace_worst(double f, const Vector& corner) {
    corners[worst] = corner;
    values[worst] = ranked(f);
    if (values[worst] < values[best]) best = worst;
    find_worst();
    lowest = values[best];
    spread = values[worst] - values[best];
}

namespace {

// How a simplex moves: reflected through the centroid of the others, expanded twice as far,
// contracted halfway; beyond a good reflection the parabola through the worst corner, the
// reflection and the expansion may place the new corner between 4 and 8 times the distance
// from the worst corner to the centroid.
constexpr double reflect = 1.0;
constexpr double contract = 0.5;
constexpr double expand = 2.0;
constexpr double min_vertex = 4.0;
constexpr double max_vertex = 8.0;
constexpr double reflected_at = 1.0 + reflect;
constexpr double expanded_at = reflected_at + reflect * expand;

// The simplex around x (value f_start): corner i from a search along parameter i, from the
// point the earlier searches reached, its step tripled after each lower value (six at most)
// and reversed to 0.4 of itself after each higher one; after three higher ones and no lower,
// the corner is the last point tried. The last corner is x itself. x ends at the corner of
// the last search.
void build_simplex(const Subspace& s, Vector& x, double f_start, Vector& steps, Simplex& sx) {
    const std::size_t n = x.size();
    const Vector start = x;
    double lowest = f_start;
    sx.best = n;
    for (std::size_t i = 0; i < n; ++i) {
        double lowest_along = f_start;
        double best_coordinate = x[i];
        bool found_lower = false;
        int successes = 0;
        int failures = 0;
        for (;;) {
            x[i] = best_coordinate + steps[i];
            const double f = ranked(eval(s, x));
            if (f < lowest_along) {
                best_coordinate = x[i];
                steps[i] *= 3.0;
                lowest_along = f;
                found_lower = true;
                if (++successes < 6) continue;
                break;
            }
            if (found_lower) break;
            steps[i] *= static_cast<double>(-0.4F);  // the classic four-byte factor
            if (++failures >= 3) {
                // Three failures: the corner is the last point tried (impminos's IMPROVE).
                best_coordinate = x[i];
                steps[i] *= 3.0;
                lowest_along = f;
                break;
            }
        }
        sx.values[i] = lowest_along;
        if (lowest_along < lowest) {
            sx.best = i;
            lowest = lowest_along;
        }
        x[i] = best_coordinate;
        sx.corners[i] = x;
    }
    sx.corners[n] = start;
    sx.values[n] = ranked(f_start);
    sx.find_worst();
    sx.lowest = sx.values[sx.best];
    sx.spread = sx.values[sx.worst] - sx.values[sx.best];
}

// After a reflection lower than the best corner: the expansion, and the vertex of the
// parabola through the worst corner, the reflection and the expansion where it lies far
// enough out and is lower still; the best of them replaces the worst corner.
void expand_simplex(const Subspace& s, Simplex& sx, const Vector& centroid, const Vector& reflected,
                    double f_reflected) {
    const std::size_t n = centroid.size();
    const Vector& worst = sx.corners[sx.worst];
    Vector expanded(n);
    for (std::size_t i = 0; i < n; ++i) expanded[i] = expand * reflected[i] + (1.0 - expand) * centroid[i];
    const double f_expanded = ranked(eval(s, expanded));
    const double rise_reflected = (f_reflected - sx.values[sx.worst]) * expanded_at;
    const double rise_expanded = (f_expanded - sx.values[sx.worst]) * reflected_at;
    double vertex =
        0.5 * (expanded_at * rise_reflected - reflected_at * rise_expanded) / (rise_reflected - rise_expanded);
    if (vertex >= min_vertex) {
        vertex = std::min(vertex, max_vertex);
        Vector at_vertex(n);
        for (std::size_t i = 0; i < n; ++i) at_vertex[i] = vertex * centroid[i] + (1.0 - vertex) * worst[i];
        const double f_vertex = ranked(eval(s, at_vertex));
        const double best = sx.values[sx.best];
        if ((f_vertex < best && f_vertex < f_expanded) || (!(f_expanded < best) && !(f_vertex > best))) {
            sx.replace_worst(f_vertex, at_vertex);
            return;
        }
    }
    if (f_expanded < sx.values[sx.best])
        sx.replace_worst(f_expanded, expanded);
    else
        sx.replace_worst(f_reflected, reflected);
}

}  // namespace

bool Simplex::move(const std::function<double(const Vector&)>& value,
                   const std::function<void(const Vector&, const Vector&, double)>& expand) {
    const std::size_t n = corners.size() - 1;
    const Vector centroid = centroid_without(corners, worst);
    Vector reflected(n);
    const Vector& worst_corner = corners[worst];
    for (std::size_t i = 0; i < n; ++i) reflected[i] = (1.0 + reflect) * centroid[i] - reflect * worst_corner[i];
    const double f_reflected = value(reflected);
    if (f_reflected < lowest) {
        expand(centroid, reflected, f_reflected);
        return true;
    }
    if (f_reflected < values[worst]) {
        const std::size_t before = worst;
        replace_worst(f_reflected, reflected);
        if (before != worst) return true;
    }
    Vector contracted(n);
    const Vector& worst_now = corners[worst];
    for (std::size_t i = 0; i < n; ++i) contracted[i] = contract * worst_now[i] + (1.0 - contract) * centroid[i];
    const double f_contracted = value(contracted);
    if (f_contracted > values[worst]) return false;
    replace_worst(f_contracted, contracted);
    return true;
}

namespace {

// The step of each parameter: its spread over the corners. A simplex whose values do not
// spread at all keeps the steps it had, and says why, twice in a run at most (flat_said
// counts the times said: every move of a flat simplex would say it again).
void spread_steps(const Simplex& sx, Vector& steps, int& flat_said) {
    if (!(sx.spread > 0.0)) {
        if (flat_said >= 2) return;
        ++flat_said;
        const int n = saturated_narrow<int>(steps.size());
        say(0, "   FUNCTION VALUE DOES NOT SEEM TO DEPEND ON ANY OF THE" + integer_field(n, 3) + " VARIABLE PARAMETERS.");
        say(0, std::string(10, ' ') + "VERIFY THAT STEP SIZES ARE BIG ENOUGH AND CHECK FCN LOGIC.");
        say(0, " " + std::string(79, '*'));
        say(0, " " + std::string(79, '*'));
        say(0, "");
        return;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        double low = sx.corners[0][i];
        double high = low;
        for (const Vector& c : sx.corners) {
            low = std::min(low, c[i]);
            high = std::max(high, c[i]);
        }
        steps[i] = high - low;
    }
}

}  // namespace

// Built, moved until its values settle, and built again from the best corner where a
// contraction fails; the himmel run's SIMPLEX settles so within 20 calls. Between builds each
// parameter's step is its spread over the corners, and a build starts from those steps.
SimplexResult simplex_run(const Subspace& s, Vector x, double f, Vector steps, int maxcalls, double tolerance,
                          const SimplexWatch& progress) {
    const MinuitState& st = minuit_state;
    const CallBudget budget;
    const std::size_t n = x.size();
    minuit_state.routine = "SIMPLEX ";
    SimplexResult r;
    r.x = x;
    r.f = f;
    r.steps = steps;
    if (n == 0) {
        r.end = SimplexEnd::Converged;
        return r;
    }
    // A simplex needs a start with a value; without one it stops as MIGRAD does.
    if (!is_finite(f)) {
        r.end = SimplexEnd::Failed;
        r.edm = -1.0;
        return r;
    }
    Simplex sx;
    sx.corners.assign(n + 1, Vector(n, 0.0));
    sx.values.assign(n + 1, 0.0);
    sx.best = n;
    sx.worst = n;
    sx.lowest = f;
    auto report = [&] {
        r.x = sx.corners[sx.best];
        r.f = sx.values[sx.best];
        r.edm = sx.spread;
    };
    // The steps shown count only the moves that lowered the best corner: an expansion, or a
    // contraction below it (S at printout 3: five tables between the first and the last).
    int improvements = 0;
    int flat_said = 0;
    for (;;) {
        // Never a step below the smallest relative change of the parameter.
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(r.steps[i]) < relative_step() * std::abs(x[i])) r.steps[i] = relative_step() * std::abs(x[i]);
        build_simplex(s, x, sx.lowest, r.steps, sx);
        spread_steps(sx, r.steps, flat_said);
        report();
        if (progress) progress(r);
        // Converged when the spread of the values has stayed below the tolerance (or at none:
        // a tolerance that rounds to 0 is never reached) for two moves running.
        const auto settled = [tolerance](double spread) { return spread < tolerance || spread == 0.0; };
        double spread_before = infinity;
        int cycle = 0;
        bool restart = false;
        bool converged = false;
        while (!restart) {
            if (settled(spread_before) && settled(sx.spread)) {
                converged = true;
                break;
            }
            spread_before = cycle > 0 ? sx.spread : infinity;
            if (budget.used() > maxcalls) break;
            const double lowest_before = sx.lowest;
            const auto value = [&](const Vector& x) { return ranked(eval(s, x)); };
            const auto expand = [&](const Vector& centroid, const Vector& reflected, double f_reflected) {
                expand_simplex(s, sx, centroid, reflected, f_reflected);
            };
            if (!sx.move(value, expand)) {
                restart = true;
                break;
            }
            ++cycle;
            spread_steps(sx, r.steps, flat_said);
            report();
            if (!(sx.lowest < lowest_before)) continue;
            ++improvements;
            if (progress && (st.printout >= 3 || (st.printout == 2 && improvements % 10 == 0))) progress(r);
        }
        if (restart) {
            // Contraction failed: build the simplex again around the best point.
            report();
            x = r.x;
            sx.lowest = r.f;
            if (budget.used() > maxcalls) {
                r.end = SimplexEnd::CallLimit;
                r.centroid_lowered = false;
                return r;
            }
            continue;
        }
        say(0, converged ? " SIMPLEX MINIMIZATION HAS CONVERGED." : " SIMPLEX TERMINATES WITHOUT CONVERGENCE.");
        // The centre of the best corners may be lower still.
        const Vector centroid = centroid_without(sx.corners, sx.worst);
        const double f_centroid = ranked(eval(s, centroid));
        r.centroid_lowered = false;
        if (f_centroid < sx.lowest) {
            sx.replace_worst(f_centroid, centroid);
            spread_steps(sx, r.steps, flat_said);
            r.centroid_lowered = !converged;
        }
        report();
        r.end = converged ? SimplexEnd::Converged : SimplexEnd::CallLimit;
        // Built again while there are calls for it and the values still spread widely.
        if (maxcalls - budget.used() < 3 * static_cast<int>(n) || !(r.edm > 2.0 * tolerance)) return r;
        x = r.x;
        sx.lowest = r.f;
    }
}

}  // namespace minuit
