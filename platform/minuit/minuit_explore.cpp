// The minimiser's exploring commands: SCAN (the function along one parameter, the others
// held, over its error in round steps or over a range given, plotted), SEEK (the lowest of
// random points around the minimum) and IMPROVE (a simplex search for another minimum of
// the function with the minimum's quadratic part divided out, from random points, and
// MIGRAD from a new one). Called by the command loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace minuit {

namespace {

// The free parameters' numbers (0-based).
std::vector<int> free_parameters() {
    std::vector<int> k;
    for (int i = 1; i <= minuit_state.npar; ++i)
        if (defined_number(i) && !parameter(i - 1).fixed) k.push_back(i - 1);
    return k;
}

// x kept within the limits of parameter k.
double within_limits(int k, double x) {
    const MinuitParameter& p = parameter(k);
    return p.limited ? std::clamp(x, p.lower, p.upper) : x;
}

// Takes a lower point met by SCAN or SEEK: the old MINOS errors no longer hold, and the
// point is no longer a minimum that has been verified.
void take_point(const Vector& x, double f) {
    MinuitState& st = minuit_state;
    for (int k = 0; k < st.npar; ++k) parameter(k).value = x[static_cast<std::size_t>(k)];
    st.fmin = f;
    st.fmin_known = true;
    st.minimised = false;
    clear_minos();
}

// ---- SCAN

// The function told the point the parameters now stand at, after a scan has walked them
// elsewhere: a call that is not counted and whose value is not used.
void show_point(const Vector& x) {
    MinuitState& st = minuit_state;
    Vector grad(std::max<std::size_t>(x.size(), 1), 0.0);
    double f = 0.0;
    (void)st.fcn(st.npar, grad.data(), f, x.data(), 4, st.futil);
}

struct ScanRequest {
    int k = 0;  // 0: every free parameter
    int points = 41;
    bool range = false;
    double from = 0.0;
    double to = 0.0;
};

bool read_scan(std::span<const std::string> args, ScanRequest& r) {
    if (args.size() > 4 || args.size() == 3) return false;
    if (!args.empty() && (!to_count(args[0], r.k) || (r.k != 0 && !defined_number(r.k)))) return false;
    if (args.size() > 1 && (!to_count(args[1], r.points) || r.points < 2 || r.points > 100)) return false;
    if (args.size() == 4) {
        r.range = true;
        if (!to_number(args[2], r.from) || !to_number(args[3], r.to) || r.from == r.to) return false;
        if (r.from > r.to) std::swap(r.from, r.to);
    }
    return true;
}

// One parameter's scan, plotted with the minimum at the centre: over the range given (within
// the limits), over the limits, or over the error either side in round steps. The lowest
// point met below the minimum is taken. False when the range lies outside the limits.
bool scan_parameter(int k, const ScanRequest& r, bool& improved) {
    const MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    double first = 0.0;
    double step = 0.0;
    int points = r.points;
    if (r.range || p.limited) {
        const double low = r.range ? (p.limited ? std::max(r.from, p.lower) : r.from) : p.lower;
        const double high = r.range ? (p.limited ? std::min(r.to, p.upper) : r.to) : p.upper;
        if (!(low < high)) {
            write(" REQUESTED RANGE OUTSIDE LIMITS FOR PARAMETER" + integer_field(k + 1, 4));
            return false;
        }
        first = low;
        step = (high - low) / (points - 1);
    } else {
        const Bins b = round_bins(p.value - working_error(k), p.value + working_error(k), points - 1);
        first = b.low;
        step = b.width;
        points = std::min(b.count + 1, 101);
    }
    const Vector base = current_point();
    // The minimum sits at the centre, taken as the plot takes it, in four-byte reals.
    const PlotPoint centre{four_byte(p.value), four_byte(st.fmin), '*'};
    std::vector<PlotPoint> marks{centre};
    double best_x = p.value;
    double best_f = st.fmin;
    double x = first;
    for (int i = 0; i < points; ++i, x += step) {
        Vector full = base;
        full[static_cast<std::size_t>(k)] = x;
        const double f = call_fcn(full);
        if (!is_finite(f)) continue;
        marks.push_back({x, f, '*'});
        if (f < best_f) {
            best_f = f;
            best_x = x;
        }
    }
    say(0, "1SCAN OF PARAMETER NO." + integer_field(k + 1, 3) + ",  " + p.name);
    for (const std::string& line : line_printer_plot(marks, centre)) say(0, line);
    Vector full = base;
    if (best_f < st.fmin) {
        full[static_cast<std::size_t>(k)] = best_x;
        take_point(full, best_f);
        improved = true;
    }
    show_point(full);
    return true;
}

// ---- IMPROVE

// The search for another minimum: the function less the minimum's value, divided by the
// quadratic form of the error matrix about the minimum, is negative only where the function
// is lower than at the minimum.
struct Search {
    Subspace s;
    Vector xt;      // the minimum (internal units)
    double apsi;    // its value
    Matrix vt;      // the inverse of the error matrix over the varied parameters
    Vector dsav;    // the errors
    int maxcalls;
    int first_call;
    bool out_of_calls() const { return minuit_state.command_calls - first_call > maxcalls; }
    double transformed(const Vector& x) const {
        const double f = ranked(call_fcn(s.point(x)));
        const auto n = x.size();
        double denom = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) denom += (xt[i] - x[i]) * vt[i * n + j] * (xt[j] - x[j]);
        if (!(denom > 0.0)) denom = 1.0;
        return (f - apsi) / denom;
    }
};

