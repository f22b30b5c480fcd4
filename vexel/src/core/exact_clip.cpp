// The exact clipping of a segment to a rectangle: the parts inside found by the order of the
// segment's crossings with the rectangle's sides along it, each order the exact sign of a sum
// of products of 8-byte reals (held as an expansion of non-overlapping 8-byte reals), and
// the crossings placed from such sums rounded once.
#include "core/exact_clip.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <initializer_list>

namespace {

// a + b = s + e exactly.
void two_sum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    e = (a - (s - bv)) + (b - bv);
}

// A sum of 8-byte reals held exactly: components that do not overlap, smallest first.
class Expansion {
public:
    void add(double b) {
        double q = b;
        int kept = 0;
        for (int i = 0; i < n_; ++i) {
            double s = 0, e = 0;
            two_sum(q, c_[static_cast<std::size_t>(i)], s, e);
            q = s;
            if (e != 0.0) c_[static_cast<std::size_t>(kept++)] = e;
        }
        assert(kept < static_cast<int>(c_.size()));
        if (q != 0.0 || kept == 0) c_[static_cast<std::size_t>(kept++)] = q;
        n_ = kept;
    }
    // a b exactly: the rounded product and what its rounding left out.
    void add_product(double a, double b) {
        const double p = a * b;
        add(std::fma(a, b, -p));
        add(p);
    }
    [[nodiscard]] int sign() const {
        const double top = c_[static_cast<std::size_t>(n_ - 1)];
        return (top > 0.0) - (top < 0.0);
    }
    // The sum, rounded within a few units of its last place.
    [[nodiscard]] double value() const {
        double s = 0.0;
        for (int i = 0; i < n_; ++i) s += c_[static_cast<std::size_t>(i)];
        return s;
    }

private:
    std::array<double, 16> c_{};
    int n_ = 0;
};

Expansion sum_of_products(std::initializer_list<std::array<double, 2>> products) {
    Expansion e;
    for (const auto& [a, b] : products) e.add_product(a, b);
    return e;
}

int sign_of(double v) { return (v > 0.0) - (v < 0.0); }

// The segment from p to q with the signs of its direction.
struct Segment {
    double px, py, qx, qy;
    int sx, sy;
};

// Which side of the segment's line the point c lies on: the sign of
// (qx - px)(cy - py) - (qy - py)(cx - px), positive to the left.
int side_of(const Segment& s, double cx, double cy) {
    return sum_of_products({{s.qx, cy}, {-s.qx, s.py}, {-s.px, cy}, {-s.qy, cx}, {s.qy, s.px}, {s.py, cx}}).sign();
}

// A place along the segment: its start, its end, or where it meets the line x = at or y = at.
struct Event {
    enum Kind { start, end, x_line, y_line } kind;
    double at = 0.0;
};

// The sign of (place of e) - (place of the start or the end): where e is a line.
int beyond(const Segment& s, const Event& e, bool from_end) {
    if (e.kind == Event::x_line) return sign_of(e.at - (from_end ? s.qx : s.px)) * s.sx;
    return sign_of(e.at - (from_end ? s.qy : s.py)) * s.sy;
}

// The sign of (place of a) - (place of b) along the segment, exactly.
int order(const Segment& s, const Event& a, const Event& b) {
    const bool a_line = a.kind == Event::x_line || a.kind == Event::y_line;
    const bool b_line = b.kind == Event::x_line || b.kind == Event::y_line;
    if (!a_line && !b_line) return a.kind == b.kind ? 0 : a.kind == Event::start ? -1 : 1;
    if (!a_line) return -beyond(s, b, a.kind == Event::end);
    if (!b_line) return beyond(s, a, b.kind == Event::end);
    if (a.kind == b.kind) return sign_of(a.at - b.at) * (a.kind == Event::x_line ? s.sx : s.sy);
    // At x = a and y = b: the crossing of x = a comes first when the corner lies on the
    // side of the line that the direction makes it.
    const Event& xe = a.kind == Event::x_line ? a : b;
    const Event& ye = a.kind == Event::x_line ? b : a;
    const int x_minus_y = -s.sx * s.sy * side_of(s, xe.at, ye.at);
    return a.kind == Event::x_line ? x_minus_y : -x_minus_y;
}

// The point of the segment on the line x = a (y = a when along_y), within lo..hi across it.
std::array<double, 2> point_on_line(const Segment& s, double a, bool along_y, double lo, double hi) {
    // On x = a: y (qx - px) = py qx + a qy - a py - px qy.
    const double p1 = along_y ? s.py : s.px, p2 = along_y ? s.px : s.py;
    const double q1 = along_y ? s.qy : s.qx, q2 = along_y ? s.qx : s.qy;
    const double across = sum_of_products({{p2, q1}, {a, q2}, {-a, p2}, {-p1, q2}}).value() / (q1 - p1);
    const double c = std::clamp(across, lo, hi);
    return along_y ? std::array<double, 2>{c, a} : std::array<double, 2>{a, c};
}

struct Rectangle {
    double xl, xh, yl, yh;
};

// Where an event lies; a crossing found at a corner is the corner itself.
std::array<double, 2> place(const Segment& s, const Rectangle& r, const Event& e, const Event* tied) {
    if (e.kind == Event::start) return {s.px, s.py};
    if (e.kind == Event::end) return {s.qx, s.qy};
    if (tied != nullptr) return e.kind == Event::x_line ? std::array{e.at, tied->at} : std::array{tied->at, e.at};
    if (e.kind == Event::x_line) return point_on_line(s, e.at, false, r.yl, r.yh);
    return point_on_line(s, e.at, true, r.xl, r.xh);
}

