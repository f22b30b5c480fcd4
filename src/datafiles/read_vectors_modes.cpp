// The reading modes of READ into vectors: free-format text (the fast path: one scan of each
// record into views, no format work), FORMAT and list-directed records, FAST, unformatted
// records laid out by a prescription, and binary stream records. Called by read_vectors.cpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/bindec.h"
#include "datafiles/read_common.h"
#include "datafiles/read_vectors_work.h"
#include "eval/worker_pool.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "platform/record_file.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "platform/interrupt.h"

namespace {

constexpr std::string_view routine = "READ\\VECTORS";
constexpr char end_of_file_mark = 26;

using recio::Read;

void warn_fill(int entry, std::int64_t record) {
    warning_message(routine, "field " + std::to_string(entry) + " record " + std::to_string(record) + " set to ERRFILL");
}

double fill_value() { return static_cast<double>(miscellaneous.errfill); }

// --- free format

enum class RecordResult { Next, Finish, Failed };

// Stores the fields of one record into the entries' vectors.
RecordResult store_fields(VectorRead& w, const std::vector<Field>& fields) {
    const ReadSettings& s = *w.s;
    for (std::size_t k = 0; k < w.entries.size(); ++k) {
        const ReadEntry& e = w.entries[k];
        if (!w.vectors[static_cast<std::size_t>(e.vec)].fill) continue;
        const auto column = static_cast<std::size_t>(e.ic);
        const Field* f = column <= fields.size() ? &fields[column - 1] : nullptr;
        double value = 0;
        if (f != nullptr && f->type == 1) {
            value = f->value;
        } else if (s.estop) {
            return RecordResult::Finish;
        } else if (s.eskip) {
            return RecordResult::Next;
        } else {
            value = fill_value();
            if (s.messages) warn_fill(static_cast<int>(k) + 1, w.irec);
        }
        if (store_value(w, e, value, 8) != 0) return RecordResult::Failed;
    }
    return RecordResult::Next;
}

// --- formatted and list-directed records

// The unit's records for the FORMAT interpreter; a failing read is remembered, so that it is
// not taken for a field that is not a value.
struct UnitSource {
    int unit = 0;
    bool failed = false;
    recio::RecordSource source() {
        return [this](std::string& record) {
            const Read status = recio::read_record(unit, record, std::string::npos);
            if (status == Read::Error) failed = true;
            return status;
        };
    }
};

void read_failure(const VectorRead& w) {
    warning_message(routine, "reading from record & " + std::to_string(w.irec) + ", file: " + w.s->fname);
    put_formsg();
}

// --- binary records

// A little-endian item of n bytes at p (never read through a cast of the buffer).
template <class T>
T item_at(const std::byte* p) {
    T value{};
    std::memcpy(&value, p, sizeof(T));
    return value;
}

int stream_width(Stream code) {
    switch (code) {
    case Stream::I1: return 1;
    case Stream::I2: return 2;
    case Stream::R8: return 8;
    default: break;
    }
    return 4;
}

double decode_stream(const std::byte* p, Stream code) {
    switch (code) {
    case Stream::I1: return item_at<std::int8_t>(p);
    case Stream::I2: return item_at<std::int16_t>(p);
    case Stream::R4: return item_at<float>(p);
    case Stream::I4: return item_at<std::int32_t>(p);
    default: break;
    }
    return item_at<double>(p);
}

}  // namespace

int skip_one_record(VectorRead& w) { return skip_record(w.unit, w.s->binary); }

bool advance_record(VectorRead& w, bool& failed) {
    failed = false;
    ++w.irec;
    ++w.records;
    const ReadSettings& s = *w.s;
    if (s.nrng >= 1) {
        ++w.indx;
        if (w.indx > s.nrng) return false;
        const std::int64_t next = saturated_int(r8d(std::int64_t{s.iadr} + w.indx));
        for (std::int64_t r = w.last; r < next; ++r) {
            if (stopped_by_key(w.key)) return false;
            const int status = skip_one_record(w);
            if (status == static_cast<int>(Read::EndOfFile)) {
                warning_message(routine, "end of file while reading dummy lines");
                return false;
            }
            if (status != 0) {
                skip_error(w);
                failed = true;
                return false;
            }
            ++w.irec;
        }
        w.last = next + 1;
    }
    return any_filling(w);
}

