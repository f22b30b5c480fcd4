// The minimiser's exploring commands: SCAN (the function along one parameter, the others
// held, over its error in round steps or over a range given, plotted), SEEK (the lowest of
// random points around the minimum) and IMPROVE (a simplex search for another minimum of
// the function with the minimum's quadratic part divided out, from random points, and
// MIGRAD from a new one). Called by the command loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/int_conv.h"

#include <algorithm>
#include <array>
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

// Takes a lower point met by SCAN or SEEK: no longer a minimum that has been verified. The
// MINOS errors stay until MINOS finds them again or the problem is reset (minoskeep2: SCAN 2
// that improves F keeps them).
void take_point(const Vector& x, double f) {
    MinuitState& st = minuit_state;
    for (int k = 0; k < st.npar; ++k) parameter(k).value = x[static_cast<std::size_t>(k)];
    st.fmin = f;
    st.fmin_known = true;
    st.minimised = false;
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
    int asked = 41;   // the points asked for: the step over a range
    int points = 41;  // the points taken: after round bins, their count
    double from = 0.0;  // equal to to: no range given
    double to = 0.0;
};

// SCAN [k [n [from to]]], a missing number read as 0: k is checked as typed (its fraction
// dropped), the parameter scanned is the nearest whole number below k + 0.1; n below 2
// means 41, above 101 means 101 (scanfx).
bool read_scan(std::span<const std::string> args, ScanRequest& r, int& checked) {
    std::array<double, 4> v{};
    if (args.size() > v.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!to_number(args[i], v[i]) || std::abs(v[i]) > 1e9) return false;
    checked = static_cast<int>(v[0]);
    r.k = static_cast<int>(std::floor(v[0] + 0.1));
    r.points = static_cast<int>(v[1] + 0.01);
    if (r.points <= 1) r.points = 41;
    r.points = std::min(r.points, 101);
    r.asked = r.points;
    r.from = std::min(v[2], v[3]);
    r.to = std::max(v[2], v[3]);
    return true;
}

// One parameter's scan, plotted with the minimum at the centre: over the range given (within
// the limits), over the limits, or over the error either side in the round bins asked for
// (their count then stands for the points of the parameters scanned after it). The lowest
// point met below the minimum is taken. False when the range lies outside the limits.
bool scan_parameter(int k, ScanRequest& r, bool& improved) {
    const MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    double first = 0.0;
    double step = 0.0;
    const bool range = r.from != r.to;
    if (range || p.limited) {
        const double low = range ? (p.limited ? std::max(r.from, p.lower) : r.from) : p.lower;
        const double high = range ? (p.limited ? std::min(r.to, p.upper) : r.to) : p.upper;
        if (!(low < high)) {
            say(-1, " REQUESTED RANGE OUTSIDE LIMITS FOR PARAMETER" + integer_field(k + 1, 4));
            say(-1, "");
            return false;
        }
        first = low;
        step = (high - low) / (r.asked - 1);
    } else {
        const Bins b = round_bins(p.value - working_error(k), p.value + working_error(k), r.asked);
        first = b.low;
        step = b.width;
        r.points = std::clamp(b.count + 1, 2, 101);
    }
    const int points = r.points;
    const Vector base = current_point();
    // The minimum before the scan sits at the centre, taken as the plot takes it, in four-byte
    // reals (but put in order by its own value), drawn twice: blank, then X.
    const PlotPoint centre{four_byte(p.value), four_byte(st.fmin), ' ', st.fmin};
    std::vector<PlotPoint> marks{{centre.x, centre.y, 'X', st.fmin}};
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
    // The best point is taken before the plot is drawn.
    if (best_f < st.fmin) {
        const bool minimised = st.minimised;
        Vector full = base;
        full[static_cast<std::size_t>(k)] = best_x;
        take_point(full, best_f);
        // SCAN leaves the fit taken as minimised where it stands (scanlr1, scanlr2).
        minuit_state.minimised = minimised;
        improved = true;
    }
    // Then every free value goes through the transformation again, scanned or not: one on a
    // limit is put just inside it with the warning (scanup: the last step, summed, lies just
    // beyond the upper limit and is "BROUGHT BACK"; scanlo: the first lies on the lower one;
    // S with KA on its upper limit, SCAN 2 5 warns for KA). MIGRAD then starts from there
    // with an ordinary step. The minimum is not taken again at the point moved. After SET EPS
    // widens the at-limit test, the margin left inside a limit falls within it (epswarn: the
    // second SCAN warns again).
    values_inside_limits("SCAn    ");
    // At print level 1 and above. The heading starts a new page: its first column is the
    // carriage control.
    say(1, integer_field(st.page.page_throw, 1) + "SCAN OF PARAMETER NO." + integer_field(k + 1, 3) + ",  " + p.name);
    for (const std::string& line : line_printer_plot(marks, centre)) say(1, line);
    show_point(current_point());
    return true;
}

