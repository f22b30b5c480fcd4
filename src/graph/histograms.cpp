// The histogram styles of the curve renderer: 1 vertical steps and 3 horizontal steps (one
// outline from the line y = 0, resp. x = 0, filled as one area by LINTYP), 2 vertical bars
// and 4 horizontal bars (each bar drawn and filled by its own fill code). Called by
// orvanda_vxlt when HISTYP is 1..4.
#include <cmath>
#include <cstdlib>

#include "graph/curve_render_state.h"
#include "graph/page_services.h"
#include "graph/polyline.h"

namespace {

// A histogram's own view of the data: a is the coordinate along which bars are laid out
// (x for styles 1 and 2, y for 3 and 4), b the bar height; point(a, b) gives data x, y.
// Bars are laid out in the precision the polyline maps them in: 8-byte reals on axes far
// from zero, so that they keep their places, 4-byte reals on all others.
template <typename Real>
struct Axes {
    bool swapped = false;
    Real amin = 0, amax = 1, bmin = 0, bmax = 1;
    Real delta = 1;
};

template <typename Real>
Axes<Real> axes_of(const RenderState& s, bool swapped) {
    if (!swapped) return {false, s.xmin, s.xmax, s.ymin, s.ymax, s.deltax};
    return {true, s.ymin, s.ymax, s.xmin, s.xmax, s.deltay};
}

template <typename Real>
Real a_at(const RenderState& s, const Axes<Real>& ax, int i) {
    return static_cast<Real>(ax.swapped ? y_at(s, i) : x_at(s, i));
}
template <typename Real>
Real b_at(const RenderState& s, const Axes<Real>& ax, int i) {
    return static_cast<Real>(ax.swapped ? x_at(s, i) : y_at(s, i));
}

// Pen move or draw to the histogram point (a, b).
template <typename Real>
void pen(const Axes<Real>& ax, Real a, Real b, int ipen, PolygonBuffer& polygon, bool collect) {
    Real x = ax.swapped ? b : a;
    Real y = ax.swapped ? a : b;
    (void)orvanda_vexel_r(x, y, ipen, polygon, collect);
}

struct PlotXY {
    float x, y;
};

template <typename Real>
PlotXY plot_of(const Axes<Real>& ax, Real a, Real b) {
    Real x = ax.swapped ? b : a;
    Real y = ax.swapped ? a : b;
    PolygonBuffer none;
    (void)orvanda_vexel_r(x, y, pen_convert, none, false);
    return {static_cast<float>(x), static_cast<float>(y)};
}

void apply_point_values(RenderState& s, int i, bool bars) {
    if (s.mask <= -3) take_point_colour(s, i, true);
    if (s.mask <= -2) s.sizfac = size_at(s, i);
    if (bars && s.mask <= -1) s.fill_code = char_at(s, i);
}

template <typename Real>
struct Edges {
    Real l, r;
};

// Left and right edges of bar i: half the spacing to each neighbour times the width factor;
// a negative factor is a fixed half-width.
template <typename Real>
Edges<Real> bar_edges(const RenderState& s, const Axes<Real>& ax, int i) {
    const int n = s.curve->npt;
    const Real ai = a_at(s, ax, i);
    Real left = 0, right = 0;
    if (i == 1) {
        left = right = (a_at(s, ax, 2) - ai) / Real{2};
    } else if (i == n) {
        left = right = (ai - a_at(s, ax, n - 1)) / Real{2};
    } else {
        left = (ai - a_at(s, ax, i - 1)) / Real{2};
        right = (a_at(s, ax, i + 1) - ai) / Real{2};
    }
    if (s.sizfac < 0.0f) {
        left = right = -s.sizfac;
    } else {
        left *= s.sizfac;
        right *= s.sizfac;
    }
    return {ai - left, ai + right};
}

// ---- styles 1 and 3: one outline of steps ----

template <typename Real>
struct StepOutline {
    Real p = 0;         // the previous bar's right edge
    bool frstp = true;  // no bar inside the range drawn yet
};

template <typename Real>
void step_across(const Axes<Real>& ax, StepOutline<Real>& o, Edges<Real> e, Real b, PolygonBuffer& polygon,
                 bool collect) {
    if (e.l <= ax.amin) {
        e.l = ax.amin;
        if (o.frstp) {
            pen(ax, e.l, Real{0}, pen_move, polygon, collect);
            o.p = e.l;
        }
    }
    e.r = std::min(e.r, ax.amax);
    o.frstp = false;
    const bool touching = std::abs(o.p - e.l) / ax.delta < static_cast<Real>(0.00001);
    pen(ax, e.l, b, touching ? pen_draw : pen_move, polygon, collect);
    pen(ax, e.r, b, pen_draw, polygon, collect);
    o.p = e.r;
}

template <typename Real>
int draw_steps(RenderState& s, bool swapped) {
    const Axes<Real> ax = axes_of<Real>(s, swapped);
    const int n = s.curve->npt;
    PolygonBuffer polygon;
    if (n == 1) {
        pen(ax, a_at(s, ax, 1), Real{0}, pen_move, polygon, false);
        pen(ax, a_at(s, ax, 1), b_at(s, ax, 1), pen_draw, polygon, false);
        return 0;
    }
    const bool collect = s.fill.kind != FillKind::none;
    // An outline leaves at most six vertices per bar, so no bar allocates.
    if (collect && take_polygon(polygon, 6 * n + 2) != 0) return 0;
    StepOutline<Real> o;
    apply_point_values(s, 1, false);
    Edges<Real> e = bar_edges(s, ax, 1);
    if (e.l >= ax.amax) return 0;
    o.p = e.r;
    if (e.r > ax.amin) {
        e.l = std::max(e.l, ax.amin);
        e.r = std::min(e.r, ax.amax);
        o.frstp = false;
        pen(ax, e.l, Real{0}, pen_move, polygon, collect);
        pen(ax, e.l, b_at(s, ax, 1), pen_draw, polygon, collect);
        pen(ax, e.r, b_at(s, ax, 1), pen_draw, polygon, collect);
        o.p = e.r;
    }
    for (int i = 2; i <= n; ++i) {
        if (render_interrupted()) return 1;
        apply_point_values(s, i, false);
        e = bar_edges(s, ax, i);
        if (e.l >= ax.amax) {
            pen(ax, o.p, Real{0}, pen_draw, polygon, collect);
            break;
        }
        if (i == n && e.r <= ax.amin) return 0;
        if (e.r > ax.amin) step_across(ax, o, e, b_at(s, ax, i), polygon, collect);
        o.p = std::min(e.r, ax.amax);
        if (e.r <= ax.amin) o.p = e.r;
        if (i == n) pen(ax, o.p, Real{0}, pen_draw, polygon, collect);
    }
    if (collect && polygon.ifd > 0) fill_polygon(polygon, s.fill);
    return 0;
}

// ---- styles 2 and 4: bars one by one ----

PlotXY vertex(const PolygonBuffer& p, int k) {
    return {r4d(std::int64_t{p.ixpol} + k), r4d(std::int64_t{p.iypol} + k)};
}
void set_vertex(PolygonBuffer& p, int k, PlotXY v) {
    r4d(std::int64_t{p.ixpol} + k) = v.x;
    r4d(std::int64_t{p.iypol} + k) = v.y;
}

// Completes a clipped bar polygon after its third corner: the top edge beyond the box gets
// the box corner, otherwise the box's base corner goes first.
void complete_after_c(PolygonBuffer& p, int held_after_b, PlotXY beyond_top, PlotXY base_corner) {
    if (p.ifd != 2) return;
    if (held_after_b == 2) {
        set_vertex(p, 3, beyond_top);
    } else {
        set_vertex(p, 3, vertex(p, 2));
        set_vertex(p, 2, vertex(p, 1));
        set_vertex(p, 1, base_corner);
    }
    p.ifd = 3;
}

void fill_bar(const PolygonBuffer& p, const FillMode& fill) {
    if (fill.kind == FillKind::dots && fill.erase) {
        if (p.ifd < 3) return;
        PlotXY a = vertex(p, 1), c = vertex(p, 3);
        erase_rectangle(a.x, a.y, c.x, c.y, false);
        return;
    }
    fill_polygon(p, fill);
}

// One bar: corners A, B, C, D around the path base -> top -> top -> base.
template <typename Real>
void draw_bar(RenderState& s, const Axes<Real>& ax, int i, PolygonBuffer& polygon) {
    const Edges<Real> e = bar_edges(s, ax, i);
    const Real bi = b_at(s, ax, i);
    const FillMode fill = bar_fill(s.fill_code);
    const bool collect = fill.kind != FillKind::none;
    polygon.ifd = 0;
    pen(ax, e.l, Real{0}, pen_move, polygon, collect);
    pen(ax, e.l, bi, pen_draw, polygon, collect);
    const int held_after_b = polygon.ifd;
    pen(ax, e.r, bi, pen_draw, polygon, collect);
    if (!collect) {
        pen(ax, e.r, Real{0}, pen_draw, polygon, false);
        return;
    }
    if (!ax.swapped) {
        const PlotXY beyond = plot_of(ax, std::min(e.r, ax.amax), bi >= Real{0} ? ax.bmax : ax.bmin);
        complete_after_c(polygon, held_after_b, beyond, plot_of(ax, ax.amin, std::max(ax.bmin, Real{0})));
    } else {
        const PlotXY beyond = plot_of(ax, std::min(e.r, ax.amax), bi < Real{0} ? ax.bmin : ax.bmax);
        complete_after_c(polygon, held_after_b, beyond, plot_of(ax, ax.amin, std::max(ax.bmin, Real{0})));
    }
    pen(ax, e.r, Real{0}, pen_draw, polygon, true);
    if (polygon.ifd == 2) {
        const PlotXY first = vertex(polygon, 1), second = vertex(polygon, 2);
        const PlotXY base = plot_of(ax, ax.amin, std::max(ax.bmin, Real{0}));
        if (!ax.swapped) {
            set_vertex(polygon, 1, base);
            set_vertex(polygon, 2, {base.x, first.y});
        } else {
            set_vertex(polygon, 1, base);
            set_vertex(polygon, 2, {first.x, base.y});
        }
        set_vertex(polygon, 3, first);
        set_vertex(polygon, 4, second);
        polygon.ifd = 4;
    } else if (polygon.ifd == 3) {
        const PlotXY first = vertex(polygon, 1), third = vertex(polygon, 3);
        set_vertex(polygon, 4, ax.swapped ? PlotXY{first.x, third.y} : PlotXY{third.x, first.y});
        polygon.ifd = 4;
    }
    if (polygon.ifd >= 1 && (ax.swapped || bi != Real{0})) fill_bar(polygon, fill);
}

template <typename Real>
int draw_bars(RenderState& s, bool swapped) {
    const Axes<Real> ax = axes_of<Real>(s, swapped);
    const int n = s.curve->npt;
    PolygonBuffer polygon;
    // Room for every vertex a clipped bar can leave and its completion, taken once.
    if (take_polygon(polygon, 12) != 0) return 0;
    for (int i = 1; i <= n; ++i) {
        if (render_interrupted()) return 1;
        apply_point_values(s, i, true);
        if (n == 1) {
            pen(ax, a_at(s, ax, 1), Real{0}, pen_move, polygon, false);
            pen(ax, a_at(s, ax, 1), b_at(s, ax, 1), pen_draw, polygon, false);
            return 0;
        }
        draw_bar(s, ax, i, polygon);
    }
    return 0;
}

template <typename Real>
int draw_histogram_in(RenderState& s) {
    switch (s.histyp) {
        case 1: return draw_steps<Real>(s, false);
        case 2: return draw_bars<Real>(s, false);
        case 3: return draw_steps<Real>(s, true);
        default: return draw_bars<Real>(s, true);
    }
}

}  // namespace

int draw_histogram(RenderState& s) {
    return axes_far_from_zero() ? draw_histogram_in<double>(s) : draw_histogram_in<float>(s);
}
