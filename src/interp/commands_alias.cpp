// The alias table's look-up and the ALIAS and DEALIAS commands that list, define, replace
// and remove aliases. Run by the dispatcher; find_alias serves its alias expansion.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/sysutil.h"
#include "interp/aliases.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

namespace {

// Keeps user-defined command words in one shared fixed-size table, where entries 0 to nalias-1
// stay contiguous and each name is stored once, in upper case. Every command reads the already
// parsed line: the name comes from field 1, and the text comes either from the raw typed line or
// from a text variable, depending on the qualifiers. A definition is looked up first, then stored
// over the old entry or appended. Successful changes are written to the stack file as command
// lines. Problems in a definition return 1, while a removal that finds nothing only warns and
// returns 0.
std::string field_string(int field) {
    const ParseInputLine& p = parseinputline;
    return std::string(p.strings[field].view().substr(0, static_cast<std::size_t>(p.lenst[field])));
}

std::string alias_name(int i) {
    return std::string(aliases.alias[i].view().substr(0, static_cast<std::size_t>(aliases.lal[i])));
}

std::string alias_text(int i) {
    return std::string(aliases.alias_string[i].view().substr(0, static_cast<std::size_t>(aliases.lals[i])));
}

// An abbreviation matches from its first letter, so "N" or "NOEXP" selects NOEXPAND. Both
// arguments must have the same letter case, since characters are compared exactly.
bool leading_part_of(std::string_view part, std::string_view keyword) {
    return part.size() <= keyword.size() && keyword.substr(0, part.size()) == part;
}

constexpr std::array<std::string_view, 2> alias_qualifiers{"EXPAND", "NOEXPAND"};
const QualifierRegistration alias_registered{"ALIAS", alias_qualifiers};

// EXPAND and NOEXPAND (either negated by a leading "-") decide whether the alias text is
// the value of a text variable; other qualifiers are ignored.
bool expansion_asked() {
    // A later qualifier overrides an earlier one, and -NOEXPAND turns expansion on just as EXPAND
    // does.
    const ParseInputLine& p = parseinputline;
    bool expand = false;
    for (int j = 0; j < p.nqual[0] && j < max_qualifiers; ++j) {
        std::string_view q = p.qualifiers[0][j].view().substr(0, static_cast<std::size_t>(p.lenql[0][j]));
        const bool negated = !q.empty() && q.front() == '-';
        if (negated) q.remove_prefix(1);
        if (leading_part_of(q, alias_qualifiers[0])) expand = !negated;
        else if (leading_part_of(q, alias_qualifiers[1])) expand = negated;
    }
    return expand;
}

// Expects upper-case text. A1_X$ qualifies, while a quoted string or an expression such as A+B
// does not, so the undefined-word check leaves those to the text evaluator.
bool is_bare_word(std::string_view t) {
    if (t.empty() || !(t[0] >= 'A' && t[0] <= 'Z')) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
    });
}

void list_aliases() {
    if (aliases.nalias == 0) {
        warning_message("ALIAS", "no aliases are currently defined");
        return;
    }
    for (int i = 0; i < aliases.nalias; ++i) rite("ALIAS " + alias_name(i) + " `" + alias_text(i) + "'");
}

// The alias text as typed: the rest of the line after the name (found, upper-cased, after a
// blank or a comma), one separator skipped, then leading blanks skipped.
std::string typed_alias_text(const std::string& line, const std::string& name) {
    // The upper-case copy serves only for finding the name. Its positions index the original line,
    // so the returned text keeps its typed letter case.
    const std::string upper = upper_case(line);
    std::size_t at = std::string::npos;
    for (const char separator : {' ', ','}) {
        const std::size_t found = upper.find(separator + name);
        // npos is the largest size_t, so a separator that is not found never replaces an earlier
        // hit, and the smaller position wins.
        if (found < at) at = found;
    }
    if (at == std::string::npos) return {};
    // For "ALIAS GO  plot x" the name is found at 5, so start is 5 + 1 + 2 + 1 = 9; the loop then
    // skips the second blank and the text is "plot x".
    std::size_t start = at + 1 + name.size() + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return start < line.size() ? line.substr(start) : std::string();
}

// The name's length is stored uncapped because alias_command has already refused names over 15
// characters; the text's length is capped at the width of its field.
void store_alias(int i, const std::string& name, const std::string& text) {
    aliases.alias[i] = name;
    aliases.lal[i] = static_cast<int>(name.size());
    aliases.alias_string[i] = text;
    aliases.lals[i] = static_cast<int>(std::min(text.size(), aliases.alias_string[i].width()));
}

void clear_alias(int i) {
    aliases.alias[i].clear();
    aliases.alias_string[i].clear();
    aliases.lal[i] = 0;
    aliases.lals[i] = 0;
}

}  // namespace

