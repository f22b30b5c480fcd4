// Screen and plotter services used by the interpreter's page commands.
// Minimum until the terminal and plotter drivers exist: no terminal is in graphics mode, no
// plotter file is written and no X11 window is open, so there is nothing to clear, switch,
// send or redraw.
#include "devices/screen_services.h"

void cltrans() {}

void video_off(bool) {}

void hp_speed(int) {}

void houston_speed(int) {}

void rdgl_speed(int) {}

int xvst_refresh() { return 1; }
