// MINUIT: hands the VARY scalars of an expression to the minimiser (platform/minuit) as a
// chi-square against a data vector or as a function to minimise directly, lets the user
// drive it from the terminal or a command file, and stores its results as FIT$ variables.
// Called by the dispatcher's front end; orvanda_fcn is the function the minimiser calls.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "core/attributes.h"
#include "eval/compile_records.h"
#include "eval/expr_records.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/replot_store.h"
#include "graph/scalers.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/dlqf.h"
#include "numeric/fit_internal.h"
#include "numeric/minuit_record.h"
#include "numeric/qualifier_matcher.h"
#include "platform/minuit/minuit.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "platform/recio.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Control runs in one chain from orvanda_minuit: qualifiers, files, the minimiser's input and
// output, the fields, compilation, parameter definitions, the dialogue, then the results. Fields
// are taken left to right through MinuitCommand::k, so the steps that read them cannot change
// places. During the dialogue the minimiser calls orvanda_fcn, which gets the compiled model
// through its untyped pointer, but the data, weights and mode through the global minuitorvanda,
// filled beforehand by read_data. MinuitFiles lives in the outermost function, so its clean-up
// runs after the results are stored or after whichever step failed.
constexpr std::string_view routine = "MINUIT";
// The step is absolute, not relative to the parameter: without STEPSIZE, start values of 1000 and
// 0.001 both begin with 0.1.
constexpr double default_step = 0.1;

// infile, outfile, weights and stepsize decide which fields the line must carry, so they have to
// be settled before open_files and read_data run. covmat, error, minoserror, chisq and varnames
// matter after the dialogue, in store_outputs.
struct MinuitOptions {
    bool weights = false;
    bool stepsize = false;
    bool covmat = false;
    bool error = false;
    bool minoserror = false;
    bool chisq = false;
    bool varnames = false;
    bool messages = true;
    bool infile = false;
    bool outfile = false;
};

// Closes what this command opened and frees its work arrays on every way out.
struct MinuitFiles {
    int in = 0;
    int out = 0;
    int save = 0;
    MinuitFiles() = default;
    // A copy would close the same units a second time when it is destroyed.
    MinuitFiles(const MinuitFiles&) = delete;
    MinuitFiles& operator=(const MinuitFiles&) = delete;
    ~MinuitFiles() {
        if (in != 0) recio::close_unit(in);
        if (out != 0) recio::close_unit(out);
        if (save != 0) recio::close_unit(save);
        // This also takes the unit weights that read_data may have filled in, so chi_square must
        // not run once this object is gone.
        delete_temp_space();
        if (miscellaneous.trap) lok_e_untrap();
    }
};

// What has been gathered from the line so far. k is the number, counted from 1, of the next field
// to read. w and s are pool addresses with lengths nw and ns; nw stays 0 when read_data supplies
// the weights itself. echo grows into the text stored with the results, and np is set after the
// expression is compiled.
struct MinuitCommand {
    MinuitOptions options;
    std::string echo = "MINUIT";
    int k = 2;
    std::int32_t w = 0;
    int nw = 0;
    std::int32_t s = 0;
    int ns = 0;
    std::string expression;
    int np = 0;
};

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// Two words share one member, the second clearing what the first sets. A new switch needs both
// words and a count raised by two: too small a count does not compile, too large a one leaves
// entries with an empty word and a null member.
constexpr std::array<numeric::SwitchKeyword<MinuitOptions>, 20> minuit_switches{{
    {"WEIGHTS", &MinuitOptions::weights, true},       {"NOWEIGHTS", &MinuitOptions::weights, false},
    {"STEPSIZE", &MinuitOptions::stepsize, true},     {"NOSTEPSIZE", &MinuitOptions::stepsize, false},
    {"COVMAT", &MinuitOptions::covmat, true},         {"NOCOVMAT", &MinuitOptions::covmat, false},
    {"ERROR", &MinuitOptions::error, true},           {"NOERROR", &MinuitOptions::error, false},
    {"MINOSERROR", &MinuitOptions::minoserror, true}, {"NOMINOSERROR", &MinuitOptions::minoserror, false},
    {"CHISQ", &MinuitOptions::chisq, true},           {"NOCHISQ", &MinuitOptions::chisq, false},
    {"VARNAMES", &MinuitOptions::varnames, true},     {"NOVARNAMES", &MinuitOptions::varnames, false},
    {"MESSAGES", &MinuitOptions::messages, true},     {"NOMESSAGES", &MinuitOptions::messages, false},
    {"INFILE", &MinuitOptions::infile, true},         {"NOINFILE", &MinuitOptions::infile, false},
    {"OUTFILE", &MinuitOptions::outfile, true},       {"NOOUTFILE", &MinuitOptions::outfile, false},
}};
const QualifierRegistration minuit_switches_registered{"MINUIT", minuit_switches};

