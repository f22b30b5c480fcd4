// Number-to-text and text-to-number conversions: the short texts of numbers shown in
// messages, echo lines, prompts and listings, and the test whether a field is a number.
// Called from every subsystem (the parser types its fields with ch_real8).
#pragma once

#include <string>
#include <string_view>

#include "platform/fixed_text.h"

// Shortest text of an integer (at most 15 characters); plus gives positive values a "+".
std::string integer_to_char(int value, bool plus = false);
// Shortest text of a 4-byte real with 6 significant digits (fixed or exponent form).
std::string real4_to_char(float value, bool plus = false);
// Shortest text of an 8-byte real with 9 significant digits (8 beyond 1e+-99).
std::string real8_to_char(double value, bool plus = false);
// Shortest text that reads back as the same 8-byte real, all its digits where needed (two
// values that differ never read alike), with "E" before an exponent.
std::string real8_to_exact_char(double value);

// The same in the record form: sout is blank-padded, lens the count of significant characters.
void integer_to_char(int value, bool plus, FixedText<15>& sout, int& lens);
void real4_to_char(float value, bool plus, FixedText<15>& sout, int& lens);
void real8_to_char(double value, bool plus, FixedText<15>& sout, int& lens);

// Reads a number from the start of input (leading blanks skipped; the number must be followed
// by a blank, a comma or the end; "D" may stand for "E"). An empty or blank text is 0.
// Returns 0 with result set when the text is accepted, 1 (result 0) when it is not a number.
[[nodiscard]] int ch_real8(std::string_view input, double& result);
