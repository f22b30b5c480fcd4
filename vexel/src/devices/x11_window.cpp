// The X11 window driver of screen code 18: opening the display, colours, the pen buffers
// that gather moves into polylines, drawing level and colour, focus hand-back, RESIZE's
// resize and the X error handler. Called by the device family x11 and by the commands.
#include "devices/crosshair.h"
#include "devices/plot_devices.h"
#include "devices/png_viewer.h"
#include "devices/x11_window.h"
#include "interp/startup.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/x11_internal.h"

#include <X11/cursorfont.h>

namespace {

// Turns pen moves in window units into Xlib requests for the graphics window and, while zooming,
// for its zoom twin. xvst_plot_clear opens the display through xvst_setup when none is open; after
// that, moves gather in the shared xvst_pen and go out when a buffer fills, the kind of stroke
// changes or a flush is asked for. xvst_plot, xvst_plot_mode and xvst_plot_colour first record
// their arguments in the display list and then run their replay twins, so a resize can redraw the
// picture at a new size. The sizes and zoom factors in xvst_window and xvst_zoom must be current
// before a move is converted.
constexpr std::array<const char*, 12> default_colour_names{
    "BLACK", "RED", "BLUE", "MAGENTA", "GREEN", "YELLOW", "CYAN", "WHITE",
    "CORAL", "ORANGERED", "SPRING GREEN", "SLATE BLUE"};

// At most this many points go into one polyline or dot request.
constexpr int chunk_limit = 298;

// XPoint holds 16-bit coordinates, so a far-off position is clamped instead of wrapping round to
// the other side: 40000 becomes 32767, where a plain cast would give -25536.
short pixel(double v) {
    const int i = saturated_int(v);
    return static_cast<short>(i < -32768 ? -32768 : (i > 32767 ? 32767 : i));
}

// The window's far edges (x 1, y 0) fall one pixel beyond its last column and row: they are
// drawn on that column and row, so the page outline shows on all four sides.
XPoint graphics_pixel(float xm, float ym) {
    const XvstWindow& w = xvst_window;
    // Window units grow upwards to 0.75 in y, while pixel rows grow downwards. In a 640 by 480
    // window y 0.75 gives row 0, and y 0 gives 480, which the return pulls back to 479. Only a
    // value exactly on the far edge is moved; points further out keep their place.
    const XPoint p{pixel(static_cast<double>(w.gwidth) * xm + 0.5),
                   pixel((1.0 - static_cast<double>(ym) / 0.75) * w.gheight + 0.5)};
    return {p.x == w.gwidth && w.gwidth > 0 ? static_cast<short>(w.gwidth - 1) : p.x,
            p.y == w.gheight && w.gheight > 0 ? static_cast<short>(w.gheight - 1) : p.y};
}

// Maps the unrounded graphics-window position into the zoomed rectangle: the offset is the
// rectangle's corner, and the scale is the number of graphics pixels that one zoom pixel covers.
// With gwidth 640, offset_x 160 and scalx 0.5, an x of 0.5 gives (320 - 160) / 0.5, so column 320.
XPoint zoom_pixel(float xm, float ym) {
    const XvstWindow& w = xvst_window;
    const XvstZoom& z = xvst_zoom;
    return {pixel((static_cast<double>(w.gwidth) * xm - z.offset_x) / z.scalx + 0.5),
            pixel(((1.0 - static_cast<double>(ym) / 0.75) * w.gheight - z.offset_y) / z.scaly + 0.5)};
}

// Normal drawing goes to the graphics window, and to the zoom window as well while zoom is 1. With
// replay_zoom at 1 only the zoom window is drawn, so it can be refilled without touching the
// graphics window.
bool draws_graphics() { return xvst_zoom.replay_zoom == 0; }
bool draws_zoom() { return xvst_zoom.zoom == 1 || xvst_zoom.replay_zoom == 1; }

// Xlib's default handler ends the program; this one prints the error and returns, so the run goes
// on. Xlib ignores the returned value. Errors arrive asynchronously, so the failing request may be
// older than the call during which the message appears. A handler must not send requests to the
// display itself.
int xvst_error(Display* display, XErrorEvent* event) {
    char text[81];
    xlib().XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X Error on display %s\n", DisplayString(display));
    std::fprintf(stderr, "%s\n", text);
    std::fprintf(stderr, "Error code %d  Serial %d  Op code %d.%d\n", event->error_code,
                 static_cast<int>(event->serial), event->request_code, event->minor_code);
    return 0;
}

// XGetDefault returns a string that Xlib owns, so it is copied and not freed here. A resource that
// is not set gives an empty string, which leaves the callers' defaults in force.
std::string resource(const char* name) {
    const char* value = xlib().XGetDefault(xvst_window.dpy, "KELVOR", name);
    return value != nullptr ? std::string(value) : std::string();
}

// Fills icmap, whose entry 0 becomes the background and entry 7 the first foreground in
// xvst_setup; it therefore runs before the windows and contexts are made. Gray visuals take the
// two-colour branch at the end, where the entries from 1 up are all alike.
void xvst_define_color(Visual* visual) {
    XvstWindow& w = xvst_window;
    const std::string background = resource("background");
    const int vclass = visual->c_class;
    const unsigned long black = BlackPixel(w.dpy, w.screen), white = WhitePixel(w.dpy, w.screen);
    if (vclass == PseudoColor || vclass == StaticColor || vclass == TrueColor || vclass == DirectColor) {
        w.xvst_xcolour = 1;
        std::array<const char*, 12> names = default_colour_names;
        const bool white_back = background == "white";
        // Entries 0 and 7 change places, so colour numbers need no translation: 0 still draws in
        // the page's own colour and 7 still contrasts with it.
        if (white_back) {
            names[0] = "WHITE";
            names[7] = "BLACK";
            names[5] = "GOLDENROD";
        }
        const Colormap map = DefaultColormap(w.dpy, w.screen);
        for (int n = 0; n < 12; ++n) {
            XColor screen_colour, exact;
            if (xlib().XAllocNamedColor(w.dpy, map, names[static_cast<std::size_t>(n)], &screen_colour, &exact) != 0) {
                w.icmap[static_cast<std::size_t>(n)] = screen_colour.pixel;
                continue;
            }
            std::fprintf(stderr, "Cannot allocate color %d %s, using default\n", n, names[static_cast<std::size_t>(n)]);
            // A name the server cannot supply falls back to black or white: the page's side for
            // entry 0, the contrasting side for the others.
            const bool first = n == 0;
            w.icmap[static_cast<std::size_t>(n)] = white_back ? (first ? white : black) : (first ? black : white);
        }
        return;
    }
    w.xvst_xcolour = 0;
    // Without colour the default is the other way round: the page is white unless the resource
    // says black, while the colour branch gives a black page unless it says white.
    const bool reversed = background == "black";
    w.icmap.fill(reversed ? white : black);
    w.icmap[0] = reversed ? black : white;
}

Window create_window(Visual* visual, int x, int y, unsigned width, unsigned height, unsigned border,
                     unsigned long back) {
    XvstWindow& w = xvst_window;
    XSetWindowAttributes a{};
    // Only the three attributes named in the value mask are read. Backing store is a request that
    // a server may decline, so exposures must still be handled. Selecting exposure events at
    // creation lets wait_for_exposure see the first one.
    a.background_pixel = back;
    a.backing_store = Always;
    a.event_mask = ExposureMask | StructureNotifyMask;
    return xlib().XCreateWindow(w.dpy, RootWindow(w.dpy, w.screen), x, y, width, height, border,
                         DefaultDepth(w.dpy, w.screen), InputOutput, visual,
                         CWBackPixel | CWBackingStore | CWEventMask, &a);
}

void make_contexts(Visual* visual) {
    XvstWindow& w = xvst_window;
    XGCValues v{};
    v.foreground = w.gcfore;
    v.background = w.gcback;
    w.ggc = xlib().XCreateGC(w.dpy, w.g_window, GCForeground | GCBackground, &v);
    w.zgc = xlib().XCreateGC(w.dpy, w.z_window, GCForeground | GCBackground, &v);
    v.foreground = w.gcback;
    v.background = w.gcfore;
    w.cgc = xlib().XCreateGC(w.dpy, w.c_window, GCForeground | GCBackground, &v);
    XGCValues f{};
    if (visual->c_class == StaticGray || visual->c_class == GrayScale) {
        f.function = GXinvert;
        w.fgc = xlib().XCreateGC(w.dpy, w.g_window, GCFunction, &f);
    } else {
        // With all foreground bits set, exclusive-or flips each bit that plane_mask lets through,
        // and drawing the same shape again restores the picture. The mask keeps the bits in which
        // black and white differ, so these two turn into each other: with black 0 and white 255
        // the low eight bits flip.
        f.foreground = ~0UL;
        f.background = 0;
        f.function = GXxor;
        f.plane_mask = BlackPixel(w.dpy, w.screen) ^ WhitePixel(w.dpy, w.screen);
        w.fgc = xlib().XCreateGC(w.dpy, w.g_window, GCForeground | GCBackground | GCFunction | GCPlaneMask, &f);
    }
}

// Blocks until the last Expose of a series (count 0) reaches the graphics window, because what is
// drawn before a new window is visible may be lost. The window must already be mapped, or no such
// event comes. Other events taken on the way are discarded.
void wait_for_exposure() {
    XvstWindow& w = xvst_window;
    for (;;) {
        XEvent e;
        xlib().XNextEvent(w.dpy, &e);
        if (e.type == Expose && e.xexpose.window == w.g_window && e.xexpose.count == 0) return;
    }
}

// The graphics window that the PNG viewer replaced.
struct SavedGraphicsWindow {
    // There is one slot: change_window_to_png fills it and change_window_to_original empties it,
    // so the two calls must alternate.
    bool saved = false;
    Window g_window = 0;
    std::int32_t gwidth = 0, gheight = 0;
};
SavedGraphicsWindow saved_graphics_window;

// Drops pending moves without drawing them. With nlines at 0 the next pen 2 move only sets a start
// point, since one point makes no line.
void reset_pen_buffers() {
    xvst_pen.nlines = 0;
    xvst_pen.npoints = 0;
}

}  // namespace

