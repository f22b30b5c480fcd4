// Small text, memory and system utilities used all over the program: significant length,
// case conversion, date and login name, host name and terminal width. The first free file
// unit: find_unit (recio::find_unit without the message). The interrupt flag and the
// ending-signal hook are platform/interrupt.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

// ---- texts ----------------------------------------------------------------------------

// Length without trailing blanks and NUL characters (both are padding).
int lensig(std::string_view text);
// Copies min(input, output) characters of line into upline translated to upper case and
// blank-fills the rest of upline; line and upline may be the same text.
void uprcase(std::string_view line, std::span<char> upline);
// The same translating to lower case.
void lwrcase(std::string_view line, std::span<char> lwline);
// line in upper case, same length.
std::string upper_case(std::string_view line);
// Removes the leading blanks in place; the freed end is blank-filled.
void left_justify(std::span<char> string);

// Convenience forms for the records' fixed-width fields and for plain strings.
template <std::size_t N>
void uprcase(std::string_view line, FixedText<N>& upline) {
    uprcase(line, std::span<char>(upline.data(), N));
}
template <std::size_t N>
void lwrcase(std::string_view line, FixedText<N>& lwline) {
    lwrcase(line, std::span<char>(lwline.data(), N));
}
template <std::size_t N>
void left_justify(FixedText<N>& string) {
    left_justify(std::span<char>(string.data(), N));
}
inline void uprcase_in_place(std::string& text) { uprcase(text, std::span<char>(text)); }

// ---- memory ---------------------------------------------------------------------------

// Byte copies and clearing; nothing happens for a count below 1.
void copy_array(const void* src, void* dest, std::int64_t nbytes);
void movec(std::int64_t num, const void* str1, void* str2);
void zero_array(void* a, std::int64_t nbytes);
// A block of nbytes from the C allocator (the page bitmap): returns 1 and sets iaddr, or 0
// when no memory could be had. lib_free_vm gives it back, clears iaddr and returns 1.
int lib_get_vm(std::int64_t nbytes, void*& iaddr);
int lib_free_vm(std::int64_t nbytes, void*& iaddr);

// ---- system ---------------------------------------------------------------------------

// The first file unit from 30 to 99 that is not open, in lunz; -1 after the line
// " *** UNABLE TO FIND AN UN-OPENED UNIT ***" when all are taken.
void find_unit(int& lunz);

// The current date and time as "dd-Mon-yyyy hh:mm:ss" (20 characters).
std::string datetime();
// The process id as text (at most 15 characters) and its length.
void get_prcnam(FixedText<15>& result, int& length);
// The login name from USER, cut to 12 characters, and its length (0 when unset).
void get_username(FixedText<12>& result, int& length);
// KELVOR_TERMINAL_TYPE upper-cased, first 20 characters; blank when unset.
void get_termtype(FixedText<20>& name);
// The host name; on failure " Unable to get hostname" is written and name stays blank.
// Returns 1.
int node_name(std::span<char> name);
// Sets the terminal to iwidth columns (10..254; 80-column or 132-column mode escape) when
// standard output is a terminal; returns 0. Outside the range: a message and 1.
int term_width(int iwidth);
// The system's text for the last failed system call, on standard error after " : ".
void formsg();
// The byte with its bit order reversed (printer raster data).
unsigned char lswap(unsigned char a);

// ---- hooks ------------------------------------------------------------------------------

// Floating-point exception guard: arms nothing and reports "no exception" (false).
bool lok_e_trap();
void lok_e_untrap();
// Hooks around the reading of a command line; they do nothing.
void sig_on();
void sig_off();

// One-shot argument count: nargsi stores n for the next nargs and returns n; nargs returns
// it once, then 0 with a message until nargsi is called again.
int nargsi(int n);
int nargs();
