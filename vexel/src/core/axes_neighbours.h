// What the axes, number labels and text placement use of the pen, number-text, font and
// text layers, under those layers' names. Until the layers themselves are built, the
// stand-ins in axes_neighbours.cpp answer: the pen and text calls draw nothing.
#pragma once

#include "platform/fixed_text.h"

#include <cstdint>
#include <string>
#include <string_view>

// ---- pen, page and colours ----
void plot_r(float x, float y, int ipen);

struct HardcopyRange {
    float xminhp = 0, xmaxhp = 27.94f, yminhp = 0, ymaxhp = 21.59f;
};
inline HardcopyRange hardcopyrange;

struct PlotColours {
    std::int32_t icolour_1 = 1, icolour_2 = 1;
};
inline PlotColours plot_colours;
struct PlotLevel {
    std::int32_t ilev = 0;
};
inline PlotLevel plot_level;
void plot_color(int c1, int c2);

// ---- numbers as text ----
// npos characters of real / 10**ipow with ndec decimals (nreal < 0: ipow chosen here).
void realch(double real, int nreal, int& ipow, int npos, int ndec, char* ch);
// numb right-aligned in nch characters (0: its own length); nsig its significant count.
int btd(int numb, char* ch, int nch, int& nsig, char fill);

// ---- text state ----
struct PsymHatching {
    std::int32_t nhatch[2] = {0, 0};
};
inline PsymHatching psym_hatching;
struct BoldAxisNumbers {
    std::int32_t bold_axis_numbers = 0;
};
inline BoldAxisNumbers bold_axis_numbers;
struct VexelBolding {
    bool bold = false;
};
inline VexelBolding vexel_bolding;
struct VexelPsalph {
    bool italics = false;
    float angl = 0, angl_old = 0;
};
inline VexelPsalph vexel_psalph;
struct VexelControls {
    FixedText<2> ctrl{"<>"};
};
inline VexelControls vexel_controls;
struct Mode {
    bool asis = false;
};
inline Mode mode;
struct VexelText {
    bool defaults = true;
};
inline VexelText vexel_text;

// ---- text drawing and fonts ----
float psmlen(std::string_view string, int length, float height);
bool psym(float x, float y, float height, std::string_view string, float angle, int length);
bool psymbold(float x, float y, float height, std::string_view string, float angle, int length);
int vexel_line(float x, float y, float& height, float& angle, std::string_view string, int length,
               int icursor, FixedText<60>& font, int& lenfont);
// 0 on success.
int pfont(std::string_view name, int what, int length);
// Sets the slant of the current font (degrees).
int psalph_angle(float angle);

// A label text in 255 characters (the label table's width).
std::string label_text(std::string_view name);

// Stand-in pen log for the tests until the recording device exists: every plot_r call.
struct StandInPen {
    float x, y;
    int ipen;
};
#include <vector>
struct StandInPenLog {
    std::vector<StandInPen>* moves = nullptr;
};
inline StandInPenLog stand_in_pen_log;
