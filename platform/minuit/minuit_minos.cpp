// Profiles of the function: with some parameters held, the others re-minimised from where the
// error matrix puts them; the distance along a ray at which such a profile has risen by UP.
// MINOS errors are those distances along one parameter; CONTOUR (minuit_explore.cpp) walks
// rays in the plane of two. Called after an error matrix exists.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace minuit {

namespace {

constexpr int max_steps = 30;

}  // namespace

double profile_value(const Vector& full, const std::vector<int>& fixed, int maxcalls) {
    const Subspace all = free_subspace();
    const Matrix w = start_metric(all);
    const std::size_t n = all.index.size();
    std::vector<std::size_t> held;
    std::vector<std::size_t> rows;
    Subspace others;
    others.base = full;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::find(fixed.begin(), fixed.end(), all.index[i]) != fixed.end()) {
            held.push_back(i);
        } else {
            rows.push_back(i);
            others.index.push_back(all.index[i]);
        }
    }
    if (others.index.empty()) return call_fcn(full);
    const Vector at_min = all.varied(all.base);
    const Vector wanted = all.varied(full);
    Vector start = others.varied(all.base);
    const std::size_t m = rows.size();
    const std::size_t h = held.size();
    Matrix metric;
    Vector errors;
    if (!w.empty()) {
        // The others' conditional mean and metric given the held ones (Gaussian algebra on
        // the inverse second-derivative matrix).
        Matrix whh(h * h);
        for (std::size_t a = 0; a < h; ++a)
            for (std::size_t b = 0; b < h; ++b) whh[a * h + b] = w[held[a] * n + held[b]];
        if (h == 0 || invert_positive(whh, static_cast<int>(h))) {
            Vector shift(h, 0.0);
            for (std::size_t a = 0; a < h; ++a)
                for (std::size_t b = 0; b < h; ++b) shift[a] += whh[a * h + b] * (wanted[held[b]] - at_min[held[b]]);
            metric.assign(m * m, 0.0);
            for (std::size_t i = 0; i < m; ++i) {
                for (std::size_t a = 0; a < h; ++a) start[i] += w[rows[i] * n + held[a]] * shift[a];
                for (std::size_t j = 0; j < m; ++j) {
                    double v = w[rows[i] * n + rows[j]];
                    for (std::size_t a = 0; a < h; ++a)
                        for (std::size_t b = 0; b < h; ++b)
                            v -= w[rows[i] * n + held[a]] * whh[a * h + b] * w[held[b] * n + rows[j]];
                    metric[i * m + j] = v;
                }
                errors.push_back(std::sqrt(std::max(2.0 * minuit_state.up * metric[i * m + i], 0.0)));
            }
            for (std::size_t i = 0; i < m; ++i)
                if (!(metric[i * m + i] > 0.0)) metric.clear();
        }
    }
    if (metric.empty()) errors = error_estimates(others);
    return migrad_run(others, start, metric, errors, maxcalls, 0.01).f;
}

bool find_crossing(const std::function<double(double)>& phi, double u_start, double u_max, int maxcalls, double& u) {
    MinuitState& st = minuit_state;
    u = 0.0;
    const double fmin = st.fmin;
    const double root_up = std::sqrt(st.up);
    // The square root of the rise is close to linear in u, so secant steps on it converge
    // fast; a bracket keeps them honest once the target has been passed.
    auto distance = [&](double f) { return std::sqrt(std::max(f - fmin, 0.0)) - root_up; };
    double u0 = 0.0;
    double g0 = -root_up;
    double low = 0.0;
    double high = 0.0;
    bool bracketed = false;
    double u1 = std::min(u_start, u_max);
    if (!(u1 > 0.0)) return false;
    const int first_call = st.command_calls;
    for (int step = 0; step < max_steps && st.command_calls - first_call < maxcalls; ++step) {
        const double f = phi(u1);
        const double g1 = is_finite(f) ? distance(f) : 1.0;
        if (is_finite(f) && std::abs(f - fmin - st.up) < 1e-8 * st.up) {
            u = u1;
            return true;
        }
        if (g1 < 0.0) {
            if (u1 >= u_max) return false;  // the ray ends at a limit before the rise
            low = u1;
        } else {
            high = u1;
            bracketed = true;
        }
        double next = g1 != g0 && is_finite(f) ? u1 - g1 * (u1 - u0) / (g1 - g0) : 0.5 * (low + u1);
        if (bracketed && !((next - low) * (high - next) > 0.0)) next = 0.5 * (low + high);
        if (!bracketed) next = std::min(std::clamp(next, u1, 4.0 * u1), u_max);
        if (std::abs(next - u1) <= 1e-9 * std::abs(u1)) {
            u = next;
            return is_finite(f) && std::abs(f - fmin - st.up) < 1e-2 * st.up;
        }
        u0 = u1;
        g0 = g1;
        u1 = next;
    }
    return false;
}

bool minos_side(int k, int side, int maxcalls, double& error) {
    error = 0.0;
    const Subspace all = free_subspace();
    if (start_metric(all).empty()) return false;
    const MinuitParameter& p = parameter(k);
    const double xk = p.value;
    double u_max = std::numeric_limits<double>::infinity();
    if (p.limited) u_max = side > 0 ? p.upper - xk : xk - p.lower;
    const int inner = default_maxcalls(all.size() - 1);
    auto phi = [&](double u) {
        Vector full = all.base;
        full[static_cast<std::size_t>(k)] = xk + side * u;
        return profile_value(full, {k}, inner);
    };
    double u = 0.0;
    if (!find_crossing(phi, external_error(k), u_max, maxcalls, u)) return false;
    error = side * u;
    return true;
}

}  // namespace minuit
