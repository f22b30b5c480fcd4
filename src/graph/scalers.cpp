// Axis scaling for the plotting commands: nice limits, the autoscaler run before every
// drawing, the AUTOSCALE modes and the equal-scale axis boxes. All state is in the graph
// attribute table; comparisons of data values are made in 4-byte reals, as the axis
// routines of the graphics core keep them (data and limits those cannot tell apart are
// warned of).
#include "graph/scalers.h"

#include "core/attributes.h"
#include "core/nice_scales.h"
#include "eval/worker_pool.h"
#include "graph/scale2.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "store/pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::array<double, 4> interval_table{1.0, 2.0, 5.0, 10.0};
constexpr std::array<double, 3> interval_thresholds{1.414214, 3.162278, 7.071068};
const double scale1d_tolerance = static_cast<float>(0.00002);

// The smallest and the largest value found so far, before any point (no bound that data
// near the end of the 4-byte range would fall short of).
constexpr float empty_low = std::numeric_limits<float>::infinity();
constexpr float empty_high = -std::numeric_limits<float>::infinity();
constexpr float log_floor = 1.0e-36f;   // stands for a non-positive bound on a log axis

// The attribute names of one axis.
struct AxisNames {
    std::string_view autoscale, min, max, nlinc, zero, log, vmin, vmax, ndig, ndec;
};
constexpr AxisNames x_names{"XAUTO", "XMIN", "XMAX", "NLXINC", "XZERO", "XLOG", "XVMIN", "XVMAX", "NXDIG", "NXDEC"};
constexpr AxisNames y_names{"YAUTO", "YMIN", "YMAX", "NLYINC", "YZERO", "YLOG", "YVMIN", "YVMAX", "NYDIG", "NYDEC"};

// One axis as the autoscaler reads it at entry.
struct Axis {
    const AxisNames* names;
    float autoscale, min, max, zero, log;
    int n;  // long tic intervals asked for, 0 = choose
};

void put(std::string_view name, float value) { (void)setnam(name, value); }

bool log_axis(float xlog) { return saturated_int(std::fabs(xlog)) >= 2; }

Axis read_axis(const AxisNames& names) {
    Axis a{&names,
           getnam(names.autoscale),
           getnam(names.min),
           getnam(names.max),
           getnam(names.zero),
           getnam(names.log),
           saturated_int(std::fabs(getnam(names.nlinc)))};
    if (a.autoscale == 2.0f || a.autoscale == 3.0f) a.n = 0;
    // Limits that are one 4-byte real, or beyond the 4-byte range, make no axis: the data
    // scale it instead (as SCALES and SET warned).
    if ((a.min == a.max || !std::isfinite(a.max - a.min)) && a.autoscale == 0.0f) a.autoscale = 1.0f;
    return a;
}

// Number of tic intervals between nice limits lo..hi spaced by inc.
float interval_count(float lo, float hi, float inc) {
    return static_cast<float>(saturated_int((hi - lo) / inc + 0.5f));
}

// A fixed linear axis: pulls the range to 0 when XZERO asks, and chooses the tic count
// and the virtual limits when none was asked for.
void fixed_axis(Axis& a) {
    if (log_axis(a.log)) return;
    const AxisNames& nm = *a.names;
    if (a.zero != 0.0f) {
        if (a.min > 0.0f) put(nm.min, a.min = 0.0f);
        if (a.max < 0.0f) put(nm.max, a.max = 0.0f);
        put(nm.zero, 0.0f);
    }
    if (a.n != 0) return;
    // A descending axis is scaled over its ascending range; the virtual limits keep the
    // axis's own direction.
    const bool descending = a.min > a.max;
    float lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
    float mins = lo, maxs = hi, inc = 0.0f;
    scale1(lo, hi, 5, mins, maxs, inc);
    if (!(inc > 0.0f)) return;
    put(nm.nlinc, interval_count(mins, maxs, inc));
    put(nm.vmin, descending ? maxs : mins);
    put(nm.vmax, descending ? mins : maxs);
}

// The range of a fixed axis as data values (a logarithmic axis holds exponents).
void data_range(const Axis& a, float& lo, float& hi) {
    lo = a.min;
    hi = a.max;
    if (!log_axis(a.log)) return;
    const float base = std::fabs(a.log);
    lo = std::pow(base, lo);
    hi = std::pow(base, hi);
}

