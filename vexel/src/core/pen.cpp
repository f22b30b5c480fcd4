// The pen primitive plot_r with its lazy page start, the page clipping, the fan-out of
// moves, draws and dots to monitor 1, monitor 2 and the page bitmap (pen_up, pen_down,
// plot_point), end_plot, plot_x, window_clip, segment_cross, line_thickness and minmax.
// Called by every routine that draws.
#include "core/pen.h"

#include "core/device_ranges.h"
#include "core/dashed_lines.h"
#include "core/exact_clip.h"
#include "core/pen_run.h"
#include "platform/interrupt.h"
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/monitor_pen.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "devices/recording_device.h"
#include "devices/terminal_buffer.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The widest brush line on a bitmap, in pixels: far beyond any page.
constexpr int widest_pen = 1 << 16;

bool finite_point(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Inside a rectangle given in either order, borders included.
bool inside(float x, float y, float xmin, float xmax, float ymin, float ymax) {
    return (x - xmin) * (xmax - x) >= 0.0f && (y - ymin) * (ymax - y) >= 0.0f;
}

bool inside_page(float x, float y) {
    const HardcopyRange& h = hardcopyrange;
    return inside(x, y, h.xminhp, h.xmaxhp, h.yminhp, h.ymaxhp);
}

bool inside_monitor(const MonitorRange& m, float x, float y) {
    return inside(x, y, m.xminmp, m.xmaxmp, m.yminmp, m.ymaxmp);
}

bool monitor1_in_use() { return plotmonitor.imonitor != 0; }
bool monitor2_in_use() { return plotmonitor2.imonitor2 != 0; }
bool bitmap_in_use() { return to_bit_or_not.well && hardcopyrange.iorienth != 0; }

// Runs a pending page start, or starts the paths that came into use in mid-page.
void start_pending_page() {
    if (plot_clear.clear) {
        (void)clear_plot();
        return;
    }
    PlotClearA& c = plot_clear_a;
    c.clearunc = false;
    if ((monitor1_in_use() && !c.clear1) || (monitor2_in_use() && !c.clear2) ||
        (hardcopyrange.iorienth != 0 && !c.clearh))
        (void)clear_plot();
    c.clearunc = true;
}

void record_in_drawing(float x, float y, int ipen) {
    if (cdwg.dwgon && !cdwg.dwgtxt) (void)put_dwg(x, y, ipen, 0);
}

// Sends the clipped stroke to one monitor.
void send_clipped(void (*monitor)(float, float, int), float xp, float yp, float x, float y, const MonitorRange& m) {
    std::array<float, 2> xd{}, yd{};
    int ndraw = 0;
    window_clip(xp, yp, x, y, m.xminmp, m.xmaxmp, m.yminmp, m.ymaxmp, xd, yd, ndraw);
    if (ndraw == 1) {
        monitor(xd[0], yd[0], 2);
    } else if (ndraw == 2) {
        monitor(xd[0], yd[0], 3);
        monitor(xd[1], yd[1], 2);
    }
}

// Inside the monitor's range given in its usual order, borders included: a stroke with
// both ends there goes over whole, as the clipping would hand it back.
bool inside_ordered(const MonitorRange& m, float x, float y) {
    return m.xminmp <= x && x <= m.xmaxmp && m.yminmp <= y && y <= m.ymaxmp;
}

// Sends the stroke to one monitor, clipped to its range where it leaves it.
void send_stroke(void (*monitor)(float, float, int), float xp, float yp, float x, float y, const MonitorRange& m) {
    if (inside_ordered(m, x, y) && inside_ordered(m, xp, yp)) {
        monitor(x, y, 2);
        return;
    }
    send_clipped(monitor, xp, yp, x, y, m);
}

int to_pixel(float v) { return rounded_int(static_cast<double>(v)); }

void hardcopy_line(int ix1, int iy1, int ix2, int iy2) {
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::Hardcopy, 3, 0.0f, 0.0f, 0, {ix1, iy1, ix2, iy2}});
        return;
    }
    plot_hardcopy(ix1, iy1, ix2, iy2, plothardcopy.hardcopy.data(), hardcopy_line_bytes, plothardcopy.n1,
                  plothardcopy.n2);
}

