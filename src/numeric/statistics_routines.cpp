// The median and the linear correlation test of STATISTICS, and the two
// point-in-region tests (BIN2D\MATRIX, POLYGON and the PICK counts). They print nothing;
// the callers report.
#include "numeric/data_reduction.h"

#include "mathlib/mathlib.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace numeric {

namespace {

// Values a pass over the data takes between two reads of the interrupt flag.
constexpr std::size_t pass_block = std::size_t{1} << 16;
// Ranges this small are finished by the library's selection: bounded work, no poll needed.
constexpr std::size_t small_range = 4096;

enum class Copy { done, nan, interrupted };

// Runs body(first, end) over [0, n) a stretch of values at a time, reading the interrupt flag
// before each; false when interrupted.
template <typename Body>
bool in_stretches(std::size_t n, Body&& body) {
    return in_interruptible_stretches(static_cast<std::int64_t>(n), 1, [&](std::int64_t first, std::int64_t end) {
        body(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
    });
}

// Copies x[0..n) to `to`, stopping at the first stretch that holds a NaN.
Copy copy_unless_nan(const double* x, std::size_t n, double* to) {
    for (std::size_t first = 0; first < n; first += pass_block) {
        if (interrupt_pending()) return Copy::interrupted;
        const std::size_t end = std::min(n, first + pass_block);
        int nan = 0;
        for (std::size_t i = first; i < end; ++i) {
            to[i] = x[i];
            nan |= x[i] != x[i] ? 1 : 0;
        }
        if (nan != 0) return Copy::nan;
    }
    return Copy::done;
}

// Moves the values of a[0..m) below p (or, with `equal_too`, not above p) to the front and
// sets `split` to their count; false when interrupted, with a[] a permutation of itself.
// Without branches: each value is swapped into the front, which grows only when it belongs
// there, so the time does not depend on the order of the data.
template <bool equal_too>
bool move_below(double* a, std::size_t m, double p, std::size_t& split) {
    std::size_t j = 0;
    const bool done = in_stretches(m, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const double v = a[i];
            a[i] = a[j];
            a[j] = v;
            j += (equal_too ? v <= p : v < p) ? 1 : 0;
        }
    });
    if (!done) return false;
    split = j;
    return true;
}

// A step of a fixed pseudo-random sequence (xorshift).
std::uint64_t next_random(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

struct Pivot {
    double value = 0.0;
    bool tied = false;  // the sample holds the value more than once
};

// A value of a[0..m) a little beyond rank t, on the side that leaves rank t in the smaller
// part: from a sample with one value from each stretch of the range, at a place drawn from a
// fixed pseudo-random sequence, so that no order of the data (sorted, organ-pipe, periodic)
// can steer it. The margin is three standard deviations of the sample's rank.
Pivot sampled_pivot(const double* a, std::size_t m, std::size_t t, std::vector<double>& sample,
                    std::uint64_t& state) {
    const auto s = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(m))), 64, 4096);
    sample.resize(s);
    for (std::size_t i = 0; i < s; ++i) {
        const std::size_t first = i * m / s;
        const std::size_t width = (i + 1) * m / s - first;
        sample[i] = a[first + next_random(state) % width];
    }
    const double fraction = (static_cast<double>(t) + 0.5) / static_cast<double>(m);
    const double margin = 3.0 * std::sqrt(fraction * (1.0 - fraction) * static_cast<double>(s)) + 1.0;
    const double wanted = fraction * static_cast<double>(s) + (t < m / 2 ? margin : -margin);
    const auto at = static_cast<std::size_t>(std::clamp(wanted, 0.0, static_cast<double>(s - 1)));
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), sample.end());
    Pivot pivot;
    pivot.value = sample[at];
    pivot.tied = std::count(sample.begin(), sample.end(), pivot.value) > 1;
    return pivot;
}

struct Selection {
    std::vector<double> sample;
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    bool sampled = true;
};

bool select_in(double* a, std::size_t n, std::size_t k, Selection& sel);

// The median of the medians of the groups of five of a[0..m): at least 3/10 of the values
// lie on either side of it. Used when sampled pivots keep leaving most of a range, so that
// the selection stays linear on any data. False when interrupted.
bool pivot_of_medians(double* a, std::size_t m, Selection& sel, double& pivot) {
    const std::size_t groups = m / 5;
    for (std::size_t g = 0; g < groups; ++g) {
        if (g % (pass_block / 5) == 0 && interrupt_pending()) return false;
        double* five = a + 5 * g;
        std::sort(five, five + 5);
        std::swap(a[g], five[2]);
    }
    if (!select_in(a, groups, groups / 2, sel)) return false;
    pivot = a[groups / 2];
    return true;
}

