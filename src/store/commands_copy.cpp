// COPY: copies vectors into output vectors, wholly or only where a condition vector is
// true, packed or kept at their positions, replacing or appending to the outputs.
// Called by the dispatcher's front end after the line is parsed (and completed when bare).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eval/compiler.h"
#include "eval/expr_records.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/variable_commands.h"

namespace {

using store_cmd::field;
using store_cmd::field_type;

constexpr std::string_view routine = "COPY";
constexpr std::string_view syntax_line =
    "Syntax: COPY xin1 { xin2 ... } xout1 { xout2 ... } { IFF expression }";

struct Input {
    std::int32_t address = 0;  // temporary copy of the values
    int length = 0;
};

// One output: the parsed target and the vector being assembled for it.
struct Output {
    int field = 0;
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2;
    std::int32_t work = 0;
    std::int64_t length = 0;
    std::int64_t start = 0;  // where this output's copied values begin
};

struct CopyLine {
    bool index_mode = false;
    bool append_mode = false;
    bool conditional = false;
    int first_name = 2;
    int name_count = 0;
    std::string echo;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
};

// Tested in pairs in this order, so \I is INDEX, \N is NOINDEX and \A is APPEND.
constexpr std::array<std::string_view, 4> copy_qualifiers{"INDEX", "NOINDEX", "APPEND", "NOAPPEND"};
const QualifierRegistration copy_registered{"COPY", copy_qualifiers};

void read_qualifiers(CopyLine& c) {
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        if (!store_cmd::switch_qualifier(q, copy_qualifiers[0], copy_qualifiers[1], c.index_mode) &&
            !store_cmd::switch_qualifier(q, copy_qualifiers[2], copy_qualifiers[3], c.append_mode)) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        c.echo += "\\" + q.typed;
    }
}

int invalid_syntax() {
    error_message(routine, "invalid syntax");
    rite(syntax_line);
    return 1;
}

// Field count, the conditional form and the pairing of inputs with outputs.
int read_layout(CopyLine& c) {
    const int nfld = parseinputline.nfld;
    if (nfld < 2) {
        error_message(routine, "input variable missing");
        return 1;
    }
    if (nfld < 3) {
        error_message(routine, "output variable missing");
        return 1;
    }
    c.conditional = field_type(nfld - 1) == field_equal;
    if (c.conditional && nfld < 5) return invalid_syntax();
    c.name_count = c.conditional ? nfld - 3 : nfld - 1;
    if (c.name_count % 2 != 0) {
        error_message(routine, "number of input variables does not equal number of output variables");
        return 1;
    }
    return 0;
}

// Every input is evaluated before any output is stored, so COPY A B B C copies the old B.
int fetch_inputs(CopyLine& c) {
    const int pairs = c.name_count / 2;
    for (int i = c.first_name; i < c.first_name + pairs; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        ParseInputLine& p = parseinputline;
        Input in;
        if (get_vector(p.strings[k], p.lenst[k], p.itype[k], routine, "input variable", in.address, in.length) != 0)
            return 1;
        c.inputs.push_back(in);
        c.echo += " " + field(i);
    }
    return 0;
}

// Every output target is parsed before anything is stored, so a bad one changes nothing.
int parse_outputs(CopyLine& c) {
    const int pairs = c.name_count / 2;
    for (int i = c.first_name + pairs; i < c.first_name + c.name_count; ++i) {
        if (field_type(i) != field_text) {
            error_message(routine, "invalid output variable");
            return 1;
        }
        const std::string typed = field(i);
        Output out;
        out.field = i;
        int index = 0;
        IndexSpec spec3;
        int ier = 0;
        get_output_variable(typed, index, out.ngroups, out.spec1, out.spec2, spec3, ier);
        if (ier == -200) {  // a text variable with indices cannot hold numbers
            error_message(routine, "invalid output variable");
            return 1;
        }
        if (ier != 0) {
            get_variable_error(routine, ier);
            return 1;
        }
        out.name = store_cmd::parsed_name();
        c.echo += " " + typed;
        const auto k = static_cast<std::size_t>(i - 1);
        parseinputline.strings[k] = out.name;
        parseinputline.lenst[k] = static_cast<int>(out.name.size());
        c.outputs.push_back(std::move(out));
    }
    return 0;
}

