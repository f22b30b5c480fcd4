// Shared steps of the command front ends: qualifier access and matching, asking for the
// parameters of a bare command and the after-effects on the settings.
// Called by the front ends in frontends_*.cpp.
#include "interp/frontends_support.h"

#include <algorithm>

#include "graph/replot_store.h"
#include "interp/parsed_line.h"
#include "interp/prompting.h"
#include "interp/settings.h"

// Front ends walk the qualifiers in the global parseinputline with qualifier_count() and
// qualifier_text(), then pass each text to match_negatable() or match_plain(), which both rest on
// first_keyword(). ask_if_bare() relies on the parsed field count, which ask_parameters()
// overwrites.
bool typed_bare() { return parseinputline.nfld == 1; }

int qualifier_count() { return std::clamp(parseinputline.nqual[0], 0, max_qualifiers); }

std::string_view qualifier_text(int j) {
    const ParseInputLine& p = parseinputline;
    // An index out of range gives an empty text, which first_keyword() matches to keyword 0, so
    // loops must stop at qualifier_count().
    if (j < 0 || j >= qualifier_count()) return {};
    const auto q = static_cast<std::size_t>(j);
    const int length = std::clamp(p.lenql[0][q], 0, qualifier_width);
    return p.qualifiers[0][q].view().substr(0, static_cast<std::size_t>(length));
}

int first_keyword(std::string_view text, std::initializer_list<std::string_view> keywords) {
    // The explicit span selects the other overload; passing the list itself would call this
    // function again without end.
    return first_keyword(text, std::span<const std::string_view>(keywords.begin(), keywords.size()));
}

int first_keyword(std::string_view text, std::span<const std::string_view> keywords) {
    int index = 0;
    for (const std::string_view keyword : keywords) {
        // List order settles ambiguity: "LI" against {"LINE", "LIST"} gives 0, while "LINES" is
        // longer than either and gives -1.
        if (text.size() <= keyword.size() && keyword.substr(0, text.size()) == text) return index;
        ++index;
    }
    return -1;
}

KeywordMatch match_negatable(std::string_view qualifier, std::initializer_list<std::string_view> keywords) {
    return match_negatable(qualifier, std::span<const std::string_view>(keywords.begin(), keywords.size()));
}

KeywordMatch match_negatable(std::string_view qualifier, std::span<const std::string_view> keywords) {
    KeywordMatch match;
    if (!qualifier.empty() && qualifier.front() == '-') {
        match.negated = true;
        // A lone "-" leaves an empty text, so it yields keyword 0, negated, when the list has
        // entries.
        qualifier.remove_prefix(1);
    }
    match.keyword = first_keyword(qualifier, keywords);
    return match;
}

int match_plain(std::string_view qualifier, std::initializer_list<std::string_view> keywords) {
    if (!qualifier.empty() && qualifier.front() == '-') return -1;
    return first_keyword(qualifier, keywords);
}

int ask_parameters(std::string& line, const ParameterTemplate& parameters) {
    line = parameters.text;
    // The typed line's count is lost here, so test typed_bare() beforehand.
    parseinputline.nfld = parameters.n;
    return read_command_line(line) == 0 ? 0 : 1;
}

int ask_if_bare(std::string& line, const ParameterTemplate& parameters) {
    if (!typed_bare()) return 0;
    return ask_parameters(line, parameters);
}

void note_screen_drawn() { miscellaneous.transflag = true; }

// This is a copy, so it must be repeated after ireplot changes.
void note_replot_count() { miscellaneous.ncurves = replot_common.ireplot; }
