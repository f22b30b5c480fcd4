// DESTROY: deletes variables, whole classes of them (*S, *V, *M, *T, *), vector elements,
// characters and elements of texts, and the vector elements where a condition holds.
// Called by the dispatcher's front end, which then refreshes its count of REPLOT curves.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sysutil.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/rpn.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store/variable_commands.h"

namespace {

using store_cmd::field;
using store_cmd::field_type;

// Removes variables, or parts of them, in two passes that share one DestroyLine. The first pass
// checks and upper-cases the name fields, warns about unusable ones and collects the rest without
// deleting anything. The second pass either deletes whole classes and then the listed names one
// after another, or evaluates a condition once and compacts the named vectors by it. Parsing
// depends on the name expansion setting, so the qualifiers must be read before the names.
// Temporary pool space lasts until the end of the command, and the echo line is written after the
// deletions have succeeded.
constexpr std::string_view routine = "DESTROY";

// A name field that passed the first parse: its upper-cased text and the parsed name.
struct Listed {
    // The plain form parses this text again when its turn comes, because earlier deletions can
    // change what it refers to.
    std::string text;
    // The conditional form works from this name alone, since indices are refused there.
    std::string name;
};

// State of one command line, filled by run_destroy and read_names and then read by the deleting
// functions.
struct DestroyLine {
    bool expand = false;
    bool messages = false;
    bool conditional = false;
    // Number of the last name field, counted from 1 with the command itself as field 1, so names
    // occupy fields 2 to last_name.
    int last_name = 0;
    // Grows as qualifiers and names are accepted; it also becomes the history line of vectors that
    // are shortened.
    std::string echo;
    bool all_vectors = false, all_scalars = false, all_matrices = false, all_text = false;
    std::vector<Listed> listed;
    // Set by class words as well as by listed names. An empty list therefore does not mean there
    // is nothing to do.
    bool accepted_any = false;
};

// DESTROY decides name expansion itself (\EXPAND); SET EXPANDNAMES is back on every exit.
class ExpansionSetting {
public:
    // Saves both flags before anything overwrites them, so the object must be built before use()
    // is called.
    ExpansionSetting() : numeric_(miscellaneous.replace_name), text_(miscellaneous.replace_text_name) {}
    ~ExpansionSetting() {
        miscellaneous.replace_name = numeric_;
        miscellaneous.replace_text_name = text_;
    }
    ExpansionSetting(const ExpansionSetting&) = delete;
    ExpansionSetting& operator=(const ExpansionSetting&) = delete;
    // Changes the live settings only; the saved copies stay as they were for the destructor.
    static void use(bool expand) {
        miscellaneous.replace_name = expand;
        miscellaneous.replace_text_name = expand;
    }

private:
    bool numeric_;
    bool text_;
};

// Order matters: read_qualifiers takes entries 0 and 1 as the on and off words of one switch, and
// 2 and 3 as those of the other.
constexpr std::array<std::string_view, 4> destroy_qualifiers{"EXPAND", "NOEXPAND", "MESSAGES", "NOMESSAGES"};
const QualifierRegistration destroy_registered{"DESTROY", destroy_qualifiers};

void read_qualifiers(DestroyLine& d) {
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        // The second pair is tried only when the first did not recognise the word; a word unknown
        // to both is warned about and stays out of the echo line.
        if (!store_cmd::switch_qualifier(q, destroy_qualifiers[0], destroy_qualifiers[1], d.expand) &&
            !store_cmd::switch_qualifier(q, destroy_qualifiers[2], destroy_qualifiers[3], d.messages)) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        d.echo += "\\" + q.typed;
    }
}

void report(const DestroyLine& d, const std::string& text) {
    if (d.messages) rite(text);
}

// The words end in a blank because callers append the name directly. Text variables, with kind -1,
// fall into the default.
std::string kind_word(int ndim) {
    switch (ndim) {
        case kind_scalar: return "scalar ";
        case kind_vector: return "vector ";
        case kind_matrix: return "matrix ";
        case kind_tensor: return "tensor ";
        default: return "text variable ";
    }
}

// The result of parsing a name field as a target and looking the name up.
struct Found {
    // Callers go on with 0 and with -200; other values mean that the name and index below were not
    // filled in.
    int ier = 0;
    int ngroups = 0;
    IndexSpec spec1, spec2;
    std::string name;
    int index = 0;  // numeric slot or text entry, 0 when the name exists nowhere
    int ndim = 0;   // kind, -1 for a text variable
};

