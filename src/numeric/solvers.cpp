// FMIN (a minimum of an expression of one scalar between limits: minvar with its step
// routine hill) and FZERO (real zeros by Muller's method with deflation: drzfun). Both
// compile the expression once and write each trial into the scalar's slot. Called by the
// dispatcher through numeric_commands.h.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/compile_records.h"
#include "eval/expr_records.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/trial_scalar.h"
#include "platform/fortran_format.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using numeric::CompiledExpression;
using numeric::EvaluatedValue;

// Reads the flag without clearing it. hill and drzfun return 0 when they stop on it, so their
// callers have to test it again before using the results.
bool interrupted() { return ctrlc.ctrlc_called != 0; }

bool report_lines_wanted(bool messages) { return messages && (miscellaneous.nunit == 1 || miscellaneous.echo); }

// Frees the command's work arrays and ends the arithmetic guard on every way out.
struct CommandExit {
    CommandExit() = default;
    CommandExit(const CommandExit&) = delete;
    CommandExit& operator=(const CommandExit&) = delete;
    // Both commands declare this object first, so it is destroyed last, after the compiled
    // expression and, in fzero, after the start values have been put back.
    ~CommandExit() {
        delete_temp_space();
        if (miscellaneous.trap) lok_e_untrap();
    }
};

