// The minimiser's methods over a set of varied parameters: the function call with its
// counters, the parameter transformation of limited parameters, first derivatives with
// self-adjusting steps, the parabolic line search, MIGRAD (variable metric, switching
// between the two rank-two updates), HESSE (second derivatives) with the forcing of a matrix
// to positive-definite, and SIMPLEX. Called by the command loop, MINOS and MNCONTOUR.
#include "platform/minuit/minuit_internal.h"

#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace minuit {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Constants the classic methods write as four-byte reals: their exact values set the steps.
constexpr double tenth = static_cast<double>(0.1F);
constexpr double fifth = static_cast<double>(0.2F);
constexpr double line_tolerance = static_cast<double>(0.05F);

// The relative accuracy of a function value, and the relative step it allows.
double epsmac() { return minuit_state.eps; }
double epsma2() { return 2.0 * std::sqrt(minuit_state.eps); }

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

// ---- first derivatives

struct DerivativeRounds {
    int cycles;
    double step_tolerance;
    double gradient_tolerance;
};

DerivativeRounds derivative_rounds() {
    switch (minuit_state.strategy) {
        case 0: return {2, 0.5, 0.1};
        case 1: return {3, 0.3, 0.05};
        default: return {5, 0.1, 0.02};
    }
}

// Central differences at x (value f), each step chosen from the last second derivative so
// that rounding and curvature spoil the difference alike, within a tenth and ten times the
// last step; repeated until the step or the derivative settles.
void first_derivatives(const Subspace& s, Vector& x, double f, Gradient& g) {
    const MinuitState& st = minuit_state;
    const double dfmin = 8.0 * epsma2() * (std::abs(f) + st.up);
    const double vrysml = 8.0 * epsmac() * epsmac();
    const DerivativeRounds rounds = derivative_rounds();
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double epspri = epsma2() + std::abs(g.grd[i] * epsma2());
        const double xtf = x[i];
        double before = 0.0;
        for (int cycle = 0; cycle < rounds.cycles; ++cycle) {
            const double optimal = std::sqrt(dfmin / (std::abs(g.g2[i]) + epspri));
            double step = std::max(optimal, std::abs(tenth * g.gstep[i]));
            if (limited(s, i) && step > 0.5) step = 0.5;
            step = std::min(step, 10.0 * std::abs(g.gstep[i]));
            step = std::max(step, std::max(vrysml, 8.0 * std::abs(epsma2() * x[i])));
            if (!std::isfinite(step)) break;
            if (std::abs((step - before) / step) < rounds.step_tolerance) break;
            g.gstep[i] = std::copysign(step, g.gstep[i]);
            before = step;
            x[i] = xtf + step;
            const double fs1 = eval(s, x);
            x[i] = xtf - step;
            const double fs2 = eval(s, x);
            x[i] = xtf;
            const double previous = g.grd[i];
            g.grd[i] = (fs1 - fs2) / (2.0 * step);
            g.g2[i] = (fs1 + fs2 - 2.0 * f) / (step * step);
            if (std::abs(previous - g.grd[i]) / (std::abs(g.grd[i]) + dfmin / step) < rounds.gradient_tolerance) break;
        }
    }
}

// The first derivatives again with smaller steps, after the second derivatives are known:
// the step shrinks until the derivative changes by less than five per cent.
void refine_first_derivatives(const Subspace& s, Vector& x, double f, Gradient& g) {
    const MinuitState& st = minuit_state;
    const int cycles = st.strategy <= 0 ? 1 : (st.strategy == 1 ? 2 : 6);
    const double dfmin = 4.0 * epsma2() * (std::abs(f) + st.up);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double xtf = x[i];
        const double dmin = 4.0 * epsma2() * std::abs(xtf);
        const double epspri = epsma2() + std::abs(g.grd[i] * epsma2());
        const double optimal = std::sqrt(dfmin / (std::abs(g.g2[i]) + epspri));
        double d = std::max(std::min(fifth * std::abs(g.gstep[i]), optimal), dmin);
        double last_change = 1e4;
        for (int cycle = 0; cycle < cycles && std::isfinite(d); ++cycle) {
            x[i] = xtf + d;
            const double fs1 = eval(s, x);
            x[i] = xtf - d;
            const double fs2 = eval(s, x);
            x[i] = xtf;
            const double old = g.grd[i];
            const double fresh = (fs1 - fs2) / (2.0 * d);
            const double noise = epsmac() * (std::abs(fs1) + std::abs(fs2)) / d;
            if (fresh == 0.0 || !std::isfinite(fresh)) break;
            const double change = std::abs((old - fresh) / fresh);
            if (change > last_change && cycle > 0) break;
            last_change = change;
            g.grd[i] = fresh;
            g.gstep[i] = std::copysign(d, g.gstep[i]);
            if (change < 0.05 || std::abs(old - fresh) < noise || d < dmin) break;
            d *= fifth;
        }
    }
}

