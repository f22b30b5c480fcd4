// The attribute listings of DISPLAY MENU FULL and SHORT: the graph attribute table four
// to a line (after switching a terminal to 132 columns) or as a framed two-column table,
// each percent-capable attribute in plot units and in percent, then the axis labels.
// Written to the library's message unit, never to the journal. Called by DISPLAY.
#pragma once

#include <string>

// The full listing: 20 lines of four attributes and the two label lines.
void vexel_menu();
// The short listing: framed, 18 lines of the most used attributes and the labels.
void vexel_short_menu();

// A value in the F9.3 edit: 9 characters, stars when it does not fit. Also used by the
// settings listing of DISPLAY MENU.
std::string f93(double value);
