// The reserved words and the name look-ups get_variable_index, parse_name and
// check_res_name. Used by the argument fetch, the output-target parsers and the commands
// that name a variable they change themselves.
#include "store/names.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "core/sysutil.h"
#include "eval/function_table.h"
#include "interp/messages.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

namespace {

// Checks names against the numeric and text variable tables and against the words no variable may
// take. A small character scanner splits a reference at its first opening bracket, so only the
// part before it is looked up. The reserved words start as a constant list, are copied into the
// shared keywords table, and are later merged with the built-in function names into one set on
// first use. Comparisons are by upper-case text; some entry points convert case themselves, the
// others expect it done.
constexpr std::string_view index_routine = "GET_VARIABLE_INDEX routine";

// The list must stay within keyword_capacity, because make_keywords copies it without a bounds
// check.
constexpr const char* reserved_words[] = {
    "GRAPH", "LIST",  "CAREA", "CVOLM", "CCONT",   "CXMIN",        "CXMAX", "CYMIN",        "CYMAX",
    "DAREA", "DVOLM", "DCONT", "SUB1",  "SUB2",    "SUB3",         "SUB4",  "SUB5",         "SUB6",
    "SUB7",  "SUB8",  "IFF",   "OPEN",  "EDIT",    "CLOSE",        "FRAME", "ALL",          "HEIGHT",
    "ON",    "OFF",   "ORVANDA", "XAXIS", "YAXIS", "COMMENSURATE", "STATUS", "TRANSPARENCY", "NSYMBOLS",
    "AUTOHEIGHT", "TITLE", "BOX", "CIRCLE", "ELLIPSE", "POLYGON", "ARC", "WEDGE", "ARROW",
    "LANDSCAPE", "PORTRAIT"};

// Scanner of get_variable_index: where a name is valid and where its indices begin.
enum NameClass { blank_class = 0, letter_class, name_char_class, open_class, other_class };
constexpr int invalid_character = -10;
constexpr int indices_begin = -20;

// Lower-case letters fall into other_class, so the text has to be upper-cased before it is
// scanned.
NameClass class_of(char c) {
    if (c == ' ' || c == '\t') return blank_class;
    if (c >= 'A' && c <= 'Z') return letter_class;
    if ((c >= '0' && c <= '9') || c == '$' || c == '_') return name_char_class;
    if (c == '(' || c == '[' || c == '{') return open_class;
    return other_class;
}

// State 1 means nothing has been read yet and 2 means inside a name, so a bracket is refused only
// as the very first character. A leading digit passes here, whereas new_name_error rejects it.
int next_state(NameClass cls, int state) {
    switch (cls) {
        case letter_class:
        case name_char_class: return 2;
        case open_class: return state == 1 ? invalid_character : indices_begin;
        default: return invalid_character;
    }
}

}  // namespace

Keywords make_keywords() {
    Keywords k;
    for (const char* word : reserved_words) {
        const auto i = static_cast<std::size_t>(k.nkeys++);
        k.keyword[i] = word;
        k.lenkey[i] = static_cast<std::int32_t>(std::string_view(word).size());
    }
    return k;
}

bool is_keyword(std::string_view text) {
    for (int i = 0; i < keywords.nkeys; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Comparing lengths first keeps a prefix from matching: SUB is not taken for SUB1.
        if (static_cast<std::size_t>(keywords.lenkey[k]) == text.size() &&
            keywords.keyword[k].view().substr(0, text.size()) == text)
            return true;
    }
    return false;
}

// A blank name returns before indx and ndout are set, so they keep the caller's values.
int get_variable_index(std::string& name, int& indx, int& ndout) {
    if (name.empty()) {
        error_message(index_routine, "variable name is blank");
        return 2;
    }
    uprcase_in_place(name);
    indx = 0;
    ndout = -1;
    int state = 1;
    for (std::size_t i = 0; i < name.size(); ++i) {
        state = next_state(class_of(name[i]), state);
        if (state == invalid_character) {
            error_message(index_routine, "invalid character (" + std::string(1, name[i]) + ") in variable name");
            return 2;
        }
        // For x[3], upper-cased to X[3], the scan stops at i = 1 and looks up X. Nothing from the
        // bracket onwards is checked here.
        if (state == indices_begin) {
            const int slot = find_numeric_variable(std::string_view(name).substr(0, i));
            if (slot == 0) {
                error_message(index_routine, "indices on non-existent variable: " + name);
                return 2;
            }
            indx = slot;
            ndout = numeric_entry(slot).kind;
            return 1;
        }
    }
    indx = find_numeric_variable(name);
    if (indx > 0) ndout = numeric_entry(indx).kind;
    return 0;
}

// A scalar also has ndim 0, so indx above 0 is what tells it from a name that was not found.
void parse_name(std::string_view name, int& indx, int& ndim, int& numr, int& numc, int& npln) {
    indx = ndim = numr = numc = npln = 0;
    if (name.size() > static_cast<std::size_t>(max_name_length)) return;
    const std::string upper = upper_case(name);
    if (const int slot = find_numeric_variable(upper); slot > 0) {
        const numeric_variable_entry& e = numeric_entry(slot);
        indx = slot;
        ndim = e.kind;
        numr = e.size1;
        numc = e.size2;
        npln = e.size3;
        return;
    }
    if (const int entry = find_text_variable(upper); entry > 0) {
        indx = entry;
        ndim = -1;
    }
}

namespace {

// The names a variable may not take: the built-in functions and the reserved words, without
// their trailing blanks (two names of 32 characters are equal when these are). The tables do
// not change once made.
const std::unordered_set<std::string_view>& reserved_names() {
    // The set holds views into the two tables, not copies, and is filled once. Function names
    // count from 1, keywords from 0.
    static const std::unordered_set<std::string_view> names = [] {
        std::unordered_set<std::string_view> all;
        for (int n = 1; n <= expfun.nfun; ++n) all.insert(expfun.functn[static_cast<std::size_t>(n)].trimmed());
        for (int i = 0; i < keywords.nkeys; ++i) all.insert(keywords.keyword[static_cast<std::size_t>(i)].trimmed());
        return all;
    }();
    return names;
}

}  // namespace

void check_res_name(const FixedText<32>& name, int& ier) {
    // This must come before the first reserved_names call, since a set built from an unfilled
    // function table would lack those names for good.
    ensure_expression_tables();
    ier = reserved_names().count(name.trimmed()) != 0 ? 24 : 0;
}

int new_name_error(std::string_view name) {
    if (name.empty()) return 14;
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '$' || c == '_'; };
    if (!letter(name[0])) return 34;
    // The first offending character decides the code: A B-C gives 36, A-B C gives 35.
    for (const char c : name) {
        if (c == ' ' || c == '\t') return 36;
        if (!letter(c) && !digit(c)) return 35;
    }
    int ier = 0;
    check_res_name(FixedText<32>(name), ier);
    return ier;
}
