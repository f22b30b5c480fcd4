// The SEIKO terminal (code 12): the driver draws; this family adds its colour, level,
// text-mode and text-clear records. Reached through the device table.
#include "devices/family_common.h"

#include "devices/seiko.h"

#include <string>

namespace {

// A dot (pen 20) becomes a move and a draw to the same point. Other pens go to the driver
// unchanged.
void seiko_pen(MonitorSlot& slot, float xm, float ym, int ipen) {
    auto* driver = slot.which == 1 ? seiko_plot : seiko_plot2;
    if (ipen == 20) {
        driver(xm, ym, 3);
        driver(xm, ym, 2);
        return;
    }
    driver(xm, ym, ipen);
}

void seiko_page_start(MonitorSlot& slot) {
    if (slot.which == 1) {
        seiko_clear();
    } else {
        seiko_clear2();
    }
}

void seiko_flush_slot(MonitorSlot& slot) {
    if (slot.which == 1) {
        seiko_flush();
    } else {
        seiko_flush2();
    }
}

// Indexes outside 0 to 7 are ignored, yet the result stays true so that the colour change carries
// on. The last byte is 32 plus the index: colour 0 sends a blank and colour 3 sends "#".
bool seiko_colour(MonitorSlot& slot, int colour) {
    if (colour < 0 || colour > 7) return true;
    // Buffered points are written first, or they would follow the new colour command.
    seiko_flush_slot(slot);
    write_slot_record(slot, std::string{ctl_esc, 'K', ' ', ctl_esc, 'g', 'B', static_cast<char>(32 + colour)}, false);
    return true;
}

// Complement sends nothing, so the terminal stays at the level set before.
void seiko_level(MonitorSlot& slot, int level) {
    if (level == 2) return;
    write_slot_record(slot, std::string{ctl_esc, 'K', ' ', ctl_esc, 'o', 'D', level == 0 ? ' ' : '!'}, true);
}

void seiko_text_mode(MonitorSlot& slot) { write_slot_record(slot, std::string{ctl_esc, 'K', '!'}, false); }

// Starts with the same record as seiko_text_mode, so the terminal has left graphics before the
// text clear arrives.
void seiko_clear_text(MonitorSlot&) { write_text_clear(std::string{ctl_esc, 'K', '!'}); }

}  // namespace

const DeviceOps seiko_device_ops{seiko_page_start, seiko_pen,       seiko_flush_slot, seiko_colour,
                                 seiko_level,      seiko_text_mode, seiko_clear_text, family_no_video};
