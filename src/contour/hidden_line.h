// The hidden-line engine of the surface and lego drawing: profiles projected onto a raster
// of the virtual page and drawn where they rise above the upper horizon or sink below the
// lower one (a floating horizon, one upper and one lower row per raster column), the box
// tops that raise the horizons without being drawn, the pen bookkeeping that merges raster
// steps into pen calls and colours runs by height, and the mapping of the page onto the
// current window. State lives in contour/surface_state.h.
#pragma once

#include <cstdint>
#include <span>

#include "contour/surface_state.h"

// Sets the rotation terms of pl3d from the view angles (degrees) and keeps the angles in
// pl3db as the key of the rotation in force.
void set_view_rotation(double phi, double theta);

// Draws the profile of npnts points. ivxyz: thousands digit 1 records the end points into
// vertex; hundreds, tens and units digits the modes of x, y and z (1 data(i)*scale, 0 the
// start data(1) stepped by scale per point, for z per profile number). nline is the profile's
// number within its pass: 0 makes the next horizon start at 0 instead of unset, 1 starts a
// new horizon over xlenth * 400 raster columns (at most half of mask). Returns at once when
// the interrupt flag is set.
void plot3d(int ivxyz, const double* xdata, const double* ydata, const double* zdata, double xscale, double yscale,
            double zscale, int nline, int npnts, double phi, double theta, double xref, double yref, double xlenth,
            std::span<std::int32_t> mask, SurfaceVertex& vertex);

// Raises the horizons along the n + 1 depth edges of a row of box tops (points 1, 3, ...,
// 2n + 1 of a lego profile, each joined to itself moved by dx, dz); draws nothing. Uses the
// coordinate modes of the last plot3d.
void hide(const double* xdata, const double* ydata, const double* zdata, double xscale, double yscale,
          double zscale, int nline, int n, double xref, double yref, std::span<std::int32_t> mask, double dx,
          double dz);

// The pen routine: iplot starts a line at raster point (c, r) with a move; my_jplot goes on
// with pen 2 (draw), 3 (move) or -1 (emit the pending run).
void iplot(std::int32_t c, std::int32_t r, int pen);
void my_jplot(std::int32_t c, std::int32_t r, int pen);

// A page point (drawing units) onto the current window, then the pen primitive.
void hplot(double x, double y, int pen);
