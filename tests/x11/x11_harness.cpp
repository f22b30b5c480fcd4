// Test harness of the X11 window tests: the graphics library on the X11 screen without the
// interpreter, driven by one word a line on standard input, so that the shell tests can
// draw axes, redraw, clear, place a text with the real cursor and read the cursor.
// Run by tests/x11/*.sh only.
//
//   axes            draws the axes of the default graph, 0 to 10 on both
//   box             draws a frame and its diagonals with the pen primitive
//   refresh         REFRESH: redraws from the display list
//   clear           starts a new page
//   text            places "abc" with the cross-hair (CURSOR 1), prints %XLOC %YLOC CURSOR
//   expect PX PY    the window percent of a window pixel, as the placement should find it
//   pick            reads the cursor once, prints the key code and the point
//   quit
#include "core/attributes.h"
#include "core/axes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/text_placement.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "interp/settings.h"
#include "platform/recio.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

void answer(const std::string& text) {
    (void)recio::write_record(recio::kStdout, text);
    (void)recio::flush_unit(recio::kStdout);
}

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

std::string expected_percent(int px, int py) {
    int w = 0, h = 0;
    x_get_window_dimensions(w, h);
    const float u = static_cast<float>(px) / static_cast<float>(w);
    const float v = static_cast<float>(h - py) * 0.75f / static_cast<float>(h);
    const float x = monitor_to_plot.x_of(u, v), y = monitor_to_plot.y_of(u, v);
    const float xl = getnam("XLWIND"), xu = getnam("XUWIND"), yl = getnam("YLWIND"), yu = getnam("YUWIND");
    return number((x - xl) / (xu - xl) * 100.0) + " " + number((y - yl) / (yu - yl) * 100.0);
}

}  // namespace

int main() {
    if (set_plot_devices(18, 6, 0, 7, 0, "CM", "L", 1) != 0) return 2;
    (void)clear_plot();
    initialize_orvanda(0);  // the attribute and window tables as at start-up
    answer("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "axes") {
            for (const char* name : {"XAUTO", "YAUTO"}) (void)setnam(name, 0.0f);
            for (const char* name : {"XMAX", "YMAX"}) (void)setnam(name, 10.0f);
            (void)gaxis();
            flush_plot();
            answer("drawn");
        } else if (word == "box") {
            for (const auto& [x, y, pen] : {std::tuple{2.0f, 2.0f, 3}, {23.0f, 2.0f, 2}, {23.0f, 17.0f, 2},
                                            {2.0f, 17.0f, 2}, {2.0f, 2.0f, 2}, {23.0f, 17.0f, 2},
                                            {2.0f, 17.0f, 3}, {23.0f, 2.0f, 2}})
                plot_r(x, y, pen);
            flush_plot();
            answer("drawn");
        } else if (word == "refresh") {
            (void)xvst_refresh();
            answer("refreshed");
        } else if (word == "clear") {
            (void)clear_plot();
            flush_plot();
            answer("cleared");
        } else if (word == "text") {
            (void)setnam("CURSOR", 1.0f);
            char text[] = "abc";
            vexel_txt(false, std::span<char>(text, 3));
            answer("placed " + number(getnam("%XLOC")) + " " + number(getnam("%YLOC")) + " " +
                   number(getnam("CURSOR")));
        } else if (word == "expect") {
            int px = 0, py = 0;
            in >> px >> py;
            answer("expect " + expected_percent(px, py));
        } else if (word == "pick") {
            float x = 0, y = 0;
            char key = '0';
            answer("picking");
            crosshair_r(x, y, key, 0.0f, 0.0f);
            answer("picked " + std::to_string(static_cast<int>(static_cast<unsigned char>(key))) + " " + number(x) +
                   " " + number(y));
        } else if (word == "quit") {
            break;
        }
    }
    return 0;
}
