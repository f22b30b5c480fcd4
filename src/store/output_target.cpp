// The output-target parsers: a state-table scanner over the upper-cased target finds the name
// and up to two index groups, each group is evaluated into an index spec, and a name built
// by expansion (SET EXPANDNAMES) falls back silently to the name as typed. Called by the
// assignment statement and the commands that store results (SCALAR, COPY, READ, ...).
#include "store/output_target.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/sysutil.h"
#include "eval/compiler.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/evaluate.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/target_range.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace {

constexpr char end_marker = 27;
constexpr std::string_view numeric_routine = "GET_OUTPUT_VARIABLE routine";
constexpr std::string_view text_routine = "GET_OUTPUT_TEXT_VARIABLE routine";

// Character classes of the scanners. Text targets and plain names have no comma class.
enum Cls { B = 0, L, D, O, C, K, X, E };

Cls class_of(char c, bool comma_class) {
    if (c == ' ' || c == '\t') return B;
    if (c >= 'A' && c <= 'Z') return L;
    if ((c >= '0' && c <= '9') || c == '$' || c == '_') return D;
    if (c == '(' || c == '[' || c == '{') return O;
    if (c == ')' || c == ']' || c == '}') return C;
    if (c == ',' && comma_class) return K;
    if (c == end_marker) return E;
    return X;
}

// Table entries: 1..11 the next state (entering 2, 4, 6, 7, 10 and 11 carries that state's
// action), 100/200/300/400 the actions of the same number, negative values errors.
constexpr int A100 = 100, A200 = 200, A300 = 300, A400 = 400;

//                                                    B    L    D    O    C    K    X    E
constexpr std::array<std::array<int, 8>, 12> numeric_table{{
    {},                                              // (states count from 1)
    {{1, 2, -10, -20, -20, -10, -10, -20}},          // 1 before the name
    {{-40, 3, 3, 4, -30, -30, -30, A100}},           // 2 first letter
    {{-40, 3, 3, 4, -30, -30, -30, A100}},           // 3 in the name
    {{5, 5, 5, 6, 7, -32, 5, -50}},                  // 4 after the name's bracket
    {{5, 5, 5, 6, 7, A300, 5, -50}},                 // 5 in group 1
    {{5, 5, 5, 6, 7, -32, 5, -50}},                  // 6 after a nested opening bracket
    {{5, 5, 5, 6, 7, A300, 5, A200}},                // 7 after a closing bracket
    {{9, 9, 9, 10, 11, -32, 9, -50}},                // 8 after the comma
    {{9, 9, 9, 10, 11, 9, 9, -50}},                  // 9 in group 2
    {{9, 9, 9, 10, 11, 9, 9, -50}},                  // 10 after a nested opening bracket
    {{9, 9, 9, 10, 11, 9, 9, A400}},                 // 11 after a closing bracket
}};

// Text targets: the comma is an ordinary character (column K is never used); a bracket
// opening right after group 1's closing bracket starts group 2.
constexpr std::array<std::array<int, 8>, 12> text_table{{
    {},
    {{1, 2, -10, -20, -20, 0, -10, -20}},
    {{-40, 3, 3, 4, -30, 0, -30, A100}},
    {{-40, 3, 3, 4, -30, 0, -30, A100}},
    {{5, 5, 5, 6, 7, 0, 5, -50}},
    {{5, 5, 5, 6, 7, 0, 5, -50}},
    {{5, 5, 5, 6, 7, 0, 5, -50}},
    {{5, 5, 5, A300, 7, 0, 5, A200}},
    {{9, 9, 9, 10, 11, 0, 9, -50}},
    {{9, 9, 9, 10, 11, 0, 9, -50}},
    {{9, 9, 9, 10, 11, 0, 9, -50}},
    {{9, 9, 9, 10, 11, 0, 9, A400}},
}};

int error_code(int entry) {
    switch (entry) {
        case -10: return 34;
        case -20: return 14;
        case -30: return 35;
        case -32: return 38;
        case -40: return 36;
        default: return 12;  // -50
    }
}

struct Target {
    int index = 0;
    int ngroups = 0;
    IndexSpec spec1;
    IndexSpec spec2;
    int ier = 0;
    bool group_failed = false;  // an index group would not compile or evaluate
};

struct ScanContext {
    bool numeric = true;    // get_output_variable, else get_output_text_variable
    bool expanded = false;  // namev holds an expanded name: failures fall back silently
    std::string_view routine;
};

void set_namev(std::string_view text) {
    getvariableerror.namev = text;
    getvariableerror.lnv = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), max_target_length));
}

std::string_view current_name() {
    return getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng));
}

// Length test, look-up and reserved-name test of the name that ends here.
int take_name(std::string_view name, const ScanContext& ctx, Target& t) {
    if (name.size() > static_cast<std::size_t>(max_name_length)) return 33;
    getvariableerror.nameg = name;
    getvariableerror.lng = static_cast<std::int32_t>(name.size());
    t.index = ctx.numeric ? find_numeric_variable(name) : find_text_variable(name);
    if (t.index > 0) return 0;
    int ier = 0;
    check_res_name(FixedText<32>(name), ier);
    return ier;
}

