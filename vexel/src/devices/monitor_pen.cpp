// Monitor pen output: the two monitor slots over their records, plot_monitor and
// plot_monitor2 (transform to device units, clamp, hand to the family of the code), the
// choice of family by code and the slots' record writer. Called by the pen primitive.
#include "devices/monitor_pen.h"

#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "devices/recording_device.h"
#include "platform/recio.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Turns pen moves in plot units into clamped device units and passes them to the device family
// chosen for the monitor. Both monitors go through monitor_pen, each with its own slot holding the
// transform, size limits and previous-pen state. A recording device, when present, takes the move
// instead of the family. Rows of dots on monitor 2 have a shorter way into the PostScript file,
// which must leave the slot as single dots would.
MonitorSlot slot1{1,
                  plotmonitor.imonitor,
                  plotmonitor.ioutm,
                  plot_buffer,
                  tek_previous,
                  plot_to_monitor,
                  monitor_size,
                  plot_level.ilev,
                  cit_colour.icitcol1,
                  plot_cleared.pl_clear_m};
MonitorSlot slot2{2,
                  plotmonitor2.imonitor2,
                  plotmonitor2.ioutm2,
                  plot_buffer2,
                  tek_previous2,
                  plot_to_monitor2,
                  monitor2_size,
                  plot_level2.ilev,
                  cit_colour.icitcol2,
                  plot_cleared.pl_clear_m2};

// Monitor 1 serves no GKS or RD-GL, monitor 2 no generic terminal or X11 window.
const DeviceOps& family_of(int which, int code) {
    // Code 16 is driven as a Tektronix device; write_plot_ln03 later makes its file from that
    // stream. Code 0 and unlisted codes get none_device_ops.
    switch (code) {
    case 1: case 2: case 6: case 7: case 9: case 16:
        return tektronix_device_ops;
    case 8:
        return regis_device_ops;
    case 5: case 11: case 13: case 14:
        return plot_file_device_ops;
    case 12:
        return seiko_device_ops;
    case 17:
        return which == 1 ? generic_device_ops : none_device_ops;
    case 18:
        return which == 1 ? x11_device_ops : none_device_ops;
    case 19: case 20:
        return which == 2 ? plot_file_device_ops : none_device_ops;
    default:
        return none_device_ops;
    }
}

void monitor_pen(MonitorSlot& slot, float x, float y, int ipen) {
    // The recorder gets raw plot units, before the finite check and the clamp, so even a NaN move
    // is recorded.
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::Monitor, slot.which, x, y, ipen, {}});
        return;
    }
    // The clamp below would let a NaN through, since every comparison with it is false. After a
    // work file failure, moves are dropped until start_monitor resets the flag.
    if (slot.work_file_failed || !std::isfinite(x) || !std::isfinite(y)) return;
    const AffineMap& t = slot.to_device;
    float xm = t.x_of(x, y);
    float ym = t.y_of(x, y);
    xm = std::max(std::min(xm, slot.size.xmaxmsize), slot.size.xminmsize);
    ym = std::max(std::min(ym, slot.size.ymaxmsize), slot.size.yminmsize);
    const DeviceOps& ops = slot_ops(slot);
    // Monitor 2 keeps its suppression state on every call; the Tektronix family keeps it
    // itself for both monitors.
    if (slot.which == 2 && &ops != &tektronix_device_ops) {
        // Set before the family is called, so the family already finds this pen as the previous
        // one.
        slot.prev_pen = ipen;
        slot.prev_level = slot.level;
        slot.cleared = false;
        slot.first = false;
    }
    ops.pen(slot, xm, ym, ipen);
}

}  // namespace

MonitorSlot& monitor_slot(int which) { return which == 2 ? slot2 : slot1; }

const DeviceOps& slot_ops(const MonitorSlot& slot) {
    return slot.override_ops != nullptr ? *slot.override_ops : family_of(slot.which, slot.code);
}

// Null brings back the choice by code. The slot keeps the pointer itself, so the operations must
// outlive the override.
void override_monitor_device(int which, const DeviceOps* ops) { monitor_slot(which).override_ops = ops; }

// The test knows no monitor: 17 gives true even for monitor 2, where family_of answers
// none_device_ops.
bool uses_plot_buffer(int code) {
    switch (code) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 16: case 17:
        return true;
    default:
        return false;
    }
}

void write_slot_record(const MonitorSlot& slot, std::string_view bytes, bool newline, char first_column) {
    int unit = slot.unit;
    if (!recio::unit_is_open(unit)) {
        // With its unit closed, monitor 2 drops the record silently, while monitor 1 falls back to
        // standard output.
        if (slot.which == 2) return;
        unit = recio::kStdout;
    }
    std::string record;
    record.reserve(bytes.size() + 1);
    record.push_back(first_column);
    record.append(bytes);
    if (newline) {
        (void)recio::write_record(unit, record);
    } else {
        (void)recio::write_no_advance(unit, record);
    }
}

void plot_monitor(float x, float y, int ipen) { monitor_pen(slot1, x, y, ipen); }

void plot_monitor2(float x, float y, int ipen) {
    // Returning before monitor_pen means that not even a recorder sees the move; plot_monitor has
    // no such test.
    if (plotmonitor2.imonitor2 == 0) return;
    monitor_pen(slot2, x, y, ipen);
}

void plot_monitor2_dots(const float* xs, std::size_t n, float y) {
    if (plotmonitor2.imonitor2 == 0) return;
    MonitorSlot& slot = slot2;
    // Comparing family addresses also catches an override, which then gets its dots one by one.
    if (recording_device() != nullptr || &slot_ops(slot) != &plot_file_device_ops || slot.code != 14) {
        for (std::size_t k = 0; k < n; ++k) monitor_pen(slot, xs[k], y, 20);
        return;
    }
    // The PostScript file: each dot as monitor_pen hands it over, the taker known.
    if (slot.work_file_failed || !std::isfinite(y)) return;
    const AffineMap& t = slot.to_device;
    if (t.r[1] == 0.0f) {
        // A page not turned: the row's device y is the same for every dot, its x alone
        // worked out for each.
        std::vector<float> xm;
        xm.reserve(n);
        float ym = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            const float x = xs[k];
            if (!std::isfinite(x)) continue;
            // Device y is worked out once, at the first finite x. For xs of 1, NaN, 4 the row
            // holds two dots.
            if (xm.empty()) ym = std::max(std::min(t.y_of(x, y), slot.size.ymaxmsize), slot.size.yminmsize);
            xm.push_back(std::max(std::min(t.x_of(x, y), slot.size.xmaxmsize), slot.size.xminmsize));
        }
        // With no finite x the slot's state stays untouched, just as monitor_pen returns before
        // changing it.
        if (xm.empty()) return;
        postscript_dot_row(xm.data(), xm.size(), ym);
        slot.prev_pen = 20;
        slot.prev_level = slot.level;
        slot.cleared = false;
        slot.first = false;
        return;
    }
    // On a turned page y varies with x, so each dot is sent alone; the state changes only if one
    // was.
    bool sent = false;
    for (std::size_t k = 0; k < n; ++k) {
        const float x = xs[k];
        if (!std::isfinite(x)) continue;
        const float xm = std::max(std::min(t.x_of(x, y), slot.size.xmaxmsize), slot.size.xminmsize);
        const float ym = std::max(std::min(t.y_of(x, y), slot.size.ymaxmsize), slot.size.yminmsize);
        postscript_plot(xm, ym, 20);
        sent = true;
    }
    if (sent) {
        slot.prev_pen = 20;
        slot.prev_level = slot.level;
        slot.cleared = false;
        slot.first = false;
    }
}