int exponent_digits(float e) {
    if (e == 0.0f) return 1;
    int d = std::clamp(saturated_int(std::log10(std::fabs(e))), -99, 99) + 1;
    if (e < 0.0f) ++d;
    return d;
}

// The smallest and largest of the values v over the points where v and the other
// coordinate w are finite and, when within is set, w lies in lo..hi.
struct Extremes {
    float min = empty_low, max = empty_high;
    bool any = false;
    bool interrupted = false;  // the interrupt key stopped a long scan
};

Extremes scan(const double* v, const double* w, std::int64_t from, std::int64_t to, bool within, float lo, float hi) {
    Extremes e;
    for (std::int64_t i = from; i < to; ++i) {
        const float p = static_cast<float>(v[i]);
        const float q = static_cast<float>(w[i]);
        if (!std::isfinite(p) || !std::isfinite(q)) continue;
        // Sign of (q - lo)(hi - q), taken in 8-byte reals so that it cannot overflow.
        if (within && (double{q} - lo) * (double{hi} - q) < 0.0) continue;
        e.min = std::min(e.min, p);
        e.max = std::max(e.max, p);
        e.any = true;
    }
    return e;
}

// The parts of a scan of npt points, each from scan(from, to): one part for a short curve,
// a long one in blocks on the worker threads, the parts in the order of their points. Empty
// when the interrupt key stopped the scan between blocks.
template <class Part, class Scan>
std::vector<Part> scanned_in_blocks(int npt, Scan scan) {
    constexpr std::int64_t block = std::int64_t{1} << 16;
    const std::int64_t blocks = (std::int64_t{npt} + block - 1) / block;
    if (blocks <= 1 || worker_pool::on_worker()) return {scan(0, npt)};
    std::vector<Part> parts(static_cast<std::size_t>(blocks));
    const bool whole = worker_pool::run_interruptible(blocks, [&](std::int64_t b) {
        const std::int64_t end = std::min(std::int64_t{npt}, (b + 1) * block);
        parts[static_cast<std::size_t>(b)] = scan(b * block, end);
    });
    if (!whole) return {};
    return parts;
}

// The same over every point. The blocks' extremes are taken in their order, as one pass
// would meet them, so that of two equal values (0 and -0) the same one is kept.
Extremes extremes(const double* v, const double* w, int npt, bool within, float lo, float hi) {
    const std::vector<Extremes> parts = scanned_in_blocks<Extremes>(
        npt, [&](std::int64_t from, std::int64_t to) { return scan(v, w, from, to, within, lo, hi); });
    Extremes all;
    if (parts.empty()) {
        all.interrupted = true;
        return all;
    }
    for (const Extremes& part : parts) {
        if (!part.any) continue;
        all.min = std::min(all.min, part.min);
        all.max = std::max(all.max, part.max);
        all.any = true;
    }
    return all;
}

bool beyond_four_bytes(double v) { return std::isfinite(v) && !std::isfinite(static_cast<float>(v)); }

// The values of a curve that the axes and the drawing cannot take: those finite but beyond
// the 4-byte range they keep their values in (how many, the least and the largest of them),
// and those not finite at all (how many, and which of -Inf, Inf and NaN are among them).
struct BeyondRange {
    std::int64_t count = 0;
    double least = std::numeric_limits<double>::infinity(), most = -std::numeric_limits<double>::infinity();
    std::int64_t not_finite = 0;
    bool minus_inf = false, plus_inf = false, nan = false;
};