// The two ends of a group written as a plain range "a:b" (one colon outside brackets and
// quotes), each a scalar; false for any other group or when an end does not evaluate to a
// scalar (the whole group's evaluation then reports what is wrong).
bool plain_range_ends(std::string_view group, double& low, double& high) {
    int depth = 0;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const char c = group[i];
        if (c == '\'' || c == '"' || c == '`' || c == '#' || c == '*') return false;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ':' && depth == 0) {
            if (colon != std::string_view::npos) return false;
            colon = i;
        }
    }
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= group.size()) return false;
    NumericValue a;
    NumericValue b;
    if (evaluate_numeric(group.substr(0, colon), true, a) != 0 || a.ndim != 0) return false;
    if (evaluate_numeric(group.substr(colon + 1), true, b) != 0 || b.ndim != 0) return false;
    if (!std::isfinite(a.value) || !std::isfinite(b.value)) {
        low = high = std::numeric_limits<double>::quiet_NaN();  // refused by the range check
        return true;
    }
    low = std::min(a.value, b.value);
    high = std::max(a.value, b.value);
    return true;
}

// Evaluates one index group into spec. 0, or an error code (-100 after a message; with
// group_failed set and nothing written when the target is an expanded name). The group's
// index range is checked before its values are made where its ends say it, and always
// before its index list is made.
int evaluate_group(std::string_view group, const ScanContext& ctx, Target& t, IndexSpec& spec, TargetGroup which) {
    if (double low = 0.0, high = 0.0; plain_range_ends(group, low, high)) {
        const double span = std::trunc(high) - std::trunc(low) + 1.0;
        const auto count = std::isfinite(span) ? static_cast<std::int64_t>(std::min(span, 9.0e18)) : std::int64_t{0};
        if (const int ier = check_target_range(t.index, which, low, high, count, false); ier != 0)
            return ier;
    }
    NumericValue v;
    if (evaluate_numeric(group, true, v) != 0) {
        t.group_failed = true;
        if (!ctx.expanded) report_expression_error(ctx.routine);
        return -100;
    }
    if (v.ndim == 0) {
        int index = 0;
        if (!std::isfinite(v.value)) return nonfinite_index_error;
        if (checked_int(v.value, index) != 0) return target_range_error(which);
        spec = IndexSpec{0, index, 0, 0};
        return 0;
    }
    if (v.ndim != 1) return 37;
    const double* values = r8_ptr(v.address);
    const auto n = static_cast<std::size_t>(std::max(v.idm1, 0));
    if (!std::all_of(values, values + n, [](double x) { return std::isfinite(x); })) return nonfinite_index_error;
    if (n > 0) {
        const auto [lowest, highest] = std::minmax_element(values, values + n);
        if (const int ier = check_target_range(t.index, which, *lowest, *highest, v.idm1, true); ier != 0) return ier;
    }
    std::int32_t list = 0;
    if (get_temp_space(list, std::max(v.idm1, 1), 4) != 0) {
        error_message(ctx.routine, "allocating dynamic array space");
        return -100;
    }
    for (int i = 1; i <= v.idm1; ++i) i4d(std::int64_t{list} + i) = saturated_int(r8d(std::int64_t{v.address} + i));
    spec = IndexSpec{1, 0, list, std::max(v.idm1, 0)};
    return 0;
}

// One scan of text (upper case, ending with the end marker) as a target.
Target scan(std::string_view text, const ScanContext& ctx) {
    const auto& table = ctx.numeric ? numeric_table : text_table;
    Target t;
    int state = 1;
    int level = 0;
    std::size_t name_start = 0;
    std::size_t group_start = 0;
    std::size_t last_close = 0;  // position of the latest closing bracket
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int entry = table[static_cast<std::size_t>(state)][class_of(text[i], ctx.numeric)];
        if (entry < 0) {
            t.ier = error_code(entry);
            return t;
        }
        switch (entry) {
            case 2: name_start = i; break;
            case 4:
                if ((t.ier = take_name(text.substr(name_start, i - name_start), ctx, t)) != 0) return t;
                t.ngroups = 1;
                level = 1;
                group_start = i + 1;
                break;
            case 6:
            case 10: ++level; break;
            case 7:
            case 11:
                --level;
                last_close = i;
                break;
            case A100:
                t.ier = take_name(text.substr(name_start, i - name_start), ctx, t);
                return t;
            case A300:
                if (!ctx.numeric) {
                    ++level;
                    if (level != 1) break;  // the bracket belongs to the index expression
                    t.ier = evaluate_group(text.substr(group_start, last_close - group_start), ctx, t, t.spec1,
                                           TargetGroup::text);
                } else {
                    if (level != 1) break;  // a comma inside the index expression
                    t.ier = evaluate_group(text.substr(group_start, i - group_start), ctx, t, t.spec1, TargetGroup::rows);
                }
                if (t.ier != 0) return t;
                t.ngroups = 2;
                group_start = i + 1;
                state = 8;
                continue;
            case A200:
                if (level != 0) {
                    t.ier = 12;
                    return t;
                }
                if (ctx.numeric && find_text_variable(current_name()) > 0) {
                    t.ier = -200;
                    return t;
                }
                t.ier = evaluate_group(text.substr(group_start, last_close - group_start), ctx, t, t.spec1,
                                       ctx.numeric ? TargetGroup::vector : TargetGroup::text);
                return t;
            case A400:
                if (level != 0) {
                    t.ier = 12;
                    return t;
                }
                t.ier = evaluate_group(text.substr(group_start, last_close - group_start), ctx, t, t.spec2,
                                       ctx.numeric ? TargetGroup::columns : TargetGroup::text);
                return t;
            default: break;
        }
        state = entry >= A100 ? state : entry;
        if (entry == A300) state = ctx.numeric ? 5 : 6;
    }
    t.ier = 12;  // unreachable: the end marker always ends the scan
    return t;
}

