// Helpers the device families share: the text-screen clear written on standard output
// and the set-up records of the CIT467. Used by the family files of this folder only.
#pragma once

#include "devices/device_interface.h"

#include <string>

constexpr char ctl_esc = 27, ctl_ff = 12, ctl_can = 24, ctl_gs = 29, ctl_fs = 28, ctl_us = 31;

// cltrans for every code but the generic terminal: an optional first record, then the
// clear and home sequence, each on standard output with a newline.
void write_text_clear(std::string_view first_record);

// The no-op entries a family fills its table with where it has nothing to do.
void family_nothing(MonitorSlot&);
void family_no_pen(MonitorSlot&, float, float, int);
void family_no_level(MonitorSlot&, int);
void family_no_video(MonitorSlot&, bool);
void family_plain_clear(MonitorSlot&);
bool family_no_colour(MonitorSlot&, int);
