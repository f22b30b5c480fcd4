// Record I/O: the unit table (open, close, rewind, inquiry, find_unit) and formatted
// sequential records. Called by every part of the program that reads or writes a file;
// the unformatted records and the FORMAT interpreter build on the entries kept here.
#include "platform/recio.h"

#include "platform/unit_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>
#include <stdio.h>  // renameat2

namespace recio {

namespace {

std::string trimmed_path(const std::string& path) {
    std::size_t n = path.size();
    while (n > 0 && path[n - 1] == ' ') --n;
    return path.substr(0, n);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens an existing file for reading and writing, or for reading only when writing is refused.
FilePtr open_existing(const std::string& path, bool& writable) {
    writable = true;
    FilePtr f(std::fopen(path.c_str(), "r+"));
    if (f || (errno != EACCES && errno != EROFS)) return f;
    writable = false;
    return FilePtr(std::fopen(path.c_str(), "r"));
}

// Text records are short and many: a stream buffer of this size turns a million of them
// into a few hundred system calls instead of thousands.
constexpr std::size_t text_buffer_bytes = std::size_t{64} << 10;
// The most one call of the kernel's copy moves: the interrupt flag is read between two.
constexpr std::size_t copy_piece_bytes = std::size_t{64} << 20;

// Gives a formatted sequential stream its larger buffer, before any transfer on it.
void give_text_buffer(FilePtr& f, Form form, Access access) {
    if (!f || form != Form::Formatted || access != Access::Sequential) return;
    auto buffer = std::make_unique_for_overwrite<char[]>(text_buffer_bytes);
    if (std::setvbuf(f.get(), buffer.get(), _IOFBF, text_buffer_bytes) == 0) f.get_deleter().buffer = std::move(buffer);
}

FilePtr open_by_status(const std::string& path, Status status, bool& writable) {
    writable = true;
    switch (status) {
    case Status::Scratch:
        return FilePtr(std::tmpfile());
    case Status::New:
        return FilePtr(std::fopen(path.c_str(), "w+x"));  // refuses an existing file, atomically
    case Status::Old:
        return open_existing(path, writable);
    case Status::Input:
        writable = false;
        return FilePtr(std::fopen(path.c_str(), "r"));
    case Status::Unknown:
    case Status::Append:
        if (file_exists(path)) return open_existing(path, writable);
        return FilePtr(std::fopen(path.c_str(), "w+"));
    }
    return nullptr;
}

}  // namespace

void attach_unit(int unit, FilePtr f, const std::string& name, Form form, Access access, int recl, bool append,
                 bool writable);

namespace {
int saved_error = 0;
}

int last_error() { return saved_error; }

void set_last_error(int error) { saved_error = error; }

int noted(int unit, int status) {
    if (status != 0)
        saved_error = errno != 0 ? errno : EIO;
    else if (unit != kStdin && unit != kStdout)
        saved_error = 0;
    return status;
}

Read noted(int unit, Read status) {
    (void)noted(unit, status == Read::Error ? 1 : 0);
    return status;
}

bool unit_number_valid(int unit) {
    return unit == 1 || unit == 2 || unit == 5 || unit == 6 || unit == 7 || unit == 19 ||
           (unit >= 30 && unit <= kMaxUnit);
}

void connect_standard_units() {
    static bool connected = false;
    if (connected) return;
    connected = true;
    UnitEntry& in = unit_table[kStdin];
    in.open = true;
    in.fp = stdin;
    in.readable = true;
    in.writable = false;
    UnitEntry& out = unit_table[kStdout];
    out.open = true;
    out.fp = stdout;
    out.readable = false;
    out.writable = true;
    out.writing = true;  // never cut standard output
}

UnitEntry* open_entry(int unit) {
    connect_standard_units();
    if (!unit_number_valid(unit) || !unit_table[unit].open) {
        errno = EBADF;
        return nullptr;
    }
    return &unit_table[unit];
}

int begin_write(UnitEntry& u) {
    if (!u.writable) {
        errno = EBADF;
        return 1;
    }
    if (u.writing || u.access == Access::Direct) return 0;
    const long pos = std::ftell(u.fp);
    if (pos < 0 || std::fseek(u.fp, pos, SEEK_SET) != 0) return 1;
    struct stat st {};
    const int fd = ::fileno(u.fp);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > pos) {
        if (::ftruncate(fd, pos) != 0) return 1;
    }
    u.writing = true;
    return 0;
}

void begin_read(UnitEntry& u) {
    if (!u.writing || u.fp == stdout) return;
    std::fflush(u.fp);
    std::fseek(u.fp, 0, SEEK_CUR);  // a stream must be positioned between a write and a read
    u.writing = false;
}

namespace {
int open_unit_as_asked(int unit, const std::string& path, Status status, Form form, Access access, int recl) {
    connect_standard_units();
    if (!unit_number_valid(unit) || (access == Access::Direct && recl <= 0)) {
        errno = EINVAL;
        return 1;
    }
    if (unit_table[unit].open) {
        errno = EBUSY;
        return 1;
    }
    const std::string name = status == Status::Scratch ? std::string() : trimmed_path(path);
    if (status != Status::Scratch) {
        if (name.empty()) {
            errno = ENOENT;
            return 1;
        }
        if (is_directory(name)) {
            errno = EISDIR;
            return 1;
        }
        // One file on two units would let their buffers overwrite each other's records.
        if (unit_of_file(name) >= 0) {
            errno = EBUSY;
            return 1;
        }
    }
    bool writable = true;
    FilePtr f = open_by_status(name, status, writable);
    if (!f) return 1;  // errno from fopen
    give_text_buffer(f, form, access);
    if (status == Status::Append && std::fseek(f.get(), 0, SEEK_END) != 0) return 1;
    attach_unit(unit, std::move(f), name, form, access, recl, status == Status::Append, writable);
    return 0;
}
}  // namespace

int open_unit(int unit, const std::string& path, Status status, Form form, Access access, int recl) {
    return noted(unit, open_unit_as_asked(unit, path, status, form, access, recl));
}

int open_unit_no_links(int unit, const std::string& path) {
    connect_standard_units();
    const std::string name = trimmed_path(path);
    if (!unit_number_valid(unit) || name.empty()) {
        errno = EINVAL;
        return 1;
    }
    if (unit_table[unit].open || unit_of_file(name) >= 0) {
        errno = EBUSY;
        return 1;
    }
    // O_NONBLOCK keeps a planted FIFO from holding the open; the type is checked on the
    // descriptor itself, so nothing can be swapped in between.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_RDWR) != 0) {
        ::close(fd);
        errno = EINVAL;
        return 1;
    }
    FilePtr f(::fdopen(fd, "r+"));
    if (!f) {
        ::close(fd);
        return 1;
    }
    give_text_buffer(f, Form::Formatted, Access::Sequential);
    attach_unit(unit, std::move(f), name, Form::Formatted, Access::Sequential, 0, false, true);
    return 0;
}

