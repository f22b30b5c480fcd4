// READ into vectors: the format or prescription, the open, the output names with their field
// counts and columns, the arrays, the first records passed over, and the vectors made at the
// end. The reading modes themselves are in read_vectors_modes.cpp. Called by READ's front end.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "datafiles/bindec.h"
#include "datafiles/read_common.h"
#include "datafiles/read_settings.h"
#include "datafiles/read_vectors_work.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "platform/interrupt.h"

namespace {

constexpr std::string_view routine = "READ\\VECTORS";
constexpr std::string_view routine_binary = "READ\\VECTORS\\UNFORMATTED";
constexpr std::string_view routine_fast = "READ\\VECTORS\\FAST";
constexpr std::int64_t first_capacity = 512;

int fail(std::string_view where, std::string_view text) {
    error_message(where, text);
    return 1;
}

std::string typed_text(int f) {
    const ParseInputLine& p = parseinputline;
    return std::string(p.strings[static_cast<std::size_t>(f)].view().substr(0, static_cast<std::size_t>(p.lenst[static_cast<std::size_t>(f)])));
}

// The stream item codes, by the prescription's inner part.
Stream stream_code(std::string_view inner) {
    if (inner == "1B") return Stream::I1;
    if (inner == "2B") return Stream::I2;
    if (inner == "4B") return Stream::R4;
    if (inner == "4IB") return Stream::I4;
    if (inner == "8B") return Stream::R8;
    return Stream::Prescription;
}

// Field 3 with FORMAT or BINARY: the format, or the prescription or stream code.
int format_field(VectorRead& w) {
    ReadSettings& s = *w.s;
    const ParseInputLine& p = parseinputline;
    if (p.nfld < 3 || p.itype[2] != field_text)
        return s.binary ? fail(routine_binary, "expecting a prescription") : fail(routine, "expecting a format");
    int length = 0;
    if (get_text_variable(typed_text(2), -p.lenst[2], w.frmt, length) != 0) return 1;
    if (!s.binary) {
        w.free = inner_part(w.frmt) == "*";
        return 0;
    }
    for (char& c : w.frmt)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    w.ibf = stream_code(inner_part(w.frmt));
    if (w.ibf != Stream::Prescription) {
        s.extend = false;
        return 0;
    }
    w.kread.assign(max_read_entries, 0);
    w.iform.assign(max_read_entries, 0);
    return bindec(w.frmt, max_read_entries, w.nread, w.kread, w.iform, w.maxlen);
}

// The leading digits of an output name: its field count (saturating), and how many there are.
std::int64_t field_count(std::string_view text, std::size_t& digits) {
    std::int64_t count = 0;
    digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        count = std::min<std::int64_t>(count * 10 + (text[digits] - '0'), 1'000'000);
        ++digits;
    }
    return count;
}

// The entry tables hold 512 entries; counted before the file is opened.
int count_entries(int first_field) {
    const ParseInputLine& p = parseinputline;
    std::int64_t total = 0;
    for (int f = first_field; f < p.nfld; ++f) {
        if (p.itype[static_cast<std::size_t>(f)] != field_text) continue;
        std::size_t digits = 0;
        total += std::max<std::int64_t>(field_count(typed_text(f), digits), 1);
    }
    if (total > max_read_entries) return fail(routine, "more than 512 output entries");
    return 0;
}

int open_file(VectorRead& w) {
    if (open_read_unit(*w.s, w.unit) == 0) return 0;
    if (errno == EMFILE) rite(" *** UNABLE TO FIND AN UN-OPENED UNIT ***");
    error_message(routine, "error opening " + w.s->fname);
    put_formsg();
    w.unit = -1;
    return 1;
}

// The column qualifier of field f: a number or a scalar expression.
int column_of(VectorRead& w, int f, int& column) {
    ReadSettings& s = *w.s;
    if (s.binary) return fail(routine_binary, "cannot specify column numbers for unformatted files");
    if (s.frmtin) return fail("READ\\VECTORS\\FORMAT", "cannot specify column numbers with a format");
    const std::string text(dispcmd::qualifier_text(f, 0));
    double value = 0;
    if (ch_real8(text, value) != 0) {
        int ndim = 0;
        std::int32_t address = 0;
        int n1 = 0, n2 = 0, n3 = 0;
        if (get_variable(text, ndim, value, address, n1, n2, n3) != 0) return 1;
        if (ndim != 0) {
            static constexpr std::array<std::string_view, 4> kinds{"", " is a vector", " is a matrix", " is a tensor"};
            return fail(routine, "column specifier: " + text + std::string(kinds[static_cast<std::size_t>(std::min(ndim, 3))]));
        }
    }
    column = saturated_int(value);
    if (column < 1) return fail(routine, "column number < 1");
    s.line2 += '\\' + text;
    return 0;
}

