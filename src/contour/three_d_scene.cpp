// The 3DPLOT scene: nice limits of the three axes, the box frame and its labels, the
// rotations of the current view, the perspective projection onto the page and the drawing
// of one picture (see three_d_scene.h for the work arrays).
#include "contour/three_d_scene.h"

#include <cfloat>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/symbols.h"
#include "platform/interrupt.h"
#include "devices/page.h"
#include "graph/scalers.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Builds, turns and draws a point cloud with its box frame and six axis labels. three_d_build must
// come first: it sets limits, label texts, default view values and array sizes, and reserves the
// work arrays. three_d_rebuild then fills and centres those arrays and applies the starting
// angles. Turns rotate the arrays in place, so they add up until the next rebuild. three_d_draw
// only reads the scene, projecting each position onto the page, so it can be repeated after each
// turn, zoom or size change.
constexpr std::string_view routine = "3DPLOT";
// More tick intervals than scale1d ever gives for five; a bound on the frame's arrays.
constexpr int max_tick_intervals = 1000;

// The scene holds pool addresses, and a view is made from them at each use. The span checks
// nothing, so count must not exceed what was reserved at that address.
std::span<double> doubles(std::int32_t address, int count) {
    return {r8_ptr(address), static_cast<std::size_t>(count)};
}
std::span<std::int32_t> ints(std::int32_t address, int count) {
    return {i4_ptr(address), static_cast<std::size_t>(count)};
}

bool finite_all(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Nice limits for about five intervals, then the box 10 % wider at each end.
int scale_axis(ThreeDAxis& a, std::string_view name) {
    double lo = a.min;
    double hi = a.max;
    double nice_lo = lo;
    double nice_hi = hi;
    double inc = 0.0;
    scale1d(lo, hi, 5, nice_lo, nice_hi, inc);
    int nl = 0;
    // The tests run in order: a positive increment comes before the division, finite values before
    // the conversion. Adding 0.5 makes a quotient of 4.9999999 count as 5 intervals. The upper
    // bound on nl also bounds nxyz, which is computed from the three counts.
    const bool scaled = inc > 0.0 && finite_all({nice_lo, nice_hi, inc}) &&
                        checked_int((nice_hi - nice_lo) / inc + 0.5, nl) == 0 && nl >= 0 &&
                        nl <= max_tick_intervals;
    const double widen = 0.1 * (nice_hi - nice_lo);
    // The range can overflow although both limits are finite: -1e308 to 1e308 gives an infinite
    // width, which is refused here.
    if (!scaled || !finite_all({widen, nice_lo - widen, nice_hi + widen})) {
        error_message(routine, "the " + std::string(name) + " values span too wide a range to draw");
        return 1;
    }
    // From here min and max are the nice limits, no longer the data extremes; a refused axis keeps
    // its extremes. Limits 0 and 10 give a box from -1 to 11 with centre 5.
    a.min = nice_lo;
    a.max = nice_hi;
    a.inc = inc;
    a.nl = nl;
    a.mn = a.min - widen;
    a.mx = a.max + widen;
    a.c = (a.mn + a.mx) / 2.0;
    return 0;
}

// Needs at least one point, since element 0 seeds all the extremes. It also relies on finite
// coordinates: a NaN in element 0 would stay, because every comparison with it is false.
void scan_extremes(ThreeDScene& s) {
    const auto x = doubles(s.x, s.npt);
    const auto y = doubles(s.y, s.npt);
    const auto z = doubles(s.z, s.npt);
    s.ax.min = s.ax.max = x[0];
    s.ay.min = s.ay.max = y[0];
    s.az.min = s.az.max = z[0];
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i] < s.ax.min) s.ax.min = x[i];
        if (x[i] > s.ax.max) s.ax.max = x[i];
        if (y[i] < s.ay.min) s.ay.min = y[i];
        if (y[i] > s.ay.max) s.ay.max = y[i];
        if (z[i] < s.az.min) s.az.min = z[i];
        if (z[i] > s.az.max) s.az.max = z[i];
    }
}

