// INPUT and INPUT\MATRIX: numbers typed line by line become vectors (one element of each per
// line, until a blank line) or a matrix of a given size (one row per line). A line "Ik ..."
// rewrites line k. Nothing is stored until the input ends. Called by INPUT's front end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/datafile_commands.h"
#include "datafiles/terminal_reply.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/interrupt.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Both commands resolve their output names and get temporary arrays first, then loop over prompted
// lines: read_values tries a line as plain numbers, and a line it rejects goes to correction_line.
// The values stay in the arrays addressed by Target::data until put_variable takes them after the
// loop, so an interrupt or failure during entry leaves the output variables as they were. The
// vector form enlarges its arrays as lines arrive, while the matrix form has its size fixed
// beforehand. Correction lines are split into parseinputline, which also holds the parsed command,
// so names and sizes are taken from it before the loop.
constexpr std::string_view routine = "INPUT";
constexpr std::string_view routine_matrix = "INPUT\\MATRIX";
constexpr int max_vectors = 8;
// Elements a vector's array starts with, and also the number added whenever it is full.
constexpr int growth = 10;

// One output variable as get_output_variable resolved it; ngroups and the specs are carried
// unchanged to put_variable. Element i, counted from 1, lies at r8d(data + i).
struct Target {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
    std::int32_t data = 0;  // temporary array of the entered values
};

// Returns 1, the commands' failure result, so that a caller can report and leave in one statement.
int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

// " (" + number in four columns + ") >> ", or the same with "row " for a matrix.
std::string prompt_text(std::string_view head, int number) {
    std::string text, error;
    // Head " (" with number 7 gives " (   7) >> "; if formatting fails the number is dropped and
    // the prompt is " () >> ".
    if (recio::format_to_text("(A,I4,A)", {head, number, std::string_view(") >> ")}, 80, text, error) != 0)
        return std::string(head) + ") >> ";
    return text;
}

// Strips trailing blanks only; a line of nothing but blanks becomes empty, which is what ends the
// vector input.
std::string trimmed(const std::string& line) {
    const std::size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// Reads the first n values of line, list-directed, each starting at 0. True when all came.
bool read_values(const std::string& line, std::vector<double>& out) {
    std::vector<recio::InItem> items;
    // The callers reuse out for each line, so it is cleared here: an item the reader leaves
    // untouched is then 0, not the preceding line's value. The items point into out, which must
    // not be resized before the read.
    for (double& v : out) {
        v = 0.0;
        items.emplace_back(&v);
    }
    std::string error;
    return recio::list_from_text(line, items, error) == recio::Read::Ok;
}

// A line that is not n values: the notice of the correction line, or the correction itself
// (set(k, j, value) writes value j of line k). With check_interrupt the interrupt flag is
// tested before the notice and after a correction. 0 to go on, 1 when the parser failed,
// 2 when interrupted.
template <typename Setter>
int correction_line(const std::string& line, int n, int current, bool check_interrupt, Setter set) {
    const ParsedLineKeeper keep;
    // One field more than the values is asked for, to hold the leading "Ik". The split overwrites
    // parseinputline, so keep has to exist before it.
    if (split_reply(line, std::min(n + 1, max_fields)) != 0) return 1;
    const ParseInputLine& p = parseinputline;
    const bool interrupted = check_interrupt && ctrlc.ctrlc_called != 0;
    // With n = 2 a correction such as "I3 5 6" has three fields; fewer than n + 1 cannot be one.
    if (p.nfld < n + 1) {
        if (interrupted) return 2;
        rite("*** insufficient values entered");
        return 0;
    }
    // The clamp keeps a negative length from turning into a huge unsigned count.
    const std::string first(p.strings[0].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[0], 0, field_width))));
    double number = 0.0;
    if (p.itype[0] != field_text || first.empty() || (first[0] != 'I' && first[0] != 'i') ||
        ch_real8(std::string_view(first).substr(1), number) != 0)
        return 0;
    const int k = saturated_int(number);
    // k may go up to current + 1, the line being prompted for, because both callers have room for
    // that one before they prompt. With current = 2, I1 to I3 are accepted and I4 is refused.
    if (k < 0) rite("*** index number < 0");
    else if (k == 0) rite("*** index number = 0");
    else if (k > current + 1) rite("*** index number > current index");
    else {
        // Field 0 is the "Ik" itself, so value j sits at index j of reals.
        for (int j = 1; j <= n; ++j) set(k, j, p.reals[static_cast<std::size_t>(j)]);
        if (check_interrupt && ctrlc.ctrlc_called != 0) return 2;
    }
    return 0;
}