// A column of pixels of a wide brush: the same as the pixel line, a run of bits at a time.
void hardcopy_column(int ix, int iy1, int iy2) {
    if (recording_device() != nullptr) {
        hardcopy_line(ix, iy1, ix, iy2);
        return;
    }
    plot_hardcopy_column(ix, iy1, iy2, plothardcopy.hardcopy.data(), hardcopy_line_bytes, plothardcopy.n1,
                         plothardcopy.n2);
}

// The widest brush, in pixels: a pen wider than the page draws as one as wide as the page.
int page_wide_brush() {
    const HardcopyRange2& h = hardcopyrange2;
    const double extent = std::max(static_cast<double>(h.xmaxh2) - h.xminh2, static_cast<double>(h.ymaxh2) - h.yminh2);
    return std::clamp(saturated_int(extent), 0, widest_pen - 1) + 1;
}

// A brush up to this width stamps one pixel line per brush pixel; a wider one paints the
// area its stroke covers, row by row, so that its cost grows with that area and not with
// the width squared for every stroke.
constexpr int widest_stamped_brush = 16;

// An interval of x on one pixel row; empty when lo > hi.
struct Span {
    double lo = 1.0, hi = 0.0;
    bool empty() const { return lo > hi; }
    void join(const Span& s) {
        if (s.empty()) return;
        if (empty()) {
            *this = s;
            return;
        }
        lo = std::min(lo, s.lo);
        hi = std::max(hi, s.hi);
    }
    void meet(const Span& s) {
        lo = std::max(lo, s.lo);
        hi = std::min(hi, s.hi);
    }
};

constexpr Span whole_row{-1e300, 1e300};

// The x where a * x + b lies in [lo, hi].
Span linear_span(double a, double b, double lo, double hi) {
    if (a == 0.0) return b >= lo && b <= hi ? whole_row : Span{};
    const double x1 = (lo - b) / a, x2 = (hi - b) / a;
    return {std::min(x1, x2), std::max(x1, x2)};
}

// A stroke from (x1, y1) to (x2, y2) in pixels with a brush of w pixels across.
struct WideStroke {
    double x1, y1, x2, y2;
    int lo, hi;  // the square brush's pixel offsets: lo..hi on both axes
    double centre, radius;  // the round brush: its disc about (centre, centre), in pixels

    // Row y of the square brush swept along the stroke: the stroke's points within the
    // brush's rows, widened by its columns.
    Span square_row(double y) const {
        Span t{0.0, 1.0};
        t.meet(linear_span(y2 - y1, y1, y - hi, y - lo));
        if (t.empty()) return t;
        const double xa = x1 + t.lo * (x2 - x1), xb = x1 + t.hi * (x2 - x1);
        return {std::min(xa, xb) + lo, std::max(xa, xb) + hi};
    }

    // Row y of the disc swept along the stroke: the discs at both ends and the band
    // between them.
    Span round_row(double y) const {
        const double yy = y - centre;
        Span row;
        for (const auto& [ex, ey] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            const double dy = yy - ey;
            if (dy * dy > radius * radius) continue;
            const double half = std::sqrt(radius * radius - dy * dy);
            row.join({ex - half, ex + half});
        }
        const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
        if (length > 0.0) {
            Span band = linear_span(-dy / length, dx * (yy - y1) / length + dy * x1 / length, -radius, radius);
            band.meet(linear_span(dx, dy * (yy - y1) - dx * x1, 0.0, length * length));
            row.join(band);
        }
        if (!row.empty()) row = {row.lo + centre, row.hi + centre};
        return row;
    }
};

// The page's pixels: a wide brush is painted no further than one pixel beyond them.
Span page_pixels(bool x_axis) {
    const HardcopyRange2& h = hardcopyrange2;
    const double a = x_axis ? h.xminh2 : h.yminh2, b = x_axis ? h.xmaxh2 : h.ymaxh2;
    return {std::min(a, b) - 1.0, std::max(a, b) + 1.0};
}