// nxyz must be set before this call. A failure part way leaves the earlier arrays reserved; the
// command's ScreenOnly object releases them when it ends.
int take_work_arrays(ThreeDScene& s) {
    for (std::int32_t* a : {&s.px, &s.py, &s.pz})
        if (get_temp_space(*a, s.npt, 8) != 0) return 1;
    for (std::int32_t* a : {&s.fx, &s.fy, &s.fz})
        if (get_temp_space(*a, s.nxyz, 8) != 0) return 1;
    if (get_temp_space(s.fpen, s.nxyz, 4) != 0) return 1;
    for (std::int32_t* a : {&s.lx, &s.ly, &s.lz})
        if (get_temp_space(*a, 6, 8) != 0) return 1;
    return 0;
}

// The frame as a list of segments, each a move and a draw.
class FrameWriter {
public:
    explicit FrameWriter(ThreeDScene& s)
        : x_(doubles(s.fx, s.nxyz)), y_(doubles(s.fy, s.nxyz)), z_(doubles(s.fz, s.nxyz)),
          pen_(ints(s.fpen, s.nxyz)) {}
    void segment(double x1, double y1, double z1, double x2, double y2, double z2) {
        put(x1, y1, z1, 3);
        put(x2, y2, z2, 2);
    }

private:
    void put(double x, double y, double z, std::int32_t pen) {
        if (k_ >= x_.size()) return;  // the count of nxyz covers every segment
        x_[k_] = x;
        y_[k_] = y;
        z_[k_] = z;
        pen_[k_] = pen;
        ++k_;
    }
    std::span<double> x_, y_, z_;
    std::span<std::int32_t> pen_;
    std::size_t k_ = 0;
};

void fill_frame(ThreeDScene& s) {
    const ThreeDAxis& ax = s.ax;
    const ThreeDAxis& ay = s.ay;
    const ThreeDAxis& az = s.az;
    // Ticks stick out of the box by 5 % of its width: a box from -1 to 11 gives 0.6, so z and y
    // ticks run from x = -1.6 to -1. Only the x ticks point along y and use ey.
    const double ex = 0.05 * (ax.mx - ax.mn);
    const double ey = 0.05 * (ay.mx - ay.mn);
    FrameWriter f(s);
    f.segment(ax.mn, ay.mn, az.mx, ax.mn, ay.mn, az.mn);
    // Both end ticks are included, hence nl + 1 of them. Each position is computed from the limit
    // rather than from the previous tick, so rounding errors do not build up.
    for (int k = 0; k <= az.nl; ++k) {
        const double zk = az.max - k * az.inc;
        f.segment(ax.mn - ex, ay.mn, zk, ax.mn, ay.mn, zk);
    }
    f.segment(ax.mn, ay.mn, az.mn, ax.mn, ay.mx, az.mn);
    for (int k = 0; k <= ay.nl; ++k) {
        const double yk = ay.min + k * ay.inc;
        f.segment(ax.mn - ex, yk, az.mn, ax.mn, yk, az.mn);
    }
    f.segment(ax.mn, ay.mx, az.mn, ax.mx, ay.mx, az.mn);
    for (int k = 0; k <= ax.nl; ++k) {
        const double xk = ax.min + k * ax.inc;
        f.segment(xk, ay.mx + ey, az.mn, xk, ay.mx, az.mn);
    }
}