ReadEnd read_free_records(VectorRead& w) {
    std::string record;
    std::vector<Field> fields;
    fields.reserve(static_cast<std::size_t>(std::min(w.maxcol, 1024)));
    for (;;) {
        if (stopped_by_key(w.key)) return ReadEnd::Finished;
        const Read status = recio::read_record(w.unit, record, std::string::npos);
        if (status == Read::EndOfFile) return ReadEnd::Finished;
        if (status == Read::Error) {
            if (!read_stopped_by_key(w.key)) read_failure(w);
            return ReadEnd::Finished;
        }
        if (!record.empty() && record[0] == end_of_file_mark) return ReadEnd::Finished;
        std::size_t length = record.size();
        while (length > 0 && record[length - 1] == ' ') --length;
        scan_fields(std::string_view(record).substr(0, length), w.maxcol, fields);
        if (!fields.empty()) {
            const RecordResult r = store_fields(w, fields);
            if (r == RecordResult::Failed) return ReadEnd::Failed;
            if (r == RecordResult::Finish) return ReadEnd::Finished;
        }
        bool failed = false;
        if (!advance_record(w, failed)) return failed ? ReadEnd::Failed : ReadEnd::Finished;
    }
}

ReadEnd read_formatted_records(VectorRead& w) {
    const ReadSettings& s = *w.s;
    recio::FormatProgram program;
    std::string error;
    if (!w.free && recio::parse_format(w.frmt, program, error) != 0) {
        // A format that cannot be parsed fails on the first record, as a conversion would.
        error_message(routine, error);
        return ReadEnd::Failed;
    }
    std::int32_t values = 0;
    const auto n = static_cast<std::int64_t>(w.entries.size());
    if (get_temp_space(values, n, 8) != 0) {
        allocation_error(9);
        return ReadEnd::Failed;
    }
    double* row = r8_ptr(values);
    std::memset(row, 0, static_cast<std::size_t>(n) * 8);
    std::vector<recio::InItem> items;
    for (std::int64_t k = 0; k < n; ++k) items.emplace_back(row + k);
    UnitSource unit{w.unit};
    const recio::RecordSource source = unit.source();
    for (;;) {
        if (stopped_by_key(w.key)) return ReadEnd::Finished;
        error.clear();
        const Read status = w.free ? recio::list_input(source, items, error) : recio::format_input(program, source, items, error);
        if (status == Read::EndOfFile) return ReadEnd::Finished;
        if (unit.failed) {
            if (!read_stopped_by_key(w.key)) read_failure(w);
            return ReadEnd::Finished;
        }
        bool filled = false;
        if (status == Read::Error) {
            if (s.estop) return ReadEnd::Finished;
            if (!s.eskip) filled = true;
        }
        if (status == Read::Ok || filled) {
            for (std::size_t k = 0; k < w.entries.size(); ++k) {
                double value = row[k];
                if (filled) {
                    value = fill_value();
                    if (s.messages) warn_fill(static_cast<int>(k) + 1, w.irec);
                }
                if (store_value(w, w.entries[k], value, 7) != 0) return ReadEnd::Failed;
            }
        }
        bool failed = false;
        if (!advance_record(w, failed)) return failed ? ReadEnd::Failed : ReadEnd::Finished;
    }
}

namespace {

// The records of FAST reading: from blocks of the file where it is a regular file read
// from record to record (no record list), else one by one; the record that the plain
// reading could not take is given back, so that the general list-directed reading starts
// with it.
struct FastRecords {
    int unit = 0;
    bool blocks_possible = false;
    bool in_blocks = false;
    recio::BlockRecords blocks;
    std::string line;       // a record read by read_record
    std::string_view view;  // the record given last
    bool held = false;      // ... given back (the blocks give theirs back themselves)

    Read next(std::string_view& record) {
        if (held) {
            held = false;
            record = view;
            return Read::Ok;
        }
        if (blocks_possible && !in_blocks) in_blocks = recio::begin_block_records(unit, blocks);
        if (in_blocks) {
            const recio::Block got = recio::next_block_record(blocks, view);
            if (got == recio::Block::Record) {
                record = view;
                return Read::Ok;
            }
            if (got == recio::Block::End) return Read::EndOfFile;
            in_blocks = false;  // this record is read_record's; the blocks begin again after it
        }
        const Read status = recio::read_record(unit, line, std::string::npos);
        view = line;
        record = view;
        return status;
    }
    void give_back() {
        if (in_blocks) {
            recio::give_back_block_record(blocks);
        } else {
            held = true;
        }
    }
    void finish() {
        if (in_blocks) (void)recio::end_block_records(blocks);
        in_blocks = false;
    }
};

}  // namespace

