// FIT: fits an expression to a data vector by moving its VARY scalars (least squares or
// Poisson likelihood), with the equation memory that lets "FIT y" repeat a fit and
// FIT\UPDATE, which evaluates the last fitted expression into a variable. Called by the
// dispatcher's front end; the iteration itself is dlqf (dlqf.cpp).
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/compile_records.h"
#include "eval/expr_records.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/dlqf.h"
#include "numeric/fit_internal.h"
#include "numeric/fit_state.h"
#include "numeric/qualifier_matcher.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

namespace numeric::fit_detail {

namespace {

constexpr std::string_view update_routine = "FIT\\UPDATE";
constexpr double default_tolerance = 1e-5;

// Frees the command's work arrays and ends the arithmetic guard on every way out of FIT.
struct FitExit {
    FitExit() = default;
    FitExit(const FitExit&) = delete;
    FitExit& operator=(const FitExit&) = delete;
    // Returns made before the trap is set come through here too, so lok_e_untrap can be called
    // with no trap in place.
    ~FitExit() {
        delete_temp_space();
        if (miscellaneous.trap) lok_e_untrap();
    }
};

// The state handed from step to step of one FIT command. The optional fields come first, so k
// moves: with WEIGHTS and TOLERANCE the weights are field 2, the tolerance 3, the left-hand side
// 4, the equal sign 5 and the expression 6. y and w are pool addresses, turned into pointers by
// r8_ptr.
struct FitCommand {
    FitOptions options;
    std::string echo = "FIT";
    int k = 2;  // the next field to read
    DlqfSettings settings;
    std::int32_t y = 0;
    std::int32_t w = 0;
    int n = 0;
    int entry = 0;  // the current entry of the equation memory
    std::string rhs;
};

// Each keyword names the option it sets and the value it gives it. NORMAL is the negative of
// POISSON, and MARQUARDT and UPDATE have no negative form. The array size must match the list: a
// larger one would leave blank entries at the end.
constexpr std::array<numeric::SwitchKeyword<FitOptions>, 32> fit_switches{{
    {"WEIGHTS", &FitOptions::weights, true},     {"NOWEIGHTS", &FitOptions::weights, false},
    {"ZEROS", &FitOptions::zeros, true},         {"NOZEROS", &FitOptions::zeros, false},
    {"TOLERANCE", &FitOptions::tolerance, true}, {"NOTOLERANCE", &FitOptions::tolerance, false},
    {"POISSON", &FitOptions::poisson, true},     {"MARQUARDT", &FitOptions::marquardt, true},
    {"NORMAL", &FitOptions::poisson, false},     {"RESET", &FitOptions::reset, true},
    {"NORESET", &FitOptions::reset, false},      {"ITMAX", &FitOptions::itmax, true},
    {"NOITMAX", &FitOptions::itmax, false},      {"CORRMAT", &FitOptions::corrmat, true},
    {"NOCORRMAT", &FitOptions::corrmat, false},  {"COVMAT", &FitOptions::covmat, true},
    {"NOCOVMAT", &FitOptions::covmat, false},    {"E1", &FitOptions::e1, true},
    {"NOE1", &FitOptions::e1, false},            {"E2", &FitOptions::e2, true},
    {"NOE2", &FitOptions::e2, false},            {"CHISQ", &FitOptions::chisq, true},
    {"NOCHISQ", &FitOptions::chisq, false},      {"CL", &FitOptions::cl, true},
    {"NOCL", &FitOptions::cl, false},            {"VARNAMES", &FitOptions::varnames, true},
    {"NOVARNAMES", &FitOptions::varnames, false}, {"UPDATE", &FitOptions::update, true},
    {"MESSAGES", &FitOptions::messages, true},   {"NOMESSAGES", &FitOptions::messages, false},
    {"FREE", &FitOptions::free, true},           {"NOFREE", &FitOptions::free, false},
}};
const QualifierRegistration fit_switches_registered{"FIT", fit_switches};

void read_fit_qualifiers(FitCommand& f) {
    FitOptions& o = f.options;
    read_switch_qualifiers(routine, fit_switches, o, f.echo);
}

ParseInputLine& line() { return parseinputline; }
// Fields count from 1 and the arrays of parseinputline from 0, so field 2 is index 1. A field of 0
// would wrap to a huge index.
std::size_t at(int field) { return static_cast<std::size_t>(field - 1); }

// Returns the command's failure code, so that a caller can report and leave in one statement.
int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// A compile or update evaluation that failed: the evaluator's message, the command line,
// and the expression with its marker line when a position is marked.
int evaluator_failure(std::string_view echo) {
    report_evaluation_failure(routine, "", echo);
    return 1;
}

// ---- fields ------------------------------------------------------------------------------

int fetch_scalar_field(FitCommand& f, std::string_view what, double& value) {
    ParseInputLine& p = line();
    const std::size_t i = at(f.k);
    bool given = false;
    value = p.reals[i];
    if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], routine, what, given, false, 0.0) != 0) return 1;
    f.echo += " " + store_cmd::field(f.k);
    // Moved on only after a successful read, so k is the next unread field.
    ++f.k;
    return 0;
}

