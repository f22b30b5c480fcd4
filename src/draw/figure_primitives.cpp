// The figure primitives: each builds its polyline once (in plot units), keeps it with the
// line type and fill then in force, and draws it: a move to the first point, dashed
// segments to the others (the pattern starting afresh on each), and the fill over the same
// points. Called by FIGURE.
#include "draw/figure_primitives.h"

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/reach_polygon.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/page.h"
#include "draw/dither.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string_view>

namespace {

constexpr double two_pi = 6.283185307179586;

// What a primitive keeps between its building call and a redraw.
struct KeptFigure {
    // The points are held in single precision exactly as drawn, so drawing them again retraces the
    // first drawing without building anything afresh.
    FigurePolyline points;
    int ltype = 0;
    FigureFill fill;
};

// One slot for each primitive, shared by all its calls. A new circle replaces the circle kept
// before it but leaves a kept box or arrow as it was, so a redraw means the last figure built by
// that same routine.
KeptFigure arc_kept, box_kept, arrow_kept, polygon_kept, circle_kept, ellipse_kept;

// The builders work in double and narrow only here. Pushing x and y together keeps the two vectors
// the same length, which count() relies on since it looks at x alone.
void push(FigurePolyline& p, double x, double y) {
    p.x.push_back(static_cast<float>(x));
    p.y.push_back(static_cast<float>(y));
}

// Copies the stored first point instead of computing the angle of a full turn, so the outline ends
// exactly where it began with no rounding gap. An empty polyline stays empty.
void close_polyline(FigurePolyline& p) {
    if (p.x.empty()) return;
    p.x.push_back(p.x.front());
    p.y.push_back(p.y.front());
}

float window_side() {
    return std::min(getnam("XUWIND") - getnam("XLWIND"), getnam("YUWIND") - getnam("YLWIND"));
}

int fail(std::string_view routine) {
    error_message(routine, "allocating dynamic array space");
    return 1;
}

// Builds and keeps a figure (its line type and fill read now); 1 when it cannot be held.
template <typename Build>
int keep(KeptFigure& k, std::string_view routine, bool filled, Build build) {
    // The polyline is assigned only after the build has succeeded. On failure the old points are
    // dropped too, so a later redraw, which no longer builds, draws nothing instead of an earlier
    // figure.
    try {
        k.points = build();
    } catch (const std::bad_alloc&) {
        k.points = {};
        return fail(routine);
    }
    // Line type and fill are frozen together with the points. A redraw made after the settings
    // have changed still lays down the same dashes and fill, which erasing a figure by drawing
    // over it depends on.
    k.ltype = saturated_int(getnam("LINTYP"));
    k.fill = filled ? figure_fill(miscellaneous.ipfill) : FigureFill{};
    return 0;
}

// Fills the first count points of a kept figure as a polygon. The hatch lines keep to the
// figure's own phase and pass over what lies beyond the page by themselves; the dots lie on
// the page's own grid, so their area is clipped to the reach of the page first: a figure far
// larger than the page costs what the page shows either way.
void fill(const KeptFigure& k, int count, int level) {
    // Hatching has no erase argument, so erasing is done by switching the drawing level around the
    // call. The level put back is the one draw found on entry, which need not be 0 when the whole
    // figure is being redrawn at another level.
    if (k.fill.kind == 1) {
        if (k.fill.erase) plot_data_level(1);
        hatch_draw(k.points.x.data(), k.points.y.data(), count, k.fill.pattern);
        if (k.fill.erase) plot_data_level(level);
        return;
    }
    if (k.fill.kind != 2) return;
    FigurePolyline area;
    const FigurePolyline* shown = &k.points;
    // A figure wholly within reach goes to dither with its own points; the copy is made only when
    // something sticks out.
    if (!within_page_reach(k.points, count)) {
        area = clipped_to_page_reach(k.points, count);
        shown = &area;
        count = area.count();
        // Fewer than three points enclose no area. This also covers the empty result that clipping
        // gives when a point is not finite.
        if (count < 3) return;
    }
    dither(shown->x.data(), shown->y.data(), count, k.fill.ix, k.fill.iy, k.fill.erase);
}

// Draws the first count points of a kept figure and fills them.
void draw(const KeptFigure& k, int count) {
    const int level = plot_level.ilev;
    const FigurePolyline& p = k.points;
    // The polygon routine passes a count that comes from its caller, so it is held to the points
    // really kept. After a failed build that is none, and the next line returns.
    count = std::min(count, p.count());
    if (count <= 0) return;
    plot_r(p.x[0], p.y[0], 3);
    // A dashed segment may take many pieces: the key is read before each.
    for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i) {
        // An interrupt leaves the outline where it stands and skips the fill and the flush below.
        if (interrupt_pending()) return;
        dline(p.x[i], p.y[i], k.ltype, 2);
    }
    if (k.fill.kind != 0) fill(k, count, level);
    flush_plot();
}

}  // namespace

