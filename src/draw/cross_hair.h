// Picking a point of the page with the graphics cross-hair for the commands that define
// shapes by their corners or centres. Called by WINDOW, LEGEND, PIEGRAPH and FIGURE.
#pragma once

#include <string>
#include <string_view>

// Unit codes of the caller's coordinates.
constexpr int cross_hair_graph_units = 0;
constexpr int cross_hair_window_percent = 1;
constexpr int cross_hair_page_percent = -1;

// Picks one point. xb, yb given by the caller (xin, yin) are in its units (graph_units) and
// come back in plot units; the missing ones are read with the cross-hair, started at
// (xbc, ybc) in plot units (keys: Q quit, / clear the text screen, X show the position,
// K type it, anything else or a click accept). While commands are stacked the picked
// coordinates, in the caller's units, are appended to line. first renews the attribute
// snapshot and the cursor read-out and is cleared; xhair is set when the cursor was read.
// Returns 0, or 1 when the user quit (Q, or the end of input at K).
[[nodiscard]] int pd_cross_hair(std::string_view str1, std::string_view str2, std::string_view str3, bool xin,
                                bool yin, std::string& line, bool& first, float& xb, float& yb, float xbc,
                                float ybc, int graph_units, bool& xhair);
// Removes the cross marker a pick left at (x, y) (plot units), drawing it again at the
// erase level.
void erase_cross_marker(float x, float y);
