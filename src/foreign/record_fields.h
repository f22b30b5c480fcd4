// Taking the little-endian fields of one record read from another program's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