// ---- IMPROVE

// The search for another minimum: the function less the minimum's value, divided by the rise
// the error matrix predicts at that distance from the minimum, is negative only where the
// function is lower than at the minimum.
struct ImproveSearch {
    Subspace s;
    Vector minimum;      // internal units
    double f_minimum = 0.0;
    Matrix rise_form;    // half the second-derivative matrix: (x - minimum)' rise_form (x - minimum) is the rise
    Vector errors;
    int maxcalls = 0;
    int first_call = 0;
    bool out_of_calls() const { return minuit_state.command_calls - first_call > maxcalls; }
    double transformed(const Vector& x) const {
        const double f = ranked(call_fcn(s.point(x)));
        const auto n = x.size();
        double predicted = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                predicted += (minimum[i] - x[i]) * rise_form[i * n + j] * (minimum[j] - x[j]);
        if (!(predicted > 0.0)) predicted = 1.0;
        return ranked((f - f_minimum) / predicted);
    }
};

enum class Attempt { Lower, Settled, NoMatrix, CallLimit };

// The simplex over the transformed function: x (the best corner so far) with a corner drawn
// at random within steps of it along each parameter, the last corner x itself.
void draw_simplex(Simplex& sx, const ImproveSearch& z, Vector& x, const Vector& steps) {
    const auto n = x.size();
    sx.corners.assign(n + 1, x);
    sx.values.assign(n + 1, 0.0);
    sx.best = n;
    sx.worst = n;
    sx.values[n] = z.transformed(x);
    sx.lowest = sx.values[n];
    double highest = sx.values[n];
    for (std::size_t i = 0; i < n; ++i) {
        const double centre = x[i];
        x[i] = centre - steps[i] * (uniform_draw() - 0.5);
        sx.values[i] = z.transformed(x);
        if (sx.values[i] < sx.lowest) {
            sx.lowest = sx.values[i];
            sx.best = i;
        } else if (sx.values[i] > highest) {
            highest = sx.values[i];
            sx.worst = i;
        }
        sx.corners[i] = x;
        x[i] = centre;
    }
    sx.corners[n] = x;
    // Not yet a spread: a fresh simplex is never found settled before it has moved.
    sx.spread = sx.lowest;
}

// IMPROVE's move: as SIMPLEX's, its expansion twice as far from the centroid as the
// worst corner, taken when lower than the best.
bool move_transformed(Simplex& sx, const ImproveSearch& z) {
    const auto value = [&](const Vector& x) { return z.transformed(x); };
    const auto expand = [&](const Vector& centroid, const Vector& reflected, double f_reflected) {
        Vector expanded(centroid.size());
        for (std::size_t i = 0; i < centroid.size(); ++i) expanded[i] = 2.0 * reflected[i] - centroid[i];
        const double f_expanded = z.transformed(expanded);
        if (f_expanded < sx.values[sx.best])
            sx.replace_worst(f_expanded, expanded);
        else
            sx.replace_worst(f_reflected, reflected);
    };
    return sx.move(value, expand);
}

