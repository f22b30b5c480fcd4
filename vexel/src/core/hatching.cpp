// Hatching: hatch_draw, the scan-line filler hatch with its vertex rules (scan lines that
// cannot reach the page passed over in runs; a figure too far out for 4-byte scan lines
// clipped to the page's reach, its lines placed by exact sums), the pattern table routines
// and segment_crossh (also used by the dot-pattern fill).
#include "core/hatching.h"

#include "core/cycled_sums.h"
#include "core/device_ranges.h"
#include "core/exact_real.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "core/reach_polygon.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "platform/recio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int max_vertices = 1000;
// A polygon of max_vertices clipped to the page's reach: each side of the reach keeps at
// most four thirds of the points it is given.
constexpr int max_clipped_vertices = 4 * max_vertices;

void hatch_message(std::string_view text) {
    transparent_mode(0);
    (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text));
}

struct ScanWork {
    std::array<float, max_clipped_vertices + 1> x{}, y{};
    std::array<float, max_vertices> cx{};
    int m = 0;
};
ScanWork work;

// The crossings of one scan line at height yh; a vertex on the line counts twice when the
// polygon only touches the line there, once when it passes through.
int scan_crossings(float yh, float x1, float x2) {
    int n = 0;
    const int m = work.m;
    for (int i = 0; i < m - 1; ++i) {
        const float yi = work.y[static_cast<std::size_t>(i)], yi1 = work.y[static_cast<std::size_t>(i + 1)];
        if ((yh - yi1) * (yh - yi) > 0.0f) continue;
        float xc = 0, yc = 0;
        if (!segment_crossh(work.x[static_cast<std::size_t>(i)], yi, work.x[static_cast<std::size_t>(i + 1)], yi1, x1,
                            x2, yh, xc, yc))
            continue;
        if (xc == work.x[static_cast<std::size_t>(i)] && yc == yi) {
            int k = i;
            float product = 0.0f;
            for (int steps = 0; steps < m; ++steps) {
                k = k == 0 ? m - 2 : k - 1;
                product = (yh - yi1) * (yh - work.y[static_cast<std::size_t>(k)]);
                if (product != 0.0f) break;
            }
            if (product < 0.0f) continue;
        }
        if (n < max_vertices) work.cx[static_cast<std::size_t>(n++)] = xc;
    }
    return n;
}

// The scan frame: the polygon held in work (m points, closed) turned by -angle about the
// centre of its extent, with its extent in that frame.
struct ScanFrame {
    float xcent = 0, ycent = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

void work_bounds(ScanFrame& f) {
    const auto m = static_cast<std::ptrdiff_t>(work.m);
    f.xmin = *std::min_element(work.x.begin(), work.x.begin() + m);
    f.xmax = *std::max_element(work.x.begin(), work.x.begin() + m);
    f.ymin = *std::min_element(work.y.begin(), work.y.begin() + m);
    f.ymax = *std::max_element(work.y.begin(), work.y.begin() + m);
}

ScanFrame turn_work(float angle, float sm, float cm) {
    ScanFrame f;
    work_bounds(f);
    f.xcent = (f.xmin + f.xmax) / 2.0f;
    f.ycent = (f.ymin + f.ymax) / 2.0f;
    if (angle != 0.0f) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(work.m); ++i) {
            const float dx = work.x[i] - f.xcent;
            const float dy = work.y[i] - f.ycent;
            work.x[i] = f.xcent + dx * cm - dy * sm;
            work.y[i] = f.ycent + dy * cm + dx * sm;
        }
        work_bounds(f);
    }
    return f;
}

