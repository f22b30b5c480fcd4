// LIST and LIST\MATRIX: vectors side by side in columns with a running counter and an
// optional page pause, and a matrix row by row in a fixed or a user's format. Called by
// LIST's front end; pause2 is the page pause.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/datafile_commands.h"
#include "datafiles/list_pause.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/read_key.h"
#include "interp/script_state.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "platform/interrupt.h"
#include "store/evaluate.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace {

// Builds one of two printed listings, vectors side by side or a matrix row by row, and writes each
// line with rite. For vectors, the qualifiers and names are read first, then the range, then the
// echo line is recorded, and only then are rows printed, so a refused command leaves no echo. What
// is listed is held as an address into the pool plus a length, and elements are fetched one at a
// time with r8d. Both listings look at the Ctrl-C flag before each row. pause2 is shared with
// other listings and puts the terminal back after its key.
constexpr std::string_view routine = "LIST";
constexpr std::string_view routine_matrix = "LIST\\MATRIX";
// Names can stand only in fields 1 to 5; a range after five names starts in field 6.
constexpr int max_listed = 5;
// Counts data rows only. The header is repeated after this many rows even when paging is off.
constexpr int rows_per_page = 25;
// Names, values and the blanks under a finished vector all take this width, which keeps the
// columns in line.
constexpr std::size_t column_width = 15;
// Longest line handed to the formatter. The fixed format puts at most 10 items of 13 characters,
// 130 in all, on a line, so it fits.
constexpr std::size_t matrix_line = 132;

int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

// One column of the listing. data is a pool address and not a copy: element i, counted from 1, is
// at data + i.
struct Listed {
    std::string name;
    std::int32_t data = 0;
    int length = 0;
};

// One set of options serves the whole command. Qualifiers on the command word and on each name
// field write to it in turn, so the last one typed wins.
struct ListOptions {
    bool page = false;
    bool counter = true;
    std::string echo_qualifiers;  // "\Q" for each recognised qualifier, as typed
};

// Cuts as well as pads: a name of 20 characters keeps its first 15 in a column heading.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The position of each word is its case number in list_qualifiers, so the two must change
// together.
constexpr std::array<std::string_view, 4> list_field_qualifiers{"PAGE", "NOPAGE", "COUNTER", "NOCOUNTER"};
const QualifierRegistration list_field_qualifiers_registered{"LIST", list_field_qualifiers};

// The qualifiers of one field: PAGE, NOPAGE, COUNTER, NOCOUNTER (a leading "-" negates);
// MATRIX is the front end's; anything else is warned about and ignored.
void list_qualifiers(int field, ListOptions& o) {
    // Field 0 is the command word itself; the fields from 1 on carry the vector names.
    for (int j = 0; j < dispcmd::qualifier_count(field); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(field, j);
        const int k = dispcmd::match_keyword(q.bare, list_field_qualifiers);
        const bool on = !q.negated;
        switch (k) {
            case 0: o.page = on; break;
            case 1: o.page = !on; break;
            case 2: o.counter = on; break;
            case 3: o.counter = !on; break;
            default:
                // Passed over without a warning and without an echo. An empty qualifier is not
                // taken for MATRIX and gets the warning.
                if (!q.bare.empty() && dispcmd::leading_part_of(q.bare, "MATRIX")) continue;
                warning_message(routine, "unknown qualifier: " + q.typed);
                continue;
        }
        // Reached only by the four known words, because both ways through default continue the
        // loop.
        o.echo_qualifiers += '\\' + q.typed;
    }
}

// Meant for anything but a vector: every number other than 2 and 3 is called a scalar, so callers
// rule out 1 first.
const char* kind_word(int ndim) { return ndim == 2 ? " is a matrix" : ndim == 3 ? " is a tensor" : " is a scalar"; }

// Evaluates text as get_variable does, except that a plainly named vector is listed from its
// own data, not from a copy: the listing begins at once, without memory the size of the vector.
int fetch_listed(const std::string& text, int& ndim, double& value, std::int32_t& address, int& n) {
    if (plain_vector_data(text, address, n)) {
        ndim = 1;
        return 0;
    }
    int n2 = 0, n3 = 0;
    return get_variable(text, ndim, value, address, n, n2, n3);
}

