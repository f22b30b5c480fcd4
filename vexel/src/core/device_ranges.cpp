// Page and device transformations: hardcopy_range, monitor_range and monitor2_range derive
// the plot-to-device maps, their inverses and the clip ranges. Called by set_plot_devices
// and MIRROR whenever the devices, the page size, the units or the orientation change; the
// page's reach by the hatching, the dashed lines and the figure fills.
#include "core/device_ranges.h"

#include "devices/generic_terminal.h"
#include "devices/plot_devices.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Turns page and device extents into affine maps kept in globals that the three set-up functions
// share. hardcopy_range writes plot_to_hardcopy; each monitor set-up builds a hardcopy-to-device
// map, and finish_monitor chains it after plot_to_hardcopy, so the page has to be set up before a
// monitor's maps mean anything. A later hardcopy_range goes on to refresh the first monitor's maps
// but not the second's, which need monitor2_range again. Extents are clamped first and then tested
// for equal ends, which keeps zero widths out of the scale divisions. page_reach just reads the
// stored page rectangle.
struct SizeRow {
    float x0, x1, y0, y1;
};

// Device size limits by code 0..20, monitor 1 column.
constexpr SizeRow size_table[21] = {
    {0, 0, 0, 0},         {0, 639, 0, 479},      {0, 1023, 0, 779},    {0, 511, 0, 479},
    {0, 215.9f, 0, 27.94f}, {0, 109.22f, 0, 83.82f}, {0, 571, 0, 479},    {0, 639, 0, 479},
    {0, 639, 0, 479},     {0, 639, 0, 479},      {0, 3300, 0, 2550},   {0, 109.22f, 0, 83.82f},
    {-2048, 2047, -1560, 1559}, {0, 3328, 0, 2560}, {0, 3357, 0, 2400},  {0, 1, 0, 0.75f},
    {0, 639, 0, 479},     {0, 639, 0, 479},      {0, 1, 0, 0.75f},     {0, 1, 0, 1},
    {0, 0, 0, 0},
};

// Writes the refusal on standard output; returns the failure status.
int refuse(const std::string& text) {
    (void)recio::write_record(recio::kStdout, text);
    return 1;
}

// Pads to five columns, so 19 becomes three blanks and "19"; wider numbers are written in full,
// and any int fits the buffer.
std::string code_i5(int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", code);
    return buf;
}

