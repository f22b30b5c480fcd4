// The graphics cross-hair of the screen: crosshair_r reads one position and key from the
// X11 window or the terminal's cursor report, and the scripted cursor that the unit tests
// install (no command or setting reaches it). Called by the interactive text placement,
// the cross-hair pick, PEAK and RESIZE.
#pragma once

#include <deque>

// Shows the cross-hair at (x0, y0) (plot units) and returns the chosen point in plot units
// and the key ("0" at once without a screen cursor; "Q" when the read fails).
void crosshair_r(float& x, float& y, char& key, float x0, float y0);
// Gives the keyboard back to the terminal window after graphics input (X11 window only).
void xvst_alpha();

struct CursorEvent {
    float x = 0, y = 0;
    char key = '0';
};
// Test seam: while events is set, crosshair_r plays them in order (and answers as with no
// screen once they are used up); shown_at notes every point the cross-hair was shown at.
struct CursorScript {
    std::deque<CursorEvent>* events = nullptr;
    std::deque<CursorEvent>* shown_at = nullptr;
};
constinit inline CursorScript cursor_script;
