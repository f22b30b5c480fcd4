// State of the pen primitive shared with the rest of the program.
#pragma once

// Half size of the cross marker drawn by the pen layer, in plot units.
struct PlotXSize {
    float size_plot_x = 0.2f;
};
inline PlotXSize plot_x_size;
