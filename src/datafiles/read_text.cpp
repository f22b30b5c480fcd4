// READ\TEXT: whole records of a file as text, one record into a text variable or a series
// of records into the elements of a text array; running out of records ends the command
// with a warning, not a failure. Called by READ's front end (read_command.cpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/bindec.h"
#include "datafiles/read_common.h"
#include "datafiles/read_settings.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "platform/record_file.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "platform/interrupt.h"

namespace {

// Copies records of a file into a text variable or into elements of a text array. read_text
// settles the format and opens the file; read_opened checks the target, passes over the leading
// records and takes one pool buffer that serves every record. read_records then alternates
// next_text, which fetches and trims a record, with store, which picks the element and says
// whether the command is finished; skip_to bridges the gaps of a record list. An Ending tells
// read_opened why the reading stopped, and running out of records or an interrupt still gives
// status 0.
constexpr std::string_view routine = "READ\\TEXT";
constexpr std::string_view routine_binary = "READ\\TEXT\\UNFORMATTED";
constexpr int max_prescription_fields = 512;
constexpr std::size_t text_length = 1024;

// Why the reading stopped. Stored is the starting value and remains when the target or the record
// list is used up; EndOfFile also stands for a read error.
enum class Ending { Stored, EndOfFile, Interrupt };

struct TextRead {
    ReadSettings* s = nullptr;
    int unit = -1;
    std::string frmt;
    recio::FormatProgram program;
    std::size_t width = 0;  // the A width of an unformatted record
    std::string name;
    // 0 for a plain name, otherwise an array index is present in spec1; with 2, spec2 is put to
    // use as well.
    int ngroups = 0;
    IndexSpec spec1, spec2;
    std::int32_t bytes = 0;  // pool address of the record's characters
    // Most characters taken from a record, and the size of the buffer at bytes; read_opened
    // replaces it by width for unformatted files.
    std::size_t lrecl = text_length;
    std::int64_t irec = 1;
    int irow = 0;   // elements stored
    int indx = 1;   // position in the record list
    // The record that follows the one just read, or about to be read: first record + 1 at the
    // start.
    std::int64_t last = 2;
    // Cleared once a record has been read, whether or not store keeps it.
    bool flag = true;  // no record read yet
    std::int64_t stored = 0;  // records stored
};

int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

int format_field(TextRead& r) {
    const ReadSettings& s = *r.s;
    if (fetch_format_field(s, routine, routine_binary, r.frmt) != 0) return 1;
    if (!s.binary) {
        std::string error;
        if (recio::parse_format(r.frmt, r.program, error) != 0) return fail(routine, error);
        return 0;
    }
    for (char& c : r.frmt)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The tables are local, because a single An field starts the record and only its length is
    // needed later.
    std::vector<int> kread(max_prescription_fields), iform(max_prescription_fields);
    int nread = 0, maxlen = 0;
    if (bindec(r.frmt, max_prescription_fields, nread, kread, iform, maxlen) != 0) return 1;
    // Exactly one character field is accepted, as each record yields one text.
    if (nread != 1 || iform[0] != binary_a) return fail(routine_binary, "invalid prescription code, expecting An");
    r.width = static_cast<std::size_t>(maxlen);
    return 0;
}

int check_index(int index) {
    if (index < 0) return fail(routine, "text array index < 0");
    if (index == 0) return fail(routine, "text array index = 0");
    return 0;
}

// History, range, format and the target (after the open).
int target(TextRead& r, int target_field) {
    ReadSettings& s = *r.s;
    s.line2 += ' ' + dispcmd::typed_field(1);
    // Unlike the scalar and matrix readers, this one accepts a list of records as well as a first
    // record number.
    if (s.nrng >= 0) s.line2 += '\\' + s.srng;
    if (s.frmtin || s.binary) s.line2 += ' ' + r.frmt;
    if (dispcmd::field_type(target_field) != field_text) return fail(routine, "expecting text variable name");
    int index = 0, ier = 0;
    get_output_text_variable(dispcmd::typed_field(target_field), index, r.ngroups, r.spec1, r.spec2, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    r.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
    // A plain name has no array index to check.
    if (r.ngroups == 0) return 0;
    if (r.spec1.kind == 0) {
        // A single element can hold only one record, so a list of two or more is refused; a list
        // of one passes.
        if (s.nrng >= 2) return fail(routine, "multiple records specified, but text array index is scalar");
        return check_index(r.spec1.index);
    }
    // The whole index list is checked before any record is read, so a bad index cannot stop the
    // command half way. List elements count from 1.
    for (std::int32_t k = 1; k <= r.spec1.count; ++k)
        if (check_index(i4d(std::int64_t{r.spec1.list} + k)) != 0) return 1;
    return 0;
}

void end_of_file_warning(const TextRead& r) {
    warning_message(routine, "end of file reached, record &" + std::to_string(r.irec) + ", file: " + r.s->fname);
}

// Passes over the records before the next one to read. false when the command must end.
bool skip_to(TextRead& r, std::int64_t count, Ending& why) {
    for (std::int64_t i = 0; i < count; ++i) {
        const int status = skip_record(r.unit, r.s->binary);
        if (status == static_cast<int>(recio::Read::EndOfFile)) {
            end_of_file_warning(r);
            why = Ending::EndOfFile;
            return false;
        }
        // A read error ends the command like the end of the file, with a warning and not a
        // failure.
        if (status != 0) {
            warning_message(routine, "reading dummy record &" + std::to_string(r.irec) + ", file: " + r.s->fname);
            why = Ending::EndOfFile;
            return false;
        }
        ++r.irec;
        // irec has already moved on, since the record was passed over completely.
        if (ctrlc.ctrlc_called) {
            why = Ending::Interrupt;
            return false;
        }
    }
    return true;
}

// The next record's text. Read::Ok with text (its significant characters, one blank for an
// empty record).
recio::Read next_text(TextRead& r, std::string& text) {
    recio::Read status = recio::Read::Ok;
    if (r.s->binary) {
        std::vector<std::byte> record;  // a short record is refused before its size is allocated
        status = recio::read_unformatted_prefix(r.unit, r.width, record);
        text.assign(reinterpret_cast<const char*>(record.data()), record.size());
    } else if (r.s->frmtin) {
        // Starts blank, so that whatever the format does not fill is trimmed off below as trailing
        // blanks.
        std::string buffer(r.lrecl, ' ');
        const recio::RecordSource source = [&r](std::string& record) {
            return recio::read_record(r.unit, record, std::string::npos);
        };
        std::string error;
        const recio::InItem item = std::span<char>(buffer.data(), buffer.size());
        status = recio::format_input(r.program, source, std::span<const recio::InItem>(&item, 1), error);
        text = buffer;
    } else {
        // lrecl is passed as the limit because store copies the text into a buffer of that size.
        status = recio::read_record(r.unit, text, r.lrecl);
    }
    if (status != recio::Read::Ok) return status;
    // The character of code 26 marks the end in text files only; in an unformatted record it may
    // be data.
    if (!r.s->binary && !text.empty() && text[0] == 26) return recio::Read::EndOfFile;
    std::size_t length = text.size();
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
    // At least one character is kept, so store is not handed a text of length 0.
    text.resize(std::max<std::size_t>(length, 1), ' ');
    return status;
}

// Stores text; done is set when the command ends with this record. 0, or 1 after a report.
int store(TextRead& r, const std::string& text, bool& done) {
    // The text passes through the pool because put_text_variable takes a pool address; each record
    // overwrites the one before.
    std::memcpy(l1_ptr(r.bytes), text.data(), text.size());
    const auto leng = static_cast<std::int32_t>(text.size());
    const ReadSettings& s = *r.s;
    int element = 0;
    // One record is enough unless a record list or an index list below asks for more.
    done = true;
    if (r.ngroups == 0) {
        // A plain name with a list of several records becomes an array: the records go to elements
        // 1, 2, 3 and so on, whatever their numbers in the file.
        if (s.nrng >= 2) {
            element = ++r.irow;
            done = false;
        }
    } else if (r.spec1.kind == 0) {
        element = r.spec1.index;
    } else {
        if (r.irow >= r.spec1.count) return 0;  // the list is used up: this record is not kept
        // irow is raised first, so the first record takes entry 1 of the list. With indices 4, 2,
        // 9 the first three records go to elements 4, 2 and 9, and a fourth finds the list used
        // up.
        element = i4d(std::int64_t{r.spec1.list} + ++r.irow);
        done = false;
    }
    // A copy, so that spec2 stays as typed for the records still to come.
    IndexSpec chars = r.spec2;
    if (put_text_variable(r.name, element, r.ngroups == 2 ? 1 : 0, chars, r.bytes, leng, routine) != 0) return 1;
    ++r.stored;
    return 0;
}

// The records, stored one by one. 0, or 1 after a failed store.
int read_records(TextRead& r, Ending& why) {
    const ReadSettings& s = *r.s;
    std::string text;
    for (;;) {
        const recio::Read status = next_text(r, text);
        if (status == recio::Read::EndOfFile) {
            if (s.messages) end_of_file_warning(r);
            why = Ending::EndOfFile;
            return 0;
        }
        // Must come before the general error case, which would report the interrupt as a failed
        // read.
        if (status == recio::Read::Error && ctrlc.ctrlc_called) {  // the interrupt ended a blocked read
            why = Ending::Interrupt;
            return 0;
        }
        if (status == recio::Read::Error) {
            warning_message(routine, "reading record &" + std::to_string(r.irec) + ", file: " + s.fname);
            why = Ending::EndOfFile;
            return 0;
        }
        // The key came during a read that succeeded; this record is not stored and is not counted.
        if (ctrlc.ctrlc_called) {
            why = Ending::Interrupt;
            return 0;
        }
        ++r.irec;
        r.flag = false;
        bool done = false;
        if (store(r, text, done) != 0) return 1;
        if (done) return 0;
        if (s.nrng >= 1) {
            // indx starts at 1 for the record already read, so raising it gives the next list
            // entry, and passing nrng ends the command.
            if (++r.indx > s.nrng) return 0;
            const std::int64_t next = saturated_int(r8d(std::int64_t{s.iadr} + r.indx));
            // For records 3 and 7, last is 4 after the first, so 7 - 4 = 3 records (4, 5 and 6)
            // are passed over; last then becomes 8.
            if (!skip_to(r, next - r.last, why)) return 0;
            r.last = next + 1;
        }
    }
}

int leave(TextRead& r, int status, bool close_always) {
    if (r.unit >= 0 && (close_always || !r.s->continue_)) orvanda_close(r.unit);
    delete_temp_space();
    return status;
}

int read_opened(TextRead& r, int target_field) {
    if (target(r, target_field) != 0) return leave(r, 1, false);
    Ending why = Ending::Stored;
    r.last = std::int64_t{r.s->irow1} + 1;
    // Record irow1 is the first to be read, so one fewer is passed over; with irow1 = 1 nothing
    // is.
    bool go_on = skip_to(r, r.s->irow1 - 1, why);
    if (go_on) {
        // Has to precede the allocation, which is sized by lrecl. The max keeps the request at one
        // byte or more.
        if (r.s->binary) r.lrecl = r.width;
        if (get_temp_space(r.bytes, static_cast<std::int64_t>(std::max<std::size_t>(r.lrecl, 1)), 1) != 0) {
            error_message(routine, "allocating dynamic array space");
            return leave(r, 1, true);
        }
        if (read_records(r, why) != 0) return leave(r, 1, false);
    }
    // The count is of records stored, so one that was read but not kept is left out.
    if (why == Ending::Interrupt) warn_read_interrupted(r.stored);
    // Given in addition to the end-of-file or read-error warning, when not even one record was
    // read.
    if (r.flag && why == Ending::EndOfFile) warning_message(routine, "no text variables created");
    if (r.flag && why == Ending::Interrupt) warning_message(routine, "no text variables made");
    return leave(r, 0, false);
}

}  // namespace

int read_text(ReadSettings& s) {
    TextRead r;
    r.s = &s;
    // A format or prescription occupies field 3 in the shared format fetch, so the target is
    // looked for from this index on only after that field has been dealt with.
    const int target_field = s.frmtin || s.binary ? 3 : 2;
    if ((s.frmtin || s.binary) && format_field(r) != 0) return leave(r, 1, false);
    if (open_read_unit(s, r.unit) != 0) {
        error_message(routine, "opening file: " + s.fname);
        put_formsg();
        return leave(r, 1, false);
    }
    return read_opened(r, target_field);
}
