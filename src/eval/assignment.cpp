// The assignment statement (evaluate_expression): checks the target and the right-hand
// side, remembers the right-hand side of each of the last 20 targets, compiles and
// evaluates the expression, and stores the result or shows it when there is no target.
// Called by the command dispatcher (interp/dispatch.cpp) for "target = expression" lines.
#include "eval/assignment.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/rpn.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::string_view routine = "expression";
constexpr std::string_view evaluator_routine = "expression evaluator";
// One line of a matrix shown without a target holds at most this many values: the width
// of the display format below.
constexpr int max_values_a_line = 10;
constexpr std::string_view matrix_line_format = "(1P,10D13.4)";

struct Field {
    std::string text;
    int type = field_empty;
    double value = 0.0;
};

Field field(int i) {
    const ParseInputLine& p = parseinputline;
    Field f;
    if (i >= p.nfld) return f;
    const auto k = static_cast<std::size_t>(i);
    f.text = std::string(p.strings[k].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[k], 0, field_width))));
    f.type = p.itype[k];
    f.value = p.reals[k];
    return f;
}

void set_field(int i, std::string_view text) {
    ParseInputLine& p = parseinputline;
    const auto k = static_cast<std::size_t>(i);
    p.strings[k] = text;
    p.lenst[k] = static_cast<int>(std::min<std::size_t>(text.size(), field_width));
}

bool interrupted() { return ctrlc.ctrlc_called != 0; }

void report_evaluator_failure() {
    // A blank message means that the routine which failed has reported it already.
    if (experr.errmes.lensig() > 0) error_message(evaluator_routine, experr.errmes.trimmed());
}

// ---- the memory of right-hand sides -------------------------------------------------------------

// Changes made to the memory: a kept statement that finds the count as it left it would
// change nothing there by running again.
std::uint64_t memory_changes = 0;

int find_saved(std::string_view target) {
    const AssignmentMemory& m = assignment_memory;
    for (int i = 1; i <= m.ileft; ++i)
        if (m.lhs_save[static_cast<std::size_t>(i)] == target) return i;
    return 0;
}

// The slot of a target, taken (the oldest dropped when all are in use) when it has none.
int saved_slot(std::string_view target) {
    AssignmentMemory& m = assignment_memory;
    if (const int found = find_saved(target)) return found;
    int slot = 0;
    if (m.ileft < saved_statements) {
        slot = ++m.ileft;
    } else {
        for (int i = 1; i < saved_statements; ++i) {
            const auto to = static_cast<std::size_t>(i);
            m.lhs_save[to] = m.lhs_save[to + 1];
            m.rhs_save[to] = m.rhs_save[to + 1];
            m.lexpr[to] = m.lexpr[to + 1];
        }
        slot = saved_statements;
    }
    m.lhs_save[static_cast<std::size_t>(slot)] = target;
    m.rhs_save[static_cast<std::size_t>(slot)].clear();
    m.lexpr[static_cast<std::size_t>(slot)] = 0;
    ++memory_changes;
    return slot;
}

void save_right_side(int slot, std::string_view rhs) {
    if (slot == 0) return;
    const auto k = static_cast<std::size_t>(slot);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(rhs.size(), 1024));
    AssignmentMemory& m = assignment_memory;
    if (m.lexpr[k] == length && m.rhs_save[k].view().substr(0, static_cast<std::size_t>(length)) == rhs.substr(0, static_cast<std::size_t>(length)))
        return;
    m.rhs_save[k] = rhs;
    m.lexpr[k] = length;
    ++memory_changes;
}

// ---- the target ------------------------------------------------------------------------------
// The target is parsed only after the value has been computed: parsing compiles and
// evaluates its index groups (and an expanded name), which replaces the compiled
// right-hand side but leaves its result alone in the command's temporary space. A bad
// target therefore still yields the evaluator's failures and the null-result warnings first.

// Reference-error code of a text array element below 1.
constexpr int text_index_below_one = 39;
// get_output_variable: the target is an existing text variable with one index group.
constexpr int target_is_text = -200;

// The bare name the last target parse found (upper case).
std::string parsed_name() {
    const GetVariableError& g = getvariableerror;
    return std::string(g.nameg.view().substr(0, static_cast<std::size_t>(std::clamp<std::int32_t>(g.lng, 0, 32))));
}

// The whole target as the last parse saw it.
std::string parsed_target() {
    const GetVariableError& g = getvariableerror;
    return std::string(g.namev.view().substr(0, static_cast<std::size_t>(std::clamp<std::int32_t>(g.lnv, 0, 256))));
}

