// set_plot_devices: chooses the screen (monitor 1), the second output (monitor 2) and the
// page bitmap, fixes the paper, the plot units and the orientation, and installs the
// device ranges. All checks run before anything is stored. Called at start-up, by DEVICE,
// SET, MIRROR, RESTORE and the commands that change the screen device or the orientation.
#include "devices/plot_devices.h"

#include "core/device_ranges.h"
#include "devices/generic_terminal.h"
#include "devices/page.h"
#include "devices/raster_writers.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

struct Extent {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Everything the checks decide, stored only when all of them passed.
struct Configuration {
    // Divisor that turns cm into plot units: 1 for CM, 2.54 for IN.
    float factor = 1.0f;
    float width = 0, height = 0;  // page in cm (upright sheet), then in plot units
    float page_x0 = 0, page_y0 = 0;
    Extent monitor2_device;
    int monitor2_sign = 1;
    int imon2 = 0;
    int pages = 1;
    Extent pixels;
    int orient_code = 0;
    bool well = true;
    bool landscape = true;
    Extent screen;
    bool plotter_page_chosen = false;
    float plotter_width = 0, plotter_height = 0;
};

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Writes to standard output when the unit is not open, and hands status back so that a caller can
// report and return in one statement.
int refuse(int unit, int status, std::string_view text) {
    const int u = recio::unit_is_open(unit) ? unit : recio::kStdout;
    (void)recio::write_record(u, " " + std::string(text));
    return status;
}

// Pages of the pen plotters by paper index 0..4 (width, height in cm).
constexpr float plotter_pages[5][2] = {{19.0f, 25.0f}, {25.4f, 40.64f}, {40.64f, 53.34f}, {53.34f, 83.82f}, {83.82f, 109.22f}};
// The drawing offsets in pen_plotters.cpp are half of these sizes, so a page changed here needs
// its offsets changed there.
constexpr float rdgl_pages[5][2] = {{16.19f, 24.94f}, {24.94f, 37.78f}, {37.78f, 52.88f}, {50.48f, 83.36f}, {83.36f, 106.36f}};
// PostScript by paper index 0..6: page and device maxima (1/300 inch, 150 margin).
constexpr float postscript_pages[7][4] = {
    {19.0f, 25.0f, 3102, 2394},   {25.4f, 40.64f, 4950, 3150},   {40.64f, 53.34f, 6450, 4950},
    {53.34f, 83.82f, 10050, 6450}, {83.82f, 109.22f, 13050, 10050}, {19.05f, 25.4f, 3150, 2400},
    {18.46f, 27.16f, 3357, 2330},
};
constexpr float letter_width = 21.59f, letter_height = 27.94f;

// The pen plotters keep the page of the previous configuration for a paper index above 4.
struct PlotterPage {
    float width = 19.0f, height = 25.0f;
};
// Starts as the page of paper 0 and is replaced after all checks have passed, so a refused call
// leaves it alone.
PlotterPage previous_plotter_page;

bool is_plot_file(int code) {
    return code == 5 || code == 11 || code == 13 || code == 14 || code == 16 || code == 19 || code == 20;
}

// Fills in the upright page in cm and the device extent, whose x runs along the page height. The
// result is 0, or 3 for an unknown code. It must run before choose_bitmap, which may replace the
// page size and the second monitor.
int choose_monitor2(Configuration& c, int imon2) {
    const int paper = plotter_size.pltrsize;
    c.imon2 = imon2;
    c.monitor2_sign = is_plot_file(imon2) ? -1 : 1;
    switch (imon2) {
    case 5: case 11: case 20:
        if (paper >= 0 && paper <= 4) {
            const auto& p = imon2 == 20 ? rdgl_pages[paper] : plotter_pages[paper];
            c.width = p[0];
            c.height = p[1];
        } else {
            c.width = previous_plotter_page.width;
            c.height = previous_plotter_page.height;
        }
        c.monitor2_device = {0, c.height, 0, c.width};
        c.plotter_page_chosen = true;
        c.plotter_width = c.width;
        c.plotter_height = c.height;
        return 0;
    // The maxima in the table follow from the page size: 25.0 cm is 2952 units of 1/300 inch, and
    // with the 150 margin 3102. An index outside 0..6 is clamped, unlike the pen plotters, which
    // fall back to their previous page.
    case 14: {
        const auto& p = postscript_pages[std::clamp(paper, 0, 6)];
        c.width = p[0];
        c.height = p[1];
        c.monitor2_device = {150, p[2], 150, p[3]};
        return 0;
    }
    case 13: c.monitor2_device = {0, 3328, 0, 2560}; break;
    case 16: c.monitor2_device = {0, 639, 0, 479}; break;
    case 19: c.monitor2_device = {0, 1, 0, 1}; break;
    case 0: case 1: case 2: case 6: case 7: case 8: case 9: case 12: break;
    default: return 3;
    }
    c.width = letter_width;
    c.height = letter_height;
    return 0;
}

// Pixel extent and orientation codes ("L", other) by bitmap kind; 1 or 2 for the two
// refusals of status 4.
int choose_bitmap(Configuration& c, int ibit, int npages, bool landscape) {
    // Negative values are refused first because % would give negative digits. ibit is read by
    // decimal digits: units are the bitmap kind, tens the density, and hand_pcl_density uses the
    // hundreds. So 132 is kind 2 with density 3, a raster reaching 2954 by 2246.
    if (ibit < 0) return 2;
    const int kind = ibit % 10;
    const int density = (ibit / 10) % 10;
    int orient_l = 1, orient_p = -1;
    switch (kind) {
    case 0: c.pixels = {0, 400, 0, 587}; orient_l = orient_p = -1; c.well = false; break;
    case 1: c.pixels = {0, 699, 0, 784}; orient_l = -1; orient_p = 1; break;
    case 2:
        if (density > 3) return 1;
        if (density == 0) c.pixels = {0, 984, 0, 748};
        // Densities 1 and 2 share one raster size and differ in the resolution that
        // hand_pcl_density passes on.
        if (density == 1 || density == 2) c.pixels = {0, 1476, 0, 1122};
        if (density == 3) c.pixels = {0, 2954, 0, 2246};
        break;
    case 3: c.pixels = {0, 852, 0, 639}; orient_l = -1; orient_p = 1; break;
    case 4: c.pixels = {0, 432, 0, 1055}; orient_l = -1; orient_p = 1; break;
    case 5:
        // This kind can span several pages, joined along x: three pages reach 1980 * 3 - 1 = 5939.
        // It also cancels the second monitor and sets its own page size, so the aspect ratio has
        // to be computed after this call.
        c.pages = std::clamp(npages, 1, 10);
        c.imon2 = 0;
        if (c.pages == 1) {
            c.pixels = {45, 1934, 45, 1394};
            c.page_x0 = c.page_y0 = 0.635f;
            c.width = 19.685f;
            c.height = 27.305f;
        } else {
            c.pixels = {0, static_cast<float>(1980 * c.pages - 1), 0, 1439};
            c.width = 20.32f;
            c.height = 27.94f;
        }
        c.monitor2_device.x1 = c.height;
        c.monitor2_device.y1 = c.width;
        break;
    case 6:
        c.pixels = {0, static_cast<float>(png_common.png_xmax - 1), 0, static_cast<float>(png_common.png_ymax - 1)};
        orient_p = 1;
        break;
    default: return 2;
    }
    // Any mode letter but L counts as portrait here; set_plot_devices refuses the letters other
    // than L and P afterwards.
    c.orient_code = landscape ? orient_l : orient_p;
    return 0;
}

int trunc_int(float v) { return saturated_int(v); }

// The part of the screen that shows the page, by monitor-1 code; 2 for a refused code.
int choose_screen(Configuration& c, int imon1, float aspect) {
    // aspect is width over height of one upright page, and sp is the same ratio for the whole
    // strip of pages. In landscape the picture is w wide and w * sp high; in portrait it is h high
    // and h * sp wide. For one letter page on a 639 by 479 screen in portrait, 479 * 0.7727 is
    // about 370, so the edges lie near 134.4 and 504.6 before they become whole pixels.
    const float sp = aspect / static_cast<float>(c.pages);
    auto centred = [](float full, float part) {
        return std::pair<float, float>{static_cast<float>(trunc_int((full - part) / 2.0f)),
                                       static_cast<float>(trunc_int((part + full) / 2.0f))};
    };
    float w = 0, h = 0, x0 = 0, y0 = 0;
    switch (imon1) {
    case 0: c.screen = {0, 639, 0, 479}; return 0;
    case 6: w = 571; h = 479; break;
    case 1: case 7: case 8: case 9: w = 639; h = 479; break;
    case 2: w = 1023; h = 779; break;
    case 12: w = 4095; h = 3119; x0 = -2048; y0 = -1560; break;
    // This screen is measured in fractions, 1 wide and 0.75 high, so its edges are not turned into
    // whole numbers.
    case 18:
        if (c.landscape) {
            c.screen = {0, 1, (0.75f - sp) / 2.0f, (sp + 0.75f) / 2.0f};
        } else {
            const float part = 0.75f * sp;
            c.screen = {(1.0f - part) / 2.0f, (part + 1.0f) / 2.0f, 0, 0.75f};
        }
        return 0;
    case 17: {
        // The setup must succeed before the size is read. Its failure is 3 so that the caller can
        // print a different text; both refusals end as status 2.
        if (generic_terminal_setup() != 0) return 3;
        float gx0 = 0, gx1 = 0, gy0 = 0, gy1 = 0;
        generic_terminal_size(gx0, gx1, gy0, gy1);
        w = gx1 - gx0;
        h = gy1 - gy0;
        if (c.landscape && c.pages > 1) {
            const auto [lo, hi] = centred(h, w * sp);
            c.screen = {gx0, gx1, lo, hi};
        } else if (c.landscape) {
            const auto [lo, hi] = centred(w, h / aspect);
            c.screen = {lo, hi, gy0, gy1};
        } else {
            const auto [lo, hi] = centred(w, h * sp);
            c.screen = {lo, hi, gy0, gy1};
        }
        return 0;
    }
    default: return 2;
    }
    // CIT467 in landscape always fills the width; the others only for several pages.
    if (c.landscape && (imon1 == 6 || c.pages > 1)) {
        const auto [lo, hi] = centred(h, w * sp);
        c.screen = {x0, x0 + w, lo + y0, hi + y0};
        // This screen has its origin in the middle, so its coordinates run from -2048 to 2047 and
        // from -1560 to 1559. The shift is applied before the step to whole numbers, where the
        // general formula applies it afterwards.
        if (imon1 == 12) c.screen = {-2048, 2047, static_cast<float>(trunc_int((h - w * sp) / 2.0f - 1560.0f)),
                                     static_cast<float>(trunc_int((w * sp + h) / 2.0f - 1560.0f))};
    } else if (c.landscape) {
        // The full screen height is used and the width follows as h / aspect, centred between the
        // left and right edges.
        const auto [lo, hi] = centred(w, h / aspect);
        c.screen = {lo + x0, hi + x0, y0, y0 + h};
        if (imon1 == 12) c.screen = {static_cast<float>(trunc_int((w - h / aspect) / 2.0f - 2048.0f)),
                                     static_cast<float>(trunc_int((h / aspect + w) / 2.0f - 2048.0f)), -1560, 1559};
    } else {
        const auto [lo, hi] = centred(w, h * sp);
        c.screen = {lo + x0, hi + x0, y0, y0 + h};
        if (imon1 == 12) c.screen = {static_cast<float>(trunc_int((w - h * sp) / 2.0f - 2048.0f)),
                                     static_cast<float>(trunc_int((h * sp + w) / 2.0f - 2048.0f)), -1560, 1559};
    }
    return 0;
}

// The LaserJet's density digit sets the resolution of the fixed-raster PCL writers (the
// 300-dpi page has writers of its own).
void hand_pcl_density(int ibit) {
    static constexpr const char* texts[] = {"100", "150", "300"};
    const int density = (ibit / 10) % 10;
    // Densities above 2 are left out, which also keeps the index inside texts. As an example, 112
    // is kind 2 with density 1 and hundreds digit 1, so "150" goes to hpjetc_density.
    if (ibit % 10 != 2 || density > 2) return;
    FixedText<3> text(texts[density]);
    if ((ibit / 100) % 10 == 1) hpjetc_density(text);
    else hpjet_density(text);
}

// The first bitmap change of the run does not start a new page; later ones do.
bool bitmap_changed_before = false;

void install_ranges(const Configuration& c, int imon1, int iout1, int iout2) {
    // From here sizes are in plot units: with IN, a height of 27.94 cm becomes 11. The strip of
    // pages extends along the height, which is given to x in landscape and to y in portrait; the
    // page origins change places in the same way.
    float page_x0 = c.page_x0 / c.factor, page_y0 = c.page_y0 / c.factor;
    const float width = c.width / c.factor, height = c.height / c.factor;
    const float long_side = static_cast<float>(c.pages) * height;
    const Extent& px = c.pixels;
    if (c.landscape) {
        (void)hardcopy_range(px.x0, px.x1, px.y0, px.y1, page_y0, long_side, page_x0, width, c.orient_code);
    } else {
        (void)hardcopy_range(px.x0, px.x1, px.y0, px.y1, page_x0, width, page_y0, long_side, c.orient_code);
    }
    Extent screen = c.screen;
    (void)monitor_range(imon1, iout1, px.x0, px.x1, px.y0, px.y1, screen.x0, screen.x1, screen.y0, screen.y1,
                        c.orient_code);
    // A plot file has a device extent of its own; any other second monitor repeats the screen area
    // and orientation of the first.
    if (is_plot_file(c.imon2)) {
        Extent d = c.monitor2_device;
        // The lower edges are set before the flip, since the swap has to exchange final values.
        // 150 is the PostScript margin, matching the extent from choose_monitor2.
        d.x0 = c.imon2 == 14 ? 150.0f : 0.0f;
        d.y0 = d.x0;
        // Exchanging the ends of both axes turns the picture by 180 degrees without mirroring it.
        if (device_flip.devflip) {
            std::swap(d.x0, d.x1);
            std::swap(d.y0, d.y1);
        }
        int orient = c.monitor2_sign;
        // The sign is -1 for plot files. It is reversed when the bitmap code is 1 in landscape or
        // -1 in portrait: bitmap kind 2 in landscape gives +1, while kind 1 in landscape stays at
        // -1.
        if ((c.orient_code == 1 && c.landscape) || (c.orient_code == -1 && !c.landscape)) orient = -orient;
        (void)monitor2_range(c.imon2, iout2, px.x0, px.x1, px.y0, px.y1, d.x0, d.x1, d.y0, d.y1, orient);
    } else {
        (void)monitor2_range(c.imon2, iout2, px.x0, px.x1, px.y0, px.y1, screen.x0, screen.x1, screen.y0, screen.y1,
                             c.orient_code);
    }
}

}  // namespace

