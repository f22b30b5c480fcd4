// Profiles of the function and their crossings: with some parameters held, the others
// re-minimised from where the error matrix puts them; the step along a line at which such a
// profile has risen by UP, found as MINOS does it (past humps and wells, stopped by limits).
// MINOS errors are those steps along one parameter; MNCONTOUR (minuit_contours.cpp) walks
// lines in the plane of two. Called after an error matrix exists.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace minuit {

namespace {

// Bracketing and refining steps of one crossing search (each a profile minimisation).
constexpr int max_trials = 60;

// The others' start values and metric given the held ones: the conditional mean and the
// conditional inverse second-derivative matrix of the error matrix (empty when unusable).
void conditional_start(const Subspace& all, const Matrix& w, const std::vector<std::size_t>& held,
                       const std::vector<std::size_t>& rows, const Vector& wanted, Vector& start, Matrix& metric) {
    const std::size_t n = all.index.size();
    const std::size_t m = rows.size();
    const std::size_t h = held.size();
    const Vector at_min = all.varied(all.base);
    Matrix whh(h * h);
    for (std::size_t a = 0; a < h; ++a)
        for (std::size_t b = 0; b < h; ++b) whh[a * h + b] = w[held[a] * n + held[b]];
    if (h > 0 && !invert_positive(whh, static_cast<int>(h))) return;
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
    }
    for (std::size_t i = 0; i < m; ++i)
        if (!(metric[i * m + i] > 0.0)) metric.clear();
}

struct Trial {
    double a;
    double excess;  // rise - aim
};

bool usable(double excess) { return std::isfinite(excess); }

// The step between lo (below the aim) and hi (at or above it, or without a value) where the
// rise meets the aim: false position with the Illinois halving, bisecting where a value is
// missing. Found when the rise is within the tolerance.
Crossing refine(const LineSearch& s, Trial lo, Trial hi) {
    const double tolerance = 1e-5 * s.aim;
    int side = 0;  // the side the last trial fell on: +1 above the aim, -1 below
    for (int trial = 0; trial < max_trials; ++trial) {
        double a = usable(hi.excess) ? (lo.a * hi.excess - hi.a * lo.excess) / (hi.excess - lo.excess)
                                     : 0.5 * (lo.a + hi.a);
        if (!(a > lo.a && a < hi.a)) a = 0.5 * (lo.a + hi.a);
        const double excess = s.rise(a) - s.aim;
        if (usable(excess) && std::abs(excess) <= tolerance) return {Crossing::Kind::Found, a, excess + s.aim};
        if (!usable(excess) || excess > 0.0) {
            hi = {a, excess};
            if (side == 1) lo.excess *= 0.5;
            side = 1;
        } else {
            lo = {a, excess};
            if (side == -1 && usable(hi.excess)) hi.excess *= 0.5;
            side = -1;
        }
        if (hi.a - lo.a <= 1e-12 * std::max(1.0, std::abs(hi.a))) {
            // Rounding stops the search: near enough counts, a jump does not.
            if (usable(excess) && std::abs(excess) <= 1e-3 * s.aim) return {Crossing::Kind::Found, a, excess + s.aim};
            break;
        }
    }
    return {Crossing::Kind::NotFound, lo.a, lo.excess + s.aim};
}

}  // namespace

ProfilePoint profile_at(const Vector& full, const std::vector<int>& fixed, int maxcalls, double tol) {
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
    if (others.index.empty()) {
        ProfilePoint held_only;
        held_only.f = call_fcn(full);
        held_only.x = full;
        return held_only;
    }
    Vector start = others.varied(all.base);
    Matrix metric;
    if (!w.empty()) conditional_start(all, w, held, rows, all.varied(full), start, metric);
    MigradStart m;
    m.x = start;
    m.derivatives = derivatives_of(others);
    m.metric = metric;
    m.kind = metric.empty() ? MatrixKind::None : MatrixKind::Approximate;
    m.metric_change = 0.0;
    ProfilePoint out;
    const int first_call = minuit_state.command_calls;
    m.f = call_fcn(others.point(start));
    const MigradWatch announce = [&](const MigradResult& r) {
        out.first = r;
        out.first_calls = minuit_state.command_calls - first_call;
    };
    {
        // The minimisation says what it meets two printout levels below the command.
        struct Lower {
            int saved = minuit_state.printout;
            Lower() { minuit_state.printout = saved - 2; }
            ~Lower() { minuit_state.printout = saved; }
            Lower(const Lower&) = delete;
            Lower& operator=(const Lower&) = delete;
        } const lower;
        out.last = migrad_run(others, m, maxcalls, tol, announce);
    }
    out.calls = minuit_state.command_calls - first_call;
    out.f = out.last.f;
    out.x = others.point(out.last.x);
    out.edm = out.last.edm;
    out.uncertainty = 100.0 * out.last.metric_change;
    out.minimised = true;
    out.space = std::move(others);
    out.tol = tol;
    return out;
}

