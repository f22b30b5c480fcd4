// MINOS errors: for one side of one parameter, the displacement at which the function,
// minimised over the other free parameters, has risen by UP above its minimum. Called by
// the MINOS command of the loop (minuit_commands.cpp), after an error matrix exists.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cmath>

namespace minuit {

namespace {

constexpr int max_steps = 30;

// The profile of parameter k: the other free parameters re-minimised with k held at its
// minimum plus t, started where the error matrix puts them.
struct Profile {
    int k = 0;
    double xk = 0.0;
    Subspace others;
    Vector xo;      // the others at the minimum
    Vector slope;   // their movement per unit of t, from the error matrix
    Matrix metric;  // their conditional inverse second-derivative matrix
    Vector errors;
    double parabolic = 0.0;  // the error of k from the matrix
    int maxcalls = 0;

    double at(double t) const {
        Subspace sub = others;
        sub.base[static_cast<std::size_t>(k)] = xk + t;
        Vector start = xo;
        for (std::size_t i = 0; i < start.size(); ++i) start[i] += slope[i] * t;
        return migrad_run(sub, start, metric, errors, maxcalls, 0.01).f;
    }
};

Profile make_profile(int k, const Subspace& all, const Matrix& w, int maxcalls) {
    const std::size_t n = all.index.size();
    const auto pk = static_cast<std::size_t>(std::find(all.index.begin(), all.index.end(), k) - all.index.begin());
    const double wkk = w[pk * n + pk];
    Profile p;
    p.k = k;
    p.xk = all.base[static_cast<std::size_t>(k)];
    p.parabolic = std::sqrt(std::max(2.0 * minuit_state.up * wkk, 0.0));
    p.others.base = all.base;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < n; ++i)
        if (i != pk) {
            rows.push_back(i);
            p.others.index.push_back(all.index[i]);
            p.slope.push_back(w[i * n + pk] / wkk);
        }
    p.xo = p.others.varied(all.base);
    const std::size_t m = rows.size();
    p.metric.assign(m * m, 0.0);
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < m; ++b)
            p.metric[a * m + b] = w[rows[a] * n + rows[b]] - w[rows[a] * n + pk] * w[pk * n + rows[b]] / wkk;
    for (std::size_t a = 0; a < m; ++a)
        p.errors.push_back(std::sqrt(std::max(2.0 * minuit_state.up * p.metric[a * m + a], 0.0)));
    p.maxcalls = maxcalls;
    return p;
}

}  // namespace

bool minos_side(int k, int side, int maxcalls, double& error) {
    MinuitState& st = minuit_state;
    error = 0.0;
    const Subspace all = free_subspace();
    const Matrix w = start_metric(all);
    if (w.empty()) return false;
    const Profile profile = make_profile(k, all, w, default_maxcalls(all.size() - 1));
    const double fmin = st.fmin;
    const double root_up = std::sqrt(st.up);
    // The square root of the rise is close to linear in t, so secant steps on it converge
    // fast; a bracket keeps them honest once the target has been passed.
    auto distance = [&](double phi) { return std::sqrt(std::max(phi - fmin, 0.0)) - root_up; };
    double t0 = 0.0;
    double g0 = -root_up;
    double low = 0.0;
    double high = 0.0;
    bool bracketed = false;
    double t1 = 0.5 * side * profile.parabolic;
    const int first_call = st.command_calls;
    for (int step = 0; step < max_steps && st.command_calls - first_call < maxcalls; ++step) {
        const double phi = profile.at(t1);
        const double g1 = is_finite(phi) ? distance(phi) : 1.0;
        if (is_finite(phi) && std::abs(phi - fmin - st.up) < 1e-5 * st.up) {
            error = t1;
            return true;
        }
        if (g1 < 0.0) {
            low = t1;
        } else {
            high = t1;
            bracketed = true;
        }
        double next = g1 != g0 && is_finite(phi) ? t1 - g1 * (t1 - t0) / (g1 - g0) : 0.5 * (low + t1);
        if (bracketed && !((next - low) * (high - next) > 0.0)) next = 0.5 * (low + high);
        if (!bracketed) next = side > 0 ? std::clamp(next, t1, 4.0 * t1) : std::clamp(next, 4.0 * t1, t1);
        if (std::abs(next - t1) <= 1e-9 * std::abs(t1)) {
            error = next;
            return is_finite(phi) && std::abs(phi - fmin - st.up) < 1e-2 * st.up;
        }
        t0 = t1;
        g0 = g1;
        t1 = next;
    }
    return false;
}

}  // namespace minuit
