// The Tektronix-style terminals: VT640 (1), TK4010 (2), CIT467 (6), TK4107 (7), PT100G (9)
// and the LN03+ printer file (16). Points become short Tektronix addresses in the
// monitor's output buffer; repeated points are dropped. Reached through the device table.
#include "devices/family_common.h"
#include "devices/monitor_pen.h"
#include "devices/tek_address.h"
#include "devices/terminal_buffer.h"
#include "devices/text_mode.h"

#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// NINT: nearest integer, halves away from zero.
int nint(float v) { return saturated_int(std::round(v)); }

// Decides both the scaling in device_integers and whether addresses carry the extra byte. The two
// must agree, because tek_address_of splits a wide coordinate differently from a ten-bit one. Code
// 1 is wide only on monitor 1.
bool twelve_bit(const MonitorSlot& slot) {
    if (slot.code == 9 || slot.code == 16) return true;
    return slot.which == 1 && slot.code == 1 && tek_precision.tek_precision;
}

// Device integers by code; each product and quotient is a 4-byte real before the next step.
void device_integers(const MonitorSlot& slot, float xm, float ym, int& ix, int& iy) {
    if (twelve_bit(slot)) {
        // Scales 640 by 480 device units to 4096 by 3120: xm 320 gives 2048 and ym 240 gives 1560.
        ix = nint(xm * 4096.0f / 640.0f);
        iy = nint(ym * 3120.0f / 480.0f);
        return;
    }
    switch (slot.code) {
    case 1:
        ix = nint(xm * 1024.0f / 640.0f);
        iy = nint(ym * 780.0f / 480.0f);
        return;
    case 6:
        // The CIT467 values go to saturated_int without nint, unlike those of code 1.
        ix = saturated_int(xm * 1023.77f / 572.0f);
        iy = saturated_int(ym * 785.87f / 479.0f);
        return;
    case 7:
        // The cap keeps x inside ten bits: xm 639 gives about 1024.3, which would become 1024 and
        // push the high x byte from 63 to 64, into the range of the low x bytes.
        ix = saturated_int(std::min(xm * 1.6021909f + 0.5f, 1023.0f));
        iy = saturated_int(ym * 1.633643f + 0.2f);
        return;
    default:
        ix = nint(xm);
        iy = nint(ym);
        return;
    }
}

void pack(const MonitorSlot& slot, int byte) {
    if (slot.which == 1) {
        pack_buffer(byte);
    } else {
        pack_buffer2(byte);
    }
}

void check(const MonitorSlot& slot) {
    if (slot.which == 1) {
        check_buffer();
    } else {
        check_buffer2();
    }
}

// Compares device integers, not the float position, so two different plot points that fall on the
// same device point count as a repeat. The first point of the run, a changed level or pen, an
// erased page or a set doplot makes the point go out in any case.
bool is_repeat(const MonitorSlot& slot, int ipen, int ix, int iy) {
    return !slot.first && slot.level == slot.prev_level && !slot.cleared && ipen == slot.prev_pen &&
           !plot_monitor_doplot.doplot && ix == slot.prev_x && iy == slot.prev_y;
}

// Address bytes go through here so that slot.tek holds what the terminal was last sent.
// pack_tek_address leaves bytes out on the strength of that record, so a byte packed without it
// would shift later points.
void send(MonitorSlot& slot, int byte, std::int32_t& previous) {
    pack(slot, byte);
    previous = byte;
}

// Puts the terminal into the mode the next address needs. GS makes that address a dark move and FS
// starts point plotting. A draw outside a point run needs no byte, because the terminal is still
// in vector mode.
void mode_bytes(MonitorSlot& slot, int ipen, bool wide) {
    if (ipen == 2 && slot.point_plot) {
        // Only monitor 1 ends the point-plot run with US before GS.
        if (slot.which == 1) pack(slot, ctl_us);
        // GS turns the next address into a dark move, so the last address is sent again. Without
        // it the draw to come would be taken as that move and its line would be lost.
        pack(slot, ctl_gs);
        pack_tek_previous(slot, wide);
        check(slot);
        slot.point_plot = false;
        return;
    }
    if (ipen == 3) {
        if (slot.point_plot) {
            pack(slot, ctl_us);
            slot.point_plot = false;
        }
        pack(slot, ctl_gs);
        return;
    }
    if (ipen == 20) {
        // This terminal gets its dot as a dark move here and the low x byte once more from
        // tek_pen, so no point-plot run is opened.
        if (slot.code == 2) {
            pack(slot, ctl_gs);
            slot.point_plot = false;
            return;
        }
        // One FS serves a whole run of dots, but a record that has just begun needs it again. A GS
        // and a wide address take 1 + 5 = 6 bytes, so an index of 6 or less means that little or
        // nothing else is in the buffer yet.
        if (!slot.point_plot || slot.buffer.index <= 6) pack(slot, ctl_fs);
        slot.point_plot = true;
    }
}

