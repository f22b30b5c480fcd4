// The sequential-pass median and the linear correlation test of STATISTICS, and the two
// point-in-region tests (BIN2D\MATRIX, POLYGON and the PICK counts). They print nothing;
// the callers report.
#include "numeric/data_reduction.h"

#include "platform/interrupt.h"
#include "mathlib/mathlib.h"
#include "platform/cpu_clones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace numeric {

namespace {

// Values a median pass takes at a time between two reads of the interrupt flag.
constexpr int pass_block = 2048;

// The weights 1 / (eps + |x - a|) of a block and the weighted values, 0 for the values equal
// to a (which the pass skips): element-wise, so each is the value the scalar formula gives.
WITH_AVX2_CLONE
void pass_weights(const double* x, int m, double a, double eps, double* w, double* wx) {
    const Lanes av = {a, a, a, a};
    const Lanes ev = {eps, eps, eps, eps};
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    const LaneBits magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                                0x7fffffffffffffffLL};
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        const Lanes xx = *lanes_at(x + j);
        const Lanes distance = (Lanes)((LaneBits)(xx - av) & magnitude);
        const Lanes dum = one / (ev + distance);
        const LaneBits keep = ~(xx == av);
        *lanes_at(w + j) = (Lanes)((LaneBits)dum & keep);
        *lanes_at(wx + j) = (Lanes)((LaneBits)(xx * dum) & keep);
    }
    for (; j < m; ++j) {
        const double dum = 1.0 / (eps + std::fabs(x[j] - a));
        const bool keep = !(x[j] == a);
        w[j] = keep ? dum : 0.0;
        wx[j] = keep ? x[j] * dum : 0.0;
    }
}

}  // namespace

