// The pen primitive: every drawing of the program reaches the output paths through plot_r
// in plot units. It starts a pending page lazily, clips each stroke to the page and fans
// it out to monitor 1, monitor 2 (clipped again to their ranges) and the page bitmap.
// Called by axes, text, symbols, dashed lines, hatching and every command that draws.
//
// Pen codes of plot_r:
//   0 start a new page         1 repeat the last effective code   2 draw to (x, y)
//   3 move to (x, y)           4 same as 2                        20 dot at (x, y)
//   99 flush the devices       999 end of plot: flush and make a new page pending
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Last position given to the pen primitive (also outside the page) and the last
// effective pen code (2, 3 or 20; 0 after a page start).
struct PlotPrevious {
    float xp = 0.0f, yp = 0.0f;
    std::int32_t ipenp = 0;
};
constinit inline PlotPrevious plot_previous;

// A new page is pending: the next output starts it.
struct PlotClear {
    bool clear = false;
};
constinit inline PlotClear plot_clear;

// Which paths have been started on the current page; clearunc true makes a page start
// start every path in use, false only those whose flag is still false.
struct PlotClearA {
    bool clear1 = false, clear2 = false, clearh = false;
    bool clearunc = true;
};
constinit inline PlotClearA plot_clear_a;

// Last point sent to the output paths (strokes start there), the bitmap writer's
// bookkeeping words and the fixed page bitmap (2048 raster lines of 188 bytes).
constexpr int hardcopy_line_bytes = 188;
constexpr int hardcopy_lines = 2048;
struct PlotHardcopy {
    float xlast = 0.0f, ylast = 0.0f;
    std::int32_t n1 = hardcopy_line_bytes, n2 = hardcopy_lines;  // bytes of a line and lines in use
    std::array<unsigned char, hardcopy_lines * hardcopy_line_bytes> hardcopy{};
};
constinit inline PlotHardcopy plothardcopy;

// Line width on the bitmap in pixels; below -3 a round brush, else a square one.
struct PlotHardcopyLinewidth {
    std::int32_t lwidth = 0;
};
constinit inline PlotHardcopyLinewidth plot_hardcopy_linewidth;

// Half size of the cross marker drawn by plot_x, in plot units.
struct PlotXSize {
    float size_plot_x = 0.2f;
};
constinit inline PlotXSize plot_x_size;

void plot_r(float x, float y, int ipen);
// A move or a draw on every output path, without the page test.
void pen_up(float x, float y);
void pen_down(float x, float y);
// A dot on every output path.
void plot_point(float x, float y);
// Dots at (xs[k], y) for k < n, in order: as plot_r(xs[k], y, 20) each with on_page, else
// as plot_point(xs[k], y). Quicker where the plot file alone takes them.
void plot_dot_row(const float* xs, std::size_t n, float y, bool on_page);
// A cross and a plus centred on the point, then a flush.
void plot_x(float xi, float yi);
// Ends the current plot: the next output starts a new page.
void end_plot();

// Clips the segment (xp, yp)-(x, y) to the rectangle: ndraw 0 nothing inside, 1 draw to
// (xdraw[0], ydraw[0]), 2 move to the first point and draw to the second. The crossings are
// found in 4-byte reals; those of a segment far longer than the rectangle that stray from
// the exact ones (exact_clip.h) are replaced by them, so no part inside is lost.
void window_clip(float xp, float yp, float x, float y, float xmin, float xmax, float ymin, float ymax,
                 std::array<float, 2>& xdraw, std::array<float, 2>& ydraw, int& ndraw);
// Whether segment 1 meets segment 2; where (xc, yc) and at which fraction sc of segment 1.
bool segment_cross(float x1, float y1, float x2, float y2, float x1p, float y1p, float x2p, float y2p, float& xc,
                   float& yc, float& sc);
void line_thickness(int ithick);
// The smallest and largest of the first npoints values; unchanged for npoints < 1.
void minmax(const float* array, int npoints, float& amin, float& amax);
