// SHOW: lists scalars, vectors, matrices and text variables (all, or those matching the name
// patterns) in aligned columns with their status, index ranges, sizes, histories and texts.
// Called by the dispatcher's front end; always returns 0 so that a script goes on.
#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "store/command_line.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store/variable_commands.h"
#include "store/wildcards.h"

namespace {

// Prints the selected variables as up to four sections, one per kind, in a fixed order. Qualifiers
// choose kinds and scalar statuses, and name fields choose table slots. Column widths are measured
// once over the selected slots before any printing, and each section computes its columns from
// these widths. The sections share a flag recording whether a line was printed, which decides on
// the closing message. Table entries and pool data are only read while listing, so the slot
// numbers stay valid throughout.
constexpr std::string_view routine = "SHOW";
// Upper limit for the length of a separator line, whatever the output width is.
constexpr int dash_count = 255;

// The selection of one SHOW line: kinds, statuses and which status words were typed.
struct Selection {
    bool scalars = false, vectors = false, matrices = false, text = false;
    bool vary = true, fixed = true, dummy = true, ordered = true;
    bool vary_typed = false, fixed_typed = false, dummy_typed = false, ordered_typed = false;
    // No kind selected means that the four sections are all wanted.
    bool all_kinds() const { return !scalars && !vectors && !matrices && !text; }
    bool status_listed(int status) const {
        if (status == status_dummy) return dummy;
        if (status == status_vary) return vary;
        // Any status other than dummy or variable counts as fixed, matching the word list_scalars
        // prints.
        return fixed;
    }
};

// Column widths, over the whole lists so that the sections line up.
struct Widths {
    // The minimum of 6 lets headings, which start at column n - 5, begin at column 1 or later; 5
    // is the width of the heading word value.
    int n = 6, v = 5;               // numeric names, scalar values
    int l1 = 0, l2 = 0, ln = 6;     // vector indices and lengths
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0, nr = 5, nc = 5;  // matrix indices and sizes
    // With no array elements to show, e = -6 closes up the index column: the opening parenthesis,
    // at t + e + 8, moves to t + 2.
    int t = 6, e = -6, d = 1;       // text names, element numbers, text lengths
};

int text_length(int value) { return static_cast<int>(integer_to_char(value).size()); }

std::string_view entry_name(const numeric_variable_entry& e) {
    return e.name.view().substr(0, static_cast<std::size_t>(std::clamp(e.name_length, 0, max_name_length)));
}
std::string_view entry_name(const text_variable_entry& e) {
    return e.name.view().substr(0, static_cast<std::size_t>(std::clamp(e.name_length, 0, max_name_length)));
}

// Characters of element k (1-based) of a text array.
std::string_view element_text(const text_variable_entry& e, int k) {
    const int start = i4d(std::int64_t{e.starts} + k);
    const int length = i4d(std::int64_t{e.lengths} + k);
    if (length <= 0) return {};
    return {l1_ptr(e.chars) + start, static_cast<std::size_t>(length)};
}
std::string_view string_text(const text_variable_entry& e) {
    if (e.char_count <= 0) return {};
    return {l1_ptr(e.chars), static_cast<std::size_t>(e.char_count)};
}

// Covers whatever was selected by name, including kinds and statuses that the qualifiers later
// leave out, so widths can exceed what the printed lines need.
Widths measure(const std::vector<int>& numeric, const std::vector<int>& texts) {
    Widths w;
    for (const int slot : numeric) {
        const numeric_variable_entry& e = numeric_entry(slot);
        w.n = std::max(w.n, e.name_length);
        if (e.kind == kind_scalar) {
            const double value = scalar_value(e.data);
            // A non-negative value gets one extra column, because list_scalars prints it one place
            // further right to leave room for a sign.
            w.v = std::max(w.v, static_cast<int>(real8_to_char(value).size()) + (value < 0 ? 0 : 1));
        } else if (e.kind == kind_vector) {
            w.l1 = std::max(w.l1, text_length(e.low1));
            w.l2 = std::max(w.l2, text_length(e.high1));
            w.ln = std::max(w.ln, text_length(e.size1));
        } else if (e.kind == kind_matrix) {
            w.r1 = std::max(w.r1, text_length(e.low1));
            w.r2 = std::max(w.r2, text_length(e.high1));
            w.c1 = std::max(w.c1, text_length(e.low2));
            w.c2 = std::max(w.c2, text_length(e.high2));
            w.nr = std::max(w.nr, text_length(e.size1));
            w.nc = std::max(w.nc, text_length(e.size2));
        }
    }
    int most_elements = 0;
    int longest = 2;
    for (const int k : texts) {
        const text_variable_entry& e = text_entry(k);
        w.t = std::max(w.t, e.name_length);
        if (e.array_flag == 0) {
            longest = std::max(longest, e.char_count);
            continue;
        }
        most_elements = std::max(most_elements, e.element_count);
        for (int j = 1; j <= e.element_count; ++j) longest = std::max(longest, i4d(std::int64_t{e.lengths} + j));
    }
    // Replaces the -6 only when there is an element to number; 12 elements, for example, need an
    // index column of width 2.
    if (most_elements > 0) w.e = text_length(most_elements);
    w.d = text_length(longest);
    return w;
}

// One output line, built by columns counted from 1.
class Line {
public:
    // Writes over what is already in those columns and fills gaps with blanks. Text starting left
    // of column 1 loses its leading part: ABCDE at column -1 becomes CDE at column 1.
    void put(int column, std::string_view text) {
        if (column < 1) {
            const auto skip = static_cast<std::size_t>(1 - column);
            if (skip >= text.size()) return;
            text.remove_prefix(skip);
            column = 1;
        }
        const auto at = static_cast<std::size_t>(column - 1);
        if (text_.size() < at + text.size()) text_.resize(at + text.size(), ' ');
        text_.replace(at, text.size(), text);
    }
    // Gives the last column instead of the first: three characters ending at column 10 start at
    // column 8.
    void put_right(int last_column, std::string_view text) {
        put(last_column - static_cast<int>(text.size()) + 1, text);
    }
    void write() const {
        // Trailing blanks are cut off, and a line with nothing but blanks is written as an empty
        // line.
        const std::size_t end = text_.find_last_not_of(' ');
        rite(end == std::string::npos ? std::string_view{} : std::string_view(text_).substr(0, end + 1));
    }

private:
    std::string text_;
};

void dash_line() {
    // One column less than the output width, so a width of 80 gives 79 dashes; the clamp keeps
    // very small widths from going negative.
    const int width = std::clamp(miscellaneous.iwidth - 1, 0, dash_count);
    rite(std::string(static_cast<std::size_t>(width), '-'));
}

void heading(const Line& line) {
    dash_line();
    line.write();
    dash_line();
}

// Room for content that starts in column `column`: up to column iwidth - 1.
int content_room(int column) { return miscellaneous.iwidth - column; }

// Prints a variable's line with text from column `column`, wrapped or cut; continuation
// pieces get `mark` two columns before the content when it is not blank.
void print_content(Line first, int column, std::string_view text, char mark) {
    const int room = content_room(column);
    if (room <= 0 || text.empty()) {
        first.write();
        return;
    }
    const auto w = static_cast<std::size_t>(room);
    first.put(column, text.substr(0, w));
    first.write();
    // Without wrapping, the text is cut after its first piece. This applies to text contents too,
    // as list_texts prints through the same function.
    if (miscellaneous.history_wrap == 0) return;
    // Continues where the first piece ended: 130 characters in a room of 60 come out as pieces of
    // 60, 60 and 10.
    for (std::size_t start = w; start < text.size(); start += w) {
        Line more;
        if (mark != ' ') more.put(column - 2, std::string(1, mark));
        more.put(column, text.substr(start, w));
        more.write();
    }
}

// The line of a numeric variable with its history from `column`: the newest line on it,
// further lines (as many as SET SHOWHISTORY allows) below in the same column.
void print_with_history(const Line& line, int column, const numeric_variable_entry& e) {
    const int lines = std::max(e.history_lines, 0);
    if (lines == 0 || e.history_lengths == 0) {
        line.write();
        return;
    }
    // A negative setting shows the full history, and zero still shows one line. With 5 lines
    // stored, settings of -1, 0, 2 and 9 show 5, 1, 2 and 5.
    const int shown = miscellaneous.history_show < 0 ? lines : std::max(1, std::min(miscellaneous.history_show, lines));
    // History lines lie end to end in one character array, so the start of a line is the sum of
    // the lengths before it.
    std::int64_t offset = 0;
    for (int i = 1; i <= shown; ++i) {
        const int length = std::max(i4d(std::int64_t{e.history_lengths} + i), 0);
        const std::string_view text(length > 0 ? l1_ptr(e.history_text) + offset : "", static_cast<std::size_t>(length));
        offset += length;
        if (i == 1) {
            print_content(line, column, text, '-');
            continue;
        }
        if (content_room(column) <= 0) return;  // nothing of further lines fits
        // Starts from a blank line so that the name and values are not repeated beside older
        // history.
        print_content(Line{}, column, text, '-');
    }
}

Line name_line(std::string_view name, int last_column) {
    Line line;
    line.put_right(last_column, name);
    return line;
}

// Starting at n - 5 makes a six-letter first word end in column n, where the right-aligned names
// end as well.
Line section_heading(int n, std::string_view left) {
    Line h;
    h.put(n - 5, left);
    return h;
}

void list_scalars(const std::vector<int>& numeric, const Widths& w, const Selection& s, bool& listed) {
    bool headed = false;
    for (const int slot : numeric) {
        const numeric_variable_entry& e = numeric_entry(slot);
        if (e.kind != kind_scalar || !s.status_listed(e.status)) continue;
        // The heading waits for the first matching scalar, so a section with no match prints
        // nothing.
        if (!headed) {
            Line h = section_heading(w.n, "scalar = value");
            h.put(w.n + w.v + 4, " type     history");
            heading(h);
            headed = true;
        }
        const double value = scalar_value(e.data);
        Line line = name_line(entry_name(e), w.n);
        line.put(w.n + 2, "=");
        // Negative values start one column earlier, which lines up their digits with those of the
        // others.
        line.put(value < 0 ? w.n + 4 : w.n + 5, real8_to_char(value));
        line.put(w.n + w.v + 5, e.status == status_dummy ? "dummy" : e.status == status_vary ? "variable" : "fixed");
        // Column n + v + 14 is where the heading's word history begins: the heading is put at n +
        // v + 4 and the word is 10 characters in.
        print_with_history(line, w.n + w.v + 14, e);
        listed = true;
    }
}

void list_vectors(const std::vector<int>& numeric, const Widths& w, bool& listed) {
    // Sum of the variable widths up to and including the length column; the columns after the
    // index range are placed relative to it.
    const int s = w.n + w.l1 + w.l2 + w.ln;
    bool headed = false;
    for (const int slot : numeric) {
        const numeric_variable_entry& e = numeric_entry(slot);
        if (e.kind != kind_vector) continue;
        if (!headed) {
            Line h = section_heading(w.n, "vector indices");
            h.put(s + 1, " length type history");
            heading(h);
            headed = true;
        }
        Line line = name_line(entry_name(e), w.n);
        line.put(w.n + 2, "[");
        // The lower bound is right-aligned and the upper one left-aligned, so both sit against the
        // colon. With n = 6, l1 = 1 and l2 = 2 the brackets stand in columns 8 and 15, and the
        // colon in column 11.
        line.put_right(w.n + w.l1 + 3, integer_to_char(e.low1));
        line.put(w.n + w.l1 + 4, ":");
        line.put(w.n + w.l1 + 5, integer_to_char(e.high1));
        line.put(w.n + w.l1 + w.l2 + 6, "]");
        line.put_right(s + 7, integer_to_char(e.size1));
        if (e.status == -1) line.put(s + 10, "+O");
        if (e.status == -2) line.put(s + 10, "-O");
        print_with_history(line, s + 14, e);
        listed = true;
    }
}

void list_matrices(const std::vector<int>& numeric, const Widths& w, bool& listed) {
    // Sum of the name and index widths. With n = 6, r1 = 1, r2 = 2, c1 = 1 and c2 = 1 it is 11;
    // with nr and nc at 5, the row count ends in column 26, the column count in 32, and the
    // history starts in 34.
    const int p = w.n + w.r1 + w.r2 + w.c1 + w.c2;
    bool headed = false;
    for (const int slot : numeric) {
        const numeric_variable_entry& e = numeric_entry(slot);
        if (e.kind != kind_matrix) continue;
        if (!headed) {
            Line h = section_heading(w.n, "matrix indices");
            h.put_right(p + w.nr + 10, "#rows");
            h.put(p + w.nr + w.nc + 7, "#cols history");
            heading(h);
            headed = true;
        }
        const int rows_end = w.n + w.r1 + w.r2;
        Line line = name_line(entry_name(e), w.n);
        line.put(w.n + 2, "[");
        line.put_right(w.n + w.r1 + 3, integer_to_char(e.low1));
        line.put(w.n + w.r1 + 4, ":");
        line.put(w.n + w.r1 + 5, integer_to_char(e.high1));
        line.put(rows_end + 5, ",");
        line.put_right(rows_end + w.c1 + 6, integer_to_char(e.low2));
        line.put(rows_end + w.c1 + 7, ":");
        line.put(rows_end + w.c1 + 8, integer_to_char(e.high2));
        line.put(p + 9, "]");
        line.put_right(p + w.nr + 10, integer_to_char(e.size1));
        line.put_right(p + w.nr + w.nc + 11, integer_to_char(e.size2));
        print_with_history(line, p + w.nr + w.nc + 13, e);
        listed = true;
    }
}

void list_texts(const std::vector<int>& texts, const Widths& w, bool& listed) {
    bool any_array = false;
    for (const int k : texts) any_array = any_array || text_entry(k).array_flag != 0;
    bool headed = false;
    // Called before each output line but prints only once; a selection consisting of arrays
    // without elements gets no heading.
    const auto head = [&] {
        if (headed) return;
        Line h;
        h.put(w.t - 5, "  text");
        h.put(w.t + 1, any_array ? " index  length contents" : " length contents");
        heading(h);
        headed = true;
    };
    // Strings and array elements share these positions, so their lengths and contents line up.
    // With t = 6, e = -6 and d = 1 the length ends in column 10 and the contents start in column
    // 14.
    const int length_end = w.t + w.e + w.d + 9;
    const int content = w.t + w.e + w.d + 13;
    for (const int k : texts) {
        const text_variable_entry& e = text_entry(k);
        if (e.array_flag == 0) {
            head();
            Line line = name_line(entry_name(e), w.t);
            line.put(w.t + w.e + 8, "(");
            line.put_right(length_end, integer_to_char(std::max(e.char_count, 0)));
            line.put(w.t + w.e + w.d + 11, ")");
            // The blank mark means that wrapped pieces of text carry no dash, which could be taken
            // for part of the contents.
            print_content(line, content, string_text(e), ' ');
            listed = true;
            continue;
        }
        // Each element gets its own line with the name repeated. An array with no elements prints
        // nothing and leaves the listed flag alone.
        for (int j = 1; j <= e.element_count; ++j) {
            head();
            const std::string_view text = element_text(e, j);
            Line line = name_line(entry_name(e), w.t);
            line.put(w.t + 2, "[");
            line.put_right(w.t + w.e + 3, integer_to_char(j));
            line.put(w.t + w.e + 5, "]");
            line.put(w.t + w.e + 8, "(");
            line.put_right(length_end, integer_to_char(static_cast<int>(text.size())));
            line.put(w.t + w.e + w.d + 11, ")");
            print_content(line, content, text, ' ');
            listed = true;
        }
    }
}

// Reads the qualifiers, warns about misplaced status words and records the echo line.
constexpr std::array<std::string_view, 9> show_qualifiers{"ALL",   "VECTORS", "SCALARS",  "VARY", "FIXED",
                                                          "DUMMY", "ORDERED", "MATRICES", "TEXT"};
const QualifierRegistration show_registered{"SHOW", show_qualifiers};

Selection read_qualifiers() {
    Selection s;
    std::string echo = "SHOW";
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        int match = -1;
        // The search ends at the first fit, so a word that fits several entries takes the
        // earliest. The position found is the case number below, so the array and the switch must
        // keep the same order.
        for (int i = 0; i < static_cast<int>(std::size(show_qualifiers)) && match < 0; ++i)
            if (store_cmd::leading_part(q.bare, show_qualifiers[static_cast<std::size_t>(i)])) match = i;
        const bool on = !q.negated;
        switch (match) {
            // Accepted and echoed without setting a flag, since listing everything is what happens
            // when no kind is chosen. A kind word typed beside it still narrows the list.
            case 0: break;
            case 1: s.vectors = on; break;
            case 2: s.scalars = on; break;
            case 3:
                s.vary = on;
                s.vary_typed = true;
                break;
            case 4:
                s.fixed = on;
                s.fixed_typed = true;
                break;
            case 5:
                s.dummy = on;
                s.dummy_typed = true;
                break;
            case 6:
                s.ordered = on;
                s.ordered_typed = true;
                break;
            case 7: s.matrices = on; break;
            case 8: s.text = on; break;
            // The continue belongs to the loop over the qualifiers, so an unknown word is skipped
            // before it reaches the echo line.
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    // These are warnings only: the status flags remain set, and they still filter the scalars when
    // no kind was chosen.
    if (!s.scalars) {
        if (s.vary_typed) warning_message(routine, "\\VARY is only valid with SCALARS");
        if (s.fixed_typed) warning_message(routine, "\\FIXED is only valid with SCALARS");
        if (s.dummy_typed) warning_message(routine, "\\DUMMY is only valid with SCALARS");
    }
    if (!s.vectors && s.ordered_typed) warning_message(routine, "\\ORDERED is only valid with VECTORS");
    store_cmd::set_echo_line(echo);
    write_stack_line(echo);
    return s;
}

std::vector<int> slots_of(const SlotList& list) {
    std::vector<int> slots;
    // Entries of the pool list are numbered from 1, so the first slot lies at address + 1.
    for (int i = 1; i <= list.used; ++i) slots.push_back(i4d(std::int64_t{list.address} + i));
    return slots;
}

// The slots to list: every variable, or those matching the name fields in their order.
int select_variables(std::vector<int>& numeric, std::vector<int>& texts) {
    const int nfld = parseinputline.nfld;
    if (nfld < 2) {
        for (int i = 1; i <= numeric_variables.varmax; ++i)
            if (numeric_entry(i).name_length != 0) numeric.push_back(i);
        for (int k = 1; k <= text_variables.tvarnum; ++k) texts.push_back(k);
        return 0;
    }
    // The 16 here matches the number of 4-byte entries requested for each list just below; the two
    // must be changed together.
    SlotList num{0, 0, 16};
    SlotList txt{0, 0, 16};
    if (get_temp_space(num.address, 16, 4) != 0 || get_temp_space(txt.address, 16, 4) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    // Both lists are handed on from field to field, so they collect the matches of the whole line.
    for (int i = 2; i <= nfld && i <= max_fields; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const int length = std::clamp(parseinputline.lenst[k], 0, field_width);
        if (get_wild(std::span<char>(parseinputline.strings[k].data(), static_cast<std::size_t>(length)), num, txt,
                     routine) != 0)
            return 1;
    }
    // Copied into ordinary vectors, so the listing no longer depends on the temporary pool arrays.
    numeric = slots_of(num);
    texts = slots_of(txt);
    return 0;
}

}  // namespace

int show() {
    const Selection s = read_qualifiers();
    std::vector<int> numeric;
    std::vector<int> texts;
    if (select_variables(numeric, texts) != 0) {
        // An early exit has to release the temporary space itself, as it does not reach the call
        // at the end.
        delete_temp_space();
        return 0;
    }
    const Widths w = measure(numeric, texts);
    bool listed = false;
    const bool all = s.all_kinds();
    if (all || s.scalars) list_scalars(numeric, w, s, listed);
    if (all || s.vectors) list_vectors(numeric, w, listed);
    if (all || s.matrices) list_matrices(numeric, w, listed);
    if (all || s.text) list_texts(texts, w, listed);
    // Covers both an empty selection and one whose variables were left out by kind or status.
    if (!listed) {
        dash_line();
        rite("No variables found");
        dash_line();
    }
    delete_temp_space();
    return 0;
}