// The sums run in the order of the data, one value after another, as the passes define
// them; only the weights are computed a block at a time. Adding 0 for a skipped value leaves
// a sum unchanged: the sums start at +0 and never become -0.
int median8(const double* x, int n, double& xmed) {
    double a = (x[0] + x[n - 1]) / 2.0;
    double eps = std::fabs(x[n - 1] - x[0]);
    double ap = 1e30;
    double am = -1e30;
    std::array<double, pass_block> w;
    std::array<double, pass_block> wx;
    for (int pass = 1;; ++pass) {
        if (pass > 20) return 1;
        double sum = 0.0;
        double sumx = 0.0;
        int np = 0;
        int nm = 0;
        double xp = 1e30;
        double xm = -1e30;
        for (int first = 0; first < n; first += pass_block) {
            if (ctrlc.ctrlc_called != 0) return 0;
            const int m = std::min(pass_block, n - first);
            const double* xb = x + first;
            pass_weights(xb, m, a, eps, w.data(), wx.data());
            for (int j = 0; j < m; ++j) {
                const double xx = xb[j];
                const bool above = xx > a;
                const bool below = xx < a;
                np += above ? 1 : 0;
                nm += below ? 1 : 0;
                const double lowest = xx < xp ? xx : xp;
                const double highest = xm < xx ? xx : xm;
                xp = above ? lowest : xp;
                xm = below ? highest : xm;
                sum += w[static_cast<std::size_t>(j)];
                sumx += wx[static_cast<std::size_t>(j)];
            }
        }
        if (np - nm >= 2) {
            am = a;
            double aa = xp + std::max(0.0, sumx / sum - a) * 1.5;
            if (aa > ap) aa = (a + ap) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else if (nm - np >= 2) {
            ap = a;
            double aa = xm + std::min(0.0, sumx / sum - a) * 1.5;
            if (aa < am) aa = (a + am) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else {
            if (n % 2 == 1)
                xmed = np == nm ? a : (np > nm ? xp : xm);
            else
                xmed = np == nm ? (xp + xm) / 2.0 : (np > nm ? (a + xp) / 2.0 : (xm + a) / 2.0);
            return 0;
        }
    }
}

namespace {

// The bit pattern of a value turned into a key that orders as the values do (-0 before +0).
std::uint64_t order_key(double v) {
    const auto b = std::bit_cast<std::uint64_t>(v);
    return (b >> 63) != 0 ? ~b : b | (std::uint64_t{1} << 63);
}

double key_value(std::uint64_t k) {
    return std::bit_cast<double>((k >> 63) != 0 ? k & ~(std::uint64_t{1} << 63) : ~k);
}

constexpr int digit_bits = 16;
constexpr std::size_t digits = std::size_t{1} << digit_bits;
// Candidates few enough to be gathered and selected among directly.
constexpr std::int64_t gather_limit = 1 << 16;

struct Narrowing {
    std::uint64_t prefix = 0;  // the key bits fixed so far, above `shift`
    int shift = 64;
    std::int64_t rank = 0;  // the rank sought among the keys with that prefix
    std::int64_t count = 0;  // the number of such keys
};

bool matches(std::uint64_t k, const Narrowing& s) { return s.shift == 64 || (k >> s.shift) == (s.prefix >> s.shift); }

// One pass: the next digit of the key at the sought rank. 1 when interrupted, 2 when the
// first pass meets a value the narrowing leaves to the sort.
int narrow(const double* x, int n, Narrowing& s, std::vector<std::uint32_t>& counts) {
    std::fill(counts.begin(), counts.end(), 0U);
    const int shift = s.shift - digit_bits;
    bool unordered = false;
    for (int first = 0; first < n; first += pass_block) {
        if (ctrlc.ctrlc_called != 0) return 1;
        const int end = std::min(n, first + pass_block);
        for (int i = first; i < end; ++i) {
            const std::uint64_t k = order_key(x[i]);
            if (s.shift == 64) unordered |= !(std::fabs(x[i]) < 1e30);
            if (matches(k, s)) ++counts[static_cast<std::size_t>((k >> shift) & (digits - 1))];
        }
        if (unordered) return 2;
    }
    std::int64_t below = 0;
    std::size_t d = 0;
    while (below + counts[d] <= s.rank) below += counts[d++];
    s.rank -= below;
    s.count = counts[d];
    s.shift = shift;
    s.prefix |= static_cast<std::uint64_t>(d) << shift;
    return 0;
}

// The value at rank r of x (0-based) by its key. 1 when interrupted, 2 as narrow.
int value_at_rank(const double* x, int n, std::int64_t r, double& value) {
    Narrowing s;
    s.rank = r;
    s.count = n;
    std::vector<std::uint32_t> counts(digits);
    while (s.shift > 0 && (s.shift == 64 || s.count > gather_limit))
        if (const int status = narrow(x, n, s, counts); status != 0) return status;
    if (s.shift == 0) {
        value = key_value(s.prefix);
        return 0;
    }
    std::vector<std::uint64_t> keys;
    keys.reserve(static_cast<std::size_t>(s.count));
    for (int first = 0; first < n; first += pass_block) {
        if (ctrlc.ctrlc_called != 0) return 1;
        const int end = std::min(n, first + pass_block);
        for (int i = first; i < end; ++i) {
            const std::uint64_t k = order_key(x[i]);
            if (matches(k, s)) keys.push_back(k);
        }
    }
    const auto at = keys.begin() + s.rank;
    std::nth_element(keys.begin(), at, keys.end());
    value = key_value(*at);
    return 0;
}

// Where the value at rank r stands: the values below it and equal to it, and the next value
// above it, from a pass over x (1 when interrupted).
int place_of(const double* x, int n, double value, std::int64_t& lt, std::int64_t& eq, double& next) {
    lt = 0;
    eq = 0;
    next = std::numeric_limits<double>::infinity();
    for (int first = 0; first < n; first += pass_block) {
        if (ctrlc.ctrlc_called != 0) return 1;
        const int end = std::min(n, first + pass_block);
        for (int i = first; i < end; ++i) {
            const double v = x[i];
            lt += v < value ? 1 : 0;
            eq += v == value ? 1 : 0;
            next = v > value && v < next ? v : next;
        }
    }
    return 0;
}

// Values a sample takes; below this many values x is narrowed by its bits alone.
constexpr int sample_size = 65536;
constexpr int sampled_from = 1 << 16;

// The middle by a sample: the sample's values some way below and above the rank sought bound
// a pass over x that counts the values below and gathers those between, among which the
// rank is selected. 0 (found), 1 (interrupted), 2 (a value the passes treat apart), or 3
// (the rank not between the bounds, or too many values there: the bits decide).
int middle_by_sample(const double* x, int n, std::int64_t r, double& lower, std::int64_t& lt, std::int64_t& eq,
                     double& next) {
    const int size = std::min(sample_size, n / 16);
    std::vector<double> sample(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const double v = x[static_cast<std::int64_t>(i) * n / size];
        if (!(std::fabs(v) < 1e30)) return 2;
        sample[static_cast<std::size_t>(i)] = v;
    }
    // Eight standard deviations of the sample's rank on either side.
    const double spread = 8.0 * 0.5 * std::sqrt(static_cast<double>(size));
    const double centre = static_cast<double>(r) * size / n;
    const auto lo_at = static_cast<std::ptrdiff_t>(std::max(0.0, centre - spread));
    const auto hi_at = static_cast<std::ptrdiff_t>(std::min(size - 1.0, centre + spread));
    std::nth_element(sample.begin(), sample.begin() + lo_at, sample.end());
    const double lo = sample[static_cast<std::size_t>(lo_at)];
    std::nth_element(sample.begin() + lo_at, sample.begin() + hi_at, sample.end());
    const double hi = sample[static_cast<std::size_t>(hi_at)];
    const std::size_t most = static_cast<std::size_t>(n / 8);
    std::vector<double> between;
    between.reserve(std::min(most, static_cast<std::size_t>((hi_at - lo_at + 1) * 2) * static_cast<std::size_t>(n / size)));
    std::int64_t below = 0;
    std::array<double, pass_block> found;
    for (int first = 0; first < n; first += pass_block) {
        if (ctrlc.ctrlc_called != 0) return 1;
        const int m = std::min(pass_block, n - first);
        const double* xb = x + first;
        // Without branches: each value is written and kept only when between the bounds.
        const double low = lo;
        const double high = hi;
        int unordered = 0;
        int kept = 0;
        int less = 0;
        for (int i = 0; i < m; ++i) {
            const double v = xb[i];
            unordered |= std::fabs(v) < 1e30 ? 0 : 1;
            less += v < low ? 1 : 0;
            found[static_cast<std::size_t>(kept)] = v;
            kept += v >= low && v <= high ? 1 : 0;
        }
        if (unordered != 0) return 2;
        below += less;
        between.insert(between.end(), found.begin(), found.begin() + kept);
        if (between.size() > most) return 3;
    }
    const std::int64_t at = r - below;
    if (at < 0 || at >= static_cast<std::int64_t>(between.size())) return 3;
    std::nth_element(between.begin(), between.begin() + at, between.end());
    lower = between[static_cast<std::size_t>(at)];
    // Every value equal to it lies between the bounds.
    if (place_of(between.data(), static_cast<int>(between.size()), lower, lt, eq, next) != 0) return 1;
    lt += below;
    if (next == std::numeric_limits<double>::infinity()) {
        // The middle is the largest value between the bounds: the next is above them.
        std::int64_t lt_hi = 0;
        std::int64_t eq_hi = 0;
        if (place_of(x, n, hi, lt_hi, eq_hi, next) != 0) return 1;
    }
    return 0;
}

}  // namespace

int middle_values(const double* x, int n, MiddleValues& m) {
    const std::int64_t r = (n - 1) / 2;
    double lower = 0.0;
    std::int64_t lt = 0;
    std::int64_t eq = 0;
    double next = 0.0;
    int status = n >= sampled_from ? middle_by_sample(x, n, r, lower, lt, eq, next) : 3;
    if (status == 3) {
        status = value_at_rank(x, n, r, lower);
        if (status == 0) status = place_of(x, n, lower, lt, eq, next);
    }
    if (status != 0) return status;
    const std::int64_t gt = n - lt - eq;
    m.lower = lower;
    m.upper = n % 2 == 1 || lt + eq >= r + 2 ? lower : next;
    m.tied_middle = eq >= 2 && lt - gt <= 1 && gt - lt <= 1;
    // A zero in the middle: which of +0 and -0 the passes or a sort leave there is theirs.
    return m.lower == 0.0 || m.upper == 0.0 ? 2 : 0;
}

bool median_of(const double* x, int n, double& median) {
    MiddleValues middle;
    const int found = middle_values(x, n, middle);
    if (found == 1) return false;
    const double by_rank = n % 2 == 1 ? middle.lower : (middle.lower + middle.upper) / 2.0;
    if (found == 0 && !middle.tied_middle) {
        median = by_rank;
        return true;
    }
    if (median8(x, n, median) == 0) return ctrlc.ctrlc_called == 0;
    if (found == 0) {
        median = by_rank;
        return true;
    }
    std::vector<double> sorted(x, x + n);
    ssort8(sorted.data(), nullptr, n, 1);
    if (ctrlc.ctrlc_called != 0) return false;
    const auto h = static_cast<std::size_t>(n / 2);
    median = n % 2 == 1 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2.0;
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
