// The shared frame of the density renderers (see density_frame.h).
#include "contour/density_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "platform/interrupt.h"
#include "core/world_coords.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "graph/data_drawing.h"
#include "graph/page_services.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "store/pool.h"
#include "store/temp_space.h"

// Prepares the geometry, value scale and side profiles that the DENSITY pixel renderers share, and
// runs their drawing once per active output path. density_frame_setup comes first: it fills a
// DensityFrame with the visible rectangle, its pixel grids, the index windows and the value range,
// taken from the matrix or from its gradient. density_profiles and the pixel mapping functions
// then read that frame, so they depend on a setup that returned 0. density_passes works through
// global output switches and leaves their restoration to the caller. The interrupt flag is polled
// here and ends work early without a message.
bool density_interrupted() { return ctrlc.ctrlc_called != 0; }

namespace {

constexpr double no_value = 1.0e30;

// With base 10 a limit of 3 becomes 1000; a base of 1 or less marks a linear axis and the limit
// passes unchanged.
float axis_value(float limit, float base) { return base > 1.0f ? std::pow(base, limit) : limit; }

// Index window along one axis: [lo, hi] of a matrix of count values over v0..v1.
void index_window(double v0, double v1, float lim_lo, float lim_hi, int count, int& lo, int& hi, double& rlo,
                  double& rhi) {
    const double span = v1 - v0;
    // Gives a zero-based fractional position; the results below are one-based. For 11 values over
    // 0..100, limits 25 and 75 give 2.5 and 7.5, hence rlo 3.5 and rhi 8.5.
    const auto f = [&](double v) { return (v - v0) / span * (count - 1); };
    const double flo = f(lim_lo);
    const double fhi = f(lim_hi);
    lo = std::clamp(saturated_int(flo), 0, count - 1) + 1;
    hi = std::clamp(saturated_int(fhi), 0, count - 1) + 1;
    rlo = std::clamp(std::max(flo, 0.0) + 1.0, 1.0, static_cast<double>(count));
    rhi = std::clamp(std::min(fhi, count - 1.0) + 1.0, 1.0, static_cast<double>(count));
    // A zero span divides by zero, and a NaN passes through max, min and clamp unchanged, so a
    // position that is not finite falls back to the matrix's own end.
    if (!std::isfinite(flo)) rlo = 1.0;
    if (!std::isfinite(fhi)) rhi = count;
}

void add(double* sums, int k, double v) {
    // A null array means that this profile was not asked for; k counts from 1.
    if (sums != nullptr) sums[k - 1] += v;
}

// The gradient magnitude array over the scan window, in place of the values.
int gradient(DensityFrame& f, double* ixr, double* ixc) {
    std::int32_t g = 0;
    const std::int64_t size = std::int64_t{f.m} * f.n;
    if (get_temp_space(g, size, 8) != 0) return 1;
    double* d = r8_ptr(g);
    // Elements outside the scan window are never computed, so they must hold a defined value.
    std::fill(d, d + size, 0.0);
    const double* a = f.a;
    // Columns lie one after another, n rows each: with n = 5, row 2 of column 3 is element 11.
    const auto at = [&](int j, int i) { return (j - 1) + std::int64_t{f.n} * (i - 1); };
    f.amin = no_value;
    f.amax = -no_value;
    // Forward differences need the next row and column, so the loops stop one short, and the
    // profile sums get nothing for the last row and column.
    for (int i = f.i1; i < f.i2; ++i) {
        for (int j = f.j1; j < f.j2; ++j) {
            const double dx = a[at(j, i + 1)] - a[at(j, i)];
            const double dy = a[at(j + 1, i)] - a[at(j, i)];
            // Differences are per matrix cell, not divided by the coordinate spacing: dx = 3 and
            // dy = 4 give 5.
            const double v = std::sqrt(dx * dx + dy * dy);
            d[at(j, i)] = v;
            if (!std::isfinite(v)) continue;
            add(ixr, j, v);
            add(ixc, i, v);
            f.amin = std::min(f.amin, v);
            f.amax = std::max(f.amax, v);
        }
    }
    // The last row and column have no forward neighbour and repeat the one before, so that
    // blending up to the edge finds values there. A window one cell wide or high has no
    // differences at all and keeps amin above amax.
    if (f.i2 > f.i1 && f.j2 > f.j1) {
        for (int i = f.i1; i < f.i2; ++i) d[at(f.j2, i)] = d[at(f.j2 - 1, i)];
        for (int j = f.j1; j < f.j2; ++j) d[at(j, f.i2)] = d[at(j, f.i2 - 1)];
        d[at(f.j2, f.i2)] = d[at(f.j2 - 1, f.i2 - 1)];
    }
    // From here on the blending functions read the gradient through f.a; the caller's matrix is
    // left unchanged.
    f.a = d;
    return 0;
}

int zeroed(std::int32_t& address, int count) {
    if (get_temp_space(address, count, 8) != 0) return 1;
    // The sums are built up by addition, so they must start at zero.
    std::fill_n(r8_ptr(address), count, 0.0);
    return 0;
}

}  // namespace