float clamp_limits(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

// Hardcopy units to monitor device units; the rotated form undoes the rotation of the
// page on the hardcopy, so the monitor always shows the page upright.
AffineMap hardcopy_to_device(const MonitorRange& m, float xminh, float xmaxh, float yminh, float ymaxh, int orient) {
    AffineMap t;
    if (orient != -1) {
        // Each scale is device extent over hardcopy extent, and the shift is solved so that the
        // minimum corner lands on the minimum corner. The callers have ruled out equal hardcopy
        // ends before dividing.
        t.r = {(m.xmaxm - m.xminm) / (xmaxh - xminh), 0.0f, 0.0f, (m.ymaxm - m.yminm) / (ymaxh - yminh)};
        t.s = {m.xminm - t.r[0] * xminh, m.yminm - t.r[3] * yminh};
    } else {
        // Device x follows hardcopy y, and device y runs against hardcopy x. With hardcopy x
        // 0..2000 and device y 0..500, r[1] is -0.25 and s[1] is 500, so x = 0 lands at 500 and x
        // = 2000 at 0.
        t.r = {0.0f, -(m.ymaxm - m.yminm) / (xmaxh - xminh), (m.xmaxm - m.xminm) / (ymaxh - yminh), 0.0f};
        t.s = {m.xminm - t.r[2] * yminh, m.ymaxm - t.r[1] * xminh};
    }
    return t;
}

// a applied after b.
AffineMap compose(const AffineMap& a, const AffineMap& b) {
    AffineMap t;
    t.r[0] = a.r[0] * b.r[0] + a.r[2] * b.r[1];
    t.r[1] = a.r[1] * b.r[0] + a.r[3] * b.r[1];
    t.r[2] = a.r[0] * b.r[2] + a.r[2] * b.r[3];
    t.r[3] = a.r[1] * b.r[2] + a.r[3] * b.r[3];
    // The shift of b is itself a point in a's source units, so it goes through the whole of a,
    // shift included.
    t.s[0] = a.x_of(b.s[0], b.s[1]);
    t.s[1] = a.y_of(b.s[0], b.s[1]);
    return t;
}

// The inverse map; a singular map leaves the old inverse in place.
void invert(const AffineMap& m, AffineMap& inv) {
    const float det = m.r[0] * m.r[3] - m.r[1] * m.r[2];
    // Also catches overflow and NaN, which would otherwise spread into the cursor and clip values.
    if (det == 0.0f || !std::isfinite(det)) return;
    inv.r = {m.r[3] / det, -m.r[1] / det, -m.r[2] / det, m.r[0] / det};
    // Uses the inverse matrix just stored, so it must follow it. A scale of 2 with shift 10
    // inverts to 0.5 with shift -5. The two arguments must be different objects, as inv is
    // overwritten while m is still being read.
    inv.s[0] = -inv.r[0] * m.s[0] - inv.r[2] * m.s[1];
    inv.s[1] = -inv.r[1] * m.s[0] - inv.r[3] * m.s[1];
}

// Composition, inverse and clip range of one monitor (steps shared by the three set-ups).
void finish_monitor(const AffineMap& to_monitor_from_hardcopy, AffineMap& plot_to, AffineMap& to_plot, MonitorRange& m) {
    plot_to = compose(to_monitor_from_hardcopy, plot_to_hardcopy);
    invert(plot_to, to_plot);
    const float x0 = to_plot.x_of(m.xminm, m.yminm);
    const float y0 = to_plot.y_of(m.xminm, m.yminm);
    const float x1 = to_plot.x_of(m.xmaxm, m.ymaxm);
    const float y1 = to_plot.y_of(m.xmaxm, m.ymaxm);
    // The widths keep their sign, so the clip range grows outward even when an axis runs backwards
    // (x1 below x0).
    const float wx = (x1 - x0) * 1e-6f;
    const float wy = (y1 - y0) * 1e-6f;
    m.xminmp = x0 - wx;
    m.xmaxmp = x1 + wx;
    m.yminmp = y0 - wy;
    m.ymaxmp = y1 + wy;
}

// Clamps the requested device extent into the range record.
void clamp_monitor_extent(MonitorRange& m, const MonitorSize& lim, float xminm, float xmaxm, float yminm, float ymaxm) {
    // A request wholly outside the limits collapses to equal ends: 700..900 against 0..639 gives
    // 639..639, which the callers then refuse.
    m.xminm = clamp_limits(xminm, lim.xminmsize, lim.xmaxmsize);
    m.xmaxm = clamp_limits(xmaxm, lim.xminmsize, lim.xmaxmsize);
    m.yminm = clamp_limits(yminm, lim.yminmsize, lim.ymaxmsize);
    m.ymaxm = clamp_limits(ymaxm, lim.yminmsize, lim.ymaxmsize);
}

}  // namespace

MonitorSize device_size_limits(int code, int monitor) {
    if (code < 0 || code > 20) return {};
    const SizeRow& row = size_table[code];
    MonitorSize size{row.x0, row.x1, row.y0, row.y1};
    // The table holds monitor 1 values; these codes differ on the second monitor and replace all
    // or part of the row.
    if (monitor == 2) {
        if (code == 14) size = {0, 13200, 0, 10200};
        if (code == 15 || code == 18) size.ymaxmsize = 1;
        if (code == 20) size = {-21272, 21272, -16672, 16672};
    }
    return size;
}