// One output name field: its entries, their columns and the name they share.
int output_field(VectorRead& w, int f) {
    ReadSettings& s = *w.s;
    const bool stream = w.ibf != Stream::Text && w.ibf != Stream::Prescription;
    if (parseinputline.itype[static_cast<std::size_t>(f)] != field_text) return fail(routine, "expecting output VECTOR names");
    const std::string text = typed_text(f);
    s.line2 += ' ' + text;
    std::size_t digits = 0;
    const std::int64_t count = field_count(text, digits);
    if (digits > 0 && stream) return fail(routine_binary, "cannot specify field counts for unformatted stream files");
    ReadEntry e;
    int ier = 0;
    get_output_variable(std::string_view(text).substr(digits), e.indb, e.ndimb, e.idx1, e.idx2, e.idx3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    e.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
    const int self = static_cast<int>(w.entries.size());
    e.id = self;
    for (const ReadEntry& other : w.entries) {
        if (other.name == e.name) {
            e.id = other.id;
            e.vec = other.vec;
            break;
        }
    }
    if (e.id != self && stream) return fail(routine_binary, "cannot specify field counts for unformatted stream files");
    const bool has_column = parseinputline.nqual[static_cast<std::size_t>(f)] > 0;
    if (w.fast_mode && (digits > 0 || e.id != self || has_column))
        return fail(routine_fast, "FAST cannot be used with field counts, repeated names or columns");
    e.ic = self + 1;
    if (has_column && column_of(w, f, e.ic) != 0) return 1;
    if (e.id == self) {
        e.vec = static_cast<int>(w.vectors.size());
        w.vectors.push_back(ReadVector{self});
    }
    const std::int64_t n = std::max<std::int64_t>(count, 1);
    for (std::int64_t k = 0; k < n; ++k) {
        w.entries.push_back(e);
        w.maxcol = std::max(w.maxcol, e.ic);
        if (e.ic < INT32_MAX) ++e.ic;
    }
    return 0;
}

// History line, range and output names (steps after the open).
int output_entries(VectorRead& w, int first_field) {
    ReadSettings& s = *w.s;
    s.line2 += ' ' + typed_text(1);
    if (s.nrng >= 0) {
        if (s.nrng >= 1 && w.ibf != Stream::Text && w.ibf != Stream::Prescription)
            return fail(routine_binary, "cannot specify line range vector for unformatted stream files");
        s.line2 += '\\' + s.srng;
    }
    if (s.frmtin || s.binary) s.line2 += ' ' + w.frmt;
    for (int f = first_field; f < parseinputline.nfld; ++f)
        if (output_field(w, f) != 0) return 1;
    if (w.entries.empty()) return fail(routine, "expecting output VECTOR names");
    return 0;
}

// Deletes whatever variable of that name exists, numeric or text.
int delete_named(const std::string& name) {
    int indx = 0, ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    parse_name(name, indx, ndim, n1, n2, n3);
    if (indx == 0) return 0;
    return ndim < 0 ? delete_text_variable(indx) : delete_variable(indx);
}

// The capacity of one vector's array, deleting what must go first. -1 after a report.
std::int64_t prepare_capacity(VectorRead& w, const ReadEntry& e) {
    ReadSettings& s = *w.s;
    int indx = 0, ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    parse_name(e.name, indx, ndim, n1, n2, n3);
    const bool is_vector = indx != 0 && ndim == 1;
    const bool stream = w.ibf != Stream::Text && w.ibf != Stream::Prescription;
    if (!s.extend || w.fast_mode) {
        if (!is_vector && w.fast_mode) {
            error_message(routine_fast, "output vectors must pre-exist");
            return -1;
        }
        if (!is_vector && stream) {
            error_message(routine_binary, "output vectors must exist for stream files");
            return -1;
        }
        if (is_vector) return n1;
        if (indx != 0 && delete_named(e.name) != 0) return -1;
        return first_capacity;
    }
    if (!s.overlay && !miscellaneous.append) {
        if (indx != 0 && delete_named(e.name) != 0) return -1;
        return first_capacity;
    }
    return is_vector ? std::max<std::int64_t>(n1, 1) : first_capacity;
}

bool stream_read(const VectorRead& w) { return w.ibf != Stream::Text && w.ibf != Stream::Prescription; }

// Step 9: one temporary array per distinct name.
int prepare_arrays(VectorRead& w) {
    ReadSettings& s = *w.s;
    const int place = !s.extend || w.fast_mode ? 1 : (s.overlay || miscellaneous.append) ? 2 : 3;
    w.nrecs = INT64_MAX;
    for (ReadVector& v : w.vectors) {
        const std::int64_t capacity = prepare_capacity(w, w.entries[static_cast<std::size_t>(v.entry)]);
        if (capacity < 0) return 1;
        v.nloc = capacity;
        if (w.fast_mode) w.nrecs = std::min(w.nrecs, capacity);
        // FAST's arrays start as zeros, which a null value leaves as they are; fresh pages
        // are zeros already and are brought in as the values come (read_fast_records).
        if ((w.fast_mode ? get_zeroed_temp_space(v.initx, std::max<std::int64_t>(capacity, 1), 8)
                         : get_temp_space(v.initx, std::max<std::int64_t>(capacity, 1), 8)) != 0) {
            allocation_error(place);
            return 2;
        }
        // List-directed input leaves a null value's element as it was too. A stream record
        // writes every element before any is used (a failed read stores nothing). A big array
        // is cleared between looks at the interrupt key; once it has come, nothing is read.
        double* values = r8_ptr(v.initx);
        if (!stream_read(w) && !w.fast_mode &&
            !in_interruptible_stretches(std::max<std::int64_t>(capacity, 1), 1,
                                        [&](std::int64_t first, std::int64_t last) {
                                            std::fill(values + first, values + last, 0.0);
                                        }))
            return 0;
        v.mm = 0;
        v.fill = capacity > 0;
    }
    return 0;
}

// Step 12: the records before the first one read. 0 go on, 1 finished (the file ended or an
// interrupt came), 2 failed after a report.
int skip_initial(VectorRead& w) {
    for (int i = 1; i < w.s->irow1; ++i) {
        if (stopped_by_key(w.key)) return 1;
        const int status = skip_one_record(w);
        if (status == static_cast<int>(recio::Read::EndOfFile)) {
            warning_message(routine, "end of file reached reading initial dummy records, file: " + w.s->fname);
            return 1;
        }
        if (status != 0) {
            skip_error(w);
            return 2;
        }
        ++w.irec;
    }
    return 0;
}

ReadEnd read_records(VectorRead& w) {
    switch (w.ibf) {
    case Stream::Prescription: return read_prescription_records(w);
    case Stream::Text: break;
    default: return read_stream_record(w);
    }
    if (w.fast_mode) return read_fast_records(w);
    if (w.s->frmtin) return read_formatted_records(w);
    return read_free_records(w);
}

// Makes the vectors from what was read. 0, or 1 when the store failed.
int make_vectors(VectorRead& w) {
    const ReadSettings& s = *w.s;
    if (w.key.interrupted) warn_read_interrupted(w.records);
    bool any = false;
    for (ReadVector& v : w.vectors) {
        if (v.mm <= 0) continue;
        any = true;
        const ReadEntry& e = w.entries[static_cast<std::size_t>(v.entry)];
        // An array of exactly the values read is adopted by the store instead of copied.
        // Shortened where it lies when the pool can: no copy.
        if (v.nloc != v.mm && (shorten_temp_array(v.initx, v.mm, 8) ||
                               get_more_space(v.initx, std::max<std::int64_t>(v.nloc, 1), v.mm, 8) == 0))
            v.nloc = v.mm;
        if (put_variable(e.name, e.ndimb, e.idx1, e.idx2, e.idx3, kind_vector, 0.0, v.initx,
                         static_cast<std::int32_t>(v.mm), 1, 0, s.line2, routine) != 0)
            return 1;
        if (!s.output) continue;
        const std::string count = integer_to_char(static_cast<int>(v.mm));
        if (miscellaneous.append) rite(count + " values have been appended to vector " + e.name);
        else rite("vector " + e.name + " has been created with " + count + " values");
    }
    if (!any) warning_message(routine, "no vectors made");
    return 0;
}

// Every exit after the open: the unit stays open only with CONTINUE and only when asked.
int leave(VectorRead& w, int status, bool close_always) {
    if (w.unit >= 0 && (close_always || !w.s->continue_)) orvanda_close(w.unit);
    delete_temp_space();
    miscellaneous.append = false;
    return status;
}

int read_opened(VectorRead& w, int first_field) {
    if (output_entries(w, first_field) != 0) return leave(w, 1, false);
    const int prepared = prepare_arrays(w);
    if (prepared != 0) return leave(w, 1, prepared == 2);
    if (stopped_by_key(w.key)) {
        warn_read_interrupted(0);
        return leave(w, 0, false);
    }
    w.irec = 1;
    w.indx = 1;
    w.last = std::int64_t{w.s->irow1} + 1;
    const int skipped = skip_initial(w);
    if (skipped != 0 && w.key.interrupted) warn_read_interrupted(0);
    if (skipped != 0) return leave(w, skipped == 2 ? 1 : 0, true);
    w.bytes_to_read = recio::unit_bytes_left(w.unit);
    if (read_records(w) == ReadEnd::Failed) return leave(w, 1, true);
    return leave(w, make_vectors(w), w.key.part_way);
}

}  // namespace

