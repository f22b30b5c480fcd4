// The graphics cursor of the terminals with a report of their own (VT640, TK4010, CIT467,
// TK4107, VT241, PT100G, SEIKO): the request, the key and report reads, and the decoders
// of the reports. Called by crosshair_r; the decoders also by the unit tests.
#pragma once

#include <string_view>

// One pick on monitor 1's terminal of the code, armed at (ix0, iy0) when inside is set.
// Gives the device point and the key; "Q" when a read fails (end of input, an error, the
// interrupt key) or the report cannot be decoded, and then false. The terminal modes are
// always restored.
[[nodiscard]] bool terminal_crosshair(int code, bool inside, int ix0, int iy0, int& ix, int& iy, char& key);

// A Tektronix report coordinate from its high and low bytes, limited to 0..1023.
int tek_report_coordinate(int high, int low);
// A ReGIS report "[x,y]" (with nothing after it but a carriage return); false otherwise.
bool regis_report_point(std::string_view report, int& x, int& y);
// The SEIKO key whose code the two hexadecimal digits give; false for other characters.
bool seiko_report_key(char high, char low, char& key);
