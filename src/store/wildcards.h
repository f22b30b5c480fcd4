// Wildcard name lists: the slots of the numeric and text variables whose names match a
// pattern with "*" (A*, *X, *AB*, AB*CD). Called by SHOW once for each name field.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One growing list of table slots: a temporary array of 4-byte integers of the caller.
struct SlotList {
    std::int32_t address = 0;  // pool address of the list
    int used = 0;              // entries filled
    int allocated = 0;         // entries the array holds
};

// Appends to numeric and text the slots of the variables whose names match pattern (which
// is upper-cased in place), in table order; a list that is full grows by 16 entries.
// 0, or 1 after reporting "allocating dynamic array space" under routine (entries appended
// so far stay).
[[nodiscard]] int get_wild(std::span<char> pattern, SlotList& numeric, SlotList& text, std::string_view routine);

// True when name matches pattern (upper case) under the rules of get_wild.
bool wildcard_match(std::string_view pattern, std::string_view name);