void attach_unit(int unit, FilePtr f, const std::string& name, Form form, Access access, int recl, bool append,
                 bool writable) {
    UnitEntry& u = unit_table[unit];
    u.fp = f.get();
    u.owned = std::move(f);
    u.open = true;
    u.path = name;
    u.form = form;
    u.access = access;
    u.recl = access == Access::Direct ? recl : 0;
    u.writing = append;
    u.readable = true;
    u.writable = writable;
}

void close_unit(int unit) {
    if (unit == kStdin || unit == kStdout || !unit_number_valid(unit)) return;
    UnitEntry& u = unit_table[unit];
    if (u.owned != nullptr) {
        // The closer keeps the stream's buffer until the stream is closed.
        const FileCloser closer = std::move(u.owned.get_deleter());
        (void)noted(unit, std::fclose(u.owned.release()) == 0 ? 0 : 1);
    }
    u = UnitEntry{};
}

void close_all_units() {
    for (int unit = 0; unit <= kMaxUnit; ++unit) close_unit(unit);
    std::fflush(stdout);
}

int rename_no_replace(const std::string& from, const std::string& to) {
    const std::string a = trimmed_path(from);
    const std::string b = trimmed_path(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != ENOSYS && errno != EINVAL) return 1;
#endif
    // Where the file system cannot rename without replacing, a hard link refuses a taken name.
    if (::link(a.c_str(), b.c_str()) != 0) return 1;
    (void)::unlink(a.c_str());
    return 0;
}

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int open_unit_unnamed(int unit, const std::string& path) {
    connect_standard_units();
    const std::string name = trimmed_path(path);
    if (!unit_number_valid(unit) || name.empty()) {
        errno = EINVAL;
        return 1;
    }
    if (unit_table[unit].open) {
        errno = EBUSY;
        return 1;
    }
#ifdef O_TMPFILE
    const int fd = ::open(folder_of(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    FilePtr f(::fdopen(fd, "w+"));
    if (!f) {
        ::close(fd);
        return 1;
    }
    attach_unit(unit, std::move(f), std::string(), Form::Unformatted, Access::Sequential, 0, false, true);
    return 0;
#else
    errno = EOPNOTSUPP;
    return 1;
#endif
}

int link_unit(int unit, const std::string& path) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return 1;
    if (u->owned == nullptr || !u->path.empty()) {
        errno = EINVAL;
        return 1;
    }
    if (std::fflush(u->fp) != 0 || std::ferror(u->fp) != 0) return 1;
    const std::string name = trimmed_path(path);
    // The descriptor's entry under /proc names the open file itself, so the link is made to
    // exactly what was written, and linkat refuses a name that is taken.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(u->fp));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return 1;
    u->path = name;
    return 0;
}

int remove_file(const std::string& path) {
    const std::string name = trimmed_path(path);
    if (unit_of_file(name) >= 0) {
        errno = EBUSY;
        return 1;
    }
    return ::unlink(name.c_str()) == 0 ? 0 : 1;
}

namespace {
int rewind_stream(int unit) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return 1;
    if (u->owned == nullptr) return 0;  // standard input and output have nothing to rewind
    // Records still in the buffer that cannot be written would be missing from what is read.
    const bool lost = u->writing && (std::fflush(u->fp) != 0 || std::ferror(u->fp) != 0);
    // The stream is put back at its start even then, so that the file can be written afresh.
    std::clearerr(u->fp);
    if (std::fseek(u->fp, 0, SEEK_SET) != 0) return 1;
    u->writing = false;
    return lost ? 1 : 0;
}
}  // namespace