// A format that fails yields its error text in place of the line, so the caller always has
// something to print. Trailing blanks are cut.
std::string format_line(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string line;
    std::string error;
    if (recio::format_to_text(format, items, 256, line, error) != 0) return error;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string trimmed_message() { return std::string(experr.errmes.trimmed()); }

// The expression field: 0 when it is text, else 1 after the message.
int expression_field(std::string_view routine, int field) {
    const int type = store_cmd::field_type(field);
    if (type == field_equal) {
        error_message(routine, "equal sign encountered; expecting an expression");
        return 1;
    }
    if (type != field_text) {
        error_message(routine, "expecting an expression");
        return 1;
    }
    return 0;
}

// Returns 0 when trapping is switched off or the guard was set without an exception. A 1 means the
// message and the echo line are already out and the command must end.
int arm_guard(std::string_view routine, std::string_view echo) {
    if (!miscellaneous.trap || !lok_e_trap()) return 0;
    error_message(routine, "arithmetic exception");
    put_sysmsg(0);
    rite(echo);
    return 1;
}

// ---- FMIN ---------------------------------------------------------------------------------

constexpr std::string_view fmin_routine = "FMIN";
// Shared by the whole search, hill steps and parabolic steps alike, through Search::m.
constexpr int fmin_budget = 100;

// State that evaluate_at, hill and minvar share during one search. f is borrowed from fmin, which
// keeps the compiled expression alive until the search is over. The best point is updated on each
// successful evaluation, whether or not the search then moves there.
struct Search {
    const CompiledExpression* f = nullptr;
    int index = 0;  // table slot of the independent scalar
    double a = 0.0;
    double b = 0.0;
    int m = 0;
    double best_x = 0.0;
    double best_y = 0.0;
    bool have_best = false;
};

// f at t, with the penalty rule beyond the limits. 0, or 1 after the evaluator's message.
int evaluate_at(Search& s, double t, double& y) {
    // The expression is never evaluated outside the limits. Beyond them the value at the nearer
    // limit is raised by the distance: with limits 0 and 1, t = 1.2 gives f(1) + 0.2, so the value
    // grows the further a trial strays.
    double at = t;
    double penalty = 0.0;
    if (t < s.a) {
        at = s.a;
        penalty = s.a - t;
    } else if (t > s.b) {
        at = s.b;
        penalty = t - s.b;
    }
    numeric::set_scalar_variable(s.index, at);
    EvaluatedValue v;
    if (s.f->evaluate(v) != 0) {
        error_message(fmin_routine, trimmed_message());
        return 1;
    }
    // Released before the shape test, so that an array result is given back on the error path too.
    numeric::release(v);
    if (v.nd != 0) {
        error_message(fmin_routine, "expression must result in a scalar");
        return 1;
    }
    y = v.scalar + penalty;
    if (!s.have_best || y < s.best_y) {
        s.best_x = t;
        s.best_y = y;
        s.have_best = true;
    }
    return 0;
}

enum HillStatus { hill_lower = 0, hill_budget = 1, hill_converged = 4 };

// Tries one step to either side of x1 and takes the first lower value; if neither is lower, the
// step is halved and both sides are tried again. step belongs to the caller, so the reduced size
// carries over into the next call. x and y start as x1 and y1, which is what the caller gets back
// on convergence, budget end or interrupt.
int hill(Search& s, double& x, double& y, double x1, double y1, double& step, int& is) {
    is = hill_lower;
    x = x1;
    y = y1;
    for (;;) {
        for (const double t : {x1 + step, x1 - step}) {
            // An interrupt leaves the status at hill_lower with the start point unchanged, which
            // looks like progress; minvar therefore tests interrupted() after each call.
            if (interrupted()) return 0;
            // The start point has counted as 1 and the count rises before the test, so a trial
            // that would be the 101st is refused.
            if (++s.m > fmin_budget) {
                is = hill_budget;
                return 0;
            }
            double yt = 0.0;
            if (evaluate_at(s, t, yt) != 0) return 1;
            // The comparison is strict, so on a flat stretch the search stays put and halves its
            // step until it converges.
            if (yt < y1) {
                x = t;
                y = yt;
                return 0;
            }
        }
        // The tolerance is relative to x with a small floor: near x = 2 the search stops at a step
        // of about 2e-5, near x = 0 at about 1e-12, where a purely relative test could never be
        // met.
        if (step <= (std::fabs(x1 - step) + 1e-7) * 1e-5) {
            is = hill_converged;
            return 0;
        }
        if (interrupted()) return 0;
        step *= 0.5;
    }
}

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// The search from x; x and y receive the point found. 0, or 1 after a failure or interrupt.
int minvar(Search& s, double& x, double& y, bool output) {
    // A hundredth of the interval is the first hill step. step itself stays fixed as the yardstick
    // for parabolic jumps, while xstep shrinks with the search.
    const double step = (s.b - s.a) / 100.0;
    double xstep = step;
    // p3, p2 and p1 run from the oldest to the newest point, each lower than the one before. Two
    // hill calls fill p2 and p1, since a parabola needs three points.
    Point p3{x, 0.0};
    Point p2;
    Point p1;
    s.m = 1;
    if (evaluate_at(s, p3.x, p3.y) != 0) return 1;
    Point result = p3;
    bool budget = false;
    int is = 0;
    if (hill(s, p2.x, p2.y, p3.x, p3.y, xstep, is) != 0 || interrupted()) return 1;
    if (is == hill_budget) budget = true;
    else if (is == hill_converged) result = p3;
    if (!budget && is != hill_converged) {
        if (hill(s, p1.x, p1.y, p2.x, p2.y, xstep, is) != 0 || interrupted()) return 1;
        if (is == hill_budget) budget = true;
        else if (is == hill_converged) result = p2;
        while (!budget && is == hill_lower) {
            // Parabolic steps through the three newest points while they keep improving.
            for (;;) {
                // Keeps the two divisions below from a zero denominator; p2.x equal to p3.x is
                // caught by the test after them.
                if ((p1.x - p3.x) * (p1.x - p2.x) == 0.0) break;
                // d is the curvature times (p2.x - p3.x), so its product with that difference is
                // positive exactly when the parabola opens upwards. For x squared at 3, 2 and 1, d
                // = 3 - 4 = -1, the product is 1, and the vertex is (5 - 5) / 2 = 0.
                const double d = (p1.y - p2.y) / (p1.x - p2.x) - (p1.y - p3.y) / (p1.x - p3.x);
                if (!((p2.x - p3.x) * d > 0.0)) break;
                const double t = ((p2.x + p3.x) - (p2.y - p3.y) / d) * 0.5;
                // A vertex more than a tenth of the interval away from the newest point is not
                // trusted, and hill takes over. Writing the test negated also refuses a NaN.
                if (!(std::fabs(t - p1.x) <= 10.0 * step)) break;
                if (++s.m > fmin_budget) {
                    budget = true;
                    break;
                }
                double yt = 0.0;
                if (evaluate_at(s, t, yt) != 0) return 1;
                if (!(yt < p1.y)) break;
                // The next hill call starts from the size of this jump, so its trials match the
                // scale the parabola has reached.
                xstep = std::fabs(t - p1.x);
                if (xstep > (std::fabs(t) + 1e-7) * 1e-5) {
                    p3 = p2;
                    p2 = p1;
                    p1 = Point{t, yt};
                    continue;
                }
                // The jump is already within tolerance, so the point is taken without shifting the
                // others, and the hill call below has to confirm it from both sides.
                p1 = Point{t, yt};
                break;
            }
            if (budget) break;
            Point next;
            if (hill(s, next.x, next.y, p1.x, p1.y, xstep, is) != 0 || interrupted()) return 1;
            if (is == hill_budget) budget = true;
            else if (is == hill_converged) result = next;
            else {
                p3 = p2;
                p2 = p1;
                p1 = next;
            }
        }
    }
    if (budget) {
        // The points held when the budget runs out need not belong together: report the
        // best point actually evaluated.
        result = Point{s.best_x, s.best_y};
        if (output) rite(format_line("(1X,I6,' calls of the function')", {s.m}));
    }
    if (output) {
        rite(format_line("(' Min found at X=',1P,D12.4,' Y=',D12.4,' Error < ',D12.4)",
                         {result.x, result.y, std::fabs(xstep)}));
    }
    x = result.x;
    y = result.y;
    return 0;
}

// echo grows field by field as the line is read, so at any moment it holds the part of the command
// accepted so far.
struct FminCommand {
    bool messages = true;
    std::string echo = "FMIN";
    std::string name;  // the independent scalar
    int index = 0;
    std::string out_name;
    int out_index = 0;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
    double a = 0.0;
    double b = 0.0;
};

// Code 2 from get_variable_index ends the command without a message from here, while code 1 gets
// one. An index of 0 leads to the creation of the scalar, and an existing variable must be of kind
// 0.
int fmin_independent(FminCommand& c) {
    std::string text = store_cmd::field(2);
    int index = 0;
    int kind = 0;
    const int rc = get_variable_index(text, index, kind);
    if (rc == 2) return 1;
    if (rc == 1) {
        error_message(fmin_routine, "indices not allowed on independent variable");
        return 1;
    }
    c.name = text;
    c.echo += " " + text;
    if (index > 0 && kind != 0) {
        error_message(fmin_routine, "independent variable must be a scalar");
        return 1;
    }
    if (index == 0) {
        // Created at once, and kept even when the command fails later.
        index = numeric::make_trial_scalar(text, c.echo, fmin_routine);
        if (index == 0) return 1;
    }
    c.index = index;
    return 0;
}

int fmin_output(FminCommand& c) {
    if (store_cmd::field_type(3) != field_text) {
        error_message(fmin_routine, "no output dependent variable");
        return 1;
    }
    int ier = 0;
    get_output_variable(store_cmd::field(3), c.out_index, c.ngroups, c.spec1, c.spec2, c.spec3, ier);
    if (ier != 0) {
        get_variable_error(fmin_routine, ier);
        return 1;
    }
    c.out_name = store_cmd::parsed_name();
    c.echo += " " + c.out_name;
    return 0;
}

int fmin_limit(FminCommand& c, int field, std::string_view what, double& value) {
    ParseInputLine& p = parseinputline;
    const auto i = static_cast<std::size_t>(field - 1);
    // Fields count from 1 and the parser's arrays from 0, so field 4 is slot 3. The count is
    // raised so that it covers this field when the line was shorter.
    if (p.nfld < field) p.nfld = field;
    bool given = false;
    value = p.reals[i];
    if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], fmin_routine, what, given, false, 0.0) != 0) return 1;
    c.echo += " " + store_cmd::field(field);
    return 0;
}