int hardcopy_range(float xminh, float xmaxh, float yminh, float ymaxh, float xminhp, float xmaxhp, float yminhp,
                   float ymaxhp, int iorienth) {
    HardcopyRange2& h2 = hardcopyrange2;
    const int ibit = bitmap_device.ibit;
    if (ibit == 6) {
        // Here the extent starts at 0 whatever minimum was passed, and its upper ends are at least
        // 1, so the equal-ends tests on the bitmap extent cannot fail for ordinary numbers.
        h2 = {0.0f, std::max(xmaxh, 1.0f), 0.0f, std::max(ymaxh, 1.0f)};
    } else {
        float xhi = 2047, yhi = 1504;
        if (ibit == 5) xhi = 9899, yhi = 1439;
        if (ibit == 32 || ibit == 132) xhi = 2999, yhi = 2249;
        h2 = {clamp_limits(xminh, 0, xhi), clamp_limits(xmaxh, 0, xhi), clamp_limits(yminh, 0, yhi),
              clamp_limits(ymaxh, 0, yhi)};
    }
    if (ibit == 5 || ibit == 32 || ibit == 132) {
        // Coordinates count from 0, so the size is the highest one plus 1; the cap at INT_MAX - 1
        // leaves room for that addition.
        const int nx = std::min(saturated_int(std::round(std::max(h2.xminh2, h2.xmaxh2))), INT_MAX - 1) + 1;
        const int ny = std::min(saturated_int(std::round(std::max(h2.yminh2, h2.ymaxh2))), INT_MAX - 1) + 1;
        // Raster lines are counted along hardcopy x, and the bits of a line run along y, rounded
        // up to whole bytes. For code 32 at full size, 3000 by 2250 points give 3000 lines of 282
        // bytes.
        graphics_bitmap.nydim = ibit == 5 ? 3 * nx : nx;
        graphics_bitmap.nxdim = (ny + 7) / 8;
    }
    if (h2.xminh2 == h2.xmaxh2) return refuse(" ***Error*** in HARDCOPY_RANGE: XMINH = XMAXH.");
    if (h2.yminh2 == h2.ymaxh2) return refuse(" ***Error*** in HARDCOPY_RANGE: YMINH = YMAXH.");
    if (xminhp == xmaxhp) return refuse(" ***Error*** in HARDCOPY_RANGE: XMINHP = XMAXHP.");
    if (yminhp == ymaxhp) return refuse(" ***Error*** in HARDCOPY_RANGE: YMINHP = YMAXHP.");
    // Stored only after all four tests, so a refusal keeps the previous page rectangle and map,
    // though hardcopyrange2 already holds the new extent.
    hardcopyrange = {xminhp, xmaxhp, yminhp, ymaxhp, iorienth == 0 || iorienth == -1 ? iorienth : 1};
    // The line count only grows here; a smaller page keeps the larger count.
    if (ibit != 5 && ibit != 6 && ibit != 32 && ibit != 132)
        bitmap_status.maxlines = std::max(bitmap_status.maxlines, std::min(saturated_int(h2.xmaxh2), INT_MAX - 1) + 1);
    AffineMap& p = plot_to_hardcopy;
    if (iorienth != -1) {
        p.r = {(h2.xmaxh2 - h2.xminh2) / (xmaxhp - xminhp), 0.0f, 0.0f, (h2.ymaxh2 - h2.yminh2) / (ymaxhp - yminhp)};
        p.s = {h2.xminh2 - xminhp * p.r[0], h2.yminh2 - yminhp * p.r[3]};
    } else {
        // Plot x runs along hardcopy y, and plot y against hardcopy x. For plot y 0..100 on
        // hardcopy x 0..2047, r[2] is -20.47 and s[0] is 2047, so y = 0 lands at 2047 and y = 100
        // at 0. hardcopy_to_device reverses this turn.
        p.r = {0.0f, (h2.ymaxh2 - h2.yminh2) / (xmaxhp - xminhp), -(h2.xmaxh2 - h2.xminh2) / (ymaxhp - yminhp), 0.0f};
        p.s = {h2.xmaxh2 - yminhp * p.r[2], h2.yminh2 - xminhp * p.r[1]};
    }
    // Until monitor_range has set its flag, the page is fitted to the device extent already
    // stored; an empty one ends the set-up successfully, since its scale would be 0. Afterwards
    // the existing hardcopy-to-monitor map is kept and only chained again with the new page map.
    if (!call_monitor_range.monitor_range_called) {
        if (monitorrange.xmaxm == monitorrange.xminm || monitorrange.ymaxm == monitorrange.yminm) return 0;
        hardcopy_to_monitor = hardcopy_to_device(monitorrange, h2.xminh2, h2.xmaxh2, h2.yminh2, h2.ymaxh2,
                                                 monitor_range2.iorientm);
    }
    finish_monitor(hardcopy_to_monitor, plot_to_monitor, monitor_to_plot, monitorrange);
    return 0;
}