// On failure dpy stays null, so a later xvst_plot_clear tries again. On success the steps build on
// each other: the focus is read before a window of our own exists, the colours supply the window
// backgrounds, and the contexts need the finished windows.
bool xvst_setup() {
    XvstWindow& w = xvst_window;
    int gx = 50, gy = 330;
    unsigned gw = 640, gh = 480;
    xvst_zoom.creadout = 0;
    xvst_zoom.fsc = 0;
    // Without the library no display can be opened, and the run goes on as without one.
    const X11Library* library = x11_library();
    w.dpy = library != nullptr ? library->XOpenDisplay(nullptr) : nullptr;
    if (w.dpy == nullptr) {
        (void)recio::write_record(recio::kStdout, "Display could not be opened!!!");
        if (xvst_open_policy.stop_on_failure) orvanda_stop("", 255);
        plotmonitor.imonitor = 0;  // the screen goes off; the user's work stays
        return false;
    }
    xlib().XSetErrorHandler(xvst_error);
    w.screen = DefaultScreen(w.dpy);
    Visual* visual = DefaultVisual(w.dpy, w.screen);
    int revert = 0;
    xlib().XGetInputFocus(w.dpy, &w.t_window, &revert);
    xvst_define_color(visual);
    // Only the parts present in the string replace the defaults: "800x600" changes the size and
    // leaves the place at 50, 330. X refuses a window without width or height, so a zero is
    // ignored.
    if (const std::string geometry = resource("geometry"); !geometry.empty()) {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        const int mask = xlib().XParseGeometry(geometry.c_str(), &x, &y, &width, &height);
        if ((mask & XValue) != 0) gx = x;
        if ((mask & YValue) != 0) gy = y;
        if ((mask & WidthValue) != 0 && width > 0) gw = width;
        if ((mask & HeightValue) != 0 && height > 0) gh = height;
    }
    w.xvst_focus = resource("appSetFocus") == "False" ? 0 : 1;
    w.gcfore = w.icmap[7];
    w.gcback = w.icmap[0];
    w.g_window = create_window(visual, gx, gy, gw, gh, 0, w.gcback);
    w.z_window = create_window(visual, 330, 160, gw, gh, 0, w.gcback);
    w.zwidth = static_cast<std::int32_t>(gw);
    w.zheight = static_cast<std::int32_t>(gh);
    w.c_window = create_window(visual, 10, 770, 250, 50, 4, WhitePixel(w.dpy, w.screen));
    make_contexts(visual);
    xlib().XStoreName(w.dpy, w.g_window, "Graphics Window");
    xlib().XStoreName(w.dpy, w.z_window, "Zoom Window");
    xlib().XStoreName(w.dpy, w.c_window, "Cursor Location");
    // Without a window manager the requested place is kept only when the window says so.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = gx;
    hints.y = gy;
    hints.width = static_cast<int>(gw);
    hints.height = static_cast<int>(gh);
    xlib().XSetWMNormalHints(w.dpy, w.g_window, &hints);
    w.event_mask = idle_events;
    // Only the graphics window is mapped here; the zoom and cursor windows exist from now on but
    // stay hidden.
    xlib().XMapWindow(w.dpy, w.g_window);
    xlib().XFlush(w.dpy);
    wait_for_exposure();
    xlib().XClearWindow(w.dpy, w.g_window);
    w.gwidth = static_cast<std::int32_t>(gw);
    w.gheight = static_cast<std::int32_t>(gh);
    xvst_var = {w.gheight, w.gwidth};
    xvst_zoom.cx = xvst_zoom.cy = 0;
    xvst_zoom.offset_x = xvst_zoom.offset_y = 0;
    xvst_zoom.scalx = xvst_zoom.scaly = 1.0f;
    w.xhaircursor = xlib().XCreateFontCursor(w.dpy, XC_tcross);
    w.busycursor = xlib().XCreateFontCursor(w.dpy, XC_watch);
    xlib().XFlush(w.dpy);
    return true;
}