// The variable check is given just the scalar's index, not the expression, so it has to follow the
// compile directly.
int fmin_compile(const FminCommand& c, CompiledExpression& f, std::string_view text) {
    if (f.compile(text) != 0) {
        error_message(fmin_routine, trimmed_message());
        rite(c.echo);
        return 1;
    }
    switch (numeric::check_vars_used(c.index)) {
        case 1: error_message(fmin_routine, "no variables in the expression"); return 1;
        case 2: error_message(fmin_routine, "independent variable not found in the expression"); return 1;
        case 3: error_message(fmin_routine, "scalar variables only are allowed in the expression"); return 1;
        default: return 0;
    }
}

// ---- FZERO --------------------------------------------------------------------------------

constexpr std::string_view fzero_routine = "FZERO";

// The number is right-aligned in five places from 4 on, so l = 4 gives four blanks and then "4th
// root".
std::string ordinal_text(int l, std::string_view rest) {
    static constexpr std::array<std::string_view, 3> first{"1st", "2nd", "3rd"};
    if (l >= 1 && l <= 3) return std::string(first[static_cast<std::size_t>(l - 1)]) + " root " + std::string(rest);
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%5d", l);
    return std::string(buffer.data()) + "th root " + std::string(rest);
}

// Muller's method with deflation over the start values in c; nr becomes the count of zeros
// kept. 0 (also when a zero did not converge), or 1 after an evaluation failure.
int drzfun(int& nr, std::vector<double>& c, int index, const CompiledExpression& f, bool output) {
    // c serves both ways: slots before l - 1 already hold zeros found, the slots from l - 1 on
    // still hold start values. An interrupt returns 0 with nr unchanged, so fzero has to test the
    // flag before it stores anything.
    for (int l = 1; l <= nr; ++l) {
        if (interrupted()) return 0;
        const double s = c[static_cast<std::size_t>(l - 1)];
        // Three points around the start value feed the first parabola: 2 gives 1.8, 2.2 and 2,
        // while 0, which cannot be scaled, gives -1, 1 and 0.
        const double p0 = s == 0.0 ? -1.0 : 0.9 * s;
        const double p1 = s == 0.0 ? 1.0 : 1.1 * s;
        const double p2 = s;
        double r = p0;
        double q0 = 0.0;
        double q1 = 0.0;
        double q2 = 0.0;
        double h = 0.0;
        double lambda = 0.0;
        int k = 0;
        bool found = false;
        while (!found) {
            // Failure at one start value ends the whole run: the zeros before it are kept through
            // nr, and the start values after it are not tried.
            if (++k > 59) {
                nr = l - 1;
                warning_message(fzero_routine, ordinal_text(l, "did not converge in") + "   60 iterations");
                return 0;
            }
            numeric::set_scalar_variable(index, r);
            EvaluatedValue v;
            if (f.evaluate(v) != 0) {
                error_message(fzero_routine, trimmed_message() + ": routine DRZFUN");
                return 1;
            }
            numeric::release(v);
            if (v.nd != 0) {
                error_message(fzero_routine, "expression must result in a scalar: routine DRZFUN");
                return 1;
            }
            const double fr = v.scalar;
            // Dividing by the distance to the zeros already found removes them from the function.
            // With f = (x - 1)(x - 2) and 1 known, g is x - 2, so the iteration is not drawn back
            // to 1.
            double g = fr;
            bool coincides = false;
            for (int i = 1; i < l; ++i) {
                const double diff = r - c[static_cast<std::size_t>(i - 1)];
                if (std::fabs(diff) < 1e-20) {
                    coincides = true;
                    break;
                }
                g /= diff;
            }
            if (coincides) {
                // On top of a known zero the division is impossible, so the point is moved
                // slightly and the pass is not counted.
                r += 1e-4;
                --k;
                continue;
            }
            // f alone is small near a zero found earlier as well; asking the same of g makes sure
            // that this is another one. The break leaves found false, but r is stored just the
            // same.
            if (std::fabs(fr) < 1e-20 && std::fabs(g) < 1e-20) break;
            if (k == 1) {
                q0 = g;
                r = p1;
                continue;
            }
            if (k == 2) {
                q1 = g;
                r = p2;
                continue;
            }
            // h is the last step p2 - p1 and lambda its ratio to the step before. For a start of 2
            // that is 2 - 2.2 = -0.2 over 2.2 - 1.8 = 0.4, hence -0.5; the start 0 gives -1 over
            // 2, the same ratio.
            if (k == 3) {
                h = p2 == 0.0 ? -1.0 : -0.1 * p2;
                lambda = -0.5;
            } else {
                // The value grew more than tenfold, so half of the last step is taken back and the
                // point tried again. The stored values stay as they are, but the pass counts
                // towards the limit.
                if (std::fabs(g) > 10.0 * std::fabs(q2)) {
                    lambda *= 0.5;
                    h *= 0.5;
                    r -= h;
                    continue;
                }
                q0 = q1;
                q1 = q2;
            }
            q2 = g;
            // Fits a parabola through the last three values and steps to its zero, measured in
            // units of the last step. For x squared minus 1 from 2: the values 2.24, 3.84 and 3
            // give bb = -0.4, disc = 0.04 and denominator -0.6, so lambda is 5, h is -1 and r
            // lands on 1.
            const double delta = 1.0 + lambda;
            const double bb = (lambda + delta) * q2 + (q0 * lambda * lambda - q1 * delta * delta);
            const double disc = bb * bb - 4.0 * q2 * lambda * delta * (q0 * lambda - q1 * delta + q2);
            double denominator = bb;
            // A parabola without real zeros has no usable root, so bb alone is the denominator and
            // r stays real. Otherwise the sign giving the larger denominator is chosen, which
            // means the nearer zero and no cancellation.
            if (disc > 0.0) {
                const double root = std::sqrt(disc);
                denominator = std::fabs(bb + root) >= std::fabs(bb - root) ? bb + root : bb - root;
            }
            if (denominator == 0.0) denominator = 1.0;
            lambda = -2.0 * q2 * delta / denominator;
            h *= lambda;
            r += h;
            // A step of exactly 0 is a stall (the denominator fell back to 1 with q2 level),
            // not convergence: r has not moved and its residual was not small.
            if (h != 0.0 && (std::fabs(h / r) < 1e-7 || (std::fabs(r) < 1e-7 && std::fabs(h) < 1e-7))) found = true;
        }
        // The zero replaces its start value, which puts it among the divisors for the start values
        // that follow.
        c[static_cast<std::size_t>(l - 1)] = r;
        if (output) {
            rite(format_line("('Root#',I4,' =',1P,D12.4,' after ',I4,' iterations')", {l, r, k}));
        }
    }
    return 0;
}

