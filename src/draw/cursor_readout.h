// The record that turns a pointer position in the X11 window (fractions u, v of the
// window) into the units the user chose for the read-out, the axis and window snapshot the
// cursor commands take, and set_cursor_readout that fills the record from that snapshot.
// Set by the cross-hair pick and PEAK; read by the X11 cursor loop's read-out window.
#pragma once

// X = xcrscale u + xcroff + ycof v, Y = ycrscale v + ycroff + xcof u; all zero at start.
struct CursorReadout {
    float xcroff = 0, xcrscale = 0, ycroff = 0, ycrscale = 0, ycof = 0, xcof = 0;
};
constinit inline CursorReadout cursor_readout;

// The axis ends and the current window in plot units and the axis ranges in graph units,
// as a cursor command read them at its start.
struct CrossHairSnapshot {
    float xlaxis = 0, xuaxis = 1, ylaxis = 0, yuaxis = 1;
    float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    float xuwind = 1, xlwind = 0, yuwind = 1, ylwind = 0;
};
constinit inline CrossHairSnapshot cross_hair_snapshot;

// Reads the twelve attributes of the snapshot by name.
void take_cross_hair_snapshot();

// The maps of one axis between plot units and a caller's units: graph units (0), percent
// of the current window (1), percent of the page (-1); any other code is plot units.
float plot_to_caller(float p, int units, bool x_axis);
float caller_to_plot(float s, int units, bool x_axis);

// Fills xcroff, xcrscale, ycroff, ycrscale so that the window spans the page rectangle in
// the read-out units of SET CUNITS (graph, window percent or plot units), the window's
// height taken as 0.75 of its width. The cross terms are left alone.
void set_cursor_readout();
