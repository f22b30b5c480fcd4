// Embedded text commands: a text line with commands between "<" and ">" (height, font,
// slant, colour, fills, hexadecimal input, sub- and superscripts, spacing, plotting
// symbols, special characters by name) drawn with one of twelve justifications. Called
// by the axis labels, the TEXT and HEZ labels, PLOTTEXT and the legends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

// The slant that italics applies or removes, and the font's slant when the line began.
struct VexelPsalph {
    bool italics = false;
    float angl = 0.0f;
    float angl_old = 0.0f;
};
constinit inline VexelPsalph vexel_psalph;

// Bold characters requested: special characters then come from their bold font.
struct VexelBolding {
    bool bold = false;
};
constinit inline VexelBolding vexel_bolding;

// The text placement restores the text settings after each text while this is set.
struct VexelText {
    bool defaults = true;
};
constinit inline VexelText vexel_text;

// The opening and closing command characters shown in the error messages.
struct VexelControls {
    std::array<char, 2> ctrl{'<', '>'};
};
constinit inline VexelControls vexel_controls;

// Draws the first length characters (at most 255) of string with their commands; height
// and angle may be changed by the commands and the justification, font and lenfont by F.
// 1 when the interrupt flag was set at entry or became set, else 0.
int vexel_line(float x, float y, float& height, float& angle, std::string_view string, int length, int icursor,
               FixedText<60>& font, int& lenfont);
// A command text between the current command characters, as the messages show it.
std::string bracketed_command(std::string_view item);
// The line scanner's next state: states 1 plain text, 2 after "<", 3 first character of a
// command, 4 inside a command, 5 after the closing ">"; classes 1 "<", 2 ">", 3 any other.
// Shared by the text drawing and the legend label measuring.
int text_scan_next_state(int state, int cls);
// Looks a special-character name up: the two hexadecimal digits of its code (blank when
// it is no name), its font (blank) and that font's length (0).
void name_in_hexcode(std::string_view name, FixedText<2>& hexcode, FixedText<14>& font, int& lf);
// The characters whose codes the hexadecimal pairs of hex give; 1 when hex holds anything
// but hexadecimal digits. ascii is blank-filled first.
[[nodiscard]] int hex_to_ascii(std::string_view hex, FixedText<255>& ascii);
