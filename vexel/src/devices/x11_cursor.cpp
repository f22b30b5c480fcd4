// The graphics cursor in the X11 window: waits for a key or a click and returns the
// pointer position; meanwhile button 1 drags a zoom rectangle, button 2 toggles the
// position read-out and button 3 a full-screen cross-hair, and size changes redraw from
// the display list. Called by crosshair_r; outside that wait the line reader has the
// window's events served while it waits for a typed line (xvst_wait_for_input).
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "draw/cursor_readout.h"
#include "platform/int_conv.h"
#include "platform/number_spelling.h"
#include "platform/recio.h"

#include <algorithm>
#include <array>
#include <poll.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "devices/x11_internal.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

// Runs the cursor wait on the X11 window and, outside it, serves the window's resizes and
// exposures. xvst_crosshair selects input and passes events to dispatch until a key or button
// handler fills the Wait, whose code and position go back to the caller. The handlers share
// xvst_window and xvst_zoom; graphics window pixels are the common coordinates, and zoom window
// positions are converted through offset_x, offset_y, scalx and scaly. Zoom box, rubber band and
// cross-hair are erased by drawing them a second time at the same place, so fsc_exists, zoom_box
// and button1 must match what is on the screen.
constexpr long cursor_events = KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;

// The result of one wait. A handler that ends the pick sets done together with the key code and
// the page position; the others leave it alone and the loop goes on.
struct Wait {
    bool done = false;
    int code = 0;
    float x = 0, y = 0;
};

// None (0) and PointerRoot are special values and not windows on which input could be selected.
bool real_window(Window w) { return w != 0 && w != PointerRoot; }

int trunc_int(double v) { return saturated_int(v); }

// XSelectInput replaces this client's whole mask for a window, so event_mask must hold every event
// wanted and not just the added one.
void select_mask() {
    XvstWindow& w = xvst_window;
    xlib().XSelectInput(w.dpy, w.g_window, w.event_mask);
    xlib().XSelectInput(w.dpy, w.z_window, w.event_mask);
}

// Pointer motion is wanted while the read-out or the full-screen cross-hair is on.
void update_motion() {
    // This changes the mask in memory alone; select_mask has to follow before the server sends
    // motion or stops sending it.
    XvstWindow& w = xvst_window;
    if (xvst_zoom.creadout == 1 || xvst_zoom.fsc == 1) w.event_mask |= PointerMotionMask;
    else w.event_mask &= ~PointerMotionMask;
}

// Converts a graphics window pixel to page units, x from 0 to 1 and y from 0 to 0.75. X counts
// rows downward, hence the subtraction: in an 800 by 600 window pixel (400, 150) gives x = 0.5 and
// y = 450 * 0.75 / 600 = 0.5625.
void from_graphics(Wait& wait, int px, int py) {
    const XvstWindow& w = xvst_window;
    wait.x = static_cast<float>(px) / static_cast<float>(w.gwidth);
    wait.y = static_cast<float>(w.gheight - py) * 0.75f / static_cast<float>(w.gheight);
    // Remembered past this pick: give_focus uses it to choose the window for the next one.
    xvst_zoom.from_zoom = 0;
}

// Scales the zoom pixel down to graphics pixels, adds the box's corner and then converts as
// from_graphics does. With offset_x 200, scalx 0.25 and a width of 800, zoom column 400 is
// graphics column 300, so x = 0.375.
void from_zoom(Wait& wait, int px, int py) {
    const XvstWindow& w = xvst_window;
    const XvstZoom& z = xvst_zoom;
    wait.x = (static_cast<float>(px) * z.scalx + static_cast<float>(z.offset_x)) / static_cast<float>(w.gwidth);
    wait.y = (static_cast<float>(w.gheight) - static_cast<float>(py) * z.scaly - static_cast<float>(z.offset_y)) *
             0.75f / static_cast<float>(w.gheight);
    xvst_zoom.from_zoom = 1;
}

void bell_and_say(const char* text) {
    // A percentage of 0 rings at the keyboard's base volume, not silently.
    xlib().XBell(xvst_window.dpy, 0);
    (void)recio::write_record(recio::kStdout, text);
    (void)recio::flush_unit(recio::kStdout);
}

