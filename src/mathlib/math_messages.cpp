// The library's message sink: list-directed and formatted records on standard output, or
// into the capture list that unit tests install.
#include "mathlib/math_messages.h"

#include "platform/list_directed.h"
#include "platform/recio.h"

namespace mathlib {

namespace {

void put(const std::string& record) {
    if (math_message_sink.capture != nullptr) {
        math_message_sink.capture->push_back(record);
        return;
    }
    // A failed write to the terminal has nowhere better to be reported.
    (void)recio::write_record(recio::kStdout, record);
}

}  // namespace

void math_message(std::string_view text) { put(" " + std::string(text)); }

void math_list(std::initializer_list<recio::OutItem> items) { put(recio::list_record(items)); }

void math_format(std::string_view format, std::initializer_list<recio::OutItem> items) {
    recio::FormatProgram program;
    std::string error;
    std::vector<std::string> records;
    if (recio::parse_format(format, program, error) != 0 ||
        recio::format_output(program, std::span<const recio::OutItem>(items.begin(), items.size()), records,
                             error) != 0) {
        put(" " + error);
        return;
    }
    for (const std::string& record : records) put(record);
}

}  // namespace mathlib