// One simplex over the transformed function from x, its corners drawn at random within
// steps; it ends on a negative value (a lower point), when the values settle (their spread
// twice below a tenth of the lowest), or when the calls run out. A failed contraction draws
// a new simplex around the best corner. x becomes the best corner.
Attempt transformed_simplex(const ImproveSearch& z, Vector& x, const Vector& steps) {
    Simplex sx;
    for (;;) {
        draw_simplex(sx, z, x, steps);
        double spread_before = sx.spread;
        for (;;) {
            if (sx.lowest < 0.0) {
                x = sx.corners[sx.best];
                return Attempt::Lower;
            }
            if (!minuit_state.has_matrix || minuit_state.matrix_forced || minuit_state.matrix_approximate)
                return Attempt::NoMatrix;
            const double settled = four_byte(0.1) * sx.lowest;
            if (spread_before < settled && sx.spread < settled) {
                x = sx.corners[sx.best];
                return Attempt::Settled;
            }
            spread_before = sx.spread;
            if (z.out_of_calls()) {
                x = sx.corners[sx.best];
                return Attempt::CallLimit;
            }
            if (!move_transformed(sx, z)) break;
        }
        // Contraction failed: a new random simplex around the best corner.
        x = sx.corners[sx.best];
        if (z.out_of_calls()) return Attempt::CallLimit;
    }
}

// True when x lies farther than share of an error from the minimum along some parameter.
bool away(const ImproveSearch& z, const Vector& x, double share) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i] - z.minimum[i]) > share * z.errors[i]) return true;
    return false;
}

// The parameters at the varied point x (internal units) of z's space, their internal values
// as they stand (an attempt's point may lie radians beyond a right angle: the SIMPLEX that
// goes on from it starts there).
void put_parameters(const ImproveSearch& z, const Vector& x) {
    const Vector full = z.s.point(x);
    for (std::size_t i = 0; i < z.s.index.size(); ++i) {
        MinuitParameter& p = parameter(z.s.index[i]);
        p.value = full[static_cast<std::size_t>(z.s.index[i])];
        p.internal = x[i];
    }
}

// Where following an attempt leads: nowhere (the point lies near the minimum), to a truly
// new minimum, or, by SIMPLEX, somewhere no lower.
enum class Followed { Not, NewMinimum, Back };

// A point an attempt has reached (lower, or settled): taken, and where it lies away from the
// minimum SIMPLEX goes on from it. A truly new minimum when that ends lower than the minimum
// and away from it (the himmel run), whose matrix is then only a guess.
Followed follow_attempt(const ImproveSearch& z, const Vector& x, Attempt a) {
    MinuitState& st = minuit_state;
    if (a == Attempt::Lower) say(0, " AN IMPROVEMENT ON THE PREVIOUS MINIMUM HAS BEEN FOUND");
    const double f = call_fcn(z.s.point(x));
    put_parameters(z, x);
    st.fmin = f;
    st.fmin_known = true;
    if (!away(z, x, a == Attempt::Lower ? four_byte(0.1) : 2.0)) return Followed::Not;
    const Subspace from = free_subspace();
    st.command_calls = 0;
    (void)simplex_command(from, z.maxcalls - (st.command_calls - z.first_call), four_byte(0.1) * st.up, "UNCHANGED");
    const Vector reached = from.varied(current_point());
    if (!(st.fmin < z.f_minimum && away(z, reached, four_byte(0.1)))) return Followed::Back;
    st.matrix_forced = false;
    st.matrix_approximate = true;
    st.uncertainty = std::max(st.uncertainty, 50.0);
    say(0, "");
    say(0, " IMPROVE HAS FOUND A TRULY NEW MINIMUM");
    say(0, " " + std::string(37, '*'));
    say(0, "");
    return Followed::NewMinimum;
}