// The stroke painted as spans of pixels: along the rows of the PNG page, along the columns
// of a printer's raster (its lines run up the page), so that every span fills memory in order.
void wide_brush_line(int ix1, int iy1, int ix2, int iy2, int w, bool round) {
    const bool columns = bitmap_device.ibit != 6;
    if (columns) {
        std::swap(ix1, iy1);
        std::swap(ix2, iy2);
    }
    const int hi = w / 2;
    const int lo = w % 2 == 0 ? 1 - hi : -hi;
    const WideStroke s{static_cast<double>(ix1), static_cast<double>(iy1), static_cast<double>(ix2),
                       static_cast<double>(iy2), lo, hi, w % 2 == 0 ? 0.5 : 0.0, w / 2.0};
    const Span across = page_pixels(!columns), up = page_pixels(columns);
    constexpr double edge = 1e-9;  // a pixel on the brush's edge is inside it
    const double ylo = std::max(up.lo, static_cast<double>(std::min(iy1, iy2)) + lo);
    const double yhi = std::min(up.hi, static_cast<double>(std::max(iy1, iy2)) + hi);
    for (double y = std::ceil(ylo); y <= yhi; y += 1.0) {
        if (ctrlc.ctrlc_called != 0) return;
        Span row = round ? s.round_row(y) : s.square_row(y);
        row.meet(across);
        if (row.empty()) continue;
        const double first = std::ceil(row.lo - edge), last = std::floor(row.hi + edge);
        if (first > last) continue;
        const int iy = saturated_int(y), a = saturated_int(first), b = saturated_int(last);
        if (columns) hardcopy_column(iy, a, b);
        else hardcopy_line(a, iy, b, iy);
    }
}

// The pixel line drawn with the brush of lwidth: one line, a square or a round brush. A
// narrow brush costs its width squared in lines, so its rows look at the interrupt flag.
void brush_line(int ix1, int iy1, int ix2, int iy2) {
    const int lwidth = plot_hardcopy_linewidth.lwidth;
    const int w = std::min(lwidth < 0 ? -lwidth : lwidth, page_wide_brush());
    if (w <= 1) {
        hardcopy_line(ix1, iy1, ix2, iy2);
        return;
    }
    const bool round = lwidth < -3;
    if (w > widest_stamped_brush) {
        wide_brush_line(ix1, iy1, ix2, iy2, w, round);
        return;
    }
    const int hi = w / 2;
    const int lo = w % 2 == 0 ? 1 - hi : -hi;
    const float radius2 = (static_cast<float>(w) / 2.0f) * (static_cast<float>(w) / 2.0f);
    for (int j = lo; j <= hi; ++j) {
        if (ctrlc.ctrlc_called != 0) return;
        for (int i = lo; i <= hi; ++i) {
            if (round) {
                const float di = w % 2 == 0 ? static_cast<float>(i) - 0.5f : static_cast<float>(i);
                const float dj = w % 2 == 0 ? static_cast<float>(j) - 0.5f : static_cast<float>(j);
                if (di * di + dj * dj > radius2) continue;
            }
            hardcopy_line(ix1 + i, iy1 + j, ix2 + i, iy2 + j);
        }
    }
}

void bitmap_stroke(float x1, float y1, float x2, float y2) {
    if (!bitmap_in_use()) return;
    const AffineMap& t = plot_to_hardcopy;
    brush_line(to_pixel(t.x_of(x1, y1)), to_pixel(t.y_of(x1, y1)), to_pixel(t.x_of(x2, y2)), to_pixel(t.y_of(x2, y2)));
}

// The stroke from `from` to (x, y) clipped to the page: down(x, y) draws to a point, up(x, y)
// moves there. A stroke with both ends on the page goes over whole.
template <class Down, class Up>
void stroke_on_page(const PlotPrevious& from, float x, float y, Down down, Up up) {
    if (inside_page(x, y) && inside_page(from.xp, from.yp)) {
        down(x, y);
        return;
    }
    const HardcopyRange& h = hardcopyrange;
    std::array<float, 2> xd{}, yd{};
    int ndraw = 0;
    window_clip(from.xp, from.yp, x, y, h.xminhp, h.xmaxhp, h.yminhp, h.ymaxhp, xd, yd, ndraw);
    if (ndraw == 1) {
        down(xd[0], yd[0]);
    } else if (ndraw == 2) {
        up(xd[0], yd[0]);
        down(xd[1], yd[1]);
    }
}

void draw_on_page(float x, float y) {
    const PlotPrevious from = plot_previous;
    plot_previous = {x, y, 2};
    stroke_on_page(from, x, y, pen_down, pen_up);
}

void dot_on_page(float x, float y) {
    plot_previous = {x, y, 20};
    if (inside_page(x, y)) {
        plot_point(x, y);
    } else if (cdwg.dwgon) {
        (void)put_dwg(x, y, 3, 0);
        (void)put_dwg(x, y, 2, 0);
    }
}

