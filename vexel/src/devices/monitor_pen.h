// Monitor pen output: one pen move in plot units, already clipped to the monitor's range,
// turned into device units and handed to the monitor's device family. Called by the pen
// primitive (pen_up, pen_down, plot_point).
#pragma once

#include <cstddef>

// When true no point is ever suppressed as a repeat of the previous one.
struct PlotMonitorDoplot {
    bool doplot = true;
};
constinit inline PlotMonitorDoplot plot_monitor_doplot;

// ipen 2 draw, 3 move, 20 dot.
void plot_monitor(float x, float y, int ipen);
void plot_monitor2(float x, float y, int ipen);
// Dots at (xs[k], y) for k < n on monitor 2, as plot_monitor2(xs[k], y, 20) for each.
void plot_monitor2_dots(const float* xs, std::size_t n, float y);
