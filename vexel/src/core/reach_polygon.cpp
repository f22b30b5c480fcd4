// Polygons against the page's reach: the test that a polygon lies within it, and the clipping
// of a polygon to it one side at a time.
#include "core/reach_polygon.h"

#include "core/device_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>

bool within_page_reach(const float* x, const float* y, int n) {
    const PageReach r = page_reach();
    if (!r.known) return true;
    for (int i = 0; i < n; ++i) {
        if (!(x[i] >= r.xlo && x[i] <= r.xhi && y[i] >= r.ylo && y[i] <= r.yhi)) return false;
    }
    return true;
}

void clip_to_page_reach(const float* x, const float* y, int n, std::vector<float>& xo, std::vector<float>& yo) {
    using Point = std::array<double, 2>;
    xo.clear();
    yo.clear();
    const PageReach r = page_reach();
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;  // no area to fill
        points.push_back({x[i], y[i]});
    }
    // One side of the rectangle at a time (Sutherland and Hodgman): the points on the inner
    // side, and where an edge crosses the side, the crossing.
    const auto clip_side = [&points](std::size_t axis, double bound, bool keep_above) {
        const auto inside = [&](const Point& q) { return keep_above ? q[axis] >= bound : q[axis] <= bound; };
        std::vector<Point> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[(i + points.size() - 1) % points.size()];
            const Point& b = points[i];
            if (inside(a) != inside(b)) {
                // Measured from the end nearer the side, which keeps the crossing exact
                // however far away the other end lies.
                const bool from_a = std::abs(bound - a[axis]) <= std::abs(bound - b[axis]);
                const Point& near = from_a ? a : b;
                const Point& far = from_a ? b : a;
                const double t = (bound - near[axis]) / (far[axis] - near[axis]);
                Point c{};
                c[axis] = bound;
                c[1 - axis] = near[1 - axis] + t * (far[1 - axis] - near[1 - axis]);
                kept.push_back(c);
            }
            if (inside(b)) kept.push_back(b);
        }
        points = std::move(kept);
    };
    if (r.known) {
        clip_side(0, r.xlo, true);
        clip_side(0, r.xhi, false);
        clip_side(1, r.ylo, true);
        clip_side(1, r.yhi, false);
    }
    for (const Point& q : points) {
        xo.push_back(static_cast<float>(q[0]));
        yo.push_back(static_cast<float>(q[1]));
    }
}
