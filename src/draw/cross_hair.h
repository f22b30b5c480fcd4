// Picking a point of the page with the graphics cross-hair for the commands that define
// shapes by their corners (WINDOW, the drawing commands). Called by those commands.
#pragma once

#include <string>
#include <string_view>

// Picks one point: x and y given by the caller (have_x, have_y) are taken in percent of the
// page, the missing ones come from the cross-hair. Returns 0 with the point in plot units
// (the picked coordinates appended to echo), or 1 when the user quit.
[[nodiscard]] int pd_cross_hair(float& x, float& y, bool have_x, bool have_y, std::string_view prompt,
                                bool first_of_command, float xref, float yref, std::string& echo);
