// What the pixel renderers of DENSITY share around their pixel work: the axis range, the
// data rectangle and its pixel grids on the three output paths, the index window into the
// matrix, the value range (or the gradient), the row and column profiles beside the axis
// box, the fractional matrix position of a pixel, the three output passes and the legend
// strip's geometry. Used by pxdens and the other density renderers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "contour/density_renderers.h"
#include "contour/pixel_extent.h"

class OutputSwitches;

// The axis range in world units: a logarithmic axis (|XLOG| or |YLOG| above 1) holds
// exponents, turned into values here.
struct DensityAxisRange {
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
};
DensityAxisRange density_axis_range();

// One renderer's frame, filled by density_frame_setup.
struct DensityFrame {
    double fmin = 0.0, fmax = 1.0;
    DensityAxisRange axes;
    float xmn2 = 0.0f, xmx2 = 0.0f, ymn2 = 0.0f, ymx2 = 0.0f;  // data rectangle inside the axes
    PixelGrid screen, plot_file, bitmap;                       // its pixel grids
    float xlwind = 0.0f, xuwind = 0.0f, ylwind = 0.0f, yuwind = 0.0f;
    float xlaxis = 0.0f, xuaxis = 0.0f, ylaxis = 0.0f, yuaxis = 0.0f;
    int mlo = 1, mhi = 1, nlo = 1, nhi = 1;  // index window
    double rmlo = 1.0, rmhi = 1.0, rnlo = 1.0, rnhi = 1.0;
    double radmin = 0.0, radmax = 0.0, thetamin = 0.0, thetamax = 0.0;
    int i1 = 1, i2 = 1, j1 = 1, j2 = 1;  // scan window: columns i1..i2, rows j1..j2
    double amin = 0.0, amax = 0.0, alow = 0.0, ahi = 0.0;
    const double* a = nullptr;  // the values drawn: the matrix, or its gradient
    int m = 0, n = 0;
    bool polar = false;
    std::int32_t ixr = 0, ixc = 0;  // profile sums (pool addresses, 0 when not taken)
};

// The value range over columns i1..i2 and rows j1..j2 of the n-row matrix a, adding each
// value to row sums ixr and column sums ixc when given (1-based, index by row and column).
// Values that are not finite are skipped; one at or below -1.0E30 never sets the minimum.
// amin > amax when no value counts.
void density_value_range(const double* a, int n, int i1, int i2, int j1, int j2, double* ixr, double* ixc,
                         double& amin, double& amax);

// The frame up to the scale ends: fmini below 0 is taken as 0 unless keep_negative_fmin.
// 0, or 1 after "modifying dynamic array space".
[[nodiscard]] int density_frame_setup(const DensitySurface& s, bool keep_negative_fmin, DensityFrame& f);

// The profiles beside the axis box, attributes restored afterwards. False when interrupted.
bool density_profiles(const DensitySurface& s, const DensityFrame& f);

// The radius and angle (degrees, 0..360) of pixel row i and column j of a grid of nrows by
// ncols pixels on a polar plot.
void density_polar_position(const DensityFrame& f, int i, int j, int nrows, int ncols, double& rad, double& theta);

// The fractional matrix row ei and column ej of pixel row i and column j of a grid of nrows
// by ncols pixels. False when the pixel lies outside a polar sector or has no position.
bool density_pixel_indices(const DensityFrame& f, int i, int j, int nrows, int ncols, double& ei, double& ej);

// The bilinear blend of the four corner values: c0 in the lower column, c1 in the upper,
// each at the upper row (_hi) and the lower (_lo).
inline double density_blend_corners(double fi, double fj, double c1_hi, double c1_lo, double c0_hi, double c0_lo) {
    return fi * fj * c1_hi + (1.0 - fi) * fj * c1_lo + (1.0 - fj) * fi * c0_hi + (1.0 - fj) * (1.0 - fi) * c0_lo;
}

// The bilinear blend of the four values around row il and column jl (both below the last).
inline double density_blend(const DensityFrame& f, int il, int jl, double fi, double fj) {
    const double* c0 = f.a + std::int64_t{f.n} * (jl - 1);
    const double* c1 = c0 + f.n;
    return density_blend_corners(fi, fj, c1[il], c1[il - 1], c0[il], c0[il - 1]);
}

// The output paths, one pass each, in the order screen, plot file, bitmap.
enum class DensityPass { screen, plot_file, bitmap };

// Runs draw on each path that is on, the others switched off (saved holds them as they
// were; the caller's guard puts them back): the screen, then with recording off the plot
// file and the bitmap, each announced on standard output when messages. False as soon as
// draw returns false.
bool density_passes(const OutputSwitches& saved, bool messages,
                    const std::function<bool(DensityPass)>& draw);
// The same with the messages on the given unit.
bool density_passes(const OutputSwitches& saved, bool messages, int unit,
                    const std::function<bool(DensityPass)>& draw);

// The edit descriptors of the legend labels: "10" and the exponent with LOGARITHMIC (the
// exponents iamin .. iamax), else the user's LEGFRMT.
std::string density_label_format(bool log, int iamin, int iamax);

// The legend strip right of the axis box (a colour bar or dot-pattern bands).
struct DensityStrip {
    float xlo = 0.0f, xhi = 0.0f, xll = 0.0f, hgt = 0.0f, ylo = 0.0f, yhi = 0.0f;
    PixelGrid screen, plot_file, bitmap;
};
DensityStrip density_strip(int profile);

// The pixel grid of a pass.
inline const PixelGrid& grid_of(const DensityFrame& f, DensityPass p) {
    return p == DensityPass::screen ? f.screen : p == DensityPass::plot_file ? f.plot_file : f.bitmap;
}
inline const PixelGrid& grid_of(const DensityStrip& s, DensityPass p) {
    return p == DensityPass::screen ? s.screen : p == DensityPass::plot_file ? s.plot_file : s.bitmap;
}

bool density_interrupted();
