// The ReGIS terminal VT241 (code 8): positions as P[xxx,yyy] and V[xxx,yyy] commands in
// the monitor's output buffer, with the y axis pointing down. Reached through the device
// table.
#include "devices/family_common.h"
#include "devices/terminal_buffer.h"

#include "platform/int_conv.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

int nint(float v) { return saturated_int(std::round(v)); }

void pack(const MonitorSlot& slot, int byte) {
    if (slot.which == 1) {
        pack_buffer(byte);
    } else {
        pack_buffer2(byte);
    }
}

void pack_text(const MonitorSlot& slot, std::string_view text) {
    for (char c : text) pack(slot, static_cast<unsigned char>(c));
}

// Needs a v from 0 to 999. It pads on the left, so 42 gives "042", and digits above the hundreds
// are dropped.
void pack_three_digits(const MonitorSlot& slot, int v) {
    pack(slot, '0' + (v / 100) % 10);
    pack(slot, '0' + (v / 10) % 10);
    pack(slot, '0' + v % 10);
}

void regis_pen(MonitorSlot& slot, float xm, float ym, int ipen) {
    const int ix = nint(xm);
    // Turns the y axis over, because ReGIS counts y downwards: ym 0 gives 479, ym 100 gives 379
    // and ym 479 gives 0.
    const int iy = std::abs(nint(ym) - 479);
    if (ipen == 3) {
        pack(slot, 'P');
    } else if (ipen == 2) {
        // The first vector after a move starts with an empty V[], which marks the start point
        // itself. regis_prev_pen is what tells that the last command was a move.
        if (slot.regis_prev_pen == 3) pack_text(slot, "V[]");
        pack(slot, 'V');
    }
    pack(slot, '[');
    pack_three_digits(slot, ix);
    pack(slot, ',');
    pack_three_digits(slot, iy);
    pack(slot, ']');
    if (slot.which == 1) {
        check_buffer();
    } else {
        check_buffer2();
    }
    slot.regis_prev_pen = ipen;
}

void entry_record(MonitorSlot& slot) {
    if (slot.which == 1) {
        regis_mode();
    } else {
        regis_mode2();
    }
}

void regis_page_start(MonitorSlot& slot) {
    const char e = ctl_esc;
    write_slot_record(slot, std::string{e, '\\', e, '[', '2', 'J', e, '[', '1', ';', '1', 'H'}, false);
    entry_record(slot);
    write_slot_record(slot, "W(F15)", false);
}

void regis_flush(MonitorSlot& slot) {
    if (slot.which == 1) {
        flush_buffer();
    } else {
        flush_buffer2();
    }
}

// An index outside 0 to 15 sends nothing but still returns true, since false would end the whole
// colour change.
bool regis_colour(MonitorSlot& slot, int colour) {
    if (colour < 0 || colour > 15) return true;
    // Points still waiting in the buffer belong to the old colour, so they must go out before the
    // command.
    regis_flush(slot);
    // Two digits at all times: 7 gives "07" and 12 gives "12".
    const std::string digits{static_cast<char>('0' + colour / 10), static_cast<char>('0' + colour % 10)};
    write_slot_record(slot, "W(I" + digits + ")", true);
    return true;
}

// level indexes the table unchecked, so it must be 0, 1 or 2: overlay, erase or complement
// writing.
void regis_level(MonitorSlot& slot, int level) {
    static constexpr const char* writing[3] = {"W(V)", "W(E)", "W(C)"};
    entry_record(slot);
    write_slot_record(slot, writing[level], true);
}

void regis_text_mode(MonitorSlot& slot) { write_slot_record(slot, std::string{ctl_esc, '\\'}, false); }

}  // namespace

const DeviceOps regis_device_ops{regis_page_start, regis_pen,       regis_flush,        regis_colour,
                                 regis_level,      regis_text_mode, family_plain_clear, family_no_video};
