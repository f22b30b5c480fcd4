// State of the X11 graphics window shared with the rest of the program, and the driver
// entries the device layer calls for monitor code 18.
#pragma once

#include <cstdint>

// 1 while drawing in the X11 window is recorded for replay (zoom, refresh).
struct XvstRep {
    std::int32_t istorex = 1;
};
inline XvstRep xvst_rep;

// One pen move in window units (x 0..1, y 0..0.75).
void xvst_plot(float xm, float ym, int ipen);
// Page start: opens the window when needed and erases it.
void xvst_plot_clear();
void xvst_plot_flush();
void xvst_plot_colour(int colour);
void xvst_plot_mode(int level);