bool within_page_reach(const FigurePolyline& p, int count) {
    return within_page_reach(p.x.data(), p.y.data(), std::min(count, p.count()));
}

FigurePolyline clipped_to_page_reach(const FigurePolyline& p, int count) {
    FigurePolyline out;
    clip_to_page_reach(p.x.data(), p.y.data(), std::min(count, p.count()), out.x, out.y);
    return out;
}

// Splits the setting by size and sign. For example -5 gives hatch pattern 5 with erase, 23 gives
// dots with ix 2 and iy 3, and 137 gives ix 9 (13 held to 9) and iy 7.
FigureFill figure_fill(int fill) {
    FigureFill f;
    // Widened before taking the magnitude, because the most negative int has no positive
    // counterpart in int.
    const long long m = std::llabs(static_cast<long long>(fill));
    if (m == 0) return f;
    f.erase = fill < 0;
    if (m <= 10) {
        f.kind = 1;
        f.pattern = static_cast<int>(m);
    } else {
        f.kind = 2;
        f.ix = static_cast<int>(std::min<long long>(m / 10, 9));
        f.iy = static_cast<int>(m % 10);
    }
    return f;
}

int curve_steps(double v) {
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here and
    // not in the cast below. Large values and infinity are caught by the next test, also before
    // the cast.
    if (!(v >= 20.0)) return 20;
    if (v > 300.0) return 300;
    return static_cast<int>(v);
}

FigurePolyline arc_polyline(float xc, float yc, float xs, float ys, float xe, float ye, bool wedge, float w) {
    // An end point on the centre gives no direction, so the start point stands in for it and the
    // arc becomes a full turn.
    if (xe == xc && ye == yc) {
        xe = xs;
        ye = ys;
    }
    const double r = std::hypot(double{xs} - xc, double{ys} - yc);
    const double ts = std::atan2(double{ys} - yc, double{xs} - xc);
    double tf = std::atan2(double{ye} - yc, double{xe} - xc);
    // Makes the sweep run from start to end in the direction of increasing angle. A start at 90
    // degrees and an end at 0 turns the end into 360, a sweep of 270 degrees; equal angles give
    // the whole circle.
    if (ts >= tf) tf += two_pi;
    // A whole circle would take the circle's steps; an arc takes its share of them.
    const int n = curve_steps(r * 1500.0 / w * (tf - ts) / two_pi);
    const double dt = (tf - ts) / n;
    FigurePolyline p;
    // Room for the n + 1 points of the arc and the two centre points of a wedge.
    p.x.reserve(static_cast<std::size_t>(n) + 3);
    p.y.reserve(static_cast<std::size_t>(n) + 3);
    if (wedge) push(p, xc, yc);
    push(p, xs, ys);
    for (int i = 1; i < n; ++i) push(p, xc + r * std::cos(ts + i * dt), yc + r * std::sin(ts + i * dt));
    // The last point is set at radius r in the direction of the end point, so the given end point
    // need not lie on the circle.
    push(p, xc + r * std::cos(tf), yc + r * std::sin(tf));
    if (wedge) push(p, xc, yc);
    return p;
}

FigurePolyline box_polyline(float xs, float ys, float xo, float yo) {
    FigurePolyline p;
    p.x = {xs, xo, xo, xs, xs};
    p.y = {ys, ys, yo, yo, ys};
    return p;
}

FigurePolyline polygon_polyline(float xc, float yc, float xv, float yv, int nvert) {
    if (nvert < 1) return {};
    // Thrown by hand so that keep reports it like a real lack of memory. The test is >= because
    // the closing point needs a place as well: 9,999,999 vertices is the largest polygon accepted.
    if (nvert >= max_figure_points) throw std::bad_alloc();
    const double r = std::hypot(double{xv} - xc, double{yv} - yc);
    const double theta = std::atan2(double{yv} - yc, double{xv} - xc);
    const double dt = two_pi / nvert;
    FigurePolyline p;
    p.x.reserve(static_cast<std::size_t>(nvert) + 1);
    p.y.reserve(static_cast<std::size_t>(nvert) + 1);
    // The given vertex is stored as it is; the others follow from it at equal angles around the
    // centre.
    push(p, xv, yv);
    for (int i = 1; i < nvert; ++i) push(p, xc + r * std::cos(i * dt + theta), yc + r * std::sin(i * dt + theta));
    close_polyline(p);
    return p;
}