// The work array of an output: the output's present values (when it is a vector), zeros
// after them, and room for the input at `start`.
int prepare_work(Output& out, const Input& in, bool append_mode) {
    const int slot = find_numeric_variable(out.name);
    std::int64_t old_length = 0;
    if (slot > 0 && numeric_entry(slot).kind == kind_vector) old_length = std::max(numeric_entry(slot).size1, 0);
    out.length = append_mode ? old_length + in.length : std::max<std::int64_t>(old_length, in.length);
    out.start = append_mode ? old_length : 0;
    if (get_temp_space(out.work, out.length, 8) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    double* work = r8_ptr(out.work);
    std::fill(work, work + out.length, 0.0);
    if (old_length > 0) {
        const double* old = r8_ptr(numeric_entry(find_numeric_variable(out.name)).data);
        std::memcpy(work, old, static_cast<std::size_t>(old_length) * sizeof(double));
    }
    return 0;
}

int store(const Output& out, const std::string& echo) {
    const IndexSpec none;
    return put_variable(out.name, out.ngroups, out.spec1, out.spec2, none, kind_vector, 0.0, out.work,
                        static_cast<std::int32_t>(out.length), 0, 0, echo, routine);
}

int copy_whole(CopyLine& c) {
    for (std::size_t k = 0; k < c.outputs.size(); ++k) {
        Output& out = c.outputs[k];
        const Input& in = c.inputs[k];
        if (prepare_work(out, in, c.append_mode) != 0) return 1;
        std::memcpy(r8_ptr(out.work) + out.start, r8_ptr(in.address), static_cast<std::size_t>(in.length) * 8);
        if (store(out, c.echo) != 0) return 1;
    }
    return 0;
}

void report_evaluator(std::string_view stage) { store_cmd::report_evaluator(routine, stage); }

// Evaluates the condition of the IFF form into a vector of `length` elements.
int evaluate_condition(const std::string& condition, int length, std::int32_t& values) {
    int kind = -1;
    if (exvalx(condition, kind) != 0) {
        report_evaluator("EXVALX");
        return 1;
    }
    double scalar = 0.0;
    int lent = 0, ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    if (excalc(scalar, values, lent, ndim, n1, n2, n3) != 0) {
        report_evaluator("EXCALC");
        return 1;
    }
    if (ndim != 1) {
        error_message(routine, "expression must result in vector");
        return 1;
    }
    if (n1 != length) {
        error_message(routine, "expression result must have same length as input variables");
        return 1;
    }
    return 0;
}

int copy_where(CopyLine& c) {
    const int length = c.inputs.front().length;
    for (const Input& in : c.inputs) {
        if (in.length == length) continue;
        error_message(routine, "all input variables must have the same length");
        return 1;
    }
    const std::string condition = field(parseinputline.nfld);
    if (condition.find_first_not_of(' ') == std::string::npos) return invalid_syntax();
    c.echo += " IFF " + condition;
    for (std::size_t k = 0; k < c.outputs.size(); ++k)
        if (prepare_work(c.outputs[k], c.inputs[k], c.append_mode) != 0) return 1;
    // Compiled after the outputs are parsed: their index groups use the evaluator too.
    std::int32_t selector = 0;
    if (evaluate_condition(condition, length, selector) != 0) return 1;
    std::int64_t count = 0;
    for (int i = 1; i <= length; ++i) {
        if (r8d(std::int64_t{selector} + i) == 0.0) continue;  // a NaN selects
        ++count;
        const std::int64_t offset = c.index_mode ? i : count;
        for (std::size_t k = 0; k < c.outputs.size(); ++k)
            r8_ptr(c.outputs[k].work)[c.outputs[k].start + offset - 1] = r8d(std::int64_t{c.inputs[k].address} + i);
    }
    if (count == 0) {
        warning_message(routine, "nothing was copied");
        return 0;
    }
    for (Output& out : c.outputs) {
        if (!c.index_mode) out.length = out.start + count;
        if (store(out, c.echo) != 0) return 1;
    }
    return 0;
}

int run_copy(CopyLine& c) {
    read_qualifiers(c);
    if (read_layout(c) != 0) return 1;
    if (fetch_inputs(c) != 0) return 1;
    if (parse_outputs(c) != 0) return 1;
    if (c.conditional) return copy_where(c);
    return copy_whole(c);
}

}  // namespace

int copy() {
    CopyLine c;
    c.echo = std::string(routine);
    const int status = run_copy(c);
    delete_temp_space();
    if (status != 0) return 1;
    store_cmd::set_echo_line(c.echo);
    write_stack_line(c.echo);
    return 0;
}