// Parses first and asks for the parsed name afterwards, as parsed_name takes no argument and
// reports on the latest parse. Sizes and the third index group are discarded because no caller
// needs them.
Found look_up(const std::string& text) {
    Found f;
    int slot = 0;
    IndexSpec spec3;
    get_output_variable(text, slot, f.ngroups, f.spec1, f.spec2, spec3, f.ier);
    if (f.ier != 0 && f.ier != -200) return f;
    f.name = store_cmd::parsed_name();
    int rows = 0, columns = 0, planes = 0;
    parse_name(f.name, f.index, f.ndim, rows, columns, planes);
    return f;
}

// Such fields need the text parser, so destroy_one hands them to destroy_text_part instead of
// deleting the whole variable.
bool text_with_indices(const Found& f) { return f.ndim == -1 && (f.ier == -200 || f.ngroups > 0); }

// Index shapes that no target of these kinds can have: reported as any reference error.
bool impossible_indices(const Found& f) {
    if (f.ndim == kind_scalar && f.ngroups > 0) {
        get_variable_error(routine, 1);
        return true;
    }
    if (f.ndim == kind_vector && f.ngroups > 1) {
        get_variable_error(routine, 10);
        return true;
    }
    return false;
}

// Whether a found name may be used in this form; warns when not.
bool acceptable(const DestroyLine& d, const Found& f) {
    if (d.conditional) {
        if (f.ndim != kind_vector) {
            warning_message(routine, kind_word(f.ndim) + f.name + " not allowed with conditional expression");
            return false;
        }
        if (f.ngroups > 0) {
            warning_message(routine, "indices on " + f.name + " not allowed with conditional expression");
            return false;
        }
        return true;
    }
    if (f.ndim == kind_matrix && f.ngroups > 0) {
        warning_message(routine, "cannot delete a portion of matrix " + f.name);
        return false;
    }
    return true;
}

// A class word sets its flag; false when text is none of them. Refused with IFF.
int class_word(DestroyLine& d, const std::string& text, bool& is_class) {
    is_class = text == "*S" || text == "*V" || text == "*M" || text == "*T" || text == "*";
    if (!is_class) return 0;
    if (d.conditional) {
        error_message(routine, text + " not allowed with expression");
        return 1;
    }
    // A lone * passes all four tests and sets all four flags, while *V sets just all_vectors.
    if (text == "*S" || text == "*") d.all_scalars = true;
    if (text == "*V" || text == "*") d.all_vectors = true;
    if (text == "*M" || text == "*") d.all_matrices = true;
    if (text == "*T" || text == "*") d.all_text = true;
    return 0;
}

// First pass over the name fields: checks, warnings, the list and the echo line.
int read_names(DestroyLine& d) {
    for (int i = 2; i <= d.last_name; ++i) {
        if (field_type(i) != field_text) {
            error_message(routine, "parameter " + std::to_string(i) + " is invalid");
            return 1;
        }
        if (parseinputline.nqual[static_cast<std::size_t>(i - 1)] > 0)
            warning_message(routine, "there are no valid parameter qualifiers");
        const std::string text = upper_case(field(i));
        // Field i is stored at position i - 1, and the upper-cased form replaces what was typed.
        parseinputline.strings[static_cast<std::size_t>(i - 1)] = text;
        bool is_class = false;
        if (class_word(d, text, is_class) != 0) return 1;
        if (!is_class) {
            const Found f = look_up(text);
            if (f.ier != 0 && f.ier != -200) {
                get_variable_error(routine, f.ier);
                continue;
            }
            if (f.index == 0) {
                if (d.messages) warning_message(routine, "variable " + f.name + " does not exist");
                continue;
            }
            if (impossible_indices(f) || !acceptable(d, f)) continue;
            d.listed.push_back({text, f.name});
        }
        d.accepted_any = true;
        d.echo += " " + text;
    }
    return 0;
}

// ---- vectors -------------------------------------------------------------------------

