// The world-coordinate polyline orvanda_vexel_r with the axis parameters it keeps from one
// start of a line to the next. Called by the curve renderer, the histogram styles and the
// line drawings of other subsystems.
#include "graph/polyline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/exact_clip.h"
#include "core/nice_scales.h"
#include "core/pen.h"
#include "core/pen_run.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Axis parameters read at the start of a line. The attributes are 4-byte reals, and a line
// is mapped in 4-byte reals as well, unless an axis lies far from zero against its range
// (its lower end more than a thousand ranges away): then the line is mapped in 8-byte
// reals, each point measured from the axis minimum first, so that its precision survives
// until the plot position is narrowed.
template <typename Real>
struct Polyline {
    Real xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    Real xbase = 0, ybase = 0, ln_xbase = 1, ln_ybase = 1;
    float cx = 1, sx = 0, cy = 0, sy = 1;
    Real xlaxis = 0, ylaxis = 0;
    Real ax = 1, bx = 0, ay = 1, by = 0;
    Real xlow = 0, xhigh = 1, ylow = 0, yhigh = 1;  // the axis range in increasing order
    bool usable = false;  // both axis ranges are non-empty and the scale factors finite
};
Polyline<float> single;
Polyline<double> extended;

// What both precisions share: the line's pen attributes and which precision maps it.
struct PolylineState {
    int lintyp = 1;
    int clip = 1;
    bool precise = false;
};
PolylineState state;

float snapped(float v) { return std::abs(v) <= 1e-7f ? 0.0f : v; }

int attribute_int(const char* name) { return saturated_int(static_cast<double>(getnam(name))); }

template <typename Real>
void read_axes(Polyline<Real>& c) {
    c.xmin = getnam("XMIN");
    c.xmax = getnam("XMAX");
    c.ymin = getnam("YMIN");
    c.ymax = getnam("YMAX");
    c.xlow = std::min(c.xmin, c.xmax);
    c.xhigh = std::max(c.xmin, c.xmax);
    c.ylow = std::min(c.ymin, c.ymax);
    c.yhigh = std::max(c.ymin, c.ymax);
    c.xbase = std::abs(getnam("XLOG"));
    c.ybase = std::abs(getnam("YLOG"));
    if (c.xbase > Real{1}) c.ln_xbase = std::log(c.xbase);
    if (c.ybase > Real{1}) c.ln_ybase = std::log(c.ybase);
    const float dtor = 3.14159265f / 180.0f;
    const float xangle = getnam("XAXISA") * dtor;
    const float yangle = getnam("YAXISA") * dtor;
    c.cx = snapped(std::cos(xangle));
    c.sx = snapped(std::sin(xangle));
    c.cy = snapped(std::cos(yangle));
    c.sy = snapped(std::sin(yangle));
    c.xlaxis = getnam("XLAXIS");
    c.ylaxis = getnam("YLAXIS");
    const Real xuaxis = getnam("XUAXIS");
    const Real yuaxis = getnam("YUAXIS");
    c.usable = c.xmax != c.xmin && c.ymax != c.ymin;
    if (c.usable) {
        c.ax = (xuaxis - c.xlaxis) / (c.xmax - c.xmin);
        c.bx = -c.xmin * c.ax;
        c.ay = (yuaxis - c.ylaxis) / (c.ymax - c.ymin);
        c.by = -c.ymin * c.ay;
        c.usable = std::isfinite(c.ax) && std::isfinite(c.bx) && std::isfinite(c.ay) && std::isfinite(c.by);
    }
}

void read_line_start() {
    state.precise = axes_far_from_zero();
    if (state.precise) read_axes(extended);
    else read_axes(single);
    state.lintyp = attribute_int("LINTYP");
    state.clip = attribute_int("CLIP");
}

// A value on a logarithmic axis becomes its exponent; 0 and below land at 1E-36.
template <typename Real>
Real mapped(Real v, Real base, Real ln_base) {
    if (base <= Real{1}) return v;
    if (v <= Real{0}) v = static_cast<Real>(1.0e-36);
    return std::log(v) / ln_base;
}

