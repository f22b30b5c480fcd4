// TLEN and TEQS: the element count of a text array, printed or stored in a scalar, and the
// numbers of the elements equal to a given string, stored in a vector. Called by the
// dispatcher's front ends after the line is parsed (and completed when typed bare).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/sysutil.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/qualifier_registry.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store/variable_commands.h"

namespace {

using store_cmd::field;
using store_cmd::field_type;

// What both commands learn from their first two fields.
struct TextArray {
    std::string_view command;
    std::string echo;  // the history line and stack record
    int entry = 0;     // text table entry of the array
    int elements = 0;
};

// MESSAGES and NOMESSAGES are accepted for compatibility and only echoed.
constexpr std::array<std::string_view, 2> text_search_qualifiers{"MESSAGES", "NOMESSAGES"};
const QualifierRegistration tlen_registered{"TLEN", text_search_qualifiers};
const QualifierRegistration teqs_registered{"TEQS", text_search_qualifiers};

void read_qualifiers(TextArray& t) {
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        if (std::any_of(text_search_qualifiers.begin(), text_search_qualifiers.end(),
                        [&q](std::string_view k) { return store_cmd::leading_part(q.bare, k); })) {
            t.echo += "\\" + q.typed;
            continue;
        }
        warning_message(t.command, ("unknown qualifier: " + q.typed).substr(0, 79));
    }
}

// Field 2: the name of an existing text array, upper-cased in place.
int find_text_array(TextArray& t) {
    if (field_type(2) != field_text) {
        error_message(t.command, "expecting character variable name");
        return 1;
    }
    const std::string name = upper_case(field(2));
    parseinputline.strings[1] = name;
    const int entry = find_text_variable(name);
    if (entry == 0) {
        error_message(t.command, "expecting character variable");
        return 1;
    }
    if (text_entry(entry).array_flag != 1) {
        error_message(t.command, "expecting array character variable");
        return 1;
    }
    t.entry = entry;
    t.elements = text_entry(entry).element_count;
    t.echo += " " + name;
    return 0;
}

int start(TextArray& t) {
    t.echo = std::string(t.command);
    store_cmd::set_echo_line(t.echo);
    read_qualifiers(t);
    return find_text_array(t);
}

// The output target in field i; its typed text joins the echo line and the field becomes
// the parsed name. A text variable with indices cannot take a number: `refusal` says so.
int parse_output(TextArray& t, int i, std::string_view refusal, std::string& name, int& ngroups, IndexSpec& s1,
                 IndexSpec& s2) {
    const std::string typed = field(i);
    int index = 0;
    IndexSpec s3;
    int ier = 0;
    get_output_variable(typed, index, ngroups, s1, s2, s3, ier);
    if (ier == -200) {
        error_message(t.command, refusal);
        return 1;
    }
    if (ier != 0) {
        get_variable_error(t.command, ier);
        return 1;
    }
    t.echo += " " + typed;
    name = store_cmd::parsed_name();
    const auto k = static_cast<std::size_t>(i - 1);
    parseinputline.strings[k] = name;
    parseinputline.lenst[k] = static_cast<int>(name.size());
    return 0;
}

// Stores the result (a scalar value, or count values at address) into the output named in
// field i; `refusal` is the message for a field that names no numeric target.
int store_output(TextArray& t, int i, std::string_view refusal, int kind, double value, std::int32_t address,
                 int count) {
    if (field_type(i) != field_text) {
        error_message(t.command, refusal);
        return 1;
    }
    std::string target;
    int ngroups = 0;
    IndexSpec s1, s2;
    if (parse_output(t, i, refusal, target, ngroups, s1, s2) != 0) return 1;
    const IndexSpec none;
    return put_variable(target, ngroups, s1, s2, none, kind, value, address, count, 0, 0, t.echo, t.command);
}

int finish(const TextArray& t) {
    store_cmd::set_echo_line(t.echo);
    write_stack_line(t.echo);
    delete_temp_space();
    return 0;
}

std::string_view element_text(const text_variable_entry& e, int k) {
    const int start = i4d(std::int64_t{e.starts} + k);
    const int length = i4d(std::int64_t{e.lengths} + k);
    if (length <= 0) return {};
    return {l1_ptr(e.chars) + start, static_cast<std::size_t>(length)};
}

int run_tlen() {
    TextArray t{"TLEN", {}, 0, 0};
    if (start(t) != 0) return 1;
    const int name_length = text_entry(t.entry).name_length;
    const std::string name(text_entry(t.entry).name.view().substr(0, static_cast<std::size_t>(name_length)));
    if (parseinputline.nfld == 2) {
        rite("Length of " + name + " = " + integer_to_char(t.elements));
        return finish(t);
    }
    if (store_output(t, 3, "expecting output scalar", kind_scalar, t.elements, 0, 0) != 0) return 1;
    return finish(t);
}

// Fills the temporary array at list with the numbers of the elements equal to wanted.
int matching_elements(const TextArray& t, std::string_view wanted, std::int32_t list) {
    int count = 0;
    const text_variable_entry& e = text_entry(t.entry);
    for (int k = 1; k <= t.elements; ++k) {
        if (element_text(e, k) != wanted) continue;
        ++count;
        r8d(std::int64_t{list} + count) = k;
    }
    return count;
}

int run_teqs() {
    TextArray t{"TEQS", {}, 0, 0};
    if (start(t) != 0) return 1;
    if (field_type(3) != field_text) {
        error_message(t.command, "expecting character string");
        return 1;
    }
    const std::string typed = field(3);
    std::string wanted;
    int length = 0;
    if (get_text_variable(typed, static_cast<int>(typed.size()), wanted, length) != 0) return 1;
    if (wanted.empty()) {
        error_message(t.command, "character string is blank");
        return 1;
    }
    t.echo += " " + typed;
    std::int32_t list = 0;
    int count = 0;
    if (t.elements > 0) {
        if (get_temp_space(list, t.elements, 8) != 0) {
            error_message(t.command, "allocating dynamic array space");
            return 1;
        }
        count = matching_elements(t, wanted, list);
    }
    if (count == 0) {
        warning_message(t.command, "no matches found");
        delete_temp_space();
        return 0;
    }
    if (store_output(t, 4, "expecting output vector", kind_vector, 0.0, list, count) != 0) return 1;
    return finish(t);
}

}  // namespace

int tlen() { return run_tlen(); }

int teqs() { return run_teqs(); }