// Keeps the elements of the vector in slot whose flag in `remove` is false, in order.
// 0, or 1 after `failure` and the vector's name when its data cannot be resized.
int keep_elements(int slot, const std::vector<bool>& remove, std::string_view failure) {
    const numeric_variable_entry& e = numeric_entry(slot);
    const std::string name(e.name.view().substr(0, static_cast<std::size_t>(e.name_length)));
    const std::int64_t old_length = e.size1;
    const std::int64_t kept = std::count(remove.begin(), remove.end(), false);
    // The survivors are gathered in a temporary array first, so they do not depend on what chsize
    // does to the vector's own block. If a later step fails, destroy() releases this array with
    // the rest of the temporary space.
    std::int32_t values = 0;
    if (get_temp_space(values, kept, 8) != 0) {
        error_message(routine, "allocating temporary dynamic array space");
        return 1;
    }
    std::int64_t n = 0;
    for (std::int64_t j = 0; j < old_length; ++j)
        if (!remove[static_cast<std::size_t>(j)]) r8_ptr(values)[n++] = r8_ptr(e.data)[j];
    // chsize takes the address by reference and may change it, so it works on a copy that goes
    // into the table entry only after success.
    std::int32_t data = e.data;
    if (chsize(data, old_length, kept, 8) != 0) {
        error_message(routine, failure);
        rite("    for vector " + name);
        return 1;
    }
    std::memcpy(r8_ptr(data), r8_ptr(values), static_cast<std::size_t>(kept) * sizeof(double));
    delete_one_temp_array(values);
    numeric_variable_entry& moved = numeric_entry(slot);
    moved.data = data;
    moved.size1 = static_cast<std::int32_t>(kept);
    // The lower bound stays and the upper one follows the new size: with low1 = 3 and 4 elements
    // kept, the range becomes 3 to 6.
    moved.high1 = moved.low1 + moved.size1 - 1;
    return 0;
}

// Kind and name are passed in because the message is written after the entry has been deleted.
int delete_numeric(const DestroyLine& d, int slot, int ndim, const std::string& name) {
    if (delete_variable(slot) != 0) return 1;
    report(d, kind_word(ndim) + name + " is gone");
    return 0;
}

// The indices of one index group.
std::vector<int> indices(const IndexSpec& s) {
    if (s.kind == 0) return {s.index};
    std::vector<int> list;
    for (int j = 1; j <= s.count; ++j) list.push_back(i4d(std::int64_t{s.list} + j));
    return list;
}

int destroy_elements(const DestroyLine& d, const Found& f) {
    const numeric_variable_entry& e = numeric_entry(f.index);
    const std::vector<int> doomed = indices(f.spec1);
    // The whole list is checked before anything changes, so one index out of range leaves the
    // vector intact. The return value 0 lets the remaining names be processed.
    for (const int k : doomed) {
        if (k > e.high1) {
            warning_message(routine, "vector index > maximum (" + f.name + ")");
            return 0;
        }
        if (k < e.low1) {
            warning_message(routine, "vector index < minimum (" + f.name + ")");
            return 0;
        }
    }
    // Flags make repeated indices harmless. For a vector indexed 0 to 4 and the indices 0, 2, 2,
    // positions 0 and 2 are marked, three elements stay and the range becomes 0 to 2.
    std::vector<bool> remove(static_cast<std::size_t>(std::max(e.size1, 0)), false);
    for (const int k : doomed) {
        const auto position = static_cast<std::size_t>(k - e.low1);
        if (position < remove.size()) remove[position] = true;
    }
    // With no element left to keep, the variable itself goes, so a vector is not left behind with
    // size 0.
    if (std::find(remove.begin(), remove.end(), false) == remove.end())
        return delete_numeric(d, f.index, kind_vector, f.name);
    if (keep_elements(f.index, remove, "deallocating dynamic data array space") != 0) return 1;
    return update_history(f.index, false, 0, 0, 0, 0, d.echo, routine);
}

// ---- texts ---------------------------------------------------------------------------

// A text variable's contents as plain strings: one for a string, one per array element.
std::vector<std::string> text_contents(const text_variable_entry& e) {
    if (e.array_flag == 0) return {std::string(l1_ptr(e.chars), static_cast<std::size_t>(std::max(e.char_count, 0)))};
    std::vector<std::string> elements;
    for (int k = 1; k <= e.element_count; ++k) {
        // The starts and lengths arrays are read from address + 1 on, but a start is an offset
        // from the first character, counted from 0.
        const int start = i4d(std::int64_t{e.starts} + k);
        const int length = i4d(std::int64_t{e.lengths} + k);
        elements.emplace_back(length > 0 ? l1_ptr(e.chars) + start : "", static_cast<std::size_t>(std::max(length, 0)));
    }
    return elements;
}

// A new pool array of count elements, or address 0 for none (the pool makes no empty arrays).
int make_array(std::int32_t& address, std::int64_t count, int type) {
    address = 0;
    if (count == 0) return 0;
    return chsize(address, 0, count, type);
}