// ---- the line search

struct LineEnd {
    Vector x;
    double f = 0.0;
    Vector dirin;  // the step taken
};

// The vertex of the parabola through three points: its linear and quadratic coefficients.
std::pair<double, double> parabola(const double (&x)[3], const double (&y)[3]) {
    const double d = (x[0] - x[1]) * (x[0] - x[2]) * (x[1] - x[2]);
    if (d == 0.0) return {0.0, 0.0};
    const double c2 = (x[2] * (y[1] - y[0]) + x[1] * (y[0] - y[2]) + x[0] * (y[2] - y[1])) / d;
    const double c1 = (x[2] * x[2] * (y[0] - y[1]) + x[1] * x[1] * (y[2] - y[0]) + x[0] * x[0] * (y[1] - y[2])) / d;
    return {c1, c2};
}

// The minimum along start + a step, a = 1 first: a parabola through the start value, its
// slope and the value at 1, then parabolas through the best three points, each step at most
// twice the best so far (five at first), twelve values at most. Values that are not finite
// count as higher than any other.
LineEnd line_search(const Subspace& s, const Vector& start, double fstart, const Vector& step, double slope,
                    double toler) {
    constexpr int max_points = 12;
    double overall = 1000.0;
    double under = -100.0;
    double fvmin = ranked(fstart);
    double xvmin = 0.0;
    int points = 1;
    double slamin = 0.0;
    for (std::size_t i = 0; i < step.size(); ++i) {
        if (step[i] == 0.0) continue;
        const double ratio = std::abs(start[i] / step[i]);
        if (slamin == 0.0 || ratio < slamin) slamin = ratio;
    }
    if (slamin == 0.0) slamin = epsmac();
    slamin *= epsma2();
    auto value_at = [&](double a) {
        ++points;
        return ranked(eval(s, along(start, a, step)));
    };
    const double f1 = value_at(1.0);
    if (f1 < fvmin) {
        fvmin = f1;
        xvmin = 1.0;
    }
    double slam = 1.0;
    double toler8 = toler;
    double slamax = 5.0;
    double flast = f1;
    double a_prev = 0.0;
    double f_prev = ranked(fstart);
    double a_last = 1.0;
    double f_last = f1;
    bool done = false;
    // From the start value, its slope and one more point.
    for (;;) {
        const double denom = 2.0 * (flast - fstart - slope * slam) / (slam * slam);
        slam = 1.0;
        if (denom != 0.0) slam = -slope / denom;
        if (slam < 0.0) slam = slamax;
        if (slam > slamax) slam = slamax;
        if (slam < toler8) slam = toler8;
        if (!std::isfinite(slam) || slam < slamin) {
            done = true;
            break;
        }
        if (std::abs(slam - 1.0) < toler8 && f1 < ranked(fstart)) {
            done = true;
            break;
        }
        if (std::abs(slam - 1.0) < toler8) slam = 1.0 + toler8;
        if (points >= max_points) {
            done = true;
            break;
        }
        const double f2 = value_at(slam);
        a_prev = a_last;
        f_prev = f_last;
        a_last = slam;
        f_last = f2;
        if (f2 < fvmin) {
            fvmin = f2;
            xvmin = slam;
        }
        if (fvmin == ranked(fstart)) {
            // Nothing lower yet: cut the step back.
            flast = f2;
            toler8 = toler * slam;
            overall = slam - toler8;
            slamax = overall;
            continue;
        }
        break;
    }
    if (!done) {
        double xv[3] = {0.0, a_prev, a_last};
        double fv[3] = {ranked(fstart), f_prev, f_last};
        for (;;) {
            slamax = std::max(slamax, 2.0 * std::abs(xvmin));
            const auto [c1, c2] = parabola(xv, fv);
            if (c2 <= 0.0) {
                slam = 2.0 * c2 * xvmin + c1 <= 0.0 ? xvmin + slamax : xvmin - slamax;
            } else {
                slam = std::clamp(-c1 / (2.0 * c2), xvmin - slamax, xvmin + slamax);
            }
            slam = slam > 0.0 ? std::min(slam, overall) : std::max(slam, under);
            bool stop = false;
            int worst = 0;
            double f3 = 0.0;
            for (;;) {
                const double toler9 = std::max(toler8, std::abs(toler8 * slam));
                if (!std::isfinite(slam) || std::abs(slam - xv[0]) < toler9 || std::abs(slam - xv[1]) < toler9 ||
                    std::abs(slam - xv[2]) < toler9 || points >= max_points) {
                    stop = true;
                    break;
                }
                f3 = value_at(slam);
                worst = 0;
                for (int k = 1; k < 3; ++k)
                    if (fv[k] > fv[worst]) worst = k;
                if (f3 >= fv[worst]) {
                    // Worse than all three: halve the step towards the best point.
                    if (points >= max_points) {
                        stop = true;
                        break;
                    }
                    if (slam > xvmin) overall = std::min(overall, slam - toler8);
                    if (slam < xvmin) under = std::max(under, slam + toler8);
                    slam = 0.5 * (slam + xvmin);
                    continue;
                }
                break;
            }
            if (stop) break;
            xv[worst] = slam;
            fv[worst] = f3;
            if (f3 < fvmin) {
                fvmin = f3;
                xvmin = slam;
            } else {
                if (slam > xvmin) overall = std::min(overall, slam - toler8);
                if (slam < xvmin) under = std::max(under, slam + toler8);
            }
            if (points >= max_points) break;
        }
    }
    LineEnd e;
    e.dirin.resize(step.size());
    for (std::size_t i = 0; i < step.size(); ++i) e.dirin[i] = step[i] * xvmin;
    e.x = along(start, 1.0, e.dirin);
    e.f = xvmin == 0.0 ? fstart : fvmin;
    return e;
}

