// Unformatted sequential records (length-framed) and direct-access records on the units of
// the unit table. Called by SAVE and RESTORE, WRITE and READ with BINARY, and the font reader.
// Lengths are read defensively: a negative, mismatched or truncated frame is a read error.
#include "platform/record_file.h"

#include "platform/unit_table.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace recio {

namespace {

// A record is read and written this much at a time: it grows by a piece as the piece's bytes
// arrive, and the interrupt flag is read between pieces, so that a long transfer stops at the
// key (a read error or a failed write with errno EINTR, the file left part-way in the record).
constexpr std::size_t kChunk = std::size_t{1} << 20;

// Before every piece but the first: false, with errno EINTR, once the interrupt flag is set.
bool go_on(std::size_t done) {
    if (done == 0 || !interrupt_requested()) return true;
    errno = EINTR;
    return false;
}

UnitEntry* unit_for(int unit, Access access) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return nullptr;
    if (u->form != Form::Unformatted || u->access != access) {
        errno = EBADF;
        return nullptr;
    }
    return u;
}

Read fail_read(std::FILE* fp, int error_number) {
    // A read the interrupt ended says so, whatever the caller would have called the failure.
    if (std::ferror(fp) != 0 && errno == EINTR) error_number = EINTR;
    std::clearerr(fp);
    errno = error_number;
    return Read::Error;
}

// Reads n bytes into to, a piece at a time; false after a failure or the interrupt (errno set).
bool read_pieces(std::FILE* fp, std::byte* to, std::size_t n, bool stop_at_interrupt = true) {
    for (std::size_t done = 0; done < n;) {
        if (stop_at_interrupt && !go_on(done)) return false;
        const std::size_t piece = std::min(n - done, kChunk);
        if (std::fread(to + done, 1, piece, fp) != piece) {
            (void)fail_read(fp, EIO);
            return false;
        }
        done += piece;
    }
    return true;
}

// Reads n bytes into into, which grows a piece at a time as the bytes arrive: a corrupt
// length on a short file ends at the file's end, not in a huge allocation. false, with into
// emptied, after a failure or the interrupt (errno set).
bool read_growing(std::FILE* fp, std::vector<std::byte>& into, std::size_t n) {
    std::size_t done = 0;
    while (done < n && go_on(done)) {
        const std::size_t piece = std::min(n - done, kChunk);
        into.resize(done + piece);
        if (!read_pieces(fp, into.data() + done, piece)) break;
        done += piece;
    }
    if (done == n) return true;
    into.clear();
    return false;
}

// One length marker. At the start of a record, no byte at all is the end of the file.
Read read_marker(std::FILE* fp, std::uint32_t& length, bool at_record_start) {
    unsigned char b[4];
    const std::size_t got = std::fread(b, 1, sizeof b, fp);
    if (got == 0 && at_record_start && std::feof(fp) && !std::ferror(fp)) {
        std::clearerr(fp);
        return Read::EndOfFile;
    }
    if (got != sizeof b) return fail_read(fp, EIO);
    length = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
             static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    // Records written here are below 2 GiB; a length with the top bit set is not ours.
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return fail_read(fp, EIO);
    return Read::Ok;
}

bool write_marker(std::FILE* fp, std::uint32_t length) {
    const unsigned char b[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    return std::fwrite(b, 1, sizeof b, fp) == sizeof b;
}

// Passes over count bytes: a seek where the stream allows it, else reading them.
bool skip_bytes(std::FILE* fp, std::size_t count) {
    if (count == 0) return true;
    if (::fseeko(fp, static_cast<off_t>(count), SEEK_CUR) == 0) return true;
    std::vector<std::byte> sink(std::min(count, kChunk));
    while (count > 0) {
        const std::size_t n = std::min(count, sink.size());
        if (std::fread(sink.data(), 1, n, fp) != n) return false;
        count -= n;
    }
    return true;
}

// The closing marker must repeat the opening one.
Read close_record(std::FILE* fp, std::uint32_t length) {
    std::uint32_t closing = 0;
    const Read status = read_marker(fp, closing, false);
    if (status != Read::Ok) return status;
    if (closing != length) return fail_read(fp, EIO);
    return Read::Ok;
}

Read open_record(int unit, UnitEntry*& u, std::uint32_t& length) {
    u = unit_for(unit, Access::Sequential);
    if (u == nullptr || !u->readable) return Read::Error;
    begin_read(*u);
    return read_marker(u->fp, length, true);
}

std::FILE* direct_stream(int unit, int rec, std::size_t size, bool for_write) {
    UnitEntry* u = unit_for(unit, Access::Direct);
    if (u == nullptr) return nullptr;
    if (rec < 1 || size > static_cast<std::size_t>(u->recl) || (for_write && !u->writable)) {
        errno = EINVAL;
        return nullptr;
    }
    const off_t offset = static_cast<off_t>(rec - 1) * static_cast<off_t>(u->recl);
    if (::fseeko(u->fp, offset, SEEK_SET) != 0) return nullptr;
    return u->fp;
}

}  // namespace