DensityAxisRange density_axis_range() {
    const float xlog = std::fabs(getnam("XLOG"));
    const float ylog = std::fabs(getnam("YLOG"));
    DensityAxisRange r;
    r.xmin = axis_value(getnam("XMIN"), xlog);
    r.xmax = axis_value(getnam("XMAX"), xlog);
    r.ymin = axis_value(getnam("YMIN"), ylog);
    r.ymax = axis_value(getnam("YMAX"), ylog);
    return r;
}

void density_value_range(const double* a, int n, int i1, int i2, int j1, int j2, double* ixr, double* ixc,
                         double& amin, double& amax) {
    amin = no_value;
    amax = -no_value;
    for (int i = i1; i <= i2; ++i) {
        const double* col = a + std::int64_t{n} * (i - 1);
        for (int j = j1; j <= j2; ++j) {
            const double v = col[j - 1];
            // Skipped before the sums as well, since a single NaN would spoil the total of its
            // whole row and column.
            if (!std::isfinite(v)) continue;
            add(ixr, j, v);
            add(ixc, i, v);
            if (v < amin && v > -no_value) amin = v;
            if (v > amax) amax = v;
        }
    }
}

int density_frame_setup(const DensitySurface& s, bool keep_negative_fmin, DensityFrame& f) {
    f.fmin = keep_negative_fmin || s.fmini >= 0.0 ? s.fmini : 0.0;
    f.fmax = s.fmaxi;
    f.a = s.a;
    f.m = s.m;
    f.n = s.n;
    f.polar = s.polar;
    f.axes = density_axis_range();
    // The overlap of the data extents and the axis range: data over 0..100 on axes 20..150 leaves
    // 20..100.
    f.xmn2 = static_cast<float>(std::max(s.xmn, static_cast<double>(f.axes.xmin)));
    f.xmx2 = static_cast<float>(std::min(s.xmx, static_cast<double>(f.axes.xmax)));
    f.ymn2 = static_cast<float>(std::max(s.ymn, static_cast<double>(f.axes.ymin)));
    f.ymx2 = static_cast<float>(std::min(s.ymx, static_cast<double>(f.axes.ymax)));
    float xmnw = 0.0f, ymnw = 0.0f, xmxw = 0.0f, ymxw = 0.0f;
    (void)vexel_convert(f.xmn2, f.ymn2, xmnw, ymnw, 1);
    (void)vexel_convert(f.xmx2, f.ymx2, xmxw, ymxw, 1);
    pixel_extent(xmnw, xmxw, ymnw, ymxw, f.screen, f.plot_file, f.bitmap);
    // These copies must be taken before any profile is drawn: density_profiles moves the axis box
    // and works out its old position from them.
    f.xuwind = getnam("XUWIND");
    f.xlwind = getnam("XLWIND");
    f.yuwind = getnam("YUWIND");
    f.ylwind = getnam("YLWIND");
    f.xuaxis = getnam("XUAXIS");
    f.xlaxis = getnam("XLAXIS");
    f.yuaxis = getnam("YUAXIS");
    f.ylaxis = getnam("YLAXIS");
    const double* x = r8_ptr(s.ixcol);
    const double* y = r8_ptr(s.iyrow);
    if (!s.polar) {
        index_window(s.xmn, s.xmx, f.axes.xmin, f.axes.xmax, s.m, f.mlo, f.mhi, f.rmlo, f.rmhi);
        index_window(s.ymn, s.ymx, f.axes.ymin, f.axes.ymax, s.n, f.nlo, f.nhi, f.rnlo, f.rnhi);
    } else {
        // On a polar plot the columns are radii and the rows angles, so the x and y axis limits
        // select no index window and the whole matrix stays in use.
        f.mlo = f.nlo = 1;
        f.mhi = s.m;
        f.nhi = s.n;
        f.rmlo = f.rnlo = 1.0;
        f.rmhi = s.m;
        f.rnhi = s.n;
        // Only the first and last coordinates are kept; density_pixel_indices spaces the radii and
        // angles evenly between them.
        f.radmin = x[0];
        f.radmax = x[s.m - 1];
        f.thetamin = y[0];
        f.thetamax = y[s.n - 1];
    }
    // With partial set, only the part inside the axes determines the value range and the profiles;
    // otherwise the whole matrix does, even where it is not visible.
    if (s.partial) {
        f.i1 = f.mlo;
        f.i2 = f.mhi;
        f.j1 = f.nlo;
        f.j2 = f.nhi;
    } else {
        f.i1 = f.j1 = 1;
        f.i2 = s.m;
        f.j2 = s.n;
    }
    // Profile 1 asks for column sums, 2 for row sums and 3 for both.
    const bool rows = s.profile == 2 || s.profile == 3;
    const bool cols = s.profile == 1 || s.profile == 3;
    if ((rows && zeroed(f.ixr, s.n) != 0) || (cols && zeroed(f.ixc, s.m) != 0)) {
        error_message("DENSITY", "modifying dynamic array space");
        return 1;
    }
    double* ixr = rows ? r8_ptr(f.ixr) : nullptr;
    double* ixc = cols ? r8_ptr(f.ixc) : nullptr;
    // Both branches find amin and amax and fill the profile sums in the same scan.
    if (s.deriv) {
        if (gradient(f, ixr, ixc) != 0) {
            error_message("DENSITY", "modifying dynamic array space");
            return 1;
        }
    } else {
        density_value_range(s.a, s.n, f.i1, f.i2, f.j1, f.j2, ixr, ixc, f.amin, f.amax);
    }
    // fmin and fmax are fractions of the range: with values 10..50, 0.25 and 0.75 give 20 and 40.
    // When no value counted, amin stays above amax and these ends mean nothing, so a renderer has
    // to test for that.
    f.alow = f.amin + (f.amax - f.amin) * f.fmin;
    f.ahi = f.amin + (f.amax - f.amin) * f.fmax;
    return 0;
}

