// A plain curve's line drawn in stretches on the evaluator's worker threads: each stretch
// of points is mapped, clipped and turned into PostScript records and PNG page lines apart
// (pen_run.h), and the stretches are then written in order, exactly as the per-point pen
// would have written them. Called by the curve renderer for a long line with nothing but
// the line drawn (no symbols, error bars, fill or per-point colours).
#pragma once

#include <cstdint>

// The shortest line drawn in stretches, and the points of a stretch (tests make them small).
struct LineStretches {
    std::int64_t min_points = 65536;
    std::int64_t stretch_points = 512;
};
constinit inline LineStretches line_stretches;

// Draws the line through the npt points (xs[i], ys[i]), as the renderer's per-point loop
// draws a line whose every point has a blank symbol code (a point that a logarithmic axis
// cannot show breaks it). -1 when the line is too short or the drawing state has something
// a run does not serve (nothing drawn then: the caller draws it point by point), 0 when
// drawn, 1 when stopped on the interrupt flag.
int draw_line_in_stretches(const double* xs, const double* ys, std::int64_t npt, bool xlog, bool ylog);