void read_minuit_qualifiers(MinuitCommand& c) {
    MinuitOptions& o = c.options;
    numeric::read_switch_qualifiers(routine, minuit_switches, o, c.echo);
}

std::size_t at(int field) { return static_cast<std::size_t>(field - 1); }

// ---- the files

// The file name of field k: its text value, or the field as typed. Empty after a report.
int file_name(const MinuitCommand& c, std::string_view missing, std::string& name) {
    // k is read but not moved here; open_files steps past the field once the file is open.
    if (store_cmd::field_type(c.k) != field_text) return fail(missing);
    const std::string typed = store_cmd::field(c.k);
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), name, length) != 0) return 1;
    // A negative length counts as zero, since converting it to size_t would ask resize for an
    // enormous string.
    name.resize(static_cast<std::size_t>(std::max(length, 0)));
    return 0;
}

int open_files(MinuitCommand& c, MinuitFiles& files) {
    std::string name;
    if (c.options.infile) {
        if (file_name(c, "input filename not entered", name) != 0) return 1;
        const int unit = recio::find_unit();
        // A negative unit means there is none to use, and testing it first keeps open_unit from
        // being called with it.
        if (unit < 0 || recio::open_unit(unit, name, recio::Status::Input, recio::Form::Formatted) != 0) {
            error_message(routine, "error opening input file: " + name);
            put_formsg();
            return 1;
        }
        // Recorded after the open has succeeded, so the returns above leave the destructor nothing
        // to close. Moving k on makes the next field the output file name or the first vector.
        files.in = unit;
        ++c.k;
    }
    if (c.options.outfile) {
        if (file_name(c, "output filename not entered", name) != 0) return 1;
        const int unit = recio::find_unit();
        if (unit < 0 || recio::open_unit(unit, name, recio::Status::Unknown, recio::Form::Formatted) != 0) {
            error_message(routine, "error opening output file");
            put_formsg();
            return 1;
        }
        files.out = unit;
        ++c.k;
    }
    return 0;
}

// MNCONTOUR's closed curve, drawn with axes as GRAPH draws a curve and kept for REPLOT.
void draw_contour(const std::vector<double>& x, const std::vector<double>& y, std::string_view /*name_x*/,
                  std::string_view /*name_y*/) {
    // The shorter vector sets the number of points. A count that does not fit 32 bits, or is below
    // two, draws nothing.
    std::int32_t n = 0;
    if (checked_int(static_cast<double>(std::min(x.size(), y.size())), n) != 0 || n < 2) return;
    // Contours are drawn while the dialogue runs, when the unit weights may still lie in temporary
    // space. Going back to this mark frees what was taken here; a full delete_temp_space would
    // pull the weights from under chi_square.
    const int mark = orvanda_temp_space.isave;
    std::int32_t xs = 0;
    std::int32_t ys = 0;
    if (get_temp_space(xs, n, 8) != 0 || get_temp_space(ys, n, 8) != 0) {
        delete_temp_space_from(mark);
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        // Elements start one past the pool address: with xs = 500, x[0] goes to r8d(501) and x[1]
        // to r8d(502).
        r8d(std::int64_t{xs} + 1 + i) = x[ui];
        r8d(std::int64_t{ys} + 1 + i) = y[ui];
    }
    AttributeGuard guard({"MASK"});
    guard.set_on_exit("ERRBAR", 0.0f);
    (void)setnam("MASK", 0.0f);
    (void)setnam("ERRBAR", 0.0f);
    if (miscellaneous.iauto > 0) auto_axes();
    if (miscellaneous.iauto == -1) commensurate(xs, ys, n);
    CurveArrays curve;
    curve.initx = xs;
    curve.inity = ys;
    curve.npt = n;
    orvanda_vexel(curve, draw_axes_then_curve);
    ReplotArrays r;
    r.x = xs;
    r.y = ys;
    (void)replot_store(routine, 0, saturated_int(static_cast<double>(getnam("HISTYP"))), 0, 0, r, n);
    delete_temp_space_from(mark);
}

