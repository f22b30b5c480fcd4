// ellfit and its principal-axis line lqline.
#include "draw/ellipse_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "numeric/data_reduction.h"
#include "platform/int_conv.h"

// One pass gathers raw sums, and both fits work from these alone. ellfit uses the orthogonal form,
// taking the centroid and the unit normal (a, b) from it.
FittedLine lqline(std::span<const double> x, std::span<const double> y, bool orthogonal) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    const double dn = static_cast<double>(n);
    FittedLine l;
    // Must come before the divisions by dn; an empty input returns all zeros.
    if (n == 0) return l;
    l.xcm = sx / dn;
    l.ycm = sy / dn;
    if (!orthogonal) {
        const double den = dn * sxx - sx * sx;
        l.a = den != 0.0 ? (dn * sxy - sx * sy) / den : 0.0;
        l.b = (sy - l.a * sx) / dn;
        return l;
    }
    // d and e are n squared times the difference of the x and y variances and the covariance. If
    // both vanish, no direction is preferred and the horizontal line is taken.
    const double d = dn * sxx - dn * syy - sx * sx + sy * sy;
    const double e = dn * sxy - sx * sy;
    if (std::fabs(d) < 1e-6 && std::fabs(e) < 1e-6) {
        l.a = 0.0;
        l.b = 1.0;
    } else {
        const double f = e * e / (d * d + 4.0 * e * e);
        // big_a is the square of a. The sign picks the root whose normal crosses the wider spread:
        // (0,0), (1,1), (2,2) give d = 0, e = 6, f = 0.25, big_a = 0.5, so a = 0.707 and b =
        // -0.707.
        const double s = d > 0.0 ? -1.0 : 1.0;
        const double big_a = (1.0 + s * std::sqrt(std::fmax(0.0, 1.0 - 4.0 * f))) / 2.0;
        l.a = std::sqrt(big_a);
        l.b = 1.0;
        if (l.a > 1e-6) {
            l.b = std::sqrt(std::fmax(0.0, 1.0 - big_a));
            if (e > 0.0) l.b = -l.b;
            if (std::fabs(d) > 1e-6) l.b = (2.0 * big_a - 1.0) * e / (l.a * d);
        }
    }
    l.c = -(l.a * sx + l.b * sy) / dn;
    return l;
}

int ellfit(std::span<const double> x, std::span<const double> y, double frac, FittedEllipse& e) {
    const std::size_t n = std::min(x.size(), y.size());
    int count = 0;
    if (n < 2 || checked_narrow(n, count) != 0) return 1;
    const FittedLine l = lqline(x.first(n), y.first(n), true);
    e.xcentr = l.xcm;
    e.ycentr = l.ycm;
    // The line runs along (-b, a), so the example above gives 45 degrees. A zero a would give 180
    // degrees, hence the separate case.
    const double theta = l.a == 0.0 ? 0.0 : std::atan2(l.a, -l.b);
    e.angle = theta * 180.0 / 3.14159265;
    std::vector<double> along, across, radius;
    try {
        along.resize(n);
        across.resize(n);
        radius.resize(n);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    const double c = std::cos(theta), s = std::sin(theta);
    double sa = 0, sc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double xp = x[i] - e.xcentr, yp = y[i] - e.ycentr;
        along[i] = xp * c + yp * s;
        across[i] = yp * c - xp * s;
        sa += along[i] * along[i];
        sc += across[i] * across[i];
    }
    const double dn = static_cast<double>(n);
    sa /= dn;
    sc /= dn;
    // Coincident points make both sums zero and also end here, before the division by sa. The
    // centre and angle in e are already set by then.
    if (sa <= 1e-30 * sc) return 1;
    // Points on one straight line leave only rounding noise across the axis: no usable
    // spread across it either.
    if (sc <= 1e-30 * sa) return 1;
    const double r = std::sqrt(sc / sa);
    const double r2 = r * r;
    for (std::size_t i = 0; i < n; ++i) {
        const double q = across[i] * across[i];
        if (q * 1e-30 >= r2) return 1;
        // Stretching the across offset by 1/r turns the ellipse into a circle, so this is the
        // first-axis radius of the ellipse through the point.
        radius[i] = std::sqrt(along[i] * along[i] + q / r2);
    }
    numeric::ssort8(radius.data(), nullptr, count, 1);
    // The k-th smallest radius, k = N frac rounded half up (kept within 1..N).
    const int k = std::clamp(saturated_int(dn * frac + 0.5), 1, count);
    // With n = 5 and frac = 0.5, k is 3 and the third smallest radius, index 2, is used.
    e.a = radius[static_cast<std::size_t>(k - 1)];
    e.b = e.a * r;
    return 0;
}