// Asks for the one vector to list. 0 with it, 1 when the reply is empty.
int ask_vector(Listed& v) {
    // A reply that cannot be evaluated or is not a vector brings the question back; only an empty
    // reply or a failed read ends the loop without a vector.
    for (;;) {
        std::string reply;
        if (!read_answer("vector to list", reply) || reply.find_first_not_of(' ') == std::string::npos) return 1;
        int ndim = 0, n1 = 0;
        double value = 0.0;
        std::int32_t address = 0;
        if (fetch_listed(reply, ndim, value, address, n1) != 0) continue;
        if (ndim != 1) {
            error_message(routine, reply + kind_word(ndim));
            continue;
        }
        v = {upper(reply), address, n1};
        return 0;
    }
}

// A range field: a number or a scalar expression. False when it is neither (or absent).
bool range_value(int field, double& value, std::string& echo) {
    // The echo grows only when the field is accepted, so the recorded line holds just the range
    // values that were used.
    const int type = dispcmd::field_type(field);
    if (type == field_number) {
        value = parseinputline.reals[static_cast<std::size_t>(field)];
        // Echoes the whole number that the listing works with, not the real as typed.
        echo += ' ' + integer_to_char(saturated_int(value));
        return true;
    }
    if (type != field_text) return false;
    const std::string text = dispcmd::typed_field(field);
    int ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    std::int32_t address = 0;
    // An expression that evaluates to a vector or matrix is refused here just like one that fails.
    if (get_variable(text, ndim, value, address, n1, n2, n3) != 0 || ndim != 0) return false;
    echo += ' ' + text;
    return true;
}

// The heading is d + 2 characters wide: d = 3 gives " #   " and d = 4 gives "  #   ". A row has d
// characters of counter and one blank, then a value whose first character is its sign, so the name
// starts above the first character after the sign.
std::string counter_heading(int d) {
    if (d == 1) return "#  ";
    if (d == 2) return " #  ";
    std::string h(static_cast<std::size_t>(d / 2), ' ');
    h += '#';
    h.append(static_cast<std::size_t>(d % 2 == 0 ? d / 2 - 1 : d / 2), ' ');
    return h + "  ";
}

// A plus sign becomes a blank so that positive and negative numbers still line up.
std::string value_text(double v) {
    std::string text = real8_to_char(v, true);
    if (!text.empty() && text[0] == '+') text[0] = ' ';
    return padded(text, column_width);
}

void print_header(const std::string& header) {
    rite(header);
    rite(std::string(header.size(), '-'));
}

}  // namespace

// A message of blanks only counts as no message and gives the standard prompt.
void pause2(std::string_view message, int& key) {
    const bool blank = message.find_first_not_of(' ') == std::string_view::npos;
    const std::string prompt = blank ? std::string(" Pausing...") : " " + std::string(message);
    if (plotmonitor.imonitor > 0) transparent_mode(0);
    char altkey = ' ';
    const char c = read_key("KEYPAD PROMPT", prompt, altkey, 0);
    // Taken before the RESET call, which goes through read_key again and could change the flag.
    const bool ended = read_key_ioctl.end_of_input;
    (void)read_key("RESET", "", altkey, 0);
    (void)recio::write_list(recio::kStdout, {});
    // The cast keeps codes above 127 positive where char is signed.
    key = ended ? 'Q' : static_cast<unsigned char>(c);
}

