// Taking the little-endian fields of one record read from another program's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interp/messages.h"
#include "platform/record_file.h"

class RecordFields {
public:
    explicit RecordFields(const std::vector<std::byte>& record) : record_(record) {}
    // Field at byte offset `at`; the caller has checked that the record holds it.
    std::int32_t i4(std::size_t at) const { return take<std::int32_t>(at); }
    std::int16_t i2(std::size_t at) const { return take<std::int16_t>(at); }
    std::uint16_t u2(std::size_t at) const { return take<std::uint16_t>(at); }
    float r4(std::size_t at) const { return take<float>(at); }
    std::string text(std::size_t at, std::size_t length) const {
        return std::string(reinterpret_cast<const char*>(record_.data()) + at, length);
    }
    std::size_t size() const { return record_.size(); }

private:
    template <class T>
    T take(std::size_t at) const {
        T value{};
        std::memcpy(&value, record_.data() + at, sizeof(T));
        return value;
    }
    const std::vector<std::byte>& record_;
};

// Reads the first `want` bytes of the next record of unit into record (a shorter record is
// an error). A failure is reported under routine, as the end of the file or as a read
// error, and gives false.
inline bool read_record_head(int unit, std::size_t want, std::vector<std::byte>& record, std::string_view routine,
                             std::string_view file) {
    const recio::Read r = recio::read_unformatted_prefix(unit, want, record);
    if (r == recio::Read::Ok) return true;
    error_message(routine, std::string(r == recio::Read::EndOfFile ? "end of file while reading "
                                                                    : "error reading file ") +
                               std::string(file));
    return false;
}
