// HARDCOPY's part for the raster printers (Printronix, HP LaserJet, HP ThinkJet, DEC LA100,
// HP PaintJet): opening the output file in the record form of the device's writer and
// running the writer on the page bitmap. Called by hardcopy().
#pragma once

#include <string>

// device is HARDCOPY's device number (1, 3, 4, 5 or 9), action the upper-cased action.
// Returns 0, or 1 after the message ("unable to open plot file " + path, or the writer's).
[[nodiscard]] int write_raster_hardcopy(int device, const std::string& action, const std::string& path);