// Each round splits the range at a pivot into the values below it and
// the rest, keeping the part that holds rank k; when the pivot is tied in the sample (or no
// value fell below it) the rest is split again into the values equal to the pivot and those
// above, so that ties cost one pass. Three rounds in a row that keep most of their range
// make the next pivot the median of medians.
bool select_in(double* a, std::size_t n, std::size_t k, Selection& sel) {
    std::size_t lo = 0;
    std::size_t hi = n;
    int slow_rounds = sel.sampled ? 0 : 3;
    while (hi - lo > small_range) {
        const std::size_t m = hi - lo;
        double* r = a + lo;
        const bool guaranteed = slow_rounds >= 3;
        Pivot pivot;
        if (guaranteed) {
            if (!pivot_of_medians(r, m, sel, pivot.value)) return false;
        } else {
            pivot = sampled_pivot(r, m, k - lo, sel.sample, sel.state);
        }
        std::size_t below = 0;
        if (!move_below<false>(r, m, pivot.value, below)) return false;
        if (k < lo + below) {
            hi = lo + below;
        } else if (guaranteed || pivot.tied || below == 0) {
            std::size_t equal = 0;
            if (!move_below<true>(r + below, m - below, pivot.value, equal)) return false;
            if (k < lo + below + equal) return true;  // rank k holds the pivot's value
            lo += below + equal;
        } else {
            lo += below;
        }
        slow_rounds = !sel.sampled || (hi - lo) * 8 > m * 7 ? slow_rounds + 1 : 0;
    }
    std::nth_element(a + lo, a + k, a + hi);
    return true;
}

// The smallest of a[0..m), m >= 1; false when interrupted.
bool least_of(const double* a, std::size_t m, double& least) {
    double v = a[0];
    const bool done = in_stretches(m, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) v = a[i] < v ? a[i] : v;
    });
    if (!done) return false;
    least = v;
    return true;
}

// The two middle values of a[0..n) (0-based ranks (n-1)/2 and n/2) by the plain path: the
// copy sorted. False when interrupted.
bool middle_by_sort(double* a, int n, double& lower, double& upper) {
    ssort8(a, nullptr, n, 1);
    if (interrupt_pending()) return false;
    lower = a[(n - 1) / 2];
    upper = a[n / 2];
    return true;
}

// The same by selection: rank (n-1)/2 selected, then for even n the smallest value above it.
bool middle_by_selection(double* a, std::size_t n, double& lower, double& upper) {
    const std::size_t k = (n - 1) / 2;
    if (!select_rank(a, n, k)) return false;
    lower = a[k];
    upper = lower;
    return n % 2 == 1 || least_of(a + k + 1, n - k - 1, upper);
}

// Values from which the fast path gathers the middle instead of copying every value.
constexpr std::size_t gathered_from = std::size_t{1} << 16;

enum class Middle { found, nan, interrupted, missed };

// Where the sample's bounds meet, the middle is most likely that one value: a pass counts
// the values below it and equal to it, writing nothing (`missed` when the middle ranks are
// not among the equal ones).
Middle middle_at_tie(const double* x, std::size_t n, double tie, double& lower, double& upper) {
    std::size_t below = 0;
    std::size_t equal = 0;
    int nan = 0;
    const bool done = in_stretches(n, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const double v = x[i];
            below += v < tie ? 1 : 0;
            equal += v == tie ? 1 : 0;
            nan |= v != v ? 1 : 0;
        }
    });
    if (!done) return Middle::interrupted;
    if (nan != 0) return Middle::nan;
    if ((n - 1) / 2 < below || n / 2 >= below + equal) return Middle::missed;
    lower = tie;
    upper = tie;
    return Middle::found;
}

