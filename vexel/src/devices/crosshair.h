// The graphics cross-hair of the screen, read by the interactive text placement: a
// stand-in until the X11 window provides the real one, and the scripted cursor that the
// unit tests install (no command or setting reaches it).
#pragma once

#include <deque>

// Shows the cross-hair at (x0, y0) and returns the chosen point (plot units) and key. With
// no graphics screen (the only case this stand-in knows) it returns (0, 0) and "0" at once.
void crosshair_r(float& x, float& y, char& key, float x0, float y0);
// Gives the keyboard back to the terminal window; nothing without the X11 window.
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
inline CursorScript cursor_script;