// The count goes back to read_data, because the length to compare it with is known only once the
// left-hand side has been fetched.
int read_weights(FitCommand& f, int& weight_count) {
    ParseInputLine& p = line();
    const std::size_t i = at(f.k);
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "weight", f.w, weight_count) != 0) return 1;
    f.echo += " " + store_cmd::field(f.k);
    ++f.k;
    return 0;
}

// Reads the iteration limit before the tolerance, which fixes the order of these two fields on the
// command line. Without ITMAX the limits stay as DlqfSettings has them.
int read_limits(FitCommand& f) {
    if (f.options.itmax) {
        double value = 0.0;
        if (fetch_scalar_field(f, "iteration maximum", value) != 0) return 1;
        // ni is one more than the limit, so the largest limit leaves room for it.
        const int itmax = std::min(saturated_int(value), INT_MAX - 1);
        if (itmax < 0) return fail("maximum iteration number < 0");
        if (itmax == 0) return fail("maximum iteration number = 0");
        f.settings.ntmax = itmax;
        f.settings.ni = itmax + 1;
    }
    // Set before the option is looked at, so the default holds when TOLERANCE is off.
    f.settings.eps = default_tolerance;
    if (f.options.tolerance) {
        double value = 0.0;
        if (fetch_scalar_field(f, "tolerance", value) != 0) return 1;
        if (value < 0.0) return fail("tolerance < 0");
        if (value == 0.0) return fail("tolerance = 0");
        f.settings.eps = value;
    }
    return 0;
}

int read_data(FitCommand& f) {
    int weight_count = 0;
    if (f.options.weights && read_weights(f, weight_count) != 0) return 1;
    if (read_limits(f) != 0) return 1;
    ParseInputLine& p = line();
    const std::size_t i = at(f.k);
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "left hand side of equation", f.y, f.n) != 0)
        return 1;
    // k is not moved on here: read_right_side reads the same field again as the key of the
    // equation memory and counts the expression's place from it.
    f.echo += " " + store_cmd::field(f.k);
    if (f.options.weights) {
        if (weight_count != f.n) return fail("weight vector has different length than dependent variable");
        return 0;
    }
    // A fit without weights gets an array of ones, so dlqf receives a weight array in either case.
    if (get_temp_space(f.w, std::max(f.n, 1), 8) != 0) return 1;
    std::fill(r8_ptr(f.w), r8_ptr(f.w) + f.n, 1.0);
    return 0;
}

// ---- the equation memory ---------------------------------------------------------------------

// The entry of a left-hand side, made (replacing the least recently used one when all are
// in use) when there is none. Replacing an entry whole keeps a new left-hand side from
// fitting another variable's model.
int equation_entry(std::string_view lhs) {
    FitEquations& m = fit_equations_memory;
    const FixedText<1024> key(lhs);
    int entry = 0;
    // Entries are numbered from 1, which leaves 0 free to mean that none was found.
    for (int i = 1; i <= m.ileft && entry == 0; ++i)
        if (m.lhs_save[static_cast<std::size_t>(i)] == key) entry = i;
    if (entry == 0) {
        if (m.ileft < fit_equations) {
            entry = ++m.ileft;
        } else {
            // The smallest last_use marks the entry unused for longest: with stamps 7, 4, 9 entry
            // 2 is replaced. On a tie the lower number stays.
            entry = 1;
            for (int i = 2; i <= fit_equations; ++i)
                if (m.last_use[static_cast<std::size_t>(i)] < m.last_use[static_cast<std::size_t>(entry)]) entry = i;
        }
        const auto e = static_cast<std::size_t>(entry);
        m.lhs_save[e] = key;
        m.rhs_save[e].clear();
        // A length of 0 means that no expression is remembered yet; read_right_side refuses to
        // repeat a fit from such an entry.
        m.lexpr[e] = 0;
    }
    // The clock is stepped before it is stored, so the entry just used carries the highest stamp,
    // whether it was found or newly made.
    m.last_use[static_cast<std::size_t>(entry)] = ++m.use_clock;
    return entry;
}

