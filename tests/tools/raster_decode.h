// Test-side reader of the raster printer files: splits a PCL, PaintJet, LA100 sixel or
// Printronix file into its records and commands and turns the raster data back into pages
// of ink dots, so that tests compare what was printed rather than bytes. Used by the unit
// tests of the writers and by the raster_decode tool of the session tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace raster_decode {

// How records are framed in the file.
enum class Framing { Text, Blank, Unformatted };

// Ink dots of one page: (raster line, dot along the line), both from 0.
using Dots = std::set<std::pair<int, int>>;

struct Decoded {
    std::vector<std::string> trace;  // one entry a record: its commands, rows as "#"
    std::vector<Dots> pages;
};

class Input {
public:
    Input(std::string bytes, Framing framing) : bytes_(std::move(bytes)), framing_(framing) {}
    std::size_t at() const { return at_; }
    unsigned char peek(std::size_t ahead = 0) const {
        if (at_ + ahead >= limit_) throw std::runtime_error("record ends early at byte " + std::to_string(at_));
        return static_cast<unsigned char>(bytes_[at_ + ahead]);
    }
    unsigned char take() {
        const unsigned char c = peek();
        ++at_;
        return c;
    }
    // Starts the next record; false at the end of the file.
    bool begin_record() {
        if (at_ >= bytes_.size()) return false;
        if (framing_ == Framing::Unformatted) {
            const std::uint32_t n = marker(at_);
            if (bytes_.size() - at_ < 8 + std::size_t{n} || marker(at_ + 4 + n) != n)
                throw std::runtime_error("bad record frame at byte " + std::to_string(at_));
            at_ += 4;
            limit_ = at_ + n;
        } else {
            limit_ = bytes_.size();
            if (framing_ == Framing::Blank && take() != ' ')
                throw std::runtime_error("record without its leading blank at byte " + std::to_string(at_ - 1));
        }
        return true;
    }
    // True when the record has no more bytes (at its line feed for line records).
    bool record_ends() const {
        if (framing_ == Framing::Unformatted) return at_ == limit_;
        return at_ >= bytes_.size() || bytes_[at_] == '\n';
    }
    void end_record() {
        if (!record_ends()) throw std::runtime_error("record goes on at byte " + std::to_string(at_));
        at_ += framing_ == Framing::Unformatted ? 4 : 1;
        if (framing_ != Framing::Unformatted && at_ > bytes_.size())
            throw std::runtime_error("last record without its line feed");
    }

private:
    std::uint32_t marker(std::size_t p) const {
        if (bytes_.size() < p + 4) throw std::runtime_error("short record frame");
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[p + static_cast<std::size_t>(i)]);
        return v;
    }
    std::string bytes_;
    Framing framing_;
    std::size_t at_ = 0;
    std::size_t limit_ = 0;
};

// Adds the set bits of a byte row: bit 0x80 of byte 0 is dot 0.
inline void add_row(Dots& dots, int line, const std::vector<unsigned char>& row) {
    for (std::size_t b = 0; b < row.size(); ++b)
        for (int bit = 0; bit < 8; ++bit)
            if ((row[b] & (0x80U >> bit)) != 0) dots.insert({line, static_cast<int>(8 * b) + bit});
}

// PCL and PaintJet: escape sequences, form feeds and raster rows. A page begins at a
// reset or form feed; PaintJet plane lines (V) are merged into the pixel line their W ends.
inline Decoded decode_pcl(const std::string& bytes, Framing framing) {
    Decoded d;
    Input in(bytes, framing);
    int method = 0;
    int line = 0;
    std::vector<unsigned char> planes;
    auto new_page = [&] {
        d.pages.emplace_back();
        line = 0;
    };
    while (in.begin_record()) {
        std::string trace;
        while (!in.record_ends()) {
            if (!trace.empty()) trace += ' ';
            const unsigned char c = in.take();
            if (c == 12) {
                trace += "FF";
                new_page();
                continue;
            }
            if (c != 27) throw std::runtime_error("stray byte " + std::to_string(c) + " at " + std::to_string(in.at()));
            const unsigned char group = in.take();
            if (group == 'E' || group == '%') {
                trace += group == 'E' ? std::string("E") : std::string("%") + static_cast<char>(in.take());
                if (group == 'E') new_page();
                continue;
            }
            std::string seq{static_cast<char>(group), static_cast<char>(in.take())};
            int value = 0;
            std::string digits;
            while (in.peek() >= '0' && in.peek() <= '9') digits += static_cast<char>(in.take());
            if (!digits.empty()) value = std::stoi(digits);
            const char end = static_cast<char>(in.take());
            if (seq == "*b" && (end == 'W' || end == 'V')) {
                if (digits.size() != 3) throw std::runtime_error("row count not in three digits");
                std::vector<unsigned char> data(static_cast<std::size_t>(value));
                for (auto& v : data) v = in.take();
                std::vector<unsigned char> row;
                if (method == 1) {
                    if (data.size() % 2 != 0) throw std::runtime_error("odd run-length row");
                    for (std::size_t i = 0; i < data.size(); i += 2) row.insert(row.end(), data[i] + 1U, data[i + 1]);
                } else {
                    row = data;
                }
                if (planes.size() < row.size()) planes.resize(row.size());
                for (std::size_t i = 0; i < row.size(); ++i) planes[i] |= row[i];
                if (end == 'W') {
                    if (d.pages.empty()) new_page();
                    add_row(d.pages.back(), line++, planes);
                    planes.clear();
                }
                trace += "#";
                continue;
            }
            if (seq == "*b" && end == 'M') method = value;
            trace += seq + digits + end;
        }
        in.end_record();
        d.trace.push_back(trace);
    }
    return d;
}