struct PlotPoint {
    float x, y;
};

PlotPoint to_plot(const Polyline<float>& c, float x, float y) {
    const float u = c.ax * x + c.bx;
    const float v = c.ay * y + c.by;
    return {u * c.cx + c.xlaxis + v * c.cy, u * c.sx + c.ylaxis + v * c.sy};
}

PlotPoint to_plot(const Polyline<double>& c, double x, double y) {
    const double u = c.ax * (x - c.xmin);
    const double v = c.ay * (y - c.ymin);
    return {static_cast<float>(u * c.cx + c.xlaxis + v * c.cy), static_cast<float>(u * c.sx + c.ylaxis + v * c.sy)};
}

bool finite(PlotPoint at) { return std::isfinite(at.x) && std::isfinite(at.y); }

// Whether a point at plot position at takes part in the line: one with a plot position, and
// with clipping on also one whose mapped value the 4-byte range holds although its plot
// position lies beyond it: the line to it is clipped to the axis range, where it is drawn.
template <typename Real>
bool placed(const Polyline<Real>& c, Real x, Real y, PlotPoint at) {
    if (!c.usable) return false;
    if (finite(at)) return true;
    return state.clip >= 1 && std::isfinite(static_cast<float>(x)) && std::isfinite(static_cast<float>(y));
}

template <typename Real>
bool in_range(const Polyline<Real>& c, Real x, Real y) {
    return (x - c.xmin) * (c.xmax - x) >= Real{0} && (y - c.ymin) * (c.ymax - y) >= Real{0};
}

// Appends a vertex, growing both arrays by 10 when full; a vertex that finds no room is
// dropped after the message.
void append(PolygonBuffer& p, PlotPoint at) {
    if (p.ifd + 1 > p.nxypol) {
        if (get_more_space(p.ixpol, p.nxypol, p.nxypol + 10, 4) != 0 ||
            get_more_space(p.iypol, p.nxypol, p.nxypol + 10, 4) != 0) {
            error_message("ORVANDA_VEXEL_R routine", "allocating dynamic array space");
            return;
        }
        p.nxypol += 10;
    }
    ++p.ifd;
    r4d(std::int64_t{p.ixpol} + p.ifd) = at.x;
    r4d(std::int64_t{p.iypol} + p.ifd) = at.y;
}

void move_to(PlotPoint at, PolygonBuffer& polygon, bool collect) {
    plot_r(at.x, at.y, 3);
    if (collect) append(polygon, at);
}

void draw_to(PlotPoint at, bool last, PolygonBuffer& polygon, bool collect) {
    dline(at.x, at.y, state.lintyp, last ? 1 : 0);
    if (collect) append(polygon, at);
}

// Where the points of a line go: the pen (and the polygon of a fill), or a pen run.
struct PenSink {
    PolygonBuffer& polygon;
    bool collect;
    void move(PlotPoint at) const { move_to(at, polygon, collect); }
    void draw(PlotPoint at, bool last) const { draw_to(at, last, polygon, collect); }
};

struct RunSink {
    PenRunState& run;
    PenRunOutput* out;
    void move(PlotPoint at) const { pen_run_move(run, out, at.x, at.y); }
    void draw(PlotPoint at, bool last) const { pen_run_draw(run, out, at.x, at.y, state.lintyp, last ? 1 : 0); }
};

// The previous point of a line in mapped data units; not valid after a point that could
// not be placed, so the line starts afresh at the next one.
template <typename Real>
struct Previous {
    Real x = 0, y = 0;
    bool valid = false;
};

// Inside the axis range as window_clip tests it, borders included.
template <typename Real>
bool in_window(const Polyline<Real>& c, Real x, Real y) {
    return !(x < c.xlow || x > c.xhigh || y < c.ylow || y > c.yhigh);
}