void do_KeyPress(XKeyEvent& e, Wait& wait) {
    XvstWindow& w = xvst_window;
    char text[257] = {};
    KeySym sym = NoSymbol;
    const int n = xlib().XLookupString(&e, text, 256, &sym, nullptr);
    // Letters are returned in upper case and cut to seven bits, so a typed a gives 65.
    int code = n > 0 ? (std::toupper(static_cast<unsigned char>(text[0])) & 0x7f) : 0;
    switch (sym) {
    case XK_Up: code = '^'; break;
    // The lower-case v tells this arrow from the typed letter, which arrives here as V.
    case XK_Down: code = 'v'; break;
    case XK_Left: code = '<'; break;
    case XK_Right: code = '>'; break;
    case XK_Return:
    case XK_Escape: bell_and_say("Invalid key"); return;
    // A shift key sends a press of its own before the character it modifies; taking it as an
    // answer would end the wait too early.
    case XK_Shift_L:
    case XK_Shift_R: return;
    default: break;
    }
    const int px = e.x, py = e.y;
    // The position is relative to the window that reports the key and can lie outside it when that
    // window merely has the focus, so both bounds are checked.
    if (e.window == w.g_window && px >= 0 && px <= w.gwidth && py >= 0 && py <= w.gheight) {
        wait = {true, code, 0, 0};
        xvst_zoom.cx = px;
        xvst_zoom.cy = py;
        from_graphics(wait, px, py);
        return;
    }
    if (e.window == w.z_window && px >= 0 && px <= w.zwidth && py >= 0 && py <= w.zheight) {
        wait = {true, code, 0, 0};
        from_zoom(wait, px, py);
        return;
    }
    // A key reported by t_window also ends up here, since it matches neither window; the wait then
    // continues.
    bell_and_say("Pointer must be in active graphics or zoom window");
}

void do_ButtonPress(XButtonEvent& e) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    if (e.button == Button1) {
        // A pick in the zoom window is made by the release alone, so no drag starts there.
        if (e.window == w.z_window) return;
        if (z.fsc == 1) {
            // Takes the cross-hair off the screen before the rubber band appears. fsc stays 1, so
            // the first motion after the drag draws it again.
            if (z.fsc_exists == 1) xvst_draw_fsc();
            z.fsc_exists = 0;
        } else {
            z.cx = e.x;
            z.cy = e.y;
        }
        z.button1 = 1;
        // The band starts with no size and is drawn at once below, because each later step first
        // erases the rectangle from drag1 to drag2.
        z.drag1_x = z.drag2_x = e.x;
        z.drag1_y = z.drag2_y = e.y;
        static Cursor sizing = 0;
        if (sizing == 0) sizing = xlib().XCreateFontCursor(w.dpy, XC_sizing);
        // The grab delivers motion even when event_mask lacks it, and confines the pointer to the
        // graphics window during the drag.
        xlib().XGrabPointer(w.dpy, w.g_window, True,
                     static_cast<unsigned>(ButtonPressMask | ButtonReleaseMask | PointerMotionMask), GrabModeAsync,
                     GrabModeAsync, w.g_window, sizing, CurrentTime);
        xvst_draw_zb(z.drag1_x, z.drag1_y, z.drag2_x, z.drag2_y);
    } else if (e.button == Button2) {
        z.creadout = z.creadout == 1 ? 0 : 1;
        if (z.creadout == 1) xlib().XMapRaised(w.dpy, w.c_window);
        else xlib().XUnmapWindow(w.dpy, w.c_window);
        update_motion();
        select_mask();
    } else if (e.button == Button3) {
        if (z.fsc == 1) {
            if (z.fsc_exists == 1) xvst_draw_fsc();
            z.fsc_exists = 0;
            z.fsc = 0;
        } else {
            z.fsc = 1;
            z.cx = e.x;
            z.cy = e.y;
            if (z.zoom == 1) {
                // The inverse of the zoom mapping, with 0.5 added for rounding: offset 200, scale
                // 0.25 and graphics column 300 give zoom column 400.
                z.zcx = trunc_int((z.cx - z.offset_x) / static_cast<double>(z.scalx) + 0.5);
                z.zcy = trunc_int((z.cy - z.offset_y) / static_cast<double>(z.scaly) + 0.5);
            }
            xvst_draw_fsc();
            z.fsc_exists = 1;
        }
        update_motion();
        select_mask();
        xlib().XFlush(w.dpy);
    }
}

