// Switch of the pen output to the screen.
#pragma once

struct PlotMonitorDoplot {
    bool doplot = true;  // pen moves reach the screen
};
inline PlotMonitorDoplot plot_monitor_doplot;
