// The dot-pattern polygon fill, drawn in one pass per output path (screen, plot file,
// bitmap) so that the dots sit on each device's own pixels. Rows are scanned with the
// even-odd rule; a vertex on a row counts once where the boundary passes through it and
// twice where it turns back.
#include "draw/dither.h"

#include "contour/pixel_extent.h"
#include "core/device_ranges.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "graph/page_services.h"
#include "interp/messages.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr int level_erase = 1;

bool pen_plotter(int code) { return code == 4 || code == 5 || code == 11 || code == 20; }

struct Polygon {
    std::vector<float> x, y;  // closed: the last point repeats the first
    int ix = 1, iy = 1;
    float xs1 = 0.0f, xs2 = 0.0f;  // the scan segment, wider than the polygon
};

// The crossings of the row at height y with the polygon's edges, in edge order.
void row_crossings(const Polygon& p, float y, std::vector<float>& xs) {
    xs.clear();
    const int npt = static_cast<int>(p.x.size());
    for (int i = 0; i + 1 < npt; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if ((y - p.y[a]) * (y - p.y[a + 1]) > 0.0f) continue;
        float xc = 0.0f, yc = 0.0f;
        if (!segment_crossh(p.x[a], p.y[a], p.x[a + 1], p.y[a + 1], p.xs1, p.xs2, y, xc, yc)) continue;
        if (xc != p.x[a] || yc != p.y[a]) {
            xs.push_back(xc);
            continue;
        }
        // The row passes through vertex i: find the last vertex before it off the row.
        int k = i;
        for (int steps = 0; steps < npt; ++steps) {
            k = k == 0 ? npt - 2 : k - 1;
            if (p.y[static_cast<std::size_t>(k)] != y) break;
        }
        const float turn = (y - p.y[static_cast<std::size_t>(k)]) * (y - p.y[a + 1]);
        // The edge ending at the vertex recorded it once; a top or bottom (the boundary
        // turns back) records it a second time, a pass through the row does not.
        if (turn > 0.0f) xs.push_back(xc);
    }
}

// Dots of one row between the crossing pairs; false when interrupted.
bool fill_row(const Polygon& p, const PixelGrid& g, float y, std::vector<float>& xs) {
    const float x0 = hardcopyrange.xminhp;
    const PixelSpan page = page_columns(g);
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        if (interrupt_pending()) return false;
        const float xa = xs[k], xb = xs[k + 1];
        if (xa == xb) continue;
        std::int64_t first = static_cast<std::int64_t>(saturated_int((xa - x0) / g.xinc)) + 2;
        std::int64_t last = static_cast<std::int64_t>(saturated_int((xb - x0) / g.xinc)) + 1;
        first = std::max<std::int64_t>(std::min<std::int64_t>(first, g.nxmax), g.nxmin);
        last = std::max<std::int64_t>(std::min<std::int64_t>(last, g.nxmax), g.nxmin);
        first = std::max(first, page.first);
        last = std::min(last, page.last);
        for (std::int64_t j = first; j <= last; ++j) {
            if ((j & 0xFFFF) == 0 && interrupt_pending()) return false;
            if (j % p.ix == 0) plot_r(x0 + static_cast<float>(j - 1) * g.xinc, y, 20);
        }
    }
    return true;
}

// The rows of one grid; false when interrupted.
bool scan(const Polygon& p, const PixelGrid& g, std::vector<float>& xs) {
    const PixelSpan page = page_rows(g);
    const std::int64_t first = std::max<std::int64_t>(g.nymin, page.first);
    const std::int64_t last = std::min<std::int64_t>(g.nymax, page.last);
    for (std::int64_t n = first; n <= last; ++n) {
        if (n % p.iy != 0) continue;
        if (interrupt_pending()) return false;
        const float y = hardcopyrange.yminhp + static_cast<float>(n - 1) * g.yinc;
        row_crossings(p, y, xs);
        if (xs.empty() || xs.size() % 2 != 0) continue;
        if (!fill_row(p, g, y, xs)) return false;
    }
    return true;
}

// The drawing level as it was, put back at the end.
class SavedLevel {
public:
    SavedLevel() : level_(plot_level.ilev) {}
    ~SavedLevel() {
        if (plot_level.ilev != level_) plot_data_level(level_);
    }
    SavedLevel(const SavedLevel&) = delete;
    SavedLevel& operator=(const SavedLevel&) = delete;

private:
    int level_;
};

}  // namespace

void dither(const float* xpol, const float* ypol, int nvert, int ix, int iy, bool erase) {
    if (nvert < 1) return;
    Polygon p;
    std::vector<float> crossings;  // of one row
    p.ix = std::clamp(ix, 1, 9);
    p.iy = std::clamp(iy, 1, 9);
    try {
        p.x.reserve(static_cast<std::size_t>(nvert) + 1);
        p.y.reserve(static_cast<std::size_t>(nvert) + 1);
        crossings.reserve(static_cast<std::size_t>(nvert) + 2);
    } catch (const std::bad_alloc&) {
        error_message("DITHER", "allocating dynamic array space");
        return;
    }
    p.x.assign(xpol, xpol + nvert);
    p.y.assign(ypol, ypol + nvert);
    if (p.x.back() != p.x.front() || p.y.back() != p.y.front()) {
        p.x.push_back(p.x.front());
        p.y.push_back(p.y.front());
    }
    if (p.x.size() <= 2) return;
    const auto [xmin, xmax] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [ymin, ymax] = std::minmax_element(p.y.begin(), p.y.end());
    if (*xmin == *xmax || *ymin == *ymax) return;

    PixelGrid screen, plot_file, bitmap;
    pixel_extent(*xmin, *xmax, *ymin, *ymax, screen, plot_file, bitmap);
    if (interrupt_pending()) return;
    const float d = (*xmax - *xmin) / 2.0f;
    p.xs1 = *xmin - d;
    p.xs2 = *xmax + d;

    const SavedLevel level;  // put back after the switches, so the screen gets it
    const OutputSwitches saved;
    if (erase) plot_data_level(level_erase);
    plotmonitor2.imonitor2 = 0;
    to_bit_or_not.well = false;
    if (saved.monitor1() != 0 && !scan(p, screen, crossings)) return;
    flush_plot();

    plotmonitor2.imonitor2 = pen_plotter(saved.monitor2()) ? 0 : saved.monitor2();
    plotmonitor.imonitor = 0;
    cdwg.dwgon = false;
    if (plotmonitor2.imonitor2 != 0 && !scan(p, plot_file, crossings)) return;

    to_bit_or_not.well = saved.bitmap();
    plotmonitor2.imonitor2 = 0;
    if (to_bit_or_not.well) (void)scan(p, bitmap, crossings);
}
