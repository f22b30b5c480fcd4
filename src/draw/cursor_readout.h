// The record that turns a pointer position in the X11 window (fractions u, v of the
// window) into the units the user chose for the read-out. Set by the cursor commands,
// read by the X11 cursor loop's read-out window.
#pragma once

// X = xcrscale u + xcroff + ycof v, Y = ycrscale v + ycroff + xcof u; all zero at start.
struct CursorReadout {
    float xcroff = 0, xcrscale = 0, ycroff = 0, ycrscale = 0, ycof = 0, xcof = 0;
};
constinit inline CursorReadout cursor_readout;
