// Pixel grids of the output paths, counted from the page rectangle's lower left corner.
// Each path divides the same page into its own number of pixels: the bitmap its pixel
// extent, the screen its device extent (the X11 window its pixels), a PostScript file its
// resolution.
#include "contour/pixel_extent.h"

#include "core/device_ranges.h"
#include "devices/bitmap.h"
#include "devices/plot_devices.h"
#include "devices/x11_window.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/int_conv.h"

#include <cmath>
#include <utility>

namespace {

constexpr int postscript_code = 14;
constexpr int x11_code = 18;
constexpr float cm_per_inch = 2.54f;

// The grid of a path that has cx pixels across and cy up the page. A count below one
// pixel is taken as one, so that a pixel never grows beyond the page or divides by zero.
PixelGrid grid(float cx, float cy, float xmin, float xmax, float ymin, float ymax) {
    const HardcopyRange& h = hardcopyrange;
    if (!(cx >= 1.0f)) cx = 1.0f;
    if (!(cy >= 1.0f)) cy = 1.0f;
    PixelGrid g;
    g.xinc = (h.xmaxhp - h.xminhp) / cx;
    g.yinc = (h.ymaxhp - h.yminhp) / cy;
    g.nxmin = saturated_int((xmin - h.xminhp) / g.xinc + 1.0f);
    g.nxmax = saturated_int((xmax - h.xminhp) / g.xinc + 1.0f);
    g.nymin = saturated_int((ymin - h.yminhp) / g.yinc + 1.0f);
    g.nymax = saturated_int((ymax - h.yminhp) / g.yinc + 1.0f);
    return g;
}

// Pixel n lies at the page's origin plus (n - 1) pixels: 1 to the page's pixel count + 1.
PixelSpan on_page(float extent, float inc) {
    const double pixels = std::fabs(static_cast<double>(extent) / static_cast<double>(inc));
    return {0, std::isfinite(pixels) ? static_cast<std::int64_t>(saturated_int(pixels)) + 2 : 2};
}

}  // namespace

PixelSpan page_columns(const PixelGrid& g) { return on_page(hardcopyrange.xmaxhp - hardcopyrange.xminhp, g.xinc); }

PixelSpan page_rows(const PixelGrid& g) { return on_page(hardcopyrange.ymaxhp - hardcopyrange.yminhp, g.yinc); }

void pixel_extent(float xmin, float xmax, float ymin, float ymax, PixelGrid& screen, PixelGrid& plot_file,
                  PixelGrid& bitmap) {
    const HardcopyRange& h = hardcopyrange;
    const HardcopyRange2& b = hardcopyrange2;
    float bx = std::fabs(b.xmaxh2 - b.xminh2), by = std::fabs(b.ymaxh2 - b.yminh2);
    if (h.iorienth != 1) std::swap(bx, by);
    bitmap = grid(bx, by, xmin, xmax, ymin, ymax);

    // The X11 window's device extent is a fraction of a window 1 wide and 0.75 high: its
    // pixels are that fraction of the window's size in pixels. Every other screen counts
    // its device units.
    const MonitorRange& m = monitorrange;
    float sx = std::fabs(m.xmaxm - m.xminm), sy = std::fabs(m.ymaxm - m.yminm);
    if (plotmonitor.imonitor == x11_code) {
        sx *= static_cast<float>(xvst_var.xvst_width);
        sy *= static_cast<float>(xvst_var.xvst_height) / 0.75f;
    }
    if (!(sx >= 1.0f)) sx = 1.0f;
    if (!(sy >= 1.0f)) sy = 1.0f;
    screen = grid(sx, sy, xmin, xmax, ymin, ymax);

    if (plotmonitor2.imonitor2 != postscript_code) {
        plot_file = screen;
        return;
    }
    const std::string_view units = miscellaneous.units.view();
    const auto dots = static_cast<float>(miscellaneous.postres);
    float px = sx, py = sy;
    if (units == "CM") {
        px = dots / cm_per_inch * (h.xmaxhp - h.xminhp);
        py = dots / cm_per_inch * (h.ymaxhp - h.yminhp);
    } else if (units == "IN") {
        px = dots * (h.xmaxhp - h.xminhp);
        py = dots * (h.ymaxhp - h.yminhp);
    }
    plot_file = grid(px, py, xmin, xmax, ymin, ymax);
}

PixelGrid postscript_pixel_grid(float xmin, float xmax, float ymin, float ymax) {
    const HardcopyRange& h = hardcopyrange;
    const std::string_view units = miscellaneous.units.view();
    const auto dots = static_cast<float>(miscellaneous.postres);
    const float per_unit = units == "IN" ? dots : dots / cm_per_inch;
    return grid(per_unit * (h.xmaxhp - h.xminhp), per_unit * (h.ymaxhp - h.yminhp), xmin, xmax, ymin, ymax);
}

int pixel_grids_fit(std::string_view routine, std::initializer_list<PixelGrid> grids) {
    // A box turned inside out counts too, and one whose edges lie farther from the page than
    // any page is wide: their pixel numbers would overflow.
    for (const PixelGrid& g : grids) {
        const double across = std::fabs(static_cast<double>(g.nxmax) - g.nxmin) + 1.0;
        const double up = std::fabs(static_cast<double>(g.nymax) - g.nymin) + 1.0;
        const auto far = [](std::int32_t n) { return std::fabs(static_cast<double>(n)) > png_page_max_pixels; };
        const bool off_page = far(g.nxmin) || far(g.nxmax) || far(g.nymin) || far(g.nymax);
        if (off_page || across * up > static_cast<double>(png_page_max_pixels)) {
            error_message(routine, "too many pixels: lower POSTRES or bring the axes onto the page");
            return 1;
        }
    }
    return 0;
}
