// Monitor pen output: one pen move in plot units, already clipped to the monitor's range,
// turned into device units and handed to the monitor's device family. Called by the pen
// primitive (pen_up, pen_down, plot_point).
#pragma once

// When true no point is ever suppressed as a repeat of the previous one.
struct PlotMonitorDoplot {
    bool doplot = true;
};
constinit inline PlotMonitorDoplot plot_monitor_doplot;

// ipen 2 draw, 3 move, 20 dot.
void plot_monitor(float x, float y, int ipen);
void plot_monitor2(float x, float y, int ipen);
