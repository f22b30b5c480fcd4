// Tektronix addresses in a monitor's output buffer: the four address bytes (five with the
// 4014's extra byte) of a terminal point, appended in the shortest form the previous
// address allows. Shared by the Tektronix family and the generic terminal driver.
#pragma once

#include "devices/device_interface.h"

#include <string>

struct TekAddress {
    int hiy, extra, loy, hix, lox;
};

// The bytes of terminal point (ix, iy); wide: 12-bit units with the extra byte.
TekAddress tek_address_of(bool wide, int ix, int iy);
// Appends the address; long_form (or a buffer holding at most one byte) sends every byte
// but the extra byte's optional forms. The bytes sent become the slot's previous address.
void pack_tek_address(MonitorSlot& slot, const TekAddress& a, bool wide, bool long_form);
// The 10-bit address of (ix, iy) as a cursor request sends it: high y, low y, high x, low x.
std::string tek_short_address(int ix, int iy);
// Appends the previous address in full.
void pack_tek_previous(MonitorSlot& slot, bool wide);