void tek_pen(MonitorSlot& slot, float xm, float ym, int ipen) {
    int ix = 0, iy = 0;
    device_integers(slot, xm, ym, ix, iy);
    // Must be worked out before the fields below are overwritten, or each point would be compared
    // with itself. The fields are updated for a dropped point too, and that uses up the cleared
    // flag.
    const bool repeat = is_repeat(slot, ipen, ix, iy);
    slot.prev_level = slot.level;
    slot.prev_pen = ipen;
    slot.prev_x = ix;
    slot.prev_y = iy;
    slot.cleared = false;
    slot.first = false;
    if (repeat) return;
    const bool wide = twelve_bit(slot);
    mode_bytes(slot, ipen, wide);
    pack_tek_address(slot, tek_address_of(wide, ix, iy), wide, false);
    // A dot on the 4010 is a zero-length vector.
    if (ipen == 20 && slot.code == 2) pack(slot, slot.tek.ilox);
    check(slot);
}

void tek_page_start(MonitorSlot& slot) {
    const char e = ctl_esc;
    switch (slot.code) {
    case 1:
    case 9:
        write_slot_record(slot, std::string{ctl_gs, ctl_can, e, '7', ctl_gs, e, ctl_ff}, false);
        write_slot_record(slot, std::string{ctl_gs, ctl_can, e, '8'}, false);
        return;
    case 2:
        write_slot_record(slot, std::string{ctl_gs, e, ctl_ff}, false);
        return;
    case 6:
        write_slot_record(slot, std::string{e, '2', e, '7', ctl_gs, e, ctl_ff}, false);
        write_slot_record(slot, std::string{e, '2', e, '8'}, false);
        return;
    case 7:
        write_slot_record(slot, std::string{e, '%', '!', '1', e, '7', e, '%', '!', '0', e, ctl_ff}, false);
        write_slot_record(slot, std::string{e, '%', '!', '1', e, '8'}, false);
        return;
    case 16:
        // The printer file is opened afresh for each page. The sequence that enters Tektronix mode
        // is written only when the open succeeded.
        if (reopen_work_file(slot)) write_slot_record(slot, std::string{e, '[', '?', '3', '8', 'h'}, false);
        return;
    default:
        return;
    }
}

void tek_flush(MonitorSlot& slot) {
    if (slot.which == 1) {
        flush_buffer();
    } else {
        flush_buffer2();
    }
}

bool tek_colour(MonitorSlot& slot, int colour) {
    if (slot.code == 6) {
        write_slot_record(slot, std::string{ctl_esc, '1'}, false);
        // The points waiting in the buffer go out before the colour character below, so they keep
        // their old colour.
        tek_flush(slot);
        if (colour >= 0 && colour <= 7) {
            // slot.cit is what tek_level saves at the erase level, so it follows the colour sent.
            // The characters run from "h" for 0 to "o" for 7.
            slot.cit = colour;
            write_slot_record(slot, std::string{ctl_esc, static_cast<char>('h' + colour)}, false);
        }
    } else if (slot.code == 7) {
        tek_flush(slot);
        slot.cit = colour;
        // Colours above 15 have no TK4107 colour character.
        if (colour >= 0 && colour <= 15)
            write_slot_record(slot, std::string{ctl_esc, 'M', 'L', static_cast<char>('0' + colour)}, true);
    }
    return true;
}

// Three records before the first draw or erase level of the run on a CIT467.
void cit_setup(MonitorSlot& slot) {
    if (slot.cit_setup_done) return;
    slot.cit_setup_done = true;
    write_slot_record(slot, std::string{ctl_esc, '1', ctl_esc, 'O'}, true);
    write_slot_record(slot, "!VEC 0,0,0,0", true);
    write_slot_record(slot, "!BYE", true);
}

// Codes 6 and 7 erase by drawing in colour 0: the erase level saves slot.cit and the draw level
// puts it back. Erasing leaves slot.cit as it was, so a second erase in a row saves the same
// colour again. Complement does nothing on these two.
void tek_level(MonitorSlot& slot, int level) {
    const char e = ctl_esc;
    switch (slot.code) {
    case 1:
        write_slot_record(slot, std::string{ctl_gs, e, '/', static_cast<char>('0' + level), 'd'}, true);
        return;
    case 6:
        if (level == 2) return;
        cit_setup(slot);
        if (level == 0) {
            write_slot_record(slot, std::string{e, '1', e, static_cast<char>(104 + slot.saved_colour), e, '2'}, false);
            slot.cit = slot.saved_colour;
        } else {
            slot.saved_colour = slot.cit;
            write_slot_record(slot, std::string{e, '1', e, 'h', e, '2'}, false);
        }
        return;
    case 7:
        if (level == 0) {
            write_slot_record(slot, std::string{e, 'M', 'L', static_cast<char>('0' + slot.saved_colour)}, true);
            slot.cit = slot.saved_colour;
        } else if (level == 1) {
            slot.saved_colour = slot.cit;
            write_slot_record(slot, std::string{e, 'M', 'L', '0'}, true);
        }
        return;
    case 9:
    case 16: {
        // The order is not that of the levels: draw is 96, erase 98 and complement 97.
        const char fourth = level == 0 ? 96 : (level == 1 ? 98 : 97);
        write_slot_record(slot, std::string{ctl_gs, e, 79, 87, 32, fourth, 96, 32, 64, 64}, true);
        return;
    }
    default:
        return;
    }
}

