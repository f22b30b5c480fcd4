// READ\MATRIX: a matrix from the records of a data file, one column per record (FLIPPED)
// or one row per record, read list-directed, with a format, as one record of items of one
// width, or by a binary record prescription; the record count may be left open. Called by
// READ's front end (read_command.cpp).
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
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "platform/record_file.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "platform/interrupt.h"

namespace {

constexpr std::string_view routine = "READ\\MATRIX";
constexpr std::string_view routine_binary = "READ\\MATRIX\\UNFORMATTED";
constexpr int max_prescription_fields = 512;
constexpr std::int64_t open_count_start = 10;

struct MatrixRead {
    ReadSettings* s = nullptr;
    int unit = -1;
    std::string frmt;
    bool free = true;  // list-directed
    int width = 0;     // a width code, 0 otherwise
    recio::FormatProgram program;
    int nread = 0, maxlen = 0;
    std::vector<int> kread, iform;
    std::string name;
    int ndimb = 0;
    IndexSpec idx1, idx2, idx3;
    std::int64_t nper = 0;     // values per record group
    std::int64_t ngroups = 0;  // record groups (given or open)
    bool open_count = false;
    std::int32_t buffer = 0;   // pool address of the values, group after group
    std::int64_t capacity = 0; // groups the buffer holds
    std::int64_t irec = 1;
    ReadInterrupt key;
};

int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

bool prescription(const MatrixRead& r) { return r.s->binary && r.width == 0; }

int format_field(MatrixRead& r) {
    const ReadSettings& s = *r.s;
    if (fetch_format_field(s, routine, routine_binary, r.frmt) != 0) return 1;
    if (!s.binary) {
        if (r.frmt == "(*)") return 0;
        r.free = false;
        std::string error;
        if (recio::parse_format(r.frmt, r.program, error) != 0) return fail(routine, error);
        return 0;
    }
    for (char& c : r.frmt)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    r.width = width_code(inner_part(r.frmt));
    if (r.width != 0) return 0;
    r.kread.assign(max_prescription_fields, 0);
    r.iform.assign(max_prescription_fields, 0);
    return bindec(r.frmt, max_prescription_fields, r.nread, r.kread, r.iform, r.maxlen);
}

// A count from field f: 0 with the count, 1 after a report; given false for an empty
// optional field.
int count_field(MatrixRead& r, int f, std::string_view what, bool optional, std::int64_t& count, bool& given) {
    given = f < parseinputline.nfld && dispcmd::field_type(f) != field_empty;
    if (!given && optional) return 0;
    double value = 0;
    if (dispcmd::fetch_scalar(f, routine, what, value) != 0) return 1;
    given = true;
    count = saturated_int(value);
    const std::string w(what);
    if (count < 0) return fail(routine, w + " < 0");
    if (count == 0) return fail(routine, w + " = 0");
    r.s->line2 += ' ' + dispcmd::typed_field(f);
    return 0;
}

// History, range, the name and the two counts (after the open).
int arguments(MatrixRead& r, int name_field) {
    ReadSettings& s = *r.s;
    s.line2 += ' ' + dispcmd::typed_field(1);
    if (s.nrng >= 1) return fail(routine, "cannot specify line range vector");
    if (s.nrng == 0) s.line2 += '\\' + s.srng;
    if (s.frmtin || s.binary) s.line2 += ' ' + r.frmt;
    if (dispcmd::field_type(name_field) != field_text) return fail(routine, "expecting matrix name");
    const std::string typed = dispcmd::typed_field(name_field);
    int indb = 0, ier = 0;
    get_output_variable(typed, indb, r.ndimb, r.idx1, r.idx2, r.idx3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    r.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
    s.line2 += ' ' + typed;
    const std::string_view per = s.flipped ? "number of rows" : "number of columns";
    const std::string_view groups = s.flipped ? "number of columns" : "number of rows";
    bool given = false;
    if (count_field(r, name_field + 1, per, false, r.nper, given) != 0) return 1;
    if (prescription(r) && r.nread != r.nper)
        return fail(routine, s.flipped ? "number of fields not equal to number of rows"
                                       : "number of fields not equal to number of columns");
    if (count_field(r, name_field + 2, groups, true, r.ngroups, given) != 0) return 1;
    if (given) return 0;
    if (r.width != 0)
        return fail(routine_binary, s.flipped ? "must specify the number of columns" : "must specify the number of rows");
    r.open_count = true;
    r.ngroups = open_count_start;
    return 0;
}

// 0 go on, 1 interrupted, 2 failed after a report.
int skip_initial(MatrixRead& r) {
    for (int i = 1; i < r.s->irow1; ++i) {
        const int status = skip_record(r.unit, r.s->binary);
        if (status == static_cast<int>(recio::Read::EndOfFile)) {
            error_message(routine, "end of file reached, record &" + std::to_string(r.irec) + ", file: " + r.s->fname);
            return 2;
        }
        if (status != 0) {
            error_message(routine, "reading record &" + std::to_string(r.irec) + ", file: " + r.s->fname);
            return 2;
        }
        ++r.irec;
        if (stopped_by_key(r.key)) return 1;
    }
    return 0;
}

void allocation_error(int place) {
    error_message(routine, "allocating dynamic array space (" + std::to_string(place) + ")");
}

// The buffer for groups record groups, zero-filled, so that a null value or an early "/"
// leaves 0. The size is checked in 64 bits before the pool is asked.
int take_buffer(MatrixRead& r, std::int64_t groups, int place) {
    const std::int64_t values = r.nper * groups;
    if (groups <= 0 || values / groups != r.nper || values > INT32_MAX) {
        allocation_error(place);
        return 1;
    }
    const std::int64_t old = r.nper * r.capacity;
    if (get_more_space(r.buffer, old, values, 8) != 0) {
        allocation_error(place);
        return 1;
    }
    // A big buffer is cleared in stretches between looks at the interrupt key; once it has
    // come, the reading that follows stops before its first record.
    double* fresh = r8_ptr(r.buffer) + old;
    if (!in_interruptible_stretches(values - old, 1, [&](std::int64_t first, std::int64_t last) {
            std::fill(fresh + first, fresh + last, 0.0);
        }))
        r.key.interrupted = true;
    r.capacity = groups;
    return 0;
}

// An open count grows by doubling, so that long files are not copied every ten records.
int grow(MatrixRead& r, std::int64_t done, int place) {
    if (done < r.capacity) return 0;
    return take_buffer(r, std::max<std::int64_t>(r.capacity * 2, open_count_start), place);
}

int data_error(const MatrixRead& r) {
    return fail(routine, "reading data record &" + std::to_string(r.irec) + ", file: " + r.s->fname);
}

// Reads the groups; on return ngroups holds the count read. 0, 1 failed, 2 no data.
int read_prescription(MatrixRead& r) {
    std::vector<std::byte> record;  // grows with each record's bytes, never ahead of them
    std::int64_t done = 0;
    for (;;) {
        if (done >= r.capacity) {
            if (!r.open_count) break;
            if (grow(r, done, 2) != 0) return 1;
        }
        const recio::Read status = recio::read_unformatted_prefix(r.unit, static_cast<std::size_t>(r.maxlen), record);
        if (status == recio::Read::EndOfFile) break;
        if (status == recio::Read::Error) {
            if (read_stopped_by_key(r.key)) break;
            return data_error(r);
        }
        ++r.irec;
        if (stopped_by_key(r.key)) break;
        double* group = r8_ptr(r.buffer) + done * r.nper;
        for (std::int64_t k = 0; k < r.nper; ++k)
            group[k] = decode_field(record.data() + r.kread[static_cast<std::size_t>(k)] - 1, r.iform[static_cast<std::size_t>(k)]);
        ++done;
    }
    r.ngroups = done;
    return done == 0 ? 2 : 0;
}

int read_widths(MatrixRead& r) {
    const std::int64_t n = r.nper * r.ngroups;
    std::vector<std::byte> record(static_cast<std::size_t>(n * r.width));
    const recio::Read status = recio::read_unformatted_head(r.unit, record);
    if (status == recio::Read::EndOfFile) return fail(routine, "end of file reached while reading data, file: " + r.s->fname);
    if (status == recio::Read::Error) return read_stopped_by_key(r.key) ? 2 : data_error(r);
    double* values = r8_ptr(r.buffer);
    for (std::int64_t i = 0; i < n; ++i) values[i] = decode_width(record.data() + i * r.width, r.width);
    return 0;
}

// One read statement for count values from first on; taken gets the values passed. The
// interrupt key is looked at before each record: it ends the statement as a read error.
recio::Read read_items(MatrixRead& r, std::int64_t first, std::int64_t count, std::size_t& taken) {
    taken = 0;
    std::vector<recio::InItem> items;
    items.reserve(static_cast<std::size_t>(count));
    double* values = r8_ptr(r.buffer) + first;
    if (!in_interruptible_stretches(count, 1, [&](std::int64_t from, std::int64_t to) {
            for (std::int64_t i = from; i < to; ++i) items.emplace_back(values + i);
        })) {
        r.key.interrupted = true;
        return recio::Read::Error;
    }
    const recio::RecordSource source = [&r](std::string& record) {
        if (stopped_by_key(r.key)) return recio::Read::Error;
        return recio::read_record(r.unit, record, std::string::npos);
    };
    std::string error;
    return r.free ? recio::list_input(source, items, error, &taken) : recio::format_input(r.program, source, items, error, &taken);
}

int read_text_values(MatrixRead& r) {
    std::size_t taken = 0;
    if (!r.open_count) {
        const recio::Read status = read_items(r, 0, r.nper * r.ngroups, taken);
        if (status == recio::Read::EndOfFile)
            return fail(routine, "end of file reached while reading data, file: " + r.s->fname);
        if (status == recio::Read::Error && !read_stopped_by_key(r.key)) return data_error(r);
        if (status == recio::Read::Ok) return 0;
        // Interrupted: the matrix keeps the whole record groups read.
        r.ngroups = static_cast<std::int64_t>(taken) / r.nper;
        return r.ngroups == 0 ? 2 : 0;
    }
    std::int64_t done = 0;
    for (;;) {
        if (stopped_by_key(r.key)) break;
        if (grow(r, done, 6) != 0) return 1;
        const recio::Read status = read_items(r, done * r.nper, r.nper, taken);
        if (status == recio::Read::EndOfFile) break;
        if (status == recio::Read::Error) {
            if (read_stopped_by_key(r.key)) break;
            return data_error(r);
        }
        ++r.irec;
        ++done;
    }
    if (done == 0) return 2;
    // Values of a group cut short by the end lie past the matrix and are not kept.
    r.ngroups = done;
    return 0;
}

int store_matrix(MatrixRead& r) {
    const ReadSettings& s = *r.s;
    const std::int64_t nrow = s.flipped ? r.nper : r.ngroups;
    const std::int64_t ncol = s.flipped ? r.ngroups : r.nper;
    if (s.output)
        rite(" matrix " + r.name + " has been created with " + integer_to_char(static_cast<int>(nrow)) + " rows and " +
             integer_to_char(static_cast<int>(ncol)) + " columns");
    std::int32_t data = r.buffer;
    if (!s.flipped) {
        if (get_temp_space(data, nrow * ncol, 8) != 0) {
            allocation_error(7);
            return 1;
        }
        const double* rows = r8_ptr(r.buffer);
        double* columns = r8_ptr(data);
        for (std::int64_t i = 0; i < nrow; ++i)
            for (std::int64_t j = 0; j < ncol; ++j) columns[j * nrow + i] = rows[i * ncol + j];
        delete_one_temp_array(r.buffer);
    } else if (r.capacity != r.ngroups && !shorten_temp_array(data, nrow * ncol, 8) &&
               get_more_space(data, r.nper * r.capacity, nrow * ncol, 8) != 0) {
        allocation_error(7);
        return 1;
    }
    return put_variable(r.name, r.ndimb, r.idx1, r.idx2, r.idx3, kind_matrix, 0.0, data, static_cast<std::int32_t>(nrow),
                        static_cast<std::int32_t>(ncol), 0, s.line2, routine);
}

int leave(MatrixRead& r, int status, bool close_always) {
    if (r.unit >= 0 && (close_always || !r.s->continue_)) orvanda_close(r.unit);
    delete_temp_space();
    return status;
}

int read_opened(MatrixRead& r, int name_field) {
    if (arguments(r, name_field) != 0) return leave(r, 1, false);
    const int skipped = skip_initial(r);
    if (skipped == 1) {
        warn_read_interrupted(0);
        return leave(r, 0, false);
    }
    if (skipped == 2) return leave(r, 1, true);
    if (take_buffer(r, r.ngroups, 1) != 0) return leave(r, 1, true);
    const int status = prescription(r) ? read_prescription(r) : r.width != 0 ? read_widths(r) : read_text_values(r);
    if (status == 1) return leave(r, 1, true);
    if (r.key.interrupted) warn_read_interrupted(status == 2 ? 0 : r.ngroups);
    if (status == 2) {
        warning_message("READ", "no data records read, matrix " + r.name + " not created");
        return leave(r, 0, r.key.part_way);
    }
    return leave(r, store_matrix(r), r.key.part_way);
}

}  // namespace

int read_matrix(ReadSettings& s) {
    MatrixRead r;
    r.s = &s;
    const int name_field = s.frmtin || s.binary ? 3 : 2;
    if ((s.frmtin || s.binary) && format_field(r) != 0) return leave(r, 1, false);
    if (open_read_unit(s, r.unit) != 0) {
        error_message(routine, "opening " + s.fname);
        put_formsg();
        return leave(r, 1, false);
    }
    return read_opened(r, name_field);
}