namespace {

// Sums first..last of a profile scaled to 0..1 (all 1 when equal).
void normalise(double* sums, int first, int last) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int k = first; k <= last; ++k) {
        lo = std::min(lo, sums[k - 1]);
        hi = std::max(hi, sums[k - 1]);
    }
    // Sums 2, 6, 4 become 0, 1, 0.5; the test avoids 0/0 when they are equal.
    for (int k = first; k <= last; ++k) sums[k - 1] = hi > lo ? (sums[k - 1] - lo) / (hi - lo) : 1.0;
}

// What the profiles change, put back afterwards: the number sizes (the last two) in percent
// of the window. The number formats that drawing the profile axes chooses are put back too,
// or the next plot on these axes would number them in the profiles' format.
constexpr std::array<const char*, 21> profile_attributes{
    "XMIN",   "XMAX",  "YMIN",  "YMAX",  "HISTYP", "YAXIS", "XAXIS",  "NLXINC", "NLYINC", "NSXINC", "NSYINC",
    "BOX",    "MASK",  "NXDIG", "NXDEC", "NYDIG",  "NYDEC", "XPOW",   "YPOW",   "XNUMSZ", "YNUMSZ"};

}  // namespace

bool density_profiles(const DensitySurface& s, const DensityFrame& f) {
    const std::string xlabel = getlab("XLABEL").substr(0, 132);
    const std::string ylabel = getlab("YLABEL").substr(0, 132);
    std::array<float, profile_attributes.size()> saved{};
    // The order of the names matters: the first two entries are reused below as the x range, and
    // the last two are restored separately.
    for (std::size_t k = 0; k < saved.size(); ++k) saved[k] = getnam(profile_attributes[k]);
    (void)setlab("XLABEL", " ");
    (void)setlab("YLABEL", " ");
    bool stop = false;
    if (s.profile == 2 || s.profile == 3) {
        normalise(r8_ptr(f.ixr), f.j1, f.j2);
        // The row profile gets a box from the old right edge outwards, a tenth of the window wide:
        // with the window over 0..10 and the edge at 8, it covers 8..9. Its x axis carries the
        // scaled sums, hence 0..1.
        for (const auto& [name, v] : std::array<std::pair<const char*, float>, 7>{
                 {{"HISTYP", 3.0f}, {"YAXIS", 0.0f}, {"XMIN", 0.0f}, {"XMAX", 1.0f}, {"NLXINC", 1.0f}, {"BOX", 0.0f},
                  {"XNUMSZ", 0.0f}}})
            (void)setnam(name, v);
        (void)setnam("XUAXIS", f.xuaxis + 0.1f * (f.xuwind - f.xlwind));
        (void)setnam("XLAXIS", f.xuaxis);
        (void)setnam("MASK", -1.0f);
        CurveArrays c;
        // Pool addresses advance by one per value, so adding j1 - 1 starts the curve at the first
        // scanned row, the same one in both arrays.
        c.initx = f.ixr + (f.j1 - 1);
        c.inity = s.iyrow + (f.j1 - 1);
        c.npt = f.j2 - f.j1 + 1;
        orvanda_vexel(c, draw_axes_then_curve);
        // An interrupt skips the second profile but not the restoration below.
        stop = density_interrupted();
    }
    if (!stop && (s.profile == 1 || s.profile == 3)) {
        normalise(r8_ptr(f.ixc), f.i1, f.i2);
        // The column profile sits above the axis box and shares its x axis, so the x range and
        // edges that the row profile may have changed are set back first, while y now runs 0..1.
        for (const auto& [name, v] : std::array<std::pair<const char*, float>, 10>{
                 {{"HISTYP", 1.0f}, {"BOX", 0.0f}, {"YAXIS", 1.0f}, {"XAXIS", 0.0f}, {"NLYINC", 1.0f}, {"YMIN", 0.0f},
                  {"YMAX", 1.0f}, {"XMIN", saved[0]}, {"XMAX", saved[1]}, {"YNUMSZ", 0.0f}}})
            (void)setnam(name, v);
        (void)setnam("XLAXIS", f.xlaxis);
        (void)setnam("XUAXIS", f.xuaxis);
        (void)setnam("YUAXIS", f.yuaxis + 0.1f * (f.yuwind - f.ylwind));
        (void)setnam("YLAXIS", f.yuaxis);
        (void)setnam("MASK", -1.0f);
        CurveArrays c;
        c.initx = s.ixcol + (f.i1 - 1);
        c.inity = f.ixc + (f.i1 - 1);
        c.npt = f.i2 - f.i1 + 1;
        orvanda_vexel(c, draw_axes_then_curve);
    }
    // Stops before the two number sizes, which go back as percentages together with the axis
    // edges. A lower edge at 3 in a window over 1..11 is restored as 20 percent.
    for (std::size_t k = 0; k + 2 < saved.size(); ++k) (void)setnam(profile_attributes[k], saved[k]);
    const float h = f.yuwind - f.ylwind;
    const float w = f.xuwind - f.xlwind;
    (void)setnam("%XNUMSZ", 100.0f * saved[saved.size() - 2] / h);
    (void)setnam("%YNUMSZ", 100.0f * saved[saved.size() - 1] / h);
    (void)setnam("%YLAXIS", 100.0f * (f.ylaxis - f.ylwind) / h);
    (void)setnam("%YUAXIS", 100.0f * (f.yuaxis - f.ylwind) / h);
    (void)setnam("%XLAXIS", 100.0f * (f.xlaxis - f.xlwind) / w);
    (void)setnam("%XUAXIS", 100.0f * (f.xuaxis - f.xlwind) / w);
    (void)setlab("XLABEL", xlabel);
    (void)setlab("YLABEL", ylabel);
    return !density_interrupted();
}