// IMPROVE back at the old minimum, directly (impmig's second IMPROVE: "FROM IMProve
// STATUS=RESET") or after SIMPLEX has gone elsewhere (impminos, simpimp2: "FROM SIMPLEX"):
// the problem is reset, its matrix kept as a guess and its steps a hundredth of the errors (the
// external ones as they stand, for a limited parameter too: round8 long7's R1, 0.15188E-01).
// Its state and table are printed at every printout level (long7's IMPROVE at -1).
void reset_at_old_minimum(const ImproveSearch& z, std::string_view method) {
    MinuitState& st = minuit_state;
    matrix_becomes_guess(50.0);
    for (const int k : z.s.index) st.shown_step[static_cast<std::size_t>(k)] = four_byte(0.01) * external_error(k);
    const bool showing = st.showing;
    st.showing = true;
    print_status(method, "RESET");
    print_parameters(5);
    st.showing = showing;
}

// IMPROVE's attempts (as many as the parameters and four more): true when one has found a
// new minimum away from the old one, which the state then holds. start_word names what its
// start ran last (MIGRAD, HESSE, or IMProve for nothing): the word shown back at the old
// minimum unless an attempt went on by SIMPLEX.
bool improve(int maxcalls, std::string_view start_word, int attempts_given) {
    MinuitState& st = minuit_state;
    ImproveSearch z;
    z.s = free_subspace();
    const auto n = z.s.index.size();
    z.minimum = z.s.varied(z.s.base);
    z.f_minimum = st.fmin;
    z.maxcalls = maxcalls > 0 ? maxcalls : default_maxcalls(static_cast<int>(n));
    z.first_call = st.command_calls;
    const double edm_before = st.edm;
    for (const int k : z.s.index) z.errors.push_back(external_error(k));
    z.rise_form = start_metric(z.s);
    for (double& v : z.rise_form) v *= 2.0;
    if (n == 0 || z.rise_form.empty() || !invert_positive(z.rise_form, static_cast<int>(n))) {
        say(1, "");
        say(1, " COVARIANCE MATRIX WAS NOT POSITIVE-DEFINITE");
        return false;
    }
    const int attempts = attempts_given > 0 ? attempts_given : static_cast<int>(n) + 4;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // A start drawn within two errors either side of the minimum.
        Vector steps(n);
        Vector x(n);
        for (std::size_t i = 0; i < n; ++i) {
            steps[i] = 2.0 * z.errors[i];
            x[i] = z.minimum[i] + 2.0 * steps[i] * (uniform_draw() - 0.5);
        }
        say(0, "");
        say(0, " START ATTEMPT NO." + integer_field(attempt, 2) + " TO FIND NEW MINIMUM");
        const Attempt a = transformed_simplex(z, x, steps);
        if (a == Attempt::NoMatrix) {
            say(1, "");
            say(1, " COVARIANCE MATRIX WAS NOT POSITIVE-DEFINITE");
        }
        Followed followed = Followed::Not;
        if (a == Attempt::Lower || a == Attempt::Settled) followed = follow_attempt(z, x, a);
        if (followed == Followed::NewMinimum) return true;
        if (!(st.fmin < z.f_minimum) || followed == Followed::Back) {
            // Back to the old minimum.
            put_parameters(z, z.minimum);
            st.fmin = z.f_minimum;
            st.edm = edm_before;
        }
        say(1, " IMPROVE HAS RETURNED TO REGION OF ORIGINAL MINIMUM");
        clear_minos();
        // Back from an attempt that got somewhere, the command ends (every IMPROVE of the
        // reference runs ends at its first attempt).
        if (a == Attempt::Lower || a == Attempt::Settled) {
            reset_at_old_minimum(z, followed == Followed::Back ? "SIMPLEX" : start_word);
            return false;
        }
        // Stopped by the call limit: back at the old minimum as well.
        if (a == Attempt::CallLimit) {
            reset_at_old_minimum(z, start_word);
            return false;
        }
        if (a == Attempt::NoMatrix || st.matrix_approximate) break;
    }
    print_status("IMPROVE", "UNCHANGED");
    print_parameters(5);
    return false;
}

}  // namespace

