// The file units of the graphics library's terminal input and output: command lines and
// replies are read from plot_input_unit (a USE file redirects it), the library's own
// lines, the banner and the bell go to plot_output_unit.
#pragma once

#include <cstdint>

struct PlotInputUnit {
    std::int32_t iins = 5;  // 5 = standard input
};
constinit inline PlotInputUnit plot_input_unit;

struct PlotOutputUnit {
    std::int32_t iouts = 6;  // 6 = standard output
};
constinit inline PlotOutputUnit plot_output_unit;