int list_vectors() {
    ListOptions options;
    list_qualifiers(0, options);
    std::vector<Listed> listed;
    std::string names;
    int f = 1;
    // With 8 fields in all this is min(8, 6) = 6, so fields 1 to 5 are tried as names.
    const int last_name = std::min(parseinputline.nfld, max_listed + 1);
    for (; f < last_name; ++f) {
        // f stays on the field that ended the names, and the range is read from there.
        if (dispcmd::field_type(f) == field_number) break;
        const std::string text = dispcmd::typed_field(f);
        // Applied before the field is evaluated, so qualifiers on a name that is then skipped, or
        // on a scalar that starts the range, still count.
        list_qualifiers(f, options);
        int ndim = 0, n1 = 0;
        double value = 0.0;
        std::int32_t address = 0;
        // One bad name does not stop the command; the vectors that could be fetched are still
        // listed.
        if (fetch_listed(text, ndim, value, address, n1) != 0) continue;
        // A scalar is the start of the range; range_value evaluates the same field again.
        if (ndim == 0) break;
        if (ndim != 1) {
            warning_message(routine, text + kind_word(ndim));
            continue;
        }
        listed.push_back({upper(text), address, n1});
        names += ' ' + text;
    }
    if (listed.empty()) {
        // Without someone to answer a prompt the command fails instead of asking. Otherwise f is
        // left where it was, so LIST 2 10 asks for a vector and then lists its elements 2 to 10.
        if (miscellaneous.nunit > 1 || miscellaneous.batch_mode || miscellaneous.no_prompt)
            return fail(routine, "no vectors entered");
        Listed v;
        if (ask_vector(v) != 0) return 1;
        // Must come before the move below, which takes the name out of v.
        names += ' ' + v.name;
        listed.push_back(std::move(v));
    }
    int longest = 0;
    for (const Listed& v : listed) longest = std::max(longest, v.length);
    std::string range_echo;
    // Without a range every element of the longest vector is listed, in steps of 1.
    double r1 = 1.0, r2 = longest, r3 = 1.0;
    // The && stops at the first missing value, so an end is read only after a start and an
    // increment only after an end.
    if (range_value(f, r1, range_echo) && range_value(f + 1, r2, range_echo)) (void)range_value(f + 2, r3, range_echo);
    // Both ends are brought into 1 to longest: with 10 elements, 0 to 50 becomes 1 to 10. The
    // inner max keeps the bounds valid when all vectors are empty; one row of blanks is then
    // printed.
    const std::int64_t n1 = std::clamp<std::int64_t>(saturated_int(r1), 1, std::max(longest, 1));
    const std::int64_t n2 = std::clamp<std::int64_t>(saturated_int(r2), 1, std::max(longest, 1));
    const std::int64_t n3 = saturated_int(r3);
    // Has to come before the division by n3 that counts the rows.
    if (n3 == 0) return fail(routine, "zero increment not allowed");
    dispcmd::record_echo_line("LIST" + options.echo_qualifiers + names + range_echo);

    // Number of decimal digits in n2: for 250 the logarithm is 2.39, cut to 2, plus 1 gives 3. The
    // clamp above keeps n2 at 1 or more, so the logarithm is defined.
    const int d = static_cast<int>(std::log10(static_cast<double>(n2))) + 1;
    std::string header = options.counter ? counter_heading(d) : std::string(" ");
    header += padded(listed[0].name, column_width);
    for (std::size_t k = 1; k < listed.size(); ++k) header += ' ' + padded(listed[k].name, column_width);
    print_header(header);
    // Worked out ahead as for a counted loop: 1 to 10 by 4 gives 13 / 4 = 3 rows (1, 5, 9), and 10
    // to 1 by -3 gives -12 / -3 = 4 rows (10, 7, 4, 1). When the step leads away from the end the
    // result is zero or less and nothing is printed.
    const std::int64_t rows = (n2 - n1 + n3) / n3;
    for (std::int64_t r = 0; r < rows && ctrlc.ctrlc_called == 0; ++r) {
        const std::int64_t i = n1 + r * n3;
        std::string line;
        // Counts the printed rows, not the elements: in a listing from 5 on, the first row is
        // numbered 1.
        if (options.counter) line = padded(std::to_string(r + 1).substr(0, static_cast<std::size_t>(d)), static_cast<std::size_t>(d)) + ' ';
        for (std::size_t k = 0; k < listed.size(); ++k) {
            if (k > 0) line += ' ';
            // A vector that has run out leaves a full column of blanks, so those to its right stay
            // in place.
            line += i <= listed[k].length ? value_text(r8d(std::int64_t{listed[k].data} + i)) : std::string(column_width, ' ');
        }
        rite(line);
        if ((r + 1) % rows_per_page != 0) continue;
        if (options.page) {
            rite(" ");
            int key = 0;
            pause2("Type any key to continue, Q to quit ...", key);
            if (key == 'Q' || key == 'q') break;
        }
        // Not after the last row: 50 rows repeat the header once, after row 25.
        if (r + 1 < rows) print_header(header);
    }
    return 0;
}