int parse_target(int field, std::string_view where, Target& t) {
    int index = 0, ier = 0;
    get_output_variable(dispcmd::typed_field(field), index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
    if (ier != 0) {
        get_variable_error(where, ier);
        return 1;
    }
    // The resolved name comes back through the shared getvariableerror, so it is copied out before
    // another lookup can replace it.
    t.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(std::clamp(getvariableerror.lng, 0, 32))));
    return 0;
}

// The caller supplies both endings: n = 1 gives "Enter 1 number, ...", n = 3 gives "Enter 3
// numbers, ...".
void announce(int n, std::string_view tail_one, std::string_view tail_many) {
    rite("Enter " + integer_to_char(n) + std::string(n == 1 ? tail_one : tail_many));
}

}  // namespace

int input_vector() {
    std::string history = "INPUT";
    std::vector<Target> targets;
    // Field 0 is the command, so names are fields 1 to last - 1: nfld = 3 gives two vectors, and
    // the cap of 9 gives at most eight.
    const int last = std::min(parseinputline.nfld, max_vectors + 1);
    for (int f = 1; f < last; ++f) {
        if (dispcmd::field_type(f) != field_text)
            return fail(routine, "parameter " + integer_to_char(f + 1) + " is an invalid vector name");
        Target t;
        if (parse_target(f, routine, t) != 0) return 1;
        history += ' ' + dispcmd::typed_field(f);
        if (get_temp_space(t.data, growth, 8) != 0) return fail(routine, "creating dynamic array space");
        targets.push_back(std::move(t));
    }
    const int n = static_cast<int>(targets.size());
    // Naming no vectors draws a warning but counts as success.
    if (n == 0) {
        warning_message(routine, "no vector names entered");
        return 0;
    }
    announce(n, " number, ( blank line ends )", " numbers, ( blank line ends )");
    int nn = 0;
    std::int64_t capacity = growth;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (;;) {
        // Space is made before the prompt, so element nn + 1 exists both for a new line and for a
        // correction of that index. At nn = 10 the arrays go from 10 to 20 elements.
        if (nn == capacity) {
            for (Target& t : targets)
                if (get_more_space(t.data, capacity, capacity + growth, 8) != 0)
                    return fail(routine, "creating dynamic array space");
            capacity += growth;
        }
        const std::string prompt = prompt_text(" (", nn + 1);
        std::string line;
        const ReplyStatus got = prompt_and_read(prompt, line);
        // An interrupt discards everything entered, whereas the end of input below keeps it, just
        // as a blank line does.
        if (got == ReplyStatus::Interrupted) return 0;
        if (got == ReplyStatus::Ended) break;
        line = trimmed(line);
        if (line.empty()) break;
        // Comes after the blank test, so the line that ends the input is not journaled.
        journal_record(prompt + line);
        if (read_values(line, values)) {
            if (ctrlc.ctrlc_called != 0) return 0;
            // nn is raised before storing because elements count from 1: the first line goes to
            // data + 1 of each vector.
            ++nn;
            for (int j = 0; j < n; ++j) r8d(std::int64_t{targets[static_cast<std::size_t>(j)].data} + nn) = values[static_cast<std::size_t>(j)];
            continue;
        }
        // Looks up the address at each call rather than keeping a pointer, since get_more_space is
        // handed t.data when the arrays grow.
        const auto set = [&](int k, int j, double v) { r8d(std::int64_t{targets[static_cast<std::size_t>(j - 1)].data} + k) = v; };
        // With check_interrupt false the result is 0 or 1, so there is no interrupted case to
        // handle.
        if (correction_line(line, n, nn, false, set) == 1) return 1;
    }
    if (nn == 0) {
        warning_message(routine, "no numbers were input, no vectors will be made");
        return 0;
    }
    // All vectors get the same length nn. A failure ends the loop, but the targets before it have
    // already gone through put_variable.
    for (const Target& t : targets)
        if (put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, kind_vector, 0.0, t.data, nn, 0, 0, history,
                         routine) != 0)
            return 1;
    // Reached only after every vector was stored, so a failed or abandoned input leaves no line
    // here.
    write_stack_line(history);
    return 0;
}

