// The cross-hair pick: converts the coordinates a command was given to plot units and
// reads the missing ones from the graphics cursor; Q quits, any other key accepts, and
// the picked point is marked on the page (and its mark erased again). Called by WINDOW and
// PIEGRAPH (and later LEGEND FRAME and FIGURE).
#include "draw/cross_hair.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/world_coords.h"
#include "devices/colour_level.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "interp/numconv.h"
#include "platform/recio.h"

#include <cctype>

namespace {

// The axis and window attributes the unit maps read, renewed on a command's first pick.
struct CrossHairSnapshot {
    float xlaxis = 0, xuaxis = 1, ylaxis = 0, yuaxis = 1;
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float xuwind = 1, xlwind = 0, yuwind = 1, ylwind = 0;
};
CrossHairSnapshot snapshot;

void take_snapshot() {
    CrossHairSnapshot& s = snapshot;
    s = {getnam("XLAXIS"), getnam("XUAXIS"), getnam("YLAXIS"), getnam("YUAXIS"),
         getnam("XMIN"),   getnam("XMAX"),   getnam("YMIN"),   getnam("YMAX"),
         getnam("XUWIND"), getnam("XLWIND"), getnam("YUWIND"), getnam("YLWIND")};
}

// The ends of one axis in plot units and in the caller's units.
struct UnitMap {
    float plot_lo, plot_hi, caller_lo, caller_hi;
    float to_plot(float s) const { return plot_lo + (s - caller_lo) * (plot_hi - plot_lo) / (caller_hi - caller_lo); }
    float to_caller(float p) const { return caller_lo + (p - plot_lo) / (plot_hi - plot_lo) * (caller_hi - caller_lo); }
};

UnitMap unit_map(int units, bool x_axis) {
    const CrossHairSnapshot& s = snapshot;
    const HardcopyRange& page = hardcopyrange;
    switch (units) {
    case cross_hair_graph_units:
        return x_axis ? UnitMap{s.xlaxis, s.xuaxis, s.xmin, s.xmax} : UnitMap{s.ylaxis, s.yuaxis, s.ymin, s.ymax};
    case cross_hair_window_percent:
        return x_axis ? UnitMap{s.xlwind, s.xuwind, 0, 100} : UnitMap{s.ylwind, s.yuwind, 0, 100};
    case cross_hair_page_percent:
        return x_axis ? UnitMap{page.xminhp, page.xmaxhp, 0, 100} : UnitMap{page.yminhp, page.ymaxhp, 0, 100};
    default: return {0, 1, 0, 1};
    }
}

float given_to_plot(float value, int units, bool x_axis) {
    if (units == cross_hair_graph_units) {
        float xo = 0, yo = 0;
        if (x_axis) {
            if (vexel_convert(value, 0, xo, yo, 1) == 0) return xo;
        } else if (vexel_convert(0, value, xo, yo, 1) == 0) {
            return yo;
        }
        return value;
    }
    return unit_map(units, x_axis).to_plot(value);
}

void text_mode_both() {
    transparent_mode(0);
    transparent_mode2(0);
}

}  // namespace

int pd_cross_hair(std::string_view str1, std::string_view str2, std::string_view str3, bool xin, bool yin,
                  std::string& line, bool& first, float& xb, float& yb, float xbc, float ybc, int graph_units,
                  bool& xhair) {
    if (first) {
        first = false;
        take_snapshot();
    }
    if (xin) xb = given_to_plot(xb, graph_units, true);
    if (yin) yb = given_to_plot(yb, graph_units, false);
    if (xin && yin) return 0;
    xhair = true;
    text_mode_both();
    (void)recio::write_list_text(recio::kStdout, xin ? str3 : (yin ? str2 : str1));
    float px = 0, py = 0;
    char key = '0';
    crosshair_r(px, py, key, xbc, ybc);
    if (std::toupper(static_cast<unsigned char>(key)) == 'Q') {
        text_mode_both();
        xvst_alpha();
        return 1;
    }
    // Plot units map onto themselves (the default map is the identity).
    const UnitMap mx = unit_map(graph_units, true), my = unit_map(graph_units, false);
    const float s1 = mx.to_caller(px), s2 = my.to_caller(py);
    line += " " + real4_to_char(s1);
    line += " " + real4_to_char(s2);
    const float nx = mx.to_plot(s1), ny = my.to_plot(s2);
    if (!xin) xb = nx;
    if (!yin) yb = ny;
    plot_x(xb, yb);
    flush_plot();
    text_mode_both();
    xvst_alpha();
    return 0;
}

void erase_cross_marker(float x, float y) {
    plot_data_level(1);
    plot_x(x, y);
    plot_data_level(0);
}