void fill_anchors(ThreeDScene& s) {
    const ThreeDAxis& ax = s.ax;
    const ThreeDAxis& ay = s.ay;
    const ThreeDAxis& az = s.az;
    const double ex = 0.05 * (ax.mx - ax.mn);
    const double ey = 0.05 * (ay.mx - ay.mn);
    // The order must match the limits array in three_d_build, which supplies the texts, and
    // draw_labels, which treats the first four entries differently from the last two.
    const std::array<std::array<double, 3>, 6> anchors{{
        {ax.mn - ex, ay.mn, az.max},
        {ax.mn - ex, ay.mn, az.min},
        {ax.mn - ex, ay.min, az.mn},
        {ax.mn - ex, ay.max, az.mn},
        {ax.min, ay.mx + ey, az.mn},
        {ax.max, ay.mx + ey, az.mn},
    }};
    const auto x = doubles(s.lx, 6);
    const auto y = doubles(s.ly, 6);
    const auto z = doubles(s.lz, 6);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        x[i] = anchors[i][0];
        y[i] = anchors[i][1];
        z[i] = anchors[i][2];
    }
}

void subtract(std::span<double> v, double centre) {
    for (double& e : v) e -= centre;
}

// Moves the box centre to the origin, so that later turns pivot about it. The points are copied
// and the data vectors stay untouched, but frame and anchors are shifted in place: they must be
// freshly filled first, or the centre would be subtracted twice.
void centre_all(ThreeDScene& s) {
    const auto x = doubles(s.x, s.npt);
    const auto y = doubles(s.y, s.npt);
    const auto z = doubles(s.z, s.npt);
    const auto px = doubles(s.px, s.npt);
    const auto py = doubles(s.py, s.npt);
    const auto pz = doubles(s.pz, s.npt);
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = x[i] - s.ax.c;
        py[i] = y[i] - s.ay.c;
        pz[i] = z[i] - s.az.c;
    }
    subtract(doubles(s.fx, s.nxyz), s.ax.c);
    subtract(doubles(s.fy, s.nxyz), s.ay.c);
    subtract(doubles(s.fz, s.nxyz), s.az.c);
    subtract(doubles(s.lx, 6), s.ax.c);
    subtract(doubles(s.ly, 6), s.ay.c);
    subtract(doubles(s.lz, 6), s.az.c);
}

// a' = a cos + b sin, b' = b cos - a sin, for every pair of one set.
void turn_pairs(std::span<double> a, std::span<double> b, double cs, double sn) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both old values are saved because the second formula still needs a[i] after it is
        // overwritten.
        const double ai = a[i];
        const double bi = b[i];
        a[i] = bi * sn + ai * cs;
        b[i] = bi * cs - ai * sn;
    }
}

// ---- drawing

struct PagePoint {
    float x = 0.0f, y = 0.0f;
    bool shown = false;  // in front of the eye and on a finite page position
};

// Tested before narrowing, because converting a double beyond the float range is undefined. NaN
// fails the comparison and is refused too.
bool fits_float(double v) { return std::fabs(v) <= static_cast<double>(FLT_MAX); }

PagePoint project(const ThreeDScene& s, double x, double y, double z) {
    // The eye sits at z = -de and looks towards growing z. The negated test below drops points at
    // or behind the eye and also a NaN depth, before anything is divided by it.
    const double depth = z + s.de;
    if (!(depth > 0.0)) return {};
    const double u = x * s.par / depth;
    const double v = y * s.par / depth;
    const HardcopyRange& r = hardcopyrange;
    const double two_s = 2.0 * s.s;
    // Maps u from -s..s onto the page range: u = -s gives the minimum, 0 the middle, s the
    // maximum. With x = 10, depth 100 and par 7.5, u is 0.75; for s = 2 and a range of 0 to 10
    // that is (7.5 + 20) / 4 = 6.875. Values beyond s are not clipped here.
    const double px = ((double{r.xmaxhp} - r.xminhp) * u + (double{r.xminhp} + r.xmaxhp) * s.s) / two_s;
    const double py = ((double{r.ymaxhp} - r.yminhp) * v + (double{r.yminhp} + r.ymaxhp) * s.s) / two_s;
    if (!fits_float(px) || !fits_float(py)) return {};
    return {static_cast<float>(px), static_cast<float>(py), true};
}

