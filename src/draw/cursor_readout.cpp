// The unit maps of the cursor commands and the X11 read-out set-up: straight proportions
// between plot units and graph units, window percent or page percent, taken from the
// snapshot of the axis and window attributes.
#include "draw/cursor_readout.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "interp/settings.h"

namespace {

// The ends of one axis in plot units and in the caller's units.
struct UnitMap {
    float plot_lo = 0, plot_hi = 1, caller_lo = 0, caller_hi = 1;
};

UnitMap unit_map(int units, bool x_axis) {
    const CrossHairSnapshot& s = cross_hair_snapshot;
    const HardcopyRange& page = hardcopyrange;
    switch (units) {
    case 0: return x_axis ? UnitMap{s.xlaxis, s.xuaxis, s.xmin, s.xmax} : UnitMap{s.ylaxis, s.yuaxis, s.ymin, s.ymax};
    case 1: return x_axis ? UnitMap{s.xlwind, s.xuwind, 0, 100} : UnitMap{s.ylwind, s.yuwind, 0, 100};
    case -1:
        return x_axis ? UnitMap{page.xminhp, page.xmaxhp, 0, 100} : UnitMap{page.yminhp, page.ymaxhp, 0, 100};
    default: return {};
    }
}

bool plot_units(int units) { return units != 0 && units != 1 && units != -1; }

}  // namespace

void take_cross_hair_snapshot() {
    cross_hair_snapshot = {getnam("XLAXIS"), getnam("XUAXIS"), getnam("YLAXIS"), getnam("YUAXIS"),
                           getnam("XMIN"),   getnam("XMAX"),   getnam("YMIN"),   getnam("YMAX"),
                           getnam("XUWIND"), getnam("XLWIND"), getnam("YUWIND"), getnam("YLWIND")};
}

float plot_to_caller(float p, int units, bool x_axis) {
    if (plot_units(units)) return p;
    const UnitMap m = unit_map(units, x_axis);
    return m.caller_lo + (p - m.plot_lo) / (m.plot_hi - m.plot_lo) * (m.caller_hi - m.caller_lo);
}

float caller_to_plot(float s, int units, bool x_axis) {
    if (plot_units(units)) return s;
    const UnitMap m = unit_map(units, x_axis);
    return m.plot_lo + (s - m.caller_lo) * (m.plot_hi - m.plot_lo) / (m.caller_hi - m.caller_lo);
}

void set_cursor_readout() {
    const HardcopyRange& h = hardcopyrange;
    const int units = miscellaneous.crsrdout == 0 || miscellaneous.crsrdout == 1 ? miscellaneous.crsrdout : 2;
    CursorReadout& r = cursor_readout;
    r.xcroff = plot_to_caller(h.xminhp, units, true);
    r.xcrscale = plot_to_caller(h.xmaxhp, units, true) - r.xcroff;
    r.ycroff = plot_to_caller(h.yminhp, units, false);
    r.ycrscale = (plot_to_caller(h.ymaxhp, units, false) - r.ycroff) / 0.75f;
}
