// The generic terminal (code 17, monitor 1 only): every operation passes to the driver
// that reads the terminal's characteristics file. Reached through the device table.
#include "devices/family_common.h"

#include "devices/generic_terminal.h"

namespace {

void generic_pen(MonitorSlot&, float xm, float ym, int ipen) { generic_plot_monitor(xm, ym, ipen); }
void generic_page_start(MonitorSlot&) { generic_clear(); }
void generic_flush(MonitorSlot&) { generic_check(true); }
bool generic_select_colour(MonitorSlot& slot, int colour) {
    generic_color(colour);
    slot.cit = colour;
    return true;
}
void generic_level(MonitorSlot&, int level) { generic_plot_mode(level); }
void generic_text_mode(MonitorSlot&) { generic_transparent(); }
void generic_clear_text(MonitorSlot&) { generic_cltrans(); }
void generic_video(MonitorSlot&, bool off) { generic_video_off(off); }

}  // namespace

const DeviceOps generic_device_ops{generic_page_start, generic_pen,       generic_flush,      generic_select_colour,
                                   generic_level,      generic_text_mode, generic_clear_text, generic_video};
