// box_dens: DENSITY as boxes, one a matrix cell or scattered point, centred on its x and y,
// its sides growing with the value's place in the data range, outlined with the pen and
// filled as SET FILL says. Boxes are polygons in plot units: one pass serves every path.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "contour/density_dither.h"
#include "contour/density_frame.h"
#include "contour/density_renderers.h"
#include "core/attributes.h"
#include "devices/page.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "numeric/data_reduction.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "DENSITY";
constexpr double no_value = 1.0e30;

// World to plot units along the axis box, linear even on a logarithmic axis.
struct BoxMap {
    float xlaxis = 0, xuaxis = 0, ylaxis = 0, yuaxis = 0;
    DensityAxisRange r;
    double x(double v) const { return xlaxis + (v - r.xmin) * (xuaxis - xlaxis) / (r.xmax - r.xmin); }
    double y(double v) const { return ylaxis + (v - r.ymin) * (yuaxis - ylaxis) / (r.ymax - r.ymin); }
};

// The number of distinct values among n (sorted in a copy): a value counts when it exceeds
// the last one counted by more than a thousandth of the range. -1 when the copy is refused.
int distinct(const double* v, int n) {
    if (n < 1) return 0;
    std::int32_t copy = 0;
    if (get_temp_space(copy, n, 8) != 0) return -1;
    double* s = r8_ptr(copy);
    std::copy_n(v, n, s);
    numeric::ssort8(s, nullptr, n, 1);
    const auto r = static_cast<float>(s[n - 1] - s[0]);
    int count = 1;
    double last = s[0];
    for (int k = 1; k < n; ++k) {
        if (s[k] - last > 0.001 * r) {
            ++count;
            last = s[k];
        }
    }
    return count;
}

// The window of one axis: [lo, hi] of count values spread over v0..v1 seen through the axis
// range lim_lo..lim_hi.
void box_window(double v0, double v1, float lim_lo, float lim_hi, int count, int& lo, int& hi) {
    const auto d = static_cast<float>(v1 - v0);
    lo = 1;
    hi = count;
    if (d == 0.0f || count < 1) return;
    lo = std::clamp(saturated_int((count - 1) * (lim_lo - v0) / d), 0, count - 1) + 1;
    hi = std::clamp(saturated_int((count - 1) * (lim_hi - v0) / d), 0, count - 1) + 1;
}

DensitySurface surface_of(const DensityBoxes& b) {
    DensitySurface s;
    s.a = r8_ptr(b.data);
    s.m = b.ncol;
    s.n = b.nrow;
    s.xmn = b.xmin;
    s.xmx = b.xmax;
    s.ymn = b.ymin;
    s.ymx = b.ymax;
    s.fmini = b.p1;
    s.fmaxi = b.p2;
    s.deriv = b.deriv;
    s.partial = b.partial;
    s.polar = b.polar;
    s.profile = b.profile;
    s.ixcol = b.ixcol;
    s.nx = b.nx;
    s.iyrow = b.iyrow;
    s.ny = b.ny;
    return s;
}

void centre(bool polar, double x, double y, double& xc, double& yc) {
    if (!polar) {
        xc = x;
        yc = y;
        return;
    }
    xc = x * static_cast<float>(cosd(y));
    yc = x * static_cast<float>(sind(y));
}

// The boxes of a matrix: cells of the index window.
void matrix_boxes(const DensityBoxes& b, const DensityFrame& f, const BoxMap& map, const DensBoxStyle& st) {
    const double* x = r8_ptr(b.ixcol);
    const double* y = r8_ptr(b.iyrow);
    int mlo = 1, mhi = b.ncol, nlo = 1, nhi = b.nrow;
    if (!b.polar) {
        box_window(b.xmin, b.xmax, map.r.xmin, map.r.xmax, b.ncol, mlo, mhi);
        box_window(b.ymin, b.ymax, map.r.ymin, map.r.ymax, b.nrow, nlo, nhi);
    }
    for (int i = mlo; i <= mhi; ++i) {
        for (int j = nlo; j <= nhi; ++j) {
            if (density_interrupted()) return;
            double xc = 0.0, yc = 0.0;
            centre(b.polar, x[i - 1], y[j - 1], xc, yc);
            draw_dens_box(map.x(xc), map.y(yc), f.a[(j - 1) + std::int64_t{b.nrow} * (i - 1)], st);
        }
    }
}

