// The contour drawing state that outlives one command: the coordinate store the tracers
// append to and the continuation mode of a contour plot, and what a continued plot keeps
// from the command before it (extents, legend position, last label number). The mode is
// reset by every command that starts a new page (CLEAR, DEVICE, REPLOT, EXIT\CLEAR).
#pragma once

#include <cstdint>

struct OrvandaCntrs {
    bool stcor = false;        // store the drawn points of the current level
    std::int32_t ivx = 0;      // pool address of the x store (8-byte reals)
    std::int32_t ivy = 0;      // pool address of the y store
    std::int32_t npltd = 0;    // points stored so far for the current level
    std::int32_t mxplt = 0;    // capacity of each store, in points
    std::int32_t cmode = 0;    // 0 no contour plot in progress, 3 a plot is in progress
};
constinit inline OrvandaCntrs orvanda_cntrs;

// Continuation mode values.
inline constexpr std::int32_t contour_fresh = 0;
inline constexpr std::int32_t contour_in_progress = 3;

// Ends a contour plot in progress: a following CONTOUR\CONTINUE starts a fresh plot. Called
// wherever the interpreter starts a new page itself.
void reset_contour_plot();

// Appends (x, y) (data units) to the coordinate store when stcor is on, growing both stores
// by 64 points when full. 0, or 1 when the store could not grow (reported).
[[nodiscard]] int append_contour_point(double x, double y);

// What a CONTOUR\CONTINUE takes over from the command before it.
struct ContourCarry {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0, zmin = 0.0, zmax = 0.0;
    double last_label = 0.0;  // label number of the last level drawn
    float frame_xuaxis = 0.0f;  // right edge of the plot's axis box, percent of the window width
    // Legend position in plot units: left end and baseline of the last line, line and
    // heading heights, left ends of the heading words.
    float xll = 0.0f, yll = 0.0f, sizleg = 0.0f, ht = 0.0f;
    float xll0 = 0.0f, xll1 = 0.0f, xll2 = 0.0f, xll3 = 0.0f, xll4 = 0.0f;
};
constinit inline ContourCarry contour_carry;
