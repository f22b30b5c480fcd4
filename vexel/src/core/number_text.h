// Numbers as text and text as numbers for the graphics library: btd (integers for the
// logarithmic axis labels), realch and dexp10 (fixed-width reals for the linear axis
// labels), convert_real_to_char (shortest text of a 4-byte real; the process name) and
// chreal with its table-driven scanner (embedded text command arguments, exponents).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Writes numb right-aligned into ch: exactly w characters, w = nch when nch >= 1, else the
// number's own length, never more than 12. nsig receives the number's significant length
// (digits plus a minus sign; 0 for 0); positions without digit or sign hold fill. Returns 1
// when nch exceeds 12 (the text is cut to 12), else 0.
int btd(std::int32_t numb, std::string& ch, int nch, int& nsig, char fill);

// real divided by 10 to the power ipow, in steps that stay inside the 8-byte range.
double dexp10(double real, int ipow);

// Writes real into exactly npos characters with ndec decimals (0: a point and no decimals;
// negative: no point). |nreal| 1 takes real as a 4-byte value, 2 as an 8-byte one; nreal < 0
// chooses the power of ten (returned in ipow), nreal > 0 divides by 10^ipow first. A value
// that does not fit gives npos stars; npos <= 0 writes nothing (ch unchanged).
void realch(double real, int nreal, int& ipow, int npos, int ndec, std::string& ch);

// The shortest readable text of a 4-byte real, at most maxlen (clamped to 7..15)
// characters with maxlen - 6 significant digits; plus puts "+" before values that are not
// negative. sout gets the text (left-aligned, at most 15 characters), lens its length.
void convert_real_to_char(float real, int maxlen, bool plus, std::string& sout, int& lens);

// ---- text to number ----------------------------------------------------------------------

// Character classes of the scanner (1 end of text ... 8 separator) for codes 0..127.
using ChrealClassTable = std::array<std::int16_t, 128>;
void chreal_table(ChrealClassTable& ctable);

// Runs the state and action tables (nstate rows of 8 classes) over input from position
// ifirst (1-based). ilast: last position belonging to the number; istate: final state
// (-1, -2 after a number, 0 after an error); result the value (0 on failure). Returns 0 or 1.
int chreal_scan(std::string_view input, int ifirst, int& ilast, int& istate, const ChrealClassTable& ctable,
                const std::int16_t* stable, const std::int16_t* action, int nstate, double& result);

// Reads a decimal number from ch. Returns 0 and stores the value, or 1 (value unchanged)
// when the text does not begin with a valid number.
int chreal(std::string_view ch, float& real);
int chreal(std::string_view ch, double& real);