// The clipped part of a segment in 8-byte reals, to the pen.
template <typename Sink>
void draw_clip_result(const Polyline<double>& c, const ExactClip& clipped, bool last, const Sink& sink) {
    const auto point = [&](std::size_t i) { return to_plot(c, clipped.x[i], clipped.y[i]); };
    if (clipped.ndraw == 1) {
        sink.draw(point(0), last);
    } else if (clipped.ndraw == 2) {
        sink.move(point(0));
        sink.draw(point(1), last);
    }
}

// The segment from the previous point to (x, y), at plot position at, clipped to the axis
// range. Most segments of a curve lie inside, and for them the clipping would only hand
// back the point itself. In 8-byte reals the clipping sees the points measured from the
// lower ends of the range, so that it keeps their precision.
template <typename Real, typename Sink>
void draw_clipped(const Polyline<Real>& c, const Previous<Real>& prev, Real x, Real y, PlotPoint at, bool last,
                  const Sink& sink) {
    if (in_window(c, prev.x, prev.y) && in_window(c, x, y)) {
        sink.draw(at, last);
        return;
    }
    const Real x0 = std::is_same_v<Real, float> ? Real{0} : c.xlow;
    const Real y0 = std::is_same_v<Real, float> ? Real{0} : c.ylow;
    const auto dx = [x0](Real v) { return static_cast<float>(v - x0); };
    const auto dy = [y0](Real v) { return static_cast<float>(v - y0); };
    std::array<float, 2> xd{}, yd{};
    int ndraw = 0;
    window_clip(dx(prev.x), dy(prev.y), dx(x), dy(y), dx(c.xmin), dx(c.xmax), dy(c.ymin), dy(c.ymax), xd, yd, ndraw);
    const auto back = [&](std::size_t i) { return to_plot(c, static_cast<Real>(xd[i]) + x0, static_cast<Real>(yd[i]) + y0); };
    if constexpr (std::is_same_v<Real, double>) {
        // The points measured from the range's lower ends were rounded to 4 bytes: a segment
        // far longer than the range is clipped from its own 8-byte ends where that strays.
        if (clip_may_stray(prev.x, prev.y, x, y, c.xmin, c.xmax, c.ymin, c.ymax)) {
            const ExactClip exact = clip_exactly(prev.x, prev.y, x, y, c.xmin, c.xmax, c.ymin, c.ymax);
            if (!clip_agrees(exact, ndraw, xd, yd, x0, y0, dx(c.xmin), dx(c.xmax), dy(c.ymin), dy(c.ymax)))
                return draw_clip_result(c, exact, last, sink);
        }
    }
    if (ndraw == 1) {
        sink.draw(back(0), last);
    } else if (ndraw == 2) {
        sink.move(back(0));
        sink.draw(back(1), last);
    }
}

// One point of the line in the precision chosen at its start, after prev; xi, yi get the
// plot position for pen_convert.
template <typename Real, typename Sink>
int polyline_point(const Polyline<Real>& c, Previous<Real>& prev, bool starting, Real& xi, Real& yi, int ipen,
                   const Sink& sink) {
    const Real x = mapped(xi, c.xbase, c.ln_xbase);
    const Real y = mapped(yi, c.ybase, c.ln_ybase);
    const PlotPoint at = to_plot(c, x, y);
    // A point that cannot be placed is outside whatever CLIP says and never reaches the pen.
    const bool placeable = placed(c, x, y, at);
    const bool outside = !placeable || (state.clip >= 1 && !in_range(c, x, y));
    if (starting) prev = {x, y, placeable};
    const int kind = ipen < 0 ? -ipen : ipen;
    if (ipen == pen_convert) {
        if (placeable && finite(at)) {
            xi = at.x;
            yi = at.y;
        }
        return outside ? 1 : 0;
    }
    if (kind != 2 && kind != 3) return outside ? 1 : 0;
    if (placeable) {
        const bool move = kind == 3 || !prev.valid;
        if (move) {
            if (!outside) sink.move(at);
        } else if (state.clip < 1) {
            sink.draw(at, ipen == pen_draw_last);
        } else {
            draw_clipped(c, prev, x, y, at, ipen == pen_draw_last, sink);
        }
    }
    prev = {x, y, placeable};
    return outside ? 1 : 0;
}

