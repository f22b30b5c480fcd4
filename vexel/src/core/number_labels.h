// Numbers drawn at data positions (the contour labels): vexel_number maps a point in world
// units through the axis attributes it reads once per contour plot and draws the value
// digit by digit. Called by the contour labelling routines.
#pragma once

// Set true by the contour command each time it runs: the next label reads the axis
// attributes again.
struct VexelNumberFirst {
    bool first = false;
};
constinit inline VexelNumberFirst vexel_number_first;

// Draws value at world point (x, y), height in percent of the window height, angle in
// degrees; ndec decimals (negative: a whole number without a point, 0: with a point).
// Nothing is drawn outside the axis ranges, for a non-finite value or an empty axis range.
void vexel_number(float x, float y, float height, float value, float angle, int ndec);
