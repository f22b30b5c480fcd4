// RENAME: gives a numeric or text variable a new name, or a whole group of them when both
// names carry a "*" at the start (a common suffix) or at the end (a common prefix).
// Called by the dispatcher's front end; only name fields of table entries change.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/sysutil.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/text_table.h"
#include "store/variable_commands.h"

namespace {

using store_cmd::field;
using store_cmd::field_type;

constexpr std::string_view routine = "RENAME";

enum class Mode { exact, suffix, prefix };

struct Pattern {
    Mode mode = Mode::exact;
    std::string text;  // the name, the suffix or the prefix
};

// One rename found by the search: which table, which entry, the name before and after.
struct Rename {
    bool numeric = true;
    int slot = 0;
    std::string old_name;
    std::string new_name;
};

// The pattern of an upper-cased field; false when the "*" stands anywhere but first or last.
bool read_pattern(const std::string& f, Pattern& p) {
    const std::size_t star = f.find('*');
    if (star == std::string::npos) {
        p = {Mode::exact, f};
        return true;
    }
    if (star == 0) {
        p = {Mode::suffix, f.substr(1)};
        return true;
    }
    if (star + 1 == f.size()) {
        p = {Mode::prefix, f.substr(0, star)};
        return true;
    }
    return false;
}

// Reports a name that cannot be given, with the message any new variable would get.
int check_new_name(std::string_view name) {
    const int ier = new_name_error(name);
    if (ier == 0) return 0;
    getvariableerror.nameg = name;
    getvariableerror.lng = static_cast<std::int32_t>(std::min<std::size_t>(name.size(), max_name_length));
    getvariableerror.namev = name;
    getvariableerror.lnv = static_cast<std::int32_t>(name.size());
    get_variable_error(routine, ier);
    return 1;
}

// The new name for n, or false when n does not match the old pattern.
bool new_name_for(std::string_view n, const Pattern& from, const Pattern& to, std::string& result) {
    switch (from.mode) {
        case Mode::exact:
            if (n != from.text) return false;
            result = to.text;
            break;
        case Mode::suffix: {
            // Only the first place where the suffix occurs counts: it must end the name.
            const std::size_t at = n.find(from.text);
            if (at == std::string_view::npos || at + from.text.size() != n.size()) return false;
            result = std::string(n.substr(0, at)) + to.text;
            break;
        }
        case Mode::prefix:
            if (!n.starts_with(from.text)) return false;
            result = to.text + std::string(n.substr(from.text.size()));
            break;
    }
    if (result.size() > static_cast<std::size_t>(max_name_length)) result.resize(max_name_length);
    return true;
}

std::string_view entry_name(const FixedText<max_name_length>& name, int length) {
    return name.view().substr(0, static_cast<std::size_t>(std::clamp(length, 0, max_name_length)));
}

// Every entry the patterns rename, numeric table first; an exact name stops at its first match.
std::vector<Rename> search(const Pattern& from, const Pattern& to) {
    std::vector<Rename> found;
    std::string result;
    for (int i = 1; i <= numeric_variables.varmax; ++i) {
        const numeric_variable_entry& e = numeric_entry(i);
        if (e.name_length <= 0) continue;
        const std::string_view n = entry_name(e.name, e.name_length);
        if (!new_name_for(n, from, to, result)) continue;
        found.push_back({true, i, std::string(n), result});
        if (from.mode == Mode::exact) return found;
    }
    for (int k = 1; k <= text_variables.tvarnum; ++k) {
        const text_variable_entry& e = text_entry(k);
        const std::string_view n = entry_name(e.name, e.name_length);
        if (!new_name_for(n, from, to, result)) continue;
        found.push_back({false, k, std::string(n), result});
        if (from.mode == Mode::exact) return found;
    }
    return found;
}

// Renames one entry unless the new name is taken; counts it. 1 when its history fails.
int apply(const Rename& r, const std::string& echo, int& count) {
    if (find_numeric_variable(r.new_name) > 0 || find_text_variable(r.new_name) > 0) {
        rite("variable " + r.new_name + " already exists, cannot rename " + r.old_name);
        return 0;
    }
    const auto length = static_cast<std::int32_t>(r.new_name.size());
    ++count;
    if (!r.numeric) {
        text_entry(r.slot).name = r.new_name;
        text_entry(r.slot).name_length = length;
        text_names_changed();
        return 0;
    }
    numeric_entry(r.slot).name = r.new_name;
    numeric_entry(r.slot).name_length = length;
    numeric_names_changed();
    return update_history(r.slot, false, 0, 0, 0, 0, echo, routine);
}

// Fields 2 and 3, upper-cased in place, as patterns of the same kind.
int read_patterns(Pattern& from, Pattern& to, std::string& echo) {
    if (field_type(2) != field_text) {
        error_message(routine, "input name not given");
        return 1;
    }
    if (field_type(3) != field_text) {
        error_message(routine, "output name not given");
        return 1;
    }
    const std::string old_field = upper_case(field(2));
    const std::string new_field = upper_case(field(3));
    parseinputline.strings[1] = old_field;
    parseinputline.strings[2] = new_field;
    echo += " " + old_field + " " + new_field;
    if (!read_pattern(old_field, from)) {
        error_message(routine, "invalid * placement in " + old_field);
        return 1;
    }
    if (!read_pattern(new_field, to)) {
        error_message(routine, "invalid * placement in " + new_field);
        return 1;
    }
    if (from.mode != to.mode) {
        error_message(routine, "inconsitent * placement in " + old_field + " and " + new_field);
        return 1;
    }
    return 0;
}

}  // namespace

int rename_var() {
    std::string echo(routine);
    store_cmd::set_echo_line(echo);
    Pattern from, to;
    if (read_patterns(from, to, echo) != 0) return 1;
    if (to.mode == Mode::exact && to.text.size() > static_cast<std::size_t>(max_name_length))
        to.text.resize(max_name_length);
    // Every new name is checked before anything changes, so a refused rename loses nothing.
    if (to.mode == Mode::exact && check_new_name(to.text) != 0) return 1;
    const std::vector<Rename> renames = search(from, to);
    for (const Rename& r : renames)
        if (check_new_name(r.new_name) != 0) return 1;
    store_cmd::set_echo_line(echo);
    write_stack_line(echo);
    int count = 0;
    for (const Rename& r : renames)
        if (apply(r, echo, count) != 0) return 1;
    if (miscellaneous.nunit == 1 || miscellaneous.echo) rite(integer_to_char(count) + " variables have been renamed");
    return 0;
}