// Pending moves belong to the page being erased, so they are dropped and not flushed. When the
// display cannot be opened, the display list is left as it is.
void xvst_plot_clear() {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) {
        if (!xvst_setup()) return;
    } else {
        xlib().XClearWindow(w.dpy, w.g_window);
        if (xvst_zoom.zoom == 1) xlib().XClearWindow(w.dpy, w.z_window);
        xlib().XFlush(w.dpy);
        // The erase also took away the exclusive-or box and cross-hair. With their flags still up,
        // a later call meant to remove them would draw them instead.
        xvst_zoom.zoom_box = 0;
        xvst_zoom.fsc_exists = 0;
    }
    reset_pen_buffers();
    xvst_store_reset();
}

void xvst_flush_lines() {
    XvstWindow& w = xvst_window;
    XvstPen& p = xvst_pen;
    // A lone point is only a start position, so it stays in the buffer for the next move.
    if (p.nlines <= 1 || w.dpy == nullptr) return;
    const int n = p.nlines;
    const bool closed = p.glines[0].x == p.glines[static_cast<std::size_t>(n - 1)].x &&
                        p.glines[0].y == p.glines[static_cast<std::size_t>(n - 1)].y;
    if (draws_graphics()) {
        xlib().XDrawLines(w.dpy, w.g_window, w.ggc, p.glines.data(), n, CoordModeOrigin);
        // X leaves a thin line of zero length to the device, so a stroke of two equal points gets
        // its pixel for certain through this dot.
        if (closed) xlib().XDrawPoint(w.dpy, w.g_window, w.ggc, p.glines[0].x, p.glines[0].y);
    }
    if (draws_zoom()) {
        xlib().XDrawLines(w.dpy, w.z_window, w.zgc, p.zlines.data(), n, CoordModeOrigin);
        // Tested apart from the graphics window, because ends that share a pixel there can lie
        // several pixels apart when magnified.
        if (p.zlines[0].x == p.zlines[static_cast<std::size_t>(n - 1)].x &&
            p.zlines[0].y == p.zlines[static_cast<std::size_t>(n - 1)].y)
            xlib().XDrawPoint(w.dpy, w.z_window, w.zgc, p.zlines[0].x, p.zlines[0].y);
    }
    // The last point becomes the first of the next polyline, so a long curve sent in several
    // requests has no gaps.
    p.glines[0] = p.glines[static_cast<std::size_t>(n - 1)];
    p.zlines[0] = p.zlines[static_cast<std::size_t>(n - 1)];
    p.nlines = 1;
    xlib().XFlush(w.dpy);
}

