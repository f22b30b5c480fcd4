// The WRITE command: vectors side by side, a matrix row by row, scalars on one line or one
// text, list-directed, with a user format or as unformatted records of 8-byte reals.
// Everything that can fail on the user's side (names, kinds, the format) is settled before
// the file is opened, so a mistyped name never empties a file. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/datafile_commands.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "platform/record_file.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"

namespace {

constexpr std::string_view routine = "WRITE";
constexpr std::size_t max_write_variables = 50;
// NEWFILE gives up after this many derived names that all exist.
constexpr int max_new_names = 100000;

enum class Mode { Vectors, Scalars, Matrix, Text };

struct WriteVariable {
    std::string text;       // as typed or answered
    int kind = 0;           // 0 scalar, 1 vector, 2 matrix
    double value = 0;       // a scalar's value
    std::int32_t addr = 0;  // pool address of an array's data
    int nrow = 0;           // a vector's length, a matrix's rows
    int ncol = 0;           // a matrix's columns
    std::size_t id = 0;     // first variable with the same text
};

struct WriteCommand {
    bool scalars = false, matrix = false, text = false;
    bool wappend = false, newfile = false, frmtin = false, binary = false;
    std::string echo = "WRITE";
    std::string fname;
    std::string frmat;
    recio::FormatProgram program;
    std::vector<WriteVariable> vars;
    std::string line;  // the text of TEXT mode
    int unit = -1;
    std::string lines;  // formatted lines not yet written, each with its line end

    Mode mode() const {
        if (text) return Mode::Text;
        if (matrix) return Mode::Matrix;
        if (scalars) return Mode::Scalars;
        return Mode::Vectors;
    }
};

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

bool cannot_prompt() { return miscellaneous.batch_mode || miscellaneous.no_prompt; }

bool is_text_field(int f) { return dispcmd::field_type(f) == field_text; }

// A missing field: the error in batch or no-prompt mode, else one prompt. 0 with the
// answer; 1 after the error, or quietly for an empty answer or the end of input.
int ask(std::string_view batch_error, std::string_view what, std::string& answer) {
    if (cannot_prompt()) return fail(batch_error);
    if (!read_answer(what, answer)) return 1;
    return answer.empty() ? 1 : 0;
}

constexpr std::array<std::string_view, 9> write_qualifiers{
    "SCALARS", "MATRIX", "TEXT", "APPEND", "NOAPPEND", "NEWFILE", "NONEWFILE", "FORMAT", "NOFORMAT"};
const QualifierRegistration write_qualifiers_registered{"WRITE", write_qualifiers};

void read_qualifiers(WriteCommand& w) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const int k = dispcmd::match_keyword(q.bare, write_qualifiers);
        const bool on = !q.negated;
        switch (k) {
        case 0: w.scalars = on; if (on) w.matrix = w.text = false; break;
        case 1: w.matrix = on; if (on) w.scalars = w.text = false; break;
        case 2: w.text = on; if (on) w.matrix = w.scalars = false; break;
        case 3: w.wappend = on; break;
        case 4: w.wappend = !on; break;
        case 5: w.newfile = on; break;
        case 6: w.newfile = !on; break;
        case 7: w.frmtin = on; break;
        case 8: w.frmtin = !on; break;
        default:
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        w.echo += '\\' + q.typed;
    }
}

// Field f as a text (typed, or asked for when it is not a text field). 0, or 1 as ask.
int field_or_answer(int f, std::string_view batch_error, std::string_view what, std::string& typed) {
    if (is_text_field(f)) {
        typed = dispcmd::typed_field(f);
        return 0;
    }
    return ask(batch_error, what, typed);
}

int file_name(WriteCommand& w) {
    std::string typed;
    if (field_or_answer(1, "expecting a file name", "filename", typed) != 0) return 1;
    w.echo += ' ' + typed;
    int length = 0;
    return get_text_variable(typed, -static_cast<int>(typed.size()), w.fname, length);
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A format whose inner part is a leading part of BINARY or 4BINARY asks for unformatted
// records; an empty inner part ("()", or a bare two-character format) is an ordinary format.
bool binary_format(std::string_view frmat) {
    if (frmat.size() < 3) return false;
    const std::string inner = upper(std::string(frmat.substr(1, frmat.size() - 2)));
    return dispcmd::leading_part_of(inner, "BINARY") || dispcmd::leading_part_of(inner, "4BINARY");
}

// Field 3 with FORMAT: the format text, checked once here.
int format_field(WriteCommand& w, bool allow_binary) {
    std::string typed;
    if (field_or_answer(2, "expecting format", "format", typed) != 0) return 1;
    w.echo += ' ' + typed;
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), w.frmat, length) != 0) return 1;
    while (!w.frmat.empty() && w.frmat.back() == ' ') w.frmat.pop_back();
    if (allow_binary && binary_format(w.frmat)) {
        w.binary = true;
        return 0;
    }
    std::string error;
    if (recio::parse_format("(" + w.frmat + ")", w.program, error) != 0) return fail(error);
    return 0;
}

