// Temporary work arrays: pool arrays that live for one command. Commands and the evaluator
// take them with get_temp_space; the interpreter frees them all with delete_temp_space
// before each line and in its error exit; put_variable may adopt one as a variable's data.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int max_temp_arrays = 500;

struct OrvandaTempSpace {
    std::array<std::int32_t, max_temp_arrays> iad{};     // pool addresses of the listed arrays
    std::array<std::int32_t, max_temp_arrays> nalloc{};  // their element counts
    std::array<std::int32_t, max_temp_arrays> ibite{};   // their element sizes (1, 2, 4 or 8)
    std::int32_t isave = 0;                              // listed arrays; entries 0..isave-1
};
constinit inline OrvandaTempSpace orvanda_temp_space;

// Makes an array of isize elements of ib bytes (contents undefined) and lists it; init
// receives its pool address. 0, or 1 after a message under "GET_TEMP_SPACE routine".
[[nodiscard]] int get_temp_space(std::int32_t& init, std::int64_t isize, int ib);
// The same with every element zero (chsize_zeros: fresh pages are not written).
[[nodiscard]] int get_zeroed_temp_space(std::int32_t& init, std::int64_t isize, int ib);
// The same, but when the pool has no room for the array nothing is written: the caller names
// what could not be had (a histogram whose bins do not fit, say). 0, or 1.
[[nodiscard]] int try_zeroed_temp_space(std::int32_t& init, std::int64_t isize, int ib);
// Resizes the listed array at init (in/out) from oldsize to newsize elements, keeping the
// common part; oldsize 0 behaves like get_temp_space. 0, or 1 after a message.
[[nodiscard]] int get_more_space(std::int32_t& init, std::int64_t oldsize, std::int64_t newsize, int ibyts);
// The same when the pool has room for newsize elements (both sizes > 0): true; otherwise
// false, the array as it was and nothing reported.
[[nodiscard]] bool try_more_space(std::int32_t& init, std::int64_t oldsize, std::int64_t newsize, int ibyts);
// Frees one listed array early and takes it off the list.
void delete_one_temp_array(std::int32_t iaddr);
// Frees every listed array and empties the list. The numeric evaluator's work space, kept from
// one evaluation to the next within a command, goes first (through temp_space_end_hook).
void delete_temp_space();
using TempSpaceHook = void (*)();
constinit inline TempSpaceHook temp_space_end_hook = nullptr;
// Frees the arrays listed after the first mark entries (mark: isave taken earlier), so a
// routine gives back its own arrays and keeps those of its caller.
void delete_temp_space_from(int mark);
// Takes the listed array at iaddr off the list without freeing it, when it has exactly
// count elements of type bytes: its new owner (a variable) frees it. True when taken.
[[nodiscard]] bool take_temp_array(std::int32_t iaddr, std::int64_t count, int type);
// Shortens the listed array at iaddr to count elements where it lies, giving the rest back,
// so that a variable can adopt it (the evaluator's results grow in steps of 64). Nothing
// changes when the pool cannot do that in place (false).
bool shorten_temp_array(std::int32_t iaddr, std::int64_t count, int type);