// ---- MIGRAD

// The distance to the minimum the metric predicts, raised while the metric is uncertain.
double estimated_distance(const Matrix& w, const Vector& g, double dcovar) {
    return 0.5 * quadratic_form(w, g) * (1.0 + 3.0 * dcovar);
}

Matrix diagonal_metric(const Gradient& g) {
    const auto n = g.g2.size();
    Matrix w(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) w[i * n + i] = g.g2[i] > 0.0 ? 1.0 / g.g2[i] : 1.0;
    return w;
}

// The rank-two update of the inverse second-derivative matrix from the step delta and the
// change of gradient gamma, with the rank-one correction that turns it into the other
// formula when the step has curved more than the metric expected; returns the share of the
// matrix the update changed.
double update_metric(Matrix& w, const Vector& delta, const Vector& vg, double gvg, double delgam) {
    const auto n = delta.size();
    double changed = 0.0;
    double size = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const double d = delgam == 0.0 || gvg == 0.0 ? 0.0 : delta[i] * delta[j] / delgam - vg[i] * vg[j] / gvg;
            changed += std::abs(d);
            w[i * n + j] += d;
            w[j * n + i] = w[i * n + j];
            size += 2.0 * std::abs(w[i * n + j]);
        }
    if (delgam > gvg) {
        Vector flnu(n);
        for (std::size_t i = 0; i < n; ++i) flnu[i] = delta[i] / delgam - vg[i] / gvg;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                w[i * n + j] += gvg * flnu[i] * flnu[j];
                w[j * n + i] = w[i * n + j];
            }
    }
    return size > 0.0 ? changed / size : 1.0;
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
    return std::asin(std::clamp(2.0 * (external - p.lower) / (p.upper - p.lower) - 1.0, -1.0, 1.0));
}

