// The graphics cross-hair of the screen: crosshair_r reads one position and key from the
// X11 window or the terminal's cursor report, or from a scripted cursor: the one the unit
// tests install, or on the NONGRAPHICS screen the file ORVANDA_CURSOR_SCRIPT names (lines
// "x y key" in plot units; no key stands for a click). Called by the interactive text
// placement, the cross-hair pick, PEAK and RESIZE.
#pragma once

#include <deque>
#include <string_view>

// Shows the cross-hair at (x0, y0) (plot units) and returns the chosen point in plot units
// and the key ("0" at once without a screen cursor; "Q" when the read fails).
void crosshair_r(float& x, float& y, char& key, float x0, float y0);
// Gives the keyboard back to the terminal window after graphics input (X11 window only).
void xvst_alpha();

struct CursorEvent {
    float x = 0, y = 0;
    char key = '0';
};
// Test seam: while events is set, crosshair_r plays them in order; once they are used up
// it answers as with no screen, or with the key "Q" (a failed read) when quit_when_used_up;
// shown_at notes every point the cross-hair was shown at.
struct CursorScript {
    std::deque<CursorEvent>* events = nullptr;
    std::deque<CursorEvent>* shown_at = nullptr;
    bool quit_when_used_up = false;
};
constinit inline CursorScript cursor_script;

// The events of a cursor script file: one line "x y key" each (the key is the first
// character of the third word; none is a click, " "). Lines that do not start with two
// numbers are skipped.
std::deque<CursorEvent> parse_cursor_script(std::string_view text);
// On the NONGRAPHICS screen with ORVANDA_CURSOR_SCRIPT set (and no script installed yet):
// reads that file and installs it, used up answering "Q". Done once, at the first need.
void load_cursor_script_file();
// True when crosshair_r can read a position: a scripted cursor, or a screen that has a
// graphics cursor (the terminals that report one, the generic terminal, the X11 window).
bool screen_has_cursor();
