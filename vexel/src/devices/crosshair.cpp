// Stand-in for the graphics cross-hair until the X11 window is built: no screen answers
// (0, 0, "0"); a test's scripted cursor is played instead when installed.
#include "devices/crosshair.h"

void crosshair_r(float& x, float& y, char& key, float x0, float y0) {
    if (cursor_script.shown_at != nullptr) cursor_script.shown_at->push_back({x0, y0, ' '});
    if (cursor_script.events != nullptr && !cursor_script.events->empty()) {
        const CursorEvent e = cursor_script.events->front();
        cursor_script.events->pop_front();
        x = e.x;
        y = e.y;
        key = e.key;
        return;
    }
    x = 0;
    y = 0;
    key = '0';
}

void xvst_alpha() {}