// The pen of a line that may be broken by a point that was not shown: a draw after it
// becomes a move, so no stroke leaves a hidden point.
class Pen {
public:
    void skip() { broken_ = true; }
    // With codes 3, 2, 2, 2 and the third point hidden, the calls made are 3, 2 and then 3 at the
    // fourth point.
    void to(const PagePoint& p, int code) {
        if (broken_ && (code == 2 || code == 4)) code = 3;
        plot_r(p.x, p.y, code);
        broken_ = false;
    }
    void marker(const PagePoint& p, float size, int n) {
        if (std::isfinite(size)) vexel_symbol(p.x, p.y, size, 1.0f, 0.0f, 5, n);
        broken_ = false;
    }

private:
    bool broken_ = false;
};

// Colours go through an integer, so 2.7 selects 2 and huge values saturate before becoming a
// float.
void set_colour(double c) { (void)setnam("COLOUR", static_cast<float>(saturated_int(c))); }

// Point i: a marker for a negative pen value, else a pen code. Pen codes 2, 3, 4 and 20
// pass (2 at the first point moves); every other value moves, so that no point of the
// cloud can start a page, flush or end the plot in the middle of the picture.
void draw_point(const ThreeDScene& s, Pen& pen, int i, bool first) {
    const std::size_t k = static_cast<std::size_t>(i);
    const PagePoint at = project(s, r8_ptr(s.px)[k], r8_ptr(s.py)[k], r8_ptr(s.pz)[k]);
    if (!at.shown) {
        pen.skip();
        return;
    }
    const int value = saturated_int(r8_ptr(s.p)[k]);
    if (value < 0) {
        // A pen value of -5 draws symbol 5. INT_MIN has no positive counterpart in an int, so it
        // is replaced by INT_MAX instead of being negated.
        pen.marker(at, s.size, value == INT_MIN ? INT_MAX : -value);
        return;
    }
    int code = 3;
    if (value == 3 || value == 4 || value == 20 || (value == 2 && !first)) code = value;
    pen.to(at, code);
}

void draw_points(const ThreeDScene& s) {
    const double* c = r8_ptr(s.c);
    Pen pen;
    set_colour(c[0]);
    draw_point(s, pen, 0, true);
    for (int i = 1; i < s.npt - 1; ++i) {
        if (i % 65536 == 0 && ctrlc.ctrlc_called != 0) return;
        draw_point(s, pen, i, false);
        // The colour is set after the point, so c[i] applies to the stroke arriving at point i +
        // 1. With four points, c[0] serves points 0 and 1, c[1] point 2 and c[2] point 3; this is
        // why npt - 1 colours are enough.
        set_colour(c[i]);
    }
    draw_point(s, pen, s.npt - 1, false);
}

void draw_frame(const ThreeDScene& s) {
    const auto x = doubles(s.fx, s.nxyz);
    const auto y = doubles(s.fy, s.nxyz);
    const auto z = doubles(s.fz, s.nxyz);
    const auto code = ints(s.fpen, s.nxyz);
    Pen pen;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const PagePoint at = project(s, x[k], y[k], z[k]);
        // If the starting end of a segment is hidden, its draw turns into a move and the whole
        // segment disappears.
        if (at.shown) pen.to(at, code[k]);
        else pen.skip();
    }
}

void draw_labels(const ThreeDScene& s) {
    if (!std::isfinite(s.h)) return;
    const auto x = doubles(s.lx, 6);
    const auto y = doubles(s.ly, 6);
    const auto z = doubles(s.lz, 6);
    for (std::size_t i = 0; i < 6; ++i) {
        const PagePoint at = project(s, x[i], y[i], z[i]);
        if (!at.shown) continue;
        // Labels of the z and y axes end just left of their tick, as fl is 1.1 times the text
        // length; x axis labels start half a page unit to the right of theirs.
        const float left = i < 4 ? at.x - s.fl[i] : at.x + 0.5f;
        const float bottom = at.y - s.h / 2.0f;
        if (!std::isfinite(left) || !std::isfinite(bottom)) continue;
        const std::string& text = s.sout[i];
        (void)psym(left, bottom, s.h, text, 0.0f, saturated_narrow<int>(text.size()));
    }
}

}  // namespace

