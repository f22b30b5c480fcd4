// Window table operations: the plot-unit corners that follow the page, and the current
// window's corners in the graph attributes. Called by WINDOW, the page commands, SET,
// RESTORE and the start-up initialisation.
#include "graph/windows.h"

#include <cstddef>

#include "core/attributes.h"
#include "core/device_ranges.h"

float window_percent_to_plot(float percent, bool x_axis) {
    const HardcopyRange& h = hardcopyrange;
    const float low = x_axis ? h.xminhp : h.yminhp;
    const float high = x_axis ? h.xmaxhp : h.ymaxhp;
    return low + percent / 100.0f * (high - low);
}

float window_plot_to_percent(float value, bool x_axis) {
    const HardcopyRange& h = hardcopyrange;
    const float low = x_axis ? h.xminhp : h.yminhp;
    const float high = x_axis ? h.xmaxhp : h.ymaxhp;
    if (high == low) return 0.0f;  // no page yet: every corner sits at the page origin
    return (value - low) * 100.0f / (high - low);
}

void reset_windows() {
    OrvandaWindow& w = orvanda_window;
    for (int i = 0; i <= w.nummax && i <= max_window; ++i) {
        const auto k = static_cast<std::size_t>(i);
        w.xlw[k] = window_percent_to_plot(w.xl[k], true);
        w.xuw[k] = window_percent_to_plot(w.xu[k], true);
        w.ylw[k] = window_percent_to_plot(w.yl[k], false);
        w.yuw[k] = window_percent_to_plot(w.yu[k], false);
    }
}

void set_window() {
    const OrvandaWindow& w = orvanda_window;
    const auto k = static_cast<std::size_t>(w.numwindow);
    (void)setnam("%XLWIND", w.xl[k]);
    (void)setnam("%XUWIND", w.xu[k]);
    (void)setnam("%YLWIND", w.yl[k]);
    (void)setnam("%YUWIND", w.yu[k]);
}

