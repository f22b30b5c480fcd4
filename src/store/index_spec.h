// One index group of an output target (X[5], X[1:4], X[I,J]) as the target parsers hand it
// to put_variable and put_text_variable.
#pragma once

#include <cstdint>

struct IndexSpec {
    std::int32_t kind = 0;   // 0 one index, 1 a list of indices
    std::int32_t index = 0;  // the index, when kind is 0
    std::int32_t list = 0;   // kind 1: pool address of a temporary array of 4-byte indices
    std::int32_t count = 0;  // kind 1: number of indices in the list
};
