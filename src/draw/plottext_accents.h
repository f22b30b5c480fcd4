// The accents of PLOTTEXT's backslash command: the accent number of the character after
// the backslash, the font and glyph code of each accent, and per stroke font (1..43) its
// size and x, y offsets in hundredths of the text height (size 0: the font has no accent).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plottext_accents {

inline constexpr int count = 13;

struct AccentGlyph {
    std::string_view font;
    int code;
};
// Accents 1..13 (entry 0 unused).
inline constexpr std::array<AccentGlyph, count + 1> glyphs = {{
    {"", 0},
    {"", 0},            // c cedilla (never drawn)
    {"STANDARD", 191},  // b bar under
    {"STANDARD", 75},   // d dot under
    {"KLAR", 177},      // ^ circumflex
    {"KLAR", 178},      // ' acute
    {"KLAR", 179},      // ` grave
    {"STANDARD", 127},  // " umlaut
    {"KLAR", 181},      // ~ tilde
    {"STANDARD", 96},   // = macron
    {"STANDARD", 161},  // . dot over
    {"SPECIAL", 154},   // u breve
    {"STANDARD", 165},  // v caron
    {"SPECIAL", 78},    // H long umlaut
}};

// The accent number of the character after the backslash, 0 for none.
inline int accent_of(char c) {
    constexpr std::string_view chars = "cbd^'`\"~=.uvH";
    const auto at = chars.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

struct AccentRow {
    std::array<std::int8_t, count> size, dx, dy;
};
inline constexpr AccentRow none{};
inline constexpr AccentRow plain_row{{0, 85, 70, 40, 45, 45, 40, 35, 50, 40, 35, 25, 30},
                                     {0, -87, -72, -80, -70, -74, -74, -80, -80, -70, -77, -71, -71},
                                     {0, -40, -15, 35, 28, 28, 45, 36, 42, 45, 45, 72, 53}};
inline constexpr AccentRow serif_row{{0, 90, 70, 42, 50, 50, 40, 40, 60, 40, 40, 30, 30},
                                     {0, -80, -60, -72, -60, -67, -65, -72, -72, -60, -67, -62, -60},
                                     {0, -40, -15, 37, 30, 30, 47, 35, 40, 45, 45, 74, 58}};

// The row of font number f (1..43).
inline const AccentRow& row_of(int f) {
    switch (f) {
    case 1: case 2: case 30: case 31: case 37: case 38: case 39: return plain_row;
    case 4: case 5: case 7: case 8: case 9: case 11: case 12: case 15: case 16: case 17: case 32:
    case 33: case 34: case 35: case 36: case 43: return serif_row;
    default: return none;
    }
}

}  // namespace plottext_accents
