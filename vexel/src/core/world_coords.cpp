// World and plot coordinates: vexel_convert with the axis parameters it keeps between
// calls. Called by the commands that place data, texts and cursor positions on a graph.
#include "core/world_coords.h"

#include "core/attributes.h"

#include <cmath>

namespace {

// The axis parameters of the last reload, 4-byte reals as the conversion uses them.
struct AxisParameters {
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float xlog = 0, ylog = 0, lx = 1, ly = 1;
    float xlaxis = 0, xuaxis = 1, ylaxis = 0, yuaxis = 1;
    float cx = 1, sx = 0, cy = 0, sy = 1;
    float ax = 1, bx = 0, ay = 1, by = 0;
    float d = 1, axx = 1, ayy = 1;
};
AxisParameters axes;

// At 90 degrees the rounded angle gives a cosine of a few 1e-8 instead of 0; snapping it keeps an
// upright axis exactly upright.
float snapped(float v) { return std::abs(v) <= 1e-7f ? 0.0f : v; }

void reload() {
    load_axis_parameters({getnam("XMIN"), getnam("XMAX"), getnam("YMIN"), getnam("YMAX"), getnam("XLOG"),
                          getnam("YLOG"), getnam("XAXISA"), getnam("YAXISA"), getnam("XLAXIS"), getnam("YLAXIS"),
                          getnam("XUAXIS"), getnam("YUAXIS")});
}

// A value on a logarithmic axis becomes its exponent; 0 and below land at 1E-36.
float log_of(float v, float base, float ln_base) {
    // A base of 1 or less marks a linear axis, whose value passes unchanged. With base 10, 1000
    // becomes 3.
    if (base <= 1.0f) return v;
    if (v <= 0.0f) v = 1e-36f;
    return std::log(v) / ln_base;
}

}  // namespace

void load_axis_parameters(const AxisAttributes& t) {
    AxisParameters& a = axes;
    a.xmin = t.xmin;
    a.xmax = t.xmax;
    a.ymin = t.ymin;
    a.ymax = t.ymax;
    a.xlog = std::abs(t.xlog);
    a.ylog = std::abs(t.ylog);
    // On a linear axis lx and ly keep their former values; both directions of the conversion test
    // the base before using them.
    if (a.xlog > 1.0f) a.lx = std::log(a.xlog);
    if (a.ylog > 1.0f) a.ly = std::log(a.ylog);
    const float dtor = 0.017453292f;
    const float xangle = t.xaxisa * dtor;
    const float yangle = t.yaxisa * dtor;
    a.xlaxis = t.xlaxis;
    a.ylaxis = t.ylaxis;
    a.xuaxis = t.xuaxis;
    a.yuaxis = t.yuaxis;
    a.cx = snapped(std::cos(xangle));
    a.sx = snapped(std::sin(xangle));
    a.cy = snapped(std::cos(yangle));
    a.sy = snapped(std::sin(yangle));
    // An empty range divides by zero here, and vexel_convert refuses the result. For a range of 10
    // to 20 on an axis from 2 to 7, ax is 0.5 and bx is -5, so 14 lies 2 units along the axis.
    a.ax = (a.xuaxis - a.xlaxis) / (a.xmax - a.xmin);
    a.bx = -a.ax * a.xmin;
    a.ay = (a.yuaxis - a.ylaxis) / (a.ymax - a.ymin);
    a.by = -a.ay * a.ymin;
    // Determinant of the two axis directions, 0 when they are parallel. Multiplied by ax and ay,
    // it lets the inverse solve for a position and undo the scale in one division.
    a.d = a.cy * a.sx - a.cx * a.sy;
    a.axx = a.d * a.ax;
    a.ayy = a.d * a.ay;
}

int vexel_convert(float x, float y, float& xout, float& yout, int mode) {
    if (mode > 0) reload();
    const AxisParameters& a = axes;
    // An axis of no length fails here too, since its scale of 0 makes axx or ayy 0.
    const bool usable = std::isfinite(a.ax) && std::isfinite(a.ay) && a.xmax != a.xmin && a.ymax != a.ymin &&
                        a.axx != 0.0f && a.ayy != 0.0f;
    const int kind = mode < 0 ? -mode : mode;
    if (!usable || (kind != 1 && kind != 2)) return 1;
    if (kind == 1) {
        const float u = a.ax * log_of(x, a.xlog, a.lx) + a.bx;
        const float v = a.ay * log_of(y, a.ylog, a.ly) + a.by;
        xout = a.xlaxis + u * a.cx + v * a.cy;
        yout = a.ylaxis + u * a.sx + v * a.sy;
        return 0;
    }
    const float dx = x - a.xlaxis;
    const float dy = y - a.ylaxis;
    float wx = (dy * a.cy - dx * a.sy) / a.axx + a.xmin;
    float wy = (dx * a.sx - dy * a.cx) / a.ayy + a.ymin;
    // The range of a logarithmic axis is in exponents, so wx is one as well: 3 with base 10 gives
    // 1000.
    if (a.xlog > 1.0f) wx = std::exp(wx * a.lx);
    if (a.ylog > 1.0f) wy = std::exp(wy * a.ly);
    xout = wx;
    yout = wy;
    return 0;
}