void allocation_error(int place) {
    error_message(routine, "allocating dynamic array space (" + std::to_string(place) + ")");
}

void skip_error(const VectorRead& w) {
    error_message(routine, "reading record & " + std::to_string(w.irec) + ", file: " + w.s->fname);
    put_formsg();
}

bool any_filling(const VectorRead& w) {
    return std::any_of(w.vectors.begin(), w.vectors.end(), [](const ReadVector& v) { return v.fill; });
}

namespace {

// The capacity a full array should grow to when the file tells how much is still to come:
// the values of the vector so far in proportion to the bytes read for them, with a margin
// (the part never written costs no memory, and the array is cut to its values at the end),
// and at least a quarter more, so that an estimate falling short repeatedly still copies
// the vector only a few times. 0 when the file's length is not known.
std::int64_t expected_capacity(const VectorRead& w, const ReadVector& v) {
    if (w.bytes_to_read <= 0) return 0;
    const std::int64_t left = recio::unit_bytes_left(w.unit);
    const std::int64_t done = w.bytes_to_read - left;
    if (left < 0 || done <= 0) return 0;
    const double more = static_cast<double>(v.mm) * static_cast<double>(left) / static_cast<double>(done);
    const double want = static_cast<double>(v.mm) + more * 1.03 + 512;
    const double least = static_cast<double>(v.nloc) * 1.25;
    const auto rounded = (static_cast<std::int64_t>(std::min(std::max(want, least), double{INT32_MAX})) + 511) / 512 * 512;
    return std::min<std::int64_t>(rounded, INT32_MAX);
}

}  // namespace