int rewind_unit(int unit) { return noted(unit, rewind_stream(unit)); }

int wind_to_end(int unit) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return noted(unit, 1);
    if (u->owned == nullptr) return 0;
    begin_read(*u);
    std::clearerr(u->fp);
    return noted(unit, fseeko(u->fp, 0, SEEK_END) == 0 ? 0 : 1);
}

bool unit_is_open(int unit) {
    connect_standard_units();
    return unit_number_valid(unit) && unit_table[unit].open;
}

int unit_of_file(const std::string& path) {
    connect_standard_units();
    const std::string name = trimmed_path(path);
    if (name.empty()) return -1;
    struct stat target {};
    const bool exists = ::stat(name.c_str(), &target) == 0;
    for (int unit = 0; unit <= kMaxUnit; ++unit) {
        const UnitEntry& u = unit_table[unit];
        if (!u.open || u.owned == nullptr || u.path.empty()) continue;
        struct stat st {};
        // The same file reached by another name (./x, a link) is still the same file.
        if (exists && ::fstat(::fileno(u.fp), &st) == 0) {
            if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) return unit;
        } else if (u.path == name) {
            return unit;
        }
    }
    return -1;
}

bool file_exists(const std::string& path) {
    const std::string name = trimmed_path(path);
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::string unit_file_name(int unit) {
    connect_standard_units();
    if (!unit_number_valid(unit) || !unit_table[unit].open) return {};
    return unit_table[unit].path;
}

int unit_record_length(int unit) {
    connect_standard_units();
    if (!unit_number_valid(unit) || !unit_table[unit].open) return 0;
    return unit_table[unit].recl;
}

std::int64_t unit_bytes_left(int unit) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr || u->owned == nullptr) return -1;
    struct stat st {};
    if (::fstat(::fileno(u->fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t at = ftello(u->fp);
    return at < 0 ? -1 : std::max<std::int64_t>(std::int64_t{st.st_size} - at, 0);
}

int find_unit() {
    connect_standard_units();
    for (int unit = 30; unit <= kMaxUnit; ++unit) {
        if (!unit_table[unit].open) return unit;
    }
    return -1;
}

namespace {
const volatile std::sig_atomic_t* interrupt_flag = nullptr;
}

void set_interrupt_flag(const volatile std::sig_atomic_t* flag) { interrupt_flag = flag; }

bool interrupt_requested() { return interrupt_flag != nullptr && *interrupt_flag != 0; }

namespace {

Read read_line(int unit, std::string& record, std::size_t max_len, bool keep_cr, bool flush_output = true) {
    record.clear();
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return Read::Error;
    if (u->form != Form::Formatted || u->access != Access::Sequential || !u->readable) {
        errno = EBADF;
        return Read::Error;
    }
    begin_read(*u);
    std::FILE* fp = u->fp;
    if (fp == stdin) {
        // A line awaited on standard input is one a person types: what asks for it is shown
        // first, and the interrupt key pressed before it (while the command that asks was
        // still at work) abandons it unread.
        if (flush_output) std::fflush(stdout);
        if (interrupt_requested()) {
            errno = EINTR;
            return Read::Error;
        }
    }
    bool any = false;
    bool cut = false;
    int c = 0;
    std::size_t scanned = 0;
    // The unlocked read: units are used by one thread, and a locked getc per character
    // costs more than the rest of a free-format read together.
    for (;;) {
        c = getc_unlocked(fp);
        if (c == EOF) {
            // A blocking read that a signal ended goes on, unless the interrupt came while
            // reading a file: the command then ends. On standard input the key ends the wait
            // for a line that has not begun (a command line or a prompt's reply is abandoned,
            // not taken from the next line); a line already arriving is read to its end.
            const bool ends = interrupt_requested() && (fp != stdin || !any);
            if (std::ferror(fp) == 0 || errno != EINTR || ends) break;
            std::clearerr(fp);
            continue;
        }
        any = true;
        if (c == '\n') break;
        if (++scanned % 65536 == 0) {
            // An endless device never ends its line: give up instead of spinning for ever.
            if (scanned > max_record_scan) {
                errno = EFBIG;
                return Read::Error;
            }
            if (interrupt_requested()) {
                errno = EINTR;
                return Read::Error;
            }
        }
        if (record.size() < max_len) {
            record.push_back(static_cast<char>(c));
        } else {
            cut = true;
        }
    }
    if (c == EOF) {
        const bool failed = std::ferror(fp) != 0;
        std::clearerr(fp);
        if (failed) return Read::Error;
        if (!any) return Read::EndOfFile;
    }
    // A file written on another system ends its lines with CR LF; the CR is not data.
    if (!keep_cr && !cut && !record.empty() && record.back() == '\r') record.pop_back();
    return Read::Ok;
}

}  // namespace

Read read_record(int unit, std::string& record, std::size_t max_len) {
    return noted(unit, read_line(unit, record, max_len, false));
}

Read read_record_unflushed(int unit, std::string& record, std::size_t max_len) {
    return noted(unit, read_line(unit, record, max_len, false, false));
}

bool record_buffered(int unit) {
    const UnitEntry* u = open_entry(unit);
    if (u == nullptr || u->writing) return false;
    // glibc's read buffer: the bytes read ahead lie from the read pointer to its end.
    const std::FILE* fp = u->fp;
    const char* at = fp->_IO_read_ptr;
    const char* end = fp->_IO_read_end;
    return at != nullptr && at < end && std::memchr(at, '\n', static_cast<std::size_t>(end - at)) != nullptr;
}

Read read_record_bytes(int unit, std::string& record) { return noted(unit, read_line(unit, record, max_record_scan, true)); }

namespace {

// Big enough that a read call costs little beside the parsing of what it brings, small
// enough to stay in the core's cache while its records are taken.
constexpr std::size_t record_block_bytes = std::size_t{256} << 10;

// The unit at the file position at (the stream's buffer dropped).
int place_unit(const BlockRecords& b, std::int64_t at) {
    UnitEntry* u = open_entry(b.unit);
    if (u == nullptr) return 1;
    return fseeko(u->fp, static_cast<off_t>(at), SEEK_SET) == 0 ? 0 : 1;
}

}  // namespace

bool begin_block_records(int unit, BlockRecords& b) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr || u->fp == stdin || u->form != Form::Formatted || u->access != Access::Sequential ||
        !u->readable)
        return false;
    const int fd = ::fileno(u->fp);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    begin_read(*u);
    const off_t at = ftello(u->fp);
    if (at < 0) return false;
    b.unit = unit;
    b.fd = fd;
    b.block.resize(record_block_bytes);
    b.block_at = at;
    b.next = b.filled = b.last = 0;
    b.at_end = false;
    return true;
}