// The minimiser's dialogue: the interpreter's own terminal reader, or the command file; the
// terminal, or the output file. Neither reaches the journal.
void start_minimiser(const MinuitFiles& files) {
    // Typed at the terminal: the interrupt key stops a method and the prompt comes again. A
    // command file or a script ends with the key.
    const bool key_resumes = files.in == 0 && miscellaneous.nunit <= 1 && !miscellaneous.batch_mode;
    // Gives 0 with a line in hand and 1 to end the dialogue. key_resumes is captured by value
    // because the reader is handed to the minimiser and used after this function has returned.
    minuit::LineReader reader = [key_resumes](std::string& line) {
        for (;;) {
            if (read_answer("MINUIT", line)) {
                // A key that came while the line was awaited (or the printout before it was
                // still being written) belongs to the wait, not to the command the line gives.
                if (key_resumes) ctrlc_trap();
                return 0;
            }
            // The key at the prompt abandons the line typed and asks again, as at the command
            // prompt; the end of input ends the dialogue.
            if (!key_resumes || !interrupt_pending()) return 1;
            ctrlc_trap();
        }
    };
    if (files.in != 0) {
        // End of file and a read error both give 1, so a command file needs no closing command to
        // end the dialogue.
        reader = [unit = files.in](std::string& line) {
            return recio::read_record(unit, line, 1024) == recio::Read::Ok ? 0 : 1;
        };
    }
    const int out = files.out != 0 ? files.out : recio::kStdout;
    minuit::LineWriter writer = [out](std::string_view line) { (void)recio::write_record(out, line); };
    minuit::Dialogue dialogue;
    dialogue.input_unit = files.in != 0 ? files.in : recio::kStdin;
    dialogue.input_name = files.in != 0 ? recio::unit_file_name(files.in) : std::string();
    // Both conditions are needed: standard input redirected from a file or a pipe is not
    // interactive, even without INFILE.
    dialogue.interactive = files.in == 0 && ::isatty(STDIN_FILENO) != 0;
    dialogue.output_unit = out;
    dialogue.key_resumes = key_resumes;
    minuit::mninit(std::move(reader), std::move(writer), files.save, draw_contour, std::move(dialogue));
}

// ---- the fields

int fetch_vector(MinuitCommand& c, std::string_view what, std::int32_t& address, int& length) {
    // Reads field k as a vector, then adds its typed text to the echo and moves to the next field.
    // When the read fails, k and the echo stay as they were.
    ParseInputLine& p = parseinputline;
    const std::size_t i = at(c.k);
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, what, address, length) != 0) return 1;
    c.echo += " " + store_cmd::field(c.k);
    ++c.k;
    return 0;
}

// Takes the fields after any file names: weights, step sizes, then y = expression or a bare
// expression. With WEIGHTS, STEPSIZE and no files, w is field 2, s is 3, y is 4, the equals sign 5
// and the expression 6. An equals sign just after the current field selects chi-square mode;
// otherwise minflag is set and orvanda_fcn returns the expression's own value.
int read_data(MinuitCommand& c) {
    if (c.options.weights && fetch_vector(c, "weight", c.w, c.nw) != 0) return 1;
    if (c.options.stepsize && fetch_vector(c, "stepsize", c.s, c.ns) != 0) return 1;
    MinuitOrvanda& m = minuitorvanda;
    // The record is global and outlives the command, so it is reset to keep the mode and addresses
    // of an earlier MINUIT from carrying over.
    m = MinuitOrvanda{};
    int expression = c.k;
    if (store_cmd::field_type(c.k + 1) == field_equal) {
        std::int32_t y = 0;
        int n = 0;
        if (fetch_vector(c, "left hand side of equation", y, n) != 0) return 1;
        if (c.options.weights && c.nw != n) return fail("weight vector has different length than dependent variable");
        if (!c.options.weights) {
            // Weights of 1 spare chi_square a separate unweighted case. max(n, 1) avoids an empty
            // request when y has no values; run_minuit refuses such a fit later, as one parameter
            // already exceeds numd = 0.
            if (get_temp_space(c.w, std::max(n, 1), 8) != 0) return fail("error altering dynamic array space");
            std::fill(r8_ptr(c.w), r8_ptr(c.w) + n, 1.0);
        }
        m.inityd = y;
        m.initwd = c.w;
        m.numd = n;
        c.echo += "=";
        // fetch_vector has left k on the equals sign, so the expression is the field after it.
        expression = c.k + 1;
    } else {
        m.minflag = true;
    }
    switch (store_cmd::field_type(expression)) {
        case field_empty: return fail("expecting an expression");
        case field_number: return fail("attempt to fit a constant");
        case field_equal: return fail("expecting right hand side of equation");
        default: break;
    }
    c.expression = store_cmd::field(expression);
    // For a field of blanks find_first_not_of gives npos, and erase then empties the whole string.
    c.expression.erase(0, c.expression.find_first_not_of(' '));
    c.echo += (m.minflag ? " " : "") + c.expression;
    return 0;
}

