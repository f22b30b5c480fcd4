// TRANSFORM: an integral transform of tabulated data. For each value of a parameter vector
// the expression is evaluated with the parameter's name standing for that value, and the
// tension-1 spline through the result is integrated over the whole independent vector.
// Called by the dispatcher through numeric_commands.h.
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/expr_records.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/splines.h"
#include "numeric/trial_scalar.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::string_view routine = "TRANSFORM";
constexpr double tension = 1.0;

bool interrupted() { return ctrlc.ctrlc_called != 0; }

struct Target {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};

// The output field, asked for at the terminal while it is missing or bad. 0, or 1 (after a
// message, or quietly after an empty answer).
int output_target(Target& t, std::string& text) {
    text = store_cmd::field_type(5) == field_text ? store_cmd::field(5) : std::string();
    for (;;) {
        if (text.empty()) {
            if (miscellaneous.batch_mode || miscellaneous.no_prompt) {
                error_message(routine, "no output variable");
                return 1;
            }
            if (!read_answer("output variable", text) || text.empty()) return 1;
        }
        int index = 0;
        int ier = 0;
        get_output_variable(text, index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
        if (ier == 0) {
            t.name = store_cmd::parsed_name();
            return 0;
        }
        get_variable_error(routine, ier);
        if (miscellaneous.batch_mode || miscellaneous.no_prompt) return 1;
        text.clear();
    }
}

int evaluator_failure() {
    error_message(routine, "error return from EXVALX routine");
    rite(experr.errmes.trimmed());
    return 1;
}

// The integrals, one per parameter value. 0, or 1 after a message or an interrupt.
int integrals(const std::vector<double>& x, const std::vector<double>& t, int scalar,
              const numeric::CompiledExpression& f, std::vector<double>& out) {
    const int n = static_cast<int>(x.size());
    std::vector<double> yp(x.size());
    std::vector<double> w(x.size());
    for (const double tj : t) {
        if (interrupted()) return 1;
        numeric::set_scalar_variable(scalar, tj);
        numeric::EvaluatedValue v;
        if (f.evaluate(v) != 0) return evaluator_failure();
        if (v.nd != 1) {
            numeric::release(v);
            error_message(routine, "expression must result in vector");
            return 1;
        }
        if (v.n1 != n) {
            numeric::release(v);
            error_message(routine, "expression result not same length as independent variable");
            return 1;
        }
        // Each evaluation is let go as soon as its integral is taken: a long parameter
        // vector would otherwise use up the temporary arrays.
        const std::vector<double> y(r8_ptr(v.address), r8_ptr(v.address) + n);
        numeric::release(v);
        const int code = dspl1a(tension, x.data(), y.data(), n, yp.data(), w.data());
        if (code == spline_interrupted) return 1;
        if (code != 0) {
            error_message(routine, "error return from DSPL1A routine");
            rite(code == 1 ? "    independent data is not monotonically increasing" : "    number of input points < 2");
            return 1;
        }
        if (interrupted()) return 1;
        double integral = 0.0;
        const int taken = dspl1c(tension, x.data(), y.data(), n, x.front(), x.back(), integral, yp.data(), w.data());
        if (taken == spline_interrupted) return 1;
        if (taken != 0) {
            error_message(routine, "error return from DSPL1C routine");
            rite("    value requested out of range of independent variable");
            return 1;
        }
        if (interrupted()) return 1;
        out.push_back(integral);
    }
    return 0;
}

struct TransformExit {
    TransformExit() = default;
    TransformExit(const TransformExit&) = delete;
    TransformExit& operator=(const TransformExit&) = delete;
    ~TransformExit() {
        delete_temp_space();
        if (miscellaneous.trap) lok_e_untrap();
    }
};

}  // namespace

int transform() {
    TransformExit exit_guard;
    ParseInputLine& p = parseinputline;
    if (p.nfld < 3) p.nfld = 3;
    std::int32_t address = 0;
    int n = 0;
    if (get_vector(p.strings[1], p.lenst[1], p.itype[1], routine, "independent variable", address, n) != 0) return 1;
    const std::vector<double> x(r8_ptr(address), r8_ptr(address) + n);
    int m = 0;
    if (get_vector(p.strings[2], p.lenst[2], p.itype[2], routine, "parameter variable", address, m) != 0) return 1;
    const std::vector<double> t(r8_ptr(address), r8_ptr(address) + m);
    std::string name = store_cmd::field(3);
    int index = 0;
    int kind = 0;
    const int rc = get_variable_index(name, index, kind);
    if (rc == 2) return 1;
    if (rc == 1) {
        error_message(routine, "indices not allowed on parameter vector");
        return 1;
    }
    std::string echo = "TRANSFORM " + store_cmd::field(2) + " " + name;
    // From here on the parameter values live only in this command; every way out gives them
    // back under the name, with the variable's history and the command line.
    numeric::SavedHistory history;
    if (index > 0) {
        history.take(index);
        if (delete_variable(index) != 0) return 1;
    }
    int status = 1;
    struct Restore {
        numeric::SavedHistory& history;
        const std::string& name;
        const std::vector<double>& values;
        const std::string& echo;
        int& status;
        ~Restore() {
            if (history.restore(name, values, echo, routine) != 0) {
                error_message(routine, "re-making parameter variable");
                rite(echo);
                status = 1;
            }
        }
    };
    std::vector<double> out;
    Target target;
    {
        Restore restore{history, name, t, echo, status};
        const int scalar = numeric::make_trial_scalar(name, echo, routine);
        if (scalar == 0) {
            error_message(routine, "making temporary parameter variable");
            rite(echo);
            return 1;
        }
        if (store_cmd::field_type(4) != field_text) {
            error_message(routine, "expecting an expression");
            return 1;
        }
        const std::string text = store_cmd::field(4);
        echo += " " + text;
        std::string target_text;
        if (output_target(target, target_text) != 0) return 1;
        echo += " " + target_text;
        store_cmd::set_echo_line(echo);
        if (interrupted()) return 1;
        if (miscellaneous.trap && lok_e_trap()) {
            error_message(routine, echo);
            put_sysmsg(0);
            return 1;
        }
        numeric::CompiledExpression f;
        if (f.compile(text) != 0) return evaluator_failure();
        if (integrals(x, t, scalar, f, out) != 0) return 1;
        status = 0;
    }
    if (status != 0) return 1;
    if (numeric::store_vector(target.name, out, echo, routine) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
