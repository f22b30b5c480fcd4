// The minimiser's methods over a set of varied parameters: the function call with its
// counters, central-difference derivatives, MIGRAD (variable metric: BFGS on the inverse
// second-derivative matrix with a parabolic line search), HESSE (finite-difference second
// derivatives) and SIMPLEX (Nelder-Mead). Called by the command loop and by MINOS.
#include "platform/minuit/minuit_internal.h"

#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace minuit {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

double eval(const Subspace& s, const Vector& x) { return call_fcn(s.point(x)); }

// Strategy 2 takes finer difference steps.
double finer() { return minuit_state.strategy == 2 ? 0.25 : 1.0; }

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

struct Derivatives {
    Vector g;
    Vector g2;
    Vector steps;
};

// First and diagonal second derivatives by central differences at x (value f0), with steps
// of fraction of the error estimates: small for an accurate gradient, larger where the
// second derivatives set a metric, since their rounding grows as 1/step^2.
Derivatives derivatives(const Subspace& s, const Vector& x, double f0, const Vector& e, double fraction) {
    const auto n = x.size();
    Derivatives d{Vector(n, 0.0), Vector(n, 0.0), Vector(n, 0.0)};
    for (std::size_t i = 0; i < n; ++i) {
        double h = step_for(x[i], e[i], fraction);
        for (int attempt = 0; attempt < 4; ++attempt, h *= 0.25) {
            Vector xp = x;
            Vector xm = x;
            xp[i] += h;
            xm[i] -= h;
            const double fp = eval(s, xp);
            const double fm = eval(s, xm);
            d.steps[i] = h;
            if (!is_finite(fp) || !is_finite(fm)) continue;
            d.g[i] = (fp - fm) / (2.0 * h);
            d.g2[i] = (fp + fm - 2.0 * f0) / (h * h);
            break;
        }
    }
    return d;
}

// The start metric when nothing better is known: the diagonal second derivatives, or the
// error estimates where those are not positive.
Matrix diagonal_metric(const Vector& g2, const Vector& e) {
    const auto n = g2.size();
    Matrix w(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double fallback = e[i] * e[i] / (2.0 * minuit_state.up);
        w[i * n + i] = g2[i] > 0.0 && std::isfinite(g2[i]) ? 1.0 / g2[i] : (fallback > 0.0 ? fallback : 1.0);
    }
    return w;
}

void update_errors(const Matrix& w, Vector& e) {
    const auto n = e.size();
    for (std::size_t i = 0; i < n; ++i)
        if (w[i * n + i] > 0.0) e[i] = std::sqrt(2.0 * minuit_state.up * w[i * n + i]);
}

// The inverse BFGS update from the step delta and the change of gradient gamma; skipped
// when the curvature along the step is not positive, which would spoil the metric. Returns
// the size of the change beside the size of w, in per cent (0 when skipped).
double bfgs_update(Matrix& w, const Vector& delta, const Vector& gamma) {
    const double dg = dot(delta, gamma);
    if (!(dg > 0.0) || !std::isfinite(dg)) return 0.0;
    const Vector wg = times(w, gamma);
    const double gwg = dot(gamma, wg);
    const auto n = delta.size();
    const double factor = (1.0 + gwg / dg) / dg;
    double changed = 0.0;
    double size = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double d = factor * delta[i] * delta[j] - (delta[i] * wg[j] + wg[i] * delta[j]) / dg;
            w[i * n + j] += d;
            changed += std::abs(d);
            size += std::abs(w[i * n + j]);
        }
    return size > 0.0 ? 100.0 * changed / size : 0.0;
}

struct LineResult {
    double alpha = 0.0;
    double f = 0.0;
    bool improved = false;
};

// A parabola through the start value, the slope and the latest point predicts the next
// step; the search stops when the prediction agrees with the best point found.
LineResult line_search(const Subspace& s, const Vector& x, double f0, const Vector& step, double slope) {
    LineResult best{0.0, ranked(f0), false};
    double a = 1.0;
    for (int k = 0; k < 8; ++k) {
        const double fa = eval(s, along(x, a, step));
        if (ranked(fa) < best.f) best = {a, fa, true};
        double next = 0.25 * a;
        if (is_finite(fa)) {
            const double curvature = fa - f0 - slope * a;
            if (curvature > 0.0)
                next = -slope * a * a / (2.0 * curvature);
            else if (fa < f0)
                next = 4.0 * a;
            next = std::clamp(next, 0.05 * a, 4.0 * a);
        }
        if (best.improved && std::abs(next - best.alpha) < 0.1 * best.alpha) break;
        a = next;
    }
    return best;
}

}  // namespace

