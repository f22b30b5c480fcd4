// The list of erasable texts of the text commands: its count is what a plain CLEAR resets.
#pragma once

#include <cstdint>

struct DeleteText {
    std::int32_t ndtxt = 0;  // number of erasable texts
};
inline DeleteText delete_text;