void do_zoom_MotionNotify(int px, int py) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    int dw = std::abs(px - z.drag1_x), dh = std::abs(py - z.drag1_y);
    // Until both sides exceed 9 pixels the band keeps its last shape. A drag that stays this short
    // leaves drag2 equal to drag1, which do_ButtonRelease takes as a click.
    if (dw <= 9 || dh <= 9) return;
    xvst_draw_zb(z.drag1_x, z.drag1_y, z.drag2_x, z.drag2_y);
    const float r = static_cast<float>(w.zwidth) / static_cast<float>(w.zheight);
    // Lengthens the side that is too short, so the box gets the zoom window's proportions. For an
    // 800 by 600 zoom window, a drag of 200 by 100 has ratio 2 against 1.33 and becomes 200 by
    // 150; one of 100 by 100 becomes 133 by 100.
    if (static_cast<float>(dw) / static_cast<float>(dh) > r) dh = trunc_int(dw / static_cast<double>(r));
    else dw = trunc_int(dh * static_cast<double>(r));
    z.drag2_x = px > z.drag1_x ? z.drag1_x + dw : z.drag1_x - dw;
    z.drag2_y = py > z.drag1_y ? z.drag1_y + dh : z.drag1_y - dh;
    xvst_draw_zb(z.drag1_x, z.drag1_y, z.drag2_x, z.drag2_y);
}

void xvst_create_zoom() {
    XvstWindow& w = xvst_window;
    xlib().XSelectInput(w.dpy, w.z_window, VisibilityChangeMask);
    xlib().XMapWindow(w.dpy, w.z_window);
    xlib().XFlush(w.dpy);
    // What is drawn before the window is on the screen would be lost, so the replay has to wait
    // for this event.
    for (;;) {
        XEvent e;
        xlib().XWindowEvent(w.dpy, w.z_window, VisibilityChangeMask, &e);
        if (e.xvisibility.state == VisibilityUnobscured) break;
    }
    xlib().XClearWindow(w.dpy, w.z_window);
    xlib().XSelectInput(w.dpy, w.z_window, w.event_mask);
    xlib().XFlush(w.dpy);
}

void replay_zoom_only() {
    // The flag is up for this one replay and is cleared again before other redraws.
    xvst_zoom.replay_zoom = 1;
    xvst_replay();
    xvst_zoom.replay_zoom = 0;
}

void do_ButtonRelease(XButtonEvent& e, Wait& wait) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    if (e.button != Button1) return;
    if (e.window == w.z_window) {
        // A click counts as the space key, code 32.
        wait = {true, 32, 0, 0};
        from_zoom(wait, e.x, e.y);
        return;
    }
    // The press of a release whose press was discarded with the queued events starts nothing.
    if (z.button1 == 0) return;
    xlib().XUngrabPointer(w.dpy, CurrentTime);
    // Discards the events still queued, so that leftover motion of the drag is not taken for
    // cross-hair motion.
    xlib().XSync(w.dpy, True);
    z.button1 = 0;
    update_motion();
    select_mask();
    if (std::abs(z.drag2_x - z.drag1_x) > 9 && std::abs(z.drag2_y - z.drag1_y) > 9) {
        xlib().XFlush(w.dpy);
        // Erases the previous zoom box while its corners are still known. The rubber band now on
        // the screen is kept as the new box and is not drawn again.
        if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
        z.corner1_x = z.drag1_x;
        z.corner1_y = z.drag1_y;
        z.corner2_x = z.drag2_x;
        z.corner2_y = z.drag2_y;
        z.offset_x = std::min(z.corner1_x, z.corner2_x);
        z.offset_y = std::min(z.corner1_y, z.corner2_y);
        // Graphics pixels per zoom pixel: a box 200 wide shown in a zoom window 800 wide gives
        // 0.25.
        z.scalx = static_cast<float>(std::abs(z.corner2_x - z.corner1_x)) / static_cast<float>(w.zwidth);
        z.scaly = static_cast<float>(std::abs(z.corner2_y - z.corner1_y)) / static_cast<float>(w.zheight);
        if (z.zoom == 0) xvst_create_zoom();
        z.zoom = 1;
        z.zoom_box = 1;
        replay_zoom_only();
        return;
    }
    // A click or a short drag leaves no rubber band behind.
    xvst_draw_zb(z.drag1_x, z.drag1_y, z.drag2_x, z.drag2_y);
    wait = {true, 32, 0, 0};
    from_graphics(wait, e.x, e.y);
}