int vector_full(VectorRead& w, ReadVector& v, int place) {
    if (!w.s->extend) {
        v.fill = false;
        return 0;
    }
    // Each resize moves the array, so steps of a fixed size would copy the vector over and
    // over. A file of known length sizes it once for what is to come; the pool may refuse so
    // much when the estimate is far too big, and the doubling below (in whole steps of 512)
    // keeps the copying in proportion to the length otherwise, at up to twice the memory.
    const std::int64_t expected = expected_capacity(w, v);
    if (expected > v.nloc && try_more_space(v.initx, v.nloc, expected, 8)) {
        v.nloc = expected;
        return 0;
    }
    const std::int64_t grown = std::min<std::int64_t>((v.nloc * 2 + 511) / 512 * 512, INT32_MAX);
    if (grown <= v.nloc || get_more_space(v.initx, v.nloc, grown, 8) != 0) {
        allocation_error(place);
        return 1;
    }
    v.nloc = grown;
    return 0;
}

int read_vectors(ReadSettings& s) {
    VectorRead w;
    w.s = &s;
    w.fast_mode = s.fast && !s.binary;
    const int first_field = s.frmtin || s.binary ? 3 : 2;
    if (s.frmtin || s.binary) {
        if (format_field(w) != 0) return leave(w, 1, false);
    }
    if (count_entries(first_field) != 0) return leave(w, 1, false);
    if (open_file(w) != 0) return leave(w, 1, true);
    return read_opened(w, first_field);
}