Crossing refine_crossing(const LineSearch& s, double a_below, double excess_below, double a_above,
                         double excess_above) {
    return refine(s, {a_below, excess_below}, {a_above, excess_above});
}

Crossing find_crossing(const LineSearch& s) {
    Trial previous{0.0, s.rise_at_start - s.aim};
    double a = std::min(s.first, s.max_a);
    int growth = 0;
    for (int trial = 0; trial < max_trials && a > 0.0; ++trial) {
        const bool at_limit = a >= s.limit;
        if (at_limit) a = s.limit;
        const double rise = s.rise(a);
        const double excess = rise - s.aim;
        if (usable(excess) && std::abs(excess) <= 1e-5 * s.aim) return {Crossing::Kind::Found, a, rise};
        if (!usable(excess) || excess > 0.0) return refine(s, previous, {a, excess});
        if (at_limit) return {Crossing::Kind::AtLimit, a, rise};
        // Below the aim: the parabola through the minimum, or the line through the last two
        // points, says how far on; where the rise falls (a hump passed, a well below), steps
        // growing by a fifth each time carry the search on.
        double next = std::numeric_limits<double>::quiet_NaN();
        if (s.from_minimum && previous.a == 0.0 && rise > 0.0)
            next = a * std::sqrt(s.aim / rise);
        else if (excess > previous.excess && usable(previous.excess))
            next = a + (s.aim - rise) * (a - previous.a) / (excess - previous.excess);
        const double step = next > a ? next - a : 0.2 * ++growth;
        previous = {a, excess};
        a += std::clamp(step, 1e-9 * std::max(1.0, a), s.max_step);
        if (a > s.max_a) break;
    }
    return {Crossing::Kind::NotFound, previous.a, previous.excess + s.aim};
}

MinosSide minos_side(int k, int side, int maxcalls, double tol) {
    MinosSide out;
    const Subspace all = free_subspace();
    if (start_metric(all).empty()) return out;
    MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    const double at_minimum = p.value;
    double unit = external_error(k);
    if (!(unit > 0.0) || !std::isfinite(unit)) unit = p.start_step;
    const int inner = default_maxcalls(all.size() - 1);
    const int first_call = st.command_calls;
    std::vector<std::pair<double, ProfilePoint>> profiles;  // every trial step with its profile
    LineSearch s;
    s.aim = st.up;
    if (p.limited) s.limit = std::max(0.0, side > 0 ? p.upper - at_minimum : at_minimum - p.lower) / unit;
    s.rise = [&](double a) {
        if (st.command_calls - first_call >= maxcalls) throw CallLimit{};
        Vector full = all.base;
        full[static_cast<std::size_t>(k)] =
            a >= s.limit ? (side > 0 ? p.upper : p.lower) : at_minimum + side * a * unit;
        if (profiles.empty()) {
            say(2, "");
            say(2, " PARAMETER" + integer_field(k + 1, 4) + " SET TO" + real_field(at_minimum, 'E', 11, 3) + " +" +
                       real_field(full[static_cast<std::size_t>(k)] - at_minimum, 'E', 11, 3) + " =" +
                       real_field(full[static_cast<std::size_t>(k)], 'E', 13, 3));
        }
        ProfilePoint profile = profile_at(full, {k}, inner, tol);
        if (profile.minimised) print_inner_migrad(profile, {k});
        profiles.emplace_back(a, profile);
        return profile.f - st.fmin;
    };
    try {
        out.crossing = find_crossing(s);
    } catch (const CallLimit&) {
        out.crossing.kind = Crossing::Kind::NotFound;
    }
    for (const auto& [a, profile] : profiles)
        if (a == out.crossing.a) out.point = profile;
    if (out.crossing.kind != Crossing::Kind::NotFound && !out.point.x.empty())
        out.error = out.point.x[static_cast<std::size_t>(k)] - at_minimum;
    return out;
}

}  // namespace minuit