void tek_text_mode(MonitorSlot& slot) {
    const char e = ctl_esc;
    switch (slot.code) {
    case 1:
    case 9:
        write_slot_record(slot, std::string{ctl_gs, ctl_can}, false);
        return;
    case 6:
        write_slot_record(slot, std::string{e, '2'}, false);
        return;
    case 7:
        write_slot_record(slot, std::string{e, '%', '!', '1'}, false);
        return;
    default:
        return;
    }
}

void tek_clear_text(MonitorSlot& slot) {
    // The CIT467 gets ESC 2 first, the same record as in tek_text_mode, so that the clear reaches
    // the text screen.
    write_text_clear(slot.code == 6 ? std::string{ctl_esc, '2'} : std::string());
}

void tek_video(MonitorSlot& slot, bool off) {
    if (slot.code == 6) cit_video_off(off);
}

}  // namespace

// Splits a point into tagged five-bit groups. Short form: (500, 300) gives hiy 9 + 32 = 41, loy 12
// + 96 = 108, hix 15 + 32 = 47 and lox 20 + 64 = 84. In wide form the two lowest bits of x and y
// go into extra first: (2050, 1561) gives 2 + 4 * 1 + 96 = 102 and leaves (512, 390). Coordinates
// must not be negative and must stay below 1024, or 4096 when wide, for the tags to hold.
TekAddress tek_address_of(bool wide, int ix, int iy) {
    TekAddress a{0, 0, 0, 0, 0};
    if (wide) {
        a.extra = ix % 4 + 4 * (iy % 4) + 96;
        ix /= 4;
        iy /= 4;
    }
    a.hiy = iy / 32 + 32;
    a.loy = iy % 32 + 96;
    a.hix = ix / 32 + 32;
    a.lox = ix % 32 + 64;
    return a;
}

// Sends the full last address whatever the terminal may remember. It uses pack rather than send
// because slot.tek already holds these values.
void pack_tek_previous(MonitorSlot& slot, bool wide) {
    const TekPrevious& t = slot.tek;
    pack(slot, t.ihiy);
    if (wide) pack(slot, t.iextra);
    pack(slot, t.iloy);
    pack(slot, t.ihix);
    pack(slot, t.ilox);
}

// After a record was cut short the terminal cannot be trusted to remember the last address.
void pack_tek_address(MonitorSlot& slot, const TekAddress& a, bool wide, bool long_form) {
    TekPrevious& t = slot.tek;
    // Bytes may be left out only when the record already holds more than one byte. A buffer that
    // is empty or holds a lone GS gets the full address.
    if (!long_form && slot.buffer.index > 1) {
        if (a.hiy != t.ihiy) send(slot, a.hiy, t.ihiy);
        if (wide && a.extra != t.iextra) {
            // The extra byte and the low y byte share the tag 96 to 127. The terminal tells them
            // apart by their order, so a new extra byte must be followed by the low y byte even
            // when that has not changed.
            send(slot, a.extra, t.iextra);
            send(slot, a.loy, t.iloy);
            if (a.hix != t.ihix) send(slot, a.hix, t.ihix);
        } else if (a.hix == t.ihix) {
            if (a.loy != t.iloy) send(slot, a.loy, t.iloy);
        } else {
            // High x and high y share the tag 32 to 63. The terminal takes the byte as high x only
            // after a low y byte, so low y goes out here even when unchanged.
            send(slot, a.loy, t.iloy);
            send(slot, a.hix, t.ihix);
        }
    } else {
        send(slot, a.hiy, t.ihiy);
        if (wide) send(slot, a.extra, t.iextra);
        send(slot, a.loy, t.iloy);
        send(slot, a.hix, t.ihix);
    }
    // The low x byte ends an address and makes the terminal act on it, so it is sent even when
    // nothing has changed.
    send(slot, a.lox, t.ilox);
}

const DeviceOps tektronix_device_ops{tek_page_start, tek_pen,       tek_flush,      tek_colour,
                                     tek_level,      tek_text_mode, tek_clear_text, tek_video};
// Gives the four ten-bit bytes without touching any slot, so the record of the last address stays
// as it was.
std::string tek_short_address(int ix, int iy) {
    const TekAddress a = tek_address_of(false, ix, iy);
    return std::string{static_cast<char>(a.hiy), static_cast<char>(a.loy), static_cast<char>(a.hix),
                       static_cast<char>(a.lox)};
}
