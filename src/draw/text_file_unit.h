// A text file read line by line on a free unit for PLOTTEXT and TILE: opened with status
// OLD, closed on every way out.
#pragma once

#include <string>

#include "platform/recio.h"

class TextFileUnit {
public:
    TextFileUnit() = default;
    ~TextFileUnit() { close(); }
    TextFileUnit(const TextFileUnit&) = delete;
    TextFileUnit& operator=(const TextFileUnit&) = delete;

    // 0, or 1 (errno kept for put_formsg) when no unit is free or the file cannot be opened.
    [[nodiscard]] int open(const std::string& name) {
        const int u = recio::find_unit();
        if (u < 0) return 1;
        if (recio::open_unit(u, name, recio::Status::Input, recio::Form::Formatted) != 0) return 1;
        unit_ = u;
        return 0;
    }
    [[nodiscard]] recio::Read read(std::string& line, std::size_t max_len) {
        return recio::read_record(unit_, line, max_len);
    }
    void close() {
        if (unit_ >= 0) recio::close_unit(unit_);
        unit_ = -1;
    }

private:
    int unit_ = -1;
};