int text_to_write(WriteCommand& w) {
    const int f = w.frmtin ? 3 : 2;
    std::string typed;
    if (field_or_answer(f, "expecting text to write", "text", typed) != 0) return 1;
    w.echo += ' ' + typed;
    int length = 0;
    if (get_text_variable(typed, static_cast<int>(typed.size()), w.line, length) != 0) return 1;
    w.line.resize(static_cast<std::size_t>(std::max(0, length)));
    return 0;
}

// Evaluates one variable text and checks its kind against the mode. 0, or 1 after a report.
int evaluate(const WriteCommand& w, const std::string& text, WriteVariable& v) {
    v.text = text;
    int n3 = 0;
    if (get_variable(text, v.kind, v.value, v.addr, v.nrow, v.ncol, n3) != 0) return 1;
    const Mode mode = w.mode();
    if (v.kind == 3) return fail(text + " is a tensor");
    if (v.kind == 1 && mode != Mode::Vectors) return fail(text + " is a vector");
    if (v.kind == 2 && mode != Mode::Matrix) return fail(text + " is a matrix");
    if (v.kind == 0 && mode != Mode::Scalars) return fail(text + " is a scalar");
    return 0;
}

void add_variable(WriteCommand& w, WriteVariable v) {
    v.id = w.vars.size();
    for (const WriteVariable& other : w.vars) {
        if (other.text == v.text) {
            v.id = other.id;
            break;
        }
    }
    w.echo += ' ' + v.text;
    w.vars.push_back(std::move(v));
}

int variables(WriteCommand& w, int first) {
    const int nfld = parseinputline.nfld;
    for (int f = first; f < nfld && w.vars.size() < max_write_variables; ++f) {
        if (!is_text_field(f) && cannot_prompt())
            return fail("expecting variable in parameter field " + std::to_string(f + 1));
        WriteVariable v;
        if (evaluate(w, dispcmd::typed_field(f), v) != 0) return 1;
        add_variable(w, std::move(v));
    }
    if (!w.vars.empty()) return 0;
    if (cannot_prompt()) return fail("no variables entered");
    while (w.vars.size() < max_write_variables) {
        std::string answer;
        if (ask("", "variable", answer) != 0) break;
        WriteVariable v;
        if (evaluate(w, answer, v) == 0) add_variable(w, std::move(v));
    }
    return w.vars.empty() ? 1 : 0;
}

// NEWFILE beside an existing file: the first of name.new, name.new0, name.new1 ... that can
// be created afresh; a name made meanwhile by someone else moves on to the next.
int open_new_name(WriteCommand& w, recio::Form form) {
    for (int k = -1; k < max_new_names; ++k) {
        const std::string name = w.fname + ".new" + (k < 0 ? std::string() : std::to_string(k));
        if (recio::file_exists(name)) continue;
        errno = 0;
        if (recio::open_unit(w.unit, name, recio::Status::New, form) == 0) {
            warning_message("WRITE\\NEWFILE", w.fname + " exists, creating " + name);
            w.fname = name;
            return 0;
        }
        if (errno != EEXIST) break;
    }
    return fail("unable to open file " + w.fname);
}

int open_file(WriteCommand& w) {
    w.unit = recio::find_unit();
    if (w.unit < 0) return fail("unable to open file " + w.fname);
    const recio::Form form = w.binary ? recio::Form::Unformatted : recio::Form::Formatted;
    if (!w.wappend && w.newfile && recio::file_exists(w.fname)) return open_new_name(w, form);
    const recio::Status status = w.wappend ? recio::Status::Append : recio::Status::Unknown;
    if (recio::open_unit(w.unit, w.fname, status, form) != 0) {
        w.unit = -1;
        return fail("unable to open file " + w.fname);
    }
    return 0;
}

int write_error(const WriteCommand& w) { return fail("error writing to " + w.fname); }

// The file refused a write (a full disk, a file-size limit): the system's reason, and what
// the file holds, since what was written before stays (its last line perhaps cut short).
int write_refused(const WriteCommand& w) {
    put_formsg();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(w.fname, ignored)) return write_error(w);  // a device
    error_message(routine, "error writing to " + w.fname);
    return fail(w.fname + " holds what was written before the failure");
}

// Formatted lines go to the file in blocks of about this many bytes.
constexpr std::size_t lines_block_bytes = std::size_t{256} << 10;

// Writes the lines gathered so far. 0, or 1 after the report.
int flush_lines(WriteCommand& w) {
    if (w.lines.empty()) return 0;
    const std::string_view block = w.lines;
    const int status = recio::write_ended_records(w.unit, std::span<const std::string_view>(&block, 1));
    w.lines.clear();
    return status != 0 ? write_refused(w) : 0;
}