// A difference step that is small beside the error estimate yet well above rounding.
double step_for(double x, double error, double fraction) {
    return std::max(fraction * std::abs(error), std::sqrt(minuit_state.eps) * std::max(std::abs(x), 1.0));
}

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

MigradResult migrad_run(const Subspace& s, Vector x, const Matrix& w0, const Vector& e0, int maxcalls, double tol,
                        int min_steps, const MigradWatch& announce, const MigradWatch& progress) {
    const int first_call = minuit_state.command_calls;
    MigradResult r;
    r.f = eval(s, x);
    r.x = x;
    // No descent starts from a point without a value; SIMPLEX can walk away from it.
    if (s.size() == 0 || !is_finite(r.f)) {
        r.converged = is_finite(r.f);
        return r;
    }
    Vector e = e0;
    const double fraction = (w0.empty() ? 1e-2 : 1e-3) * finer();
    Derivatives d = derivatives(s, x, r.f, e, fraction);
    // A start where the function curves down (a bounded parameter on its limit has no slope
    // in its internal variable, so the descent would see a minimum there): one step of the
    // error estimate to a lower side of each such variable.
    bool moved = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!(d.g2[i] < 0.0)) continue;
        for (const double side : {1.0, -1.0}) {
            Vector xt = x;
            xt[i] += side * e[i];
            const double ft = eval(s, xt);
            if (ranked(ft) < ranked(r.f)) {
                x = xt;
                r.f = ft;
                moved = true;
                break;
            }
        }
    }
    if (moved) {
        r.x = x;
        d = derivatives(s, x, r.f, e, fraction);
    }
    Matrix w = w0.empty() ? diagonal_metric(d.g2, e) : w0;
    bool diagonal = w0.empty();
    const double limit = threshold(tol);
    if (announce) {
        r.g = d.g;
        r.steps = d.steps;
        r.w = w;
        r.edm = 0.5 * quadratic_form(w, d.g);
        announce(r);
    }
    for (int steps = 0;; ++steps) {
        r.edm = 0.5 * quadratic_form(w, d.g);
        if (steps > 0 && progress) {
            r.x = x;
            r.g = d.g;
            r.steps = d.steps;
            r.w = w;
            progress(r);
        }
        if (r.edm < limit && steps >= min_steps) {
            r.converged = true;
            break;
        }
        if (minuit_state.command_calls - first_call >= maxcalls) {
            r.hit_call_limit = true;
            break;
        }
        Vector step = times(w, d.g);
        for (double& v : step) v = -v;
        const double slope = dot(d.g, step);
        LineResult ls;
        if (slope < 0.0) ls = line_search(s, x, r.f, step, slope);
        if (!ls.improved) {
            // A spoilt metric: start again from the diagonal once before giving up. Close
            // enough already, rounding alone may stop the descent.
            if (diagonal || r.edm < limit) {
                r.converged = r.edm < limit;
                break;
            }
            w = diagonal_metric(d.g2, e);
            diagonal = true;
            continue;
        }
        const Vector xn = along(x, ls.alpha, step);
        update_errors(w, e);
        Derivatives dn = derivatives(s, xn, ls.f, e, 1e-3 * finer());
        Vector delta(xn.size());
        Vector gamma(xn.size());
        for (std::size_t i = 0; i < xn.size(); ++i) {
            delta[i] = xn[i] - x[i];
            gamma[i] = dn.g[i] - d.g[i];
        }
        r.uncertainty = bfgs_update(w, delta, gamma);
        x = xn;
        r.f = ls.f;
        d = std::move(dn);
        diagonal = false;
    }
    r.x = x;
    r.g = d.g;
    r.g2 = d.g2;
    r.steps = d.steps;
    r.w = w;
    return r;
}