struct TextTarget {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1;
    IndexSpec spec2;
    std::string_view routine;
};

// ---- text results ---------------------------------------------------------------------------------

// Calls store for each element number the first group gives (one number, or a list in order).
int each_element(const TextTarget& target, int (*store)(int, const TextTarget&, std::int32_t, int), std::int32_t chaddr,
                 int chlen) {
    const IndexSpec& spec = target.spec1;
    const int count = spec.kind == 0 ? 1 : spec.count;
    for (int i = 1; i <= count; ++i) {
        const int k = spec.kind == 0 ? spec.index : i4d(std::int64_t{spec.list} + i);
        if (k < 1) {
            get_variable_error(target.routine, text_index_below_one);
            return 1;
        }
        if (store(k, target, chaddr, chlen) != 0) return 1;
    }
    return 0;
}

int store_characters(int k, const TextTarget& target, std::int32_t chaddr, int chlen) {
    IndexSpec positions = target.spec2;  // the store may shorten the list to the text's length
    return put_text_variable(target.name, k, 1, positions, chaddr, chlen, target.routine);
}

int store_element(int k, const TextTarget& target, std::int32_t chaddr, int chlen) {
    IndexSpec none;
    return put_text_variable(target.name, k, 0, none, chaddr, chlen, target.routine);
}

void show_text(std::int32_t chaddr, int chlen) {
    const int w = std::max(miscellaneous.iwidth - 1, 1);
    const std::string_view text(chlen > 0 ? l1_ptr(chaddr) : "", static_cast<std::size_t>(std::max(chlen, 0)));
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(w)) rite(text.substr(at, static_cast<std::size_t>(w)));
}

