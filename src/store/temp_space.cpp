// The list of temporary work arrays of the current command (get_temp_space and friends).
// Called by commands, the evaluator and the target parsers; the interpreter empties the
// list before each line; put_variable adopts listed arrays as variable data.
#include "store/temp_space.h"

#include <cstdint>
#include <cstdio>

#include "interp/messages.h"
#include "store/pool.h"

namespace {

// Keeps a list of pool arrays as three parallel columns (address, element count, element size), of
// which the first isave entries count. New arrays are appended at the end, and removals close the
// gap, so the list stays in order of creation and a saved isave can serve as a mark for freeing
// what came later. The recorded count and size are what a later free passes to the pool, so each
// resize has to update the entry together with the caller's address.
OrvandaTempSpace& ts = orvanda_temp_space;

// Linear search that gives the first entry with this address, or -1.
int find_listed(std::int32_t address) {
    for (int i = 0; i < ts.isave; ++i)
        if (ts.iad[static_cast<std::size_t>(i)] == address) return i;
    return -1;
}

// Closes the gap left by entry i.
void unlist(int i) {
    // Shifts rather than swapping in the last entry, to keep the order that marks rely on: with 4
    // entries and i = 1, entries 2 and 3 move to 1 and 2. The array itself is not freed.
    for (int j = i + 1; j < ts.isave; ++j) {
        const auto to = static_cast<std::size_t>(j - 1);
        const auto from = static_cast<std::size_t>(j);
        ts.iad[to] = ts.iad[from];
        ts.nalloc[to] = ts.nalloc[from];
        ts.ibite[to] = ts.ibite[from];
    }
    --ts.isave;
}

// How make_listed takes its array: undefined elements, zeros, or zeros without a message
// when the pool has no room for them.
enum class Fill { undefined, zeros, zeros_quiet };

int make_listed(std::int32_t& init, std::int64_t isize, int ib, std::string_view routine, Fill fill = Fill::undefined) {
    // Checked before the pool is asked, so no array is made that could not be listed.
    if (ts.isave == max_temp_arrays) {
        error_message(routine, "maximum number of concurrent temporary space allocations = 500");
        return 1;
    }
    std::int32_t address = 0;
    const int refused = fill == Fill::zeros_quiet ? chsize_zeros_quiet(address, isize, ib)
                        : fill == Fill::zeros     ? chsize_zeros(address, isize, ib)
                                                  : chsize(address, 0, isize, ib);
    if (refused != 0) {
        if (fill != Fill::zeros_quiet) error_message(routine, "allocating dynamic array space");
        return 1;
    }
    // A successful chsize guarantees the count fits a 32-bit pool address range.
    const auto i = static_cast<std::size_t>(ts.isave++);
    ts.iad[i] = address;
    ts.nalloc[i] = static_cast<std::int32_t>(isize);
    ts.ibite[i] = ib;
    // The caller's address is written only on success; after a refusal init is as it was.
    init = address;
    return 0;
}

}  // namespace

int get_temp_space(std::int32_t& init, std::int64_t isize, int ib) {
    return make_listed(init, isize, ib, "GET_TEMP_SPACE routine");
}

int get_zeroed_temp_space(std::int32_t& init, std::int64_t isize, int ib) {
    return make_listed(init, isize, ib, "GET_TEMP_SPACE routine", Fill::zeros);
}

int try_zeroed_temp_space(std::int32_t& init, std::int64_t isize, int ib) {
    return make_listed(init, isize, ib, "GET_TEMP_SPACE routine", Fill::zeros_quiet);
}