// The latest (entering) or earliest (leaving) of the places where the segment may enter or
// leave, with the crossing of the other axis that falls on the same place, if any.
struct Chosen {
    Event event;
    const Event* tied = nullptr;
};

Chosen choose(const Segment& s, const Event& bound, const Event* x, const Event* y, bool latest) {
    Chosen c{bound};
    const int want = latest ? 1 : -1;
    for (const Event* e : {x, y}) {
        if (e == nullptr) continue;
        const int o = order(s, *e, c.event);
        if (o == want) c = {*e};
        else if (o == 0 && c.event.kind != Event::start && c.event.kind != Event::end) c.tied = e;
    }
    return c;
}

ExactClip clip_scaled(const Segment& s, const Rectangle& r, bool start_out, bool end_out) {
    const Event x_in{Event::x_line, s.sx > 0 ? r.xl : r.xh}, x_out{Event::x_line, s.sx > 0 ? r.xh : r.xl};
    const Event y_in{Event::y_line, s.sy > 0 ? r.yl : r.yh}, y_out{Event::y_line, s.sy > 0 ? r.yh : r.yl};
    const Chosen enter = choose(s, {Event::start}, s.sx != 0 ? &x_in : nullptr, s.sy != 0 ? &y_in : nullptr, true);
    const Chosen leave = choose(s, {Event::end}, s.sx != 0 ? &x_out : nullptr, s.sy != 0 ? &y_out : nullptr, false);
    ExactClip c;
    if (order(s, enter.event, leave.event) > 0) return c;
    const std::array<double, 2> a = place(s, r, enter.event, enter.tied);
    const std::array<double, 2> b = place(s, r, leave.event, leave.tied);
    if (!start_out) {
        c.ndraw = 1;
        c.x[0] = b[0];
        c.y[0] = b[1];
        return c;
    }
    c.ndraw = 2;
    c.x = {a[0], end_out ? b[0] : s.qx};
    c.y = {a[1], end_out ? b[1] : s.qy};
    return c;
}

}  // namespace

ExactClip clip_exactly(double xp, double yp, double x, double y, double xmin, double xmax, double ymin, double ymax) {
    ExactClip c;
    double largest = 0.0;
    for (const double v : {xp, yp, x, y, xmin, xmax, ymin, ymax}) {
        if (!std::isfinite(v)) return c;
        largest = std::max(largest, std::abs(v));
    }
    Rectangle r{std::min(xmin, xmax), std::max(xmin, xmax), std::min(ymin, ymax), std::max(ymin, ymax)};
    const auto outside = [&r](double px, double py) { return px < r.xl || px > r.xh || py < r.yl || py > r.yh; };
    const bool start_out = outside(xp, yp), end_out = outside(x, y);
    if (!start_out && !end_out) {
        c.ndraw = 1;
        c.x[0] = x;
        c.y[0] = y;
        return c;
    }
    if ((xp < r.xl && x < r.xl) || (yp < r.yl && y < r.yl) || (xp > r.xh && x > r.xh) || (yp > r.yh && y > r.yh))
        return c;
    // Products of two coordinates must neither overflow nor lose bits below the smallest
    // 8-byte reals: the coordinates are scaled by a power of two (exactly) into a safe range.
    const int power = largest > 0.0 ? std::ilogb(largest) : 0;
    const int shift = power > 400 || power < -400 ? -power : 0;
    const auto scaled = [shift](double v) { return std::ldexp(v, shift); };
    const Segment s{scaled(xp), scaled(yp), scaled(x), scaled(y), sign_of(x - xp), sign_of(y - yp)};
    r = {scaled(r.xl), scaled(r.xh), scaled(r.yl), scaled(r.yh)};
    c = clip_scaled(s, r, start_out, end_out);
    for (std::size_t i = 0; i < 2; ++i) {
        c.x[i] = std::ldexp(c.x[i], -shift);
        c.y[i] = std::ldexp(c.y[i], -shift);
    }
    return c;
}

bool clip_may_stray(double xp, double yp, double x, double y, double xmin, double xmax, double ymin, double ymax) {
    double size = std::abs(xmax - xmin) + std::abs(ymax - ymin);
    if (size == 0.0) size = 1.0;
    const double length = std::abs(x - xp) + std::abs(y - yp);
    return !(length <= 16.0 * size);
}

bool clip_agrees(const ExactClip& exact, int ndraw, const std::array<float, 2>& xd, const std::array<float, 2>& yd,
                 double x0, double y0, double xmin, double xmax, double ymin, double ymax) {
    if (ndraw != exact.ndraw) return false;
    const double place = std::max({std::abs(xmin), std::abs(xmax), std::abs(ymin), std::abs(ymax)});
    const double tolerance = std::ldexp(std::abs(xmax - xmin) + std::abs(ymax - ymin) + place, -14);
    for (std::size_t i = 0; i < static_cast<std::size_t>(ndraw); ++i) {
        if (!(std::abs(xd[i] + x0 - exact.x[i]) <= tolerance && std::abs(yd[i] + y0 - exact.y[i]) <= tolerance))
            return false;
    }
    return true;
}