double external_slope(int k, double internal) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return p.limited ? (p.upper - p.lower) / 2.0 * std::cos(internal) : 1.0;
}

double external_error(int k) {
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
    Vector j(n, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
        const int ik = static_cast<int>(k);
        j[k] = external_slope(ik, to_internal(ik, st.par[k].value));
    }
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) v[a * n + b] = j[a] * st.cov[a * n + b] * j[b];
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
    if (st.fcn(st.npar, grad.data(), f, full.data(), iflag, st.futil) != 0) throw FcnFailed{};
    if (is_finite(f) && (!st.best_known || f < st.best_f)) {
        st.best_known = true;
        st.best_f = f;
        st.best_x = full;
    }
    return f;
}

Gradient gradient_of(const Subspace& s) {
    Gradient g;
    for (const int k : s.index) {
        const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
        g.grd.push_back(p.grd);
        g.g2.push_back(p.g2);
        g.gstep.push_back(p.gstep);
    }
    return g;
}

void keep_gradient(const Subspace& s, const Gradient& g) {
    for (std::size_t i = 0; i < s.index.size() && i < g.grd.size(); ++i) {
        MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(s.index[i])];
        p.grd = g.grd[i];
        p.g2 = g.g2[i];
        p.gstep = g.gstep[i];
    }
}