enum class Attempt { Lower, Settled, NoMatrix, CallLimit };

// One simplex over the transformed function from x, its corners drawn at random within
// dirin; it ends on a negative value (a lower point), when the values settle, or when the
// calls run out. x becomes the best corner.
Attempt transformed_simplex(const Search& z, Vector& x, const Vector& dirin) {
    const auto n = x.size();
    const double wg = 1.0 / static_cast<double>(n);
    for (;;) {
        std::vector<Vector> p(n + 1, x);
        Vector y(n + 1, 0.0);
        std::size_t jl = n;
        std::size_t jh = n;
        y[n] = z.transformed(x);
        double amin = y[n];
        double amax = y[n];
        for (std::size_t i = 0; i < n; ++i) {
            const double xi = x[i];
            x[i] = xi - dirin[i] * (uniform_draw() - 0.5);
            y[i] = z.transformed(x);
            if (y[i] < amin) {
                amin = y[i];
                jl = i;
            } else if (y[i] > amax) {
                amax = y[i];
                jh = i;
            }
            p[i] = x;
            x[i] = xi;
        }
        p[n] = x;
        double edm = amin;
        double sig2 = edm;
        auto replace_worst = [&](double ynew, const Vector& pnew) {
            p[jh] = pnew;
            y[jh] = ynew;
            if (ynew < amin) {
                amin = ynew;
                jl = jh;
            }
            jh = 0;
            for (std::size_t j = 1; j <= n; ++j)
                if (y[j] > y[jh]) jh = j;
            edm = y[jh] - y[jl];
            x = p[jl];
        };
        bool again = false;
        for (;;) {
            if (amin < 0.0) {
                x = p[jl];
                return Attempt::Lower;
            }
            if (!minuit_state.has_matrix || minuit_state.matrix_forced || minuit_state.matrix_approximate)
                return Attempt::NoMatrix;
            const double ep = 0.1 * amin;
            if (sig2 < ep && edm < ep) {
                x = p[jl];
                return Attempt::Settled;
            }
            sig2 = edm;
            if (z.out_of_calls()) {
                x = p[jl];
                return Attempt::CallLimit;
            }
            Vector pbar(n, 0.0);
            for (std::size_t i = 0; i < n; ++i) {
                double sum = 0.0;
                for (std::size_t j = 0; j <= n; ++j) sum += wg * p[j][i];
                pbar[i] = sum - wg * p[jh][i];
            }
            Vector pstar(n);
            for (std::size_t i = 0; i < n; ++i) pstar[i] = 2.0 * pbar[i] - p[jh][i];
            const double ystar = z.transformed(pstar);
            if (ystar < amin) {
                Vector pstst(n);
                for (std::size_t i = 0; i < n; ++i) pstst[i] = 2.0 * pstar[i] - pbar[i];
                const double ystst = z.transformed(pstst);
                if (ystst < y[jl])
                    replace_worst(ystst, pstst);
                else
                    replace_worst(ystar, pstar);
                continue;
            }
            if (ystar < y[jh]) {
                const std::size_t before = jh;
                replace_worst(ystar, pstar);
                if (before != jh) continue;
            }
            Vector pstst(n);
            for (std::size_t i = 0; i < n; ++i) pstst[i] = 0.5 * p[jh][i] + 0.5 * pbar[i];
            const double ystst = z.transformed(pstst);
            if (ystst > y[jh]) {
                // Contraction failed: a new random simplex around the best corner.
                x = p[jl];
                again = true;
                break;
            }
            replace_worst(ystst, pstst);
        }
        if (!again || z.out_of_calls()) return Attempt::CallLimit;
    }
}