namespace {

// Pixel k's place along a row or column of n pixels, 0 .. 1.
double grid_share(int k, int n) { return n > 1 ? static_cast<double>(k - 1) / (n - 1) : 0.0; }

}  // namespace

void density_polar_position(const DensityFrame& f, int i, int j, int nrows, int ncols, double& rad, double& theta) {
    const float xloc = f.xmn2 + static_cast<float>(grid_share(j, ncols)) * (f.xmx2 - f.xmn2);
    const float yloc = f.ymn2 + static_cast<float>(grid_share(i, nrows)) * (f.ymx2 - f.ymn2);
    rad = std::sqrt(static_cast<double>(xloc) * xloc + static_cast<double>(yloc) * yloc);
    theta = 0.0;
    // The angle is undefined at the origin and stays 0 there.
    if (rad != 0.0) {
        theta = static_cast<float>(atan2d(yloc, xloc));
        // The arctangent is negative below the x axis: straight down is -90 and becomes 270.
        if (theta < 0.0) theta += 360.0;
    }
}

bool density_pixel_indices(const DensityFrame& f, int i, int j, int nrows, int ncols, double& ei, double& ej) {
    if (!f.polar) {
        ei = f.rnlo + grid_share(i, nrows) * (f.rnhi - f.rnlo);
        ej = f.rmlo + grid_share(j, ncols) * (f.rmhi - f.rmlo);
        return true;
    }
    double rad = 0.0, theta = 0.0;
    density_polar_position(f, i, j, nrows, ncols, rad, theta);
    // radmin falls on the first column and radmax on the last: radii 0..10 over 11 columns put
    // radius 2.5 at column 3.5.
    ej = f.rmlo + (rad - f.radmin) * (f.rmhi - f.rmlo) / (f.radmax - f.radmin);
    ei = f.rnlo + (theta - f.thetamin) * (f.rnhi - f.rnlo) / (f.thetamax - f.thetamin);
    // Equal first and last radii or angles divide by zero; such a pixel has no position.
    if (!std::isfinite(ei) || !std::isfinite(ej)) return false;
    const double il = std::trunc(ei);
    const double jl = std::trunc(ej);
    // Blending also reads the next row and column, so the whole part must stay below the last
    // index: with nhi = 11, 10.9 is accepted and 11.0 is not.
    return il >= f.nlo && il <= f.nhi - 1 && jl >= f.mlo && jl <= f.mhi - 1;
}