// Draws the hatch pieces of one scan line: its crossings in x order, paired, turned back by
// the angle about the centre.
void draw_scan_line(float yh, float x1, float x2, float angle, float sp, float cp, float xcent, float ycent) {
    const int n = scan_crossings(yh, x1, x2);
    if (n <= 0 || n % 2 != 0) return;
    std::stable_sort(work.cx.begin(), work.cx.begin() + n);
    for (int p = 0; p < n; p += 2) {
        float xa = work.cx[static_cast<std::size_t>(p)], ya = yh;
        float xb = work.cx[static_cast<std::size_t>(p + 1)], yb = yh;
        if (angle != 0.0f) {
            const float ydist = yh - ycent;
            const float xa0 = xa, xb0 = xb;
            xa = xcent + (xa0 - xcent) * cp - ydist * sp;
            ya = ycent + ydist * cp + (xa0 - xcent) * sp;
            xb = xcent + (xb0 - xcent) * cp - ydist * sp;
            yb = ycent + ydist * cp + (xb0 - xcent) * sp;
        }
        if (xa == xb && ya == yb) continue;
        plot_r(xa, ya, 3);
        plot_r(xb, yb, 2);
    }
}

// The scan lines (heights in the turned frame) that can show anything on the page: those
// meeting the page's reach, widened by the rounding of the turned-back pieces. All of them
// while no page is set up.
struct ScanBand {
    float lo = -std::numeric_limits<float>::infinity();
    float hi = std::numeric_limits<float>::infinity();
};

ScanBand page_band(float angle, float sm, float cm, float xcent, float ycent, float width, float height) {
    const double extent = std::abs(double{xcent}) + std::abs(double{ycent}) + width + height;
    const PageReach r = page_reach(angle == 0.0f ? 0.0 : rounding_margin(extent));
    if (!r.known) return {};
    double lo = r.ylo, hi = r.yhi;
    if (angle != 0.0f) {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        for (const double x : {r.xlo, r.xhi}) {
            for (const double y : {r.ylo, r.yhi}) {
                const double turned = ycent + (y - ycent) * cm + (x - xcent) * sm;
                lo = std::min(lo, turned);
                hi = std::max(hi, turned);
            }
        }
    }
    if (!(lo <= hi)) return {};  // an area reaching to infinity: every line is tried
    // As 4-byte heights, never narrower than the band.
    const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    return {flo > lo ? std::nextafter(flo, -std::numeric_limits<float>::infinity()) : flo,
            fhi < hi ? std::nextafter(fhi, std::numeric_limits<float>::infinity()) : fhi};
}

// The spacings of a pattern, as lengths.
struct Spacings {
    const float* space;
    int n;
    [[nodiscard]] float at(int k) const { return std::abs(space[k]); }
    // Whether a spacing is too small to move a 4-byte scan line at the magnitude of v.
    [[nodiscard]] bool stand_still_at(float v) const {
        for (int k = 0; k < n; ++k)
            if (v + at(k) == v) return true;
        return false;
    }
    // Whether 4-byte reals at the magnitude of v lie further apart than a sixteenth of a
    // spacing: slanted lines whose crossings and ends are rounded there stray across their
    // direction by enough to show as uneven spacings.
    [[nodiscard]] bool coarse_at(float v) const {
        const float apart = std::nextafter(std::abs(v), std::numeric_limits<float>::infinity()) - std::abs(v);
        for (int k = 0; k < n; ++k)
            if (apart > at(k) / 16.0f) return true;
        return false;
    }
};

// The angle of the lines and its sines and cosines, as hatch takes them.
struct Turn {
    float angle, sp, cp, sm, cm;
};

// The largest magnitude of the extent; infinity when a bound is not finite.
float magnitude(const ScanFrame& f) {
    float far = 0.0f;
    for (const float v : {f.xmin, f.xmax, f.ymin, f.ymax}) {
        if (!std::isfinite(v)) return std::numeric_limits<float>::infinity();
        far = std::max(far, std::abs(v));
    }
    return far;
}