// Address 0 is ignored, so the function can be called for arrays that were not made. The copy is
// needed because chsize wants an address it can modify.
void free_array(std::int32_t address, std::int64_t count, int type) {
    if (address == 0 || count <= 0) return;
    std::int32_t a = address;
    (void)chsize(a, count, 0, type);
}

// Replaces the contents of text entry k by `contents` (a string keeps one). The new arrays
// are made before the old ones go, so a refusal leaves the variable as it was.
int write_text(int k, const std::vector<std::string>& contents) {
    const bool array = text_entry(k).array_flag != 0;
    std::int64_t total = 0;
    for (const std::string& s : contents) total += static_cast<std::int64_t>(s.size());
    const auto count = static_cast<std::int64_t>(contents.size());
    std::int32_t chars = 0, starts = 0, lengths = 0;
    if (make_array(chars, total, 1) != 0 || (array && make_array(starts, count, 4) != 0) ||
        (array && make_array(lengths, count, 4) != 0)) {
        // The lengths array is requested last, so when this branch runs there is no completed one
        // to give back.
        free_array(chars, total, 1);
        free_array(starts, count, 4);
        error_message(routine, "altering dynamic text variable array space");
        return 1;
    }
    // Running offset of the next string. The array contents AB, an empty string and CDE give
    // starts 0, 2, 2, lengths 2, 0, 3 and a total of 5.
    std::int64_t at = 0;
    for (std::int64_t j = 0; j < count; ++j) {
        const std::string& s = contents[static_cast<std::size_t>(j)];
        if (!s.empty()) std::memcpy(l1_ptr(chars) + at, s.data(), s.size());
        if (array) {
            i4d(std::int64_t{starts} + j + 1) = static_cast<std::int32_t>(at);
            i4d(std::int64_t{lengths} + j + 1) = static_cast<std::int32_t>(s.size());
        }
        at += static_cast<std::int64_t>(s.size());
    }
    text_variable_entry& e = text_entry(k);
    // The old arrays must be freed before the counts are overwritten, as the old counts tell how
    // much to free.
    free_array(e.chars, e.char_count, 1);
    if (array) {
        free_array(e.starts, e.element_count, 4);
        free_array(e.lengths, e.element_count, 4);
        e.starts = starts;
        e.lengths = lengths;
        e.element_count = static_cast<std::int32_t>(count);
    }
    e.chars = chars;
    e.char_count = static_cast<std::int32_t>(total);
    e.unused_chars = 0;
    return 0;
}

// Checks positions against 1..limit with the messages of `what` ("text character",
// "text array"); false after a warning.
bool within(const std::vector<int>& positions, int limit, std::string_view what, const std::string& name) {
    for (const int p : positions) {
        if (p > limit) {
            warning_message(routine, std::string(what) + " index > maximum (" + name + ")");
            return false;
        }
        if (p <= 0) {
            warning_message(routine, std::string(what) + " index <= 0 (" + name + ")");
            return false;
        }
    }
    return true;
}

// Positions count from 1 and must lie within the string. HELLO without positions 1, 3, 3 gives
// ELO; order and repetition do not matter because positions are flagged first.
std::string without_positions(const std::string& s, const std::vector<int>& positions) {
    std::vector<bool> remove(s.size(), false);
    for (const int p : positions) remove[static_cast<std::size_t>(p - 1)] = true;
    std::string kept;
    for (std::size_t j = 0; j < s.size(); ++j)
        if (!remove[j]) kept.push_back(s[j]);
    return kept;
}