int store_text_result(std::string_view target_text, std::int32_t chaddr, int chlen, bool shown,
                      std::string_view routine) {
    TextTarget target;
    target.routine = routine;
    int index = 0;
    int ier = 0;
    get_output_text_variable(target_text, index, target.ngroups, target.spec1, target.spec2, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    target.name = parsed_name();
    // A store into elements or positions writes where its source may lie, once for every
    // element: it takes a copy. A whole text goes in by one store, which sees to that itself.
    if (shown && target.ngroups > 0 && chlen > 0) {
        std::int32_t copy = 0;
        if (get_temp_space(copy, chlen, 1) != 0) return 1;
        std::memcpy(l1_ptr(copy), l1_ptr(chaddr), static_cast<std::size_t>(chlen));
        chaddr = copy;
    }
    if (target.ngroups == 2) return each_element(target, store_characters, chaddr, chlen);
    if (target.ngroups == 1 && target.spec1.kind == 0) return each_element(target, store_element, chaddr, chlen);
    IndexSpec spec = target.spec1;
    return put_text_variable(target.name, 0, target.ngroups == 1 ? 1 : 0, spec, chaddr, chlen, routine);
}

int text_statement(bool has_target, std::string_view target_text) {
    std::int32_t chaddr = 0;
    int chlen = 0;
    bool shown = false;  // the result shows a variable's characters where they lie
    if (extext_in_place(chaddr, chlen, shown) != 0) {
        report_evaluator_failure();
        return 1;
    }
    if (has_target) return store_text_result(target_text, chaddr, chlen, shown, routine);
    show_text(chaddr, chlen);
    return 0;
}

// ---- numeric results ---------------------------------------------------------------------------

struct NumericResult {
    double s8 = 0.0;
    std::int32_t iadr = 0;
    int ndm = 0;
    int ndm1 = 0;
    int ndm2 = 0;
    int ndm3 = 0;
    int ordered = 0;
    std::int64_t count() const {
        if (ndm == 0) return 1;
        std::int64_t n = ndm1;
        if (ndm >= 2) n *= ndm2;
        if (ndm >= 3) n *= ndm3;
        return n;
    }
};

// A result that cannot be stored or shown: its warning. True when one was given.
bool warn_unusable(const NumericResult& r) {
    const char* text = nullptr;
    if (r.ndm == 1 && r.count() == 0) text = "null result, no vector created";
    else if (r.ndm == 2 && r.count() == 0) text = "null result, no matrix created";
    else if (r.ndm == 3) text = r.count() == 0 ? "null result, no tensor created" : "tensors not yet implemented";
    if (text == nullptr) return false;
    warning_message(evaluator_routine, text);
    return true;
}

// groups: receives the number of index groups of the target.
int store_number(std::string_view target_text, const NumericResult& r, std::string_view statement, int& groups) {
    int index = 0;
    int ngroups = 0;
    IndexSpec spec1;
    IndexSpec spec2;
    IndexSpec spec3;
    int ier = 0;
    get_output_variable(target_text, index, ngroups, spec1, spec2, spec3, ier);
    if (ier == target_is_text) {
        // The code is silent for the store's other callers; failing without a word would
        // leave the user guessing why nothing was stored.
        error_message(routine, parsed_name() + " is a text variable: a number cannot be stored in " + parsed_target());
        return 1;
    }
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    const int second = r.ndm == 1 ? r.ordered : r.ndm2;
    groups = ngroups;
    return put_variable(parsed_name(), ngroups, spec1, spec2, spec3, r.ndm, r.s8, r.iadr, r.ndm1, second, r.ndm3,
                        statement, routine);
}

int show_matrix(const NumericResult& r) {
    const int per_line = std::clamp((miscellaneous.iwidth - 1) / 13, 1, max_values_a_line);
    const double* data = r8_ptr(r.iadr);
    std::vector<recio::OutItem> items;
    for (int row = 0; row < r.ndm1; ++row) {
        if (interrupted()) return 0;
        for (int first = 0; first < r.ndm2; first += per_line) {
            const int last = std::min(first + per_line, r.ndm2);
            items.clear();
            for (int col = first; col < last; ++col) items.emplace_back(data[row + static_cast<std::int64_t>(col) * r.ndm1]);
            std::string line;
            std::string error;
            if (recio::format_to_text(matrix_line_format, items, 1024, line, error) != 0) {
                error_message(evaluator_routine, "during output of expression");
                return 1;
            }
            rite(line);
        }
    }
    return 0;
}

int show_number(const NumericResult& r) {
    if (warn_unusable(r)) return 0;
    if (r.ndm == 0) {
        rite(real8_to_char(r.s8));
        return 0;
    }
    if (r.ndm == 1) {
        const double* data = r8_ptr(r.iadr);
        for (int i = 0; i < r.ndm1; ++i) {
            if (interrupted()) return 0;
            rite(real8_to_char(data[i]));
        }
        return 0;
    }
    return show_matrix(r);
}

// keep: when given, a scalar stored whole into a scalar is kept there (its slot set).
int numeric_statement(bool has_target, std::string_view target_text, std::string_view statement,
                      KeptAssignment* keep) {
    NumericResult r;
    excalx_input.istr = 1;
    if (exrpn(1) != 0 || excalx(r.s8, r.iadr, r.ndm, r.ndm1, r.ndm2, r.ndm3, r.ordered) != 0) {
        report_evaluator_failure();
        return 1;
    }
    if (!has_target) return show_number(r);
    if (interrupted()) {
        // The key came after the last look of the evaluation: nothing is assigned.
        error_message(evaluator_routine, "evaluation interrupted");
        return 1;
    }
    if (warn_unusable(r)) return 0;
    // The result becomes the variable's own array, not a copy, when it has its exact size.
    if (r.ndm == 1 || r.ndm == 2) shorten_temp_array(r.iadr, r.count(), 8);
    // The compiled codes are read before the target's parse, which may compile its indices.
    const bool codes_kept = keep != nullptr && r.ndm == 0 && keep_scalar_codes(keep->codes);
    int groups = 0;
    const int status = store_number(target_text, r, statement, groups);
    if (status != 0 || !codes_kept || groups != 0) return status;
    const int slot = find_numeric_variable(parsed_name());
    if (slot > 0 && numeric_entry(slot).kind == kind_scalar) {
        keep->slot = slot;
        keep->name = parsed_name();
    }
    return 0;
}

// ---- the statement -------------------------------------------------------------------------------

// Steps after the right-hand side is known: compile, evaluate, store or show.
int run_statement(bool has_target, std::string_view target_text, std::string_view statement, KeptAssignment* keep) {
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(evaluator_routine, statement);
        put_sysmsg(0);
        return 1;
    }
    int exptyp = 0;
    if (exvalx(field(2).text, exptyp) != 0) {
        report_evaluator_failure();
        return 1;
    }
    if (interrupted()) return 0;
    const int status = exptyp == 1 ? text_statement(has_target, target_text)
                                   : numeric_statement(has_target, target_text, statement, keep);
    if (status == 0) write_stack_line(statement);
    return status;
}

}  // namespace

int store_text_target(std::string_view target_text, std::int32_t chaddr, int chlen, std::string_view routine) {
    return store_text_result(target_text, chaddr, chlen, false, routine);
}


