// The generic terminal driver (code 17): pen moves in Tektronix 4010, 4014 or ReGIS coding
// into monitor 1's output buffer, the buffer's emptying, and every other command taken
// from the characteristics record; also the terminal's cross-hair. Reached through the
// device table (family_generic.cpp), the terminal buffer's check and crosshair_r.
#include "devices/generic_terminal.h"

#include "core/device_ranges.h"
#include "platform/interrupt.h"
#include "devices/generic_characteristics.h"
#include "devices/page.h"
#include "devices/tek_address.h"
#include "devices/terminal_cursor.h"
#include "devices/terminal_buffer.h"
#include "interp/read_key.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int tek4010_top = 1023, tek4014_top = 4095, regis_top = 999;
constexpr int buffer_size = static_cast<int>(std::tuple_size_v<decltype(PlotBuffer::buffer)>);
constexpr int longest_address = 6;  // 4014 address, or 4010 address and a dot's second low x
constexpr char ctrl_c = 3, esc = 27;

// Set when the buffer had to be written in the middle of a vector sequence: the record's
// leading blank reaches the terminal, so the next address must be sent in full.
bool cut_short = false;

MonitorSlot& screen() { return monitor_slot(1); }

void write_sequence(std::string_view bytes, bool newline) { write_slot_record(screen(), bytes, newline); }

void enter_graphics() {
    if (generic_modes.graphics) return;
    write_sequence(generic_terminal.enter_graph_mode, false);
    generic_modes.graphics = true;
}

void make_room(int n) {
    if (plot_buffer.index + n <= buffer_size) return;
    generic_print_buffer();
    cut_short = true;
}

// Sequences may be longer than the buffer: nothing is dropped, the buffer goes out first.
void append(std::string_view bytes) {
    make_room(static_cast<int>(bytes.size()));
    for (char c : bytes) {
        make_room(1);
        pack_buffer(static_cast<unsigned char>(c));
    }
}

void append_address(const TekAddress& a, bool wide) {
    make_room(longest_address);
    pack_tek_address(screen(), a, wide, cut_short);
    cut_short = false;
}

void append_previous(bool wide) {
    make_room(longest_address);
    pack_tek_previous(screen(), wide);
}

int nint(float v) { return saturated_int(std::round(v)); }

// Terminal units of a device coordinate, kept inside what the coding can address.
int terminal_unit(float v, float frac, float off, int top) {
    const float scaled = v * frac + off;
    return std::clamp(saturated_int(scaled), 0, top);
}

int regis_top_of_screen() { return saturated_int(monitorrange.ymaxm); }

