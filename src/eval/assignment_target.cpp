// Output targets of the assignment statement: three small scanners (plain names, numeric
// targets with groups separated by a comma, text targets with groups written "][") driven by
// state tables, the reserved-name test, the evaluation of index groups and the messages of
// the reference-error codes. Called by evaluate_expression (eval/assignment.cpp).
#include "eval/assignment_target.h"

#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/function_table.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <array>
#include <cstdio>

namespace {

// Character classes; the comma is a class of its own only for numeric targets.
enum Class { B, L, D, O, C, K, X, E };

// Added after the typed text so that the end of input has its own column in the state tables. A
// character of this value inside the text would end the scan there.
constexpr char end_marker = 27;
// Counts the upper-cased target without its trailing blanks; the end marker comes on top. A longer
// target gives code 11.
constexpr std::size_t max_target_length = 255;

// Expects upper-case text: a lower-case letter would fall into X, which the target tables refuse
// in a name. '$' and '_' share class D with the digits, so they may follow the first character of
// a name but not begin one. The three bracket shapes are not told apart.
Class class_of(char c, bool comma_class) {
    if (c == end_marker) return E;
    if (c == ' ' || c == '\t') return B;
    if (c >= 'A' && c <= 'Z') return L;
    if ((c >= '0' && c <= '9') || c == '$' || c == '_') return D;
    if (c == '(' || c == '[' || c == '{') return O;
    if (c == ')' || c == ']' || c == '}') return C;
    if (c == ',' && comma_class) return K;
    return X;
}

// Next states by state (1..11) and class (B L D O C K X E); the text scanner reads the
// comma as X. Entries 100 and above are the end actions, negative ones the errors.
constexpr int numeric_next[12][8] = {
    {},
    {1, 2, -10, -20, -20, -10, -10, -20},
    {-40, 3, 3, 4, -30, -30, -30, 100},
    {-40, 3, 3, 4, -30, -30, -30, 100},
    {5, 5, 5, 6, 7, -32, 5, -50},
    {5, 5, 5, 6, 7, 300, 5, -50},
    {5, 5, 5, 6, 7, -32, 5, -50},
    {5, 5, 5, 6, 7, 300, 5, 200},
    {9, 9, 9, 10, 11, -32, 9, -50},
    {9, 9, 9, 10, 11, 9, 9, -50},
    {9, 9, 9, 10, 11, 9, 9, -50},
    {9, 9, 9, 10, 11, 9, 9, 400},
};
// Row 0 only fills the place before state 1. The K column is never read here, because class_of
// yields K only when comma_class is set. The 300 in row 7 sits under O: an opening bracket
// straight after a closing one may start the second group.
constexpr int text_next[12][8] = {
    {},
    {1, 2, -10, -20, -20, 0, -10, -20},
    {-40, 3, 3, 4, -30, 0, -30, 100},
    {-40, 3, 3, 4, -30, 0, -30, 100},
    {5, 5, 5, 6, 7, 0, 5, -50},
    {5, 5, 5, 6, 7, 0, 5, -50},
    {5, 5, 5, 6, 7, 0, 5, -50},
    {5, 5, 5, 300, 7, 0, 5, 200},
    {9, 9, 9, 10, 11, 0, 9, -50},
    {9, 9, 9, 10, 11, 0, 9, -50},
    {9, 9, 9, 10, 11, 0, 9, -50},
    {9, 9, 9, 10, 11, 0, 9, 400},
};
// Only the name matters here: a blank, an opening bracket or the end finishes it with 100, and
// nothing after that is looked at. Unlike the two target tables, this one lets characters of class
// X through in a name.
constexpr int name_next[4][8] = {
    {},
    {1, 2, -10, -20, -20, 0, 2, -20},
    {100, 3, 3, 100, -30, 0, 3, 100},
    {100, 3, 3, 100, -30, 0, 3, 100},
};

// Turns a negative table entry into the code target_error_message knows. -50, the end reached
// inside a group, takes the default and becomes 12, unmatched parenthesis.
int error_code(int entry) {
    switch (entry) {
        case -10: return 34;
        case -20: return 14;
        case -30: return 35;
        case -32: return 38;
        case -40: return 36;
        default: return 12;
    }
}

// Changes ASCII letters only and keeps the length, so offsets into the result also fit the typed
// text.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Compared exactly with upper-cased names, so a new entry must be in upper case to match.
constexpr const char* reserved_words[] = {
    "GRAPH", "LIST", "CAREA", "CVOLM", "CCONT", "CXMIN", "CXMAX", "CYMIN", "CYMAX", "DAREA",
    "DVOLM", "DCONT", "SUB1", "SUB2", "SUB3", "SUB4", "SUB5", "SUB6", "SUB7", "SUB8",
    "IFF", "OPEN", "EDIT", "CLOSE", "FRAME", "ALL", "HEIGHT", "ON", "OFF", "ORVANDA",
    "XAXIS", "YAXIS", "COMMENSURATE", "STATUS", "TRANSPARENCY", "NSYMBOLS", "AUTOHEIGHT", "TITLE", "BOX",
    "CIRCLE", "ELLIPSE", "POLYGON", "ARC", "WEDGE", "ARROW", "LANDSCAPE", "PORTRAIT"};

// A built-in function name or a reserved word (compared over 32 characters).
bool is_reserved(std::string_view name) {
    ensure_expression_tables();
    const FixedText<32> padded(name);
    for (int f = 1; f <= expfun.nfun; ++f)
        if (expfun.functn[f] == padded) return true;
    for (const char* word : reserved_words)
        if (FixedText<32>(word) == padded) return true;
    return false;
}

// The name found so far: the length rule, then the look-up; a new name must not be reserved.
int take_name(std::string_view name, bool text_table, AssignmentTarget& target) {
    // Code 33 leaves before target.name is set, which is why its message quotes the whole target
    // text instead of the name.
    if (name.size() > static_cast<std::size_t>(max_name_length)) return 33;
    target.name = std::string(name);
    target.index = text_table ? find_text_variable(name) : find_numeric_variable(name);
    // The reserved test applies only when the look-up found nothing, so a variable that already
    // exists under such a name can still be a target here.
    if (target.index == 0 && is_reserved(name)) return 24;
    return 0;
}

// One index group: its text in parentheses, compiled as a number and evaluated; a scalar
// gives one index, a vector a list of indices in a temporary array.
int evaluate_group(std::string_view group, std::string_view routine, IndexSpec& spec) {
    int kind = -1;
    double value = 0.0;
    std::int32_t address = 0;
    int unused = 0;
    int nd = 0;
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    // The added parentheses hand the compiler one closed expression, whichever bracket shape was
    // typed. The compile must succeed before excalc runs, and it replaces whatever expression was
    // compiled before.
    if (exvalx("(" + std::string(group) + ")", kind) != 0 || excalc(value, address, unused, nd, n1, n2, n3) != 0) {
        if (experr.errmes.lensig() > 0) report_expression_error(routine);
        // This code has an empty message in target_error_message, so the caller's report does not
        // add a second one.
        return target_reported;
    }
    if (nd >= 2) return 37;
    spec = {};
    if (nd == 0) {
        spec.index = saturated_int(value);
        return 0;
    }
    spec.kind = 1;
    spec.count = n1;
    // An empty vector is a valid result: kind 1 with count 0 and no list allocated.
    if (n1 == 0) return 0;
    std::int32_t list = 0;
    if (get_temp_space(list, n1, 4) != 0) {
        error_message(routine, "allocating dynamic array space");
        return target_reported;
    }
    // Both arrays are addressed from 1 relative to their base. The 8-byte values become 4-byte
    // integers, the layout in which a list is read back with i4d(list + i). No range is tested
    // here.
    for (int i = 1; i <= n1; ++i) i4d(std::int64_t{list} + i) = saturated_int(r8d(std::int64_t{address} + i));
    spec.list = list;
    return 0;
}

// The scanner shared by numeric and text targets.
int scan_target(std::string_view typed, bool numeric, AssignmentTarget& target) {
    target = {};
    const std::string_view routine = numeric ? "GET_OUTPUT_VARIABLE routine" : "GET_OUTPUT_TEXT_VARIABLE routine";
    const std::string_view trimmed = without_trailing_blanks(typed);
    // Set before the first check so that every error message can quote the target.
    target.text = upper(trimmed);
    if (numeric && trimmed.empty()) return 14;
    if (trimmed.size() > max_target_length) return 11;
    const std::string text = target.text + end_marker;
    const auto& next = numeric ? numeric_next : text_next;
    int state = 1;
    int level = 0;
    std::size_t name_start = 0;
    std::size_t group_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An entry below 100 is the next state. Entries from 100 up are actions and must never
        // reach the assignment to state at the end of the loop, or the next look-up would run past
        // the table; hence each of them returns or sets state itself and continues.
        const int entry = next[state][class_of(text[i], numeric)];
        if (entry < 0) return error_code(entry);
        switch (entry) {
            case 2: name_start = i; break;
            case 4: {
                if (const int ier = take_name(std::string_view(text).substr(name_start, i - name_start), !numeric, target))
                    return ier;
                target.ngroups = 1;
                // The bracket that opens the group counts as level 1, so level 0 means the group
                // has been closed.
                level = 1;
                group_start = i + 1;
                break;
            }
            case 6: case 10: ++level; break;
            case 7: case 11: --level; break;
            case 100:
                return take_name(std::string_view(text).substr(name_start, i - name_start), !numeric, target);
            case 300: {
                if (numeric) {
                    // A comma separates groups only at level 1. In "A(MAX(1,2),3)" the first comma
                    // is met at level 2 and stays part of the group; the second, at level 1, ends
                    // it, giving "MAX(1,2)" and later "3".
                    if (level != 1) {
                        state = 5;
                        continue;
                    }
                    if (const int ier = evaluate_group(std::string_view(text).substr(group_start, i - group_start),
                                                       routine, target.spec1))
                        return ier;
                } else {
                    // Counts the bracket just met. A result of 1 means the first group was closed
                    // right before it; otherwise the bracket is nested and the scan goes on in
                    // state 6. In "T[1][2]" the second '[' is at i = 4 with group_start = 2, so
                    // the group is the one character before the ']' at 3.
                    ++level;
                    if (level != 1) {
                        state = 6;
                        continue;
                    }
                    if (const int ier = evaluate_group(
                            std::string_view(text).substr(group_start, i - 1 - group_start), routine, target.spec1))
                        return ier;
                }
                target.ngroups = 2;
                // level stays 1 for the second group: the comma leaves the bracket open, and the
                // text branch has counted the new one.
                group_start = i + 1;
                state = 8;
                continue;
            }
            case 200:
            case 400: {
                // Catches both directions: "A((1)" ends at level 1 and "A(1))" at level -1.
                if (level != 0) return 12;
                // Tested before the index is evaluated, and only for a single group. The code has
                // no message of its own, so the caller decides what to say.
                if (entry == 200 && numeric && find_text_variable(target.name) > 0) return target_text_variable;
                IndexSpec& spec = entry == 200 ? target.spec1 : target.spec2;
                // Both actions follow a closing bracket, so i is the end marker and i - 1 that
                // bracket, which is left out.
                return evaluate_group(std::string_view(text).substr(group_start, i - 1 - group_start), routine, spec);
            }
            default: break;
        }
        state = entry;
    }
    return 12;  // the end marker always ends the scan
}

}  // namespace

