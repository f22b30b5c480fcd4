// Hatching: closed areas filled with parallel lines drawn by the pen primitive, so fills
// look the same on every output path. Ten patterns, each a cycle of up to ten spacings and
// an angle. Called by the graph fills, pie wedges, FIGURE, ELLIPSE, tiles, density boxes
// and bold text; the patterns by start-up, SET and GET.
#pragma once

#include <array>

struct HatchSpace {
    // [pattern 0..9][0] count of spacings (a real), [1..10] spacings, [11] angle in degrees.
    std::array<std::array<float, 12>, 10> space{{
        {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},   {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90},
        {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},   {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90},
        {1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  {1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90},
        {1, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45}, {1, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, -45},
        {2, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 45}, {2, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, -45},
    }};
};
constinit inline HatchSpace hatch_space;

// Fills the polygon (plot units) with pattern ihatch 1..10; refusals write their line.
void hatch_draw(const float* xpol, const float* ypol, int nvert, int ihatch);
// The scan-line filler: lines at the spacings (absolute values, cycling) and angle.
void hatch(const float* xpol, const float* ypol, int nvert, const float* space, int nspace, float angle);
void hatch_set(int ihatch, const float* space, int nspace, float angle);
// All ten stored spacings, the count and the angle of pattern ihatch.
void hatch_get(int ihatch, float* space, int& nspace, float& angle);
// Multiplies the used spacings of pattern ihatch, or of all ten for 0.
void hatch_scale(int ihatch, float sf);
// Whether the edge (xi1, yi1)-(xi2, yi2) meets the scan segment x1p..x2p at height yp.
bool segment_crossh(float xi1, float yi1, float xi2, float yi2, float x1p, float x2p, float yp, float& xc, float& yc);