// Elements of each array brought in at a time.
constexpr std::int64_t fast_touch_stretch = std::int64_t{1} << 20;

ReadEnd read_fast_records(VectorRead& w) {
    const std::size_t n = w.entries.size();
    std::vector<recio::InItem> items(n);
    std::vector<double*> arrays(n);
    for (std::size_t k = 0; k < n; ++k) arrays[k] = r8_ptr(w.vectors[static_cast<std::size_t>(w.entries[k].vec)].initx);
    std::vector<double> row(n);
    FastRecords records;
    records.unit = w.unit;
    records.blocks_possible = w.s->nrng < 1;  // a record list passes records through the unit
    const recio::RecordSource source = [&records](std::string& record) {
        std::string_view view;
        const Read status = records.next(view);
        record.assign(view);
        return status;
    };
    std::string error;
    std::int64_t j = 0;
    std::int64_t touched = 0;  // the elements brought in so far
    for (;;) {
        if (j >= w.nrecs || stopped_by_key(w.key)) break;
        if (j == touched) {
            // The fresh pages of the next stretch, brought in by every core at once: one
            // thread faulting them in as the values come costs as much as the reading.
            const std::int64_t count = std::min(w.nrecs - j, fast_touch_stretch);
            for (double* array : arrays) worker_pool::first_touch(array + j, static_cast<std::size_t>(count) * 8);
            touched = j + count;
            continue;
        }
        // A record of plain numbers goes straight in; any other is read as list-directed
        // input reads it, starting with that record.
        std::string_view record;
        const Read status = records.next(record);
        if (status == Read::EndOfFile) break;
        if (status == Read::Ok && recio::list_reals_plain(record, row)) {
            for (std::size_t k = 0; k < n; ++k) arrays[k][j] = row[k];
        } else {
            if (status == Read::Ok) records.give_back();
            for (std::size_t k = 0; k < n; ++k) items[k] = arrays[k] + j;
            error.clear();
            if (status != Read::Ok || recio::list_input(source, items, error) != Read::Ok) break;
        }
        ++j;
        bool failed = false;
        if (j >= w.nrecs) break;
        if (!advance_record(w, failed)) {
            records.finish();
            if (failed) return ReadEnd::Failed;
            break;
        }
    }
    records.finish();
    for (ReadVector& v : w.vectors) v.mm = j;
    w.records = j;
    return ReadEnd::Finished;
}

ReadEnd read_prescription_records(VectorRead& w) {
    std::int32_t buffer = 0;
    const std::int64_t length = w.maxlen;
    if (get_temp_space(buffer, std::max<std::int64_t>(length, 1), 1) != 0) {
        allocation_error(9);
        return ReadEnd::Failed;
    }
    const std::span<std::byte> record(reinterpret_cast<std::byte*>(l1_ptr(buffer)), static_cast<std::size_t>(length));
    const std::size_t fields = std::min(static_cast<std::size_t>(w.nread), w.entries.size());
    for (;;) {
        if (stopped_by_key(w.key)) return ReadEnd::Finished;
        const Read status = recio::read_unformatted_head(w.unit, record);
        if (status == Read::EndOfFile) return ReadEnd::Finished;
        if (status == Read::Error) {
            if (!read_stopped_by_key(w.key)) warning_message(routine, "error while reading data");
            return ReadEnd::Finished;
        }
        for (std::size_t k = 0; k < fields; ++k) {
            const double value = decode_field(record.data() + w.kread[k] - 1, w.iform[k]);
            if (store_value(w, w.entries[k], value, 4) != 0) return ReadEnd::Failed;
        }
        bool failed = false;
        if (!advance_record(w, failed)) return failed ? ReadEnd::Failed : ReadEnd::Finished;
    }
}