// LA100 sixel graphics: sixel rows of six raster lines each, "$-" between them.
inline Decoded decode_sixel(const std::string& bytes) {
    Decoded d;
    d.pages.emplace_back();
    Input in(bytes, Framing::Blank);
    int group = 0;
    int column = 0;
    while (in.begin_record()) {
        std::string record;
        while (!in.record_ends()) record += static_cast<char>(in.take());
        in.end_record();
        if (record == "$-") {
            ++group;
            column = 0;
            d.trace.push_back("$-");
            continue;
        }
        if (!record.empty() && (record[0] == 27 || record[0] == 12)) {
            std::string shown;
            for (const char ch : record)
                shown += ch == 27 ? std::string("ESC") : ch == 12 ? std::string(" FF") : std::string(1, ch);
            d.trace.push_back(shown);
            continue;
        }
        for (const char ch : record) {
            if (ch < 63 || ch > 126) throw std::runtime_error("not a sixel character");
            for (int k = 0; k < 6; ++k)
                if (((ch - 63) & (1 << k)) != 0) d.pages.back().insert({6 * group + k, column});
            ++column;
        }
        d.trace.push_back("sixels " + std::to_string(record.size()));
    }
    return d;
}

// Printronix plot mode: four characters of six dots per three bytes, ENQ at the end.
inline Decoded decode_px(const std::string& bytes, Framing framing) {
    Decoded d;
    d.pages.emplace_back();
    Input in(bytes, framing);
    int line = 0;
    while (in.begin_record()) {
        std::string record;
        while (!in.record_ends()) record += static_cast<char>(in.take());
        in.end_record();
        if (record.empty() || record.back() != 5) throw std::runtime_error("line without ENQ");
        record.pop_back();
        for (std::size_t i = 0; i < record.size(); ++i) {
            const int ch = static_cast<unsigned char>(record[i]);
            if (ch < 32 || ch > 95) throw std::runtime_error("not a plot-mode character");
            const int v = ch >= 64 ? ch - 64 : ch;
            for (int bit = 0; bit < 6; ++bit)
                if ((v & (1 << bit)) != 0) d.pages.back().insert({line, static_cast<int>(6 * i) + bit});
        }
        d.trace.push_back(std::to_string(record.size()) + "+ENQ");
        ++line;
    }
    return d;
}

// The dots moved so that the first inked line and dot are 0.
inline Dots normalised(const Dots& dots, int& first_line, int& first_dot) {
    first_line = first_dot = 0;
    if (dots.empty()) return dots;
    first_line = dots.begin()->first;
    first_dot = dots.begin()->second;
    for (const auto& p : dots) first_dot = std::min(first_dot, p.second);
    Dots out;
    for (const auto& p : dots) out.insert({p.first - first_line, p.second - first_dot});
    return out;
}

// One line about a page: its dot count, where the ink lies, and a check sum of the ink's
// pattern that does not depend on where it lies.
inline std::string summary(const Dots& dots) {
    int line0 = 0, dot0 = 0;
    const Dots pattern = normalised(dots, line0, dot0);
    int lines = 0, span = 0;
    std::uint64_t hash = 1469598103934665603ULL;
    for (const auto& p : pattern) {
        lines = std::max(lines, p.first + 1);
        span = std::max(span, p.second + 1);
        for (const int v : {p.first, p.second}) hash = (hash ^ static_cast<std::uint32_t>(v)) * 1099511628211ULL;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%zu dots, lines %d..%d, dots %d..%d, pattern %016llx", dots.size(), line0,
                  line0 + lines - 1, dot0, dot0 + span - 1, static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace raster_decode