// The two middle values of x[0..n) without copying every value: a sample's values some way
// below and above the middle ranks bound one pass over x that counts the values below the
// lower bound, notes a NaN and gathers the values between the bounds into work, among which
// the ranks are then selected. The margin, four standard deviations of the sample's rank on
// either side, gathers about 3 in 100 values (the tied ones where the middle is tied) and
// leaves the middle outside the bounds (`missed`: the caller copies every value) about once
// in ten thousand calls. Fresh memory costs a page fault and a page cleared per 4 KiB or
// 2 MiB first touched, more than the pass itself: only what is gathered is touched.
Middle middle_by_gathering(const double* x, std::size_t n, double* work, double& lower, double& upper) {
    const std::size_t s = std::min<std::size_t>(16384, n / 16);
    std::vector<double> sample(s);
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    for (std::size_t i = 0; i < s; ++i) {
        const std::size_t first = i * n / s;
        const double v = x[first + next_random(state) % ((i + 1) * n / s - first)];
        if (v != v) return Middle::nan;
        sample[i] = v;
    }
    const std::size_t k = (n - 1) / 2;
    const double centre = (static_cast<double>(k) + 0.5) / static_cast<double>(n) * static_cast<double>(s);
    const double margin = 4.0 * 0.5 * std::sqrt(static_cast<double>(s)) + 2.0;
    const auto lo_at = static_cast<std::ptrdiff_t>(std::max(0.0, centre - margin));
    const auto hi_at = static_cast<std::ptrdiff_t>(std::min(static_cast<double>(s - 1), centre + margin));
    std::nth_element(sample.begin(), sample.begin() + lo_at, sample.end());
    const double lo = sample[static_cast<std::size_t>(lo_at)];
    std::nth_element(sample.begin() + lo_at, sample.begin() + hi_at, sample.end());
    const double hi = sample[static_cast<std::size_t>(hi_at)];
    if (lo == hi) return middle_at_tie(x, n, lo, lower, upper);
    std::size_t below = 0;
    std::size_t kept = 0;
    int nan = 0;
    // Without branches: each value is written, and kept only when between the bounds.
    const bool done = in_stretches(n, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const double v = x[i];
            below += v < lo ? 1 : 0;
            nan |= v != v ? 1 : 0;
            work[kept] = v;
            kept += v >= lo && v <= hi ? 1 : 0;
        }
    });
    if (!done) return Middle::interrupted;
    if (nan != 0) return Middle::nan;
    if (k < below || n / 2 >= below + kept) return Middle::missed;
    const std::size_t at = k - below;
    if (!select_rank(work, kept, at)) return Middle::interrupted;
    lower = work[at];
    upper = lower;
    if (n % 2 == 0 && !least_of(work + at + 1, kept - at - 1, upper)) return Middle::interrupted;
    return Middle::found;
}

// The middle values from a copy of every value in work: sorted on the plain path, selected
// otherwise.
Middle middle_of_copy(const double* x, int n, double* work, bool plain, double& lower, double& upper) {
    const auto count = static_cast<std::size_t>(n);
    const Copy copied = copy_unless_nan(x, count, work);
    if (copied == Copy::interrupted) return Middle::interrupted;
    if (copied == Copy::nan) return Middle::nan;
    const bool found = plain ? middle_by_sort(work, n, lower, upper) : middle_by_selection(work, count, lower, upper);
    return found ? Middle::found : Middle::interrupted;
}

// The mean of the two middle values; where the sum of two finite values overflows, the mean
// of their halves, which is finite.
double mean_of_two(double lower, double upper) {
    const double mean = (lower + upper) / 2.0;
    if (std::isinf(mean) && std::isfinite(lower) && std::isfinite(upper)) return lower / 2.0 + upper / 2.0;
    return mean;
}

}  // namespace

bool select_rank(double* a, std::size_t n, std::size_t k, bool sampled) {
    Selection sel;
    sel.sampled = sampled;
    return select_in(a, n, k, sel);
}

bool median_of(const double* x, int n, double* work, double& median, bool plain) {
    const auto count = static_cast<std::size_t>(n);
    double lower = 0.0;
    double upper = 0.0;
    Middle middle = Middle::missed;
    if (!plain && count >= gathered_from) middle = middle_by_gathering(x, count, work, lower, upper);
    if (middle == Middle::missed) middle = middle_of_copy(x, n, work, plain, lower, upper);
    if (middle == Middle::interrupted) return false;
    if (middle == Middle::nan) {
        median = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const double found = n % 2 == 1 ? lower : mean_of_two(lower, upper);
    // Which zero a sort or a selection leaves in the middle is its own affair: a zero median is +0.
    median = found == 0.0 ? 0.0 : found;
    return true;
}

int pearson(const double* x, const double* y, int n, double& r, double& prob) {
    double ax = 0.0;
    double ay = 0.0;
    for (int i = 0; i < n; ++i) {
        ax += x[i];
        ay += y[i];
    }
    ax /= n;
    ay /= n;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xt = x[i] - ax;
        const double yt = y[i] - ay;
        sxx += xt * xt;
        syy += yt * yt;
        sxy += xt * yt;
    }
    r = sxy / std::sqrt(sxx * syy);
    const double df = n - 2;
    const double t = r * std::sqrt(df / ((1.0 - r + 1e-20) * (1.0 + r + 1e-20)));
    prob = mathlib::betai(df / (df + t * t), 0.5 * df, 0.5);
    return 0;
}

