// Services about the page as a whole: the page and window outlines shown on the screen,
// the left-right mirror of the page, and the erase of a rectangle on every output path.
// Called by WINDOW, ERASEWINDOW, MIRROR, DEVICE, SET, RESTORE, the legends and the renderer.
#include "graph/page_services.h"

#include "contour/pixel_extent.h"
#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "graph/windows.h"
#include "interp/settings.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int postscript_code = 14;
constexpr int png_bitmap = 6;
constexpr int level_draw = 0;
constexpr int level_erase = 1;
constexpr int window_dash = 3;

// The page outline, from the plot origin.
void page_outline() {
    const HardcopyRange& h = hardcopyrange;
    plot_r(0.0f, 0.0f, 3);
    plot_r(h.xmaxhp, 0.0f, 2);
    plot_r(h.xmaxhp, h.ymaxhp, 2);
    plot_r(0.0f, h.ymaxhp, 2);
    plot_r(0.0f, 0.0f, 2);
}

// The dashed outline of the rectangle x1..x2, y1..y2, starting at its first corner.
void dashed_rectangle(float x1, float y1, float x2, float y2) {
    plot_r(x1, y1, 3);
    dline(x2, y1, window_dash, 0);
    dline(x2, y2, window_dash, 0);
    dline(x1, y2, window_dash, 0);
    dline(x1, y1, window_dash, 1);
}

void window_outline() {
    const OrvandaWindow& w = orvanda_window;
    const auto k = static_cast<std::size_t>(w.numwindow);
    dashed_rectangle(w.xlw[k], w.ylw[k], w.xuw[k], w.yuw[k]);
}

// Horizontal strokes over every pixel row of the grid on the page, from its first to its
// last column.
void erase_rows(const PixelGrid& g) {
    const HardcopyRange& h = hardcopyrange;
    const float xlo = static_cast<float>(g.nxmin) * g.xinc + h.xminhp;
    const float xup = static_cast<float>(g.nxmax) * g.xinc + h.xminhp;
    const PixelSpan page = page_rows(g);
    for (std::int64_t i = std::max<std::int64_t>(g.nymin, page.first); i <= std::min<std::int64_t>(g.nymax, page.last);
         ++i) {
        if (ctrlc.ctrlc_called != 0) return;
        const float y = static_cast<float>(i - 1) * g.yinc + h.yminhp;
        plot_r(xlo, y, 3);
        plot_r(xup, y, 2);
    }
}

}  // namespace

OutputSwitches::OutputSwitches()
    : well_(to_bit_or_not.well), m1_(plotmonitor.imonitor), m2_(plotmonitor2.imonitor2), recording_(cdwg.dwgon) {}

OutputSwitches::~OutputSwitches() {
    const bool missed = narrowed_ && ((m2_ != 0 && plotmonitor2.imonitor2 == 0) || (well_ && !to_bit_or_not.well));
    to_bit_or_not.well = well_;
    plotmonitor.imonitor = m1_;
    plotmonitor2.imonitor2 = m2_;
    cdwg.dwgon = recording_;
    if (!missed) return;
    plot_colours.icolour_2 = received_;
    const VexelColours& v = vexel_colours;
    const auto colour_on = [&](int device) {
        return device < 0 || device > 20 ? 0 : v.colours[static_cast<std::size_t>(v.icolr)][static_cast<std::size_t>(device)];
    };
    const int second = colour_on(m2_);
    if (second != received_) plot_color(colour_on(m1_), second);
}

void OutputSwitches::screen_only() const {
    if (!narrowed_) received_ = plot_colours.icolour_2;
    narrowed_ = true;
    to_bit_or_not.well = false;
    plotmonitor2.imonitor2 = 0;
    cdwg.dwgon = false;
}

void draw_border(int ipl) {
    // Only the screen is drawn on. The colours set meanwhile are worked out with the second
    // output and the bitmap switched off, so the colour each of those last received is put
    // back afterwards; else the next drawing there would skip its colour change (and a page
    // would start in the wrong colour).
    const PlotColours before = plot_colours;
    const bool bitmap_colour = to_bit_or_not.well && bitmap_device.ibit == 5;
    {
        const OutputSwitches saved;
        saved.screen_only();
        const bool window_shown = orvanda_window.numwindow != 0;
        if (ipl <= 2) {
            plot_data_level(level_erase);
            page_outline();
            if (window_shown) window_outline();
            plot_data_level(level_draw);
        }
        if (ipl != 0) {
            (void)setnam("COLOUR", 1.0f);
            page_outline();
            if (orvanda_window.border && ipl != 1 && ipl != 3 && window_shown) window_outline();
        }
        (void)setnam("COLOUR", miscellaneous.colour);
        flush_plot();
    }
    plot_colours.icolour_2 = before.icolour_2;
    if (bitmap_colour) plot_colours.icolour_1 = before.icolour_1;
}

