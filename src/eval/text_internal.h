// Pieces shared by the text evaluator (excalt) and the text functions (calctn): the entries
// of the text stack as copies in the command's temporary space, and the one clock reading
// of an evaluation. Private to src/eval/text_*.cpp.
#pragma once

#include "core/sysutil.h"
#include "eval/text_eval.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Elements allocated for each stack entry's array (the arrays are never empty: a text of
// length 0 still owns one byte, since the pool makes no empty arrays). An entry that stands
// for a text variable's characters shows them where they lie instead of copying them
// (view_of: the variable's entry, 0 for an entry with an array of its own); it is copied
// before anything changes it.
struct TextStackSpace {
    std::array<std::int64_t, text_stack_size + 1> capacity{};
    std::array<int, text_stack_size + 1> view_of{};
};
constinit inline TextStackSpace text_stack_space;

// Makes entry k a copy of text in a new temporary array with room for at least room
// characters. 0, or 1 when no array could be had (the temporary-space routine has reported why).
[[nodiscard]] int set_text_entry(int k, std::string_view text, std::int64_t room = 0);
// Grows entry k's array to hold at least n characters, keeping its text; an entry that shows
// a variable's characters gets its own copy first. 0 or 1.
[[nodiscard]] int reserve_text_entry(int k, std::int64_t n);
// The characters of text entry k.
std::string_view text_entry_view(int k);
// True when entry k stands for a numeric subvariable rather than a text.
inline bool is_numeric_entry(int k) { return chstck.istack[static_cast<std::size_t>(k)] > 0; }

// Marks column `column` of substring s in the marker line (earlier marks stay) and makes it
// the error position.
void mark_text_column(int s, int column);
// Sets the message of the error record and returns 1.
int text_fail(std::string_view message);

// "dd-Mon-yyyy hh:mm:ss", read from the clock once per text evaluation so that DATE and
// TIME in one expression always agree. source reads the clock (tests put a fixed one).
struct TextClock {
    bool read = false;
    std::string stamp;
    std::string (*source)() = datetime;
};
constinit inline TextClock text_clock;
