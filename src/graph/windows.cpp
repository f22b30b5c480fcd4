// Window table operations.
// Start-up minimum: there is no page geometry and no screen drawing yet, so the plot-unit
// corners, the window attributes and the outlines are left for the graph layer.
#include "graph/windows.h"

void reset_windows() {}

void set_window() {}

void draw_border(int) {}