// The boxes of scattered points inside the axis range.
void scattered_boxes(const DensityBoxes& b, const BoxMap& map, const DensBoxStyle& st) {
    const double* x = r8_ptr(b.ixcol);
    const double* y = r8_ptr(b.iyrow);
    for (int j = 1; j <= b.nscat; ++j) {
        if (density_interrupted()) return;
        double xc = 0.0, yc = 0.0;
        centre(b.polar, x[j - 1], y[j - 1], xc, yc);
        const auto xf = static_cast<float>(xc), yf = static_cast<float>(yc);
        if (!((map.r.xmax - xf) * (xf - map.r.xmin) >= 0.0f && (map.r.ymax - yf) * (yf - map.r.ymin) >= 0.0f))
            continue;
        draw_dens_box(map.x(xc), map.y(yc), b.zs[j - 1], st);
    }
}

// The value range of scattered points over the scan window.
void scattered_range(const DensityBoxes& b, const BoxMap& map, double& amin, double& amax) {
    int lo = 1, hi = b.nscat;
    if (b.partial) box_window(b.xmin, b.xmax, map.r.xmin, map.r.xmax, b.nscat, lo, hi);
    amin = no_value;
    amax = -no_value;
    for (int k = lo; k <= hi; ++k) {
        const double v = b.zs[k - 1];
        if (!std::isfinite(v)) continue;
        if (v < amin && v > -no_value) amin = v;
        amax = std::max(amax, v);
    }
}

int draw(const DensityBoxes& b) {
    if (density_interrupted()) return 0;
    const bool scattered = b.nscat > 0;
    BoxMap map;
    map.xlaxis = getnam("XLAXIS");
    map.xuaxis = getnam("XUAXIS");
    map.ylaxis = getnam("YLAXIS");
    map.yuaxis = getnam("YUAXIS");
    map.r = density_axis_range();
    DensityFrame f;
    double amin = 0.0, amax = 0.0;
    if (scattered) {
        if (b.deriv) warning_message(routine, "gradients are not drawn with scatter plots");
        scattered_range(b, map, amin, amax);
    } else {
        DensitySurface s = surface_of(b);
        s.profile = b.profile;
        if (density_frame_setup(s, false, f) != 0) return 1;
        amin = f.amin;
        amax = f.amax;
    }
    if (density_interrupted() || !(amin <= amax)) return 0;
    amax += 0.05 * (amax - amin);
    const int nx = scattered ? b.nscat : b.ncol;
    const int ny = scattered ? b.nscat : b.nrow;
    const int nxs = distinct(r8_ptr(b.ixcol), nx);
    const int nys = distinct(r8_ptr(b.iyrow), ny);
    if (nxs < 0 || nys < 0) {
        error_message(routine, "modifying dynamic array space");
        return 1;
    }
    DensBoxStyle st;
    st.xside = (map.x(b.xmax) - map.x(b.xmin)) / std::max(nxs, 1) * b.scale;
    st.yside = (map.y(b.ymax) - map.y(b.ymin)) / std::max(nys, 1) * b.scale;
    const double range = amax - amin;
    const double lo = amin + b.q1 * range;
    const double hi = amin + b.q2 * range;
    st.amin = lo;
    st.da = hi == lo ? 1.0 : hi - lo;
    st.fmin = std::max(b.p1, 0.0);
    st.fmax = b.p2;
    if (density_interrupted()) return 0;
    if (!scattered && b.profile > 0 && !density_profiles(surface_of(b), f)) return 0;
    st.xlaxis = map.xlaxis;
    st.xuaxis = map.xuaxis;
    st.ylaxis = map.ylaxis;
    st.yuaxis = map.yuaxis;
    dens_box_fill(miscellaneous.ipfill, st);
    if (scattered)
        scattered_boxes(b, map, st);
    else
        matrix_boxes(b, f, map, st);
    return 0;
}

}  // namespace

int box_dens(const DensityBoxes& b) {
    const int rc = draw(b);
    flush_plot();
    return rc;
}
