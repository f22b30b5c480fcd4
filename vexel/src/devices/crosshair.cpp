// crosshair_r: the graphics cursor of the screen. The X11 window answers through its
// cursor loop, the generic terminal through its own, and the other terminals through their
// reports (terminal_cursor.cpp); a scripted cursor (unit tests, ORVANDA_CURSOR_SCRIPT) is
// played first.
#include "devices/crosshair.h"

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/generic_terminal.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/terminal_cursor.h"
#include "devices/x11_window.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// True means a script owns the cursor, even one with no events left, so no terminal is asked. The
// start point is noted in shown_at whether or not there is a script.
bool played_from_script(float& x, float& y, char& key, float x0, float y0) {
    load_cursor_script_file();
    if (cursor_script.shown_at != nullptr) cursor_script.shown_at->push_back({x0, y0, ' '});
    if (cursor_script.events == nullptr) return false;
    // A used-up script leaves the position and key as the caller preset them, unless it is to end
    // in Q, which lets a loop waiting for that key finish.
    if (cursor_script.events->empty()) {
        if (cursor_script.quit_when_used_up) key = 'Q';
    } else {
        // The event is copied because pop_front destroys the one at the front.
        const CursorEvent e = cursor_script.events->front();
        cursor_script.events->pop_front();
        x = e.x;
        y = e.y;
        key = e.key;
    }
    return true;
}

// These codes go through terminal_crosshair in whole monitor units; 17 and 18 have their own
// branches in crosshair_r.
bool reports_itself(int code) {
    switch (code) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 12: return true;
    default: return false;
    }
}

bool inside_screen(int ix, int iy) {
    const MonitorSize& m = monitor_size;
    const auto x = static_cast<float>(ix), y = static_cast<float>(iy);
    return x >= m.xminmsize && x <= m.xmaxmsize && y >= m.yminmsize && y <= m.ymaxmsize;
}

// The events of the ORVANDA_CURSOR_SCRIPT file, kept for the whole run.
std::deque<CursorEvent>& file_events() {
    // cursor_script.events points at this deque after loading, so it must outlive the loading
    // call.
    static std::deque<CursorEvent> events;
    return events;
}

// NINT: nearest integer, halves away from zero.
int nint(float v) { return saturated_int(std::round(v)); }

}  // namespace

std::deque<CursorEvent> parse_cursor_script(std::string_view text) {
    std::deque<CursorEvent> events;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        CursorEvent e;
        // A line that does not start with two numbers is skipped. "3.5 2 Q" gives the key Q at
        // (3.5, 2), and "4 5" gives a space as its key.
        if (!(words >> e.x >> e.y)) continue;
        std::string key;
        e.key = (words >> key) ? key.front() : ' ';
        events.push_back(e);
    }
    return events;
}

void load_cursor_script_file() {
    static bool tried = false;
    // An installed script takes precedence, and the file serves monitor code 0 only. Returning
    // before tried is set leaves the single attempt for a later call.
    if (tried || cursor_script.events != nullptr || plotmonitor.imonitor != 0) return;
    tried = true;
    const char* name = std::getenv("ORVANDA_CURSOR_SCRIPT");
    if (name == nullptr || *name == '\0') return;
    std::ifstream file(name);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened yields no text and so an empty script, which answers Q at the
    // first cursor request.
    file_events() = parse_cursor_script(text.str());
    cursor_script.events = &file_events();
    cursor_script.quit_when_used_up = true;
}

bool screen_has_cursor() {
    load_cursor_script_file();
    if (cursor_script.events != nullptr) return true;
    // Keep these codes in step with the branches of crosshair_r: reports_itself plus 17 and 18.
    switch (plotmonitor.imonitor) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 12: case 17: case 18: return true;
    default: return false;
    }
}

void crosshair_r(float& x, float& y, char& key, float x0, float y0) {
    // Preset so that every early return below leaves a defined position.
    x = 0;
    y = 0;
    key = '0';
    if (played_from_script(x, y, key, x0, y0)) return;
    // A page start still pending is carried out before the cursor is shown; a scripted cursor
    // returns before this.
    if (plot_clear.clear) (void)clear_plot();
    const int code = plotmonitor.imonitor;
    const float xs = plot_to_monitor.x_of(x0, y0), ys = plot_to_monitor.y_of(x0, y0);
    if (reports_itself(code)) {
        const int ix0 = nint(xs), iy0 = nint(ys);
        int ix = 0, iy = 0;
        // On failure the position stays at 0, 0 in plot units, because the conversion back is
        // skipped.
        if (!terminal_crosshair(code, inside_screen(ix0, iy0), ix0, iy0, ix, iy, key)) return;
        x = monitor_to_plot.x_of(static_cast<float>(ix), static_cast<float>(iy));
        y = monitor_to_plot.y_of(static_cast<float>(ix), static_cast<float>(iy));
        return;
    }
    if (code != 17 && code != 18) return;
    // The prompts written so far must show before the wait.
    (void)recio::flush_unit(recio::kStdout);
    float xd = 0, yd = 0;
    if (code == 17) {
        generic_crosshair(xd, yd, key, xs, ys);
    } else {
        int report = 0;
        xvst_crosshair(xd, yd, report, xs, ys);
        // The key is the low byte of the report.
        key = static_cast<char>(report & 0xff);
    }
    x = monitor_to_plot.x_of(xd, yd);
    y = monitor_to_plot.y_of(xd, yd);
}
