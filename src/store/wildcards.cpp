// get_wild: matches a name pattern with at most two significant "*" against every numeric
// and text variable and collects the matching slots. Called by SHOW.
#include "store/wildcards.h"

#include "interp/messages.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace {

// Turns a name pattern into a prefix, an infix and a suffix, tests names against these parts, and
// gathers the slots of the matching variables. get_wild walks the numeric table, then the text
// table, passing each used name to wildcard_match and each hit to append, which grows the caller's
// list when needed. The first failed growth ends the whole search.
constexpr int list_step = 16;

// The parts of a pattern. Only the first "*" and, when the pattern begins with "*", a
// second one from the third character on are wildcards; any other "*" is a plain character.
struct Pattern {
    bool exact = false;
    std::string_view prefix;
    std::string_view infix;
    std::string_view suffix;
    // Set only for patterns such as *AB*; prefix is then empty.
    bool has_infix = false;
};

Pattern classify(std::string_view p) {
    Pattern r;
    const std::size_t star = p.find('*');
    if (star == std::string_view::npos) {
        r.exact = true;
        r.prefix = p;
        return r;
    }
    // A*B*C gives prefix A and suffix B*C, whose star must occur literally in the name.
    if (star > 0) {
        r.prefix = p.substr(0, star);
        r.suffix = p.substr(star + 1);
        return r;
    }
    // Searching from offset 2 keeps the infix at least one character long: *AB*CD finds the star
    // at 3, giving infix AB and suffix CD, while ** has the plain suffix *.
    const std::size_t second = p.size() > 2 ? p.find('*', 2) : std::string_view::npos;
    if (second == std::string_view::npos) {
        r.suffix = p.substr(1);
        return r;
    }
    r.has_infix = true;
    r.infix = p.substr(1, second - 1);
    r.suffix = p.substr(second + 1);
    return r;
}

bool starts_with(std::string_view name, std::string_view part) {
    return name.size() >= part.size() && name.substr(0, part.size()) == part;
}
bool ends_with(std::string_view name, std::string_view part) {
    return name.size() >= part.size() && name.substr(name.size() - part.size()) == part;
}

// An all-blank text becomes empty, so a blank pattern is exact and equals only an empty name.
std::string_view without_trailing_blanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

int append(SlotList& list, int slot, std::string_view routine) {
    if (list.allocated < list.used + 1) {
        if (get_more_space(list.address, list.allocated, std::int64_t{list.allocated} + list_step, 4) != 0) {
            error_message(routine, "allocating dynamic array space");
            return 1;
        }
        // Raised only once the growth has succeeded, so allocated never counts entries that were
        // not obtained.
        list.allocated += list_step;
    }
    ++list.used;
    // used is raised first because entries are 1-based: the first slot goes to address + 1.
    i4d(std::int64_t{list.address} + list.used) = slot;
    return 0;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    const Pattern p = classify(without_trailing_blanks(pattern));
    name = without_trailing_blanks(name);
    if (p.exact) return name == p.prefix;
    if (!starts_with(name, p.prefix) || !ends_with(name, p.suffix)) return false;
    return !p.has_infix || name.find(p.infix) != std::string_view::npos;
}

int get_wild(std::span<char> pattern, SlotList& numeric, SlotList& text, std::string_view routine) {
    // wildcard_match does not fold case, so this must precede the matching.
    for (char& c : pattern)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string_view p(pattern.data(), pattern.size());
    for (int i = 1; i <= numeric_variables.varmax; ++i) {
        const numeric_variable_entry& e = numeric_entry(i);
        // A zero name length marks a slot to pass over; otherwise the pattern * would match its
        // empty name.
        if (e.name_length == 0) continue;
        if (wildcard_match(p, e.name.view().substr(0, static_cast<std::size_t>(e.name_length))) &&
            append(numeric, i, routine) != 0)
            return 1;
    }
    for (int k = 1; k <= text_variables.tvarnum; ++k) {
        const text_variable_entry& e = text_entry(k);
        if (wildcard_match(p, e.name.view().substr(0, static_cast<std::size_t>(e.name_length))) &&
            append(text, k, routine) != 0)
            return 1;
    }
    return 0;
}