// Refuses a reserved name without looking up whether a variable has it, unlike take_name. For "
// ab(3)" start is 2 and the '(' at 4 ends the scan, giving "AB".
int check_target_name(std::string_view text, AssignmentTarget& target) {
    target = {};
    target.text = upper(text);
    const std::string scanned = target.text + end_marker;
    int state = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        const int entry = name_next[state][class_of(scanned[i], false)];
        if (entry < 0) return error_code(entry);
        if (entry == 100) {
            const std::string_view name = std::string_view(scanned).substr(start, i - start);
            if (name.size() > static_cast<std::size_t>(max_name_length)) return 33;
            target.name = std::string(name);
            return is_reserved(name) ? 24 : 0;
        }
        if (state == 1 && entry == 2) start = i;
        state = entry;
    }
    // Not reached: the end marker gives an error or 100 in every state of name_next.
    return 14;
}

int parse_numeric_target(std::string_view text, AssignmentTarget& target) { return scan_target(text, true, target); }

int parse_text_target(std::string_view text, AssignmentTarget& target) { return scan_target(text, false, target); }

// An empty string means there is nothing to report: success, a failure already reported, or a text
// variable met by the numeric scan.
std::string target_error_message(int code, const AssignmentTarget& target) {
    const std::string& g = target.name;
    const std::string& v = target.text;
    switch (code) {
        case 0:
        case target_reported:
        case target_text_variable: return {};
        case 11: return "in " + v + ": invalid variable name or indices";
        case 12: return "unmatched parenthesis in " + v;
        case 14: return "variable name is blank";
        case 24: return g + " is a reserved name";
        // The limit is written out here, while the test uses max_name_length: change both
        // together.
        case 33: return v + " exceeds maximum variable name length of 32";
        case 34: return "invalid initial character in variable name: " + v;
        case 35: return "invalid character in variable name: " + v;
        case 36: return "internal blank in variable name: " + v;
        case 37: return "non-vector or scalar index in variable: " + v;
        case 38: return "invalid comma in index in variable: " + v;
        case target_text_index: return "in " + v + ": text array index <= 0";
        default: {
            char text[32];
            // The fixed part takes 19 characters and an int at most 11, so with the terminator 31
            // of the 32 bytes are used.
            std::snprintf(text, sizeof text, "??? error number = %5d", code);
            return text;
        }
    }
}

void report_target_error(std::string_view routine, int code, const AssignmentTarget& target) {
    const std::string message = target_error_message(code, target);
    if (!message.empty()) error_message(routine, message);
}
