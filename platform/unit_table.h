// The table of numbered units behind recio: which file each unit is connected to and how.
// Only the record I/O layer (recio.cpp, record_file.cpp, the formatted unit I/O) includes
// this; everyone else goes through recio.h.
#pragma once

#include "platform/io_error.h"
#include "platform/recio.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace recio {

// Closes the stream, then frees the buffer it was given: a unique_ptr calls its deleter
// before the deleter itself goes, so the buffer outlives the last flush.
struct FileCloser {
    std::unique_ptr<char[]> buffer;
    void operator()(std::FILE* f) const { if (f != nullptr) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct UnitEntry {
    bool open = false;
    FilePtr owned;              // null for standard input and output, which are never closed
    std::FILE* fp = nullptr;    // the stream in use: owned.get(), stdin or stdout
    std::string path;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    int recl = 0;
    // A sequential write makes its record the last one of the file; the file is cut at the
    // first write after an open, a rewind or a read, and not again while writes follow.
    bool writing = false;
    bool readable = true;
    bool writable = true;
};

constexpr int kMaxUnit = 99;
inline std::array<UnitEntry, kMaxUnit + 1> unit_table;

// Unit numbers the program may use: 1, 2, 5, 6, 7, 19 and 30 to 99.
bool unit_number_valid(int unit);
// Connects units 5 and 6 to standard input and output the first time the table is used.
void connect_standard_units();
// The entry of an open unit, or nullptr (errno set) when the number is invalid or not open.
UnitEntry* open_entry(int unit);
// Keeps the outcome of an input/output call on unit for last_error: a failure's errno, or
// 0 after a success on any unit but standard input and output. Returns the status.
int noted(int unit, int status);
Read noted(int unit, Read status);
// Prepares a sequential unit for writing (cuts the file at the current position the first time).
[[nodiscard]] int begin_write(UnitEntry& u);
// Prepares a unit for reading after writes (a stream must be positioned between the two).
void begin_read(UnitEntry& u);
// Whether the interrupt flag given to set_interrupt_flag is set.
bool interrupt_requested();

}  // namespace recio
