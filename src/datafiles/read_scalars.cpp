// READ\SCALARS: one record of a data file becomes one scalar per output name, read free
// format (whole record, fields by the shared scanner), with a format, as items of one width
// or by a binary record prescription. Called by READ's front end (read_command.cpp).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/bindec.h"
#include "datafiles/read_common.h"
#include "datafiles/read_settings.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "platform/record_file.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "platform/interrupt.h"

namespace {

// Turns one record of a file into scalars, one for each name on the command line. read_scalars
// settles the format before it opens the file; read_opened then takes the names, deletes the old
// variables, passes over the leading records, reads the data record and stores the results. One
// ScalarRead carries the state from step to step, its entries and values running in parallel. Both
// functions end through leave, which closes the unit unless CONTINUE holds it open and frees the
// temporary space.
constexpr std::string_view routine = "READ\\SCALARS";
constexpr std::string_view routine_binary = "READ\\SCALARS\\UNFORMATTED";
constexpr int max_prescription_fields = 512;

// One output name as get_output_variable resolved it, with its index specifications and the column
// its value comes from. Entries stay in typed order, which is also the order of values.
struct ScalarEntry {
    std::string name;
    int ndimb = 0;
    IndexSpec idx1, idx2, idx3;
    // Column in the record, counted from 1: the name's own position unless a qualifier gives
    // another.
    int ic = 0;
};

struct ScalarRead {
    ReadSettings* s = nullptr;
    int unit = -1;
    std::string frmt;
    int width = 0;  // a width code, 0 otherwise
    recio::FormatProgram program;
    // Filled by bindec for a prescription only: the number of fields, the bytes needed from the
    // record, and for each field its start byte, counted from 1, and its type code.
    int nread = 0, maxlen = 0;
    std::vector<int> kread, iform;
    std::vector<ScalarEntry> entries;
    std::vector<double> values;
    // Highest column wanted, so that the free-format scan need not go further.
    int maxcol = 0;
    // Number of the record about to be read, for the messages.
    std::int64_t irec = 1;
};

int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

// Meaningful only after format_field has set width; until then any binary reading looks like a
// prescription.
bool prescription(const ScalarRead& r) { return r.s->binary && r.width == 0; }

// Field 3 with FORMAT, BINARY or UNFORMATTED.
int format_field(ScalarRead& r) {
    const ReadSettings& s = *r.s;
    if (fetch_format_field(s, routine, routine_binary, r.frmt) != 0) return 1;
    // A text format is parsed here, so that a bad one is refused before the file is opened.
    if (!s.binary) {
        std::string error;
        if (recio::parse_format(r.frmt, r.program, error) != 0) return fail(routine, error);
        return 0;
    }
    for (char& c : r.frmt)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A one-width record needs no field table, since the offsets follow from the width alone;
    // kread and iform then stay empty.
    r.width = width_code(inner_part(r.frmt));
    if (r.width != 0) return 0;
    r.kread.assign(max_prescription_fields, 0);
    r.iform.assign(max_prescription_fields, 0);
    return bindec(r.frmt, max_prescription_fields, r.nread, r.kread, r.iform, r.maxlen);
}

// The column may be typed as a number or as the name of a scalar variable that holds it.
int column_of(int f, int& column) {
    const std::string text(dispcmd::qualifier_text(f, 0));
    double value = 0;
    // Text that does not convert to a number is looked up as a variable. For a scalar,
    // get_variable leaves the number in value; anything with dimensions is refused.
    if (ch_real8(text, value) != 0) {
        int ndim = 0;
        std::int32_t address = 0;
        int n1 = 0, n2 = 0, n3 = 0;
        if (get_variable(text, ndim, value, address, n1, n2, n3) != 0) return 1;
        if (ndim != 0)
            return fail(routine, "column specifier: " + text + (ndim == 1 ? " is a vector" : ndim == 2 ? " is a matrix" : " is a tensor"));
    }
    column = saturated_int(value);
    // read_free subtracts 1 from the column to index its fields, so 0 must not get through.
    if (column < 1) return fail(routine, "column number < 1");
    return 0;
}

// History line, range and output names (after the open).
int output_names(ScalarRead& r, int first_field) {
    ReadSettings& s = *r.s;
    s.line2 += ' ' + dispcmd::typed_field(1);
    // Only one record is read, so a list of records is refused, while a single first record number
    // (nrng 0) is accepted.
    if (s.nrng >= 1) return fail(routine, "cannot specify vector line range");
    if (s.nrng == 0) s.line2 += '\\' + s.srng;
    if (s.frmtin || s.binary) s.line2 += ' ' + r.frmt;
    for (int f = first_field; f < parseinputline.nfld; ++f) {
        if (dispcmd::field_type(f) != field_text) return fail(routine, "expecting output SCALAR names");
        const std::string typed = dispcmd::typed_field(f);
        s.line2 += ' ' + typed;
        ScalarEntry e;
        int indb = 0, ier = 0;
        get_output_variable(typed, indb, e.ndimb, e.idx1, e.idx2, e.idx3, ier);
        if (ier != 0) {
            get_variable_error(routine, ier);
            return 1;
        }
        e.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
        // The position is the default, and a qualifier replaces it for its own name only. For
        // three names with column 5 on the second, the columns are 1, 5 and 3, and maxcol becomes
        // 5.
        e.ic = static_cast<int>(r.entries.size()) + 1;
        if (dispcmd::qualifier_count(f) > 0) {
            if (column_of(f, e.ic) != 0) return 1;
            s.line2 += '\\' + std::string(dispcmd::qualifier_text(f, 0));
        }
        r.maxcol = std::max(r.maxcol, e.ic);
        r.entries.push_back(std::move(e));
    }
    if (r.entries.empty()) return fail(routine, "expecting output SCALAR names");
    // read_unformatted takes field k of the prescription for name k, so the counts must agree. A
    // one-width record is instead sized from the number of names.
    if (prescription(r) && r.nread != static_cast<int>(r.entries.size()))
        return fail(routine_binary, "number of scalars not equal to number of implied fields");
    return 0;
}

// Deletes what the names stand for now; a column away from its position is then refused
// for formats and unformatted records (the deletions stand).
int delete_outputs(ScalarRead& r) {
    bool moved = false;
    for (std::size_t k = 0; k < r.entries.size(); ++k) {
        const ScalarEntry& e = r.entries[k];
        int indx = 0, ndim = 0, n1 = 0, n2 = 0, n3 = 0;
        parse_name(e.name, indx, ndim, n1, n2, n3);
        // An indx of 0 means that nothing bears the name yet. A negative ndim marks a text
        // variable, which is deleted by a routine of its own.
        if (indx != 0 && (ndim < 0 ? delete_text_variable(indx) : delete_variable(indx)) != 0) return 1;
        if (e.ic != static_cast<int>(k) + 1) moved = true;
    }
    // Sized before any reading: the readers assign by index, and read_formatted hands out pointers
    // to the elements, so the vector must not change size after this.
    r.values.assign(r.entries.size(), 0.0);
    // A typed column equal to the name's own position does not count as moved, so column 2 on the
    // second name passes even with a format.
    if (!moved) return 0;
    if (r.s->binary) return fail(routine_binary, "cannot specify column numbers for unformatted files");
    if (r.s->frmtin) return fail("READ\\SCALARS\\FORMAT", "cannot specify column numbers with a format");
    return 0;
}

void record_error(const ScalarRead& r) {
    error_message(routine, "reading record & " + std::to_string(r.irec) + ", file: " + r.s->fname);
    put_formsg();
}

// 0 go on, 1 interrupted, 2 failed after a report.
int skip_initial(ScalarRead& r) {
    // With irow1 = 4 this passes over three records and leaves irec at 4, the record that holds
    // the data.
    for (int i = 1; i < r.s->irow1; ++i) {
        const int status = skip_record(r.unit, r.s->binary);
        if (status == static_cast<int>(recio::Read::EndOfFile)) {
            error_message(routine, "end of file reached reading initial dummy records, file: " + r.s->fname);
            return 2;
        }
        if (status != 0) {
            record_error(r);
            return 2;
        }
        ++r.irec;
        if (ctrlc.ctrlc_called) return 1;
    }
    return 0;
}

int data_end(const ScalarRead& r, recio::Read status) {
    if (status == recio::Read::EndOfFile) return fail(routine, "end of file reached while reading data, file: " + r.s->fname);
    record_error(r);
    return 1;
}

int read_unformatted(ScalarRead& r) {
    const std::size_t n = r.entries.size();
    // Bytes wanted from the front of the record: three names of width 4 need 12, while a
    // prescription needs maxlen.
    const std::size_t bytes = r.width != 0 ? n * static_cast<std::size_t>(r.width) : static_cast<std::size_t>(r.maxlen);
    std::vector<std::byte> record;  // a short record is refused before its size is allocated
    const recio::Read status = recio::read_unformatted_prefix(r.unit, bytes, record);
    if (status != recio::Read::Ok) return data_end(r, status);
    for (std::size_t k = 0; k < n; ++k) {
        // One-width items lie end to end, item k at k * width; kread counts bytes from 1, hence
        // the - 1.
        r.values[k] = r.width != 0 ? decode_width(record.data() + k * static_cast<std::size_t>(r.width), r.width)
                                   : decode_field(record.data() + r.kread[k] - 1, r.iform[k]);
    }
    return 0;
}

int read_formatted(ScalarRead& r) {
    std::vector<recio::InItem> items;
    for (double& v : r.values) items.emplace_back(&v);
    // Tells a failed read of the file from a record that does not fit the format, as format_input
    // returns an error for both.
    bool failed = false;
    const recio::RecordSource source = [&](std::string& record) {
        const recio::Read status = recio::read_record(r.unit, record, std::string::npos);
        if (status == recio::Read::Error) failed = true;
        return status;
    };
    std::string error;
    const recio::Read status = recio::format_input(r.program, source, items, error);
    if (status == recio::Read::Ok) return 0;
    if (status == recio::Read::EndOfFile) return data_end(r, status);
    error_message(routine, "reading record & " + std::to_string(r.irec) + ", file: " + r.s->fname);
    // The system's text is given only when the file read itself failed; otherwise the explanation
    // is the one format_input put in error.
    if (failed) put_formsg();
    else error_message(routine, error);
    return 1;
}

int read_free(ScalarRead& r) {
    std::string record;
    const recio::Read status = recio::read_record(r.unit, record, std::string::npos);
    if (status != recio::Read::Ok) return data_end(r, status);
    // A record starting with the character of code 26 counts as the end of the file, as it does in
    // skip_record.
    if (!record.empty() && record[0] == 26) return data_end(r, recio::Read::EndOfFile);
    std::size_t length = record.size();
    while (length > 0 && (record[length - 1] == ' ' || record[length - 1] == '\0')) --length;
    std::vector<Field> fields;
    scan_fields(std::string_view(record).substr(0, length), r.maxcol, fields);
    for (std::size_t k = 0; k < r.entries.size(); ++k) {
        const auto column = static_cast<std::size_t>(r.entries[k].ic);
        // Only a numeric field is taken. An empty field, text, or a column beyond the fields found
        // falls through to the error mode.
        if (column <= fields.size() && fields[column - 1].type == 1) {
            r.values[k] = fields[column - 1].value;
            continue;
        }
        if (r.s->estop) {
            record_error(r);
            return 1;
        }
        // Reached whenever ERRSTOP is off: eskip is not consulted, because with a single record
        // there is no other to go on to.
        r.values[k] = static_cast<double>(miscellaneous.errfill);
        if (r.s->messages) warning_message(routine, "field " + std::to_string(k + 1) + " will be set to ERRFILL");
    }
    return 0;
}

int store_scalars(ScalarRead& r) {
    const ReadSettings& s = *r.s;
    for (std::size_t k = 0; k < r.entries.size(); ++k) {
        const ScalarEntry& e = r.entries[k];
        // The names are stored one after another, so a failure leaves the scalars before it in
        // place.
        if (put_variable(e.name, e.ndimb, e.idx1, e.idx2, e.idx3, kind_scalar, r.values[k], 0, 0, 0, 0, s.line2,
                         routine) != 0)
            return 1;
    }
    if (s.output) rite(integer_to_char(static_cast<int>(r.entries.size())) + " scalars have been created");
    return 0;
}

// unit is still -1 when the open was not reached or failed, and nothing is closed then.
// close_always overrides CONTINUE, and tell adds the notice that no scalars were made.
int leave(ScalarRead& r, int status, bool close_always, bool tell) {
    if (r.unit >= 0 && (close_always || !r.s->continue_)) orvanda_close(r.unit);
    if (tell) rite("no scalars were created");
    delete_temp_space();
    return status;
}

int read_opened(ScalarRead& r, int first_field) {
    // Nothing has been read yet, so a unit under CONTINUE may stay open. delete_outputs runs only
    // once all names have been accepted.
    if (output_names(r, first_field) != 0 || delete_outputs(r) != 0) return leave(r, 1, false, false);
    const int skipped = skip_initial(r);
    if (skipped == 1) {
        warn_read_interrupted(0);
        return leave(r, 0, false, false);
    }
    // After a failed read the unit is closed even with CONTINUE.
    if (skipped == 2) return leave(r, 1, true, true);
    const ReadSettings& s = *r.s;
    const int failed = s.binary ? read_unformatted(r) : s.frmtin ? read_formatted(r) : read_free(r);
    if (failed != 0) return leave(r, 1, true, true);
    // An interrupt noticed after an unformatted read drops the values and ends with status 0; a
    // text record that was read is stored all the same.
    if (s.binary && ctrlc.ctrlc_called) {
        warn_read_interrupted(0);
        return leave(r, 0, false, false);
    }
    // The store is evaluated before leave is entered, so the temporary space is still there while
    // the variables are made.
    return leave(r, store_scalars(r), false, false);
}

}  // namespace

int read_scalars(ReadSettings& s) {
    ScalarRead r;
    r.s = &s;
    // The format takes field 2 of the names' places when one is given, moving the first name from
    // field 2 to field 3.
    const int first_field = s.frmtin || s.binary ? 3 : 2;
    if ((s.frmtin || s.binary) && format_field(r) != 0) return leave(r, 1, false, false);
    if (open_read_unit(s, r.unit) != 0) {
        error_message(routine, "opening " + s.fname);
        put_formsg();
        return leave(r, 1, false, true);
    }
    return read_opened(r, first_field);
}