void xvst_flush_points() {
    XvstWindow& w = xvst_window;
    XvstPen& p = xvst_pen;
    if (p.npoints <= 0 || w.dpy == nullptr) return;
    const int n = p.npoints;
    if (draws_graphics()) xlib().XDrawPoints(w.dpy, w.g_window, w.ggc, p.gpoints.data(), n, CoordModeOrigin);
    if (draws_zoom()) xlib().XDrawPoints(w.dpy, w.z_window, w.zgc, p.zpoints.data(), n, CoordModeOrigin);
    // The last dot becomes the pen position: a pen 2 move that follows draws its line from there.
    p.glines[0] = p.gpoints[static_cast<std::size_t>(n - 1)];
    p.zlines[0] = p.zpoints[static_cast<std::size_t>(n - 1)];
    p.nlines = 1;
    p.npoints = 0;
    xlib().XFlush(w.dpy);
}

void xvst_plot_replay(float xm, float ym, int ipen) {
    XvstPen& p = xvst_pen;
    // The test comes before the append, so with the display open a buffer grows to 299 entries and
    // the next move sends them, well inside the capacity of 500. For lines that is 298 segments,
    // after which the carried point starts the next chunk.
    if (p.nlines > chunk_limit) xvst_flush_lines();
    if (p.npoints > chunk_limit) xvst_flush_points();
    const XPoint g = graphics_pixel(xm, ym);
    const XPoint z = draws_zoom() ? zoom_pixel(xm, ym) : g;
    switch (ipen) {
    case 2:
        // Flushing the dots also sets glines[0] and nlines, so it must come before the append.
        // Together with the line flush under pen 20 it keeps dots and unsent segments from waiting
        // at the same time, and so keeps the drawing order.
        if (p.npoints > 0) xvst_flush_points();
        p.glines[static_cast<std::size_t>(p.nlines)] = g;
        p.zlines[static_cast<std::size_t>(p.nlines)] = z;
        ++p.nlines;
        break;
    case 3:
        // Pen up: whatever waits is sent, and the new position replaces the carried one without a
        // line between them.
        xvst_flush_points();
        xvst_flush_lines();
        p.glines[0] = g;
        p.zlines[0] = z;
        p.nlines = 1;
        break;
    case 20:
        xvst_flush_lines();
        p.gpoints[static_cast<std::size_t>(p.npoints)] = g;
        p.zpoints[static_cast<std::size_t>(p.npoints)] = z;
        ++p.npoints;
        break;
    default: break;
    }
}