namespace {

// The target's own array, when the record can go straight into it: the target is a whole
// existing vector (no index, no APPEND) of at most own_array_most bytes and the record's
// frame is sound (record_file.h) with at least the vector's length in items, so that no bad
// input can stop the read halfway and leave the vector part old, part new. Such a record is
// read whole, the interrupt key unheard: a bigger one, which the key must be able to stop,
// goes to a fresh array, as does any other record (a failed read keeps the old values).
constexpr std::int64_t own_array_most = std::int64_t{128} << 20;

std::int32_t own_array_for(const VectorRead& w, const ReadVector& v, int width) {
    const ReadEntry& e = w.entries[static_cast<std::size_t>(v.entry)];
    if (e.ndimb != 0 || miscellaneous.append || v.nloc < 1 || v.nloc > own_array_most / 8 || find_text_variable(e.name) != 0)
        return 0;
    const int slot = find_numeric_variable(e.name);
    if (slot == 0 || numeric_entry(slot).kind != kind_vector || numeric_entry(slot).size1 != v.nloc) return 0;
    if (recio::sound_record_length(w.unit) < v.nloc * width) return 0;
    return numeric_entry(slot).data;
}

// A record that one vector takes whole is read straight into an array of the vector's length:
// its own when that is safe, else the fresh one. 8-byte reals go as they are; narrower items
// into the array's last bytes, then widened from the front (item i is taken before element i
// is written, and element i ends where item i + 1 begins at the earliest). The data is
// touched once, with no record buffer beside it.
ReadEnd read_stream_into_vector(VectorRead& w, ReadVector& v) {
    const int width = stream_width(w.ibf);
    if (stopped_by_key(w.key)) return ReadEnd::Finished;
    const std::int32_t own = own_array_for(w, v, width);
    const std::int32_t target = own != 0 ? own : v.initx;
    const auto items = static_cast<std::size_t>(v.nloc);
    std::byte* array = reinterpret_cast<std::byte*>(r8_ptr(target));
    std::byte* record = array + items * (sizeof(double) - static_cast<std::size_t>(width));
    // The array's fresh pages are brought in by every core at once: one thread clearing them
    // as the read reaches them costs more than the read itself.
    worker_pool::first_touch(array, items * sizeof(double));
    if (own == 0 && stopped_by_key(w.key)) return ReadEnd::Finished;
    const std::span<std::byte> bytes(record, items * static_cast<std::size_t>(width));
    const Read status = recio::read_unformatted_head(w.unit, bytes, own == 0);
    if (status != Read::Ok && own != 0) {
        // Only a fault of the system (or the file changed meanwhile) comes this far.
        const std::string& name = w.entries[static_cast<std::size_t>(v.entry)].name;
        error_message(routine, "error while reading data, vector " + name + " is partly overwritten");
        put_formsg();
        return ReadEnd::Failed;
    }
    if (status != Read::Ok) {
        if (!read_stopped_by_key(w.key))
            warning_message(routine, status == Read::EndOfFile ? "end of file while reading data" : "error while reading data");
        return ReadEnd::Finished;
    }
    if (w.ibf != Stream::R8) {
        double* data = r8_ptr(target);
        for (std::size_t i = 0; i < items; ++i) data[i] = decode_stream(record + i * static_cast<std::size_t>(width), w.ibf);
    }
    v.initx = target;
    v.mm = v.nloc;
    v.fill = false;
    w.records = 1;
    return ReadEnd::Finished;
}

}  // namespace

ReadEnd read_stream_record(VectorRead& w) {
    if (w.vectors.size() == 1) return read_stream_into_vector(w, w.vectors.front());
    const int width = stream_width(w.ibf);
    std::int64_t items = 0;
    for (const ReadVector& v : w.vectors) items += v.nloc;
    std::int32_t buffer = 0;
    if (get_temp_space(buffer, std::max<std::int64_t>(items * width, 1), 1) != 0) {
        allocation_error(5);
        return ReadEnd::Failed;
    }
    const std::span<std::byte> record(reinterpret_cast<std::byte*>(l1_ptr(buffer)), static_cast<std::size_t>(items * width));
    if (stopped_by_key(w.key)) return ReadEnd::Finished;
    worker_pool::first_touch(record.data(), record.size());
    if (stopped_by_key(w.key)) return ReadEnd::Finished;
    const Read status = recio::read_unformatted_head(w.unit, record);
    if (status != Read::Ok) {
        if (!read_stopped_by_key(w.key))
            warning_message(routine, status == Read::EndOfFile ? "end of file while reading data" : "error while reading data");
        return ReadEnd::Finished;
    }
    const std::byte* p = record.data();
    for (ReadVector& v : w.vectors) {
        double* data = r8_ptr(v.initx);
        for (std::int64_t i = 0; i < v.nloc; ++i, p += width) data[i] = decode_stream(p, w.ibf);
        v.mm = v.nloc;
        v.fill = false;
    }
    w.records = 1;
    return ReadEnd::Finished;
}