// The match is exact and case-sensitive, so callers must pass the word in upper case. The length
// test turns away words that no stored name could equal.
int find_alias(std::string_view word) {
    if (word.empty() || word.size() > alias_name_width) return -1;
    for (int i = 0; i < aliases.nalias; ++i)
        if (aliases.alias[i].view().substr(0, static_cast<std::size_t>(aliases.lal[i])) == word) return i;
    return -1;
}

// Field 0 is the command word, so nfld is 1 for a bare ALIAS, which lists the table, 2 for a name
// alone, which shows its text, and 3 or more for a definition.
int alias_command(std::string& line) {
    const ParseInputLine& p = parseinputline;
    const bool expand = expansion_asked();
    if (p.nfld < 2) {
        list_aliases();
        return 0;
    }
    if (p.itype[1] != field_text) {
        error_message("ALIAS", "expecting: alias_name");
        return 1;
    }
    if (p.lenst[1] > alias_name_width) {
        error_message("ALIAS", "maximum length of alias_name =15");
        return 1;
    }
    const std::string name = upper_case(field_string(1));
    const int existing = find_alias(name);
    if (p.nfld < 3) {
        if (existing >= 0) rite(" `" + alias_text(existing) + "'");
        else warning_message("ALIAS", "no alias found");
        return 0;
    }
    if (p.itype[2] != field_text) {
        error_message("ALIAS", "expecting: alias_string");
        return 1;
    }
    std::string text;
    if (expand) {
        // A text expression takes an unknown bare word as the word itself; here the word
        // must name a text variable, or the alias would silently be the name.
        const std::string upper = upper_case(field_string(2));
        if (is_bare_word(upper) && !is_keyword(upper) && find_text_variable(upper) == 0 &&
            find_numeric_variable(upper) == 0) {
            error_message("ALIAS", upper + " is undefined: not a function or a variable");
            error_message("ALIAS", "could not expand text variable");
            return 1;
        }
        int length = 0;
        if (get_text_variable(field_string(2), p.lenst[2], text, length, aliases.alias_string[0].width()) != 0) {
            error_message("ALIAS", "could not expand text variable");
            return 1;
        }
        // The length is clamped because a negative value would become a huge size and a too large
        // one would pad the text with null characters.
        text.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()))));
    } else {
        text = typed_alias_text(line, name);
    }

    // The line the stack file records.
    std::string record = "ALIAS " + name + " " + text;
    // Only the recorded line is cut to the field width; the table receives the full text.
    if (record.size() > field_width) record.resize(field_width);
    parseinputline.strings[0] = record;
    parseinputline.lenst[0] = static_cast<int>(record.size());

    // Replacing reuses the entry's slot, so it works even when the table is full. The limit
    // applies only to new names.
    if (existing >= 0) {
        store_alias(existing, name, text);
    } else {
        if (aliases.nalias >= max_aliases) {
            error_message("ALIAS", "maximum number of aliases = 100");
            return 1;
        }
        // The old count is the index of the first free slot: with 3 aliases the new one goes to
        // slot 3 and nalias becomes 4.
        store_alias(aliases.nalias++, name, text);
    }
    write_stack_line(record);
    return 0;
}

int dealias_command(std::string& /*line*/) {
    const ParseInputLine& p = parseinputline;
    if (p.nfld < 2 || p.itype[1] != field_text) {
        warning_message("DEALIAS", "expecting alias_name");
        return 0;
    }
    const std::string name = upper_case(field_string(1));
    // ALL is taken as the whole table before any look-up, so it is never treated as an alias name
    // here.
    if (name == "ALL") {
        for (int i = 0; i < max_aliases; ++i) clear_alias(i);
        aliases.nalias = 0;
        warning_message("ALIAS", "all aliases are now gone");
        write_stack_line("DEALIAS ALL");
        return 0;
    }
    const int index = find_alias(name);
    if (index < 0) {
        warning_message("DEALIAS", name + " is not defined");
        return 0;
    }
    // Closes the gap while keeping the order. Removing index 1 of 4 moves 2 to 1 and 3 to 2, then
    // slot 3 is cleared. Names, texts and both lengths must move together, as the lengths decide
    // how much of each field is read.
    for (int i = index; i + 1 < aliases.nalias; ++i) {
        aliases.alias[i] = aliases.alias[i + 1];
        aliases.alias_string[i] = aliases.alias_string[i + 1];
        aliases.lal[i] = aliases.lal[i + 1];
        aliases.lals[i] = aliases.lals[i + 1];
    }
    clear_alias(--aliases.nalias);
    rite(name + " has been dealiased");
    write_stack_line("DEALIAS " + name);
    return 0;
}