// Works out the pointer's place in both windows, whichever reported it, because the cross-hair is
// drawn in both while a zoom exists. u and v are the page position, as in from_graphics and
// from_zoom.
void do_MotionNotify(XMotionEvent& e) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    int gx = 0, gy = 0, zx = 0, zy = 0;
    double u = 0, v = 0;
    if (e.window == w.z_window) {
        zx = e.x;
        zy = e.y;
        gx = trunc_int(z.offset_x + zx * static_cast<double>(z.scalx) + 0.5);
        gy = trunc_int(z.offset_y + zy * static_cast<double>(z.scaly) + 0.5);
        u = (z.offset_x + zx * static_cast<double>(z.scalx)) / w.gwidth;
        v = (w.gheight - zy * static_cast<double>(z.scaly) - z.offset_y) * 0.75 / w.gheight;
    } else {
        gx = e.x;
        gy = e.y;
        zx = trunc_int((gx - z.offset_x) / static_cast<double>(z.scalx) + 0.5);
        zy = trunc_int((gy - z.offset_y) / static_cast<double>(z.scaly) + 0.5);
        u = static_cast<double>(gx) / w.gwidth;
        v = static_cast<double>(w.gheight - gy) * 0.75 / w.gheight;
    }
    if (z.creadout == 1) {
        const CursorReadout& r = cursor_readout;
        const float uf = static_cast<float>(u), vf = static_cast<float>(v);
        // Each read-out value is a scale and an offset on its own axis plus a term from the other
        // axis.
        const float rx = r.xcrscale * uf + r.xcroff + r.ycof * vf;
        const float ry = r.ycrscale * vf + r.ycroff + r.xcof * uf;
        std::string text = "X = " + format_number("%-13.6g", static_cast<double>(rx)) +
                           "  Y = " + format_number("%-13.6g", static_cast<double>(ry));
        if (text.size() > 79) text.resize(79);
        // The image string paints its background too, and the padded numbers keep the text's
        // length steady, so a new read-out covers the old one.
        xlib().XDrawImageString(w.dpy, w.c_window, w.cgc, 25, 25, text.c_str(), static_cast<int>(text.size()));
    }
    // Must come before cx, cy, zcx and zcy change, since the old lines are erased at the stored
    // position.
    if (z.fsc_exists == 1) xvst_draw_fsc();
    z.fsc_exists = 0;
    z.cx = gx;
    z.cy = gy;
    z.zcx = zx;
    z.zcy = zy;
    if (z.fsc == 1) {
        xvst_draw_fsc();
        z.fsc_exists = 1;
    }
    xlib().XFlush(w.dpy);
}

void do_ConfigureNotify(const XConfigureEvent& e) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    // A window that merely moves reports the same size and needs no redraw.
    if (e.width == w.gwidth && e.height == w.gheight) return;
    const int old_w = w.gwidth, old_h = w.gheight;
    w.gwidth = e.width;
    w.gheight = e.height;
    xvst_var = {w.gheight, w.gwidth};
    // The box and scales have to fit the new size before the replay uses them.
    if (z.zoom == 1) xvst_rescale_zoom(old_w, old_h, e.width, e.height);
    if (z.creadout == 1) xlib().XRaiseWindow(w.dpy, w.c_window);
    if (z.fsc_exists == 1) {
        // Only the zoom window's lines are still there: the graphics window is redrawn.
        if (z.zoom == 1) {
            xlib().XDrawLine(w.dpy, w.z_window, w.fgc, 0, z.zcy, w.zwidth, z.zcy);
            xlib().XDrawLine(w.dpy, w.z_window, w.fgc, z.zcx, 0, z.zcx, w.zheight);
        }
        z.fsc_exists = 0;
    }
    if (xvst_rep.istorex != 0) xvst_replay();
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
}

// Keeps the magnification when the zoom window changes size and alters the box instead, so more or
// less of the page is shown.
void do_zoom_ConfigureNotify(const XConfigureEvent& e) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    if ((e.width == w.zwidth && e.height == w.zheight) || e.width == 0 || e.height == 0) return;
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
    // With scalx 0.25, a zoom window widened from 800 to 1000 adds 50 graphics pixels to the box.
    const int dx = trunc_int((e.width - w.zwidth) * static_cast<double>(z.scalx) + 0.5);
    const int dy = trunc_int((e.height - w.zheight) * static_cast<double>(z.scaly) + 0.5);
    // Moves the corner with the larger coordinate, so the offset, taken from the smaller one,
    // stays where it was.
    if (z.corner1_x >= z.corner2_x) z.corner1_x += dx;
    else z.corner2_x += dx;
    if (z.corner1_y >= z.corner2_y) z.corner1_y += dy;
    else z.corner2_y += dy;
    z.offset_x = std::min(z.corner1_x, z.corner2_x);
    z.offset_y = std::min(z.corner1_y, z.corner2_y);
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
    w.zwidth = e.width;
    w.zheight = e.height;
    if (z.fsc_exists == 1) {
        // The mirror case of do_ConfigureNotify: the zoom window is about to be replayed, so the
        // lines are erased in the graphics window alone.
        xlib().XDrawLine(w.dpy, w.g_window, w.fgc, 0, z.cy, w.gwidth, z.cy);
        xlib().XDrawLine(w.dpy, w.g_window, w.fgc, z.cx, 0, z.cx, w.gheight);
        z.fsc_exists = 0;
    }
    replay_zoom_only();
}

