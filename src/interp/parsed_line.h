// The parsed command line: the one record every command reads its fields and qualifiers from.
// Filled by parse_input_line (interp/parser.h); read by the dispatcher, the prompting code,
// the argument fetch of the variable store and every command routine.
// Indexing: field i (1-based in messages and in the text) is index i-1 here; qualifier j of
// field i is qualifiers[i-1][j-1] with its length lenql[i-1][j-1].
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int max_fields = 50;           // fields in one line
inline constexpr int max_qualifiers = 10;       // qualifiers on one field
inline constexpr int qualifier_width = 60;      // characters in one qualifier
inline constexpr int field_width = 1024;        // characters in one field's text
inline constexpr int line_width = 1024;         // characters in one command line

// Field types held in itype.
inline constexpr int field_empty = 0;
inline constexpr int field_number = 1;
inline constexpr int field_text = 2;
inline constexpr int field_equal = 3;  // "=" or IFF

// The text of one field: a blank-padded FixedText<N> that knows how far it may hold anything
// but blanks, so that blanking it for the next line (the parser blanks every field it may
// fill) and measuring it cost what was written, not its whole width. Writes through assign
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

struct ParseInputLine {
    std::array<double, max_fields> reals{};  // value of each field of type 1
    std::array<int, max_fields> lenst{};     // length of each field's text
    std::array<int, max_fields> itype{};     // 0 empty, 1 number, 2 text, 3 "=" or IFF
    std::array<int, max_fields> nqual{};     // number of qualifiers of each field
    std::array<std::array<int, max_qualifiers>, max_fields> lenql{};  // [field][qualifier] lengths
    // On entry to the parser: how many fields may be added; on return: the number of fields.
    int nfld = 0;
    // On entry: fields already present that stay (new ones are appended); 0 on every return.
    int nfld_start = 0;
    // [field][qualifier]: upper case, without the "\"; blank beyond its length, and the slots
    // from nqual on empty (only the parser writes qualifiers).
    std::array<std::array<FixedText<qualifier_width>, max_qualifiers>, max_fields> qualifiers{};
    std::array<FieldText<field_width>, max_fields> strings{};  // each field as typed
    FixedText<line_width> line_in;                              // the line last given to the parser
};

constinit inline ParseInputLine parseinputline;
