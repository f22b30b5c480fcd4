// The check of an output target's index range, made before anything is built for the store:
// the assignment statement, READ into vectors, a matrix and scalars, and every command whose
// target the output-target parsers read. A store into elements makes the group's values, a
// list of 4-byte indices and the variable grown to cover them; an index range far beyond the
// variable would otherwise take gigabytes of the dynamic array space before the space runs
// dry, so the range is refused at once with the message for an index beyond the maximum.
#pragma once

#include <cstdint>

// Where the indices go: the one group of a vector target, the row group or the column group
// of a matrix target, or a group of a text target (elements or character positions).
enum class TargetGroup { vector, rows, columns, text };

// The reference-error code (get_variable_error) of an index that is NaN or infinite: it names
// no element and is refused before anything is stored or grown.
inline constexpr int nonfinite_index_error = 40;

// The reference-error code (get_variable_error) of an index beyond the maximum for the group.
int target_range_error(TargetGroup group);

// Checks indices low .. high (count of them, low <= high) of one group of the target held in
// slot (the numeric or text table slot, 0 for a new variable), made as values_built says:
// false when the group's values are still to be made. 0 when the store may go on, else the
// reference-error code: an end that is not a finite number, an index outside the 4-byte
// range, or arrays that all together the
// dynamic array space could never hold.
[[nodiscard]] int check_target_range(int slot, TargetGroup group, double low, double high, std::int64_t count,
                                     bool values_built);