Block next_block_record(BlockRecords& b, std::string_view& record) {
    const auto give = [&](std::size_t end, std::size_t after) {
        b.last = b.next;
        std::size_t length = end - b.next;
        if (length > 0 && b.block[b.next + length - 1] == '\r') --length;
        record = std::string_view(b.block.data() + b.next, length);
        b.next = after;
        return Block::Record;
    };
    for (;;) {
        if (b.next < b.filled) {
            const void* nl = std::memchr(b.block.data() + b.next, '\n', b.filled - b.next);
            if (nl != nullptr) {
                const auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - b.block.data());
                return give(end, end + 1);
            }
        }
        if (b.at_end) return b.next < b.filled ? give(b.filled, b.filled) : Block::End;
        // The record begun goes to the front, and the block is filled up behind it.
        const std::size_t kept = b.filled - b.next;
        const std::int64_t record_at = b.block_at + static_cast<std::int64_t>(b.next);
        if (kept == b.block.size()) {
            (void)place_unit(b, record_at);  // read_record meets the same failure, if any
            return Block::Other;
        }
        std::memmove(b.block.data(), b.block.data() + b.next, kept);
        b.block_at = record_at;
        b.next = 0;
        b.filled = kept;
        const ssize_t got = ::pread(b.fd, b.block.data() + kept, b.block.size() - kept,
                                    static_cast<off_t>(b.block_at + static_cast<std::int64_t>(kept)));
        if (got < 0) {
            (void)place_unit(b, record_at);
            return Block::Other;
        }
        if (got == 0) b.at_end = true;
        b.filled += static_cast<std::size_t>(got);
    }
}