// One table serves the registration below and the reading in fmin, so the two cannot drift apart.
// Both words write the same flag.
constexpr std::array<numeric::SwitchKeyword<FminCommand>, 2> fmin_switches{{
    {"MESSAGES", &FminCommand::messages, true},
    {"NOMESSAGES", &FminCommand::messages, false},
}};
const QualifierRegistration fmin_registered{"FMIN", fmin_switches};

struct FzeroOptions {
    bool messages = true;
};
constexpr std::array<numeric::SwitchKeyword<FzeroOptions>, 2> fzero_switches{{
    {"MESSAGES", &FzeroOptions::messages, true},
    {"NOMESSAGES", &FzeroOptions::messages, false},
}};
const QualifierRegistration fzero_registered{"FZERO", fzero_switches};

}  // namespace

// Reads the fields in order, compiles the expression and runs the search. The guard is armed
// before the compile, so both the compile and the search run under it.
int fmin() {
    CommandExit exit_guard;
    FminCommand c;
    numeric::read_switch_qualifiers(fmin_routine, fmin_switches, c, c.echo);
    if (fmin_independent(c) != 0 || fmin_output(c) != 0) return 1;
    if (fmin_limit(c, 4, "lower limit", c.a) != 0 || fmin_limit(c, 5, "upper limit", c.b) != 0) return 1;
    if (expression_field(fmin_routine, 6) != 0) return 1;
    const std::string text = store_cmd::field(6);
    c.echo += " " + text;
    store_cmd::set_echo_line(c.echo);
    if (arm_guard(fmin_routine, c.echo) != 0) return 1;
    CompiledExpression f;
    if (fmin_compile(c, f, text) != 0) return 1;
    Search s{&f, c.index, c.a, c.b};
    double x = 0.0;
    // The search starts at 0 when that lies within the limits, otherwise in the middle: -1 to 5
    // starts at 0, 2 to 4 starts at 3.
    if (x < c.a || x > c.b) x = (c.a + c.b) / 2.0;
    double y = 0.0;
    if (minvar(s, x, y, report_lines_wanted(c.messages)) != 0 || interrupted()) return 1;
    const IndexSpec none;
    if (put_variable(c.out_name, c.ngroups, c.spec1, c.spec2, c.spec3, 0, y, 0, 0, 0, 0, c.echo, fmin_routine) != 0)
        return 1;
    // During the search the scalar held whichever trial came last, so the point found has to be
    // written to it explicitly.
    return put_variable(c.name, 0, none, none, none, 0, x, 0, 0, 0, 0, c.echo, fmin_routine);
}