void xvst_plot(float xm, float ym, int ipen) {
    // The float bits are stored unchanged in the integer record, so a replay converts exactly the
    // same window units, whatever the window's size is by then.
    if (xvst_rep.istorex == 1) xvst_store(1, std::bit_cast<std::int32_t>(xm), std::bit_cast<std::int32_t>(ym), ipen);
    xvst_plot_replay(xm, ym, ipen);
}

void xvst_plot_flush() {
    xvst_flush_lines();
    xvst_flush_points();
}

// Level 0 draws in the current colour and level 1 in the background colour, which erases; other
// levels change nothing. Buffered moves take the foreground in force when they are flushed, so
// xvst_plot_flush must come first if they are to keep the old level.
void xvst_plot_mode_replay(int imode) {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr || (imode != 0 && imode != 1)) return;
    const unsigned long pixel_value = imode == 0 ? w.gcfore : w.gcback;
    xlib().XSetForeground(w.dpy, w.ggc, pixel_value);
    if (draws_zoom()) xlib().XSetForeground(w.dpy, w.zgc, pixel_value);
}

void xvst_plot_mode(int imode) {
    if (xvst_rep.istorex == 1) xvst_store(2, imode, 0, 0);
    xvst_plot_mode_replay(imode);
    if (xvst_window.dpy != nullptr) xlib().XFlush(xvst_window.dpy);
}