// The newest of the motion events queued directly behind this one.
void compress_motion(XEvent& e) {
    XvstWindow& w = xvst_window;
    while (xlib().XPending(w.dpy) > 0) {
        XEvent next;
        xlib().XPeekEvent(w.dpy, &next);
        // Stopping at the first other event keeps motion in order with presses and releases: of
        // motion, motion, press, motion, the second motion is handled before the press.
        if (next.type != MotionNotify) break;
        xlib().XNextEvent(w.dpy, &e);
    }
}

void dispatch(XEvent& e, Wait& wait) {
    XvstWindow& w = xvst_window;
    switch (e.type) {
    case KeyPress: do_KeyPress(e.xkey, wait); break;
    case ButtonPress: do_ButtonPress(e.xbutton); break;
    case ButtonRelease: do_ButtonRelease(e.xbutton, wait); break;
    case MotionNotify:
        compress_motion(e);
        // While button 1 is held motion stretches the rubber band; otherwise it moves the
        // cross-hair and the read-out.
        if (xvst_zoom.button1 == 1) do_zoom_MotionNotify(e.xmotion.x, e.xmotion.y);
        else do_MotionNotify(e.xmotion);
        break;
    case ConfigureNotify:
        if (e.xconfigure.window == w.g_window) do_ConfigureNotify(e.xconfigure);
        else if (e.xconfigure.window == w.z_window) do_zoom_ConfigureNotify(e.xconfigure);
        break;
    default: break;
    }
}

void give_focus() {
    XvstWindow& w = xvst_window;
    if (w.xvst_focus != 1) return;
    const Window target = xvst_zoom.from_zoom == 1 ? w.z_window : w.g_window;
    XWindowAttributes a;
    // Setting the focus to a window that is not viewable is an X protocol error, hence the check.
    if (xlib().XGetWindowAttributes(w.dpy, target, &a) != 0 && a.map_state == IsViewable)
        xlib().XSetInputFocus(w.dpy, target, RevertToPointerRoot, CurrentTime);
}

}  // namespace

// Draws the rectangle, or erases it when called again with the same corners. X wants the upper
// left corner and positive sizes, so the corners may come in either order.
void xvst_draw_zb(int x1, int y1, int x2, int y2) {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) return;
    const int x = std::min(x1, x2), y = std::min(y1, y2);
    xlib().XDrawRectangle(w.dpy, w.g_window, w.fgc, x, y, static_cast<unsigned>(std::abs(x2 - x1)),
                   static_cast<unsigned>(std::abs(y2 - y1)));
    xlib().XFlush(w.dpy);
}

// Draws or erases the cross-hair at the stored position. The caller keeps fsc_exists in step and
// sees to the flush.
void xvst_draw_fsc() {
    XvstWindow& w = xvst_window;
    const XvstZoom& z = xvst_zoom;
    if (w.dpy == nullptr) return;
    xlib().XDrawLine(w.dpy, w.g_window, w.fgc, 0, z.cy, w.gwidth, z.cy);
    xlib().XDrawLine(w.dpy, w.g_window, w.fgc, z.cx, 0, z.cx, w.gheight);
    if (z.zoom == 1) {
        xlib().XDrawLine(w.dpy, w.z_window, w.fgc, 0, z.zcy, w.zwidth, z.zcy);
        xlib().XDrawLine(w.dpy, w.z_window, w.fgc, z.zcx, 0, z.zcx, w.zheight);
    }
}

