// The image digitizing window: on the PNG viewer window the user marks three reference
// points with the mouse and types their graph coordinates, then every left (pen down) or
// right (pen up) click on the image becomes a point in graph coordinates; Q ends. Prompts
// and points go to standard output, the coordinates come from standard input. Called by
// DIGITIZE. No Xlib type appears here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "draw/digitize_frame.h"

struct DigitizedPoints {
    std::vector<double> x, y;           // graph coordinates of each point
    std::vector<std::int32_t> pen;      // 1 pen down (left button), -1 pen up (right button)
    ReferencePoints refs;
    std::int32_t width = 0, height = 0;  // the image window's size in pixels
};

// Runs the digitizing on the shown PNG viewer window, taking at most capacity points.
// 0 success (possibly with no points); 1 when the user quit before the third reference
// point was complete, the input ended at a coordinate prompt, the reference points lie on
// one line (after its message), or no viewer window is shown.
[[nodiscard]] int digitize_png(int capacity, DigitizedPoints& out);

// Reads "x y" (blanks or one comma between, nothing after): false unless the line holds
// exactly two finite numbers.
[[nodiscard]] bool parse_coordinate_pair(std::string_view line, double& x, double& y);

// Writes a description of an X11 window to standard output: its name and id, its class
// hint and its geometry. A diagnostic for the digitizing window; no command calls it.
void print_window_info(unsigned long window);