// The upper-cased target with its end marker, after namev has been set to it.
std::string prepared(std::string_view target) {
    set_namev(upper_case(target));
    std::string text(getvariableerror.namev.view().substr(0, static_cast<std::size_t>(getvariableerror.lnv)));
    text.push_back(end_marker);
    return text;
}

bool falls_back(const Target& t) { return (t.ier >= 12 && t.ier <= 38) || t.group_failed; }

Target parse_target(std::string_view text, bool numeric) {
    getvariableerror.nameg.clear();
    getvariableerror.lng = 0;
    getvariableerror.namev.clear();
    getvariableerror.lnv = 0;
    const std::size_t end = text.find_last_not_of(' ');
    const std::string_view typed = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
    Target t;
    if (typed.size() > static_cast<std::size_t>(max_target_length)) {
        set_namev(upper_case(typed));
        t.ier = 11;
        return t;
    }
    if (numeric && typed.empty()) {
        t.ier = 14;
        return t;
    }
    ScanContext ctx{numeric, false, numeric ? numeric_routine : text_routine};
    const bool expand = numeric ? miscellaneous.replace_name
                                : miscellaneous.replace_text_name && typed.find("//") != std::string_view::npos;
    std::string value;
    if (expand && evaluate_text(typed, 0, value) == 0 && value.size() <= static_cast<std::size_t>(max_target_length)) {
        ctx.expanded = true;
        t = scan(prepared(value), ctx);
        // -200 and a list that could not be had are final even for an expanded name.
        if (!falls_back(t)) return t;
        ctx.expanded = false;
    }
    return scan(prepared(typed), ctx);
}

}  // namespace

void get_output_variable(std::string_view text, int& index, int& ngroups, IndexSpec& spec1, IndexSpec& spec2,
                         IndexSpec& spec3, int& ier) {
    spec3 = IndexSpec{};
    const Target t = parse_target(text, true);
    index = t.index;
    ngroups = t.ngroups;
    spec1 = t.spec1;
    spec2 = t.spec2;
    ier = t.ier;
}

void get_output_text_variable(std::string_view text, int& index, int& ngroups, IndexSpec& spec1, IndexSpec& spec2,
                              int& ier) {
    const Target t = parse_target(text, false);
    index = t.index;
    ngroups = t.ngroups;
    spec1 = t.spec1;
    spec2 = t.spec2;
    ier = t.ier;
}

void get_output_variable_name(std::string_view text, int length, int& ier) {
    const std::string_view given = text.substr(0, std::min(text.size(), static_cast<std::size_t>(std::max(length, 0))));
    getvariableerror.nameg.clear();
    getvariableerror.lng = 0;
    getvariableerror.namev = upper_case(given);
    getvariableerror.lnv = static_cast<std::int32_t>(std::max(length, 0));
    std::string scanned = upper_case(given);
    scanned.push_back(end_marker);
    std::size_t start = 0;
    int state = 1;
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        const Cls cls = class_of(scanned[i], false);
        if (state == 1) {
            if (cls == B) continue;
            if (cls == L || cls == X) {
                start = i;
                state = 2;
                continue;
            }
            ier = cls == D ? 34 : 14;
            return;
        }
        if (cls == C) {
            ier = 35;
            return;
        }
        if (cls == B || cls == O || cls == E) {
            const std::string_view name = std::string_view(scanned).substr(start, i - start);
            if (name.size() > static_cast<std::size_t>(max_name_length)) {
                ier = 33;
                return;
            }
            getvariableerror.nameg = name;
            getvariableerror.lng = static_cast<std::int32_t>(name.size());
            check_res_name(FixedText<32>(name), ier);
            return;
        }
    }
    ier = 14;
}