// Stretches the zoom box with the graphics window so that it covers the same part of the page.
// From width 800 to 1600, corners 200 and 400 become 400 and 800 and scalx goes from 0.25 to 0.5;
// zoom column 400 still gives x = 0.375.
void xvst_rescale_zoom(int old_w, int old_h, int new_w, int new_h) {
    XvstZoom& z = xvst_zoom;
    if (old_w <= 0 || old_h <= 0) return;
    const double fx = static_cast<double>(new_w) / old_w, fy = static_cast<double>(new_h) / old_h;
    z.corner1_x = trunc_int(z.corner1_x * fx);
    z.corner2_x = trunc_int(z.corner2_x * fx);
    z.corner1_y = trunc_int(z.corner1_y * fy);
    z.corner2_y = trunc_int(z.corner2_y * fy);
    z.offset_x = std::min(z.corner1_x, z.corner2_x);
    z.offset_y = std::min(z.corner1_y, z.corner2_y);
    z.scalx = static_cast<float>(z.scalx * fx);
    z.scaly = static_cast<float>(z.scaly * fy);
}

void xvst_crosshair(float& x, float& y, int& code, float, float) {
    XvstWindow& w = xvst_window;
    XvstZoom& z = xvst_zoom;
    x = y = 0;
    code = 'Q';  // without a window no key can come: the caller quits
    if (w.dpy == nullptr) return;
    if (z.first_cursor) {
        z.first_cursor = false;
        z.cx = w.gwidth / 2;
        z.cy = w.gheight / 2;
    }
    xlib().XDefineCursor(w.dpy, w.g_window, w.xhaircursor);
    xlib().XDefineCursor(w.dpy, w.z_window, w.xhaircursor);
    // Drops what was queued before the pick, so that an earlier key or click does not answer it.
    xlib().XSync(w.dpy, True);
    give_focus();
    w.event_mask = cursor_events;
    // The read-out and the cross-hair stay switched on from one pick to the next, so motion may be
    // needed from the start.
    update_motion();
    select_mask();
    if (real_window(w.t_window)) xlib().XSelectInput(w.dpy, w.t_window, KeyPressMask);
    if (z.fsc == 1) {
        xvst_draw_fsc();
        z.fsc_exists = 1;
    }
    xlib().XFlush(w.dpy);
    Wait wait;
    while (!wait.done) {
        XEvent e;
        xlib().XNextEvent(w.dpy, &e);
        dispatch(e, wait);
    }
    code = wait.code;
    x = wait.x;
    y = wait.y;
    w.event_mask = idle_events;
    select_mask();
    if (real_window(w.t_window)) xlib().XSelectInput(w.dpy, w.t_window, NoEventMask);
    if (z.fsc_exists == 1) {
        // Erases the lines but leaves fsc set, so the next pick shows the cross-hair again.
        xvst_draw_fsc();
        z.fsc_exists = 0;
    }
    xlib().XUndefineCursor(w.dpy, w.g_window);
    xlib().XUndefineCursor(w.dpy, w.z_window);
    xlib().XFlush(w.dpy);
}

// Empties the event queue without blocking. Several exposures are merged into one refresh after
// the loop.
void xvst_serve_events() {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) return;
    bool exposed = false;
    while (xlib().XPending(w.dpy) > 0) {
        XEvent e;
        xlib().XNextEvent(w.dpy, &e);
        if (e.type == Expose && e.xexpose.window == w.g_window) {
            exposed = true;
        } else if (e.type == ConfigureNotify && e.xconfigure.window == w.g_window) {
            // A new size replays the picture at that size.
            const bool resized = e.xconfigure.width != w.gwidth || e.xconfigure.height != w.gheight;
            // Overwrites gwidth and gheight, so resized has to be worked out before this call.
            do_ConfigureNotify(e.xconfigure);
            // The replay has already redrawn the page, which makes the exposures seen so far
            // needless; a later one sets the flag again.
            if (resized && xvst_rep.istorex != 0) exposed = false;
        } else if (e.type == ConfigureNotify && e.xconfigure.window == w.z_window) {
            do_zoom_ConfigureNotify(e.xconfigure);
        }
    }
    if (exposed) (void)xvst_refresh();
    xlib().XFlush(w.dpy);
}

void xvst_wait_for_input(int fd, const sigset_t* during_wait) {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) return;
    // Xlib may already have read events into its own queue, and poll would not report those on the
    // connection.
    xvst_serve_events();
    const int connection = ConnectionNumber(w.dpy);
    for (;;) {
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {connection, POLLIN, 0}}};
        // An interrupted wait, or a failed one, leaves the waiting to the read.
        if (ppoll(fds.data(), fds.size(), nullptr, during_wait) < 0) return;
        // A hang-up or error on fd also returns, and the read that follows meets it.
        if (fds[0].revents != 0) return;
        // A broken connection stays ready, so going on would loop without waiting.
        if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        if ((fds[1].revents & POLLIN) != 0) xvst_serve_events();
    }
}
