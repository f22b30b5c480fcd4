// Editing of single fields: numbers, logicals and texts to and from the characters of a
// formatted record, in the classic edit-descriptor forms (I, F, E, D, ES, G, Z, L, A) and in
// the forms of list-directed output. Used by the FORMAT interpreter and list-directed I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace recio::edit {

// How a real is written: letter 'F', 'E', 'D', 'S' (ES) or 'G'; w 0 asks for the minimal
// width (F and G only); e is the exponent digit count, -1 when not given; scale is kP.
struct RealSpec {
    char letter = 'F';
    int w = 0;
    int d = 0;
    int e = -1;
    int scale = 0;
    bool plus = false;  // SP in force
};

// Appends the field for x to out. single: x came from a 4-byte real (G0 shows 9 digits
// for it instead of 17). Returns 1 with a message when the scale factor does not suit d.
[[nodiscard]] int write_real(double x, bool single, const RealSpec& spec, std::string& out,
                             std::string& error);
// Iw.m (m < 0: not given); w 0 is the minimal width.
std::string write_integer(std::int64_t value, int w, int m, bool plus);
// Zw.m over the bits of a value of nbytes bytes.
std::string write_hex(std::uint64_t bits, int nbytes, int w, int m);
std::string write_logical(bool value, int w);
// Aw (w < 0: the text as it is).
std::string write_text(std::string_view text, int w);

// The list-directed forms, without the separating blank: a 4-byte integer in 11
// characters, a 4-byte real in 16 and an 8-byte real in 25.
std::string list_integer(std::int64_t value);
std::string list_real(double x, bool single);
// The same appended to out.
void append_list_real(std::string& out, double x, bool single);

// --- input. Each returns 0, or 1 with a message for a field that is not a value.
// Blanks inside a numeric field: ignored (by default and after BN) or zeros (after BZ).
enum class Blanks { Null, Zero };
[[nodiscard]] int read_integer(std::string_view field, Blanks blanks, int& value, std::string& error);
// d is the count of implied decimals when the field has no point; scale is kP (no effect
// when the field has an exponent).
[[nodiscard]] int read_real(std::string_view field, int d, int scale, Blanks blanks, bool single,
                            double& value, std::string& error);
[[nodiscard]] int read_hex(std::string_view field, Blanks blanks, int& value, std::string& error);
[[nodiscard]] int read_logical(std::string_view field, bool& value, std::string& error);
// A value of list-directed input (no blanks inside, no implied decimals).
[[nodiscard]] int read_list_real(std::string_view text, bool single, double& value);
// The real in its plain form, [-] digits with a point and an E exponent, that begins text
// and is read whole by from_chars (at most 64 characters, within the range of an 8-byte
// real): its length, with value exactly as read_list_real gives it for that text; 0 when
// text does not begin so. For readers that find the end of the value themselves.
std::size_t plain_real_prefix(std::string_view text, double& value);
[[nodiscard]] int read_list_integer(std::string_view text, int& value, bool& overflow);

}  // namespace recio::edit