MigradResult migrad_run(const Subspace& s, MigradStart start, int maxcalls, double tol, const MigradWatch& announce,
                        const MigradWatch& progress, const MigradWatch& updated) {
    MinuitState& st = minuit_state;
    const int first_call = st.command_calls;
    auto calls = [&] { return st.command_calls - first_call; };
    const std::size_t n = s.index.size();
    MigradResult r;
    r.x = std::move(start.x);
    r.f = start.f;
    r.grad = std::move(start.grad);
    r.dirin = std::move(start.dirin);
    r.dirin.resize(n, 0.0);
    r.w = std::move(start.w);
    r.kind = r.w.empty() ? MatrixKind::None : start.kind;
    r.dcovar = start.dcovar;
    if (n == 0) {
        r.end = MigradEnd::Converged;
        r.edm = 0.0;
        return r;
    }
    // No descent starts from a point without a value.
    if (!is_finite(r.f)) {
        r.end = MigradEnd::Failed;
        return r;
    }
    const double rhotol = threshold(tol);
    bool known = start.gradient_known;
    for (;;) {
        // Without a metric: a line search along each parameter where the function curves
        // down (or does not curve), then the diagonal of the second derivatives.
        for (;;) {
            if (!known) first_derivatives(s, r.x, r.f, r.grad);
            known = false;
            if (!r.w.empty()) break;
            std::size_t down = 0;
            while (down < n && r.grad.g2[down] > 0.0) ++down;
            if (down == n) {
                r.w = diagonal_metric(r.grad);
                r.dcovar = 1.0;
                r.kind = MatrixKind::None;
                break;
            }
            Vector step(n, 0.0);
            step[down] = -std::copysign(r.grad.gstep[down], r.grad.grd[down]);
            const LineEnd e = line_search(s, r.x, r.f, step, step[down] * r.grad.grd[down], line_tolerance);
            r.x = e.x;
            r.f = e.f;
            r.dirin = e.dirin;
            if (calls() >= maxcalls) {
                r.w.clear();
                r.end = MigradEnd::CallLimit;
                return r;
            }
        }
        r.edm = estimated_distance(r.w, r.grad.grd, r.dcovar);
        if (r.edm < 0.0) {
            print_warning("MIGRAD  ", "STARTING MATRIX NOT POS-DEFINITE.");
            r.w.clear();
            r.kind = MatrixKind::None;
            r.dcovar = 1.0;
            continue;
        }
        break;
    }
    if (announce) {
        MigradResult shown = r;
        if (r.kind == MatrixKind::None) shown.edm = -1.0;
        announce(shown);
    }
    Vector gs = r.grad.grd;
    double fs = r.f;
    bool forced_once = false;
    for (;;) {
        if (calls() >= maxcalls) {
            r.end = MigradEnd::CallLimit;
            return r;
        }
        Vector step = times(r.w, gs);
        for (double& v : step) v = -v;
        const double gdel = dot(step, gs);
        if (dot(gs, gs) == 0.0) {
            // The first derivatives are all zero: nowhere to go.
            r.end = MigradEnd::Converged;
            return r;
        }
        if (!(gdel < 0.0)) {
            // The Newton step does not descend: the metric is not positive-definite.
            if (forced_once) {
                r.end = MigradEnd::NoImprovement;
                r.edm = infinity;
                return r;
            }
            (void)make_positive(r.w, static_cast<int>(n), "MIGRAD  ");
            forced_once = true;
            continue;
        }
        const LineEnd e = line_search(s, r.x, r.f, step, gdel, line_tolerance);
        if (e.f == fs) {
            r.end = MigradEnd::NoImprovement;
            return r;
        }
        r.x = e.x;
        r.f = e.f;
        r.dirin = e.dirin;
        first_derivatives(s, r.x, r.f, r.grad);
        forced_once = false;
        Vector gamma(n);
        for (std::size_t i = 0; i < n; ++i) gamma[i] = r.grad.grd[i] - gs[i];
        Vector vg;
        double gvg = 0.0;
        double edm = 0.0;
        for (;;) {
            vg = times(r.w, gamma);
            gvg = dot(gamma, vg);
            edm = estimated_distance(r.w, r.grad.grd, r.dcovar);
            if (edm >= 0.0 && gvg > 0.0 && std::isfinite(edm) && std::isfinite(gvg)) break;
            if (forced_once) {
                r.edm = edm;
                r.end = MigradEnd::NotPosDef;
                return r;
            }
            (void)make_positive(r.w, static_cast<int>(n), "MIGRAD  ");
            forced_once = true;
        }
        ++r.iterations;
        r.edm = edm;
        if (progress) progress(r);
        const double change = update_metric(r.w, r.dirin, vg, gvg, dot(r.dirin, gamma));
        r.dcovar = 0.5 * (r.dcovar + change);
        if (updated) updated(r);
        // The iterations stop a decade below the convergence limit, which HESSE then checks.
        if (edm < 0.1 * rhotol) {
            r.end = MigradEnd::Converged;
            return r;
        }
        gs = r.grad.grd;
        fs = r.f;
        if (r.kind == MatrixKind::None && r.dcovar < 0.5) r.kind = MatrixKind::Approximate;
        if (r.kind == MatrixKind::Accurate && r.dcovar > 0.1) r.kind = MatrixKind::Approximate;
        if (r.kind == MatrixKind::Approximate && r.dcovar < 0.05) r.kind = MatrixKind::Accurate;
    }
}

// ---- HESSE

bool make_positive(Matrix& a, int n, std::string_view routine) {
    const MinuitState& st = minuit_state;
    const double epspdf = std::max(1e-6, epsma2());
    const auto un = static_cast<std::size_t>(n);
    double dgmin = infinity;
    for (std::size_t i = 0; i < un; ++i) {
        if (!(a[i * un + i] > 0.0))
            print_warning(routine, "Negative diagonal element" + integer_field(static_cast<int>(i) + 1, 3) + " in Error Matrix");
        dgmin = std::min(dgmin, a[i * un + i]);
    }
    double dg = 0.0;
    if (!(dgmin > 0.0)) {
        dg = (1.0 + epspdf) - (std::isfinite(dgmin) ? dgmin : 0.0);
        print_warning(routine, real_field(dg, 'E', 12, 2) + " added to diagonal of error matrix");
        for (std::size_t i = 0; i < un; ++i) a[i * un + i] += dg;
    }
    // The eigenvalues of the matrix scaled to a unit diagonal.
    Matrix p(un * un, 0.0);
    for (std::size_t i = 0; i < un; ++i)
        for (std::size_t j = 0; j < un; ++j) p[i * un + j] = a[i * un + j] / std::sqrt(a[i * un + i] * a[j * un + j]);
    const Vector e = symmetric_eigenvalues(p, n);
    double pmin = e.empty() ? 1.0 : e.front();
    double pmax = e.empty() ? 1.0 : e.back();
    if (!(pmax > 0.0)) pmax = 1.0;
    if ((pmin <= 0.0 && st.printout >= 0) || st.printout >= 2 || (!std::isfinite(pmin) && st.printout >= 0)) {
        write(" EIGENVALUES OF SECOND-DERIVATIVE MATRIX:");
        std::string row = "       ";
        for (std::size_t i = 0; i < e.size(); ++i) {
            row += real_field(e[i], 'E', 12, 4);
            if (i % 6 == 5 || i + 1 == e.size()) {
                write(row);
                row = "       ";
            }
        }
    }
    if (pmin > epspdf * pmax) return dg > 0.0;
    double padd = 1e-3 * pmax - pmin;
    if (!std::isfinite(padd)) padd = 1.0;
    for (std::size_t i = 0; i < un; ++i) a[i * un + i] *= 1.0 + padd;
    print_warning(routine, "MATRIX FORCED POS-DEF BY ADDING " + real_field(padd, 'G', 12, 5) + " TO DIAGONAL.");
    return true;
}