// True when x lies farther than share of an error from the minimum along some parameter.
bool away(const Search& z, const Vector& x, double share) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i] - z.xt[i]) > share * z.dsav[i]) return true;
    return false;
}

// IMPROVE's attempts (as many as the parameters and four more): true when one has found a
// new minimum away from the old one, which the state then holds.
bool improve(int maxcalls) {
    MinuitState& st = minuit_state;
    Search z;
    z.s = free_subspace();
    const auto n = z.s.index.size();
    z.xt = z.s.varied(z.s.base);
    z.apsi = st.fmin;
    z.maxcalls = maxcalls > 0 ? maxcalls : default_maxcalls(static_cast<int>(n));
    z.first_call = st.command_calls;
    const double sigsav = st.edm;
    for (const int k : z.s.index) z.dsav.push_back(external_error(k));
    z.vt = start_metric(z.s);
    for (double& v : z.vt) v *= 2.0;
    if (n == 0 || z.vt.empty() || !invert_positive(z.vt, static_cast<int>(n))) {
        say(1, "");
        say(1, " COVARIANCE MATRIX WAS NOT POSITIVE-DEFINITE");
        return false;
    }
    const int loops = static_cast<int>(n) + 4;
    for (int loop = 1; loop <= loops; ++loop) {
        Vector dirin(n);
        Vector x(n);
        for (std::size_t i = 0; i < n; ++i) {
            dirin[i] = 2.0 * z.dsav[i];
            x[i] = z.xt[i] + 2.0 * dirin[i] * (uniform_draw() - 0.5);
        }
        say(0, "");
        say(0, " START ATTEMPT NO." + integer_field(loop, 2) + " TO FIND NEW MINIMUM");
        const Attempt a = transformed_simplex(z, x, dirin);
        if (a == Attempt::NoMatrix) {
            say(1, "");
            say(1, " COVARIANCE MATRIX WAS NOT POSITIVE-DEFINITE");
        }
        bool lower = false;
        if (a == Attempt::Lower || a == Attempt::Settled) {
            if (a == Attempt::Lower) say(0, " AN IMPROVEMENT ON THE PREVIOUS MINIMUM HAS BEEN FOUND");
            const Vector full = z.s.point(x);
            const double f = call_fcn(full);
            for (std::size_t i = 0; i < n; ++i) parameter(z.s.index[i]).value = full[static_cast<std::size_t>(z.s.index[i])];
            st.fmin = f;
            st.fmin_known = true;
            if (away(z, x, a == Attempt::Lower ? 0.1 : 2.0)) {
                const Subspace from = free_subspace();
                st.command_calls = 0;
                (void)simplex_command(from, z.maxcalls - (st.command_calls - z.first_call), 0.1 * st.up, "UNCHANGED");
                const Vector xs = from.varied(current_point());
                if (st.fmin < z.apsi && away(z, xs, 0.1)) {
                    st.matrix_forced = false;
                    st.matrix_approximate = true;
                    st.uncertainty = std::max(st.uncertainty, 50.0);
                    say(0, "");
                    say(0, " IMPROVE HAS FOUND A TRULY NEW MINIMUM");
                    say(0, " " + std::string(37, '*'));
                    say(0, "");
                    return true;
                }
            }
            lower = st.fmin < z.apsi;
        }
        if (!lower) {
            // Back to the old minimum.
            const Vector full = z.s.point(z.xt);
            for (std::size_t i = 0; i < n; ++i) parameter(z.s.index[i]).value = full[static_cast<std::size_t>(z.s.index[i])];
            st.fmin = z.apsi;
            st.edm = sigsav;
        }
        say(1, " IMPROVE HAS RETURNED TO REGION OF ORIGINAL MINIMUM");
        clear_minos();
        if (a == Attempt::CallLimit || a == Attempt::NoMatrix || st.matrix_approximate) break;
    }
    print_status("IMPROVE", "UNCHANGED");
    print_parameters(5);
    return false;
}

}  // namespace