HesseResult hesse_run(const Subspace& s, const Vector& x, double f0, const Vector& e0) {
    const auto n = x.size();
    HesseResult r;
    Vector e = e0;
    Vector h(n, 0.0);
    Vector fp(n, 0.0);
    Vector fm(n, 0.0);
    Vector g2(n, 0.0);
    // The step follows the error it measures: a change of the function of a few millionths
    // of UP is still far above rounding, and small enough that a curved parameter
    // transformation hardly spoils the curvature.
    for (int round = 0; round < 3; ++round) {
        bool settled = true;
        for (std::size_t i = 0; i < n; ++i) {
            h[i] = step_for(x[i], e[i], 0.002 * finer());
            Vector xp = x;
            Vector xm = x;
            xp[i] += h[i];
            xm[i] -= h[i];
            fp[i] = eval(s, xp);
            fm[i] = eval(s, xm);
            g2[i] = (fp[i] + fm[i] - 2.0 * f0) / (h[i] * h[i]);
            if (!(g2[i] > 0.0) || !std::isfinite(g2[i])) continue;
            const double fresh = std::sqrt(2.0 * minuit_state.up / g2[i]);
            if (std::abs(fresh / e[i] - 1.0) > 0.5) settled = false;
            e[i] = fresh;
        }
        if (settled) break;
    }
    Matrix hm(n * n, 0.0);
    r.g.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const bool usable = std::isfinite(g2[i]);
        hm[i * n + i] = usable ? g2[i] : 2.0 * minuit_state.up / (e[i] * e[i]);
        if (std::isfinite(fp[i]) && std::isfinite(fm[i])) r.g[i] = (fp[i] - fm[i]) / (2.0 * h[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            auto corner = [&](double si, double sj) {
                Vector xc = x;
                xc[i] += si * h[i];
                xc[j] += sj * h[j];
                return eval(s, xc);
            };
            const double v = (corner(1, 1) - corner(1, -1) - corner(-1, 1) + corner(-1, -1)) / (4.0 * h[i] * h[j]);
            hm[i * n + j] = std::isfinite(v) ? v : 0.0;
            hm[j * n + i] = hm[i * n + j];
        }
    }
    r.added = force_positive(hm, static_cast<int>(n));
    r.forced = r.added > 0.0;
    if (!invert_positive(hm, static_cast<int>(n))) hm = diagonal_metric(g2, e);
    r.w = hm;
    r.steps = h;
    r.edm = 0.5 * quadratic_form(r.w, r.g);
    return r;
}

MigradResult simplex_run(const Subspace& s, Vector x, const Vector& e0, int maxcalls, double tol) {
    const int first_call = minuit_state.command_calls;
    const auto n = x.size();
    std::vector<Vector> v(n + 1, x);
    Vector f(n + 1, 0.0);
    f[0] = eval(s, x);
    for (std::size_t i = 0; i < n; ++i) {
        v[i + 1][i] += e0[i] != 0.0 ? e0[i] : 0.1;
        f[i + 1] = eval(s, v[i + 1]);
    }
    std::vector<std::size_t> order(n + 1);
    const double limit = threshold(tol);
    MigradResult r;
    for (;;) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranked(f[a]) < ranked(f[b]); });
        const std::size_t best = order.front();
        const std::size_t worst = order.back();
        r.edm = ranked(f[worst]) - ranked(f[best]);
        if (n == 0 || r.edm < limit) {
            r.converged = true;
            break;
        }
        if (minuit_state.command_calls - first_call >= maxcalls) {
            r.hit_call_limit = true;
            break;
        }
        Vector centre(n, 0.0);
        for (std::size_t k = 0; k <= n; ++k)
            if (k != worst)
                for (std::size_t i = 0; i < n; ++i) centre[i] += v[k][i] / static_cast<double>(n);
        Vector away(n);
        for (std::size_t i = 0; i < n; ++i) away[i] = centre[i] - v[worst][i];
        const Vector xr = along(centre, 1.0, away);
        const double fr = eval(s, xr);
        if (ranked(fr) < ranked(f[best])) {
            const Vector xe = along(centre, 2.0, away);
            const double fe = eval(s, xe);
            const bool expanded = ranked(fe) < ranked(fr);
            v[worst] = expanded ? xe : xr;
            f[worst] = expanded ? fe : fr;
            continue;
        }
        if (ranked(fr) < ranked(f[order[n - 1]])) {
            v[worst] = xr;
            f[worst] = fr;
            continue;
        }
        const bool outside = ranked(fr) < ranked(f[worst]);
        const Vector xc = along(centre, outside ? 0.5 : -0.5, away);
        const double fc = eval(s, xc);
        if (ranked(fc) < std::min(ranked(fr), ranked(f[worst]))) {
            v[worst] = xc;
            f[worst] = fc;
            continue;
        }
        for (std::size_t k = 0; k <= n; ++k) {
            if (k == best) continue;
            for (std::size_t i = 0; i < n; ++i) v[k][i] = 0.5 * (v[k][i] + v[best][i]);
            f[k] = eval(s, v[k]);
        }
    }
    r.x = v[order.front()];
    r.f = f[order.front()];
    return r;
}

}  // namespace minuit
