// The world-coordinate polyline orvanda_vexel_r with the axis parameters it keeps from one
// start of a line to the next. Called by the curve renderer, the histogram styles and the
// line drawings of other subsystems.
#include "graph/polyline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/pen.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Axis parameters read at the start of a line, as 4-byte reals.
struct PolylineCache {
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float xbase = 0, ybase = 0, ln_xbase = 1, ln_ybase = 1;
    float cx = 1, sx = 0, cy = 0, sy = 1;
    float xlaxis = 0, ylaxis = 0;
    float ax = 1, bx = 0, ay = 1, by = 0;
    float xlow = 0, xhigh = 1, ylow = 0, yhigh = 1;  // the axis range in increasing order
    int lintyp = 1;
    int clip = 1;
    bool usable = false;  // both axis ranges are non-empty and the scale factors finite
    // The previous point in mapped data units; not valid after a point that could not be
    // placed, so the line starts afresh at the next one.
    float xprev = 0, yprev = 0;
    bool prev_valid = false;
};
PolylineCache cache;

float snapped(float v) { return std::abs(v) <= 1e-7f ? 0.0f : v; }

int attribute_int(const char* name) { return saturated_int(static_cast<double>(getnam(name))); }

void read_axes() {
    PolylineCache& c = cache;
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
    if (c.xbase > 1.0f) c.ln_xbase = std::log(c.xbase);
    if (c.ybase > 1.0f) c.ln_ybase = std::log(c.ybase);
    const float dtor = 3.14159265f / 180.0f;
    const float xangle = getnam("XAXISA") * dtor;
    const float yangle = getnam("YAXISA") * dtor;
    c.cx = snapped(std::cos(xangle));
    c.sx = snapped(std::sin(xangle));
    c.cy = snapped(std::cos(yangle));
    c.sy = snapped(std::sin(yangle));
    c.xlaxis = getnam("XLAXIS");
    c.ylaxis = getnam("YLAXIS");
    const float xuaxis = getnam("XUAXIS");
    const float yuaxis = getnam("YUAXIS");
    c.usable = c.xmax != c.xmin && c.ymax != c.ymin;
    if (c.usable) {
        c.ax = (xuaxis - c.xlaxis) / (c.xmax - c.xmin);
        c.bx = -c.xmin * c.ax;
        c.ay = (yuaxis - c.ylaxis) / (c.ymax - c.ymin);
        c.by = -c.ymin * c.ay;
        c.usable = std::isfinite(c.ax) && std::isfinite(c.bx) && std::isfinite(c.ay) && std::isfinite(c.by);
    }
    c.lintyp = attribute_int("LINTYP");
    c.clip = attribute_int("CLIP");
}

// A value on a logarithmic axis becomes its exponent; 0 and below land at 1E-36.
float mapped(float v, float base, float ln_base) {
    if (base <= 1.0f) return v;
    if (v <= 0.0f) v = 1.0e-36f;
    return std::log(v) / ln_base;
}

struct PlotPoint {
    float x, y;
};

PlotPoint to_plot(float x, float y) {
    const PolylineCache& c = cache;
    const float u = c.ax * x + c.bx;
    const float v = c.ay * y + c.by;
    return {u * c.cx + c.xlaxis + v * c.cy, u * c.sx + c.ylaxis + v * c.sy};
}

bool in_range(float x, float y) {
    const PolylineCache& c = cache;
    return (x - c.xmin) * (c.xmax - x) >= 0.0f && (y - c.ymin) * (c.ymax - y) >= 0.0f;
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
    dline(at.x, at.y, cache.lintyp, last ? 1 : 0);
    if (collect) append(polygon, at);
}

// Inside the axis range as window_clip tests it, borders included.
bool in_window(float x, float y) {
    const PolylineCache& c = cache;
    return !(x < c.xlow || x > c.xhigh || y < c.ylow || y > c.yhigh);
}

// The segment from the previous point to (x, y), at plot position at, clipped to the axis
// range. Most segments of a curve lie inside, and for them the clipping would only hand
// back the point itself.
void draw_clipped(float x, float y, PlotPoint at, bool last, PolygonBuffer& polygon, bool collect) {
    const PolylineCache& c = cache;
    if (in_window(c.xprev, c.yprev) && in_window(x, y)) {
        draw_to(at, last, polygon, collect);
        return;
    }
    std::array<float, 2> xd{}, yd{};
    int ndraw = 0;
    window_clip(c.xprev, c.yprev, x, y, c.xmin, c.xmax, c.ymin, c.ymax, xd, yd, ndraw);
    if (ndraw == 1) {
        draw_to(to_plot(xd[0], yd[0]), last, polygon, collect);
    } else if (ndraw == 2) {
        move_to(to_plot(xd[0], yd[0]), polygon, collect);
        draw_to(to_plot(xd[1], yd[1]), last, polygon, collect);
    }
}

}  // namespace

int take_polygon(PolygonBuffer& polygon, std::int32_t capacity) {
    polygon = PolygonBuffer{};
    if (capacity < 1) capacity = 1;
    if (get_temp_space(polygon.ixpol, capacity, 4) != 0 || get_temp_space(polygon.iypol, capacity, 4) != 0) return 1;
    polygon.nxypol = capacity;
    return 0;
}

int orvanda_vexel_r(float& xi, float& yi, int ipen, PolygonBuffer& polygon, bool collect) {
    PolylineCache& c = cache;
    const bool starting = vexel_r_first.first;
    if (starting) read_axes();
    if (!vexel_called.called_from_vexel && !starting) c.lintyp = attribute_int("LINTYP");
    const float x = mapped(xi, c.xbase, c.ln_xbase);
    const float y = mapped(yi, c.ybase, c.ln_ybase);
    const PlotPoint at = to_plot(x, y);
    // A point that cannot be placed is outside whatever CLIP says and never reaches the pen.
    const bool placeable = c.usable && std::isfinite(at.x) && std::isfinite(at.y);
    const bool outside = !placeable || (c.clip >= 1 && !in_range(x, y));
    if (starting) {
        c.xprev = x;
        c.yprev = y;
        c.prev_valid = placeable;
        vexel_r_first.first = false;
    }
    const int kind = ipen < 0 ? -ipen : ipen;
    if (ipen == pen_convert) {
        if (placeable) {
            xi = at.x;
            yi = at.y;
        }
        return outside ? 1 : 0;
    }
    if (kind != 2 && kind != 3) return outside ? 1 : 0;
    if (placeable) {
        const bool move = kind == 3 || !c.prev_valid;
        if (move) {
            if (!outside) move_to(at, polygon, collect);
        } else if (c.clip < 1) {
            draw_to(at, ipen == pen_draw_last, polygon, collect);
        } else {
            draw_clipped(x, y, at, ipen == pen_draw_last, polygon, collect);
        }
    }
    c.xprev = x;
    c.yprev = y;
    c.prev_valid = placeable;
    return outside ? 1 : 0;
}