int input_matrix() {
    std::string history = "INPUT\\MATRIX";
    if (dispcmd::field_type(1) != field_text) return fail(routine_matrix, "expecting output matrix name");
    Target t;
    if (parse_target(1, routine_matrix, t) != 0) return 1;
    history += ' ' + dispcmd::typed_field(1);
    double rows = 0.0, cols = 0.0;
    if (dispcmd::fetch_scalar(2, routine_matrix, "number of rows", rows) != 0) return 1;
    // Zero and negative sizes are refused before they reach the allocation or the index
    // arithmetic; the same holds for nc.
    const int nr = saturated_int(rows);
    if (nr < 0) return fail(routine_matrix, "number of rows < 0");
    if (nr == 0) return fail(routine_matrix, "number of rows = 0");
    history += ' ' + dispcmd::typed_field(2);
    if (dispcmd::fetch_scalar(3, routine_matrix, "number of columns", cols) != 0) return 1;
    const int nc = saturated_int(cols);
    if (nc < 0) return fail(routine_matrix, "number of columns < 0");
    if (nc == 0) return fail(routine_matrix, "number of columns = 0");
    history += ' ' + dispcmd::typed_field(3);
    announce(nc, " number ", " numbers ");
    // Column by column, counted from 1: with nr = 3, row 2 of column 2 is at data + 5. The capture
    // is by reference, so the address assigned by the allocation below is the one used.
    const auto at = [&](int r, int c) -> double& { return r8d(std::int64_t{t.data} + std::int64_t{c - 1} * nr + r); };
    // The product is formed in 64 bits, so two large int sizes do not overflow.
    if (get_temp_space(t.data, std::int64_t{nr} * nc, 8) != 0) return fail(routine_matrix, "allocating dynamic array space");
    std::vector<double> row(static_cast<std::size_t>(nc));
    int nn = 0;
    // The row count ends this loop, not a blank line; a blank line is journaled and tried like any
    // other.
    while (nn < nr) {
        if (ctrlc.ctrlc_called != 0) return 0;
        const std::string prompt = prompt_text(" (row ", nn + 1);
        std::string line;
        const ReplyStatus got = prompt_and_read(prompt, line);
        if (got == ReplyStatus::Interrupted) return 0;
        if (got == ReplyStatus::Ended) break;
        line = trimmed(line);
        journal_record(prompt + line);
        if (read_values(line, row)) {
            ++nn;
            for (int c = 1; c <= nc; ++c) at(nn, c) = row[static_cast<std::size_t>(c - 1)];
            continue;
        }
        const auto set = [&](int k, int c, double v) { at(k, c) = v; };
        // Here the interrupt flag is tested inside as well: 2 abandons the matrix with result 0,
        // as an interrupt at the prompt does.
        const int status = correction_line(line, nc, nn, true, set);
        if (status == 1) return 1;
        if (status == 2) return 0;
    }
    if (nn == 0) {
        warning_message(routine_matrix, "no numbers were input, no matrix will be made");
        return 0;
    }
    // Unlike the vectors, a partial matrix is not stored: 2 rows of 3 followed by the end of input
    // give this warning and result 0.
    if (nn < nr) {
        warning_message(routine_matrix, "less than the specified rows were entered, no matrix will be made");
        return 0;
    }
    if (put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, kind_matrix, 0.0, t.data, nr, nc, 0, history,
                     routine_matrix) != 0)
        return 1;
    write_stack_line(history);
    return 0;
}