void illegal_pen(int ipen) {
    transparent_mode(0);
    char code[16];
    std::snprintf(code, sizeof code, "%5d", ipen);
    (void)recio::write_record(recio::kStdout, std::string(" ***Error*** IPEN =") + code + " is illegal in call to PLOT_R.");
}

}  // namespace

void plot_r(float x, float y, int ipen) {
    int code = ipen == 1 ? plot_previous.ipenp : ipen;
    if (code == 4) code = 2;
    start_pending_page();
    switch (code) {
    case 3:
        if (!finite_point(x, y)) return;
        record_in_drawing(x, y, 3);
        plot_previous = {x, y, 3};
        if (inside_page(x, y)) pen_up(x, y);
        return;
    case 2:
        if (!finite_point(x, y)) return;
        record_in_drawing(x, y, 2);
        draw_on_page(x, y);
        return;
    case 20:
        if (!finite_point(x, y)) return;
        dot_on_page(x, y);
        return;
    case 99:
        flush_plot();
        return;
    case 999:
        end_plot();
        return;
    case 0:
        (void)clear_plot();
        return;
    default:
        illegal_pen(ipen);
        return;
    }
}

void pen_down(float x, float y) {
    if (!finite_point(x, y)) return;
    const float xl = plothardcopy.xlast;
    const float yl = plothardcopy.ylast;
    if (monitor1_in_use()) send_stroke(plot_monitor, xl, yl, x, y, monitorrange);
    if (monitor2_in_use()) send_stroke(plot_monitor2, xl, yl, x, y, monitor2range);
    bitmap_stroke(xl, yl, x, y);
    plothardcopy.xlast = x;
    plothardcopy.ylast = y;
}

void pen_up(float x, float y) {
    if (!finite_point(x, y)) return;
    plothardcopy.xlast = x;
    plothardcopy.ylast = y;
    if (monitor1_in_use() && inside_monitor(monitorrange, x, y)) plot_monitor(x, y, 3);
    if (monitor2_in_use() && inside_monitor(monitor2range, x, y)) plot_monitor2(x, y, 3);
}

void plot_point(float x, float y) {
    if (!finite_point(x, y)) return;
    if (cdwg.dwgon) {
        (void)put_dwg(x, y, 3, 0);
        (void)put_dwg(x, y, 2, 0);
    }
    if (plot_clear.clear) (void)clear_plot();
    if (monitor1_in_use() && inside_monitor(monitorrange, x, y)) plot_monitor(x, y, 20);
    if (monitor2_in_use() && inside_monitor(monitor2range, x, y)) plot_monitor2(x, y, 20);
    bitmap_stroke(x, y, x, y);
    plothardcopy.xlast = x;
    plothardcopy.ylast = y;
}

void plot_dot_row(const float* xs, std::size_t n, float y, bool on_page) {
    if (n == 0) return;
    // Each dot the whole way wherever it does more than go to monitor 2: the screen, the
    // bitmap, the drawing file or a page still to be started take it too.
    if (on_page) start_pending_page();
    if (cdwg.dwgon || plot_clear.clear || monitor1_in_use() || bitmap_in_use() || !monitor2_in_use()) {
        for (std::size_t k = 0; k < n; ++k) {
            if (on_page)
                plot_r(xs[k], y, 20);
            else
                plot_point(xs[k], y);
        }
        return;
    }
    std::vector<float> kept;  // the dots inside monitor 2's range
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const float x = xs[k];
        if (!finite_point(x, y)) continue;
        if (on_page) {
            plot_previous = {x, y, 20};
            if (!inside_page(x, y)) continue;
        }
        if (inside_monitor(monitor2range, x, y)) kept.push_back(x);
        plothardcopy.xlast = x;
        plothardcopy.ylast = y;
    }
    const PostscriptRecordBlock block;
    plot_monitor2_dots(kept.data(), kept.size(), y);
}

void plot_x(float xi, float yi) {
    const float s = plot_x_size.size_plot_x;
    plot_r(xi + s, yi + s, 3);
    plot_r(xi - s, yi - s, 2);
    plot_r(xi - s, yi + s, 3);
    plot_r(xi + s, yi - s, 2);
    plot_r(xi, yi, 3);
    plot_r(xi, yi - s, 3);
    plot_r(xi, yi + s, 2);
    plot_r(xi - s, yi, 3);
    plot_r(xi + s, yi, 2);
    plot_r(xi, yi, 3);
    plot_r(xi, yi, 99);
}

