// The data-drawing entry orvanda_vexel: every plotting command (GRAPH, the REPLOT redraw,
// legend entries, ZEROLINES, contours, ELLIPSE, PICK ...) draws data into the current graph
// through it: it fits the axes to the data, draws axes and curve in the order of the
// drawing mode, restores the pen colour and flushes.
#pragma once

#include "graph/curve_renderer.h"

// Drawing modes of orvanda_vexel (the sign is ignored).
inline constexpr int draw_axes_then_curve = 1;
inline constexpr int draw_curve_only = 2;
inline constexpr int draw_curve_then_axes = 3;
inline constexpr int draw_axes_only = 4;

// Draws curve (with the mode's axes). An invalid mode writes "*** VEXEL ERROR: IAXIS is
// invalid" and draws nothing. NLXINC and NLYINC of -1000 (choose anew for every drawing)
// are -1000 again on every return.
void orvanda_vexel(const CurveArrays& curve, int iaxis);