// The named vector supplies the start values and receives the zeros. In between, its name belongs
// to a trial scalar, because the expression refers to the unknown by that name.
int fzero() {
    CommandExit exit_guard;
    FzeroOptions options;
    std::string echo = "FZERO";
    numeric::read_switch_qualifiers(fzero_routine, fzero_switches, options, echo);
    const bool messages = options.messages;
    ParseInputLine& p = parseinputline;
    if (p.nfld < 2) p.nfld = 2;
    std::int32_t address = 0;
    int n = 0;
    if (get_vector(p.strings[1], p.lenst[1], p.itype[1], fzero_routine, "dummy vector", address, n) != 0) return 1;
    // A copy, because the variable these values are read from is deleted further down.
    const std::vector<double> start(r8_ptr(address), r8_ptr(address) + n);
    std::string name = store_cmd::field(2);
    int index = 0;
    int kind = 0;
    const int rc = get_variable_index(name, index, kind);
    if (rc == 2) return 1;
    if (rc == 1) {
        error_message(fzero_routine, "indices not allowed on independent variable");
        return 1;
    }
    echo += " " + name;
    // From here on the start values live only in this command: every way out that stores no
    // zeros gives them back to the variable, with its history.
    numeric::SavedHistory history;
    if (index > 0) {
        // The history has to be taken while the variable still exists.
        history.take(index);
        if (delete_variable(index) != 0) return 1;
    }
    bool stored = false;
    // Holds references, so the destructor sees the final state of stored and the echo as far as it
    // was built. It is declared after exit_guard and therefore runs before the work arrays are
    // freed.
    struct Restore {
        numeric::SavedHistory& history;
        const std::string& name;
        const std::vector<double>& values;
        const std::string& echo;
        const bool& stored;
        ~Restore() {
            if (!stored) (void)history.restore(name, values, echo, fzero_routine);
        }
    } restore{history, name, start, echo, stored};
    const int dummy = numeric::make_trial_scalar(name, echo, fzero_routine);
    if (dummy == 0) return 1;
    if (expression_field(fzero_routine, 3) != 0) return 1;
    const std::string text = store_cmd::field(3);
    echo += " " + text;
    store_cmd::set_echo_line(echo);
    if (arm_guard(fzero_routine, echo) != 0) return 1;
    CompiledExpression f;
    if (f.compile(text) != 0) {
        error_message(fzero_routine, trimmed_message());
        rite(echo);
        // The two extra lines appear when the compile left a positive error position; their
        // lengths are limited to 3000 before they are used to cut the buffers.
        if (experr.errptr > 0) {
            rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::clamp(experr.lexpbuf, 0, 3000))));
            rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(std::min(experr.errptr, 3000))));
        }
        return 1;
    }
    switch (numeric::check_vars_used(dummy)) {
        case 1: error_message(fzero_routine, "no variables in the expression"); return 1;
        case 2: error_message(fzero_routine, "dummy variable not found in the expression"); return 1;
        case 3: error_message(fzero_routine, "scalar variables only are allowed in the expression"); return 1;
        default: break;
    }
    // drzfun overwrites its argument, so it works on a second copy and start stays intact for the
    // way back.
    std::vector<double> zeros = start;
    int nr = n;
    const bool output = report_lines_wanted(messages);
    if (drzfun(nr, zeros, dummy, f, output) != 0) return 1;
    if (interrupted()) return 1;
    // stored is still false, so this successful return also gives the vector back.
    if (nr == 0) return 0;  // the warning has been given; the start values come back
    zeros.resize(static_cast<std::size_t>(nr));
    const int scalar = find_numeric_variable(name);
    // The trial scalar still occupies the name and must go before a vector can be stored under it.
    // It is looked up afresh by name.
    if (scalar > 0 && delete_variable(scalar) != 0) return 1;
    if (numeric::store_vector(name, zeros, echo, fzero_routine) != 0) return 1;
    // Set after the store has succeeded; a failed store still brings the start values back.
    stored = true;
    return 0;
}