int destroy_text_part(const DestroyLine& d, const std::string& text) {
    int k = 0, ngroups = 0, ier = 0;
    IndexSpec s1, s2;
    // Parses the field again with the text parser, which delivers the entry number and the index
    // groups of a text variable. A failure is reported but does not stop the command.
    get_output_text_variable(text, k, ngroups, s1, s2, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 0;
    }
    const std::string name = store_cmd::parsed_name();
    if (k == 0) return 0;
    const text_variable_entry& e = text_entry(k);
    std::vector<std::string> contents = text_contents(e);
    if (e.array_flag == 0) {
        if (ngroups > 1) {
            warning_message(routine, "array indices not allowed on character scalar variable (" + name + ")");
            return 0;
        }
        const std::vector<int> positions = indices(s1);
        if (!within(positions, e.char_count, "text character", name)) return 0;
        contents.front() = without_positions(contents.front(), positions);
        // A string with no characters left is turned into an empty list, so the test shared with
        // arrays below deletes the variable.
        if (contents.front().empty()) contents.clear();
    } else {
        // For an array the first index group picks elements and the optional second group picks
        // characters inside each of them.
        const std::vector<int> elements = indices(s1);
        if (!within(elements, e.element_count, "text array", name)) return 0;
        std::vector<bool> selected(contents.size(), false);
        for (const int el : elements) selected[static_cast<std::size_t>(el - 1)] = true;
        const std::vector<int> positions = ngroups > 1 ? indices(s2) : std::vector<int>{};
        std::vector<std::string> kept;
        for (std::size_t j = 0; j < contents.size(); ++j) {
            if (!selected[j]) {
                kept.push_back(contents[j]);
                continue;
            }
            if (ngroups < 2) continue;  // the whole element goes
            const auto length = static_cast<int>(contents[j].size());
            // Lengths differ between elements, so the positions are checked against each selected
            // one. Leaving here changes nothing, because the result is still only in local
            // strings.
            if (!within(positions, length, "text character", name)) return 0;
            std::string rest = without_positions(contents[j], positions);
            // An element that loses all its characters drops out of the array. With elements ABC
            // and DE, removing characters 1 and 2 of element 2 leaves an array holding just ABC.
            if (!rest.empty()) kept.push_back(std::move(rest));
        }
        contents = std::move(kept);
    }
    if (contents.empty()) {
        if (delete_text_variable(k) != 0) return 1;
        report(d, "text variable " + name + " is gone");
        return 0;
    }
    return write_text(k, contents);
}

// ---- the two forms -------------------------------------------------------------------

int destroy_classes(const DestroyLine& d) {
    if (d.all_vectors) {
        if (delete_variable(-1) != 0) return 1;
        report(d, "all vectors are gone");
    }
    if (d.all_scalars) {
        if (delete_variable(-2) != 0) return 1;
        report(d, "all scalars are gone");
    }
    if (d.all_matrices) {
        if (delete_variable(-4) != 0) return 1;
        report(d, "all matrices are gone");
    }
    if (d.all_text) {
        if (delete_text_variable(-1) != 0) return 1;
        report(d, "all text variables are gone");
    }
    return 0;
}

int destroy_one(const DestroyLine& d, const Listed& l) {
    // The name is looked up afresh, since an earlier field or class word may have removed or
    // shortened the variable after the first pass.
    const Found f = look_up(l.text);
    if (f.ier != 0 && f.ier != -200) {
        get_variable_error(routine, f.ier);
        return 0;
    }
    if (f.index == 0) return 0;  // a class word took it already
    if (text_with_indices(f)) return destroy_text_part(d, l.text);
    if (f.ndim == -1) {
        if (delete_text_variable(f.index) != 0) return 1;
        report(d, "text variable " + f.name + " is gone");
        return 0;
    }
    if (f.ngroups == 0) return delete_numeric(d, f.index, f.ndim, f.name);
    if (f.ndim == kind_tensor) {
        warning_message(routine, "indices not allowed on tensors (" + f.name + ")");
        return 0;
    }
    // What remains after this test is a vector with exactly one index group, which
    // destroy_elements requires.
    if (impossible_indices(f) || f.ndim != kind_vector) return 0;
    return destroy_elements(d, f);
}

// Names take effect in order, each on what the previous ones left. Giving index 1 of the same
// vector twice removes its first two elements: 5, 6, 7 becomes 6, 7 and then 7.
int destroy_plain(const DestroyLine& d) {
    if (destroy_classes(d) != 0) return 1;
    for (const Listed& l : d.listed)
        if (destroy_one(d, l) != 0) return 1;
    return 0;
}

void report_evaluator(std::string_view stage) { store_cmd::report_evaluator(routine, stage); }

// The condition compiled, converted and evaluated into a vector of `length` elements.
int evaluate_condition(const std::string& condition, int length, std::int32_t& values) {
    int kind = -1;
    if (exvalx(condition, kind) != 0) {
        report_evaluator("EXVALX");
        return 1;
    }
    if (exrpn(1) != 0) {
        report_evaluator("EXRPN");
        return 1;
    }
    excalx_input.istr = 1;
    double scalar = 0.0;
    int ndim = 0, n1 = 0, n2 = 0, n3 = 0, ordered = 0;
    if (excalx(scalar, values, ndim, n1, n2, n3, ordered) != 0) {
        report_evaluator("EXCALX");
        return 1;
    }
    if (ndim != 1) {
        error_message(routine, "conditional expression must result in vector");
        return 1;
    }
    // The selector is applied position by position, so its length must equal that of the vectors.
    if (n1 != length) {
        error_message(routine, "expression must have same length as input variables");
        return 1;
    }
    return 0;
}

