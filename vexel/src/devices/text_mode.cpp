// Leaving graphics for text on the two monitors, clearing the text screen and the graphics
// display switch, each through the family of the monitor's code. Called before text is
// written to a graphics terminal, by CLEAR and DEVICE.
#include "devices/text_mode.h"

#include "devices/device_interface.h"
#include "devices/page.h"
#include "devices/recording_device.h"

#include <string>

namespace {

void leave_graphics(MonitorSlot& slot, int flag) {
    if (flag != 0) (void)clear_plot();
    if (recording_device() != nullptr) return;
    slot_ops(slot).text_mode(slot);
}

}  // namespace

void transparent_mode(int flag) { leave_graphics(monitor_slot(1), flag); }
void transparent_mode2(int flag) { leave_graphics(monitor_slot(2), flag); }

void cltrans() {
    MonitorSlot& slot = monitor_slot(1);
    if (recording_device() != nullptr) return;
    slot_ops(slot).clear_text(slot);
}

void video_off(bool off) {
    MonitorSlot& slot = monitor_slot(1);
    if (recording_device() != nullptr) return;
    slot_ops(slot).video(slot, off);
}

void cit_video_off(bool off) {
    const std::string bytes = off ? std::string{27, '1', 27, 'V', 27, '2'} : std::string{27, '1', 27, '2'};
    write_slot_record(monitor_slot(1), bytes, true, '+');
}
