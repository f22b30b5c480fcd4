// Record I/O on numbered units: the unit table, formatted (text) records and the
// unformatted record files. Every file the program reads or writes goes through here.
// Units 5 (standard input) and 6 (standard output) are connected from the start.
// Transfers with a format: fortran_format.h; list-directed: list_directed.h; unformatted
// sequential and direct-access records: record_file.h.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

// Append: UNKNOWN, positioned at the end. Input: OLD, opened for reading only, so that a FIFO
// is read until its writer closes it (opened for writing too, the reader is itself a writer
// and the end never comes).
enum class Status { Old, New, Unknown, Append, Scratch, Input };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Direct };

// Result of a read: end of file and a read error are told apart because callers act differently.
enum class Read { Ok = 0, EndOfFile = -1, Error = 1 };

constexpr int kStdin = 5;
constexpr int kStdout = 6;

// Opens path on unit. recl is the record length in bytes for direct access (ignored otherwise).
// Returns 0, or 1 when the unit is out of range or already open, or the file cannot be opened
// as asked (OLD and missing, NEW and existing, ...); errno is kept for put_formsg.
[[nodiscard]] int open_unit(int unit, const std::string& path, Status status, Form form,
                            Access access = Access::Sequential, int recl = 0);
// Opens path on unit as a formatted sequential file of status UNKNOWN without following a
// symbolic link: a link, or anything but a regular file, is refused (errno ELOOP or EINVAL),
// so that a file planted under that name cannot redirect what is written.
[[nodiscard]] int open_unit_no_links(int unit, const std::string& path);
void close_unit(int unit);                       // no effect on a unit that is not open, nor on 5 and 6
void close_all_units();                          // at program stop
// 1 when records written before could not all be written out (the unit is rewound all the
// same, to be written afresh) or when it cannot be rewound.
[[nodiscard]] int rewind_unit(int unit);
// Puts a sequential unit at its end, where the next record written goes on after the last:
// a copy that stopped part-way leaves it there, so that nothing of the file is cut.
[[nodiscard]] int wind_to_end(int unit);
bool unit_is_open(int unit);
int unit_of_file(const std::string& path);       // the unit the file is open on, or -1
bool file_exists(const std::string& path);
// Gives the file from the name to (a name in the same folder) without ever replacing a file
// of that name: 0, or 1 with errno (EEXIST when the name is taken).
[[nodiscard]] int rename_no_replace(const std::string& from, const std::string& to);
// Opens an unformatted sequential unit on a file without a name in the folder of path
// (O_TMPFILE): until link_unit gives it a name, closing the unit or the end of the process
// leaves nothing behind. 0, or 1 with errno (EOPNOTSUPP where the file system cannot).
[[nodiscard]] int open_unit_unnamed(int unit, const std::string& path);
// Writes out what the unit holds and gives its unnamed file the name path, never replacing
// a file (EEXIST). 0, or 1 with errno.
[[nodiscard]] int link_unit(int unit, const std::string& path);
// Removes a file that is not open on any unit; 0, or 1 with errno.
[[nodiscard]] int remove_file(const std::string& path);
std::string unit_file_name(int unit);            // empty when not open
int unit_record_length(int unit);                // the direct-access record length, 0 for others
// Bytes of the unit's regular file after its position (-1 for any other file), for readers
// that size their arrays by what is still to come.
std::int64_t unit_bytes_left(int unit);
// First unit from 30 to 99 that is not open, or -1 when all are taken.
int find_unit();

// --- formatted sequential records
// Reads the next record (without its newline) into record, cut to at most max_len characters.
// A record that runs past max_record_scan characters without a line end (an endless device)
// is a read error (errno EFBIG), and so is a read the interrupt flag ends (errno EINTR). On
// standard input (a command line or the reply to a prompt) standard output is flushed first,
// and the flag set before the line has begun, also before the read, ends it unread; a line
// already arriving is read to its end.
Read read_record(int unit, std::string& record, std::size_t max_len = 1024);
// The same, on standard input without flushing standard output first: for a reader that has
// shown what must be seen before a wait itself, or knows that the line is already there
// (record_buffered), so that a line costs no write of its own.
Read read_record_unflushed(int unit, std::string& record, std::size_t max_len = 1024);
// Whether the unit's buffer already holds a whole record: reading it waits for nothing.
bool record_buffered(int unit);
constexpr std::size_t max_record_scan = std::size_t{16} << 20;
// The same for files of bytes (printer streams): every byte before the line end is kept,
// a carriage return included, and the record is never cut.
Read read_record_bytes(int unit, std::string& record);
// The records of a regular file read in blocks, for readers of many short records: each
// record comes as a view into a large block read past the unit's stream, the record that
// read_record would give (a carriage return before the line end dropped), without a call
// and a copy per record. Between begin_block_records and end_block_records nothing else
// may use the unit; end_block_records puts the unit after the last record taken.
struct BlockRecords {
    int unit = -1;
    int fd = -1;
    std::vector<char> block;
    std::int64_t block_at = 0;  // the file position of block[0]
    std::size_t next = 0;       // the start of the next record in the block
    std::size_t filled = 0;     // bytes in the block
    std::size_t last = 0;       // the start of the record given last
    bool at_end = false;        // the file has no bytes beyond the block
};
// false, with nothing changed, when the unit is not a formatted sequential unit reading a
// regular file (read_record is then the way).
bool begin_block_records(int unit, BlockRecords& blocks);
// Other: the next record is one for read_record (longer than a block, or a read failed);
// the blocks have ended and the unit stands at that record's start.
enum class Block { Record, End, Other };
Block next_block_record(BlockRecords& blocks, std::string_view& record);
// The record given last comes again at the next call (only right after it was given).
void give_back_block_record(BlockRecords& blocks);
// Ends the blocks. 0, or 1 (errno set) when the unit cannot be put after the last record.
int end_block_records(BlockRecords& blocks);
// The flag an interrupt handler sets: long reads poll it and stop when it is set.
void set_interrupt_flag(const volatile std::sig_atomic_t* flag);
// Writes text as one record. Returns 0, or 1 when the write fails.
[[nodiscard]] int write_record(int unit, std::string_view text);
// The same for a record that the caller has already ended with its newline (the last
// character, and the only one): written in one piece, which spares the second call per
// record on a file of a million short ones.
[[nodiscard]] int write_ended_record(int unit, std::string_view line);
// The same for records in order, each ended by the caller: a long series goes to the file in
// as few system calls as the kernel takes, straight from where the caller keeps it, with
// no copy through the unit's buffer.
[[nodiscard]] int write_ended_records(int unit, std::span<const std::string_view> lines);
// List-directed output of one text: the record begins with one blank.
[[nodiscard]] int write_list_text(int unit, std::string_view text);
// Writes text without ending the record (a prompt): the next write goes on in the same
// record. Standard output is flushed so that the text shows before input is read.
[[nodiscard]] int write_no_advance(int unit, std::string_view text);
[[nodiscard]] int flush_unit(int unit);
// Copies the rest of the formatted sequential unit from_unit, from its position to its end,
// byte for byte onto to_unit as it stands: the records go over whole, as written. The
// interrupt flag is read between pieces of a long copy: Interrupted leaves the copy part-way.
enum class Copy { Ok = 0, ReadError, WriteError, Interrupted };
[[nodiscard]] Copy copy_rest(int from_unit, int to_unit);

}  // namespace recio
