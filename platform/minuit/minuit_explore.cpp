// The minimiser's exploring commands: SCAN (the function along one parameter, the others
// held: over the parameter's error in round steps, plotted, or over a range given, listed),
// SEEK (the lowest of random points around the minimum) and IMPROVE (MIGRAD from points
// around the minimum, looking for a lower one). Called by the command loop
// (minuit_commands.cpp).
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

// Takes a lower point met by SCAN or SEEK: the old MINOS errors and EDM no longer hold.
void take_point(const Vector& x, double f) {
    MinuitState& st = minuit_state;
    for (int k = 0; k < st.npar; ++k) parameter(k).value = x[static_cast<std::size_t>(k)];
    st.fmin = f;
    st.fmin_known = true;
    st.edm = -1.0;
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
    }
    return true;
}

// Takes the lowest of the points a scan met when it lies below the minimum; puts the
// function back at the parameters either way. True when it moved.
bool take_scan_best(int k, const Vector& base, double x, double f) {
    if (!(is_finite(f) && f < minuit_state.fmin)) {
        show_point(base);
        return false;
    }
    Vector full = base;
    full[static_cast<std::size_t>(k)] = x;
    take_point(full, f);
    show_point(full);
    return true;
}

// One parameter's scan over its error either side in round steps (four-byte steps, as the
// classic scan takes them), plotted; true when it met a point lower than the minimum.
bool scan_over_error(int k, int points) {
    const MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    const Bins b = round_bins(within_limits(k, p.value - working_error(k)), within_limits(k, p.value + working_error(k)),
                              std::max(points - 1, 1));
    const double width = four_byte(b.width);
    const double low = four_byte(b.low);
    const Vector base = current_point();
    // The minimum itself is among the points the plot shows, at its centre.
    const PlotPoint centre{four_byte(p.value), four_byte(st.fmin), '*'};
    std::vector<PlotPoint> marks{centre};
    double best_x = p.value;
    double best_f = st.fmin;
    for (int i = 0; i <= std::min(b.count, 100); ++i) {
        const double x = low + i * width;
        if (within_limits(k, x) != x) continue;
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
    return take_scan_best(k, base, best_x, best_f);
}

// One parameter's scan over the range given, listed; true when it met a point lower than
// the minimum.
bool scan_one(int k, const ScanRequest& r) {
    const MinuitParameter& p = parameter(k);
    const double from = within_limits(k, r.from);
    const double to = within_limits(k, r.to);
    write(" SCAN OF PARAMETER" + integer_field(k + 1, 4) + " '" + p.name + "' FROM" + real_field(from, 'G', 14, 5) + " TO" +
          real_field(to, 'G', 14, 5) + integer_field(r.points, 5) + " POINTS");
    write("    POINT     PARAMETER           FCN");
    const Vector base = current_point();
    Vector xs;
    Vector fs;
    for (int j = 0; j < r.points; ++j) {
        Vector full = base;
        const double x = from + (to - from) * j / (r.points - 1);
        full[static_cast<std::size_t>(k)] = x;
        xs.push_back(x);
        fs.push_back(call_fcn(full));
    }
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const double f : fs)
        if (is_finite(f)) lo = std::min(lo, f), hi = std::max(hi, f);
    std::size_t best = 0;
    for (int i = 0; i < r.points; ++i) {
        const auto j = static_cast<std::size_t>(i);
        std::string row = integer_field(i + 1, 8) + real_field(xs[j], 'G', 14, 5) + real_field(fs[j], 'G', 14, 5);
        if (is_finite(fs[j])) {
            // Halved first, so that values near the ends of the range keep a finite span.
            const double share = (fs[j] / 2.0 - lo / 2.0) / (hi / 2.0 - lo / 2.0);
            const int column = hi > lo ? 1 + std::clamp(saturated_int(std::nearbyint(40.0 * share)), 0, 40) : 1;
            row += "  " + std::string(static_cast<std::size_t>(column - 1), ' ') + "*";
        }
        write(row);
        if (ranked(fs[j]) < ranked(fs[best])) best = j;
    }
    return take_scan_best(k, base, xs[best], fs[best]);
}

// ---- SEEK and IMPROVE

// What IMPROVE puts back when its trials find nothing lower.
struct Snapshot {
    std::array<MinuitParameter, max_parameters> par;
    double fmin;
    bool fmin_known;
    double edm;
    bool has_matrix;
    bool matrix_forced;
    bool matrix_approximate;
    bool matrix_updated;
    Vector cov;
    Vector deriv;
    Vector gstep;
};

Snapshot snapshot() {
    const MinuitState& st = minuit_state;
    return {st.par, st.fmin, st.fmin_known, st.edm, st.has_matrix, st.matrix_forced, st.matrix_approximate, st.matrix_updated,
            st.cov, st.deriv, st.gstep};
}

void put_back(const Snapshot& s) {
    MinuitState& st = minuit_state;
    st.par = s.par;
    st.fmin = s.fmin;
    st.fmin_known = s.fmin_known;
    st.edm = s.edm;
    st.has_matrix = s.has_matrix;
    st.matrix_forced = s.matrix_forced;
    st.matrix_approximate = s.matrix_approximate;
    st.matrix_updated = s.matrix_updated;
    st.cov = s.cov;
    st.deriv = s.deriv;
    st.gstep = s.gstep;
}

// MIGRAD from the minimum moved by 1, 2 and 3 errors either way along each free parameter;
// the first minimum lower by more than a thousandth of UP is taken.
bool improve(int maxcalls) {
    MinuitState& st = minuit_state;
    ensure_fmin();
    const Snapshot original = snapshot();
    for (const int k : free_parameters()) {
        const double error = working_error(k);
        for (const double m : {1.0, 2.0, 3.0}) {
            for (const double side : {1.0, -1.0}) {
                put_back(original);
                const double x = original.par[static_cast<std::size_t>(k)].value + side * m * error;
                if (within_limits(k, x) != x) continue;
                parameter(k).value = x;
                st.fmin_known = false;
                const bool converged = migrad_command(maxcalls, 0.1, true);
                if (converged && st.fmin < original.fmin - 1e-3 * st.up) return true;
            }
        }
    }
    put_back(original);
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
    if (!r.range) {
        for (const int k : scanned) improved = scan_over_error(k, r.points) || improved;
        print_status("SCAn", improved ? "IMPROVED" : "NO CHANGE");
        print_parameters(1);
        return 0;
    }
    const Showing showing;
    for (const int k : scanned) improved = scan_one(k, r) || improved;
    print_status("SCAN", improved ? "IMPROVED" : "OK");
    print_parameters(0);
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
    const bool found = improve(maxcalls);
    say(1, "");
    say(1, found ? " IMPROVE HAS FOUND A TRULY NEW MINIMUM" : " IMPROVE HAS RETURNED TO REGION OF ORIGINAL MINIMUM");
    print_status("IMPROVE", found ? "IMPROVED" : "UNCHANGED");
    print_parameters(1);
    if (minuit_state.has_matrix) print_matrices();
    return 0;
}

}  // namespace minuit