BeyondRange beyond_range(const double* v, int npt) {
    const std::vector<BeyondRange> parts = scanned_in_blocks<BeyondRange>(npt, [v](std::int64_t from, std::int64_t to) {
        BeyondRange r;
        for (std::int64_t i = from; i < to; ++i) {
            if (!std::isfinite(v[i])) {
                ++r.not_finite;
                r.nan = r.nan || std::isnan(v[i]);
                r.minus_inf = r.minus_inf || v[i] < 0.0;
                r.plus_inf = r.plus_inf || v[i] > 0.0;
                continue;
            }
            if (!beyond_four_bytes(v[i])) continue;
            ++r.count;
            r.least = std::min(r.least, v[i]);
            r.most = std::max(r.most, v[i]);
        }
        return r;
    });
    BeyondRange all;
    for (const BeyondRange& part : parts) {
        all.count += part.count;
        all.least = std::min(all.least, part.least);
        all.most = std::max(all.most, part.most);
        all.not_finite += part.not_finite;
        all.minus_inf = all.minus_inf || part.minus_inf;
        all.plus_inf = all.plus_inf || part.plus_inf;
        all.nan = all.nan || part.nan;
    }
    return all;
}

std::string points_left_out(std::int64_t n) {
    return ", so " + std::to_string(n) + (n == 1 ? " point" : " points") + " left out";
}

// "-Inf, Inf, NaN" as far as they are among the values.
std::string non_finite_kinds(const BeyondRange& r) {
    std::string kinds;
    for (const auto& [seen, name] : {std::pair{r.minus_inf, "-Inf"}, std::pair{r.plus_inf, "Inf"}, std::pair{r.nan, "NaN"}}) {
        if (!seen) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += name;
    }
    return kinds;
}

// The limits of an axis over the data least..most where the nice ones would lie beyond the
// 4-byte range (or be lost below it): the data's own, and for one value the axis from 0 to
// twice it (to it, where twice it is beyond the range), as a nice scale widens one value.
void limits_within_range(float least, float most, float& mins, float& maxs) {
    mins = least;
    maxs = most;
    if (least != most) return;
    const float twice = std::isfinite(2.0f * least) ? 2.0f * least : least;
    if (least == 0.0f) {
        mins = -1.0f;
        maxs = 1.0f;
    } else if (least < 0.0f) {
        mins = twice;
        maxs = 0.0f;
    } else {
        mins = 0.0f;
        maxs = twice;
    }
}

// Data whose values differ but are one value in 4-byte reals scale as one value would: the
// axis about it (from 0 to twice it) is not the range of the data, and says so. The values
// are read again in 8-byte reals, a pass made only for such a range.
void warn_single_value_data(const Axis& a, const double* v, const double* w, int npt, bool within, float lo,
                            float hi, float mins, float maxs) {
    double least = std::numeric_limits<double>::infinity(), most = -least;
    InterruptPoll poll;
    for (int i = 0; i < npt; ++i) {
        if (poll.step()) return;
        const float q = static_cast<float>(w[i]);
        if (!std::isfinite(static_cast<float>(v[i])) || !std::isfinite(q)) continue;
        if (within && (double{q} - lo) * (double{hi} - q) < 0.0) continue;
        least = std::min(least, v[i]);
        most = std::max(most, v[i]);
    }
    if (!(least < most)) return;
    const std::string axis = a.names == &x_names ? "x" : "y";
    warning_message("autoscaling", axis + " data " + real8_to_exact_char(least) + " to " + real8_to_exact_char(most) +
                                       ": one 4-byte real, so an axis " + real4_to_char(mins) + " to " +
                                       real4_to_char(maxs));
}