// The positions are the case numbers in list_matrix. MATRIX changes nothing there but is accepted
// and echoed.
constexpr std::array<std::string_view, 3> list_matrix_qualifiers{"MATRIX", "FORMAT", "NOFORMAT"};
const QualifierRegistration list_matrix_qualifiers_registered{"LIST", list_matrix_qualifiers};

int list_matrix() {
    bool use_format = false;
    std::string echo_qualifiers;
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        switch (dispcmd::match_keyword(q.bare, list_matrix_qualifiers)) {
            case 0: break;
            case 1: use_format = !q.negated; break;
            case 2: use_format = q.negated; break;
            default: warning_message(routine_matrix, "unknown qualifier: " + q.typed); continue;
        }
        echo_qualifiers += '\\' + q.typed;
    }
    ParseInputLine& p = parseinputline;
    // With no name typed, field 1 is emptied so that nothing left in it can be taken for a matrix
    // name; get_matrix then sees an empty field.
    if (p.nfld < 2) {
        p.itype[1] = field_empty;
        p.lenst[1] = 0;
        p.strings[1].clear();
    }
    std::int32_t data = 0;
    int nrow = 0, ncol = 0;
    // A plainly named matrix is listed from its own data, not from a copy.
    if ((p.itype[1] != field_text || !plain_matrix_data(dispcmd::typed_field(1), data, nrow, ncol)) &&
        get_matrix(p.strings[1], p.lenst[1], p.itype[1], routine_matrix, "matrix to list", data, nrow, ncol) != 0)
        return 1;
    std::string echo = "LIST" + echo_qualifiers + ' ' + dispcmd::typed_field(1);
    std::string format;
    if (use_format) {
        // Checked only when FORMAT is in force; otherwise a second field is not looked at.
        if (dispcmd::field_type(2) != field_text) return fail(routine_matrix, "expecting format");
        const std::string typed = dispcmd::typed_field(2);
        int length = 0;
        if (get_text_variable(typed, -static_cast<int>(typed.size()), format, length) != 0) return 1;
        // The clamp means the reported length can only shorten the text, never stretch it or go
        // below zero.
        format.resize(static_cast<std::size_t>(std::clamp<int>(length, 0, static_cast<int>(format.size()))));
        echo += ' ' + typed;
    }
    dispcmd::record_echo_line(echo);
    rite(" ");
    // The matrix is stored column after column. With 3 rows, element (2,3) is at data + 2 * 3 + 2
    // = data + 8. The sum is formed in 64 bits so that a large matrix cannot overflow it.
    const auto at = [&](int r, int c) { return r8d(std::int64_t{data} + std::int64_t{c - 1} * nrow + r); };
    // A width of 80 gives 79 / 13 = 6 values a line. The limit of 10 matches the repeat count in
    // the fixed format, and at least one value is printed however narrow the screen.
    const int per_line = std::clamp((miscellaneous.iwidth - 1) / 13, 1, 10);
    std::vector<recio::OutItem> items;
    for (int r = 1; r <= nrow && ctrlc.ctrlc_called == 0; ++r) {
        std::string text, error;
        if (!use_format) {
            // A long row goes on over several lines: 14 columns at 6 a line come out as 6, 6 and
            // 2.
            for (int c0 = 1; c0 <= ncol; c0 += per_line) {
                items.clear();
                for (int c = c0; c < c0 + per_line && c <= ncol; ++c) items.emplace_back(at(r, c));
                if (recio::format_to_text("(1P,10D13.4)", items, matrix_line, text, error) != 0)
                    return fail(routine_matrix, "during writing");
                rite(padded(text, items.size() * 13));
            }
            continue;
        }
        items.clear();
        // A user's format gets the whole row at once, and the format decides how it is laid out.
        for (int c = 1; c <= ncol; ++c) items.emplace_back(at(r, c));
        // The text (*) stands for list-directed output and is not handed to the format reader.
        const int status = format == "(*)" ? recio::list_to_text(items, matrix_line, text, error)
                                           : recio::format_to_text(format, items, matrix_line, text, error);
        if (status != 0) return fail(routine_matrix, "during writing");
        // Trailing blanks are dropped; a row that is all blank is still written, as an empty line.
        const std::size_t end = text.find_last_not_of(' ');
        rite(end == std::string::npos ? std::string() : text.substr(0, end + 1));
    }
    return 0;
}