HesseResult hesse_run(const Subspace& s, const Vector& x0, Gradient grad, std::string_view routine) {
    const MinuitState& st = minuit_state;
    const std::size_t n = x0.size();
    int cycles = 5;
    double step_tolerance = 0.3;
    double g2_tolerance = 0.05;
    if (st.strategy <= 0) {
        cycles = 3;
        step_tolerance = 0.5;
        g2_tolerance = 0.1;
    } else if (st.strategy >= 2) {
        cycles = 7;
        step_tolerance = 0.1;
        g2_tolerance = 0.02;
    }
    say(2, "   START COVARIANCE MATRIX CALCULATION.");
    Vector x = x0;
    HesseResult r;
    r.f = eval(s, x);
    r.dirin.assign(n, 0.0);
    const double aimsag = std::sqrt(epsma2()) * (std::abs(r.f) + st.up);
    Matrix h(n * n, 0.0);
    Vector yy(n, 0.0);
    bool failed = false;
    for (std::size_t i = 0; i < n && !failed; ++i) {
        if (grad.g2[i] == 0.0) {
            print_warning(routine, "Second derivative enters zero, param" + integer_field(s.index[i] + 1, 4));
            const double e = internal_error(s.index[i], working_error(s.index[i]));
            grad.g2[i] = st.up / (e * e);
        }
        const double xtf = x[i];
        const double dmin = 8.0 * epsma2() * std::abs(xtf);
        double d = std::abs(grad.gstep[i]);
        if (!(d > 0.0) || !std::isfinite(d)) d = std::max(dmin, 1e-3);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            double sag = 0.0;
            double fs1 = 0.0;
            double fs2 = 0.0;
            for (int grow = 0; grow < 5; ++grow) {
                x[i] = xtf + d;
                fs1 = eval(s, x);
                x[i] = xtf - d;
                fs2 = eval(s, x);
                x[i] = xtf;
                sag = 0.5 * (fs1 + fs2 - 2.0 * r.f);
                if (sag != 0.0) break;
                if (limited(s, i)) {
                    if (d >= 0.5) break;
                    d = std::min(10.0 * d, 0.51);
                } else {
                    d *= 10.0;
                }
            }
            if (sag == 0.0) {
                print_warning("HESSE   ", "Second derivative zero for parameter" + integer_field(s.index[i] + 1, 4));
                failed = true;
                break;
            }
            const double g2_before = grad.g2[i];
            grad.g2[i] = 2.0 * sag / (d * d);
            grad.grd[i] = (fs1 - fs2) / (2.0 * d);
            grad.gstep[i] = std::copysign(d, grad.gstep[i]);
            r.dirin[i] = d;
            yy[i] = fs1;
            const double last = d;
            d = std::sqrt(2.0 * aimsag / std::abs(grad.g2[i]));
            if (limited(s, i)) d = std::min(d, 0.5);
            d = std::max(d, dmin);
            if (!std::isfinite(d)) break;
            if (std::abs((d - last) / d) < step_tolerance) break;
            if (std::abs((grad.g2[i] - g2_before) / grad.g2[i]) < g2_tolerance) break;
            d = std::max(std::min(d, 10.0 * last), tenth * last);
        }
        h[i * n + i] = grad.g2[i];
    }
    if (!failed) {
        if (st.strategy > 0) refine_first_derivatives(s, x, r.f, grad);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j) {
                Vector xc = x;
                xc[i] += r.dirin[i];
                xc[j] += r.dirin[j];
                const double fs1 = eval(s, xc);
                h[i * n + j] = h[j * n + i] = (fs1 + r.f - yy[i] - yy[j]) / (r.dirin[i] * r.dirin[j]);
            }
        if (make_positive(h, static_cast<int>(n), routine)) r.kind = MatrixKind::Forced;
        if (!invert_positive(h, static_cast<int>(n))) {
            print_warning("HESSE   ", "Matrix inversion fails.");
            failed = true;
        }
    }
    if (failed) {
        say(0, "  HESSE FAILS AND WILL RETURN DIAGONAL MATRIX. ");
        r.kind = MatrixKind::Approximate;
        h.assign(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) h[i * n + i] = grad.g2[i] > 0.0 ? 1.0 / grad.g2[i] : 1.0;
    }
    r.w = std::move(h);
    r.grad = std::move(grad);
    r.edm = quadratic_form(r.w, r.grad.grd);
    return r;
}

