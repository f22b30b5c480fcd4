// The X11 window's display list: every pen move, level and colour of the current page is
// kept in banks of raw words so that REFRESH, RESIZE, window size changes and the zoom
// window can redraw the page. Called by the X11 driver, the cursor loop and REFRESH.
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "platform/recio.h"

#include <bit>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "devices/x11_internal.h"

namespace {

constexpr int bank_words = 16000;
constexpr int max_banks = 1000;

struct DisplayList {
    std::vector<std::unique_ptr<std::int32_t[]>> bank;  // bank n is bank[n - 1]
    std::int32_t nbank = 0;
    std::int32_t ilocal = bank_words - 1;
    std::int64_t nstore = 0;
    // A draw or a dot is stored: the page start's own move (and colour) alone draw
    // nothing, and such a page is not redrawn.
    bool drawing = false;
    int bank_limit = max_banks;
};
DisplayList display_list;

void say(const char* text) { (void)recio::write_record(recio::kStdout, text); }

// Adds a bank; false (recording off, after the message) when none can be had.
bool xvst_allocate() {
    DisplayList& d = display_list;
    ++d.nbank;
    if (d.nbank > d.bank_limit) {
        say("Unable to allocate further replay memory");
        char text[64];
        std::snprintf(text, sizeof text, "Exceeded maximum number of banks: %d", d.bank_limit);
        say(text);
        d.nbank = d.bank_limit;
        xvst_rep.istorex = 0;
        return false;
    }
    std::unique_ptr<std::int32_t[]> block(new (std::nothrow) std::int32_t[bank_words]);
    if (!block) {
        char text[64];
        std::snprintf(text, sizeof text, "Unable to allocate replay memory bank %d", d.nbank);
        say(text);
        --d.nbank;
        xvst_rep.istorex = 0;
        return false;
    }
    d.bank.push_back(std::move(block));
    d.ilocal = 0;
    return true;
}

bool store_word(std::int32_t word) {
    DisplayList& d = display_list;
    if (d.ilocal + 1 >= bank_words) {
        if (!xvst_allocate()) return false;
    } else {
        ++d.ilocal;
    }
    d.bank[static_cast<std::size_t>(d.nbank - 1)][static_cast<std::size_t>(d.ilocal)] = word;
    return true;
}

// Reads the list word by word from the start.
struct Walker {
    std::int64_t taken = 0;
    std::int32_t next() {
        const std::size_t b = static_cast<std::size_t>(taken / bank_words);
        const std::size_t i = static_cast<std::size_t>(taken % bank_words);
        ++taken;
        return display_list.bank[b][i];
    }
};

}  // namespace

void xvst_set_bank_limit(int banks) { display_list.bank_limit = banks < 1 ? 1 : (banks > max_banks ? max_banks : banks); }

void xvst_store(int code, std::int32_t a, std::int32_t b, std::int32_t c) {
    const int length = code == 1 ? 4 : 2;
    const std::int32_t words[4] = {code, a, b, c};
    for (int k = 0; k < length; ++k)
        if (!store_word(words[k])) return;  // the record is abandoned; recording is off
    display_list.nstore += length;
    if (code == 1 && (c == 2 || c == 20)) display_list.drawing = true;
}

void xvst_store_reset() {
    DisplayList& d = display_list;
    d.bank.clear();
    d.nbank = 0;
    d.nstore = 0;
    d.drawing = false;
    d.ilocal = bank_words - 1;
    xvst_rep.istorex = 1;
}

void xvst_replay() {
    XvstWindow& w = xvst_window;
    const DisplayList& d = display_list;
    if (d.nstore < 1 || !d.drawing) return;
    if (w.dpy != nullptr) {
        xlib().XSelectInput(w.dpy, w.g_window, StructureNotifyMask);
        xlib().XSelectInput(w.dpy, w.z_window, StructureNotifyMask);
        xlib().XDefineCursor(w.dpy, w.g_window, w.busycursor);
        xlib().XDefineCursor(w.dpy, w.z_window, w.busycursor);
    }
    xvst_plot_clear_replay();
    if (w.dpy == nullptr) return;
    Walker walk;
    while (walk.taken < d.nstore) {
        const std::int32_t code = walk.next();
        if (code == 1) {
            const float x = std::bit_cast<float>(walk.next());
            const float y = std::bit_cast<float>(walk.next());
            xvst_plot_replay(x, y, walk.next());
        } else if (code == 2 || code == 3) {
            xvst_flush_lines();
            xvst_flush_points();
            const std::int32_t value = walk.next();
            if (code == 2) xvst_plot_mode_replay(value);
            else xvst_plot_colour_replay(value);
        } else {
            break;
        }
    }
    xvst_flush_lines();
    xvst_flush_points();
    xlib().XSelectInput(w.dpy, w.g_window, w.event_mask);
    xlib().XSelectInput(w.dpy, w.z_window, w.event_mask);
    xlib().XDefineCursor(w.dpy, w.g_window, w.xhaircursor);
    xlib().XDefineCursor(w.dpy, w.z_window, w.xhaircursor);
    xlib().XFlush(w.dpy);
}

int xvst_refresh() {
    if (xvst_window.dpy == nullptr) return 1;
    // An empty list leaves the window as it is, zoom box included.
    if (display_list.nstore < 1 || !display_list.drawing) return 0;
    xvst_replay();
    const XvstZoom& z = xvst_zoom;
    if (z.zoom_box == 1) xvst_draw_zb(z.corner1_x, z.corner1_y, z.corner2_x, z.corner2_y);
    xvst_zoom.fsc_exists = 0;
    return 0;
}
