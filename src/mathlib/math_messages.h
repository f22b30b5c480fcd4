// The message sink of the mathematical function library: its routines print their warnings
// straight to standard output (unit 6), never to the journal, in order with rite. Tests set
// `capture` to collect the records instead. Used by every routine under src/mathlib.
#pragma once

#include "platform/fortran_format.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mathlib {

struct math_message_sink_record {
    std::vector<std::string>* capture = nullptr;  // when set, records go here, not to unit 6
};
constinit inline math_message_sink_record math_message_sink;

// One list-directed line: a blank, then the text.
void math_message(std::string_view text);
// A list-directed write of several items on one line.
void math_list(std::initializer_list<recio::OutItem> items);
// A formatted write: every record the format makes.
void math_format(std::string_view format, std::initializer_list<recio::OutItem> items);

}  // namespace mathlib