int three_d_build(ThreeDScene& s) {
    scan_extremes(s);
    if (scale_axis(s.ax, "x") != 0 || scale_axis(s.ay, "y") != 0 || scale_axis(s.az, "z") != 0) return 1;
    // Taken after scaling, so the labels show the nice limits and not the data extremes.
    const std::array<double, 6> limits{s.az.max, s.az.min, s.ay.min, s.ay.max, s.ax.min, s.ax.max};
    for (std::size_t i = 0; i < limits.size(); ++i) s.sout[i] = real8_to_char(limits[i], false);
    s.h = getnam("XNUMSZ");
    three_d_label_offsets(s);
    s.de = 100.0;
    s.ds = 15.0;
    s.s = 2.0;
    s.par = s.ds / s.s;
    s.ainc = 5.0;
    s.xangl = 90.0;
    s.yangl = 30.0;
    // Three edges plus nl + 1 ticks per axis, at two entries per segment. With 5 intervals on each
    // axis that is 21 segments, or 42 entries. Any segment added to fill_frame must be counted
    // here, or the writer drops the last ones.
    s.nxyz = 2 * (s.ax.nl + s.ay.nl + s.az.nl) + 12;
    return take_work_arrays(s);
}

// Must run again whenever h or a label text changes, since fl is measured at the current height.
void three_d_label_offsets(ThreeDScene& s) {
    for (std::size_t i = 0; i < s.sout.size(); ++i)
        s.fl[i] = 1.1f * psmlen(s.sout[i], saturated_narrow<int>(s.sout[i].size()), s.h);
}

void three_d_rebuild(ThreeDScene& s) {
    fill_anchors(s);
    fill_frame(s);
    centre_all(s);
    // ds is not reset here, so a zoom survives the rebuild while the accumulated turns are lost.
    s.par = s.ds / s.s;
    // The order matters, as rotations do not commute. The 90 degrees set by three_d_build bring
    // data z onto page Y and data y onto -Z, so larger y lies nearer the eye; the second turn then
    // swings the box about its upright axis.
    three_d_turn_horizontal(s, s.xangl);
    three_d_turn_vertical(s, s.yangl);
}

// Y stays unchanged. A turn of 90 degrees takes X = 1, Z = 0 to X = 0, Z = 1. Points, frame and
// anchors must all get the same turn, or the cloud would leave its box.
void three_d_turn_vertical(ThreeDScene& s, double degrees) {
    const double cs = cosd(degrees);
    const double sn = sind(degrees);
    // X' = X cos - Z sin, Z' = Z cos + X sin: the pair (Z, X) turned the other way round.
    turn_pairs(doubles(s.pz, s.npt), doubles(s.px, s.npt), cs, sn);
    turn_pairs(doubles(s.fz, s.nxyz), doubles(s.fx, s.nxyz), cs, sn);
    turn_pairs(doubles(s.lz, 6), doubles(s.lx, 6), cs, sn);
}

void three_d_turn_horizontal(ThreeDScene& s, double degrees) {
    const double cs = cosd(degrees);
    const double sn = sind(degrees);
    // Y' = Z sin + Y cos, Z' = Z cos - Y sin.
    turn_pairs(doubles(s.py, s.npt), doubles(s.pz, s.npt), cs, sn);
    turn_pairs(doubles(s.fy, s.nxyz), doubles(s.fz, s.nxyz), cs, sn);
    turn_pairs(doubles(s.ly, 6), doubles(s.lz, 6), cs, sn);
}

// Leaves COLOUR at 1 after the frame and labels; the next picture sets it again from c[0]. Without
// flush the caller has to flush later, as full_turn does once after its last picture.
void three_d_draw(const ThreeDScene& s, bool flush) {
    (void)clear_plot();
    draw_points(s);
    (void)setnam("COLOUR", 1.0f);
    draw_frame(s);
    draw_labels(s);
    if (flush) flush_plot();
}