namespace {

// The transfers themselves; the entries below keep their outcome for last_error.
int write_unformatted_record(int unit, std::span<const std::byte> record) {
    UnitEntry* u = unit_for(unit, Access::Sequential);
    if (u == nullptr) return 1;
    if (record.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        errno = EFBIG;
        return 1;
    }
    if (begin_write(*u) != 0) return 1;
    const auto length = static_cast<std::uint32_t>(record.size());
    std::FILE* fp = u->fp;
    if (!write_marker(fp, length)) return 1;
    for (std::size_t done = 0; done < record.size();) {
        if (!go_on(done)) return 1;
        const std::size_t n = std::min(record.size() - done, kChunk);
        if (std::fwrite(record.data() + done, 1, n, fp) != n) return 1;
        done += n;
    }
    if (!write_marker(fp, length)) return 1;
    return std::ferror(fp) != 0 ? 1 : 0;
}

Read read_unformatted_record(int unit, std::vector<std::byte>& record) {
    record.clear();
    UnitEntry* u = nullptr;
    std::uint32_t length = 0;
    Read status = open_record(unit, u, length);
    if (status != Read::Ok) return status;
    if (!read_growing(u->fp, record, length)) return Read::Error;
    status = close_record(u->fp, length);
    if (status != Read::Ok) record.clear();
    return status;
}

Read read_record_head(int unit, std::span<std::byte> head, bool stop_at_interrupt) {
    UnitEntry* u = nullptr;
    std::uint32_t length = 0;
    const Read status = open_record(unit, u, length);
    if (status != Read::Ok) return status;
    const std::size_t taken = std::min<std::size_t>(head.size(), length);
    if (!read_pieces(u->fp, head.data(), taken, stop_at_interrupt)) return Read::Error;
    if (!skip_bytes(u->fp, length - taken)) return fail_read(u->fp, EIO);
    const Read closed = close_record(u->fp, length);
    if (closed != Read::Ok) return closed;
    if (taken < head.size()) {
        errno = EIO;
        return Read::Error;  // the record is shorter than what was asked for
    }
    return Read::Ok;
}

Read read_record_prefix(int unit, std::size_t want, std::vector<std::byte>& head) {
    head.clear();
    UnitEntry* u = nullptr;
    std::uint32_t length = 0;
    const Read status = open_record(unit, u, length);
    if (status != Read::Ok) return status;
    if (length < want) {  // too short: passed over without reading a byte of it
        if (!skip_bytes(u->fp, length)) return fail_read(u->fp, EIO);
        const Read closed = close_record(u->fp, length);
        if (closed != Read::Ok) return closed;
        errno = EIO;
        return Read::Error;
    }
    if (!read_growing(u->fp, head, want)) return Read::Error;
    if (!skip_bytes(u->fp, length - want)) return fail_read(u->fp, EIO);
    return close_record(u->fp, length);
}

// The 4-byte little-endian word at offset of the file behind fd; false when it is not all there.
bool word_at(int fd, off_t offset, std::uint32_t& word) {
    unsigned char b[4];
    if (::pread(fd, b, sizeof b, offset) != static_cast<ssize_t>(sizeof b)) return false;
    word = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

std::int64_t checked_record_length(int unit) {
    UnitEntry* u = unit_for(unit, Access::Sequential);
    if (u == nullptr || !u->readable) return -1;
    begin_read(*u);
    const int fd = ::fileno(u->fp);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t at = ::ftello(u->fp);  // the stream's own position, its buffer counted
    if (at < 0) return -1;
    std::uint32_t length = 0, closing = 0;
    if (!word_at(fd, at, length) || length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return -1;
    const std::int64_t end = std::int64_t{at} + 8 + length;
    if (end > std::int64_t{st.st_size} || !word_at(fd, static_cast<off_t>(end - 4), closing) || closing != length)
        return -1;
    return length;
}

Read skip_record(int unit) {
    UnitEntry* u = nullptr;
    std::uint32_t length = 0;
    const Read status = open_record(unit, u, length);
    if (status != Read::Ok) return status;
    if (!skip_bytes(u->fp, length)) return fail_read(u->fp, EIO);
    return close_record(u->fp, length);
}

Read read_direct_record(int unit, int rec, std::span<std::byte> data) {
    std::FILE* fp = direct_stream(unit, rec, data.size(), false);
    if (fp == nullptr) return Read::Error;
    if (!data.empty() && std::fread(data.data(), 1, data.size(), fp) != data.size()) {
        return fail_read(fp, EIO);  // no such record: the file ends before it
    }
    return Read::Ok;
}

int write_direct_record(int unit, int rec, std::span<const std::byte> data) {
    UnitEntry* u = unit_for(unit, Access::Direct);
    std::FILE* fp = direct_stream(unit, rec, data.size(), true);
    if (u == nullptr || fp == nullptr) return 1;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), fp) != data.size()) return 1;
    const std::vector<std::byte> zeros(static_cast<std::size_t>(u->recl) - data.size());
    if (!zeros.empty() && std::fwrite(zeros.data(), 1, zeros.size(), fp) != zeros.size()) return 1;
    return std::ferror(fp) != 0 ? 1 : 0;
}

}  // namespace

int write_unformatted(int unit, std::span<const std::byte> record) { return noted(unit, write_unformatted_record(unit, record)); }

Read read_unformatted(int unit, std::vector<std::byte>& record) { return noted(unit, read_unformatted_record(unit, record)); }

Read read_unformatted_head(int unit, std::span<std::byte> head, bool stop_at_interrupt) {
    return noted(unit, read_record_head(unit, head, stop_at_interrupt));
}

Read read_unformatted_prefix(int unit, std::size_t want, std::vector<std::byte>& head) {
    return noted(unit, read_record_prefix(unit, want, head));
}

Read skip_unformatted(int unit) { return noted(unit, skip_record(unit)); }

std::int64_t sound_record_length(int unit) {
    const int saved = errno;
    const std::int64_t length = checked_record_length(unit);
    errno = saved;  // a look that finds no sound record is not a failure of the unit
    return length;
}

Read read_direct(int unit, int rec, std::span<std::byte> data) { return noted(unit, read_direct_record(unit, rec, data)); }

int write_direct(int unit, int rec, std::span<const std::byte> data) { return noted(unit, write_direct_record(unit, rec, data)); }

}  // namespace recio