int run_scan(std::string_view text, std::span<const std::string> args) {
    ScanRequest r;
    if (!read_scan(args, r)) return refuse("expected: SCAN [k [n [from to]]], k a parameter, 2 <= n <= 100");
    begin_command(text);
    ensure_fmin();
    bool improved = false;
    const std::vector<int> scanned = r.k == 0 ? free_parameters() : std::vector<int>{r.k - 1};
    for (const int k : scanned) (void)scan_parameter(k, r, improved);
    print_status("SCAn", improved ? "IMPROVED" : "NO CHANGE");
    print_parameters(5);
    return 0;
}

int run_seek(std::string_view text, std::span<const std::string> args) {
    int maxcalls = 0;
    double devs = 3.0;
    if (args.size() > 2 || (!args.empty() && (!to_count(args[0], maxcalls) || maxcalls < 0)) ||
        (args.size() == 2 && (!to_number(args[1], devs) || !(devs > 0.0))))
        return refuse("expected: SEEK [maxcalls [devs]], devs > 0");
    begin_command(text);
    MinuitState& st = minuit_state;
    ensure_fmin();
    const std::vector<int> free = free_parameters();
    if (maxcalls == 0) maxcalls = default_maxcalls(static_cast<int>(free.size()));
    const Vector centre = current_point();
    Vector best = centre;
    double best_f = st.fmin;
    for (int draw = 0; draw < maxcalls && !free.empty(); ++draw) {
        Vector x = centre;
        for (const int k : free) {
            const auto uk = static_cast<std::size_t>(k);
            x[uk] = within_limits(k, centre[uk] + devs * working_error(k) * (2.0 * uniform_draw() - 1.0));
        }
        const double f = call_fcn(x);
        if (is_finite(f) && f < best_f) {
            best = x;
            best_f = f;
        }
    }
    const bool improved = best_f < st.fmin;
    if (improved) take_point(best, best_f);
    print_status("SEEK", improved ? "IMPROVED" : "OK");
    print_parameters(0);
    return 0;
}

int run_improve(std::string_view text, std::span<const std::string> args) {
    int maxcalls = 0;
    if (args.size() > 1 || (!args.empty() && (!to_count(args[0], maxcalls) || maxcalls < 0)))
        return refuse("expected: IMPROVE [maxcalls]");
    if (!minuit_state.has_matrix) return refuse("IMPROVE needs an error matrix: run MIGRAD or HESSE first");
    begin_command(text);
    ensure_fmin();
    // A new minimum is then minimised from its own point, with the old matrix as a guess.
    if (improve(maxcalls)) {
        minuit_state.command_calls = 0;
        (void)migrad_command(maxcalls, default_tolerance);
    }
    return 0;
}

}  // namespace minuit