int get_more_space(std::int32_t& init, std::int64_t oldsize, std::int64_t newsize, int ibyts) {
    constexpr std::string_view routine = "GET_MORE_SPACE routine";
    // Nothing to resize: a new entry is made, and the incoming value of init is ignored.
    if (oldsize <= 0) return make_listed(init, newsize, ibyts, routine);
    const int i = find_listed(init);
    if (i < 0) {
        error_message(routine, "could not find dynamic array address");
        return 1;
    }
    const auto slot = static_cast<std::size_t>(i);
    if (ibyts != ts.ibite[slot]) {
        char text[48];
        std::snprintf(text, sizeof text, "inconsistent types: old=%3d, new=%3d", ts.ibite[slot], ibyts);
        error_message(routine, text);
    }
    // Works on a copy, so that a refused resize leaves both init and the list entry unchanged.
    std::int32_t address = init;
    if (chsize(address, oldsize, newsize, ibyts) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    // init keeps its old value here, which no longer names a listed array.
    if (newsize == 0) {  // resized away: nothing is left to list
        unlist(i);
        return 0;
    }
    // The block may have moved, so the list and the caller both take the new address.
    ts.iad[slot] = address;
    ts.nalloc[slot] = static_cast<std::int32_t>(newsize);
    init = address;
    return 0;
}

bool try_more_space(std::int32_t& init, std::int64_t oldsize, std::int64_t newsize, int ibyts) {
    const int i = find_listed(init);
    if (i < 0 || oldsize <= 0 || newsize <= 0 || newsize > INT32_MAX) return false;
    const auto slot = static_cast<std::size_t>(i);
    // The caller's idea of the array must match the entry exactly before the pool is touched.
    if (ts.ibite[slot] != ibyts || ts.nalloc[slot] != oldsize) return false;
    std::int32_t address = init;
    if (chsize_if_room(address, oldsize, newsize, ibyts) != 0) return false;
    ts.iad[slot] = address;
    ts.nalloc[slot] = static_cast<std::int32_t>(newsize);
    init = address;
    return true;
}

void delete_one_temp_array(std::int32_t iaddr) {
    constexpr std::string_view routine = "DELETE_ONE_TEMP_ARRAY routine";
    const int i = find_listed(iaddr);
    if (i < 0) {
        error_message(routine, "could not find dynamic array address");
        return;
    }
    const auto slot = static_cast<std::size_t>(i);
    // An entry with no elements has nothing to free and is only unlisted. If the pool refuses the
    // free, the entry stays listed.
    if (ts.nalloc[slot] > 0) {
        std::int32_t address = ts.iad[slot];
        if (chsize(address, ts.nalloc[slot], 0, ts.ibite[slot]) != 0) {
            error_message(routine, "deleting dynamic array space");
            return;
        }
    }
    unlist(i);
}

void delete_temp_space() {
    if (temp_space_end_hook != nullptr) temp_space_end_hook();
    delete_temp_space_from(0);
}

void delete_temp_space_from(int mark) {
    constexpr std::string_view routine = "DELETE_TEMP_SPACE routine";
    // Every entry is dropped whether or not its free succeeds: a refused free must not keep
    // the list full and fail every later command.
    const int count = ts.isave;
    // A negative mark frees the whole list; one at or past the end frees nothing.
    if (mark < 0) mark = 0;
    if (mark >= count) return;
    // Cutting the count first leaves the entries themselves readable for the loop: with mark 2 and
    // 5 listed, isave becomes 2 and entries 2 to 4 are then freed.
    ts.isave = mark;
    for (int i = mark; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (ts.nalloc[slot] < 1) {
            char text[48];
            std::snprintf(text, sizeof text, "temp. array %3d has nalloc = %10d", i + 1, ts.nalloc[slot]);
            warning_message(routine, text);
            continue;
        }
        std::int32_t address = ts.iad[slot];
        if (chsize(address, ts.nalloc[slot], 0, ts.ibite[slot]) != 0)
            error_message(routine, "de-allocating dynamic array space");
    }
}

bool take_temp_array(std::int32_t iaddr, std::int64_t count, int type) {
    for (int i = 0; i < ts.isave; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // Addresses count in elements of the array's own size, so arrays of different types can
        // have the same number; the scan goes on until count and type agree too.
        if (ts.iad[slot] == iaddr && ts.nalloc[slot] == count && ts.ibite[slot] == type) {
            unlist(i);
            return true;
        }
    }
    return false;
}

bool shorten_temp_array(std::int32_t iaddr, std::int64_t count, int type) {
    const int i = find_listed(iaddr);
    if (i < 0 || count <= 0) return false;
    const auto slot = static_cast<std::size_t>(i);
    // Only a real shortening is done; an array that already has count elements gives false.
    if (ts.ibite[slot] != type || ts.nalloc[slot] <= count) return false;
    if (!shrink_in_place(iaddr, ts.nalloc[slot], count, type)) return false;
    // The new count is what lets take_temp_array match afterwards: an array of 128 cut to 70 can
    // be taken with count 70, no longer with 128.
    ts.nalloc[slot] = static_cast<std::int32_t>(count);
    return true;
}
