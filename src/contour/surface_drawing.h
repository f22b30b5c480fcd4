// The surface and lego drawing of SURFACE: the view set up on the fixed virtual page, one
// profile per matrix row and per matrix column, nearest first, handed to the hidden-line
// engine (contour/hidden_line.h), box tops of lego plots added to the horizons, and the
// frame under the picture. Every pen move ends in the current window.
#pragma once

#include <cstdint>
#include <span>

// Drawing types and line directions of hst2d.
inline constexpr int surface_net = 0;
inline constexpr int surface_lego = 1;
inline constexpr int lines_both = 0;  // both families and the frame
inline constexpr int lines_x = 1;     // one line per matrix row
inline constexpr int lines_z = 2;     // one line per matrix column

// The placement of a view of nx columns by nz rows on the virtual page.
struct SurfaceView {
    double fact = 0.0;    // cell size
    double xref = 0.0, yref = 0.0;
    double yscale = 0.0;  // drawing height per scaled unit
    int idx = 1, idz = 1;  // traversal directions of columns and rows
    int jdx = 0, jdz = 0;  // (1 - idx) / 2, (1 - idz) / 2
};

// The heights turned into hst2d's scaled integers: a * scale truncated toward zero, with
// scale = 32766 / (|smallest| + largest absolute value), or 1 when that sum is 0. The
// heights are finite; out has their count.
void scale_heights(std::span<const double> heights, std::span<std::int32_t> out);

// Sets the rotation (pl3d, pl3db) and the page size, and places the view; yxp is the
// vertical scale factor, the pedestal comes from hst2d_common.
SurfaceView surface_view(int nx, int nz, double yxp, double theta, double phi);

// Draws the scaled heights array (nz rows by nx columns, by columns) with hidden lines
// removed: ityp surface_net or surface_lego, idir one of lines_*. mask is the horizon
// array (two entries per raster column), xdata and ydata the profile arrays. 0, also after
// an interrupt, or 1 when a profile would need more points than the profile arrays hold.
[[nodiscard]] int hst2d(std::span<const std::int32_t> array, int nx, int nz, double yxp, double theta, double phi,
                        int ityp, int idir, std::span<std::int32_t> mask, std::span<double> xdata,
                        std::span<double> ydata);