namespace {

void announce(int unit, const char* text) {
    transparent_mode(0);
    transparent_mode2(0);
    (void)recio::write_list_text(unit, text);
}

}  // namespace

bool density_passes(const OutputSwitches& saved, bool messages, const std::function<bool(DensityPass)>& draw) {
    return density_passes(saved, messages, 6, draw);
}

bool density_passes(const OutputSwitches& saved, bool messages, int unit,
                    const std::function<bool(DensityPass)>& draw) {
    // With bitmap and plot file off, the first pass reaches the screen alone.
    to_bit_or_not.well = false;
    plotmonitor2.imonitor2 = 0;
    if (saved.monitor1() != 0 && !draw(DensityPass::screen)) return false;
    flush_plot();
    plotmonitor2.imonitor2 = saved.monitor2();
    // Recording is not turned on again here; the callers do that once the passes are over.
    dwg_output("OFF");
    if (plotmonitor2.imonitor2 != 0) {
        if (messages) announce(unit, "Making plotter display... Please wait...");
        plotmonitor.imonitor = 0;
        if (!draw(DensityPass::plot_file)) return false;
    }
    // The bitmap switch comes back only now, so the plot file pass could not draw into it.
    to_bit_or_not.well = saved.bitmap();
    plotmonitor2.imonitor2 = 0;
    if (to_bit_or_not.well) {
        if (messages) {
            // The plot file pass may have switched the screen off; it returns for the message and
            // goes off again before the pixels.
            plotmonitor.imonitor = saved.monitor1();
            announce(unit, "Making bitmap... Please wait...");
        }
        plotmonitor.imonitor = 0;
        if (!draw(DensityPass::bitmap)) return false;
    }
    return true;
}

DensityStrip density_strip(int profile) {
    DensityStrip s;
    const float xuwind = getnam("XUWIND");
    const float xlwind = getnam("XLWIND");
    s.xlo = getnam("XUAXIS") + 1.5f * getnam("YTICL");
    // Leaves room for the row profile, which takes the same tenth of the window.
    if (profile >= 2) s.xlo += 0.1f * (xuwind - xlwind);
    // The bar takes a third of the space left and the labels start slightly beyond it: from 7.2 to
    // a window edge at 10, the bar ends near 8.13 and the labels begin at 8.2.
    s.xhi = s.xlo + (xuwind - s.xlo) / 3.0f;
    s.xll = s.xlo + (xuwind - s.xlo) / 2.8f;
    // legsiz is a percentage of the window height: 2.5 in a window 8 high gives 0.2. A height of 0
    // makes the legend omit its labels.
    s.hgt = (getnam("YUWIND") - getnam("YLWIND")) * miscellaneous.legsiz / 100.0f;
    s.ylo = getnam("YLAXIS");
    s.yhi = getnam("YUAXIS");
    pixel_extent(s.xlo, s.xhi, s.ylo, s.yhi, s.screen, s.plot_file, s.bitmap);
    return s;
}

std::string density_label_format(bool log, int iamin, int iamax) {
    if (log) {
        // The added 0.01 keeps an exponent of 0 away from the logarithm of zero; its result is
        // then below 1 and the clamp raises the width to 1. Exponents 0 to 12 give a width of 2.
        const auto digits = [](int k) { return saturated_int(std::log10(std::fabs(k + 0.01))) + 1; };
        const int w = std::max(digits(iamin), digits(iamax)) + (iamin < 0 ? 1 : 0);
        return "('10',a,i" + std::to_string(std::clamp(w, 1, 9)) + ")";
    }
    // The clamp comes before the conversion, since a negative length would turn into a huge
    // unsigned one.
    const auto n = static_cast<std::size_t>(std::clamp(miscellaneous.nlgfrmt, 0, 132));
    return "(" + std::string(miscellaneous.lgfrmt.view().substr(0, n)) + ")";
}