// Only the terminals collect their output in plot_buffer; a plot work file must not get
// the terminal's end-of-vector byte.
void end_plot() {
    if (plot_clear.clear) (void)clear_plot();
    plot_clear.clear = true;
    plot_clear_a.clear1 = plot_clear_a.clear2 = plot_clear_a.clearh = false;
    if (recording_device() != nullptr) return;
    if (monitor1_in_use() && uses_plot_buffer(plotmonitor.imonitor)) {
        pack_buffer(31);
        print_buffer();
    }
    if (monitor2_in_use() && uses_plot_buffer(plotmonitor2.imonitor2)) {
        pack_buffer2(31);
        print_buffer2();
    }
}

bool segment_cross(float x1, float y1, float x2, float y2, float x1p, float y1p, float x2p, float y2p, float& xc,
                   float& yc, float& sc) {
    const float dx1 = x1 - x1p;
    const float dy1 = y1 - y1p;
    const float a11 = x2p - x1p;
    const float a12 = x1 - x2;
    const float a21 = y2p - y1p;
    const float a22 = y1 - y2;
    const float det = a11 * a22 - a12 * a21;
    if (std::abs(det) <= 1e-30f) return false;
    const float t = (a22 * dx1 - a12 * dy1) / det;
    const float s = (a11 * dy1 - a21 * dx1) / det;
    if (t < 0.0f || t > 1.0f || s < 0.0f || s > 1.0f) return false;
    sc = s;
    xc = x1 + (x2 - x1) * s;
    yc = y1 + (y2 - y1) * s;
    return true;
}

namespace {

// The clipping in 4-byte reals, crossing by crossing.
void clip_in_four_bytes(float xp, float yp, float x, float y, float xmin, float xmax, float ymin, float ymax,
                        std::array<float, 2>& xdraw, std::array<float, 2>& ydraw, int& ndraw) {
    const float xminl = std::min(xmin, xmax), xmaxl = std::max(xmin, xmax);
    const float yminl = std::min(ymin, ymax), ymaxl = std::max(ymin, ymax);
    auto outside = [&](float px, float py) { return px < xminl || px > xmaxl || py < yminl || py > ymaxl; };
    const bool start_out = outside(xp, yp);
    const bool end_out = outside(x, y);
    if (!start_out && !end_out) {
        ndraw = 1;
        xdraw[0] = x;
        ydraw[0] = y;
        return;
    }
    ndraw = 0;
    if ((xp < xminl && x < xminl) || (yp < yminl && y < yminl) || (xp > xmaxl && x > xmaxl) ||
        (yp > ymaxl && y > ymaxl))
        return;
    const float edges[4][4] = {
        {xmin, ymin, xmax, ymin}, {xmax, ymin, xmax, ymax}, {xmax, ymax, xmin, ymax}, {xmin, ymax, xmin, ymin}};
    float denom = std::abs(xmax - xmin) + std::abs(ymax - ymin);
    if (denom == 0.0f) denom = 1.0f;
    const float ratio = (std::abs(x - xp) + std::abs(y - yp)) / denom;
    std::array<float, 2> s_found{};
    int found = 0;
    for (const auto& e : edges) {
        float xc = 0, yc = 0, sc = 0;
        if (!segment_cross(xp, yp, x, y, e[0], e[1], e[2], e[3], xc, yc, sc)) continue;
        // A crossing through a corner is found on two edges; it counts once.
        if (found > 0 && !(std::abs(s_found[static_cast<std::size_t>(found - 1)] - sc) * ratio > 1e-4f)) continue;
        xdraw[static_cast<std::size_t>(found)] = xc;
        ydraw[static_cast<std::size_t>(found)] = yc;
        s_found[static_cast<std::size_t>(found)] = sc;
        if (++found == 2) break;
    }
    if (found == 2) {
        if (s_found[1] < s_found[0]) {
            std::swap(xdraw[0], xdraw[1]);
            std::swap(ydraw[0], ydraw[1]);
        }
        if (start_out) {
            ndraw = 2;
        } else {
            ndraw = 1;
            xdraw[0] = xdraw[1];
            ydraw[0] = ydraw[1];
        }
        return;
    }
    if (found == 1) {
        if (start_out && end_out) {
            ndraw = 2;
            xdraw[1] = xdraw[0];
            ydraw[1] = ydraw[0];
        } else if (end_out) {
            ndraw = 1;
        } else {
            ndraw = 2;
            xdraw[1] = x;
            ydraw[1] = y;
        }
    }
}

}  // namespace