// Whether a polygon of finite points reaches beyond the page so far that its 4-byte scan
// lines cannot carry the pattern there: a spacing too small to move a scan line at its
// farthest points, or, for slanted lines, 4-byte reals there coarse enough that the lines
// crossing its edges stray from their places (the ends of horizontal and vertical lines are
// rounded along the lines), or points so far that turning them overflows.
bool beyond_scan_reach(const ScanFrame& outline, const ScanFrame& turned, const Spacings& spacings, bool slanted,
                       const float* xpol, const float* ypol, int nvert) {
    if (!std::isfinite(magnitude(outline)) || within_page_reach(xpol, ypol, nvert)) return false;
    const float far = std::max(magnitude(outline), magnitude(turned));
    return !std::isfinite(far) || spacings.stand_still_at(far) || (slanted && spacings.coarse_at(far));
}

// The exact sum of the terms (8-byte reals that hold them exactly); false when one is not
// held.
bool exact_sum(std::initializer_list<double> terms, ExactReal& sum) {
    sum = ExactReal{};
    for (const double t : terms) {
        ExactReal e;
        if (!ExactReal::of(t, e)) return false;
        sum += e;
    }
    return true;
}

// The height of (x, y) in the frame turned by -angle about (xc, yc), exactly:
// yc + (y - yc) cm + (x - xc) sm, each product of two 4-byte reals held by an 8-byte one.
bool turned_height(float x, float y, float xc, float yc, const Turn& t, ExactReal& h) {
    return exact_sum({yc, double{y} * t.cm, -double{yc} * t.cm, double{x} * t.sm, -double{xc} * t.sm}, h);
}

// Hatches a polygon too far out for 4-byte scan lines: its lines lie where the figure's own
// lie, at the exact sums of the spacings from its lowest point in the frame turned about
// the centre of its extent, and are drawn over the polygon clipped to the page's reach, in
// a frame turned about the clipped polygon's own centre. A figure that encloses the page
// fills the page.
void hatch_carried(const float* xpol, const float* ypol, int nvert, const ScanFrame& outline, const Spacings& spacings,
                   const Turn& turn) {
    // The figure's centre, as hatch takes it (halves first where the sum would overflow).
    float xc = (outline.xmin + outline.xmax) / 2.0f, yc = (outline.ymin + outline.ymax) / 2.0f;
    if (!std::isfinite(xc)) xc = outline.xmin / 2.0f + outline.xmax / 2.0f;
    if (!std::isfinite(yc)) yc = outline.ymin / 2.0f + outline.ymax / 2.0f;
    ExactReal lowest;
    for (int i = 0; i < nvert; ++i) {
        ExactReal h;
        if (!turned_height(xpol[i], ypol[i], xc, yc, turn, h)) return;
        if (i == 0 || h < lowest) lowest = h;
    }
    std::vector<float> cx, cy;
    clip_to_page_reach(xpol, ypol, nvert, cx, cy);
    if (cx.size() < 3 || cx.size() > static_cast<std::size_t>(max_clipped_vertices)) return;
    std::copy(cx.begin(), cx.end(), work.x.begin());
    std::copy(cy.begin(), cy.end(), work.y.begin());
    work.x[cx.size()] = cx.front();
    work.y[cy.size()] = cy.front();
    work.m = static_cast<int>(cx.size()) + 1;
    const ScanFrame f = turn_work(turn.angle, turn.sm, turn.cm);
    if (f.xmin == f.xmax || f.ymin == f.ymax || spacings.stand_still_at(magnitude(f))) return;
    // A line at height h in the figure's frame lies at h - offset in the clipped polygon's.
    ExactReal offset, from_centre;
    if (!turned_height(f.xcent, f.ycent, xc, yc, turn, offset) || !ExactReal::of(f.ycent, from_centre)) return;
    offset -= from_centre;
    ExactReal bottom, period;
    if (!ExactReal::of(f.ymin, bottom)) return;
    bottom += offset;
    std::vector<ExactReal> steps(static_cast<std::size_t>(spacings.n));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (!ExactReal::of(spacings.at(static_cast<int>(k)), steps[k])) return;
        period += steps[k];
    }
    // On to the last line at or below the clipped polygon's bottom: whole rounds at once.
    ExactReal h = lowest;
    std::size_t index = 0;
    if (h <= bottom) {
        const ExactReal gap = bottom - h;
        h += gap - ExactReal::remainder(gap, period);
        while (h + steps[index] <= bottom) {
            h += steps[index];
            index = (index + 1) % steps.size();
        }
    }
    const float x1 = f.xmin - (f.xmax - f.xmin) / 2.0f;
    const float x2 = f.xmax + (f.xmax - f.xmin) / 2.0f;
    float last = -std::numeric_limits<float>::infinity();
    InterruptPoll poll;
    for (;;) {
        if (poll.step(work.m)) return;
        h += steps[index];
        index = (index + 1) % steps.size();
        const float yh = (h - offset).to_float();
        if (!(yh < f.ymax)) return;
        if (yh == last) continue;  // two lines closer than the 4-byte heights tell apart
        last = yh;
        draw_scan_line(yh, x1, x2, turn.angle, turn.sp, turn.cp, f.xcent, f.ycent);
    }
}

}  // namespace

