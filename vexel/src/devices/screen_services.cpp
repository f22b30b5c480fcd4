// Screen and plotter services used by the interpreter's page commands.
// Minimum until the plotter drivers exist: no plotter file is written, so there is nothing
// to send. The X11 window's redraw lives with its display list.
#include "devices/screen_services.h"

void hp_speed(int) {}

void houston_speed(int) {}

void rdgl_speed(int) {}