void xvst_plot_colour_replay(int ic) {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) return;
    // Numbers outside the table are clamped: 15 uses entry 11, and -3 uses entry 0, the
    // background. Setting a colour also ends an erasing level, since the contexts get the new
    // foreground at once.
    const int index = ic > 10 ? 11 : (ic < 0 ? 0 : ic);
    w.gcfore = w.icmap[static_cast<std::size_t>(index)];
    xlib().XSetForeground(w.dpy, w.ggc, w.gcfore);
    if (draws_zoom()) xlib().XSetForeground(w.dpy, w.zgc, w.gcfore);
}

void xvst_plot_colour(int ic) {
    if (xvst_rep.istorex == 1) xvst_store(3, ic, 0, 0);
    xvst_plot_colour_replay(ic);
    if (xvst_window.dpy != nullptr) xlib().XFlush(xvst_window.dpy);
}

// Unlike xvst_plot_clear it keeps the display list, which is being read during a replay, and
// leaves the box and cross-hair flags to the caller.
void xvst_plot_clear_replay() {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr) {
        if (!xvst_setup()) return;
    } else {
        if (xvst_zoom.replay_zoom == 0) xlib().XClearWindow(w.dpy, w.g_window);
        if (draws_zoom()) xlib().XClearWindow(w.dpy, w.z_window);
        xlib().XFlush(w.dpy);
    }
    reset_pen_buffers();
}

void xvst_alpha() {
    XvstWindow& w = xvst_window;
    if (plotmonitor.imonitor != 18 || w.dpy == nullptr || w.xvst_focus != 1) return;
    XWindowAttributes a;
    // 0 and PointerRoot are focus states and not windows, so there is nothing to hand back to.
    if (w.t_window == 0 || w.t_window == PointerRoot) return;
    // The window may have been closed or hidden since the display was opened, and giving the focus
    // to one that is not viewable is an X error.
    if (xlib().XGetWindowAttributes(w.dpy, w.t_window, &a) == 0 || a.map_state == IsUnmapped) return;
    xlib().XSetInputFocus(w.dpy, w.t_window, RevertToNone, CurrentTime);
    xlib().XFlush(w.dpy);
}

void x_get_window_dimensions(int& width, int& height) {
    width = xvst_window.gwidth;
    height = xvst_window.gheight;
}

void x_resize_window(int width, int height) {
    XvstWindow& w = xvst_window;
    if (w.dpy == nullptr || width < 1 || height < 1) return;
    const int old_w = w.gwidth, old_h = w.gheight;
    XvstZoom& z = xvst_zoom;
    // The zoom box stays on its part of the picture, as when the user resizes by hand; it
    // is taken off first so that it is drawn once whether or not the replay clears.
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
    xlib().XResizeWindow(w.dpy, w.g_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The new size must be in place before the replay, because graphics_pixel scales by it; the
    // old size is kept only to rescale the zoom corners.
    w.gwidth = width;
    w.gheight = height;
    xvst_var = {height, width};
    if (z.zoom == 1) xvst_rescale_zoom(old_w, old_h, width, height);
    // Waits until the server has handled the resize, so the replay draws into the window at its
    // new size.
    xlib().XSync(w.dpy, False);
    xvst_replay();
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
    if (w.t_window != 0 && w.t_window != PointerRoot) xlib().XSetInputFocus(w.dpy, w.t_window, RevertToPointerRoot, CurrentTime);
    // An event mask belongs to one client, so this stops events from that window to this program
    // and leaves its owner's selection alone.
    if (w.t_window != 0 && w.t_window != PointerRoot) xlib().XSelectInput(w.dpy, w.t_window, NoEventMask);
    xlib().XFlush(w.dpy);
}

// The size changes along with the target, so graphics_pixel fits moves to the PNG window. Moves
// still buffered go to whichever window is the target when they are flushed.
void change_window_to_png() {
    XvstWindow& w = xvst_window;
    saved_graphics_window = {true, w.g_window, w.gwidth, w.gheight};
    w.g_window = rpng_window.png_window;
    w.gwidth = rpng_window.png_width;
    w.gheight = rpng_window.png_height;
}

void change_window_to_original() {
    const SavedGraphicsWindow& s = saved_graphics_window;
    if (!s.saved) return;
    XvstWindow& w = xvst_window;
    w.g_window = s.g_window;
    w.gwidth = s.gwidth;
    w.gheight = s.gheight;
    saved_graphics_window = {};
}
