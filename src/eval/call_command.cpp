// CALL: evaluates up to fifteen argument fields, hands them to one of the user subroutines
// SUB1..SUB8 (eval/user_hooks.h) and stores back every argument the subroutine marks as
// changed, with the command line as history. Called by the CALL front end of the dispatcher.
#include "eval/call_command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/sysutil.h"
#include "eval/assignment.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/rpn.h"
#include "eval/user_hooks.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "CALL";
// Fields 0 and 1 hold the command word and the subroutine name, so fifteen arguments occupy fields
// 2 to 16 and a full line has 17 fields.
constexpr int max_call_fields = 2 + sub_hook_args;

// What CALL keeps of each argument besides what the subroutine sees.
struct CallArguments {
    // For scalars, hook.values points into the scalar array of this same object, so a filled
    // CallArguments must be passed by reference and never copied or moved.
    sub_hook_arguments hook;
    std::array<double, sub_hook_args> scalar{};        // a scalar argument's own copy
    std::array<std::int32_t, sub_hook_args> initx{};   // pool address of array or text data
    // Snapshot of hook.icode taken before the subroutine runs; the store functions compare against
    // it to refuse results that have grown. It stays zero for a plain number field.
    std::array<std::array<std::int32_t, 3>, sub_hook_args> given{};  // sizes handed over
    std::array<std::string, sub_hook_args> typed;      // the field as typed
};

// The clamp keeps a negative length from turning into a huge unsigned count and limits the text to
// the field width.
std::string field_text_of(int i) {
    const ParseInputLine& p = parseinputline;
    const auto k = static_cast<std::size_t>(i);
    return std::string(p.strings[k].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[k], 0, field_width))));
}

void report_evaluation_failure() {
    rite("*** ERROR in CALL routine");
    rite(experr.errmes.trimmed());
}

// A text result copied into an array of the command's own, so the subroutine never writes
// into a variable's storage directly.
bool take_text(CallArguments& a, std::size_t k) {
    std::int32_t chaddr = 0;
    int chlen = 0;
    if (extext(chaddr, chlen) != 0) return false;
    std::int32_t copy = 0;
    // At least one unit is requested, so an empty text still gets an address of its own to hand
    // over.
    if (get_temp_space(copy, std::max(chlen, 1), 1) != 0) return false;
    if (chlen > 0) std::memmove(l1_ptr(copy), l1_ptr(chaddr), static_cast<std::size_t>(chlen));
    a.hook.iatype[k] = SUBARG_TEXT;
    a.hook.icode[k] = {chlen, 0, 0};
    a.initx[k] = copy;
    a.hook.chars[k] = l1_ptr(copy);
    return true;
}

// Compiles the field afresh with kind -1, after the text attempt in take_argument, then converts
// and evaluates it. The three stages short-circuit, so a later one never runs on the leavings of a
// failed one.
int take_number(CallArguments& a, std::size_t k, const std::string& text) {
    int kind = -1;
    double value = 0.0;
    std::int32_t iadr = 0;
    int ndm = 0, d1 = 0, d2 = 0, d3 = 0, ordered = 0;
    excalx_input.istr = 1;
    if (exvalx(text, kind) != 0 || exrpn(1) != 0 || excalx(value, iadr, ndm, d1, d2, d3, ordered) != 0) {
        report_evaluation_failure();
        return 1;
    }
    // The dimension count serves directly as the argument type, so the numeric SUBARG codes must
    // equal 0 to 3.
    a.hook.iatype[k] = ndm;
    if (ndm == 0) {
        a.scalar[k] = value;
        a.hook.values[k] = &a.scalar[k];
        return 0;
    }
    // Dimensions not in use are set to zero, whatever excalx left in them: a 4 by 3 matrix gives
    // {4, 3, 0}.
    a.hook.icode[k] = {d1, ndm >= 2 ? d2 : 0, ndm >= 3 ? d3 : 0};
    a.initx[k] = iadr;
    a.hook.values[k] = r8_ptr(iadr);
    return 0;
}

// Field i (2-based in the line) as argument k. 0, or 1 after the message.
int take_argument(CallArguments& a, int field, std::string& echo) {
    const ParseInputLine& p = parseinputline;
    const auto k = static_cast<std::size_t>(field - 2);
    const int type = p.itype[static_cast<std::size_t>(field)];
    a.typed[k] = field_text_of(field);
    if (type == field_number) {
        a.hook.iatype[k] = SUBARG_SCALAR;
        a.scalar[k] = p.reals[static_cast<std::size_t>(field)];
        a.hook.values[k] = &a.scalar[k];
        // A number is echoed from its parsed value, while other fields are echoed as typed.
        echo += " " + real8_to_char(a.scalar[k]);
        return 0;
    }
    if (type != field_text) {
        error_message(routine, "argument " + integer_to_char(field - 1) + " is missing");
        return 1;
    }
    int kind = 1;
    // Text is tried first; the numeric route is taken only when this fails, and only its failure
    // is reported.
    const bool is_text = exvalx(a.typed[k], kind) == 0 && take_text(a, k);
    if (!is_text && take_number(a, k, a.typed[k]) != 0) return 1;
    echo += " " + a.typed[k];
    a.given[k] = a.hook.icode[k];
    return 0;
}

using SubHook = void (*)(sub_hook_arguments&);

