// The X11 graphics window (screen code 18) as the rest of the program sees it: the
// driver entries the device layer calls, the display list behind REFRESH and RESIZE, the
// graphics cursor, and the records other code reads. No Xlib type appears here.
#pragma once

#include <csignal>
#include <cstdint>

// 1 while drawing in the X11 window is recorded for replay (zoom, refresh).
struct XvstRep {
    std::int32_t istorex = 1;
};
constinit inline XvstRep xvst_rep;

// Size of the graphics window in pixels (the density plots size their raster by it).
struct XvstVar {
    std::int32_t xvst_height = 480, xvst_width = 640;
};
constinit inline XvstVar xvst_var;

// What a failed opening of the display does: at start-up the program ends (status 255);
// later (MONITOR X) the screen goes off and the run goes on.
struct XvstOpenPolicy {
    bool stop_on_failure = false;
};
constinit inline XvstOpenPolicy xvst_open_policy;

// One pen move in window units (x 0..1, y 0..0.75).
void xvst_plot(float xm, float ym, int ipen);
// Page start: opens the window when needed and erases it.
void xvst_plot_clear();
void xvst_plot_flush();
void xvst_plot_colour(int colour);
void xvst_plot_mode(int level);
// The events that came for the graphics window while no cursor input waited: a new size
// or an uncovered part replays the picture at the window's size, as RESIZE does. Draws
// into the window only.
void xvst_serve_events();
// Waits until fd has input to read, serving the window's events meanwhile; returns at once
// without a display. With during_wait, the signal mask of the wait itself (the caller holds
// back signals elsewhere, so that none comes unseen between its last look and the wait): a
// signal ends it.
void xvst_wait_for_input(int fd, const sigset_t* during_wait = nullptr);
// RESIZE with a size; the window's size in pixels.
void x_resize_window(int w, int h);
void x_get_window_dimensions(int& w, int& h);
// The PNG viewer window (png_viewer.h) as the target of all drawing and cursor input, and
// back to the graphics window it replaced.
void change_window_to_png();
void change_window_to_original();
// Graphics cursor in the window: the position in window units and the key (32 for a click).
void xvst_crosshair(float& x, float& y, int& code, float xl, float yl);

// The display list: appends a record (code 1 pen, 2 level, 3 colour), empties it, redraws.
void xvst_store(int code, std::int32_t a, std::int32_t b, std::int32_t c);
void xvst_store_reset();
void xvst_replay();
// Test seam: the number of banks the list may take (1000 unless a test lowers it).
void xvst_set_bank_limit(int banks);
