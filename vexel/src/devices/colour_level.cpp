// Colour change (plot_color) and drawing level (plot_data_level, plot_data_level2) of the
// two monitors, each through the family of the monitor's code. Called by the attribute
// side effects of COLOUR and PTYPE, the drawing commands and the guide drawing.
#include "devices/colour_level.h"

#include "devices/device_interface.h"
#include "devices/page.h"
#include "devices/postscript.h"
#include "devices/recording_device.h"

#include <algorithm>
#include <cstdlib>

void plot_color(int icode, int icode2) {
    kirn_att_set.icol_set = std::min(std::abs(icode), 127);
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::Colour, 0, 0.0f, 0.0f, icode, {icode2, 0, 0, 0}});
    } else {
        MonitorSlot& m1 = monitor_slot(1);
        if (!slot_ops(m1).colour(m1, icode)) return;
        MonitorSlot& m2 = monitor_slot(2);
        if (m2.code != 0 && !m2.work_file_failed) (void)slot_ops(m2).colour(m2, icode2);
    }
    plot_colours.icolour_1 = icode;
    plot_colours.icolour_2 = icode2;
}

namespace {

void set_level(int which, int ilev) {
    if (ilev < 0 || ilev > 2) return;
    MonitorSlot& slot = monitor_slot(which);
    slot.level = ilev;
    flush_plot();
    // Monitor 1's level is the drawing commands' erase: the plot file and the page bitmap
    // erase with it, in the paper's white.
    if (which == 1) postscript_level(ilev);
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::Level, which, 0.0f, 0.0f, ilev, {}});
        return;
    }
    slot_ops(slot).level(slot, ilev);
}

}  // namespace

void plot_data_level(int ilev) { set_level(1, ilev); }
void plot_data_level2(int ilev) { set_level(2, ilev); }