// Autoscales axis a from the values v, keeping only the points whose other coordinate w
// lies in the other axis's range when that axis is fixed. False when no point lies there:
// the axis then falls back to 0..1 with one interval and the autoscaler stops; false too,
// with the axis untouched, when the interrupt key stopped the scan.
bool autoscale_axis(const Axis& a, const Axis& other, const double* v, const double* w, int npt) {
    const AxisNames& nm = *a.names;
    const bool other_fixed = other.autoscale == 0.0f;
    float lo = 0.0f, hi = 0.0f;
    if (other_fixed) data_range(other, lo, hi);

    const Extremes found = extremes(v, w, npt, other_fixed, lo, hi);
    // Interrupted: the axis is left as it was, and the command ends at its next look.
    if (found.interrupted) return false;
    float vmin = found.min, vmax = found.max;
    if (!found.any) {
        put(nm.nlinc, 1.0f);
        put(nm.min, 0.0f);
        put(nm.max, 1.0f);
        if (other_fixed) return false;
        put(nm.autoscale, 0.0f);  // no finite point at all: the other axis is still scaled
        return true;
    }

    if (a.zero != 0.0f) {
        if (vmin > 0.0f) vmin = 0.0f;
        if (vmax < 0.0f) vmax = 0.0f;
        put(nm.zero, 0.0f);
    }

    const bool single_value = vmin == vmax && !log_axis(a.log);
    float mins = vmin, maxs = vmax, inc = 1.0f;
    if (!log_axis(a.log)) {
        const float least = vmin, most = vmax;
        if (a.n == 0) {
            scale1(vmin, vmax, 5, mins, maxs, inc);
            put(nm.nlinc, interval_count(mins, maxs, inc));
        } else {
            double dmins = 0.0, dmaxs = 0.0, dist = 0.0;
            if (graph::scale2(vmin, vmax, std::max(a.n, 2), dmins, dmaxs, dist, nullptr, 0) == 0) {
                mins = static_cast<float>(dmins);
                maxs = static_cast<float>(dmaxs);
            }
        }
        if (!std::isfinite(mins) || !std::isfinite(maxs)) {
            limits_within_range(least, most, mins, maxs);
            if (a.n == 0) put(nm.nlinc, 5.0f);
        }
        if (!std::isfinite(maxs - mins)) {
            const std::string axis = a.names == &x_names ? "x" : "y";
            warning_message("autoscaling", axis + " data " + real4_to_char(least) + " to " + real4_to_char(most) +
                                               ": a span no axis can show");
        }
    } else {
        const float base = std::fabs(a.log);
        if (vmin <= 0.0f) vmin = log_floor;
        if (vmax <= 0.0f) vmax = log_floor;
        mins = std::floor(std::log(vmin) / std::log(base));
        maxs = std::ceil(std::log(vmax) / std::log(base));
        const int decades = saturated_int(maxs - mins);
        if (a.n == 0 || decades % a.n != 0) {
            float minp = mins, maxp = maxs;
            scale1(mins, maxs, std::max(a.n, 5), minp, maxp, inc);
            put(nm.nlinc, interval_count(minp, maxp, inc));
            mins = std::trunc(minp);
            maxs = std::trunc(maxp);
        }
    }

    if (single_value) warn_single_value_data(a, v, w, npt, other_fixed, lo, hi, mins, maxs);
    if (a.autoscale == 3.0f) {
        put(nm.min, vmin);
        put(nm.max, vmax);
        put(nm.vmin, mins);
        put(nm.vmax, maxs);
    } else {
        put(nm.min, mins);
        put(nm.max, maxs);
    }
    put(nm.autoscale, 0.0f);

    if (log_axis(a.log) && a.log > 0.0f) {
        const int base_digits = std::clamp(saturated_int(std::log10(std::fabs(a.log))), -99, 99) + 1;
        put(nm.ndig, static_cast<float>(base_digits + std::max(exponent_digits(mins), exponent_digits(maxs))));
    }
    return true;
}

// One axis of the autoscaler: fixed or autoscaled. False when the autoscaler must stop.
bool scale_axis(Axis& a, const Axis& other, const double* v, const double* w, int npt) {
    if (a.autoscale == 0.0f) {
        fixed_axis(a);
        return true;
    }
    return autoscale_axis(a, other, v, w, npt);
}

