// The graph attribute table (numbers such as LINTYP, CHARSZ, %XLAXIS) and the label table
// (texts such as XLABEL, FONT), reached by name, with the colour translation table. Called
// by initialize_orvanda, the graph commands, SET, GET and DISPLAY, the axes and the text
// drawers; the DISPLAY listings and the save file read the records directly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int kAttributeCount = 103;

// Each name is a prefix ("%" for the attributes that may be held in percent, else a blank)
// followed by the name.
struct Gnames {
    std::int32_t nnames = 0;
    std::array<FixedText<8>, kAttributeCount> names{};
};
constinit inline Gnames gnames;

struct Vexelc {
    std::array<float, kAttributeCount> table{};  // entry k (from 1) is table[k - 1]
};
constinit inline Vexelc vexelc;

struct Gdynam {
    std::array<bool, kAttributeCount> dynam{};  // the entry is held in percent
};
constinit inline Gdynam gdynam;

// Label slots in pairs: odd slot the name, the next one its text.
struct Glabel {
    std::int32_t nlabs = 0;
    std::array<FixedText<255>, 20> labels{};
};
constinit inline Glabel glabel;

// Device colour for each logical colour (0..11) and device code (0..20), and the current
// logical colour.
struct VexelColours {
    std::array<std::array<std::int32_t, 21>, 12> colours{};
    std::int32_t icolr = 0;
    VexelColours();
};
inline VexelColours vexel_colours;

// Read by the axis numbering: draw the numbers bold with this fill pattern.
struct VexelNumbld {
    std::int32_t bold_axis_numbers = 0;
};
constinit inline VexelNumbld vexel_numbld;

// Block starts of the table (entries from 1).
inline constexpr int kGptr = 10;
inline constexpr int kXptr = 26;
inline constexpr int kYptr = 63;
inline constexpr int kTptr = 100;

// Gives both tables their initial contents.
void vexeli();
// Sets the attribute of that name; a leading "%" gives the value in percent. Returns 0, or
// 1 after the message when the name is not in the table.
int setnam(std::string_view name, float value);
// The attribute's value in the unit the name asks for; 9.99E-37 for an unknown name.
float getnam(std::string_view name);
// An attribute as the table holds it: its value, and whether that is in percent.
struct HeldAttribute {
    float value = 0.0f;
    bool percent = false;
};
// The attribute of that name as held (zero for an unknown name).
HeldAttribute held_attribute(std::string_view name);
// Puts the attribute back as it was held.
void put_back_attribute(std::string_view name, const HeldAttribute& held);
// Sets the attribute to v plot units, held in the unit it is held in now (in percent of the
// current window where it is held in percent).
void set_in_held_unit(std::string_view name, float v);
// Whether the attribute is a text size (TXTHIT, CHARSZ): a size keeps the unit it was set
// in, so that what drawings set and put back for themselves, and the changes of page and
// window between them, never turn it into another size.
bool is_text_size(std::string_view name);
// For entry k held in percent: its value in plot units; held in plot units: in percent.
float getdyn(int k);
float getpcnt(int k);
// Sets a label text by name. Returns 0, or 1 after the message.
int setlab(std::string_view name, std::string_view text);
// Copies the label text into text (cut or blank-padded); an unknown name blanks it.
void getlab(std::span<char> text, std::string_view name);
// The label text, trailing blanks dropped.
std::string getlab(std::string_view name);
