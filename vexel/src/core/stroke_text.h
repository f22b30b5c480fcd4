// Stroke text: drawing a string in the current font (psym, and psymbold with filled and
// hatched characters), measuring it, where it ended, and changing the current font's
// spacing, size and slant. Called by the embedded text commands, axes, symbols, number
// labels, contour labels, PLOTTEXT and DISPLAY FONT.
//
// Control codes inside a string (ASCII byte before translation / code in as-is mode):
//   new line LF / 15, backspace BS / 16, superscript step TAB / 09, subscript step 1 / 38,
//   raise 3 / 0A, lower 2 / 39.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Rotation by the text angle times the text height, stored by columns.
struct Gotran {
    float g11 = 0, g21 = 0, g31 = 0, g12 = 0, g22 = 0, g32 = 0, g13 = 0, g23 = 0, g33 = 1;
};
constinit inline Gotran gotran;

// The font-units-to-plot-units map of the string being drawn (lotran times gotran),
// rescaled during superscripts and subscripts.
struct Totran {
    float t11 = 0, t21 = 0, t31 = 0, t12 = 0, t22 = 0, t32 = 0, t13 = 0, t23 = 0, t33 = 1;
};
constinit inline Totran totran;

// As-is mode: strings hold font codes instead of ASCII text.
struct Mode {
    bool asis = false;
};
constinit inline Mode mode;

// Fill patterns of bold text: [0] 0 none, 1..10 hatch pattern, above 10 dots (column step
// div 10, row step mod 10), negative: no outline; [1] a second hatch pattern when positive.
struct PsymHatching {
    std::array<std::int32_t, 2> nhatch{};
};
constinit inline PsymHatching psym_hatching;

// Draws the first length bytes of string (at most 256) at (x, y), characters height high,
// baseline turned angle degrees. false on success, true on failure.
bool psym(float x, float y, float height, std::string_view string, float angle, int length);
// The same with the fills of psym_hatching; stops at an interrupt.
bool psymbold(float x, float y, float height, std::string_view string, float angle, int length);
// How far psym would advance along the baseline for this string.
float psmlen(std::string_view string, int length, float height);
// Where the last string drawn ended.
void psymlc(float& x, float& y);
// Changes one parameter of the current font: what is 1..11 or its four-letter name packed
// into a word (see psalph_code); value and oldval are two 4-byte words each.
[[nodiscard]] int psalph(std::int32_t what, std::span<const std::int32_t, 2> value, std::span<std::int32_t, 2> oldval);
// The word that holds a four-letter parameter name such as "ANGL".
std::int32_t psalph_code(std::string_view name);
// Selects a font by a 20-character name (up to its first blank); true when that fails.
bool palpha(std::string_view name, int what);
// Multiplies all nine entries of totran by factor.
void transf(float factor);
// Reads the point entry at byte ipt (from 1) of a glyph of len bytes; 1 when ipt is outside
// 3..len. moveto is set when a pen-up marker came before the point.
int splite(std::span<const unsigned char> cha, int len, int& ipt, int& inx, int& iny, int mgrid, bool& moveto);