// The expression field keeps the blanks that followed "="; the remembered expression, the
// echo line and FIT\UPDATE's history show it without them.
std::string trimmed(std::string text) {
    // For two blanks, "a*x" and one blank, the first kept index is 2 and the last 4, so 3
    // characters are taken. A text of blanks alone gives an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int read_right_side(FitCommand& f) {
    FitEquations& m = fit_equations_memory;
    f.entry = equation_entry(store_cmd::field(f.k));
    const auto e = static_cast<std::size_t>(f.entry);
    f.echo += "=";
    // k is the left-hand side and k + 1 the equal sign.
    const int expression = f.k + 2;
    switch (store_cmd::field_type(expression)) {
        case field_empty:
            if (m.lexpr[e] <= 0) return fail("no previous expression has been entered for this variable");
            // A repeated expression is not added to the echo line, which then ends at the equal
            // sign.
            f.rhs = std::string(m.rhs_save[e].view().substr(0, static_cast<std::size_t>(m.lexpr[e])));
            break;
        case field_number: return fail("attempt to fit a constant");
        case field_equal: return fail("equal sign encountered; expecting right hand side of equation");
        default:
            f.rhs = trimmed(store_cmd::field(expression));
            // Remembered before it is compiled, so a later repeat takes up the last expression
            // typed for this variable even when its fit did not succeed.
            m.rhs_save[e] = f.rhs;
            m.lexpr[e] = static_cast<std::int32_t>(std::min<std::size_t>(f.rhs.size(), 1024));
            f.echo += f.rhs;
            break;
    }
    // Set for new and repeated expressions alike; this copy is what FIT\UPDATE evaluates,
    // whichever variable was fitted last.
    fit_update.rhs = f.rhs;
    fit_update.lenr = static_cast<std::int32_t>(std::min<std::size_t>(f.rhs.size(), 1024));
    return 0;
}

// ---- the fit ---------------------------------------------------------------------------------

int take_work_arrays(FitOutcome& o, const FitCommand& f) {
    DlqfArrays& a = o.arrays;
    a.y = f.y;
    a.w = f.w;
    a.n = f.n;
    // Held in 64 bits so that np * f.n cannot overflow an int: 100 parameters and 30,000,000
    // points make 3,000,000,000 values.
    const std::int64_t np = o.np;
    // The arrays are taken in turn and the first failure stops the rest; FitExit frees whatever
    // was taken. c has the size of a triangle with its diagonal, 6 values for 3 parameters.
    if (get_temp_space(a.yf, f.n, 8) != 0 || get_temp_space(a.d, np * f.n, 8) != 0 ||
        get_temp_space(a.c, np * (np + 1) / 2, 8) != 0 || get_temp_space(a.e1, np, 8) != 0 ||
        get_temp_space(a.e2, np, 8) != 0)
        return fail("error altering dynamic array space");
    return 0;
}

// Takes i from 0, while the parameter entries of iparam start at 1.
int parameter_index(int i) { return fitcm1.iparam[static_cast<std::size_t>(i + 1)]; }

// A fit that failed or was interrupted: RESET puts the start values back quietly; otherwise
// the parameters keep the last accepted point and record the command in their histories.
int restore_parameters(const FitCommand& f, int np, const FitParameters& start) {
    for (int i = 0; i < np; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        // The start values come from run_fit's copy, the last accepted point from the psave array
        // shared with dlqf. A return of 1 means a history could not be updated; otherwise the
        // command ends with 0 although the fit failed.
        set_scalar_variable(parameter_index(i), f.options.reset ? start[ui] : orvanda_dlqf.psave[ui]);
        if (!f.options.reset && update_history(parameter_index(i), false, 0, 0, 0, 0, f.echo, routine) != 0) return 1;
    }
    return 0;
}

// Stores the fitted scalars first, then the names, the table and the requested outputs. The
// command line goes to the stack last, so it is written only when every store before it has
// worked.
int keep_results(const FitCommand& f, FitOutcome& o) {
    for (int i = 0; i < o.np; ++i) {
        set_scalar_variable(parameter_index(i), o.p[static_cast<std::size_t>(i)]);
        if (update_history(parameter_index(i), false, 0, 0, 0, 0, f.echo, routine) != 0) return 1;
        // The name routine counts parameters from 1, unlike this loop.
        if (f.options.varnames && store_parameter_name(i + 1) != 0) return 1;
    }
    if (f.options.varnames) announce("Creating new array text variable: ", "FIT$VAR");
    if (f.options.messages) write_parameter_table(o);
    if (store_outputs(f.options, o, f.echo) != 0) return 1;
    write_stack_line(f.echo);
    return 0;
}

