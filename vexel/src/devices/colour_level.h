// Colour and drawing level of the two monitors. Called by the attribute COLOUR and PTYPE
// side effects, the drawing commands (erase) and the guide drawing.
#pragma once

#include <cstdint>

// |colour| limited to 127, for the drawing files; ifont_set is the font number the font
// selector last chose.
struct KirnAttSet {
    std::int32_t icol_set = 0;
    std::int32_t ifont_set = 1;
};
constinit inline KirnAttSet kirn_att_set;

// The device colours of monitor 1 and monitor 2.
void plot_color(int icode, int icode2);
// 0 draw, 1 erase, 2 complement; other values change nothing.
void plot_data_level(int ilev);
void plot_data_level2(int ilev);
