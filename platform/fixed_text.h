// Fixed-width, blank-padded texts: the CHARACTER*N fields of the program's records.
// Assigning cuts a longer text and pads a shorter one with blanks; comparisons run over
// the full width, so trailing blanks count exactly as they do in the records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
class FixedText {
public:
    constexpr FixedText() { chars_.fill(' '); }
    constexpr FixedText(std::string_view text) { assign(text); }  // NOLINT: implicit like a Fortran assignment

    FixedText& operator=(std::string_view text) { assign(text); return *this; }

    constexpr void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, chars_.data());
        std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
    }
    void clear() { chars_.fill(' '); }

    static constexpr std::size_t width() { return N; }
    // Length without trailing blanks (0 for an all-blank text).
    std::size_t lensig() const {
        std::size_t n = N;
        while (n > 0 && chars_[n - 1] == ' ') --n;
        return n;
    }
    std::string_view view() const { return {chars_.data(), N}; }         // the full width
    std::string_view trimmed() const { return {chars_.data(), lensig()}; }  // without trailing blanks
    std::string str() const { return std::string(trimmed()); }

    char& operator[](std::size_t i) { return chars_[i]; }        // 0-based
    char operator[](std::size_t i) const { return chars_[i]; }
    char* data() { return chars_.data(); }
    const char* data() const { return chars_.data(); }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.chars_ == b.chars_; }
    // A plain text compares as if it were first assigned to a field of this width.
    friend bool operator==(const FixedText& a, std::string_view b) { return a == FixedText(b); }

private:
    std::array<char, N> chars_{};
};