FigurePolyline circle_polyline(float xc, float yc, float radius, float w) {
    const double r = radius;
    // In single precision, as the radius and window are: r = w / 10 gives 150 steps, not 149.
    const int n = curve_steps(radius * 1500.0f / w);
    const double dt = two_pi / n;
    FigurePolyline p;
    push(p, xc + r, yc);
    for (int i = 1; i < n; ++i) push(p, xc + r * std::cos(i * dt), yc + r * std::sin(i * dt));
    close_polyline(p);
    return p;
}

FigurePolyline ellipse_polyline(float a, float b, float xc, float yc, float angle, float w) {
    int n = curve_steps((double{a} + b) * 250.0 / w);
    // The count is cut to a multiple of four so that the quarters can be mirrored. With a = b = w
    // / 10 the formula gives about 50 steps, which becomes 48, or 12 to a quarter. The minimum of
    // 20 is already a multiple.
    n -= n % 4;
    const int q = n / 4;
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    // Only the first quarter is computed, both ends included: index 0 is the tip of the a axis and
    // index q that of the b axis.
    for (int i = 0; i <= q; ++i) {
        const double t = i * (two_pi / 4.0) / q;
        x[static_cast<std::size_t>(i)] = a * std::cos(t);
        y[static_cast<std::size_t>(i)] = b * std::sin(t);
    }
    // Mirrors the first quarter across the b axis, running backwards from index q so that the
    // points stay in order; the last one written is 2q, the far end of the a axis.
    for (int i = 1; i <= q; ++i) {
        x[static_cast<std::size_t>(q + i)] = -x[static_cast<std::size_t>(q - i)];
        y[static_cast<std::size_t>(q + i)] = y[static_cast<std::size_t>(q - i)];
    }
    // The lower half is the upper half turned through 180 degrees. The loop stops at index 4q - 1,
    // the last element, since the point after it would be the first again and close_polyline adds
    // that.
    for (int i = 1; i <= 2 * q - 1; ++i) {
        x[static_cast<std::size_t>(2 * q + i)] = -x[static_cast<std::size_t>(i)];
        y[static_cast<std::size_t>(2 * q + i)] = -y[static_cast<std::size_t>(i)];
    }
    const double rad = double{angle} * two_pi / 360.0;
    const double c = std::cos(rad), s = std::sin(rad);
    FigurePolyline p;
    // Turned about the ellipse's own centre first and shifted to (xc, yc) afterwards; the
    // mirroring above holds only while the axes are still unrotated.
    for (std::size_t i = 0; i < x.size(); ++i) push(p, x[i] * c - y[i] * s + xc, x[i] * s + y[i] * c + yc);
    close_polyline(p);
    return p;
}