bool segment_crossh(float xi1, float yi1, float xi2, float yi2, float x1p, float x2p, float yp, float& xc, float& yc) {
    float x1 = xi1, y1 = yi1, x2 = xi2, y2 = yi2;
    if (yi1 < yi2) {
        x1 = xi2, y1 = yi2, x2 = xi1, y2 = yi1;
    }
    const float dx1 = x1 - x1p;
    const float dy1 = y1 - yp;
    const float a11 = x2p - x1p;
    const float a12 = x1 - x2;
    const float a22 = y1 - y2;
    const float deta = a11 * a22;
    if (std::abs(deta) <= 1e-10f) return false;
    const float t = (a22 * dx1 - a12 * dy1) / deta;
    const float s = dy1 / a22;
    if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) return false;
    xc = x1 + (x2 - x1) * s;
    yc = y1 + (y2 - y1) * s;
    return true;
}

void hatch(const float* xpol, const float* ypol, int nvert, const float* space, int nspace, float angle) {
    if (nvert > max_vertices || nvert < 1 || nspace < 1) return;
    for (int i = 0; i < nvert; ++i) {
        work.x[static_cast<std::size_t>(i)] = xpol[i];
        work.y[static_cast<std::size_t>(i)] = ypol[i];
    }
    int m = nvert;
    if (xpol[nvert - 1] != xpol[0] || ypol[nvert - 1] != ypol[0]) {
        work.x[static_cast<std::size_t>(m)] = xpol[0];
        work.y[static_cast<std::size_t>(m)] = ypol[0];
        ++m;
    }
    work.m = m;
    if (m <= 2) return;
    const float dtor = 0.017453292f;
    const float sp = std::sin(angle * dtor), cp = std::cos(angle * dtor);
    const float sm = std::sin(-angle * dtor), cm = std::cos(-angle * dtor);
    const Spacings spacings{space, nspace};
    ScanFrame outline;
    work_bounds(outline);
    const ScanFrame whole = turn_work(angle, sm, cm);
    const bool slanted = std::abs(sp) > 1e-6f && std::abs(cp) > 1e-6f;
    if (beyond_scan_reach(outline, whole, spacings, slanted, xpol, ypol, nvert)) {
        const Turn turn{angle, sp, cp, sm, cm};
        return hatch_carried(xpol, ypol, nvert, outline, spacings, turn);
    }
    const float xmin = whole.xmin, xmax = whole.xmax, ymin = whole.ymin, ymax = whole.ymax;
    const float xcent = whole.xcent, ycent = whole.ycent;
    if (xmin == xmax || ymin == ymax || !std::isfinite(xmin) || !std::isfinite(ymin)) return;
    if (spacings.stand_still_at(ymin)) return;
    const auto spacing = [&spacings](int k) { return spacings.at(k); };
    const float x1 = xmin - (xmax - xmin) / 2.0f;
    const float x2 = xmax + (xmax - xmin) / 2.0f;
    const ScanBand band = page_band(angle, sm, cm, xcent, ycent, xmax - xmin, ymax - ymin);
    float yh = ymin + spacing(0);
    int index = 0;
    InterruptPoll poll;
    for (;;) {
        if (poll.step(m)) return;
        if (yh < band.lo) {
            // Beyond the page: on to the last scan line short of it, as the step-by-step
            // loop gets there, and from it as usual.
            CycledSum<float> at{yh, index};
            skip_cycled_sums(at, spacing, nspace, std::min(band.lo, ymax), true);
            yh = at.value;
            index = at.next;
        } else if (yh > band.hi) {
            return;
        } else {
            draw_scan_line(yh, x1, x2, angle, sp, cp, xcent, ycent);
        }
        const float next = yh + spacing(index);
        // A spacing too small to move the scan line would never reach the top.
        if (next == yh) return;
        yh = next;
        if (!(yh < ymax)) return;
        index = (index + 1) % nspace;
    }
}