// The match is exact and case-sensitive, so it relies on call_sharable having upper-cased the name
// field. SUB9 or SUB12 gives a null pointer.
SubHook choose_subroutine(std::string_view name) {
    static constexpr std::array<SubHook, 8> hooks{sub1, sub2, sub3, sub4, sub5, sub6, sub7, sub8};
    for (std::size_t n = 0; n < hooks.size(); ++n)
        if (name == "SUB" + std::to_string(n + 1)) return hooks[n];
    return nullptr;
}

std::string argument_label(std::size_t k) { return "argument " + integer_to_char(static_cast<int>(k) + 1); }

int store_number(const CallArguments& a, std::size_t k, const std::string& echo) {
    const int kind = a.hook.iatype[k];
    if (kind == SUBARG_3D) {
        error_message(routine, argument_label(k) + ": three-dimensional results cannot be stored");
        return 1;
    }
    const auto& size = a.hook.icode[k];
    // Sizes may shrink but not grow, since the data still lies in the space handed over. A vector
    // given as {10, 0, 0} may return as 8 but not as 12, nor as a 10 by 2 matrix, because 2
    // exceeds 0.
    for (int d = 0; d < 3; ++d)
        if (size[static_cast<std::size_t>(d)] > a.given[k][static_cast<std::size_t>(d)]) {
            error_message(routine, argument_label(k) + ": size raised by the user routine");
            return 1;
        }
    int index = 0, ngroups = 0, ier = 0;
    IndexSpec spec1, spec2, spec3;
    // Only now is the typed field read as an output target, so an argument that the subroutine
    // leaves unmarked can be any expression.
    get_output_variable(a.typed[k], index, ngroups, spec1, spec2, spec3, ier);
    if (ier != 0) {
        get_variable_error("expression", ier);
        return 1;
    }
    const GetVariableError& g = getvariableerror;
    const std::string name(g.nameg.view().substr(0, static_cast<std::size_t>(std::clamp<std::int32_t>(g.lng, 0, 32))));
    // A matrix given as {4, 3, 0} and returned as a vector may still carry the 3, so the second
    // size is dropped for vectors.
    const std::int32_t second = kind == SUBARG_VECTOR ? 0 : size[1];
    return put_variable(name, ngroups, spec1, spec2, spec3, kind, a.scalar[k], a.initx[k], size[0], second, size[2],
                        echo, routine);
}

int store_text(const CallArguments& a, std::size_t k) {
    const std::int32_t length = a.hook.icode[k][0];
    if (length > a.given[k][0]) {
        error_message(routine, argument_label(k) + ": size raised by the user routine");
        return 1;
    }
    // A shorter text is accepted, and a negative length is stored as an empty text.
    return store_text_target(a.typed[k], a.initx[k], std::max(length, 0), routine);
}

int run_call(CallArguments& a, std::string& echo) {
    const ParseInputLine& p = parseinputline;
    // All arguments are evaluated before the subroutine name is looked up, so a bad argument is
    // reported ahead of a bad name.
    for (int field = 2; field < p.nfld; ++field)
        if (take_argument(a, field, echo) != 0) return 1;
    // Cleared so that a subroutine which never touches ier counts as successful.
    a.hook.ier = 0;
    const SubHook hook = choose_subroutine(field_text_of(1));
    if (hook == nullptr) {
        error_message(routine, "invalid subroutine name: expecting SUB1, SUB2, ..., SUB8");
        return 1;
    }
    hook(a.hook);
    if (a.hook.ier != 0) {
        error_message(routine, "error return from user routine");
        return 1;
    }
    // Results are stored in argument order and the first failure stops the loop; arguments stored
    // before it keep their new values, and the history line is not written.
    for (std::size_t k = 0; k < static_cast<std::size_t>(sub_hook_args); ++k) {
        if (a.hook.iupdate[k] == 0 || a.hook.iatype[k] == SUBARG_NONE) continue;
        const int status = a.hook.iatype[k] == SUBARG_TEXT ? store_text(a, k) : store_number(a, k, echo);
        if (status != 0) return 1;
    }
    write_stack_line(echo);
    return 0;
}

}  // namespace

int call_sharable() {
    ParseInputLine& p = parseinputline;
    std::string name = p.nfld > 1 ? field_text_of(1) : std::string();
    uprcase_in_place(name);
    if (p.nfld > 1) {
        // The upper-case name goes back into the parsed line because run_call reads field 1 again.
        p.strings[1] = name;
    }
    if (name.compare(0, 3, "SUB") != 0) {
        error_message(routine, "no previously loaded subroutine");
        return 1;
    }
    // Must come before run_call, which uses the field number less 2 as an index into arrays of
    // fifteen.
    if (p.nfld > max_call_fields) {
        error_message(routine, "maximum number of arguments is 15");
        return 1;
    }
    if (p.itype[1] != field_text) {
        error_message(routine, "subroutine name not entered");
        return 1;
    }
    std::string echo = "CALL " + name;
    CallArguments a;
    // Marks every slot as unused, so the store loop skips those that no field fills.
    a.hook.iatype.fill(SUBARG_NONE);
    if (miscellaneous.trap && lok_e_trap()) {
        rite("*** ERROR in CALL routine");
        put_sysmsg(0);
        return 1;
    }
    const int status = run_call(a, echo);
    // Temporary space can go only after run_call, because store_text reads the text copies from
    // it.
    if (status == 0) delete_temp_space();
    // Removed on success and failure alike; the trap spans argument evaluation, the subroutine and
    // the storing.
    if (miscellaneous.trap) lok_e_untrap();
    return status;
}
