// What the X11 window's own files share: the display connection, windows, contexts,
// colours and pen buffers, and the cursor and zoom state. Included only by the
// x11_*.cpp files of this folder and by the tests that read the window back; include it
// after every other project header (Xlib defines macros such as Status and None).
#pragma once

#include "platform/x11_library.h"

#include <array>
#include <cstdint>
#include <string>

// The Xlib entry points. Every caller runs with the display open, and opening it loaded them.
inline const X11Library& xlib() { return *x11_library(); }

// The events the graphics window asks for while no cursor input waits: a new size and an
// uncovered part both get the picture replayed (xvst_serve_events).
inline constexpr long idle_events = StructureNotifyMask | ExposureMask;

// The connection and everything drawn through it. One instance for the run.
struct XvstWindow {
    Display* dpy = nullptr;
    Window g_window = 0;  // target of all drawing
    Window t_window = 0;  // held the keyboard focus when the display was opened
    Window z_window = 0;
    Window c_window = 0;
    std::int32_t gwidth = 640, gheight = 480;
    std::int32_t zwidth = 640, zheight = 480;
    int screen = 0;
    GC ggc = nullptr, zgc = nullptr, cgc = nullptr, fgc = nullptr;
    std::array<unsigned long, 12> icmap{};
    unsigned long gcfore = 0, gcback = 0;
    std::int32_t xvst_xcolour = 0;
    std::int32_t xvst_focus = 1;
    Cursor xhaircursor = 0, busycursor = 0;
    long event_mask = idle_events;
};
constinit inline XvstWindow xvst_window;

// Polyline and dot buffers of the graphics window and their zoom-window twins; one count
// serves a buffer and its twin.
struct XvstPen {
    static constexpr int capacity = 500;
    std::array<XPoint, capacity> glines{}, zlines{}, gpoints{}, zpoints{};
    std::int32_t nlines = 0, npoints = 0;
};
constinit inline XvstPen xvst_pen;

// Cursor input, zoom and read-out state.
struct XvstZoom {
    std::int32_t cx = 0, cy = 0, zcx = 0, zcy = 0;
    bool first_cursor = true;  // the next cursor input starts at the window's centre
    std::int32_t fsc = 0, fsc_exists = 0, creadout = 0;
    std::int32_t zoom = 0, zoom_box = 0, replay_zoom = 0;
    std::int32_t button1 = 0;
    std::int32_t drag1_x = 0, drag1_y = 0, drag2_x = 0, drag2_y = 0;
    std::int32_t corner1_x = 0, corner1_y = 0, corner2_x = 0, corner2_y = 0;
    std::int32_t offset_x = 0, offset_y = 0;
    float scalx = 1.0f, scaly = 1.0f;
    std::int32_t from_zoom = 0;  // the last position came from the zoom window
};
constinit inline XvstZoom xvst_zoom;

// Opens the display and creates the windows; false (after the message, when the run
// goes on) when no display can be opened.
bool xvst_setup();
void xvst_flush_lines();
void xvst_flush_points();
// The replay twins of the drawing calls: they draw without recording.
void xvst_plot_replay(float xm, float ym, int ipen);
void xvst_plot_mode_replay(int imode);
void xvst_plot_colour_replay(int ic);
void xvst_plot_clear_replay();
// Rubber-band outline of a rectangle in the graphics window, by exclusive-or.
void xvst_draw_zb(int x1, int y1, int x2, int y2);
// Full-screen cross-hair lines at the remembered position, by exclusive-or.
void xvst_draw_fsc();
// Rescales the zoomed rectangle's corners to a new graphics window size.
void xvst_rescale_zoom(int old_w, int old_h, int new_w, int new_h);
