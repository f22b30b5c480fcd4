// The X11 window (code 18, monitor 1 only): every operation passes to the window driver;
// a colour change before the first page of a plot is refused with a warning line.
#include "devices/family_common.h"

#include "core/pen.h"
#include "devices/x11_window.h"
#include "platform/recio.h"

namespace {

void x11_pen(MonitorSlot&, float xm, float ym, int ipen) { xvst_plot(xm, ym, ipen); }
void x11_page_start(MonitorSlot&) { xvst_plot_clear(); }
void x11_flush(MonitorSlot&) { xvst_plot_flush(); }

bool x11_colour(MonitorSlot&, int colour) {
    if (plot_clear.clear) {
        (void)recio::write_record(recio::kStdout, " PLOT_COLOR called without prior CLEAR_PLOT");
        return false;
    }
    xvst_plot_flush();
    xvst_plot_colour(colour);
    return true;
}

void x11_level(MonitorSlot&, int level) { xvst_plot_mode(level); }

}  // namespace

const DeviceOps x11_device_ops{x11_page_start, x11_pen,        x11_flush,          x11_colour,
                               x11_level,      family_nothing, family_plain_clear, family_no_video};
