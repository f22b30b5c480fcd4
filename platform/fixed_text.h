// Fixed-width, blank-padded texts: the CHARACTER*N fields of the program's records.
// Assigning cuts a longer text and pads a shorter one with blanks; comparisons run over
// the full width, so trailing blanks count exactly as they do in the records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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
    // Compared in place: no blank-padded copy of b is made.
    friend bool operator==(const FixedText& a, std::string_view b) {
        const std::size_t n = std::min(b.size(), N);
        if (!std::equal(b.data(), b.data() + n, a.chars_.data())) return false;
        static const FixedText blank;
        return std::equal(a.chars_.begin() + static_cast<std::ptrdiff_t>(n), a.chars_.end(),
                          blank.chars_.begin() + static_cast<std::ptrdiff_t>(n));
    }

private:
    std::array<char, N> chars_{};
};

// A blank-padded FixedText<N> that knows how far it may hold anything but blanks, so that
// blanking it again (the parser's fields for every line, the evaluator's buffers for every
// expression) and measuring it cost what was written, not its whole width. Writes through assign
// and put keep that extent. A character reference, a pointer or a reference to the whole
// text given out (a routine that fills the field itself) may write anywhere, at any time:
// from then on the field is blanked and measured over its whole width, as a plain FixedText.
template <std::size_t N>
class FieldText {
public:
    constexpr FieldText() = default;
    constexpr FieldText(const FieldText&) = default;
    // The content and its extent are copied; a field once given out stays given out, since a
    // reference to it may still be held.
    constexpr FieldText& operator=(const FieldText& other) {
        text_ = other.text_;
        extent_ = other.extent_;
        given_out_ = given_out_ || other.given_out_;
        return *this;
    }
    FieldText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        char* chars = text_.data();
        std::copy_n(text.data(), n, chars);
        std::fill(chars + n, chars + std::max(n, blanked_from()), ' ');
        extent_ = static_cast<std::uint32_t>(n);
    }
    void clear() {
        std::fill(text_.data(), text_.data() + blanked_from(), ' ');
        extent_ = 0;
    }
    // Writes character c at i (0-based, below N).
    void put(std::size_t i, char c) {
        text_[i] = c;
        extent_ = std::max(extent_, static_cast<std::uint32_t>(i + 1));
    }

    static constexpr std::size_t width() { return N; }
    std::size_t lensig() const {
        std::size_t n = blanked_from();
        while (n > 0 && text_[n - 1] == ' ') --n;
        return n;
    }
    std::string_view view() const { return text_.view(); }
    std::string_view trimmed() const { return {text_.data(), lensig()}; }
    std::string str() const { return std::string(trimmed()); }

    char operator[](std::size_t i) const { return text_[i]; }
    const char* data() const { return text_.data(); }
    char& operator[](std::size_t i) {
        given_out_ = true;
        return text_[i];
    }
    char* data() {
        given_out_ = true;
        return text_.data();
    }
    operator const FixedText<N>&() const { return text_; }  // NOLINT: used where a FixedText is read
    operator FixedText<N>&() {                              // NOLINT: and where one is filled
        given_out_ = true;
        return text_;
    }

    friend bool operator==(const FieldText& a, const FieldText& b) { return a.text_ == b.text_; }
    friend bool operator==(const FieldText& a, std::string_view b) { return a.text_ == b; }

private:
    // Where the blanks that nothing has overwritten begin.
    std::size_t blanked_from() const { return given_out_ ? N : extent_; }

    FixedText<N> text_;
    std::uint32_t extent_ = 0;  // characters from here on are blanks (unless given out)
    bool given_out_ = false;
};
