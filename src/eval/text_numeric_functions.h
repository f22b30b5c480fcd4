// Whole-array built-in functions with numeric results that read texts or shapes: ICHAR,
// INDEX, CLEN, EQS, NES, SUB, SUP (text arguments) and EVAL, VLEN, LEN, WHERE.
// Called by the numeric evaluation engine for a function work item with one of these
// numbers: first the size pre-pass, then, once the result array exists, the block.
#pragma once

#include <cstdint>
#include <string_view>

// True for the functions handled here.
[[nodiscard]] bool is_text_numeric_function(int fn);

// Size pre-pass of function work item w: its result extents, loop extents, element count
// and order flag. 0, or 1 with the message in the evaluator's error record.
[[nodiscard]] int size_text_numeric_function(int w);

// The block of function work item w: the scalar result or the elements of its result array
// (WHERE also sets the element count it found). 0, or 1 with the message in experr.
[[nodiscard]] int run_text_numeric_function(int w);

// The computations themselves, on plain values.
// Position (from 1) of the first occurrence of t in s; 0 when there is none. An empty t is
// found at position 1, a t longer than s never.
[[nodiscard]] std::int64_t text_position(std::string_view s, std::string_view t);
// INDEX, CLEN, EQS, NES, SUB or SUP of the texts s and t (CLEN reads s only); bytes are
// compared as they are: case and trailing blanks count.
[[nodiscard]] double text_function_value(int fn, std::string_view s, std::string_view t);
// ICHAR: the code of each character of t as a signed byte (-128..127) into out[0..size-1].
void character_codes(std::string_view t, double* out);
// WHERE: the indices of the elements of v[0..n-1] that are not 0 (a NaN is not 0), counted
// from `origin`, into out; returns how many. out has room for n (an index may be written
// beyond those kept); it may be v itself.
[[nodiscard]] std::int64_t nonzero_indices(const double* v, std::int64_t n, std::int64_t origin, double* out);