int monitor_range(int imonitor, int ioutm, float xminh, float xmaxh, float yminh, float ymaxh, float& xminm,
                  float& xmaxm, float& yminm, float& ymaxm, int iorientm) {
    plotmonitor.imonitor = imonitor;
    // Recorded before any check, so even a refused call or code 0 replaces the remembered
    // arguments.
    monitor_range2 = {xminh, xmaxh, yminh, ymaxh, iorientm};
    if (imonitor == 0) return 0;
    if (imonitor < 1 || imonitor > 18) {
        return refuse(" ***Error*** in MONITOR_RANGE: invalid monitor type: " + code_i5(imonitor));
    }
    if (imonitor == 17) {
        // The terminal's size bounds the device; the extent given is the part of it that
        // shows the page, shaped as the page is (as for every other terminal).
        float gx0 = 0, gx1 = 0, gy0 = 0, gy1 = 0;
        generic_terminal_size(gx0, gx1, gy0, gy1);
        monitor_size = {gx0, gx1, gy0, gy1};
    } else {
        monitor_size = device_size_limits(imonitor, 1);
    }
    call_monitor_range.monitor_range_called = true;
    plotmonitor.ioutm = ioutm;
    MonitorRange& m = monitorrange;
    clamp_monitor_extent(m, monitor_size, xminm, xmaxm, yminm, ymaxm);
    // Written list-directed: one more blank in front.
    if (m.xminm == m.xmaxm) return refuse("  ***Error*** in MONITOR_RANGE: XMINM = XMAXM");
    if (m.yminm == m.ymaxm) return refuse("  ***Error*** in MONITOR_RANGE: YMINM = YMAXM");
    if (xminh == xmaxh) return refuse("  ***Error*** in MONITOR_RANGE: XMINH = XMAXH");
    if (yminh == ymaxh) return refuse("  ***Error*** in MONITOR_RANGE: YMINH = YMAXH");
    // Any orientation but -1 is stored as 1, and hardcopy_range later reads this stored value.
    if (monitor_range2.iorientm != -1) monitor_range2.iorientm = 1;
    hardcopy_to_monitor = hardcopy_to_device(m, xminh, xmaxh, yminh, ymaxh, monitor_range2.iorientm);
    finish_monitor(hardcopy_to_monitor, plot_to_monitor, monitor_to_plot, m);
    return 0;
}

int monitor2_range(int imonitor2, int ioutm2, float xminh, float xmaxh, float yminh, float ymaxh, float xminm,
                   float xmaxm, float yminm, float ymaxm, int iorientm) {
    plotmonitor2.imonitor2 = imonitor2;
    monitor2_range2 = {xminh, xmaxh, yminh, ymaxh, iorientm};
    if (imonitor2 == 0) return 0;
    // Codes 19 and 20 are accepted here, while monitor_range stops at 18.
    if (imonitor2 < 1 || imonitor2 > 20) {
        return refuse(" ***Error*** in MONITOR2_RANGE: Invalid monitor type: " + code_i5(imonitor2));
    }
    monitor2_size = device_size_limits(imonitor2, 2);
    plotmonitor2.ioutm2 = ioutm2;
    MonitorRange& m = monitor2range;
    clamp_monitor_extent(m, monitor2_size, xminm, xmaxm, yminm, ymaxm);
    if (m.xminm == m.xmaxm) return refuse(" ***Error*** in MONITOR2_RANGE: XMINM = XMAXM.");
    if (m.yminm == m.ymaxm) return refuse(" ***Error*** in MONITOR2_RANGE: YMINM = YMAXM.");
    if (xminh == xmaxh) return refuse(" ***Error*** in MONITOR2_RANGE: XMINH = XMAXH.");
    if (yminh == ymaxh) return refuse(" ***Error*** in MONITOR2_RANGE: YMINH = YMAXH.");
    if (monitor2_range2.iorientm != -1) monitor2_range2.iorientm = 1;
    hardcopy_to_monitor2 = hardcopy_to_device(m, xminh, xmaxh, yminh, ymaxh, monitor2_range2.iorientm);
    finish_monitor(hardcopy_to_monitor2, plot_to_monitor2, monitor2_to_plot, m);
    return 0;
}

PageReach page_reach(double margin) {
    const HardcopyRange& p = hardcopyrange;
    const double w = double{p.xmaxhp} - p.xminhp;
    const double h = double{p.ymaxhp} - p.yminhp;
    // Written as negated comparisons so that NaN fails too. A reversed or empty page, or a
    // negative margin, gives a reach that is not known.
    if (!(w > 0.0 && h > 0.0) || !(margin >= 0.0)) return {};
    // A page of 0..100 in x with margin 5 reaches from -105 to 205.
    return {true, p.xminhp - w - margin, p.xmaxhp + w + margin, p.yminhp - h - margin, p.ymaxhp + h + margin};
}
