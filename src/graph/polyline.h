// The world-coordinate polyline: moves and draws the pen to points given in data units of
// the current graph, mapped through the axis attributes, clipped to the axis range and
// optionally collected into a polygon for a fill. Called by the curve renderer and its
// histogram styles, and by the contour and LINE drawings of other subsystems.
#pragma once

#include <cstdint>

struct PenRunState;
struct PenRunOutput;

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

// Whether a line on the current axes (XMIN..XMAX, YMIN..YMAX) is mapped in 8-byte reals:
// one of the axes lies far from zero (far_from_zero). Lines on other axes are mapped, and
// their histogram bars laid out, in 4-byte reals.
bool axes_far_from_zero();

// Takes both polygon arrays with room for capacity vertices; 0, or 1 after the message.
[[nodiscard]] int take_polygon(PolygonBuffer& polygon, std::int32_t capacity);

// A plain line drawn in stretches apart from the pen (on several threads at once, see
// pen_run.h): each point goes into a pen run exactly as orvanda_vexel_r would take it to
// the pen, given the line's previous point, which a stretch keeps for itself.
struct PolylinePrevious {
    double x = 0, y = 0;  // mapped data units
    bool valid = false;    // the point could be placed
};
// Reads the line's start as its first point would (true when it did); then every call below
// may be made on any thread until polyline_run_end.
bool polyline_run_begin();
// The line type the line is drawn with.
int polyline_run_line_type();
// The previous point the line stands at now, and the one it stands at after point (xi, yi).
PolylinePrevious polyline_run_previous();
PolylinePrevious polyline_run_previous_of(double xi, double yi);
// Point (xi, yi) with pen code ipen (pen_move, pen_draw, pen_draw_last) after previous, which
// becomes the point; starting as for the line's first point. With out nullptr nothing is
// kept of the output but the run's state.
void polyline_run_point(PolylinePrevious& previous, bool starting, double xi, double yi, int ipen, PenRunState& run,
                        PenRunOutput* out);
// The line stands at previous from now on.
void polyline_run_end(const PolylinePrevious& previous);
