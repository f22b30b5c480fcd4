// The working record of one READ into vectors: its output entries, the growing arrays of its
// vectors, the file unit and the record position. Shared by the set-up (read_vectors.cpp)
// and the reading modes (read_vectors_modes.cpp); it lives for one command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/read_common.h"
#include "datafiles/read_settings.h"
#include "store/index_spec.h"
#include "store/pool.h"

inline constexpr int max_read_entries = 512;

// One output entry; a field count n gives n entries of one name.
struct ReadEntry {
    std::string name;  // bare name, upper case
    int indb = 0;      // slot of an existing variable, 0 when new
    int ndimb = 0;     // index groups of the target
    IndexSpec idx1, idx2, idx3;
    int ic = 0;        // column (free format)
    int id = 0;        // 0-based number of the first entry with the same name
    int vec = 0;       // 0-based index of its vector
};

// One output vector: a listed temporary array that grows while values come.
struct ReadVector {
    int entry = 0;             // its first entry
    std::int32_t initx = 0;    // pool address of the array
    std::int64_t nloc = 0;     // capacity
    std::int64_t mm = 0;       // values stored
    bool fill = true;          // still takes values
};

enum class Stream { Text = -1, Prescription = 0, I1 = 1, I2 = 2, R4 = 4, I4 = 41, R8 = 8 };

// How a reading loop ended: normally (the vectors are made) or by a failure already
// reported, after which the unit is closed whatever CONTINUE says.
enum class ReadEnd { Finished, Failed };

struct VectorRead {
    ReadSettings* s = nullptr;
    int unit = -1;
    Stream ibf = Stream::Text;
    bool free = false;  // list-directed "(*)"
    std::string frmt;
    // The expanded prescription.
    int nread = 0;
    int maxlen = 0;
    std::vector<int> kread, iform;
    std::vector<ReadEntry> entries;
    std::vector<ReadVector> vectors;
    int maxcol = 0;          // largest column of the command
    bool fast_mode = false;  // FAST on a text file
    std::int64_t nrecs = 0;  // FAST: records to read
    std::int64_t irec = 1;   // records passed so far plus one
    int indx = 1;            // position in the record list
    std::int64_t last = 2;   // the record after the one last read
    std::int64_t records = 0;  // data records read
    std::int64_t bytes_to_read = -1;  // the file's bytes from the first record read on; -1 unknown
    ReadInterrupt key;
};

// The slow part of store_value: the array has become full. 0, or 1 after the report.
[[nodiscard]] int vector_full(VectorRead& w, ReadVector& v, int place);

// Stores value into the vector of entry e, growing its array when it becomes full. place is
// the number of the allocation message. 0, or 1 after the report.
[[nodiscard]] inline int store_value(VectorRead& w, const ReadEntry& e, double value, int place) {
    ReadVector& v = w.vectors[static_cast<std::size_t>(e.vec)];
    if (!v.fill) return 0;
    r8d(std::int64_t{v.initx} + v.mm + 1) = value;
    if (++v.mm < v.nloc) return 0;
    return vector_full(w, v, place);
}
// True while some vector still takes values.
bool any_filling(const VectorRead& w);
// Passes one record without keeping it; Read::EndOfFile also for a text record starting with
// the character of code 26.
int skip_one_record(VectorRead& w);  // recio::Read as int: 0 Ok, -1 end, 1 error
// After a record: counts it and moves to the next listed record. false when the reading
// must finish (end of the list, end of file, interrupt, no vector filling); failed is set
// after a reported skip error.
bool advance_record(VectorRead& w, bool& failed);

// The reading modes; each returns how it ended.
ReadEnd read_prescription_records(VectorRead& w);
ReadEnd read_stream_record(VectorRead& w);
ReadEnd read_fast_records(VectorRead& w);
ReadEnd read_formatted_records(VectorRead& w);
ReadEnd read_free_records(VectorRead& w);

// Reports "allocating dynamic array space (n)" under READ\VECTORS.
void allocation_error(int place);
// "reading record & irec, file: name" and the system's text.
void skip_error(const VectorRead& w);
