// The image digitizing window (digitize_png.h): Xlib directly on the PNG viewer window that
// PNG OPEN shows, on the graphics window's display connection.
#include "draw/digitize_png.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "devices/png_viewer.h"
#include "platform/number_spelling.h"
#include "platform/recio.h"

#include "devices/x11_internal.h"

namespace {

// What one event means to the digitizing.
enum class Event { quit, other_key, position, nothing };

// The last position and button code, set only by presses of the left and right buttons.
struct Pointer {
    double px = 0, py = 0;
    std::int32_t button = 0;
};

bool real_window(Window w) { return w != 0 && w != PointerRoot; }

void say(std::string_view text) { (void)recio::write_no_advance(recio::kStdout, text); }

// A key press: quit for a typed q or Q, otherwise another key.
Event process_key_press(XKeyEvent& key) {
    char buffer[64] = {};
    KeySym symbol = 0;
    const int n = xlib().XLookupString(&key, buffer, sizeof buffer, &symbol, nullptr);
    if (symbol >= 32 && symbol <= 126 && n > 0 && (buffer[0] == 'q' || buffer[0] == 'Q')) return Event::quit;
    return Event::other_key;
}

// Waits for the next event. Only presses of the left and right buttons give a position: any
// other event would leave it stale (or unset, before the first click).
Event event_loop(Pointer& pointer) {
    XEvent e;
    xlib().XNextEvent(xvst_window.dpy, &e);
    if (e.type == KeyPress) return process_key_press(e.xkey);
    if (e.type != ButtonPress || (e.xbutton.button != Button1 && e.xbutton.button != Button3)) return Event::nothing;
    pointer.px = e.xbutton.x;
    pointer.py = e.xbutton.y;
    pointer.button = e.xbutton.button == Button1 ? 1 : -1;
    return Event::position;
}

// The run's hold on the image window: the cross-hair cursor and the event selections, given
// back on every way out. The window keeps the selection it had before, so that as the
// graphics window it still hears of exposures and new sizes.
class WindowHold {
public:
    WindowHold() {
        Display* dpy = xvst_window.dpy;
        const Window png = rpng_window.png_window;
        XWindowAttributes attributes{};
        if (xlib().XGetWindowAttributes(dpy, png, &attributes) != 0) previous_ = attributes.your_event_mask;
        cursor_ = xlib().XCreateFontCursor(dpy, 34);  // the cross-hair glyph
        xlib().XDefineCursor(dpy, png, cursor_);
        xlib().XSelectInput(dpy, png, KeyPressMask | KeyReleaseMask | ButtonPressMask);
        if (real_window(xvst_window.t_window)) xlib().XSelectInput(dpy, xvst_window.t_window, KeyPressMask);
        xlib().XSync(dpy, True);
    }
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;
    ~WindowHold() {
        Display* dpy = xvst_window.dpy;
        xlib().XSelectInput(dpy, rpng_window.png_window, previous_);
        if (real_window(xvst_window.t_window)) xlib().XSelectInput(dpy, xvst_window.t_window, NoEventMask);
        xlib().XFreeCursor(dpy, cursor_);
        xlib().XFlush(dpy);
    }

private:
    long previous_ = StructureNotifyMask;
    Cursor cursor_ = 0;
};

// Raises the image, draws it again and drops every event that came before.
void show_image_afresh() {
    xlib().XRaiseWindow(xvst_window.dpy, rpng_window.png_window);
    (void)rpng_x_display_image();
    xlib().XSync(xvst_window.dpy, True);
}

// Asks for the graph coordinates of a reference point until a line holds two numbers;
// false at the end of the input (or a read error), which quits like Q.
bool read_coordinates(double& x, double& y) {
    for (;;) {
        say("\nEnter the x and y graph coordinates of this point\n");
        std::string line;
        if (recio::read_record(recio::kStdin, line) != recio::Read::Ok) return false;
        if (parse_coordinate_pair(line, x, y)) return true;
    }
}

constexpr std::string_view reference_requests[3] = {
    "\nPosition the crosshair on a point on the graph\n",
    "\nPosition the crosshair on another point on the graph\n",
    "\nPosition the crosshair on a non-colinear point on the graph\n",
};

// The three reference points; false when the user quit or the input ended.
bool take_references(ReferencePoints& refs) {
    Pointer pointer;
    for (std::size_t k = 0; k < 3; ++k) {
        say(reference_requests[k]);
        say("that you know the coordinates of and press the left mouse button\n");
        show_image_afresh();
        Event e = Event::nothing;
        while (e != Event::quit && e != Event::position) e = event_loop(pointer);
        if (e == Event::quit) return false;
        refs.px[k] = pointer.px;
        refs.py[k] = pointer.py;
        if (!read_coordinates(refs.gx[k], refs.gy[k])) return false;
    }
    return true;
}

void record_point(const PixelMap& map, const Pointer& pointer, DigitizedPoints& out) {
    const double x = map.x(pointer.px, pointer.py), y = map.y(pointer.px, pointer.py);
    out.x.push_back(x);
    out.y.push_back(y);
    out.pen.push_back(pointer.button);
    say("(x,y) = (" + format_number("%lf", x) + "," + format_number("%lf", y) + "), pen " +
        (pointer.button == 1 ? "down\n" : "up\n"));
}

}  // namespace

