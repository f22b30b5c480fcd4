// The world-coordinate polyline: moves and draws the pen to points given in data units of
// the current graph, mapped through the axis attributes, clipped to the axis range and
// optionally collected into a polygon for a fill. Called by the curve renderer and its
// histogram styles, and by the contour and LINE drawings of other subsystems.
#pragma once

#include <cstdint>

// Set true before a new line: the next call reads the axis attributes afresh and starts
// the line at its own point.
struct VexelRFirst {
    bool first = true;
};
constinit inline VexelRFirst vexel_r_first;

// True while the curve renderer runs: the polyline keeps its cached dash type instead of
// reading LINTYP at every point.
struct VexelCalled {
    bool called_from_vexel = false;
};
constinit inline VexelCalled vexel_called;

// Vertices collected for a fill: two temporary work arrays of 4-byte reals in plot units
// (pool addresses), their capacity and the number of vertices held.
struct PolygonBuffer {
    std::int32_t nxypol = 0;
    std::int32_t ixpol = 0;
    std::int32_t iypol = 0;
    std::int32_t ifd = 0;
};

// Pen codes of orvanda_vexel_r.
inline constexpr int pen_move = 3;
inline constexpr int pen_draw = 2;
inline constexpr int pen_draw_last = -2;  // the last segment of a dashed line
inline constexpr int pen_convert = -1;    // only convert (xi, yi) to plot units in place

// Moves (3, -3), draws (2, -2) or converts (-1) the point (xi, yi) in data units; with
// collect true every vertex moved or drawn to is appended to the polygon. Returns 1 when the
// point lies outside the axis range with clipping on, or cannot be placed at all (a
// non-finite coordinate, an empty axis range), else 0.
int orvanda_vexel_r(float& xi, float& yi, int ipen, PolygonBuffer& polygon, bool collect);
// The same for a point in 8-byte reals (the curve renderer's data): each coordinate is
// measured from its axis minimum before it is narrowed, so values far from zero keep their
// precision on the page.
int orvanda_vexel_r(double& xi, double& yi, int ipen, PolygonBuffer& polygon, bool collect);

// Takes both polygon arrays with room for capacity vertices; 0, or 1 after the message.
[[nodiscard]] int take_polygon(PolygonBuffer& polygon, std::int32_t capacity);