void hatch_draw(const float* xpol, const float* ypol, int nvert, int ihatch) {
    if (ihatch > 10) return hatch_message("*** ERROR in HATCH_DRAW:  IHATCH > 10");
    if (ihatch < 1) return hatch_message("*** ERROR in HATCH_DRAW:  IHATCH < 1");
    if (nvert > max_vertices) return hatch_message("*** ERROR in HATCH_DRAW:  NVERT > 1000");
    if (nvert < 1) return hatch_message("*** ERROR in HATCH_DRAW:  NVERT < 1");
    const auto& p = hatch_space.space[static_cast<std::size_t>(ihatch - 1)];
    const int n = std::clamp(saturated_int(p[0]), 1, 10);
    hatch(xpol, ypol, nvert, &p[1], n, p[11]);
}

void hatch_set(int ihatch, const float* space, int nspace, float angle) {
    if (nspace > 10) return hatch_message("*** ERROR in HATCH_SET:  NSPACE > 10");
    if (nspace < 1) return hatch_message("*** ERROR in HATCH_SET:  NSPACE < 1");
    if (ihatch > 10) return hatch_message("*** ERROR in HATCH_SET:  IHATCH > 10");
    if (ihatch < 1) return hatch_message("*** ERROR in HATCH_SET:  IHATCH < 1");
    auto& p = hatch_space.space[static_cast<std::size_t>(ihatch - 1)];
    p[0] = static_cast<float>(nspace);
    for (int k = 0; k < nspace; ++k) p[static_cast<std::size_t>(k + 1)] = space[k];
    p[11] = angle;
}

void hatch_get(int ihatch, float* space, int& nspace, float& angle) {
    if (ihatch > 10) return hatch_message("*** ERROR in HATCH_GET:  IHATCH > 10");
    if (ihatch < 1) return hatch_message("*** ERROR in HATCH_GET:  IHATCH < 1");
    const auto& p = hatch_space.space[static_cast<std::size_t>(ihatch - 1)];
    for (int k = 0; k < 10; ++k) space[k] = p[static_cast<std::size_t>(k + 1)];
    nspace = saturated_int(p[0]);
    angle = p[11];
}

void hatch_scale(int ihatch, float sf) {
    if (ihatch > 10) return hatch_message("*** ERROR in HATCH_SCALE:  IHATCH > 10");
    if (ihatch < 0) return hatch_message("*** ERROR in HATCH_SCALE:  IHATCH < 0");
    for (int h = 1; h <= 10; ++h) {
        if (ihatch != 0 && h != ihatch) continue;
        auto& p = hatch_space.space[static_cast<std::size_t>(h - 1)];
        const int n = std::clamp(saturated_int(p[0]), 0, 10);
        for (int k = 1; k <= n; ++k) p[static_cast<std::size_t>(k)] *= sf;
    }
}