// ---- the function the minimiser calls

int parameter_slot(int i) { return fitcm1.iparam[static_cast<std::size_t>(i + 1)]; }

// Undoes the trap set at the top of orvanda_fcn, so callers that return through here do not
// release it themselves.
int fcn_failure(std::string_view text) {
    error_message(routine, text);
    if (miscellaneous.trap) lok_e_untrap();
    return 1;
}

// The chi-square of a model vector against the data; the vector must hold numd values.
int chi_square(const numeric::EvaluatedValue& v, double& chisq) {
    // v is released on both paths, so the caller must not use it afterwards. A model vector longer
    // than the data is accepted and its extra values are ignored.
    const MinuitOrvanda& m = minuitorvanda;
    if (v.nd != 1 || v.n1 < m.numd) {
        numeric::release(v);
        return fcn_failure("expression must result in a vector of at least " + integer_to_char(m.numd) + " values");
    }
    const double* f = r8_ptr(v.address);
    const double* y = r8_ptr(m.inityd);
    const double* w = r8_ptr(m.initwd);
    chisq = 0.0;
    // A point with w = 2, y = 5 and f = 3 adds 2 * 2 * 2 = 8.
    for (int l = 0; l < m.numd; ++l) chisq += w[l] * (y[l] - f[l]) * (y[l] - f[l]);
    numeric::release(v);
    return 0;
}

// Copies the trial values into the scalar variables, evaluates the model with them and writes
// fval; a return of 1 leaves fval untouched. The variables are the interpreter's own, so each call
// overwrites what they held before.
int orvanda_fcn(int npar, double* /*grad: never written*/, double& fval, const double* xval,
                int /*iflag*/, void* futil) {
    const auto& model = *static_cast<const numeric::CompiledExpression*>(futil);
    if (miscellaneous.trap) (void)lok_e_trap();
    // The minimiser may hold fewer parameters than the expression names (after its CLEAR).
    for (int i = 0; i < std::min(npar, fitcm1.nparam); ++i) numeric::set_scalar_variable(parameter_slot(i), xval[i]);
    numeric::EvaluatedValue v;
    if (model.evaluate(v) != 0) {
        // The minimiser says itself that the key stopped it.
        if (interrupt_pending()) {
            if (miscellaneous.trap) lok_e_untrap();
            return 1;
        }
        numeric::report_evaluation_failure(routine, ": ORVANDA_FCN routine", "");
        if (miscellaneous.trap) lok_e_untrap();
        return 1;
    }
    double chisq = 0.0;
    if (!minuitorvanda.minflag) {
        if (chi_square(v, chisq) != 0) return 1;
    } else {
        if (v.nd != 0) {
            numeric::release(v);
            return fcn_failure("chi-sq expression must result in a scalar value");
        }
        chisq = v.scalar;
    }
    // Kept for store_outputs: FIT$CHISQ receives the value of the last call that succeeded.
    minuitorvanda.chisq = chisq;
    fval = chisq;
    if (miscellaneous.trap) lok_e_untrap();
    return 0;
}

// ---- parameters and outputs

int define_parameters(const MinuitCommand& c) {
    std::vector<double> steps(static_cast<std::size_t>(c.np), default_step);
    // run_minuit has already matched the length of s against np, so the copy stays inside the
    // vector.
    if (c.options.stepsize) std::copy(r8_ptr(c.s), r8_ptr(c.s) + c.np, steps.begin());
    for (int i = 0; i < c.np; ++i) {
        const numeric_variable_entry& e = numeric_entry(parameter_slot(i));
        if (e.name_length > minuit::name_length)
            return fail("parameter " + integer_to_char(i + 1) + " name > 10 characters");
        const std::string name = numeric::fit_parameter_name(i, minuit::name_length);
        int ierflg = 0;
        // MINUIT numbers parameters from 1, and limits of 0 and 0 mean unbounded. The start value
        // is what the scalar holds now, so the user picks the starting point by setting the
        // variables before the command.
        minuit::mnparm(i + 1, name, numeric::scalar_variable(parameter_slot(i)), steps[static_cast<std::size_t>(i)],
                       0.0, 0.0, ierflg);
        if (ierflg != 0) return fail("unable to define parameter " + integer_to_char(i + 1));
    }
    return 0;
}

