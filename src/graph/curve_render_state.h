// What the line mode and the histogram styles of the curve renderer share: the working
// values read from the attribute table once per curve, the per-point value readers and
// the fills. Internal to curve_renderer.cpp and histograms.cpp.
#pragma once

#include <cstdint>

#include "graph/curve_renderer.h"
#include "graph/polyline.h"
#include "store/pool.h"

enum class FillKind { none, hatch, dots };

struct FillMode {
    FillKind kind = FillKind::none;
    int pattern = 0;  // hatch pattern
    int xstep = 1, ystep = 1;
    bool erase = false;  // dots in the background colour
};

struct RenderState {
    const CurveArrays* curve = nullptr;
    // Axis limits in data units (a logarithmic axis's exponents raised to its base).
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float deltax = 1, deltay = 1;
    bool xlog = false, ylog = false;
    int ptype = 0;
    int mask = 0;
    int pmode = 1;  // PMODE rounded to an integer
    float charsz = 0;
    float chara = 0;  // symbol angle in degrees
    float cosang = 1, sinang = 0;
    int nfill = 10;
    float xlaxis = 0, xuaxis = 0, ylaxis = 0, yuaxis = 0;  // error-bar limits, plot units
    int errbar = 0;
    int histyp = 0;
    FillMode fill;
    float sizfac = 1;
    int fill_code = 0;  // bar fill code of the histogram bars
};

// Element i (from 1) of the curve's arrays.
inline double x_at(const RenderState& s, int i) { return r8d(std::int64_t{s.curve->initx} + i); }
inline double y_at(const RenderState& s, int i) { return r8d(std::int64_t{s.curve->inity} + i); }
inline double array_at(std::int32_t base, int i) { return r8d(std::int64_t{base} + i); }
inline int char_at(const RenderState& s, int i) { return static_cast<signed char>(l1d(std::int64_t{s.curve->ichar} + i)); }
inline float size_at(const RenderState& s, int i) { return r4d(std::int64_t{s.curve->isizpt} + i); }

// The interrupt flag, polled once per point or bar.
[[nodiscard]] bool render_interrupted();
// Per-point colour: the logical colour of point i becomes the current one; with apply the
// device colours are changed too (unless PTYPE is 1).
void take_point_colour(const RenderState& s, int i, bool apply);
// Fills the collected polygon with the fill mode (hatch pattern or dots).
void fill_polygon(const PolygonBuffer& polygon, const FillMode& fill);
// The fill mode of a bar fill code: 1..10 hatch, 11 and above dots (tens x step, units y
// step), negative dots erase; 0 none.
FillMode bar_fill(int code);

// The histogram styles 1..4; 0 finished, 1 interrupted.
[[nodiscard]] int draw_histogram(RenderState& s);
