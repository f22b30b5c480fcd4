// set_plot_devices: chooses the screen, the second output and the page bitmap.
// Start-up minimum: validates the choice and records the device codes; the page geometry
// and the device ranges come with the device layer.
#include "devices/plot_devices.h"

#include "platform/recio.h"

#include <cctype>
#include <string>

namespace {

bool valid_monitor1(int code) {
    switch (code) {
    case 0: case 1: case 2: case 6: case 7: case 8: case 9: case 12: case 17: case 18:
        return true;
    default:
        return false;
    }
}

bool valid_monitor2(int code) {
    switch (code) {
    case 0: case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 11: case 12:
    case 13: case 14: case 16: case 19: case 20:
        return true;
    default:
        return false;
    }
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

int fail(int unit, int status, std::string_view text) {
    (void)recio::write_record(unit, " " + std::string(text));
    return status;
}

}  // namespace

int set_plot_devices(int imon1, int iout1, int imon2, int iout2, int ibit, std::string_view units,
                     std::string_view mode, int) {
    const std::string u{units.size() >= 2 ? std::string{upper(units[0]), upper(units[1])} : std::string()};
    if (u != "CM" && u != "IN") return fail(iout1, 5, "*** ERROR SET_PLOT_DEVICES: Invalid units");
    if (!valid_monitor2(imon2)) return fail(iout1, 3, "*** ERROR in SET_PLOT_DEVICES: invalid second monitor");
    const int kind = ibit % 10;
    const int density = (ibit / 10) % 10;
    if (ibit < 0 || kind > 6) return fail(iout1, 4, "*** ERROR in SET_PLOT_DEVICES: invalid bitmap device");
    if (kind == 2 && density > 3) return fail(iout1, 4, "*** ERROR SET_PLOT_DEVICES: Invalid bitmap device");
    to_bit_or_not.well = kind != 0;
    bitmap_device.ibit = ibit;
    const char orientation = mode.empty() ? ' ' : upper(mode[0]);
    if (orientation != 'L' && orientation != 'P')
        return fail(iout1, 1, "*** ERROR in SET_PLOT_DEVICES: invalid mode");
    if (!valid_monitor1(imon1)) return fail(iout1, 2, "*** ERROR in SET_PLOT_DEVICES: invalid first monitor");
    plotmonitor = {imon1, iout1};
    plotmonitor2 = {imon2, iout2};
    return 0;
}