// A segment far longer than the rectangle puts the crossings of the 4-byte clipping off by
// up to its own length times the 4-byte rounding, or loses them: where they stray from the
// exact ones, the exact ones are taken (each within the rectangle, and so as exact as 4-byte
// reals hold it). Every other result is the 4-byte clipping's own.
void window_clip(float xp, float yp, float x, float y, float xmin, float xmax, float ymin, float ymax,
                 std::array<float, 2>& xdraw, std::array<float, 2>& ydraw, int& ndraw) {
    clip_in_four_bytes(xp, yp, x, y, xmin, xmax, ymin, ymax, xdraw, ydraw, ndraw);
    if (!clip_may_stray(xp, yp, x, y, xmin, xmax, ymin, ymax)) return;
    const ExactClip exact = clip_exactly(xp, yp, x, y, xmin, xmax, ymin, ymax);
    if (clip_agrees(exact, ndraw, xdraw, ydraw, 0.0, 0.0, xmin, xmax, ymin, ymax)) return;
    ndraw = exact.ndraw;
    for (std::size_t i = 0; i < 2; ++i) {
        xdraw[i] = static_cast<float>(exact.x[i]);
        ydraw[i] = static_cast<float>(exact.y[i]);
    }
}

void line_thickness(int ithick) {
    const int width = std::clamp(ithick, -widest_pen, widest_pen);
    plot_hardcopy_linewidth.lwidth = width;
    if (plotmonitor.imonitor == 14 || plotmonitor2.imonitor2 == 14) postscript_setlinewidth(width < 0 ? -width : width);
}

void minmax(const float* array, int npoints, float& amin, float& amax) {
    if (npoints < 1) return;
    amin = amax = array[0];
    for (int i = 1; i < npoints; ++i) {
        if (array[i] > amax) amax = array[i];
        if (array[i] < amin) amin = array[i];
    }
}

// ---- pen runs: the moves and draws above for a plain solid line, on a state of their own ----

