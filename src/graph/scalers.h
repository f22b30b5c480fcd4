// Axis scaling: nice limits (scale1d), the autoscaler that fits the axis attributes to the
// data before a drawing (orvanda_gauto), the AUTOSCALE modes (auto_axes) and the equal-scale
// axis boxes (commensurate, scales_commensurate). Called by the data-drawing entry, GRAPH,
// the REPLOT redraw, SCALES, SET and the contour and density plots.
#pragma once

#include <cstdint>
#include <string_view>

// The limits last given to SCALES and whether SCALES asked for an equal-scale box. Not part
// of the save file.
struct ScalesComm {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    bool commensurate = false;
};
constinit inline ScalesComm scales_comm;

// Nice limits xminp..xmaxp covering xmin..xmax with an increment of 1, 2, 5 or 10 times a
// power of ten giving about n intervals. An empty range is first widened in xmin, xmax.
// n < 1 or xmin > xmax reports under "SCALE1D routine" and leaves the outputs untouched;
// a non-finite limit leaves them untouched silently.
void scale1d(double& xmin, double& xmax, int n, double& xminp, double& xmaxp, double& xinc);

// Limits lo, hi of the named axis ("x" or "y") that the 4-byte reals the axes are kept in
// cannot hold apart (they differ as typed but are one 4-byte value), cannot hold at all
// (beyond the 4-byte range) or whose span they cannot hold make no axis, which the next plot
// scales from the data instead: warned of under routine, not left silent. Called by SCALES
// and SET.
void warn_unusable_limits(std::string_view routine, std::string_view axis, double lo, double hi);

// Points of a curve with a coordinate that is finite but beyond the 4-byte range, or not
// finite at all (Inf, NaN), cannot be scaled or drawn: warned of ("autoscaling"), for each
// axis with the values (the kinds of those not finite) and the count left out. The interrupt
// key ends the look. Called by the data-drawing entry.
void warn_data_beyond_range(std::int32_t initx, std::int32_t inity, std::int32_t npt);

// Fits XMIN, XMAX, NLXINC, XVMIN, XVMAX, NXDIG (and the same for y) to the npt points at
// the pool addresses initx and inity (8-byte reals) as XAUTO and YAUTO ask, then sets
// XAUTO and YAUTO back to 0. Points with a non-finite coordinate are ignored.
void orvanda_gauto(std::int32_t initx, std::int32_t inity, std::int32_t npt);
// The same on plain arrays of npt elements.
void gauto_arrays(const double* x, const double* y, std::int32_t npt);

// Raises XAUTO and YAUTO (with automatic digits) as the settings block's mode iauto asks.
void auto_axes();

// Both axes from the data with one data unit the same length on each: limits, tic counts,
// digits and the axis box in the window. Non-finite points are ignored.
void commensurate(std::int32_t initx, std::int32_t inity, std::int32_t npt);
void commensurate_arrays(const double* x, const double* y, std::int32_t npt);

// The equal-scale axis box for the limits in scales_comm, when SCALES asked for it.
void scales_commensurate();