std::string three_digits(int v) {
    return {static_cast<char>('0' + v / 100 % 10), static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

std::string regis_position(int x, int y) { return "[" + three_digits(x) + "," + three_digits(y) + "]"; }

void tek4010_pen(float xm, float ym, int ipen) {
    const GenericTerminal& g = generic_terminal;
    const TekAddress a = tek_address_of(false, terminal_unit(xm, g.pmon_xfrac, g.pmon_xoff, tek4010_top),
                                        terminal_unit(ym, g.pmon_yfrac, g.pmon_yoff, tek4010_top));
    append(g.vector_mode);
    if (ipen == 2) {
        append_previous(false);
        check_buffer();
    }
    append_address(a, false);
    // A dot is a vector of no length.
    if (ipen == 20) pack_buffer(screen().tek.ilox);
}

void tek4014_pen(float xm, float ym, int ipen) {
    const GenericTerminal& g = generic_terminal;
    GenericModes& m = generic_modes;
    const TekAddress a = tek_address_of(true, terminal_unit(xm, g.pmon_xfrac, g.pmon_xoff, tek4014_top),
                                        terminal_unit(ym, g.pmon_yfrac, g.pmon_yoff, tek4014_top));
    if (ipen == 2 && m.point) {
        append(g.alpha_mode);
        append(g.vector_mode);
        append_previous(true);
        check_buffer();
        m.point = false;
    } else if (ipen == 3) {
        if (m.point) append(g.alpha_mode);
        m.point = false;
        append(g.vector_mode);
    } else if (ipen == 20) {
        if (!m.point || plot_buffer.index <= 6) append(g.point_mode);
        m.point = true;
    }
    append_address(a, true);
}

void regis_pen(float xm, float ym, int ipen) {
    const int x = std::clamp(nint(xm), 0, regis_top);
    const int y = std::clamp(std::abs(nint(ym) - regis_top_of_screen()), 0, regis_top);
    std::string text;
    if (ipen == 2) text = generic_modes.regis_prev_pen == 3 ? "V[]V" : "V";
    else text = "P";
    text += regis_position(x, y);
    if (ipen == 20) text += "V[]";
    append(text);
    generic_modes.regis_prev_pen = ipen;
}

// The next record starts again at the last bracketed position written. A dot ends in
// "V[]", so the position is looked for rather than taken as the last nine bytes.
void regis_restart() {
    const PlotBuffer written = plot_buffer;
    generic_print_buffer();
    constexpr int position = 9;  // [xxx,yyy]
    for (int start = written.index - position; start >= 0; --start) {
        const auto at = [&](int i) { return written.buffer[static_cast<std::size_t>(start + i)]; };
        if (at(0) != '[' || at(4) != ',' || at(position - 1) != ']') continue;
        pack_buffer('P');
        for (int i = 0; i < position; ++i) pack_buffer(at(i));
        return;
    }
}

// ---- cross-hair ---------------------------------------------------------------------------

// One key or report byte; false when the wait failed (end of input, an error, Ctrl-C).
bool read_byte(std::string_view options, char& c) {
    char altkey = 0;
    c = read_key(options, "", altkey, 0);
    return !read_key_ioctl.end_of_input && c != ctrl_c && ctrlc.ctrlc_called == 0;
}

// Puts the modes found at start back; the next key read goes raw again.
void end_wait() {
    char altkey = 0;
    (void)read_key("RESET", "", altkey, 0);
}

void show_request() {
    (void)recio::flush_unit(recio::kStdout);
    if (screen().unit != recio::kStdout && recio::unit_is_open(screen().unit)) (void)recio::flush_unit(screen().unit);
}

// A start outside the screen is moved to its middle.
int start_coordinate(float v, float lo, float hi) {
    const int r = nint(v);
    if (static_cast<float>(r) < lo || static_cast<float>(r) > hi) return saturated_int((lo + hi) / 2.0f);
    return r;
}

bool tek_cursor(float& x, float& y, char& key, int ix, int iy) {
    const GenericTerminal& g = generic_terminal;
    const float fx = static_cast<float>(ix), fy = static_cast<float>(iy);
    const std::string address = tek_short_address(terminal_unit(fx, g.xhair_xfrac_1, g.xhair_xoff_1, tek4010_top),
                                                  terminal_unit(fy, g.xhair_yfrac_1, g.xhair_yoff_1, tek4010_top));
    if (!generic_modes.graphics) write_sequence(g.enter_graph_mode, false);
    const std::string request = g.xhair_load1 + address + g.xhair_load2;
    // Return and ESC show the cross-hair again.
    for (;;) {
        write_sequence(request, false);
        show_request();
        end_wait();
        if (!read_byte("LC PU FAST", key)) return false;
        if (key != '\r' && key != '\n' && key != esc) break;
    }
    // Four report bytes and the terminator.
    int report[5] = {};
    for (int& b : report) {
        char c = 0;
        if (!read_byte("FAST", c)) return false;
        b = static_cast<unsigned char>(c);
    }
    x = static_cast<float>(tek_report_coordinate(report[0], report[1])) * g.xhair_xfrac_2 + g.xhair_xoff_2;
    y = static_cast<float>(tek_report_coordinate(report[2], report[3])) * g.xhair_yfrac_2 + g.xhair_yoff_2;
    return true;
}

constexpr std::size_t regis_report_max = 11;

bool regis_cursor(float& x, float& y, char& key, int ix, int iy) {
    const GenericTerminal& g = generic_terminal;
    const int top = regis_top_of_screen();
    regis_mode();
    const int rx0 = std::clamp(ix, 0, regis_top), ry0 = std::clamp(std::abs(iy - top), 0, regis_top);
    write_sequence(g.xhair_load1 + regis_position(rx0, ry0) + g.xhair_load2, true);
    show_request();
    end_wait();
    if (!read_byte("LC FAST", key)) return false;
    std::string report;
    bool too_long = false;
    for (;;) {
        char c = 0;
        if (!read_byte("FAST", c)) return false;
        if (c == '\r' || c == '\n') break;
        if (report.size() == regis_report_max) too_long = true;
        else report.push_back(c);
    }
    int rx = 0, ry = 0;
    if (too_long || !regis_report_point(report, rx, ry)) return false;
    x = static_cast<float>(rx);
    y = static_cast<float>(std::abs(top - ry));
    return true;
}

}  // namespace

void generic_plot_monitor(float xm, float ym, int ipen) {
    const GenericTerminal& g = generic_terminal;
    enter_graphics();
    if (generic_modes.text) {
        generic_modes.text = false;
        append(g.vector_init_mode);
    }
    switch (g.termtype) {
    case 2: tek4014_pen(xm, ym, ipen); break;
    case 3: regis_pen(xm, ym, ipen); break;
    default: tek4010_pen(xm, ym, ipen); break;
    }
    check_buffer();
}

void generic_check(bool) {
    const GenericTerminal& g = generic_terminal;
    if (g.termtype == 3) {
        regis_restart();
        return;
    }
    append(g.alpha_mode);
    generic_print_buffer();
    // The next record continues from the current position.
    append(g.vector_mode);
    append_previous(g.termtype == 2);
    cut_short = false;
}

void generic_print_buffer() {
    PlotBuffer& b = plot_buffer;
    if (generic_terminal.termtype == 3) regis_mode();
    enter_graphics();
    if (b.index > 0) write_sequence({reinterpret_cast<const char*>(b.buffer.data()), static_cast<std::size_t>(b.index)}, false);
    b.index = 0;
}

void generic_clear() {
    const GenericTerminal& g = generic_terminal;
    if (!generic_modes.graphics) write_sequence(g.enter_graph_mode, false);
    flush_plot();
    write_sequence(g.graphics_clear, false);
}

void generic_cltrans() { write_sequence(generic_terminal.transparent_clear, true); }

void generic_transparent() {
    generic_modes.text = true;
    write_sequence(generic_terminal.enter_trans_mode, false);
    generic_modes.graphics = false;
}

void generic_plot_mode(int level) {
    if (level < 0 || level > 2) return;
    const GenericTerminal& g = generic_terminal;
    if (g.termtype == 3) regis_mode();
    const std::string& sequence = g.plot_mode[static_cast<std::size_t>(level)];
    if (sequence.empty()) return;
    write_sequence(sequence, true);
    if (level == 0) generic_color(generic_colour.icode_save);
}

void generic_color(int colour) {
    const GenericTerminal& g = generic_terminal;
    if (g.numclr == 0) return;
    const int index = colour < g.initclr || colour > g.numclr ? g.numclr : colour;
    flush_plot();
    if (g.termtype == 3) regis_mode();
    write_sequence(g.colours[static_cast<std::size_t>(index)], false);
    generic_colour.icode_save = index;
}

void generic_video_off(bool off) {
    const std::string& sequence = off ? generic_terminal.video_off : generic_terminal.video_on;
    if (!sequence.empty()) write_sequence(sequence, true);
}

void generic_crosshair(float& x, float& y, char& key, float x0, float y0) {
    const MonitorRange& r = monitorrange;
    const int ix = start_coordinate(x0, r.xminm, r.xmaxm);
    const int iy = start_coordinate(y0, r.yminm, r.ymaxm);
    x = x0;
    y = y0;
    const bool picked = generic_terminal.termtype == 3 ? regis_cursor(x, y, key, ix, iy) : tek_cursor(x, y, key, ix, iy);
    end_wait();
    if (!picked) key = 'Q';
}