namespace {

// The paths a run draws on, read when it is found possible; only read while it goes on.
struct RunPaths {
    bool monitor2 = false;
    bool bitmap = false;
    int pwidth = 2;
    int colour = 0;
    int top = 0;
};
RunPaths run_paths;

// monitor_pen and postscript_plot for monitor 2 (the PostScript file).
void run_monitor2(PenRunState& s, PenRunOutput* out, float x, float y, int ipen) {
    if (!finite_point(x, y)) return;
    const MonitorSlot& slot = monitor_slot(2);
    const AffineMap& t = slot.to_device;
    float xm = t.x_of(x, y);
    float ym = t.y_of(x, y);
    xm = std::max(std::min(xm, slot.size.xmaxmsize), slot.size.xminmsize);
    ym = std::max(std::min(ym, slot.size.ymaxmsize), slot.size.yminmsize);
    s.monitor2_pen = ipen;
    static thread_local PostscriptBytes discarded;
    discarded.used = 0;
    postscript_plot_into(s.postscript, run_paths.pwidth, xm, ym, ipen, out != nullptr ? out->postscript : discarded);
}

// send_stroke and send_clipped for monitor 2.
void run_stroke(PenRunState& s, PenRunOutput* out, float xp, float yp, float x, float y) {
    const MonitorRange& m = monitor2range;
    if (inside_ordered(m, x, y) && inside_ordered(m, xp, yp)) {
        run_monitor2(s, out, x, y, 2);
        return;
    }
    std::array<float, 2> xd{}, yd{};
    int ndraw = 0;
    window_clip(xp, yp, x, y, m.xminmp, m.xmaxmp, m.yminmp, m.ymaxmp, xd, yd, ndraw);
    if (ndraw == 1) {
        run_monitor2(s, out, xd[0], yd[0], 2);
    } else if (ndraw == 2) {
        run_monitor2(s, out, xd[0], yd[0], 3);
        run_monitor2(s, out, xd[1], yd[1], 2);
    }
}

// bitmap_stroke on the PNG page with a one-pixel pen.
void run_bitmap(PenRunState& s, PenRunOutput* out, float x1, float y1, float x2, float y2) {
    const AffineMap& t = plot_to_hardcopy;
    const int top = run_paths.top;
    const int ix1 = to_pixel(t.x_of(x1, y1)), iy1 = top - to_pixel(t.y_of(x1, y1));
    const int ix2 = to_pixel(t.x_of(x2, y2)), iy2 = top - to_pixel(t.y_of(x2, y2));
    if (png_line_kept(s.png, true, ix1, iy1, ix2, iy2, run_paths.colour) && out != nullptr)
        out->lines.push_back({ix1, iy1, ix2, iy2});
}

void run_pen_down(PenRunState& s, PenRunOutput* out, float x, float y) {
    if (!finite_point(x, y)) return;
    if (run_paths.monitor2) run_stroke(s, out, s.xlast, s.ylast, x, y);
    if (run_paths.bitmap) run_bitmap(s, out, s.xlast, s.ylast, x, y);
    s.xlast = x;
    s.ylast = y;
}

void run_pen_up(PenRunState& s, PenRunOutput* out, float x, float y) {
    if (!finite_point(x, y)) return;
    s.xlast = x;
    s.ylast = y;
    if (run_paths.monitor2 && inside_monitor(monitor2range, x, y)) run_monitor2(s, out, x, y, 3);
}

// plot_r(x, y, 2): draw_on_page.
void run_draw(PenRunState& s, PenRunOutput* out, float x, float y) {
    if (!finite_point(x, y)) return;
    const PlotPrevious from = s.previous;
    s.previous = {x, y, 2};
    stroke_on_page(
        from, x, y, [&](float xd, float yd) { run_pen_down(s, out, xd, yd); },
        [&](float xd, float yd) { run_pen_up(s, out, xd, yd); });
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

bool pen_run_possible(int ltype) {
    const int type = ltype >= 1 && ltype <= 10 ? ltype : 1;
    if (line_table.dlintab[static_cast<std::size_t>(type - 1)][0] != 0.0f) return false;
    if (recording_device() != nullptr || cdwg.dwgon || monitor1_in_use() || plot_clear.clear) return false;
    if (plot_level.ilev == 1 || postscript_erasing()) return false;
    const PlotClearA& c = plot_clear_a;
    if ((monitor2_in_use() && !c.clear2) || (hardcopyrange.iorienth != 0 && !c.clearh)) return false;
    RunPaths p;
    p.monitor2 = monitor2_in_use();
    if (p.monitor2) {
        const MonitorSlot& slot = monitor_slot(2);
        if (&slot_ops(slot) != &plot_file_device_ops || slot.code != 14 || slot.work_file_failed) return false;
        p.pwidth = postscript_linewidth.pwidth;
    }
    p.bitmap = bitmap_in_use();
    if (p.bitmap) {
        const int lwidth = plot_hardcopy_linewidth.lwidth;
        if (bitmap_device.ibit != 6 || lwidth < -1 || lwidth > 1 || !png_line_run_open()) return false;
        p.colour = plot_colours.icolour_2;
        p.top = png_page_top();
    }
    run_paths = p;
    return true;
}

PenRunState pen_run_now() {
    PenRunState s;
    s.previous = plot_previous;
    s.xlast = plothardcopy.xlast;
    s.ylast = plothardcopy.ylast;
    s.postscript = {postscriptplot, postscript_current};
    s.png = png_line_run_last();
    return s;
}

PenRunState pen_run_guess(const PenRunState& known) {
    PenRunState s = known;
    PostscriptPlot& p = s.postscript.plot;
    p.ixll = p.iyll = INT_MAX;
    p.ixur = p.iyur = INT_MIN;
    p.widest = INT_MIN;
    s.monitor2_pen = 0;
    s.dashed = false;
    return s;
}

void pen_run_guess_course(PenRunState& guess, const PenRunState& known, std::int64_t moves, std::int64_t draws) {
    if (!run_paths.monitor2) return;
    // A move adds one to the path count, a draw one more after a path start (which writes
    // the start point first); past 499 a stroke closes the path and the count is 0 again.
    int n = known.postscript.plot.npath;
    for (; moves > 0 || (draws > 0 && n == 1); moves > 0 ? --moves : --draws) n = n + 1 > 499 ? 0 : n + 1;
    if (draws > 0) {
        if (n < 0 || n > 499) return;
        // The counts after a draw go round 2, 3, ..., 499, 0.
        const std::int64_t at = n == 0 ? 0 : n - 1;
        const std::int64_t after = (at + draws) % 499;
        n = after == 0 ? 0 : static_cast<int>(after) + 1;
    }
    guess.postscript.plot.npath = n;
}

void pen_run_move(PenRunState& s, PenRunOutput* out, float x, float y) {
    if (!finite_point(x, y)) return;
    s.previous = {x, y, 3};
    if (inside_page(x, y)) run_pen_up(s, out, x, y);
}

void pen_run_draw(PenRunState& s, PenRunOutput* out, float x, float y, int ltype, int iend) {
    if (x == s.previous.xp && y == s.previous.yp) return;
    run_draw(s, out, x, y);
    s.dashed = true;
    s.dash_x = x;
    s.dash_y = y;
    s.dash_type = ltype;
    s.dash_end = iend;
}

bool pen_run_continues(const PenRunState& known, const PenRunState& guess) {
    const PostscriptPlot& a = known.postscript.plot;
    const PostscriptPlot& b = guess.postscript.plot;
    return same_bits(known.previous.xp, guess.previous.xp) && same_bits(known.previous.yp, guess.previous.yp) &&
           known.previous.ipenp == guess.previous.ipenp && same_bits(known.xlast, guess.xlast) &&
           same_bits(known.ylast, guess.ylast) && a.lunps == b.lunps && a.new_box == b.new_box &&
           a.npath == b.npath && a.ioff == b.ioff && known.postscript.current.icx == guess.postscript.current.icx &&
           known.postscript.current.icy == guess.postscript.current.icy && known.png.known == guess.png.known &&
           known.png.x == guess.png.x && known.png.y == guess.png.y && known.png.colour == guess.png.colour;
}

void pen_run_join(PenRunState& known, const PenRunState& entry, const PenRunState& exit) {
    PostscriptPlot box = known.postscript.plot;
    const PostscriptPlot& e = exit.postscript.plot;
    if (entry.postscript.plot.new_box != 0 && e.new_box == 0) {
        box.ixll = e.ixll, box.iyll = e.iyll, box.ixur = e.ixur, box.iyur = e.iyur;
    } else {
        box.ixll = std::min(box.ixll, e.ixll), box.iyll = std::min(box.iyll, e.iyll);
        box.ixur = std::max(box.ixur, e.ixur), box.iyur = std::max(box.iyur, e.iyur);
    }
    box.widest = std::max(box.widest, e.widest);
    const PenRunState before = known;
    known = exit;
    PostscriptPlot& p = known.postscript.plot;
    p.ixll = box.ixll, p.iyll = box.iyll, p.ixur = box.ixur, p.iyur = box.iyur, p.widest = box.widest;
    if (exit.monitor2_pen == 0) known.monitor2_pen = before.monitor2_pen;
    if (!exit.dashed) {
        known.dashed = before.dashed;
        known.dash_x = before.dash_x, known.dash_y = before.dash_y;
        known.dash_type = before.dash_type, known.dash_end = before.dash_end;
    }
}

void pen_run_write(std::span<const PenRunOutput* const> outs) {
    std::vector<std::string_view> records;
    records.reserve(outs.size());
    for (const PenRunOutput* out : outs)
        if (out->postscript.used > 0) records.push_back(out->postscript.view());
    if (!records.empty()) postscript_write_byte_blocks(records);
    for (const PenRunOutput* out : outs)
        for (const std::array<int, 4>& l : out->lines) gd_draw_line(l[0], l[1], l[2], l[3], run_paths.colour);
}

void pen_run_end(const PenRunState& s) {
    plot_previous = s.previous;
    plothardcopy.xlast = s.xlast;
    plothardcopy.ylast = s.ylast;
    postscriptplot = s.postscript.plot;
    postscript_current = s.postscript.current;
    png_line_run_set_last(s.png);
    if (s.monitor2_pen != 0) {
        MonitorSlot& slot = monitor_slot(2);
        slot.prev_pen = s.monitor2_pen;
        slot.prev_level = slot.level;
        slot.cleared = false;
        slot.first = false;
    }
    if (s.dashed) dline_solid_phase(s.dash_x, s.dash_y, s.dash_type, s.dash_end);
}
