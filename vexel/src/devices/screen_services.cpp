// Screen and plotter services used by the interpreter's page commands.
// Minimum until the plotter drivers and the X11 window exist: no plotter file is written
// and no X11 window is open, so there is nothing to send or redraw.
#include "devices/screen_services.h"

void hp_speed(int) {}

void houston_speed(int) {}

void rdgl_speed(int) {}

int xvst_refresh() { return 1; }
