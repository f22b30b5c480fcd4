// Terminal output buffers of the two monitors: packing, the check and flush (with the
// ReGIS restart and the Tektronix re-priming), writing a record, the vector and immediate
// modes and the ReGIS entry record. Called by the terminal families and the page protocol.
#include "devices/terminal_buffer.h"

#include "devices/device_interface.h"
#include "devices/generic_terminal.h"
#include "devices/page.h"

#include <string>

namespace {

constexpr int flush_threshold = 64;
constexpr char esc = 27, gs = 29, us = 31;

void pack(MonitorSlot& slot, int ibyte) {
    PlotBuffer& b = slot.buffer;
    if (b.index >= static_cast<int>(b.buffer.size())) return;
    b.buffer[static_cast<std::size_t>(b.index++)] = static_cast<unsigned char>(ibyte & 0xFF);
}

void print(MonitorSlot& slot) {
    PlotBuffer& b = slot.buffer;
    if (slot.code == 8) write_slot_record(slot, std::string{esc, 'P', 'p'}, true);
    if (b.index >= 1) {
        std::string bytes = slot.code == 7 ? std::string{esc, '%', '!', '0'} : std::string{gs};
        bytes.append(reinterpret_cast<const char*>(b.buffer.data()), static_cast<std::size_t>(b.index));
        write_slot_record(slot, bytes, false);
    }
    b.index = 0;
}

// The next record starts with a dark vector to where the last one ended.
void reprime_tektronix(MonitorSlot& slot) {
    const TekPrevious& t = slot.tek;
    pack(slot, gs);
    pack(slot, t.ihiy);
    if (slot.code == 9 || slot.code == 16) pack(slot, t.iextra);
    pack(slot, t.iloy);
    pack(slot, t.ihix);
    pack(slot, t.ilox);
}

void flush(MonitorSlot& slot, bool always) {
    PlotBuffer& b = slot.buffer;
    if (!always && b.index <= flush_threshold && b.imode == 1) return;
    if (slot.code == 8) {
        const int n = b.index;
        const PlotBuffer written = b;
        print(slot);
        // Start the next record by moving to the last bracketed position written.
        if (n > 9) {
            pack(slot, 'P');
            for (int i = n - 9; i < n; ++i) pack(slot, written.buffer[static_cast<std::size_t>(i)]);
        }
        return;
    }
    if (slot.code == 17 && slot.which == 1) {
        generic_check(always);
        return;
    }
    pack(slot, us);
    print(slot);
    reprime_tektronix(slot);
}

void set_mode(MonitorSlot& slot, int mode) {
    slot.buffer.imode = mode == 1 ? 1 : 2;
    if (mode != 1) flush_plot();
}

}  // namespace

void pack_buffer(int ibyte) { pack(monitor_slot(1), ibyte); }
void pack_buffer2(int ibyte) { pack(monitor_slot(2), ibyte); }
void check_buffer() { flush(monitor_slot(1), false); }
void check_buffer2() { flush(monitor_slot(2), false); }
void flush_buffer() { flush(monitor_slot(1), true); }
void flush_buffer2() { flush(monitor_slot(2), true); }
void print_buffer() { print(monitor_slot(1)); }
void print_buffer2() { print(monitor_slot(2)); }
void plot_mode(int mode) { set_mode(monitor_slot(1), mode); }
void plot_mode2(int mode) { set_mode(monitor_slot(2), mode); }
void regis_mode() { write_slot_record(monitor_slot(1), std::string{esc, 'P', 'p'}, true); }
void regis_mode2() { write_slot_record(monitor_slot(2), std::string{esc, 'P', 'p'}, true); }
