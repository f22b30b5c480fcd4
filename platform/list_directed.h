// List-directed input and output: values in free form, as READ without a format ("(*)"),
// FAST reading, WRITE without a format and the program's own message lines use them.
// Output forms follow the classic runtime's (an integer in 12 columns, a 4-byte real in 17,
// an 8-byte real in 26, each with its leading blank; texts after texts without a blank).
#pragma once

#include "platform/fortran_format.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace recio {

// The record a list-directed write makes of items (an empty list makes an empty record).
std::string list_record(std::span<const OutItem> items);
std::string list_record(std::initializer_list<OutItem> items);
// The record that list_record makes of 8-byte reals, appended to out.
void append_list_record(std::string& out, std::span<const double> values);
// Writes that record on a formatted sequential unit. Returns 0, or 1 when the write fails.
[[nodiscard]] int write_list(int unit, std::span<const OutItem> items);
[[nodiscard]] int write_list(int unit, std::initializer_list<OutItem> items);
// Internal list-directed write into a field of max_len characters: a longer record is an
// error ("End of record"), as it is for the classic runtime.
[[nodiscard]] int list_to_text(std::span<const OutItem> items, std::size_t max_len, std::string& text,
                               std::string& error);

// List-directed input: values separated by blanks, commas or the ends of records, r*c for
// r copies of c, null values (r* or nothing between two commas) that leave their item as it
// was, and "/" that ends the input leaving the remaining items as they were. Texts may be
// quoted with ' or ". The input starts with a fresh record and ends with the one it used.
// taken, when given, receives the number of items passed (read, or left by a null value),
// also when the input fails part-way.
Read list_input(const RecordSource& source, std::span<const InItem> items, std::string& error,
                std::size_t* taken = nullptr);
Read read_list(int unit, std::span<const InItem> items, std::string& error);
Read read_list(int unit, std::initializer_list<InItem> items, std::string& error);
// The first values.size() values of one record when they are reals in their plain forms,
// parted by blanks or a comma: true with exactly the values list_input gives. false when the
// record needs list_input (the values go on in the next record, or a null value, a repeat
// count, a slash, a quoted text, or a text that is not a real comes first); values is
// then undefined. For readers of many records of numbers.
bool list_reals_plain(std::string_view record, std::span<double> values);
// From one record; needing another is the end of file.
Read list_from_text(std::string_view text, std::span<const InItem> items, std::string& error);
Read list_from_text(std::string_view text, std::initializer_list<InItem> items, std::string& error);

}  // namespace recio