Previous<float> single_previous;
Previous<double> extended_previous;

template <typename Real>
Previous<Real> previous_of(const Polyline<Real>& c, Real xi, Real yi) {
    const Real x = mapped(xi, c.xbase, c.ln_xbase);
    const Real y = mapped(yi, c.ybase, c.ln_ybase);
    return {x, y, placed(c, x, y, to_plot(c, x, y))};
}

template <typename Real>
PolylinePrevious exported(const Previous<Real>& p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y), p.valid};
}

template <typename Real>
Previous<Real> imported(const PolylinePrevious& p) {
    return {static_cast<Real>(p.x), static_cast<Real>(p.y), p.valid};
}

}  // namespace

bool axes_far_from_zero() {
    return far_from_zero(getnam("XMIN"), getnam("XMAX")) || far_from_zero(getnam("YMIN"), getnam("YMAX"));
}

int take_polygon(PolygonBuffer& polygon, std::int32_t capacity) {
    polygon = PolygonBuffer{};
    if (capacity < 1) capacity = 1;
    if (get_temp_space(polygon.ixpol, capacity, 4) != 0 || get_temp_space(polygon.iypol, capacity, 4) != 0) return 1;
    polygon.nxypol = capacity;
    return 0;
}

int orvanda_vexel_r(double& xi, double& yi, int ipen, PolygonBuffer& polygon, bool collect) {
    const bool starting = vexel_r_first.first;
    if (starting) {
        read_line_start();
        vexel_r_first.first = false;
    }
    if (!vexel_called.called_from_vexel && !starting) state.lintyp = attribute_int("LINTYP");
    const PenSink sink{polygon, collect};
    if (state.precise) return polyline_point(extended, extended_previous, starting, xi, yi, ipen, sink);
    // The 4-byte mapping sees the data as 4-byte reals.
    float x = static_cast<float>(xi), y = static_cast<float>(yi);
    const int status = polyline_point(single, single_previous, starting, x, y, ipen, sink);
    if (ipen == pen_convert) {
        xi = x;
        yi = y;
    }
    return status;
}

int orvanda_vexel_r(float& xi, float& yi, int ipen, PolygonBuffer& polygon, bool collect) {
    double x = xi, y = yi;
    const int status = orvanda_vexel_r(x, y, ipen, polygon, collect);
    xi = static_cast<float>(x);
    yi = static_cast<float>(y);
    return status;
}

bool polyline_run_begin() {
    const bool starting = vexel_r_first.first;
    if (starting) {
        read_line_start();
        vexel_r_first.first = false;
    }
    return starting;
}

int polyline_run_line_type() { return state.lintyp; }

PolylinePrevious polyline_run_previous() {
    return state.precise ? exported(extended_previous) : exported(single_previous);
}

PolylinePrevious polyline_run_previous_of(double xi, double yi) {
    if (state.precise) return exported(previous_of(extended, xi, yi));
    return exported(previous_of(single, static_cast<float>(xi), static_cast<float>(yi)));
}

void polyline_run_point(PolylinePrevious& previous, bool starting, double xi, double yi, int ipen, PenRunState& run,
                        PenRunOutput* out) {
    const RunSink sink{run, out};
    if (state.precise) {
        Previous<double> p = imported<double>(previous);
        (void)polyline_point(extended, p, starting, xi, yi, ipen, sink);
        previous = exported(p);
        return;
    }
    Previous<float> p = imported<float>(previous);
    float x = static_cast<float>(xi), y = static_cast<float>(yi);
    (void)polyline_point(single, p, starting, x, y, ipen, sink);
    previous = exported(p);
}

void polyline_run_end(const PolylinePrevious& previous) {
    if (state.precise) extended_previous = imported<double>(previous);
    else single_previous = imported<float>(previous);
}
