// The figure primitives: arcs and wedges, boxes, arrows, regular polygons, circles and
// ellipses turned into polylines in plot units, drawn with the line type in force and
// filled as SET FILL asks (hatch patterns, or dots through dither). Each keeps the polyline
// it built so that the same figure can be drawn again over itself (to put a confirmed
// figure on every output path, or to erase a rejected one). Called by FIGURE; the polyline
// builders also by the unit tests.
#pragma once

#include <vector>

struct FigurePolyline {
    std::vector<float> x, y;
    [[nodiscard]] int count() const { return static_cast<int>(x.size()); }
};

// How a figure is filled: kind 0 none, 1 hatch pattern, 2 dots with steps ix, iy; erase
// draws the fill in the background colour.
struct FigureFill {
    int kind = 0;
    int pattern = 0;
    int ix = 1, iy = 1;
    bool erase = false;
};
// The fill a FILL setting asks for: |fill| 1..10 a hatch pattern, above 10 dots with column
// step |fill| div 10 and row step |fill| mod 10; negative fills erase.
FigureFill figure_fill(int fill);

// The polylines (no more than max_figure_points points; w is the smaller side of the
// current window, which sets the step counts of curves).
inline constexpr int max_figure_points = 10'000'000;
FigurePolyline arc_polyline(float xc, float yc, float xs, float ys, float xe, float ye, bool wedge, float w);
FigurePolyline box_polyline(float xs, float ys, float xo, float yo);
FigurePolyline polygon_polyline(float xc, float yc, float xv, float yv, int nvert);
FigurePolyline circle_polyline(float xc, float yc, float radius, float w);
FigurePolyline ellipse_polyline(float a, float b, float xc, float yc, float angle, float w);
// Empty for a zero-length arrow or an arrow type outside 0, 1, 2, 10, 11, 12.
FigurePolyline arrow_polyline(float xs, float ys, float xp, float yp, float arrotyp, float arrolen, float arrowid);
// Whether the first count points all lie within the page's reach (or no page is set up).
bool within_page_reach(const FigurePolyline& p, int count);
// The area of the first count points (a closed polygon) clipped to the page's reach; empty
// when a point is not finite.
FigurePolyline clipped_to_page_reach(const FigurePolyline& p, int count);

// Steps of a curve: the whole part of v held in 20..300 (20 for NaN).
int curve_steps(double v);

// The primitives. With first set each builds and keeps its polyline (clearing first),
// otherwise it draws the one it keeps. 0 drawn; 1 the polyline cannot be held ("allocating
// dynamic array space" under the routine's name); 2 (arrow only) nothing to draw.
// plot_a_polygon hands back the point count in nvert (the vertices and the closing point)
// and a redraw takes the count from it.
[[nodiscard]] int plot_an_arc(float xc, float yc, float xs, float ys, float xe, float ye, bool wedge, bool& first);
[[nodiscard]] int plot_a_box(float xs, float ys, float xo, float yo, bool& first);
[[nodiscard]] int plot_an_arrow(float xs, float ys, float xp, float yp, bool& first);
[[nodiscard]] int plot_a_polygon(float xc, float yc, float xv, float yv, int& nvert, bool& first);
[[nodiscard]] int plot_a_circle(float xc, float yc, float radius, bool& first);
[[nodiscard]] int plot_an_ellipse(float a, float b, float xc, float yc, float angle, bool& first);
