// The window table: up to 101 rectangles of the page (numbers 0..100) with their corners in
// percent of the page and in plot units, and the current window. Read and written by
// WINDOW, the graph commands, SET, the save file and initialize_orvanda.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int max_window = 100;  // highest window number

struct OrvandaWindow {
    std::int32_t numwindow = 0;  // current window
    bool border = true;          // the current window's outline is shown with the page outline
    std::int32_t nummax = 0;     // highest window number defined so far
    std::array<std::int32_t, max_window + 1> nums{};  // nums[i] == i marks window i as defined
    std::array<float, max_window + 1> xl{}, yl{}, xu{}, yu{};      // corners, percent of the page
    std::array<float, max_window + 1> xlw{}, ylw{}, xuw{}, yuw{};  // the same in plot units
};
constinit inline OrvandaWindow orvanda_window;

// Recomputes the plot-unit corners of windows 0..nummax from the current page.
void reset_windows();
// Makes window numwindow the active window of the graph attributes.
void set_window();
// On the screen: 0 erases the page and window outlines, 1 redraws the page outline only,
// 4 draws the page outline and, with border on, the current window's outline.
void draw_border(int code);

// The page conversions of window corners: percent of the page <-> plot units.
float window_percent_to_plot(float percent, bool x_axis);
float window_plot_to_percent(float value, bool x_axis);
