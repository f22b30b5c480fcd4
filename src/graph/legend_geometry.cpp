// Coordinate maps of the legends and the frame of a window's legend in plot units. Called
// by LEGEND (legend_command.cpp) and the legend drawing (legend_draw.cpp).
#include "graph/legend_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/attributes.h"
#include "core/pen.h"
#include "graph/legend.h"
#include "graph/windows.h"

// Converts legend coordinates between graph units, window percent and plot units by straight-line
// maps, and works out where a legend's frame and labels go. A snapshot of the axis attributes and
// the current window's corners is taken first and passed to every conversion, so it must be read
// again after either changes. The frame step also writes default corners into the shared legend
// table, then converts them by their stored units code.
LegendAxes read_legend_axes() {
    LegendAxes a;
    a.xlaxis = getnam("XLAXIS");
    a.xuaxis = getnam("XUAXIS");
    a.ylaxis = getnam("YLAXIS");
    a.yuaxis = getnam("YUAXIS");
    a.xmin = getnam("XMIN");
    a.xmax = getnam("XMAX");
    a.ymin = getnam("YMIN");
    a.ymax = getnam("YMAX");
    a.xbase = std::fabs(getnam("XLOG"));
    a.ybase = std::fabs(getnam("YLOG"));
    const OrvandaWindow& w = orvanda_window;
    const auto k = static_cast<std::size_t>(w.numwindow);
    a.xlw = w.xlw[k];
    a.ylw = w.ylw[k];
    a.xuw = w.xuw[k];
    a.yuw = w.yuw[k];
    return a;
}

float legend_graph_to_plot(const LegendAxes& a, float v, bool x_axis) {
    const float lo = x_axis ? a.xlaxis : a.ylaxis, hi = x_axis ? a.xuaxis : a.yuaxis;
    const float vmin = x_axis ? a.xmin : a.ymin, vmax = x_axis ? a.xmax : a.ymax;
    const float base = x_axis ? a.xbase : a.ybase;
    if (vmax == vmin) return lo;
    // The limits are exponents here, so v becomes one too: with base 10 and limits 0 to 3, 100
    // gives 2, two thirds along the box. A value without a logarithm is put at the lower end.
    if (base > 1.0f) v = v > 0.0f ? std::log(v) / std::log(base) : vmin;
    return lo + (v - vmin) * (hi - lo) / (vmax - vmin);
}

float legend_plot_to_graph(const LegendAxes& a, float p, bool x_axis) {
    const float lo = x_axis ? a.xlaxis : a.ylaxis, hi = x_axis ? a.xuaxis : a.yuaxis;
    const float vmin = x_axis ? a.xmin : a.ymin, vmax = x_axis ? a.xmax : a.ymax;
    const float base = x_axis ? a.xbase : a.ybase;
    const float g = hi == lo ? vmin : vmin + (p - lo) / (hi - lo) * (vmax - vmin);
    return base > 1.0f ? std::pow(base, g) : g;
}

float legend_percent_to_plot(const LegendAxes& a, float pct, bool x_axis) {
    const float lo = x_axis ? a.xlw : a.ylw, hi = x_axis ? a.xuw : a.yuw;
    return lo + pct / 100.0f * (hi - lo);
}

float legend_plot_to_percent(const LegendAxes& a, float p, bool x_axis) {
    const float lo = x_axis ? a.xlw : a.ylw, hi = x_axis ? a.xuw : a.yuw;
    return hi == lo ? 0.0f : (p - lo) * 100.0f / (hi - lo);
}

// Any code other than 0 or 1 passes the value through as plot units.
float legend_units_to_plot(const LegendAxes& a, int units, float v, bool x_axis) {
    if (units == 0) return legend_graph_to_plot(a, v, x_axis);
    if (units == 1) return legend_percent_to_plot(a, v, x_axis);
    return v;
}

float legend_plot_to_units(const LegendAxes& a, int units, float p, bool x_axis) {
    if (units == 0) return legend_plot_to_graph(a, p, x_axis);
    if (units == 1) return legend_plot_to_percent(a, p, x_axis);
    return p;
}

// nw picks the legend table entry only; percentages refer to the window whose corners a holds.
void legend_frame_plot(int nw, const LegendAxes& a, float& xlow, float& ylow, float& xupw, float& yupw) {
    GraphLegend& g = graph_legend;
    const auto k = static_cast<std::size_t>(nw);
    // frame_given stays unset, so the default follows the axis box on each call.
    if (!g.frame_given[k]) {
        const float a1 = legend_plot_to_percent(a, a.xlaxis, true), a2 = legend_plot_to_percent(a, a.xuaxis, true);
        const float b1 = legend_plot_to_percent(a, a.ylaxis, false), b2 = legend_plot_to_percent(a, a.yuaxis, false);
        g.xleglo[k] = a1 + 0.5f * (a2 - a1);
        g.xlegup[k] = a1 + 0.9f * (a2 - a1);
        g.yleglo[k] = b1 + 0.1f * (b2 - b1);
        g.ylegup[k] = b1 + 0.4f * (b2 - b1);
        // The corners just stored are percentages, so the units code must change with them.
        g.legend_units[k] = 1;
    }
    const int u = g.legend_units[k];
    xlow = legend_units_to_plot(a, u, g.xleglo[k], true);
    xupw = legend_units_to_plot(a, u, g.xlegup[k], true);
    ylow = legend_units_to_plot(a, u, g.yleglo[k], false);
    yupw = legend_units_to_plot(a, u, g.ylegup[k], false);
}

void legend_redraw_spacing(float frame_height, int count, bool autoheight, float smallest, float txthit,
                           float& height, float& gap) {
    const auto j = static_cast<float>(count);
    // The AUTOHEIGHT limit makes each gap half a label: a frame 10 high with 3 labels gives height
    // 2 and gap 1.
    height = autoheight ? std::min(smallest, 2.0f * frame_height / (3.0f * j + 1.0f)) : txthit;
    // One gap more than labels, counting those at both frame edges.
    gap = (frame_height - j * height) / (j + 1.0f);
}

void legend_outline(float x1, float y1, float x2, float y2) {
    // Pen code 3 moves without drawing; the 2s draw, ending back here to close the outline.
    plot_r(x1, y1, 3);
    plot_r(x2, y1, 2);
    plot_r(x2, y2, 2);
    plot_r(x1, y2, 2);
    plot_r(x1, y1, 2);
}
