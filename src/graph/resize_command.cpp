// RESIZE: sizes the X11 graphics window (width, and height or the same aspect ratio), or
// shows its size and lets the user resize it by hand until Q is typed in it. Does
// nothing on any other screen. Called by the dispatcher through graph_commands.h.
#include "core/pen.h"
#include "devices/crosshair.h"
#include "devices/plot_devices.h"
#include "devices/x11_window.h"
#include "graph/graph_commands.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <string>

using namespace dispcmd;

namespace {

constexpr int x11_window_code = 18;

void wait_for_quit() {
    for (;;) {
        float x = 0, y = 0;
        char key = '0';
        crosshair_r(x, y, key, 0.0f, 0.0f);
        if (key == 'Q' || key == 'q') return;
    }
}

}  // namespace

int resize() {
    if (plotmonitor.imonitor != x11_window_code) return 0;
    int width = 0, height = 0;
    x_get_window_dimensions(width, height);
    if (field_type(1) == field_empty) {
        rite("Window width = " + std::to_string(width) + ", height = " + std::to_string(height));
        rite(" ");
        (void)recio::write_list_text(recio::kStdout, " Type Q (while the cursor is in the graphics window) to quit");
        wait_for_quit();
        return 0;
    }
    double new_width = 0, new_height = 0;
    if (fetch_scalar(1, "RESIZE", "window width", new_width) != 0) return 1;
    if (parseinputline.nfld == 3) {
        if (fetch_scalar(2, "RESIZE", "window height", new_height) != 0) return 1;
    } else {
        new_height = new_width / width * height;
    }
    x_resize_window(saturated_int(new_width), saturated_int(new_height));
    return 0;
}