// One line of values, in the file's form.
int write_values(WriteCommand& w, std::span<const double> values) {
    if (w.binary) {
        std::vector<std::byte> record;
        record.reserve(values.size() * sizeof(double));
        for (const double x : values) recio::append_value(record, x);
        return recio::write_unformatted(w.unit, record) != 0 ? write_refused(w) : 0;
    }
    if (!w.frmtin) {
        recio::append_list_record(w.lines, values);
        while (!w.lines.empty() && w.lines.back() == ' ') w.lines.pop_back();
        w.lines.push_back('\n');
    } else {
        std::vector<recio::OutItem> items(values.begin(), values.end());
        std::vector<std::string> records;
        std::string error;
        if (recio::format_output(w.program, items, records, error) != 0) {
            if (flush_lines(w) != 0) return 1;  // the lines before it go to the file first
            error_message(routine, error);
            return write_error(w);
        }
        for (const std::string& record : records) {
            w.lines += record;
            w.lines.push_back('\n');
        }
    }
    return w.lines.size() >= lines_block_bytes ? flush_lines(w) : 0;
}

int write_text(WriteCommand& w) {
    if (!w.frmtin) return recio::write_record(w.unit, w.line) != 0 ? write_refused(w) : 0;
    const recio::OutItem item = std::string_view(w.line);
    std::vector<std::string> records;
    std::string error;
    if (recio::format_output(w.program, std::span<const recio::OutItem>(&item, 1), records, error) != 0) {
        error_message(routine, error);
        return write_error(w);
    }
    for (const std::string& record : records)
        if (recio::write_record(w.unit, record) != 0) return write_refused(w);
    return 0;
}

// Vectors side by side: each field takes the next element of its vector, while it has one.
// 0 done, 1 failed, 2 interrupted.
int write_vectors(WriteCommand& w) {
    std::vector<std::int64_t> mm(w.vars.size(), 0);
    std::vector<double> line;
    for (;;) {
        if (ctrlc.ctrlc_called) return 2;
        line.clear();
        for (const WriteVariable& v : w.vars) {
            const WriteVariable& data = w.vars[v.id];
            const std::int64_t i = ++mm[v.id];
            if (i <= data.nrow) line.push_back(r8d(std::int64_t{data.addr} + i));
        }
        if (line.empty()) return 0;
        if (write_values(w, line) != 0) return 1;
    }
}

int write_matrices(WriteCommand& w) {
    std::vector<double> row;
    for (const WriteVariable& m : w.vars) {
        for (int i = 1; i <= m.nrow; ++i) {
            if (ctrlc.ctrlc_called) return 2;
            row.clear();
            for (int j = 1; j <= m.ncol; ++j) row.push_back(r8d(std::int64_t{m.addr} + std::int64_t{j - 1} * m.nrow + i));
            if (write_values(w, row) != 0) return 1;
        }
    }
    return 0;
}

int write_scalars(WriteCommand& w) {
    std::vector<double> values;
    for (const WriteVariable& v : w.vars) values.push_back(v.value);
    return write_values(w, values);
}

// A format that cannot edit the first line (no data descriptor, an I for a real) would fail
// at its first write: tried on that many values here, before the file is touched.
int try_format(const WriteCommand& w) {
    if (!w.frmtin || w.binary) return 0;
    std::vector<recio::OutItem> items;
    if (w.mode() == Mode::Text) items.emplace_back(std::string_view(w.line));
    const std::size_t n = w.mode() == Mode::Matrix ? static_cast<std::size_t>(w.vars.front().ncol)
                          : w.mode() == Mode::Text ? 0 : w.vars.size();
    items.resize(items.size() + n, recio::OutItem(0.0));
    std::vector<std::string> records;
    std::string error;
    if (recio::format_output(w.program, items, records, error) != 0) return fail(error);
    return 0;
}

// Fields, format and variables, all before the file is touched.
int gather(WriteCommand& w) {
    if (file_name(w) != 0) return 1;
    if (w.mode() == Mode::Text) {
        if (w.frmtin && format_field(w, false) != 0) return 1;
        if (text_to_write(w) != 0) return 1;
        return try_format(w);
    }
    if (w.frmtin && format_field(w, true) != 0) return 1;
    if (variables(w, w.frmtin ? 3 : 2) != 0) return 1;
    return try_format(w);
}

int write_each(WriteCommand& w) {
    switch (w.mode()) {
    case Mode::Text: return write_text(w);
    case Mode::Scalars: return write_scalars(w);
    case Mode::Matrix: return write_matrices(w);
    case Mode::Vectors: break;
    }
    return write_vectors(w);
}

// 0 done, 1 failed, 2 interrupted; the lines made before an interrupt are written.
int write_all(WriteCommand& w) {
    const int status = write_each(w);
    if (status == 1) return 1;
    return flush_lines(w) != 0 ? 1 : status;
}

}  // namespace

int write_orvanda() {
    WriteCommand w;
    read_qualifiers(w);
    if (gather(w) != 0) {
        delete_temp_space();
        return 1;
    }
    if (open_file(w) != 0) {
        delete_temp_space();
        return 1;
    }
    int status = write_all(w);
    // A full disk may refuse the last lines only when they leave the buffer: they go out here.
    if (status != 1 && recio::flush_unit(w.unit) != 0) status = write_refused(w);
    recio::close_unit(w.unit);
    delete_temp_space();
    if (status == 1) return 1;
    if (status == 0) dispcmd::record_echo_line(w.echo);
    return 0;
}