void give_back_block_record(BlockRecords& b) { b.next = b.last; }

int end_block_records(BlockRecords& b) {
    return noted(b.unit, place_unit(b, b.block_at + static_cast<std::int64_t>(b.next)));
}

namespace {

// How a text written on a unit ends: as a record (a newline follows), as a prompt (the
// record goes on; standard output is flushed), or as a record whose newline the text
// already holds.
enum class Ending { record, prompt, given };

// Writes text on a formatted sequential unit, ending it as asked.
int put_text(int unit, std::string_view text, Ending ending) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return 1;
    if (u->form != Form::Formatted || u->access != Access::Sequential) {
        errno = EBADF;
        return 1;
    }
    if (begin_write(*u) != 0) return 1;
    std::FILE* fp = u->fp;
    const bool newline = ending == Ending::record;
    if (fp == stdout) {
        // Standard output may be shared with other writers of the process: keep its lock.
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size()) return 1;
        if (newline && std::fputc('\n', fp) == EOF) return 1;
        if (ending == Ending::prompt && std::fflush(fp) != 0) return 1;
        return std::ferror(fp) != 0 ? 1 : 0;
    }
    // A unit's own file is used by one thread (see read_record): the unlocked calls spare a
    // lock per call on files of a million records.
    if (!text.empty() && fwrite_unlocked(text.data(), 1, text.size(), fp) != text.size()) return 1;
    if (newline && putc_unlocked('\n', fp) == EOF) return 1;
    return ferror_unlocked(fp) != 0 ? 1 : 0;
}