bool parse_coordinate_pair(std::string_view line, double& x, double& y) {
    std::size_t at = 0;
    auto skip_blanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    auto number = [&](double& v) {
        skip_blanks();
        if (at < line.size() && line[at] == '+') ++at;
        const char* first = line.data() + at;
        const auto [end, ec] = std::from_chars(first, line.data() + line.size(), v);
        if (ec != std::errc() || !std::isfinite(v)) return false;
        at += static_cast<std::size_t>(end - first);
        return true;
    };
    if (!number(x)) return false;
    skip_blanks();
    if (at < line.size() && line[at] == ',') ++at;
    if (!number(y)) return false;
    skip_blanks();
    return at == line.size();
}

int digitize_png(int capacity, DigitizedPoints& out) {
    out = {};
    if (xvst_window.dpy == nullptr || rpng_window.png_window == 0 || x11_library() == nullptr) return 1;
    out.width = rpng_window.png_width;
    out.height = rpng_window.png_height;
    xlib().XSync(xvst_window.dpy, True);
    const WindowHold hold;
    if (!take_references(out.refs)) return 1;
    say("\nNow pick points on the graph\n");
    say("Click left mouse button for pen down, right button for pen up\n");
    say("Type a Q to quit\n\n");
    xlib().XSetInputFocus(xvst_window.dpy, rpng_window.png_window, RevertToPointerRoot, CurrentTime);
    show_image_afresh();
    xlib().XFlush(xvst_window.dpy);
    PixelMap map;
    if (coordinate_transform(out.refs, map) == 0) {
        say("\nError: division by zero in coordinate transform\n");
        return 1;
    }
    Pointer pointer;
    while (static_cast<int>(out.x.size()) < capacity) {
        const Event e = event_loop(pointer);
        if (e == Event::quit) break;
        if (e == Event::position) record_point(map, pointer, out);
    }
    return 0;
}

void print_window_info(unsigned long window) {
    if (xvst_window.dpy == nullptr || x11_library() == nullptr) return;
    Display* dpy = xvst_window.dpy;
    std::string text = "following is information on the window you have chosen\n";
    char buffer[64];
    char* name = nullptr;
    if (xlib().XFetchName(dpy, window, &name) != 0 && name != nullptr) {
        text += "(" + std::string(name) + ")";
        xlib().XFree(name);
    }
    std::snprintf(buffer, sizeof buffer, "[0x%lx] ", window);
    text += buffer;
    XClassHint hint{};
    if (xlib().XGetClassHint(dpy, window, &hint) != 0) {
        text += "CLASS " + std::string(hint.res_name != nullptr ? hint.res_name : "") + "/" +
                std::string(hint.res_class != nullptr ? hint.res_class : "") + " ";
        if (hint.res_name != nullptr) xlib().XFree(hint.res_name);
        if (hint.res_class != nullptr) xlib().XFree(hint.res_class);
    }
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (xlib().XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth) != 0) {
        std::snprintf(buffer, sizeof buffer, "at local %d, %d; %u by %u", x, y, width, height);
        text += buffer;
    }
    say(text + "\n");
}