FigurePolyline arrow_polyline(float xs, float ys, float xp, float yp, float arrotyp, float arrolen, float arrowid) {
    const double d = std::hypot(double{xp} - xs, double{yp} - ys);
    const int k = saturated_int(std::trunc(arrotyp));
    // The shaft's direction is found by dividing by d, so a zero or non-finite length has to leave
    // before that.
    if (d == 0.0 || !std::isfinite(d)) return {};
    if (k != 0 && k != 1 && k != 2 && k != 10 && k != 11 && k != 12) return {};
    // Head sizes are fractions of the shaft length, and wid is half the head's full width. A shaft
    // of 10 with arrolen 0.2 and arrowid 0.1 gets a head 2 long reaching 0.5 to each side.
    const double len = arrolen * d, wid = arrowid * d / 2.0;
    const double ux = (xp - xs) / d, uy = (yp - ys) / d;
    const double vx = -uy, vy = ux;
    struct P {
        double x, y;
    };
    const P b{xs, ys}, t{xp, yp};
    const P a1{t.x - len * ux + wid * vx, t.y - len * uy + wid * vy};
    const P a2{t.x - len * ux - wid * vx, t.y - len * uy - wid * vy};
    // The notch in the back of a closed head, three quarters of the head length behind the tip. In
    // types 10 and 11 the shaft ends here and so does not run through the head.
    const P s2{t.x - 0.75 * len * ux, t.y - 0.75 * len * uy};
    const P a3{b.x + len * ux + wid * vx, b.y + len * uy + wid * vy};
    const P a4{b.x + len * ux - wid * vx, b.y + len * uy - wid * vy};
    const P s4{b.x + 0.75 * len * ux, b.y + 0.75 * len * uy};
    std::vector<P> list;
    // draw lifts the pen only before the first point, so each shape must be one unbroken stroke;
    // open heads go back through the tip to reach the second barb. Types 1 and 11 have a head at
    // both ends, 2 and 12 a head without a shaft, and 10 to 12 closed heads.
    switch (k) {
    case 0: list = {b, t, a1, t, a2}; break;
    case 10: list = {b, s2, a1, t, a2, s2}; break;
    case 1: list = {a3, b, a4, b, t, a1, t, a2}; break;
    case 11: list = {s4, a3, b, a4, s4, s2, a1, t, a2, s2}; break;
    case 2: list = {a1, t, a2}; break;
    default: list = {s2, a1, t, a2, s2}; break;
    }
    FigurePolyline p;
    for (const P& q : list) push(p, q.x, q.y);
    return p;
}

int plot_an_arc(float xc, float yc, float xs, float ys, float xe, float ye, bool wedge, bool& first) {
    if (first) {
        // Cleared before the build, so a build that fails is not tried again by the next call.
        // Once it is clear, the coordinates passed in no longer matter.
        first = false;
        const float w = window_side();
        if (keep(arc_kept, "PLOT_AN_ARC", wedge, [&] { return arc_polyline(xc, yc, xs, ys, xe, ye, wedge, w); }) != 0)
            return 1;
    }
    draw(arc_kept, arc_kept.points.count());
    return 0;
}

int plot_a_box(float xs, float ys, float xo, float yo, bool& first) {
    if (first) {
        first = false;
        if (keep(box_kept, "PLOT_A_BOX", true, [&] { return box_polyline(xs, ys, xo, yo); }) != 0) return 1;
    }
    draw(box_kept, box_kept.points.count());
    return 0;
}

int plot_an_arrow(float xs, float ys, float xp, float yp, bool& first) {
    if (first) {
        first = false;
        const Miscellaneous& m = miscellaneous;
        // Built outside keep so that an arrow with nothing to draw (2) can be told from one that
        // cannot be held (1).
        const FigurePolyline p = arrow_polyline(xs, ys, xp, yp, m.arrotyp, m.arrolen, m.arrowid);
        if (p.x.empty()) {
            // Emptied so that a redraw also answers 2 and does not bring back the arrow kept
            // before.
            arrow_kept.points = {};
            return 2;
        }
        if (keep(arrow_kept, "PLOT_AN_ARROW", true, [&] { return p; }) != 0) return 1;
    }
    if (arrow_kept.points.x.empty()) return 2;
    draw(arrow_kept, arrow_kept.points.count());
    return 0;
}

int plot_a_polygon(float xc, float yc, float xv, float yv, int& nvert, bool& first) {
    if (first) {
        first = false;
        if (keep(polygon_kept, "PLOT_A_POLYGON", true, [&] { return polygon_polyline(xc, yc, xv, yv, nvert); }) != 0)
            return 1;
        // The caller's vertex count becomes a point count: a square goes in as 4 and comes back as
        // 5. The caller must pass that value on a redraw, or the closing side is left out.
        nvert = polygon_kept.points.count();
    }
    draw(polygon_kept, nvert);
    return 0;
}

int plot_a_circle(float xc, float yc, float radius, bool& first) {
    if (first) {
        first = false;
        const float w = window_side();
        if (keep(circle_kept, "PLOT_A_CIRCLE", true, [&] { return circle_polyline(xc, yc, radius, w); }) != 0)
            return 1;
    }
    draw(circle_kept, circle_kept.points.count());
    return 0;
}

int plot_an_ellipse(float a, float b, float xc, float yc, float angle, bool& first) {
    if (first) {
        first = false;
        const float w = window_side();
        if (keep(ellipse_kept, "PLOT_AN_ELLIPSE", true, [&] { return ellipse_polyline(a, b, xc, yc, angle, w); }) !=
            0)
            return 1;
    }
    draw(ellipse_kept, ellipse_kept.points.count());
    return 0;
}
