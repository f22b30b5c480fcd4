// Profiles of the function and their crossings: with some parameters held, the others
// re-minimised; the step along a line at which such a profile has risen by UP. MINOS's side
// of one parameter searches it as the classic library does (a MIGRAD of the others at each
// trial point, the crossing by lines and parabolas through the points taken, stopped by
// limits); MNCONTOUR (minuit_contours.cpp) walks lines in the plane of two with the general
// search. Called after an error matrix exists.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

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

// The printout level, and for MINOS the strategy, of a minimisation inside MINOS or MNCONTOUR
// while it runs: two printout levels below the command's, one strategy lower.
class InnerSettings {
public:
    explicit InnerSettings(bool lower_strategy)
        : strategy_(minuit_state.strategy), printout_(minuit_state.printout), inner_(minuit_state.inner) {
        if (lower_strategy) minuit_state.strategy = std::max(strategy_ - 1, 0);
        minuit_state.printout = printout_ - 2;
        minuit_state.inner = true;
    }
    ~InnerSettings() {
        minuit_state.strategy = strategy_;
        minuit_state.printout = printout_;
        minuit_state.inner = inner_;
    }
    InnerSettings(const InnerSettings&) = delete;
    InnerSettings& operator=(const InnerSettings&) = delete;

private:
    int strategy_;
    int printout_;
    bool inner_;
};

// An inner minimisation must not end on a limited parameter's turn where F is lower inside
// (lower_inside_turn): a profile value taken there is too high, and MINOS's errors or
// MNCONTOUR's points drawn from it too near. It starts again from the point inside without
// the matrix, once for each parameter.
std::optional<MigradStart> off_the_turn(const Subspace& others, const MigradResult& r, std::vector<bool>& stepped_off) {
    if (r.end == MigradEnd::CallLimit) return std::nullopt;
    for (std::size_t i = 0; i < others.index.size() && i < r.x.size(); ++i) {
        if (stepped_off[i] || i >= r.derivatives.second.size()) continue;
        const double step = i < r.derivatives.step.size() ? r.derivatives.step[i] : 0.0;
        std::optional<InsideTurn> inside = lower_inside_turn(others, r.x, r.f, i, r.derivatives.second[i], step);
        if (!inside) continue;
        stepped_off[i] = true;
        MigradStart start;
        start.x = std::move(inside->x);
        start.f = inside->f;
        start.derivatives = r.derivatives;
        start.steps = r.steps;
        return start;
    }
    return std::nullopt;
}

// The others minimised from start (its value already taken): the profile point reached, the
// minimisation's start and end, its calls and the total calls at both.
ProfilePoint minimise_others(const Subspace& others, MigradStart start, int maxcalls, double tol,
                             bool lower_strategy) {
    MinuitState& st = minuit_state;
    ProfilePoint point;
    point.tol = tol;
    const int call_before = st.command_calls;
    const MigradWatch announce = [&](const MigradResult& r) {
        point.first = r;
        point.first_calls = st.command_calls - call_before;
        point.first_total = st.total_calls;
    };
    {
        const InnerSettings inner(lower_strategy);
        point.last = migrad_run(others, std::move(start), maxcalls, tol, announce);
        std::vector<bool> stepped_off(others.index.size(), false);
        while (std::optional<MigradStart> again = off_the_turn(others, point.last, stepped_off)) {
            const int left = maxcalls - (st.command_calls - call_before);
            if (left <= 0) break;
            point.last = migrad_run(others, std::move(*again), left, tol);
        }
    }
    point.calls = st.command_calls - call_before;
    point.total = st.total_calls;
    point.f = point.last.f;
    point.x = others.point(point.last.x);
    point.edm = point.last.edm;
    point.uncertainty = 100.0 * point.last.metric_change;
    point.minimised = true;
    point.space = others;
    return point;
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
    m.f = call_fcn(others.point(start));
    return minimise_others(others, std::move(m), maxcalls, tol, false);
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
        // Below the aim: the line through the last two points says how far on; where the rise
        // falls (a hump passed, a well below), steps growing by a fifth each time carry the
        // search on.
        double next = std::numeric_limits<double>::quiet_NaN();
        if (excess > previous.excess && usable(previous.excess))
            next = a + (s.aim - rise) * (a - previous.a) / (excess - previous.excess);
        const double step = next > a ? next - a : four_byte(0.2) * ++growth;
        previous = {a, excess};
        a += std::clamp(step, 1e-9 * std::max(1.0, a), s.max_step);
        if (a > s.max_a) break;
    }
    return {Crossing::Kind::NotFound, previous.a, previous.excess + s.aim};
}