int run_scan(std::string_view /*text: echoed by the loop*/, std::span<const std::string> args) {
    ScanRequest r;
    int checked = 0;
    if (!read_scan(args, r, checked)) return refuse("expected: SCAN [k [n [from to]]]");
    // The number typed is checked as it is truncated; the scan takes the one rounded up from
    // .9 (SCAN 0.95 scans parameter 1 alone), which is checked in the same words.
    for (const int k : {checked, r.k}) {
        if (k > 0 && !variable_number(k)) {
            say(-1, " PARAMETER" + integer_field(k, 4) + " NOT VARIABLE.");
            minuit_state.command_refused = true;
            return 0;
        }
    }
    ensure_fmin();
    bool improved = false;
    const std::vector<int> scanned = r.k <= 0 ? free_parameters() : std::vector<int>{r.k - 1};
    for (const int k : scanned) (void)scan_parameter(k, r, improved);
    print_status("SCAn", improved ? "IMPROVED" : "NO CHANGE");
    print_parameters(5);
    return 0;
}

namespace {

// SEEK's walk: a Metropolis search over random points around the last point it accepted,
// each parameter drawn uniformly (the sum of two draws, so the middle is likelier) within
// alpha errors either side (at most 2 pi in the angle of a limited parameter). A lower value
// than the last accepted point is accepted, and a new best sets the failures back to 0;
// otherwise the failures grow and the point is still accepted when (best - F)/UP >= ln r.
// It stops after max_failures failures in a row or ten times as many steps, at the best
// point (the seek2 run's walk, from the generator IMPROVE shares).
struct SeekWalk {
    Subspace s;
    Vector steps;  // the full widths, internal units
    Vector best;
    double best_f = 0.0;
    int failures = 0;
    bool improved = false;
};

void seek_walk(SeekWalk& w, int max_failures) {
    MinuitState& st = minuit_state;
    const std::size_t n = w.s.index.size();
    Vector middle = w.best;
    double last_f = w.best_f;
    const int max_steps = saturated_int(10.0 * max_failures);
    for (int step = 0; step < max_steps && w.failures < max_failures; ++step) {
        Vector x(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double r1 = uniform_draw();
            const double r2 = uniform_draw();
            x[i] = middle[i] + 0.5 * (r1 + r2 - 1.0) * w.steps[i];
        }
        const double f = ranked(call_fcn(w.s.point(x)));
        if (f < last_f) {
            if (f < w.best_f) {
                w.best_f = f;
                w.best = x;
                w.failures = 0;
                w.improved = true;
                // From printout 2 each new best is shown.
                if (st.printout >= 2) {
                    take_point(w.s.point(x), f);
                    print_status("SEEk", "IMPROVEMNT");
                    print_parameters(3);
                }
            }
        } else {
            ++w.failures;
            if ((w.best_f - f) / st.up < std::log(uniform_draw())) continue;
        }
        middle = x;
        last_f = f;
    }
}

}  // namespace