int run_fit(FitCommand& f) {
    // The data must be read before the right side, because read_data leaves k at the left-hand
    // side.
    if (read_data(f) != 0) return 1;
    if (read_right_side(f) != 0) return 1;
    store_cmd::set_echo_line(f.echo);

    CompiledExpression model(true);
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(routine, "arithmetic exception");
        put_sysmsg(0);
        rite(f.echo);
        return 1;
    }
    if (model.compile(f.rhs) != 0) return evaluator_failure(f.echo);
    FitOutcome o;
    // Valid only after the compile above; parameter_index relies on the same fitcm1 record.
    o.np = fitcm1.nparam;
    if (o.np == 0) return fail("no fitting parameters in the expression");
    // With np at least 1, passing this test also means n is at least 1, so the work arrays are
    // never asked for with a size of zero.
    if (o.np > f.n) return fail("number of data points < number of parameters");

    // start stays untouched for RESET, while o.p is the copy that dlqf moves.
    FitParameters start{};
    for (int i = 0; i < o.np; ++i) start[static_cast<std::size_t>(i)] = scalar_variable(parameter_index(i));
    o.p = start;
    if (take_work_arrays(o, f) != 0) return 1;

    f.settings.output = f.options.messages;
    f.settings.zeros = f.options.zeros;
    f.settings.poisson = f.options.poisson;
    f.settings.marquardt = f.options.marquardt;
    if (miscellaneous.trap) (void)lok_e_trap();
    const int status = dlqf(model, o.arrays, o.p, f.settings, o.results, o.errmat);
    // The interrupt flag is tested as well as the status, so a fit stopped by the user is not
    // stored as a result even if dlqf returned 0.
    if (status != 0 || ctrlc.ctrlc_called != 0) return restore_parameters(f, o.np, start);
    return keep_results(f, o);
}

// ---- FIT\UPDATE ------------------------------------------------------------------------------

int run_update(std::string echo) {
    // Having nothing to update is a warning and not an error, so the command returns 0.
    if (fit_update.lenr <= 0) {
        warning_message(update_routine, "no previous fit");
        return 0;
    }
    if (store_cmd::field_type(2) != field_text) {
        error_message(update_routine, "no output variable");
        return 1;
    }
    const std::string target = store_cmd::field(2);
    echo += " " + target;
    int index = 0;
    int ngroups = 0;
    IndexSpec spec1;
    IndexSpec spec2;
    IndexSpec spec3;
    int ier = 0;
    get_output_variable(target, index, ngroups, spec1, spec2, spec3, ier);
    if (ier == -200) {
        error_message(update_routine, store_cmd::parsed_name() + " is a text variable: a number cannot be stored in it");
        return 1;
    }
    if (ier != 0) {
        get_variable_error(update_routine, ier);
        return 1;
    }
    // Copied now because put_variable needs it after the expression has been compiled and
    // evaluated.
    const std::string name = store_cmd::parsed_name();
    const std::string rhs(fit_update.rhs.view().substr(0, static_cast<std::size_t>(fit_update.lenr)));
    echo += " ! ( =" + rhs + " )";
    store_cmd::set_echo_line(echo);
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(routine, "arithmetic exception");
        put_sysmsg(0);
        rite(echo);
        return 1;
    }
    CompiledExpression model;
    EvaluatedValue v;
    // The expression is compiled afresh from its text, so the result follows the present values of
    // the scalars, including changes made since the fit.
    if (model.compile(rhs) != 0 || model.evaluate(v) != 0) return evaluator_failure(echo);
    // For a vector this argument carries the ordered flag instead of a second dimension.
    const int second = v.nd == 1 ? v.ordered : v.n2;
    if (put_variable(name, ngroups, spec1, spec2, spec3, v.nd, v.scalar, v.address, v.n1, second, v.n3, echo,
                     update_routine) != 0)
        return 1;
    write_stack_line(echo);
    return 0;
}

}  // namespace

}  // namespace numeric::fit_detail

int fit() {
    using namespace numeric::fit_detail;
    // Declared first and so destroyed last: the work arrays are freed after everything run_fit or
    // run_update built is gone.
    FitExit exit_guard;
    FitCommand f;
    read_fit_qualifiers(f);
    // Gives messages an echo line from the start; both branches set a fuller one once their fields
    // are read.
    store_cmd::set_echo_line(f.echo);
    if (f.options.update) return run_update(f.echo);
    return run_fit(f);
}