namespace {

// ---- MINOS's own search along one parameter

// The profile's value at the step a along the line of a MINOS side: a = 0 is the first trial
// point (one error from the minimum), a = -1 the minimum itself.
using ProfileValue = std::function<double(double)>;

struct SearchPoint {
    double a = 0.0;
    double f = 0.0;
};

// The step a at which the profile reaches aim = fmin + UP, searched as MINOS searches: the
// first point at a = 0; the second where a parabola through the minimum and that point puts
// the crossing, within [-0.5, 1]; then straight lines through two points whose values rise
// with a (stepping on by 0.2, 0.4, ... from the last while they fall); then parabolas through
// three points with the aim between them, each new point kept within the window the points
// below and above the aim leave. A point without a value ends that search for a bracketing
// one. It has converged when a point lies within 0.01 UP of the aim
// and the next step would move by less than 0.01 (0.01 |a| beyond 1); thirteen points at
// most (the minimum and the aim, at a = -1 and 0, count as the first two of fifteen). A step
// beyond a_limit is taken at a_limit; a value there still not above the aim ends the search
// at the limit.
class MinosCrossing {
public:
    MinosCrossing(ProfileValue value, double fmin, double up, double a_limit)
        : value_(std::move(value)), fmin_(fmin), up_(up), aim_(fmin + up), f_tolerance_(relative * up),
          a_limit_(a_limit) {}

    Crossing run() {
        // The first point, and the second from the parabola through it and the minimum.
        double a = std::min(0.0, a_limit_);
        if (!take(a, buffer_[0])) return end_;
        const double rise = std::max(buffer_[0].f, fmin_ + four_byte(0.1) * up_) - fmin_;
        const double predicted = (1.0 + a) * std::sqrt(up_ / rise) - 1.0;
        if (std::abs(buffer_[0].f - aim_) < f_tolerance_) return found(predicted);
        if (!take(std::clamp(predicted, -0.5, 1.0), buffer_[1])) return end_;
        return straight_lines();
    }

    // The last point the search took (its end at a limit, or where it gave up).
    [[nodiscard]] const SearchPoint& last() const { return last_; }

private:
    static constexpr double relative = static_cast<double>(0.01F);
    static constexpr int most_points = 13;

    static double a_tolerance(double a) { return relative * std::max(1.0, std::abs(a)); }
    static double slope(const SearchPoint& p, const SearchPoint& q) { return (q.f - p.f) / (q.a - p.a); }

    Crossing found(double a) { return {Crossing::Kind::Found, a, aim_ - fmin_}; }
    Crossing given_up() { return {Crossing::Kind::NotFound, last_.a, last_.f - fmin_}; }

    // The value at a (at the limit when a lies beyond it) into p; false, with the end set,
    // when the limit is reached below the aim.
    bool take(double a, SearchPoint& p) {
        const bool at_limit = a >= a_limit_;
        if (at_limit) a = a_limit_;
        p = {a, value_(a)};
        last_ = p;
        ++points_;
        if (!std::isfinite(p.f)) {
            end_ = without_value(a);
            return false;
        }
        taken_.push_back(p);
        if (at_limit && !(p.f > aim_)) {
            end_ = {Crossing::Kind::AtLimit, a, p.f - fmin_};
            return false;
        }
        return true;
    }

    // A point without a value lies beyond the crossing: it is searched, halving where a value
    // is missing and by false position where there is one, between the farthest point below
    // the aim (the minimum at least) and the nearest point above it or without a value.
    Crossing without_value(double a_missing) {
        SearchPoint below{-1.0, fmin_};
        for (const SearchPoint& p : taken_)
            if (p.f < aim_ && p.a > below.a && p.a < a_missing) below = p;
        double above = a_missing;
        double excess_above = std::numeric_limits<double>::quiet_NaN();
        for (const SearchPoint& p : taken_)
            if (!(p.f < aim_) && p.a > below.a && p.a < above) {
                above = p.a;
                excess_above = p.f - aim_;
            }
        LineSearch s;
        s.aim = up_;
        s.rise = [&](double a) {
            last_ = {a, value_(a)};
            return last_.f - fmin_;
        };
        return refine_crossing(s, below.a, below.f - aim_, above, excess_above);
    }