int destroy_where(const DestroyLine& d) {
    // A vector named twice is shortened once.
    std::vector<std::string> names;
    // Duplicates must go because the flags fit the original length; a second round would apply
    // them to an already shortened vector.
    for (const Listed& l : d.listed)
        if (find_numeric_variable(l.name) > 0 && std::find(names.begin(), names.end(), l.name) == names.end())
            names.push_back(l.name);
    if (names.empty()) return 0;
    const int length = numeric_entry(find_numeric_variable(names.front())).size1;
    for (const std::string& name : names) {
        if (numeric_entry(find_numeric_variable(name)).size1 == length) continue;
        error_message(routine, "all input variables must have the same length");
        return 1;
    }
    const std::string condition = field(parseinputline.nfld);
    if (condition.find_first_not_of(' ') == std::string::npos) {
        error_message(routine, "blank expression");
        return 1;
    }
    std::int32_t selector = 0;
    // The condition is evaluated once, before any vector changes, so a condition that uses one of
    // the named vectors sees its original values throughout.
    if (evaluate_condition(condition, length, selector) != 0) return 1;
    std::vector<bool> remove(static_cast<std::size_t>(std::max(length, 0)));
    // A nonzero selector element marks its position for removal, so the selector 0, 1, 0 turns 5,
    // 6, 7 into 5, 7.
    for (int i = 1; i <= length; ++i) remove[static_cast<std::size_t>(i - 1)] = r8d(std::int64_t{selector} + i) != 0.0;
    const bool all = std::find(remove.begin(), remove.end(), false) == remove.end();
    for (const std::string& name : names) {
        // The slot is looked up again on each round, so it does not rely on numbers found before
        // an earlier deletion.
        const int slot = find_numeric_variable(name);
        if (all) {
            if (delete_numeric(d, slot, kind_vector, name) != 0) return 1;
            continue;
        }
        if (keep_elements(slot, remove, "extending dynamic array space") != 0) return 1;
        numeric_entry(slot).status = 0;
        // Indices restart at 1 here, unlike in destroy_elements. A vector running from 3 to 7 that
        // loses two elements ends as 1 to 3.
        numeric_entry(slot).low1 = 1;
        numeric_entry(slot).high1 = numeric_entry(slot).size1;
        if (update_history(slot, false, 0, 0, 0, 0, d.echo, routine) != 0) return 1;
    }
    return 0;
}

int run_destroy(DestroyLine& d) {
    // This default comes before the qualifiers are read so that MESSAGES or NOMESSAGES can
    // override it.
    d.messages = miscellaneous.nunit == 1 || miscellaneous.echo;
    read_qualifiers(d);
    ExpansionSetting::use(d.expand);
    const int nfld = parseinputline.nfld;
    d.conditional = nfld >= 3 && field_type(nfld - 1) == field_equal;
    // The condition and the marker field before it are not names: with 5 fields, the names are
    // fields 2 and 3, and field 5 is the condition. With 3 fields last_name is 1, which means no
    // names.
    d.last_name = d.conditional ? nfld - 2 : nfld;
    if (d.conditional && d.last_name < 2) {
        warning_message(routine, "no variable names were given");
        return 0;
    }
    if (read_names(d) != 0) return 1;
    if (!d.accepted_any) return 0;
    if (d.conditional) {
        if (d.listed.empty()) return 0;
        // Must be complete before destroy_where runs, since the shortened vectors receive this
        // text as their history.
        d.echo += " IFF " + field(nfld);
        if (destroy_where(d) != 0) return 1;
    } else if (destroy_plain(d) != 0) {
        return 1;
    }
    store_cmd::set_echo_line(d.echo);
    write_stack_line(d.echo);
    return 0;
}

}  // namespace

int destroy() {
    // Built before run_destroy changes the expansion flags, and destroyed on return whatever the
    // status is.
    const ExpansionSetting restore_on_exit;
    DestroyLine d;
    d.echo = std::string(routine);
    const int status = run_destroy(d);
    // Runs on success and failure alike, and only after run_destroy has finished with the index
    // lists and selector it reads from the pool.
    delete_temp_space();
    return status;
}