// Copies the rest of one unit's file to the end of the other's inside the kernel, which
// spares the passage of every byte through this process. False when nothing is left to
// do but the copy through a buffer: the kernel cannot copy between these files (a device,
// a pipe, an appending file) or failed on the way; both streams then stand where the
// kernel stopped, so the buffered copy goes on from there and tells read and write errors
// apart.
bool copied_by_kernel(UnitEntry& from, UnitEntry& to, bool& stopped) {
    if (std::fflush(to.fp) != 0) return false;
    off_t in = ftello(from.fp);
    off_t out = ftello(to.fp);
    if (in < 0 || out < 0) return false;
    const int in_fd = ::fileno(from.fp);
    const int out_fd = ::fileno(to.fp);
    // Pieces of copy_piece_bytes, so that the interrupt key ends a long copy between two.
    ssize_t n = 0;
    do {
        if (interrupt_requested()) {
            stopped = true;
            break;
        }
        n = ::copy_file_range(in_fd, &in, out_fd, &out, copy_piece_bytes, 0);
    } while (n > 0 || (n < 0 && errno == EINTR));
    const bool repositioned = fseeko(from.fp, in, SEEK_SET) == 0 && fseeko(to.fp, out, SEEK_SET) == 0;
    return (n == 0 || stopped) && repositioned;
}

}  // namespace

int write_record(int unit, std::string_view text) { return noted(unit, put_text(unit, text, Ending::record)); }

int write_ended_record(int unit, std::string_view line) {
    assert(!line.empty() && line.back() == '\n');
    return noted(unit, put_text(unit, line, Ending::given));
}