    // From buffer_[1] on, steps growing by 0.2 until the value rises; false when it never
    // does (the end then set), said once in a search (W, flat in WC: MINOS 0 3 steps WC's
    // sides to a = 14.2 and says so for each).
    bool find_rise() {
        for (int step = 1; points_ < most_points; ++step) {
            buffer_[0] = buffer_[1];
            if (!take(buffer_[0].a + four_byte(0.2) * step, buffer_[1])) return false;
            if (slope(buffer_[0], buffer_[1]) > 0.0) return true;
        }
        if (!slope_warned_) print_warning("MNCROS    ", "Cannot find slope of the right sign");
        slope_warned_ = true;
        end_ = given_up();
        return false;
    }

    // The line through the first two points, then through the best two of three, until
    // three points have the aim between them.
    Crossing straight_lines() {
        if (!(slope(buffer_[0], buffer_[1]) > 0.0) && !find_rise()) return end_;
        for (;;) {
            const double a = buffer_[1].a + (aim_ - buffer_[1].f) / slope(buffer_[0], buffer_[1]);
            const double f_distance = std::min(std::abs(aim_ - buffer_[0].f), std::abs(aim_ - buffer_[1].f));
            const double a_distance = std::min(std::abs(a - buffer_[0].a), std::abs(a - buffer_[1].a));
            if (a_distance < a_tolerance(a) && f_distance < f_tolerance_) return found(a);
            if (points_ >= most_points) return given_up();
            const double low = std::min(buffer_[0].a, buffer_[1].a) - 1.0;
            const double high = std::max(buffer_[0].a, buffer_[1].a) + 1.0;
            if (!take(std::clamp(a, low, high), buffer_[2])) return end_;
            // The newest point wins a tie for the nearest to the aim; the first of equals is
            // the farthest.
            std::size_t nearest = 2;
            std::size_t farthest = 0;
            int below = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                const double distance = std::abs(buffer_[i].f - aim_);
                if (distance < std::abs(buffer_[nearest].f - aim_)) nearest = i;
                if (distance > std::abs(buffer_[farthest].f - aim_)) farthest = i;
                if (buffer_[i].f < aim_) ++below;
            }
            if (below == 1 || below == 2) return parabolas();
            if (nearest != 2) {
                if (below == 0) return given_up();
                // All below, the newest not nearest: the values fall again.
                buffer_[1] = buffer_[2];
                if (!find_rise()) return end_;
                continue;
            }
            buffer_[farthest] = buffer_[2];
        }
    }

    // Parabolas through three points with the aim between them; each new point replaces the
    // one of the pair on its side of the aim that lies farther from it.
    Crossing parabolas() {
        std::size_t newest = 2;
        for (;;) {
            double x[3];
            double y[3];
            for (std::size_t i = 0; i < 3; ++i) {
                x[i] = buffer_[i].a;
                y[i] = buffer_[i].f;
            }
            const double spacing = (x[0] - x[1]) * (x[0] - x[2]) * (x[1] - x[2]);
            const double c2 = (x[2] * (y[1] - y[0]) + x[1] * (y[0] - y[2]) + x[0] * (y[2] - y[1])) / spacing;
            const double c1 =
                (x[2] * x[2] * (y[0] - y[1]) + x[1] * x[1] * (y[2] - y[0]) + x[0] * x[0] * (y[1] - y[2])) / spacing;
            const double c0 = y[0] - c1 * x[0] - c2 * x[0] * x[0];
            const double discriminant = c1 * c1 - 4.0 * c2 * (c0 - aim_);
            if (!(discriminant > 0.0) || c2 == 0.0) return given_up();
            const double root = std::sqrt(discriminant);
            // The crossing where the parabola rises through the aim.
            double a = (-c1 + root) / (2.0 * c2);
            double rising = c1 + 2.0 * a * c2;
            const double other = (-c1 - root) / (2.0 * c2);
            if (c1 + 2.0 * other * c2 > 0.0) {
                a = other;
                rising = c1 + 2.0 * other * c2;
            }
            const double tolerance = a_tolerance(a);
            if (std::abs(a - buffer_[newest].a) < tolerance && std::abs(buffer_[newest].f - aim_) < f_tolerance_)
                return found(a);
            if (points_ >= most_points) return given_up();
            // The points below (left) and above (right) the aim nearest to it, and the one to
            // drop.
            std::size_t left = 3;
            std::size_t right = 3;
            std::size_t drop = 0;
            double worst = 0.0;
            for (std::size_t i = 0; i < 3; ++i) {
                worst = std::max(worst, std::abs(buffer_[i].f - aim_));
                std::size_t& side = buffer_[i].f > aim_ ? right : left;
                if (side == 3) {
                    side = i;
                } else if (std::abs(buffer_[i].f - aim_) < std::abs(buffer_[side].f - aim_)) {
                    drop = side;
                    side = i;
                } else {
                    drop = i;
                }
            }
            if (left == 3 || right == 3) return given_up();
            // A point far worse than the one dropped is not kept another time round.
            if (worst > 10.0 * std::abs(buffer_[drop].f - aim_))
                a = 0.5 * a + 0.25 * (buffer_[right].a + buffer_[left].a);
            double margin = four_byte(0.1) * tolerance;
            if (rising * margin > f_tolerance_) margin = f_tolerance_ / rising;
            const double from = buffer_[left].a + margin;
            const double to = buffer_[right].a - margin;
            a = from > to ? 0.5 * (from + to) : std::clamp(a, from, to);
            if (!take(a, buffer_[drop])) return end_;
            newest = drop;
        }
    }

