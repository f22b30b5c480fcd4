// The dash-line generator: straight segments from the pen position in one of ten line
// types, keeping the place in the pattern from one segment to the next so that a curve
// handed over segment by segment shows one dash rhythm. Called by the graph drawing,
// LINE, FIGURE, ELLIPSE, legends and window borders; the patterns by start-up and SET.
#pragma once

#include <array>

// Ten patterns of (first dash, gap, second dash) in plot units: first dash 0 solid; gap 0
// a double line the first dash apart; otherwise dash, gap, second dash (or the first
// again), gap.
struct LineTable {
    std::array<std::array<float, 3>, 10> dlintab{{
        {0, 0, 0}, {2, 0, 0}, {30, 10, 0}, {30, 15, 10}, {20, 10, 0},
        {20, 8, 6}, {10, 6, 0}, {10, 6, 4}, {3, 10, 0}, {5, 15, 0},
    }};
};
constinit inline LineTable line_table;

// Draws from the pen position to (x, y) with line type ltype (outside 1..10: 1); iend 0
// more segments follow, 1 this one ends the line, 2 it ends the line with a drawn stroke.
void dline(float x, float y, int ltype, int iend);
// Where dline leaves the pattern after drawing a solid segment to (x, y) (a line drawn in a
// pen run, pen_run.h, whose last segment that was).
void dline_solid_phase(float x, float y, int ltype, int iend);
// ltyp 1..10 sets that pattern to p1, p2, p3; 0 restores the built-in table; -10..-1
// returns pattern -ltyp in p1..p3; anything else does nothing.
void dlineset(int ltyp, float& p1, float& p2, float& p3);
// Multiplies the lengths of pattern ltyp, or of all ten for 0.
void dlinescale(int ltyp, float sf);
