// Unformatted record files on units: sequential records, each framed by its length in bytes
// as a 4-byte little-endian integer before and after it (the save file, WRITE and READ
// with BINARY), and direct-access records of the unit's fixed length (the font file).
// A corrupt frame is a read error; a read never allocates more than the file holds. A record
// of more than a mebibyte goes a piece at a time, and the interrupt flag (set_interrupt_flag)
// is read between pieces: it ends a read as a read error and a write as a failed one, both
// with errno EINTR, the file left part-way in the record.
#pragma once

#include "platform/recio.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace recio {

// Writes one record (it may be empty). Returns 0, or 1 when it cannot be written whole.
[[nodiscard]] int write_unformatted(int unit, std::span<const std::byte> record);
// Reads the next record whole.
Read read_unformatted(int unit, std::vector<std::byte>& record);
// Reads the first head.size() bytes of the next record and passes over the rest. A record
// shorter than head is a read error (the file is still positioned after it). Without
// stop_at_interrupt the interrupt flag is not read: a caller whose head is data it must not
// leave half written reads it whole.
Read read_unformatted_head(int unit, std::span<std::byte> head, bool stop_at_interrupt = true);
// Reads the first want bytes of the next record into head and passes over the rest. The
// buffer grows only as the record's bytes arrive, so a record shorter than want (a read
// error, the file still positioned after it) costs no more memory than the record holds.
Read read_unformatted_prefix(int unit, std::size_t want, std::vector<std::byte>& head);
// Passes over the next record.
Read skip_unformatted(int unit);
// The length of the next record when its frame is known sound before a byte of it is read:
// the unit reads a regular file that holds the whole record, and the length words before and
// after it agree. Reading that record can then fail only by a fault of the system (or by
// another process changing the file meanwhile). -1 otherwise; nothing is read either way and
// the position stays where it was.
std::int64_t sound_record_length(int unit);

// Direct access: record rec (from 1) of a unit opened with Access::Direct and a record length.
// Reads the first data.size() bytes (at most the record length) of the record; a record
// number below 1 or past the end of the file is a read error.
Read read_direct(int unit, int rec, std::span<std::byte> data);
// Writes data (at most the record length) as record rec; the rest of the record is zeros.
[[nodiscard]] int write_direct(int unit, int rec, std::span<const std::byte> data);

// Building and taking apart record contents: values follow each other without padding, in
// the machine's own byte order (little-endian on the platforms the program runs on).
template <class T>
void append_value(std::vector<std::byte>& record, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = record.size();
    record.resize(at + sizeof(T));
    std::memcpy(record.data() + at, &value, sizeof(T));
}

// Takes the value at offset and moves offset past it; false (value untouched) when the
// record holds too few bytes.
template <class T>
bool take_value(std::span<const std::byte> record, std::size_t& offset, T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (offset > record.size() || record.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, record.data() + offset, sizeof(T));
    offset += sizeof(T);
    return true;
}

}  // namespace recio