    ProfileValue value_;
    double fmin_;
    double up_;
    double aim_;
    double f_tolerance_;
    double a_limit_;
    std::array<SearchPoint, 3> buffer_{};
    std::vector<SearchPoint> taken_;  // the points with a value
    SearchPoint last_{};
    int points_ = 0;
    bool slope_warned_ = false;
    Crossing end_{};
};


}  // namespace

MinosSide minos_side(int k, int side, int maxcalls, double tol, int per_migrad) {
    MinosSide out;
    const Subspace all = free_subspace();
    const Matrix w = start_metric(all);
    if (w.empty()) return out;
    MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    const double at_minimum = p.value;
    const double fmin = st.fmin;
    double error = external_error(k);
    if (!(error > 0.0) || !std::isfinite(error)) error = p.start_step;
    // The first trial point one error away, or at the limit when that is nearer; the search
    // goes no farther than the limit, and never beyond 100 such steps.
    double step = side * error;
    double a_limit = 100.0;
    const double limit = side > 0 ? p.upper : p.lower;
    if (p.limited) {
        // A side that starts on the limit the parameter stands on at the minimum ends there at
        // once, without a call (R with RB on its lower limit; round9 pk5sx, PW on its upper).
        const LimitPlace place = limit_place(k, at_minimum);
        if ((side > 0 && place == LimitPlace::AtUpper) || (side < 0 && place == LimitPlace::AtLower)) {
            out.crossing = {Crossing::Kind::AtLimit, 0.0, 0.0};
            out.error = limit - at_minimum;
            // Its point (MNCONTOUR's) is the minimum's, on the limit.
            out.point.x = current_point();
            out.point.x[static_cast<std::size_t>(k)] = limit;
            out.point.f = minuit_state.fmin;
            return out;
        }
        if (side * (at_minimum + step - limit) > 0.0) step = limit - at_minimum;
        a_limit = step == 0.0 ? 0.0 : std::min(a_limit, (limit - at_minimum) / step - 1.0);
    }
    const auto uk = static_cast<std::size_t>(k);
    const auto value_at = [&](double a) {
        return p.limited && a >= a_limit ? limit : at_minimum + (1.0 + a) * step;
    };

    // The others, started at their linear response to the held parameter's step, with the
    // error matrix conditional on it; each later trial starts where the last one ended.
    const std::size_t n = all.index.size();
    std::size_t ik = 0;
    while (all.index[ik] != k) ++ik;
    Subspace others;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < n; ++i)
        if (i != ik) {
            others.index.push_back(all.index[i]);
            rows.push_back(i);
        }
    const std::size_t m = rows.size();
    const Vector at_min = all.varied(all.base);
    const double wkk = w[ik * n + ik];
    Vector x(m);
    Vector response(m);
    Matrix metric(m * m);
    for (std::size_t i = 0; i < m; ++i) {
        response[i] = w[rows[i] * n + ik] / wkk;
        x[i] = at_min[rows[i]];
        for (std::size_t j = 0; j < m; ++j)
            metric[i * m + j] = w[rows[i] * n + rows[j]] - w[rows[i] * n + ik] * w[ik * n + rows[j]] / wkk;
    }
    bool started = false;
    MatrixKind kind = matrix_kind();
    double change = kind == MatrixKind::Accurate ? 0.0 : st.uncertainty / 100.0;
    // The negative side goes on with the metric the positive side left (minos3p3: its first
    // MIGRAD says "UNCERTAINTY= 0.7%"); the next parameter starts from the error matrix again.
    MinuitState::MinosCarry& carry = st.minos_carry;
    if (side < 0 && carry.k == k && carry.metric.size() == m * m) {
        metric = carry.metric;
        kind = carry.kind;
        change = carry.change;
    }
    carry.k = -1;
    Derivatives derivatives = derivatives_of(others);
    Vector steps;
    for (const int j : others.index) steps.push_back(st.shown_step[static_cast<std::size_t>(j)]);

    const int first_call = st.command_calls;
    ProfilePoint last;
    const ProfileValue profile = [&](double a) {
        const int used = st.command_calls - first_call;
        const int left = maxcalls > used ? maxcalls - used : 0;
        if (left <= 0) throw CallLimit{};
        Vector full = all.base;
        full[uk] = value_at(a);
        if (!started) {
            say(2, "");
            say(2, " PARAMETER" + integer_field(k + 1, 4) + " SET TO" + real_field(at_minimum, 'E', 11, 3) + " +" +
                       real_field(full[uk] - at_minimum, 'E', 11, 3) + " =" + real_field(full[uk], 'E', 13, 3));
            // In internal values with the internal matrix: the held parameter's step in
            // errors times its internal error, whatever its limits make of the step itself.
            const double shift = (full[uk] - at_minimum) / error * p.error;
            for (std::size_t i = 0; i < m; ++i) x[i] += response[i] * shift;
            started = true;
        }
        ProfilePoint point;
        others.base = full;
        if (m == 0) {
            point.f = call_fcn(full);
            point.x = full;
        } else {
            MigradStart start;
            start.x = x;
            start.f = call_fcn(others.point(x));
            start.derivatives = derivatives;
            start.steps = steps;
            start.metric = metric;
            start.kind = kind;
            start.metric_change = change;
            point = minimise_others(others, std::move(start), per_migrad > 0 ? per_migrad : left - 1, tol, true);
            // Out of its own calls, this MIGRAD ends the side (minoscl2: MINOS 2 1).
            const bool out_of_calls = per_migrad > 0 && point.last.end == MigradEnd::CallLimit;
            if (out_of_calls) say(0, " CALL LIMIT EXCEEDED IN MIGRAD.");
            x = point.last.x;
            if (point.last.metric.size() == m * m) metric = point.last.metric;
            kind = point.last.kind == MatrixKind::None ? MatrixKind::Approximate : point.last.kind;
            change = point.last.metric_change;
            derivatives = point.last.derivatives;
            steps = point.last.steps;
            // The others keep the derivative steps and the last steps their minimisation
            // found: the next side's start and HESSE after MINOS take them (strat0, minos_p3).
            keep_derivatives(others, derivatives);
            for (std::size_t i = 0; i < m && i < steps.size(); ++i)
                st.shown_step[static_cast<std::size_t>(others.index[i])] = steps[i];
            print_inner_migrad(point, {k});
            if (out_of_calls) throw CallLimit{};
        }
        last = point;
        out.last_trial = full[uk];
        return point.f;
    };
    MinosCrossing search(profile, fmin, st.up, a_limit);
    try {
        out.crossing = search.run();
    } catch (const CallLimit&) {
        // The rise of the last point with a value, none when no point got one.
        const double rise = last.x.empty() ? std::numeric_limits<double>::quiet_NaN() : search.last().f - fmin;
        out.crossing = {Crossing::Kind::NotFound, search.last().a, rise};
    }
    out.point = last;
    out.last_point = last.x;
    if (side > 0 && m > 0) carry = {k, metric, kind, change};
    if (out.crossing.kind == Crossing::Kind::Found) {
        // The crossing lies between the points taken; the others stay where the
        // minimisation at the last point tried left them (every MNCONTOUR point of the
        // classic runs shows them there, not moved on to the crossing).
        const double u = value_at(out.crossing.a);
        out.error = u - at_minimum;
        // An error that is not finite was not found (MINOS after a MIGRAD that failed on an
        // unbounded function would else call +-Infinity successful).
        if (!std::isfinite(out.error)) {
            out.crossing.kind = Crossing::Kind::NotFound;
            out.error = 0.0;
            return out;
        }
        if (!out.point.x.empty()) out.point.x[uk] = u;
    }
    return out;
}

}  // namespace minuit