// ---- SIMPLEX

SimplexResult simplex_run(const Subspace& s, Vector x, double f, Vector dirin, int maxcalls, double epsi,
                          const SimplexWatch& progress) {
    constexpr double reflect = 1.0;
    constexpr double contract = 0.5;
    constexpr double expand = 2.0;
    constexpr double rho_min = 4.0;
    constexpr double rho_max = 8.0;
    constexpr double rho1 = 1.0 + reflect;
    constexpr double rho2 = rho1 + reflect * expand;
    const MinuitState& st = minuit_state;
    const int first_call = st.command_calls;
    auto calls = [&] { return st.command_calls - first_call; };
    const std::size_t n = x.size();
    SimplexResult r;
    r.x = x;
    r.f = f;
    r.dirin = dirin;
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
    const double wg = 1.0 / static_cast<double>(n);
    std::vector<Vector> p(n + 1, Vector(n, 0.0));  // the corners
    Vector y(n + 1, 0.0);
    std::size_t jh = n;
    std::size_t jl = n;
    double amin = f;
    // The corner values that are not finite count as the highest.
    auto replace_worst = [&](double ynew, const Vector& pnew) {
        p[jh] = pnew;
        y[jh] = ranked(ynew);
        if (y[jh] < y[jl]) jl = jh;
        jh = 0;
        for (std::size_t j = 1; j <= n; ++j)
            if (y[j] > y[jh]) jh = j;
        amin = y[jl];
        r.edm = y[jh] - y[jl];
    };
    auto centroid = [&] {
        Vector c(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (std::size_t j = 0; j <= n; ++j) sum += wg * p[j][i];
            c[i] = sum - wg * p[jh][i];
        }
        return c;
    };
    auto report = [&] {
        r.x = p[jl];
        r.f = y[jl];
    };
    for (;;) {
        // The corners: a search along each parameter from the best point, three times
        // farther after each success, back and shorter after each failure.
        const double ynpp1 = amin;
        Vector pbar(n, 0.0);
        double absmin = amin;
        jl = n;
        for (std::size_t i = 0; i < n; ++i) {
            double aming = amin;
            pbar[i] = x[i];
            double bestx = x[i];
            int kind = 0;
            int successes = 0;
            int failures = 0;
            for (;;) {
                x[i] = bestx + r.dirin[i];
                const double fx = ranked(eval(s, x));
                if (fx < aming) {
                    bestx = x[i];
                    r.dirin[i] *= 3.0;
                    aming = fx;
                    kind = 1;
                    if (++successes < 6) continue;
                    break;
                }
                if (kind == 1) break;
                kind = -1;
                if (++failures >= 3) break;
                r.dirin[i] *= -0.4;
            }
            y[i] = aming;
            if (aming < absmin) {
                jl = i;
                absmin = aming;
            }
            x[i] = bestx;
            p[i] = x;
        }
        p[n] = pbar;
        y[n] = ranked(ynpp1);
        jh = 0;
        for (std::size_t j = 1; j <= n; ++j)
            if (y[j] > y[jh]) jh = j;
        amin = y[jl];
        r.edm = y[jh] - y[jl];
        report();
        if (progress) progress(r);
        double sig2 = r.edm;
        int cycle = 0;
        bool restart = false;
        bool converged = false;
        while (!restart) {
            if (sig2 < epsi && r.edm < epsi) {
                converged = true;
                break;
            }
            sig2 = r.edm;
            if (calls() > maxcalls) break;
            pbar = centroid();
            Vector pstar(n);
            for (std::size_t i = 0; i < n; ++i) pstar[i] = (1.0 + reflect) * pbar[i] - reflect * p[jh][i];
            const double ystar = ranked(eval(s, pstar));
            if (ystar < amin) {
                // Better than the best corner: try twice as far, and the parabola through
                // the worst corner, the reflection and the expansion.
                Vector pstst(n);
                for (std::size_t i = 0; i < n; ++i) pstst[i] = expand * pstar[i] + (1.0 - expand) * pbar[i];
                const double ystst = ranked(eval(s, pstst));
                const double y1 = (ystar - y[jh]) * rho2;
                const double y2 = (ystst - y[jh]) * rho1;
                double rho = 0.5 * (rho2 * y1 - rho1 * y2) / (y1 - y2);
                bool taken = false;
                if (rho >= rho_min) {
                    rho = std::min(rho, rho_max);
                    Vector prho(n);
                    for (std::size_t i = 0; i < n; ++i) prho[i] = rho * pbar[i] + (1.0 - rho) * p[jh][i];
                    const double yrho = ranked(eval(s, prho));
                    if (yrho < y[jl] && yrho < ystst) {
                        replace_worst(yrho, prho);
                        taken = true;
                    } else if (!(ystst < y[jl]) && !(yrho > y[jl])) {
                        replace_worst(yrho, prho);
                        taken = true;
                    }
                }
                if (!taken) {
                    if (ystst < y[jl])
                        replace_worst(ystst, pstst);
                    else
                        replace_worst(ystar, pstar);
                }
            } else {
                bool contract_now = true;
                if (ystar < y[jh]) {
                    const std::size_t before = jh;
                    replace_worst(ystar, pstar);
                    contract_now = before == jh;
                }
                if (contract_now) {
                    Vector pstst(n);
                    for (std::size_t i = 0; i < n; ++i) pstst[i] = contract * p[jh][i] + (1.0 - contract) * pbar[i];
                    const double ystst = ranked(eval(s, pstst));
                    if (ystst > y[jh]) {
                        restart = true;
                        break;
                    }
                    replace_worst(ystst, pstst);
                }
            }
            ++cycle;
            report();
            if (progress && (st.printout >= 3 || (st.printout == 2 && cycle % 10 == 0))) progress(r);
        }
        if (restart) {
            // Contraction failed: build the simplex again around the best point.
            report();
            x = r.x;
            amin = r.f;
            if (calls() > maxcalls) {
                r.end = SimplexEnd::CallLimit;
                return r;
            }
            continue;
        }
        say(0, converged ? " SIMPLEX MINIMIZATION HAS CONVERGED." : " SIMPLEX TERMINATES WITHOUT CONVERGENCE.");
        // The centre of the best corners may be lower still.
        pbar = centroid();
        const double ypbar = ranked(eval(s, pbar));
        if (ypbar < amin) replace_worst(ypbar, pbar);
        report();
        r.end = converged ? SimplexEnd::Converged : SimplexEnd::CallLimit;
        if (maxcalls - calls() < 3 * static_cast<int>(n) || !(r.edm > 2.0 * epsi)) return r;
        x = r.x;
        amin = r.f;
    }
}

}  // namespace minuit