int evaluate_expression(std::string_view line, KeptAssignment* keep) {
    if (keep != nullptr) *keep = KeptAssignment{};
    std::string statement(line.substr(0, std::min<std::size_t>(line.size(), field_width)));
    set_field(3, statement);
    if (!miscellaneous.execomm) {
        write_stack_line(statement);
        return 0;
    }
    const Field target = field(0);
    if (target.type == field_number) {
        error_message(routine, "constant as left hand side");
        return 1;
    }
    if (target.type == field_equal) {
        error_message(routine, "equal sign as left hand side");
        return 1;
    }
    const bool has_target = !target.text.empty();
    int slot = 0;
    if (has_target) {
        int ier = 0;
        get_output_variable_name(target.text, static_cast<int>(target.text.size()), ier);
        if (ier != 0) {
            get_variable_error(routine, ier);
            return 1;
        }
    }

    const Field rhs = field(2);
    // A target with nothing to repeat takes no slot: it would push out another's expression.
    if (has_target) slot = rhs.type == field_empty ? find_saved(target.text) : saved_slot(target.text);
    switch (rhs.type) {
        case field_equal:
            error_message(routine, "equal sign as right hand side");
            return 1;
        case field_number: {
            const std::string text = real8_to_char(rhs.value);
            set_field(2, text);
            save_right_side(slot, text);
            break;
        }
        case field_text: save_right_side(slot, rhs.text); break;
        default: {
            if (!has_target) {
                error_message(routine, "no left or right hand sides");
                return 1;
            }
            const auto k = static_cast<std::size_t>(slot);
            const int length = slot == 0 ? 0 : assignment_memory.lexpr[k];
            if (length == 0) {
                error_message(routine, "no previous expression");
                return 1;
            }
            const std::string saved(assignment_memory.rhs_save[k].view().substr(0, static_cast<std::size_t>(length)));
            ParseInputLine& p = parseinputline;
            p.nfld = std::max(p.nfld, 3);
            p.itype[2] = field_text;
            set_field(2, saved);
            statement = (statement + saved).substr(0, field_width);
            set_field(3, statement);
        }
    }

    // Only a statement whose right-hand side is its own can run again as it stands.
    const bool keepable = keep != nullptr && has_target && rhs.type != field_empty;
    const std::string remembered = keepable ? field(2).text : std::string();
    const int status = run_statement(has_target, target.text, statement, keepable ? keep : nullptr);
    if (keepable && keep->slot > 0) {
        keep->statement = statement;
        keep->target = target.text;
        keep->rhs = remembered;
        keep->memory = memory_changes;
    } else if (keep != nullptr) {
        *keep = KeptAssignment{};
    }
    delete_temp_space();
    if (miscellaneous.trap) lok_e_untrap();
    return status;
}

namespace {

// The steps of run_statement for a kept statement: evaluate and store.
int run_kept_statement(KeptAssignment& kept) {
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(evaluator_routine, kept.statement);
        put_sysmsg(0);
        return 1;
    }
    // Where the statement's compile would end: a key pressed by then ends it quietly.
    if (interrupted()) return 0;
    double value = 0.0;
    if (excalx_kept_scalar(kept.codes, value) != 0) {
        report_evaluator_failure();
        return 1;
    }
    if (interrupted()) {
        error_message(evaluator_routine, "evaluation interrupted");
        return 1;
    }
    return store_kept_scalar(kept.slot, value, kept.statement, routine, kept.history);
}

}  // namespace

int run_kept_assignment(KeptAssignment& kept) {
    // What the statement leaves in the memory of right-hand sides is there already unless
    // the memory changed since it ran.
    if (kept.memory != memory_changes) {
        save_right_side(saved_slot(kept.target), kept.rhs);
        kept.memory = memory_changes;
    }
    const int status = run_kept_statement(kept);
    if (miscellaneous.trap) lok_e_untrap();
    return status;
}

namespace {

// Slot still holds a scalar called name (that is no loop dummy unless a dummy may be).
bool scalar_named(int slot, std::string_view name, bool dummy_allowed) {
    if (slot < 1 || slot > numeric_variables.varmax) return false;
    const numeric_variable_entry& e = numeric_entry(slot);
    return e.kind == kind_scalar && (dummy_allowed || e.status != status_dummy) &&
           e.name_length == static_cast<std::int32_t>(name.size()) && e.name.view().substr(0, name.size()) == name;
}

}  // namespace

bool kept_assignment_stands(const KeptAssignment& kept) {
    // The target may be a loop dummy: the store makes it an ordinary scalar.
    if (!scalar_named(kept.slot, kept.name, true)) return false;
    const std::vector<int>& slots = kept.codes.variables;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!scalar_named(slots[i], kept.codes.names[i], false)) return false;
    return true;
}