namespace {

// One edge of the crossing count: the ray from (xp, yp) to xinf against the edge from
// (x1, y1) to (x2, y2), raised by deltay where it would pass through an end to the right.
// The two tests sum the abscissa's terms in their own orders, which the exact comparisons
// that follow can tell apart.
bool crosses(double xp, double yp, double x1, double y1, double x2, double y2, double deltay, double xinf,
             bool box = false) {
    if (y2 == y1) return false;
    double yp2 = yp;
    if (xp < x2 && yp == y2) {
        yp2 = yp + deltay;
        if (y1 == yp2) yp2 = yp + deltay * 0.5;
    }
    if (xp < x1 && yp == y1) {
        yp2 = yp + deltay;
        if (y2 == yp2) yp2 = yp + deltay * 0.5;
    }
    if ((yp2 - y2) * (yp2 - y1) > 0.0) return false;
    const double xi = box ? (y2 * x1 + x2 * yp2 - y1 * x2 - x1 * yp2) / (y2 - y1)
                          : (y2 * x1 + (x2 * yp2 - y1 * x2) - x1 * yp2) / (y2 - y1);
    return (xi - xinf) * (xi - xp) <= 0.0;
}

bool on_edge(double xp, double yp, double x1, double y1, double x2, double y2) {
    if (!((x2 - xp) * (xp - x1) >= 0.0 && (y2 - yp) * (yp - y1) >= 0.0)) return false;
    if (x2 == x1) return true;
    return yp == (xp - x1) * ((y2 - y1) / (x2 - x1)) + y1;
}

struct Extent {
    double xmin;
    double xmax;
    double ymin;
    double ymax;
};

Extent extent(const double* x, const double* y, int n) {
    Extent e{x[0], x[0], y[0], y[0]};
    for (int i = 1; i < n; ++i) {
        e.xmin = std::min(e.xmin, x[i]);
        e.xmax = std::max(e.xmax, x[i]);
        e.ymin = std::min(e.ymin, y[i]);
        e.ymax = std::max(e.ymax, y[i]);
    }
    return e;
}

}  // namespace

bool inside_polygon(double xp, double yp, const double* x, const double* y, int n) {
    if (n < 1) return false;
    for (int i = 0; i < n; ++i)
        if (xp == x[i] && yp == y[i]) return true;
    const Extent e = extent(x, y, n);
    const double deltay = (e.ymax - e.ymin) * 1e-5;
    const double xinf = e.xmax + (e.xmax - e.xmin) * 0.1;
    int nsect = 0;
    for (int i = 1; i < n; ++i)
        if (crosses(xp, yp, x[i - 1], y[i - 1], x[i], y[i], deltay, xinf)) ++nsect;
    if (crosses(xp, yp, x[0], y[0], x[n - 1], y[n - 1], deltay, xinf)) ++nsect;
    if (nsect % 2 == 1) return true;
    for (int i = 0; i + 1 < n; ++i)
        if (on_edge(xp, yp, x[i], y[i], x[i + 1], y[i + 1])) return true;
    return on_edge(xp, yp, x[0], y[0], x[n - 1], y[n - 1]);
}

bool inside_box(double xp, double yp, const double* x, const double* y) {
    for (int i = 0; i < 4; ++i)
        if (xp == x[i] && yp == y[i]) return true;
    const Extent e = extent(x, y, 4);
    const double deltay = (e.ymax - e.ymin) * 0.00001;
    const double xinf = e.xmax + (e.xmax - e.xmin) * 0.1;
    constexpr int edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    int nsect = 0;
    for (const auto& g : edges)
        if (crosses(xp, yp, x[g[0]], y[g[0]], x[g[1]], y[g[1]], deltay, xinf, true)) ++nsect;
    if (nsect % 2 == 1) return true;
    for (const auto& g : edges)
        if (on_edge(xp, yp, x[g[0]], y[g[0]], x[g[1]], y[g[1]])) return true;
    return false;
}

}  // namespace numeric