// Writes the requested variables in a fixed order and stops at the first failure; those already
// written stay.
int store_outputs(const MinuitCommand& c) {
    using numeric::fit_detail::store_numeric;
    const int np = c.np;
    const MinuitOptions& o = c.options;
    if (o.varnames) {
        for (int i = 1; i <= np; ++i)
            if (numeric::fit_detail::store_parameter_name(i, routine) != 0) return 1;
        numeric::fit_detail::announce("Creating new array text variable: ", "FIT$VAR");
    }
    if (o.chisq && store_numeric("FIT$CHISQ", 0, minuitorvanda.chisq, nullptr, 0, 0, c.echo,
                                 "Creating new chi square scalar: ", routine) != 0)
        return 1;
    if (o.covmat) {
        std::vector<double> covm(static_cast<std::size_t>(np * np), 0.0);
        minuit::mnemat(covm.data(), np);
        if (store_numeric("FIT$COVM", 2, 0.0, covm.data(), np, np, c.echo, "Creating new covariance matrix: ", routine) != 0)
            return 1;
    }
    if (o.error) {
        std::vector<double> errors(static_cast<std::size_t>(np), 0.0);
        for (int i = 0; i < np; ++i) {
            std::string name;
            double value = 0.0;
            double lower = 0.0;
            double upper = 0.0;
            int internal = 0;
            minuit::mnpout(i + 1, name, value, errors[static_cast<std::size_t>(i)], lower, upper, internal);
        }
        if (store_numeric("FIT$ERROR", 1, 0.0, errors.data(), np, 0, c.echo, "Creating new error vector: ", routine) != 0)
            return 1;
    }
    if (o.minoserror) {
        // np x 2 by columns: the positive errors, then the negative ones.
        std::vector<double> minos(static_cast<std::size_t>(2 * np), 0.0);
        // With np = 3, elements 0 to 2 take the positive errors and 3 to 5 the negative ones.
        for (int i = 0; i < np; ++i) {
            double eparab = 0.0;
            double globcc = 0.0;
            minuit::mnerrs(i + 1, minos[static_cast<std::size_t>(i)], minos[static_cast<std::size_t>(np + i)], eparab,
                           globcc);
        }
        if (store_numeric("FIT$MINOSERR", 2, 0.0, minos.data(), np, 2, c.echo, "Creating new error vector: ", routine) != 0)
            return 1;
    }
    return 0;
}

int run_minuit(MinuitCommand& c, MinuitFiles& files) {
    if (open_files(c, files) != 0) return 1;
    // Looked up after both files are open, so that their units are already in use.
    files.save = recio::find_unit();
    start_minimiser(files);
    if (read_data(c) != 0) return 1;
    store_cmd::set_echo_line(c.echo);
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(routine, "arithmetic exception");
        put_sysmsg(0);
        rite(c.echo);
        return 1;
    }
    numeric::CompiledExpression model(true);
    model.keep_parts();
    if (model.compile(c.expression) != 0) {
        numeric::report_evaluation_failure(routine, "", c.echo);
        return 1;
    }
    // The parameter count is read after compilation, so the checks that need it wait until here.
    // As many points as parameters is enough: 3 points with 3 parameters pass, 2 points with 3 do
    // not.
    c.np = fitcm1.nparam;
    if (c.np == 0) return fail("no fitting parameters in the expression");
    if (!minuitorvanda.minflag && c.np > minuitorvanda.numd) return fail("number of data points < number of parameters");
    if (c.options.stepsize && c.ns != c.np)
        return fail("stepsize vector length different than number of parameters");
    if (define_parameters(c) != 0) return 1;
    // The minimiser receives the address of model, which must therefore stay alive on this frame
    // until the dialogue ends.
    minuit::mnintr(orvanda_fcn, &model);
    return store_outputs(c);
}

}  // namespace

int orvanda_minuit() {
    MinuitFiles files;
    MinuitCommand c;
    read_minuit_qualifiers(c);
    // Set here with the qualifiers alone, and again in run_minuit once the fields have completed
    // the text.
    store_cmd::set_echo_line(c.echo);
    return run_minuit(c, files);
}