// Returns 0, or 1 for a bad mode, 2 for the first monitor, 3 for the second, 4 for the bitmap and
// 5 for the units. When several arguments are wrong, the order of the checks decides which one is
// reported.
int set_plot_devices(int imon1, int iout1, int imon2, int iout2, int ibit, std::string_view units,
                     std::string_view mode, int npages) {
    Configuration c;
    // Two letters in either case are enough, so "inches" counts as IN. Shorter text becomes an
    // empty string and is refused below.
    const std::string u = units.size() >= 2 ? std::string{upper(units[0]), upper(units[1])} : std::string();
    if (u == "CM") {
        c.factor = 1.0f;
    } else if (u == "IN") {
        c.factor = 2.54f;
    } else {
        return refuse(iout1, 5, "*** ERROR SET_PLOT_DEVICES: Invalid units");
    }
    if (choose_monitor2(c, imon2) != 0) return refuse(iout1, 3, "*** ERROR in SET_PLOT_DEVICES: invalid second monitor");
    const char orientation = mode.empty() ? ' ' : upper(mode[0]);
    c.landscape = orientation == 'L';
    const int bitmap_status_code = choose_bitmap(c, ibit, npages, c.landscape);
    if (bitmap_status_code == 1) return refuse(iout1, 4, "*** ERROR SET_PLOT_DEVICES: Invalid bitmap device");
    if (bitmap_status_code == 2) return refuse(iout1, 4, "*** ERROR in SET_PLOT_DEVICES: invalid bitmap device");
    if (orientation != 'L' && orientation != 'P') return refuse(iout1, 1, "*** ERROR in SET_PLOT_DEVICES: invalid mode");
    // Taken after choose_bitmap, which may have replaced width and height.
    const float aspect = c.width / c.height;
    const int screen_status = choose_screen(c, imon1, aspect);
    if (screen_status == 3) return refuse(iout1, 2, "*** ERROR in SET_PLOT_DEVICES: generic terminal");
    if (screen_status == 2) return refuse(iout1, 2, "*** ERROR in SET_PLOT_DEVICES: invalid first monitor");

    // Compared before bitmap_device.ibit is overwritten below; after that store a change could no
    // longer be seen.
    if (ibit != bitmap_device.ibit) {
        if (bitmap_changed_before) (void)clear_plot();
        bitmap_changed_before = true;
    }
    if (c.plotter_page_chosen) previous_plotter_page = {c.plotter_width, c.plotter_height};
    to_bit_or_not.well = c.well;
    bitmap_device.ibit = ibit;
    // Changes the resolution shared by the PCL writers, so it waits until no check can refuse the
    // call.
    hand_pcl_density(ibit);
    plotmonitor.ioutm = iout1;
    plotmonitor2.ioutm2 = iout2;
    install_ranges(c, imon1, iout1, iout2);
    return 0;
}