// The axis box of an equal-scale plot: dx, dy are the two data ranges. Stores the box as
// %XLAXIS..%YUAXIS; a window or a range of zero size leaves the box alone.
void commensurate_box(double dx, double dy) {
    const double xlw = getnam("XLWIND"), xuw = getnam("XUWIND");
    const double ylw = getnam("YLWIND"), yuw = getnam("YUWIND");
    const double wx = std::fabs(xuw - xlw), wy = std::fabs(yuw - ylw);
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    if (wx == 0.0 || wy == 0.0 || (dx == 0.0 && dy == 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    double xl = xlw + 0.15 * wx, xu = xlw + 0.9 * wx;
    double yl = ylw + 0.15 * wy, yu = ylw + 0.9 * wy;
    const double xm = (xlw + xuw) / 2.0, ym = (ylw + yuw) / 2.0;
    if (dx >= dy) {
        const double half = (xu - xl) * dy / dx / 2.0;
        yl = ym - half;
        yu = ym + half;
    } else {
        const double half = (yu - yl) * dx / dy / 2.0;
        xl = xm - half;
        xu = xm + half;
    }
    const double ymargin = ylw + 0.15 * wy, xmargin = xlw + 0.15 * wx;
    if (yl < ymargin) {
        const double s = ymargin - yl;
        yl = ymargin;
        yu -= s;
        xl += s;
        xu -= s;
    } else if (xl < xmargin) {
        const double s = xmargin - xl;
        xl = xmargin;
        xu -= s;
        yl += s;
        yu -= s;
    }
    put("%YLAXIS", static_cast<float>((yl - ylw) / wy * 100.0));
    put("%YUAXIS", static_cast<float>((yu - ylw) / wy * 100.0));
    put("%XLAXIS", static_cast<float>((xl - xlw) / wx * 100.0));
    put("%XUAXIS", static_cast<float>((xu - xlw) / wx * 100.0));
}

// Smallest and largest finite value of one coordinate over the finite points.
bool data_extremes(const double* v, const double* w, int npt, float& lo, float& hi) {
    lo = empty_low;
    hi = empty_high;
    bool any = false;
    for (int i = 0; i < npt; ++i) {
        const float p = static_cast<float>(v[i]);
        if (!std::isfinite(p) || !std::isfinite(static_cast<float>(w[i]))) continue;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
        any = true;
    }
    return any;
}

const double* pool_array(std::int32_t init) { return r8_ptr(init); }

}  // namespace

void warn_unusable_limits(std::string_view routine, std::string_view axis, double lo, double hi) {
    const std::string limits = std::string(axis) + " limits " + real8_to_exact_char(lo) + ", " + real8_to_exact_char(hi);
    if (beyond_four_bytes(lo) || beyond_four_bytes(hi)) {
        warning_message(routine, limits + ": beyond the 4-byte range, so scaled from the data");
        return;
    }
    if (!std::isfinite(static_cast<float>(hi) - static_cast<float>(lo)) && std::isfinite(lo) && std::isfinite(hi)) {
        warning_message(routine, limits + ": a span no axis can show, so scaled from the data");
        return;
    }
    if (lo == hi || static_cast<float>(lo) != static_cast<float>(hi)) return;
    warning_message(routine, limits + ": one 4-byte real, so scaled from the data");
}

void warn_data_beyond_range(std::int32_t initx, std::int32_t inity, std::int32_t npt) {
    if (npt < 1) return;
    const auto warn = [npt](const double* v, std::string_view axis) {
        const BeyondRange r = beyond_range(v, npt);
        if (r.count > 0) {
            const std::string values = r.least == r.most ? real8_to_exact_char(r.least)
                                                         : real8_to_exact_char(r.least) + " to " + real8_to_exact_char(r.most);
            warning_message("autoscaling",
                            std::string(axis) + " data " + values + ": beyond the 4-byte range" + points_left_out(r.count));
        }
        if (r.not_finite > 0) {
            warning_message("autoscaling", std::string(axis) + " data " + non_finite_kinds(r) +
                                               (r.not_finite == 1 ? ": not a finite number" : ": not finite numbers") +
                                               points_left_out(r.not_finite));
        }
    };
    warn(pool_array(initx), "x");
    warn(pool_array(inity), "y");
}

void scale1d(double& xmin, double& xmax, int n, double& xminp, double& xmaxp, double& xinc) {
    if (!std::isfinite(xmin) || !std::isfinite(xmax)) return;
    if (!(xmax > xmin && n >= 1)) {
        if (n == 0) {
            error_message("SCALE1D routine", "requested number of intervals = 0");
            return;
        }
        if (n < 0) {
            error_message("SCALE1D routine", "requested number of intervals < 0");
            return;
        }
        if (xmin > xmax) {
            error_message("SCALE1D routine", "minimum > maximum");
            return;
        }
        if (xmin == 0.0) {
            xmin = -1.0;
            xmax = 1.0;
        } else if (xmin < 0.0) {
            xmin = 2.0 * xmin;
            xmax = 0.0;
        } else {
            xmax = 2.0 * xmax;
            xmin = 0.0;
        }
    }
    const double a = (xmax - xmin) / n;
    int nal = saturated_int(std::log10(a));
    if (a < 1.0) --nal;
    const double b = a / std::pow(10.0, nal);
    std::size_t i = 0;
    while (i < interval_thresholds.size() && !(interval_thresholds[i] > b)) ++i;
    xinc = interval_table[i] * std::pow(10.0, nal);

    // Whole multiples stay reals: the quotients may exceed the 32-bit range.
    const double q1 = xmin / xinc;
    double m1 = std::trunc(q1);
    if (q1 < 0.0) m1 -= 1.0;
    if (std::fabs(m1 + 1.0 - q1) < scale1d_tolerance) m1 += 1.0;
    xminp = m1 * xinc;

    const double q2 = xmax / xinc;
    double m2 = std::trunc(q2 + 1.0);
    if (q2 < -1.0) m2 -= 1.0;
    if (std::fabs(q2 + 1.0 - m2) < scale1d_tolerance) m2 -= 1.0;
    xmaxp = m2 * xinc;

    if (xminp > xmin) xminp = xmin;
    if (xmaxp < xmax) xmaxp = xmax;
}

void gauto_arrays(const double* x, const double* y, std::int32_t npt) {
    Axis ax = read_axis(x_names);
    Axis ay = read_axis(y_names);
    // A fixed x axis keeps its (possibly zero-pulled) limits in ax for the y part.
    if (!scale_axis(ax, ay, x, y, npt)) return;
    (void)scale_axis(ay, ax, y, x, npt);
}

void orvanda_gauto(std::int32_t initx, std::int32_t inity, std::int32_t npt) {
    if (npt < 1) return;
    gauto_arrays(pool_array(initx), pool_array(inity), npt);
}

void auto_axes() {
    const int mode = miscellaneous.iauto;
    if (mode < 1 || mode > 6) return;
    const float kind = mode >= 4 ? 3.0f : 2.0f;  // virtual or plain autoscale
    const int axes = (mode - 1) % 3;             // 0 both, 1 x only, 2 y only
    const auto scaled = [kind](const AxisNames& nm) {
        put(nm.autoscale, kind);
        put(nm.ndig, 5.0f);
        put(nm.ndec, -1.0f);
    };
    if (axes != 2) scaled(x_names);
    else put(x_names.autoscale, 0.0f);
    if (axes != 1) scaled(y_names);
    else put(y_names.autoscale, 0.0f);
}

void commensurate_arrays(const double* x, const double* y, std::int32_t npt) {
    put("XAUTO", 0.0f);
    put("YAUTO", 0.0f);
    float xlo = 0.0f, xhi = 1.0f, ylo = 0.0f, yhi = 1.0f;
    if (!data_extremes(x, y, npt, xlo, xhi) || !data_extremes(y, x, npt, ylo, yhi)) {
        xlo = ylo = 0.0f;  // no finite point: a unit square
        xhi = yhi = 1.0f;
    }
    float xmin = xlo, xmax = xhi, xinc = 1.0f, ymin = ylo, ymax = yhi, yinc = 1.0f;
    scale1(xlo, xhi, 5, xmin, xmax, xinc);
    scale1(ylo, yhi, 5, ymin, ymax, yinc);
    const float dx = xmax - xmin, dy = ymax - ymin;
    commensurate_box(dx, dy);
    put("YMAX", ymax);
    put("YMIN", ymin);
    put("NLYINC", interval_count(ymin, ymax, yinc));
    put("XMAX", xmax);
    put("XMIN", xmin);
    put("NLXINC", interval_count(xmin, xmax, xinc));
    put("NXDIG", 5.0f);
    put("NYDIG", 5.0f);
    put("NXDEC", -1.0f);
    put("NYDEC", -1.0f);
}

void commensurate(std::int32_t initx, std::int32_t inity, std::int32_t npt) {
    if (npt < 1) {
        commensurate_arrays(nullptr, nullptr, 0);
        return;
    }
    commensurate_arrays(pool_array(initx), pool_array(inity), npt);
}

void scales_commensurate() {
    if (!scales_comm.commensurate) return;
    commensurate_box(scales_comm.xmax - scales_comm.xmin, scales_comm.ymax - scales_comm.ymin);
}