namespace {

// Writes the pieces in order to fd, every byte of them, as few system calls as the kernel
// allows (a call takes at most IOV_MAX pieces, and may write fewer bytes than asked).
bool write_pieces(int fd, std::span<const std::string_view> pieces) {
    std::vector<iovec> iov;
    std::size_t next = 0;  // the first piece not written whole
    std::size_t done = 0;  // its bytes written
    while (next < pieces.size()) {
        iov.clear();
        for (std::size_t i = next; i < pieces.size() && iov.size() < IOV_MAX; ++i) {
            const std::string_view p = i == next ? pieces[i].substr(done) : pieces[i];
            if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
        }
        if (iov.empty()) return true;
        const ssize_t n = ::writev(fd, iov.data(), static_cast<int>(iov.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        auto left = static_cast<std::size_t>(n);
        while (next < pieces.size() && left >= pieces[next].size() - done) {
            left -= pieces[next].size() - done;
            done = 0;
            ++next;
        }
        done += left;
    }
    return true;
}

int put_ended_texts(int unit, std::span<const std::string_view> lines) {
    const auto through_buffer = [&] {
        for (const std::string_view line : lines)
            if (!line.empty() && put_text(unit, line, Ending::given) != 0) return 1;
        return 0;
    };
    std::size_t total = 0;
    for (const std::string_view line : lines) total += line.size();
    UnitEntry* u = open_entry(unit);
    // Standard output, and what the unit's buffer holds anyway, go through the buffer.
    if (u == nullptr || u->fp == stdout || total < text_buffer_bytes) return through_buffer();
    if (u->form != Form::Formatted || u->access != Access::Sequential) {
        errno = EBADF;
        return 1;
    }
    if (begin_write(*u) != 0 || std::fflush(u->fp) != 0) return 1;
    const int fd = ::fileno(u->fp);
    // Only a file with a position takes the writes past the stream (the stream is then told
    // where they left the file: it keeps its own count of the position).
    if (::lseek(fd, 0, SEEK_CUR) < 0) return through_buffer();
    const bool written = write_pieces(fd, lines);
    const int write_error = errno;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::fseeko(u->fp, at, SEEK_SET) != 0) return 1;
    if (!written) {
        errno = write_error;
        return 1;
    }
    return 0;
}

}  // namespace

int write_ended_records(int unit, std::span<const std::string_view> lines) {
    return noted(unit, put_ended_texts(unit, lines));
}

int write_no_advance(int unit, std::string_view text) { return noted(unit, put_text(unit, text, Ending::prompt)); }

int write_list_text(int unit, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.push_back(' ');
    line.append(text);
    return write_record(unit, line);
}

namespace {
Copy copy_rest_of(int from_unit, int to_unit) {
    UnitEntry* from = open_entry(from_unit);
    if (from == nullptr || !from->readable || from->form != Form::Formatted || from->access != Access::Sequential) {
        errno = EBADF;
        return Copy::ReadError;
    }
    UnitEntry* to = open_entry(to_unit);
    if (to == nullptr || to->form != Form::Formatted || to->access != Access::Sequential) {
        errno = EBADF;
        return Copy::WriteError;
    }
    begin_read(*from);
    if (begin_write(*to) != 0) return Copy::WriteError;
    bool stopped = false;
    if (copied_by_kernel(*from, *to, stopped)) {
        std::clearerr(from->fp);
        if (std::ferror(to->fp) != 0) return Copy::WriteError;
        return stopped ? Copy::Interrupted : Copy::Ok;
    }
    std::vector<char> block(text_buffer_bytes);
    while (true) {
        if (interrupt_requested()) {
            errno = EINTR;
            return Copy::Interrupted;
        }
        const std::size_t got = std::fread(block.data(), 1, block.size(), from->fp);
        if (got > 0 && std::fwrite(block.data(), 1, got, to->fp) != got) return Copy::WriteError;
        if (got < block.size()) break;
    }
    const bool failed = std::ferror(from->fp) != 0;
    std::clearerr(from->fp);  // like read_record: the end is not kept as a state of the unit
    if (failed) return Copy::ReadError;
    return std::ferror(to->fp) != 0 ? Copy::WriteError : Copy::Ok;
}
}  // namespace

Copy copy_rest(int from_unit, int to_unit) {
    const Copy copied = copy_rest_of(from_unit, to_unit);
    if (copied == Copy::Interrupted) errno = EINTR;
    (void)noted(copied == Copy::WriteError ? to_unit : from_unit, copied == Copy::Ok ? 0 : 1);
    return copied;
}

int flush_unit(int unit) {
    UnitEntry* u = open_entry(unit);
    if (u == nullptr) return 1;
    // Records of an own file may have been lost earlier, when a full buffer went out (or when
    // something flushed every stream): the error flag is all that remembers it.
    const bool lost = u->owned != nullptr && std::ferror(u->fp) != 0;
    return noted(unit, std::fflush(u->fp) == 0 && !lost ? 0 : 1);
}

}  // namespace recio