int run_seek(std::string_view text, std::span<const std::string> args) {
    // The failures are cut to a whole number; numbers after the second are not looked at.
    double failures = 0.0;
    double alpha = 3.0;
    if ((!args.empty() && !to_number(args[0], failures)) || (args.size() >= 2 && !to_number(args[1], alpha)))
        return refuse("expected: SEEK [failures [devs]]");
    int max_failures = static_cast<int>(std::clamp(failures, -1e9, 1e9));
    begin_command(text);
    MinuitState& st = minuit_state;
    SeekWalk w;
    w.s = free_subspace();
    if (w.s.index.empty()) return 0;  // nothing to vary: nothing said (as MIGRAD)
    ensure_fmin();
    const std::size_t n = w.s.index.size();
    if (max_failures <= 0) max_failures = 100 + 20 * static_cast<int>(n);
    if (!(alpha > 0.0)) alpha = 3.0;
    say(1, " MNSEEK: MONTE CARLO MINIMIZATION USING METROPOLIS ALGORITHM");
    say(1, " TO STOP AFTER" + integer_field(max_failures, 6) + " SUCCESSIVE FAILURES, OR" +
               integer_field(saturated_int(10.0 * max_failures), 7) + " STEPS");
    say(1, " MAXIMUM STEP SIZE IS" + real_field(alpha, 'F', 9, 3) + " ERROR BARS.");
    st.routine = "SEEk    ";
    if (st.printout >= 2) {
        print_status("SEEk", "INITIAL");
        print_parameters(3);
    }
    w.best = w.s.varied(w.s.base);
    w.best_f = ranked(st.fmin);
    for (std::size_t i = 0; i < n; ++i) {
        const int k = w.s.index[i];
        double slope = external_slope(k, w.best[i]);
        if (slope == 0.0) slope = 1.0;
        double width = 2.0 * alpha * working_error(k) / std::abs(slope);
        // At most 2 pi, as the classic 2 x 3.141593 in four bytes.
        if (parameter(k).limited) width = std::min(width, 2.0 * four_byte(3.141593));
        w.steps.push_back(width);
    }
    // The widths walked are the steps shown, and MIGRAD's first.
    for (std::size_t i = 0; i < n; ++i) st.shown_step[static_cast<std::size_t>(w.s.index[i])] = w.steps[i];
    // The point moves to the best one; whether it counts as minimised stays as it was.
    const bool minimised = st.minimised;
    seek_walk(w, max_failures);
    say(2, " MNSEEK:" + integer_field(w.failures, 5) + " SUCCESSIVE UNSUCCESSFUL TRIALS.");
    if (w.improved) take_point(w.s.point(w.best), w.best_f);
    st.minimised = minimised;
    // The table from printout 1; at 0 the status lines alone.
    print_status("SEEk", w.improved ? "IMPROVEMNT" : "UNCHANGED");
    if (st.printout >= 1) print_parameters(3);
    return 0;
}

int run_improve(std::string_view text, std::span<const std::string> args) {
    // The call limit and the attempts, each cut to a whole number and at or below 0 its
    // default; numbers after the second are not looked at.
    double given[2] = {0.0, 0.0};
    for (std::size_t i = 0; i < 2 && i < args.size(); ++i)
        if (!to_number(args[i], given[i])) return refuse("expected: IMPROVE [maxcalls [attempts]]");
    const int maxcalls = given[0] >= 1.0 ? static_cast<int>(std::min(given[0], 1e9)) : 0;
    const int attempts = given[1] >= 1.0 ? static_cast<int>(std::min(given[1], 1e9)) : 0;
    begin_command(text);
    if (free_subspace().index.empty()) return 0;  // nothing to vary: nothing said (as MIGRAD)
    // The search starts from a minimum (MIGRAD first where none is known) and needs an error
    // matrix that can be trusted: HESSE makes one first.
    MinuitState& st = minuit_state;
    std::string_view start_word = "IMProve";
    if (!st.minimised) {
        say(0, "");
        say(0, " FUNCTION MUST BE MINIMIZED BEFORE CALLING IMProve ");
        (void)migrad_command(0, default_tolerance);
        if (matrix_kind() == MatrixKind::Accurate) start_word = "MIGRAD";
    }
    ensure_fmin();
    if (matrix_kind() != MatrixKind::Accurate) {
        (void)take_hesse(free_subspace());
        start_word = "HESSE";
    }
    // A new minimum is then minimised from its own point, with the old matrix as a guess, as
    // MINIMIZE does it.
    if (improve(maxcalls, start_word, attempts)) {
        minuit_state.command_calls = 0;
        minimize_command(maxcalls, default_tolerance);
    }
    return 0;
}

}  // namespace minuit