void draw_guide_rectangle(float x1, float y1, float x2, float y2, bool erase) {
    if (erase) plot_data_level(level_erase);
    dashed_rectangle(x1, y1, x2, y2);
    if (erase) plot_data_level(level_draw);
}

void mirror() {
    const float xu = getnam("%XUWIND"), xl = getnam("%XLWIND");
    (void)setnam("%XUWIND", std::min(xu, xl));
    (void)setnam("%XLWIND", std::max(xu, xl));
    const HardcopyRange h = hardcopyrange;
    const HardcopyRange2 b = hardcopyrange2;
    (void)hardcopy_range(b.xminh2, b.xmaxh2, b.yminh2, b.ymaxh2, h.xmaxhp, h.xminhp, h.yminhp, h.ymaxhp,
                         h.iorienth);
    const MonitorRangeArgs a1 = monitor_range2;
    MonitorRange r1 = monitorrange;
    (void)monitor_range(plotmonitor.imonitor, plotmonitor.ioutm, a1.xminh2, a1.xmaxh2, a1.yminh2, a1.ymaxh2,
                        r1.xminm, r1.xmaxm, r1.yminm, r1.ymaxm, a1.iorientm);
    const MonitorRangeArgs a2 = monitor2_range2;
    const MonitorRange r2 = monitor2range;
    (void)monitor2_range(plotmonitor2.imonitor2, plotmonitor2.ioutm2, a2.xminh2, a2.xmaxh2, a2.yminh2, a2.ymaxh2,
                         r2.xminm, r2.xmaxm, r2.yminm, r2.ymaxm, a2.iorientm);
}

void erase_rectangle(float& x1, float& y1, float& x2, float& y2, bool percent) {
    const OutputSwitches saved;
    const HardcopyRange& h = hardcopyrange;
    float xl = std::min(x1, x2), xu = std::max(x1, x2);
    float yl = std::min(y1, y2), yu = std::max(y1, y2);
    if (percent) {
        xl = h.xminhp + (h.xmaxhp - h.xminhp) * xl / 100.0f;
        xu = h.xminhp + (h.xmaxhp - h.xminhp) * xu / 100.0f;
        yl = h.yminhp + (h.ymaxhp - h.yminhp) * yl / 100.0f;
        yu = h.yminhp + (h.ymaxhp - h.yminhp) * yu / 100.0f;
    }
    x1 = xl;
    x2 = xu;
    y1 = yl;
    y2 = yu;
    PixelGrid screen, plot_file, bitmap;
    pixel_extent(xl, xu, yl, yu, screen, plot_file, bitmap);

    saved.screen_only();
    plot_data_level(level_erase);
    if (saved.monitor1() != 0) {
        erase_rows(screen);
        flush_plot();
    }
    plotmonitor.imonitor = 0;

    plotmonitor2.imonitor2 = saved.monitor2();
    if (saved.monitor2() == postscript_code) {
        // The white fill is the plot file's own erase: its outline is drawn at the draw level.
        postscript_level(level_draw);
        postscript_fill_begin();
        plot_r(xl, yl, 3);
        plot_r(xu, yl, 2);
        plot_r(xu, yu, 2);
        plot_r(xl, yu, 2);
        postscript_fill_white();
        postscript_level(level_erase);
    }
    plotmonitor2.imonitor2 = 0;

    to_bit_or_not.well = saved.bitmap();
    if (saved.bitmap()) {
        const bool png = bitmap_device.ibit == png_bitmap;
        const PlotColours colours = plot_colours;
        if (png) plot_color(0, 0);
        erase_rows(bitmap);
        if (png) plot_color(colours.icolour_1, colours.icolour_2);
    }
    plotmonitor.imonitor = saved.monitor1();
    plotmonitor2.imonitor2 = saved.monitor2();
    plot_data_level(level_draw);
}
