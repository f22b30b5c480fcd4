// Round axis limits and the automatic number format of an axis. scale1 is called by the
// autoscaling of the graph commands, fnice by gaxis for every linear axis whose power of ten
// is automatic, auto_scale by setnam when XAUTO or YAUTO is set to 2.
#pragma once

#include <string_view>

// Rounded limits xminp..xmaxp containing xmin..xmax and an increment of 1, 2, 5 or 10 times
// a power of ten giving about n intervals. An empty range is first widened in the caller's
// xmin, xmax. A count below 1 or an inverted range writes its line on standard output and
// leaves the outputs untouched; so does a non-finite limit, silently.
void scale1(float& xmin, float& xmax, int n, float& xminp, float& xmaxp, float& xinc);

// Number format for an axis numbered from xmin to xmax by xinc: width nwid (in: minus the
// largest width allowed, or 0 or more for no limit), decimals ndec (in: negative asks for
// whole numbers without a point) and the power of ten ipow the numbers are divided by.
void fnice(float xmin, float xmax, float xinc, int& nwid, int& ndec, int& ipow);

// Whether an axis from lo to hi lies far from zero against its range (its lower end more
// than a thousand ranges away): such an axis is stepped, numbered and drawn in 8-byte reals,
// every other axis in 4-byte reals.
bool far_from_zero(float lo, float hi);

// Makes the number format of "XAXIS" or "YAXIS" automatic again; other names do nothing.
void auto_scale(std::string_view axis);

// 10 to the power n in 4-byte reals, by binary powering as the compilers of the old
// program did; shared with the other axis routines.
float power_of_ten(int n);
