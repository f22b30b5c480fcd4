// What the PICK loops share: the graph map of a cross-hair position, the key reading with
// the common keys, the messages on the graphics library's output unit and the markers that
// are erased at the end. Used by pick_command.cpp and pick_modes.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fortran_format.h"
#include "platform/recio.h"

namespace pick {

inline constexpr std::string_view routine = "PICK";

// The axis ends (plot units), ranges (graph units) and logarithm bases at the start of a
// pick, and the map from plot units to graph units (single precision, then the power).
struct Geometry {
    float xlaxis = 0, xuaxis = 1, ylaxis = 0, yuaxis = 1;
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float xlog = 0, ylog = 0;
    float graph_x(float p) const;
    float graph_y(float p) const;
    double data_x(float p) const;
    double data_y(float p) const;
    // Both zero-extent tests; false after the error.
    bool usable() const;
};
Geometry read_geometry();

// One line after text mode on both monitors: a blank and the text.
void say(std::string_view text);
// A line exactly as the format makes it.
void say_formatted(std::string_view format, std::initializer_list<recio::OutItem> items);
std::string formatted(std::string_view format, std::initializer_list<recio::OutItem> items);

// The position read and the key, upper case.
struct Read {
    float px = 0, py = 0;
    char key = ' ';
};
// Reads the cross-hair started at (x0, y0), which then move to the position read.
Read read_cursor(float& x0, float& y0);

// The menu of the matrix and counts loops.
void loop_menu();
// The common keys of those loops: true when the key was handled (D, /, M, undefined);
// Q, E, R and blank are the caller's.
bool common_key(const Read& r, const Geometry& g);

// Markers drawn at recorded picks, erased together at the end.
struct Markers {
    std::vector<float> x, y;
    void mark(float px, float py);
    void erase() const;
};

// The screen has a graphics cursor (or a script plays one); false after the error.
bool cursor_ready();

}  // namespace pick
