// What the READ readers share: the free-format field scanner, the decoding of binary items,
// the width codes of one-width unformatted records, the format or code field, the open
// that honours CLOSE and a unit left open by CONTINUE, and what the interrupt key did to a
// reading and its warning. Used by read_vectors*, read_scalars, read_matrix and read_text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/read_settings.h"

// One field of a free-format record: empty, a number or text.
struct Field {
    int type = 0;  // 0 empty, 1 number, 2 text
    double value = 0;
};

// Splits record into fields up to column maxcol; the comment character ends the scan.
void scan_fields(std::string_view record, int maxcol, std::vector<Field>& fields);

// The number in a binary item of prescription type code type (characters give 0).
double decode_field(const std::byte* p, int type);

// Width codes of a record of items of one width: 0 none, else 1, 2, 4 (real) or 8 (real).
int width_code(std::string_view inner);
// A one-width item as an 8-byte real.
double decode_width(const std::byte* p, int width);

// The text inside the first and last characters (trailing blanks ignored).
std::string inner_part(std::string_view text);

// The format (or, with binary, the prescription) typed in field 3, through the text fetch
// (a literal text allowed): 0 with frmt, or 1 after "expecting a format" / "expecting a
// prescription" under routine / routine_binary, or after the fetch's own message.
[[nodiscard]] int fetch_format_field(const ReadSettings& s, std::string_view routine,
                                     std::string_view routine_binary, std::string& frmt);

// Opens the file of s for reading, or takes the unit it was left open on (reopened with
// CLOSE). The journal's and the stack file's units are refused. 0 with unit, or 1 with
// errno set for put_formsg; nothing is reported.
[[nodiscard]] int open_read_unit(const ReadSettings& s, int& unit);

// Passes over one record of a text (or, with binary, unformatted) file: 0, -1 at the end
// (also a text record starting with the character of code 26), 1 after a read error.
int skip_record(int unit, bool binary);

// What the interrupt key did to a reading (the vector and matrix readers keep one each).
struct ReadInterrupt {
    bool interrupted = false;  // the interrupt key ended the reading
    bool part_way = false;     // ... inside a read: the unit is closed, even with CONTINUE
};
// True, noting it in key, when the interrupt key has ended the reading.
[[nodiscard]] bool stopped_by_key(ReadInterrupt& key);
// The same after a failed read: true when the key ended it, inside its record.
[[nodiscard]] bool read_stopped_by_key(ReadInterrupt& key);

// The warning of every reader whose reading the interrupt key ended, given before the
// variables are made of the records read: "reading interrupted after N records" under READ.
void warn_read_interrupted(std::int64_t records);
