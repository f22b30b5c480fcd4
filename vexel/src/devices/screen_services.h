// Small screen and plotter services of the device layer: clearing the text screen,
// switching the graphics display, plotter pen speeds and redrawing the X11 window.
// Called by the interpreter's CLEAR, DEVICE, REPLOT and REFRESH branches.
#pragma once

#include "devices/text_mode.h"  // cltrans, video_off

// Write the pen-speed command of the HP-GL, Houston or RD-GL language into the second output.
void hp_speed(int speed);
void houston_speed(int speed);
void rdgl_speed(int speed);
// Redraws the X11 graphics window from its display list; 0, or 1 when there is no window.
int xvst_refresh();
