// The terminals' graphics cursor: each type gets its request record, then the key and the
// report are read byte by byte through read_key in raw mode (or from the input lines when
// the input is not a terminal) and decoded into a device point. Called by crosshair_r.
#include "devices/terminal_cursor.h"

#include "devices/family_common.h"
#include "devices/plot_devices.h"
#include "devices/seiko.h"
#include "devices/tek_address.h"
#include "devices/terminal_buffer.h"
#include "interp/pause.h"
#include "interp/read_key.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char ctl_sub = 26, ctl_cr = 13;
constexpr std::size_t regis_report_limit = 11;

// Writes one request record on monitor 1's unit.
void request(std::string_view bytes, bool newline, char first_column = ' ') {
    write_slot_record(monitor_slot(1), bytes, newline, first_column);
}

// One key or report byte. The requests written so far are flushed first, so the terminal
// has them before the wait. False when the read failed.
bool next_key(std::string_view options, char& c) {
    (void)recio::flush_unit(recio::kStdout);
    if (plotmonitor.ioutm != recio::kStdout) (void)recio::flush_unit(plotmonitor.ioutm);
    char alt = 0;
    c = read_key(options, "", alt, 0);
    return !read_key_ioctl.end_of_input;
}

void restore_modes() {
    char alt = 0;
    (void)read_key("RESET", "", alt, 0);
}

int to_int(float v) { return saturated_int(v); }

// The Return key: a carriage return, or the line feed a terminal that maps them gives.
bool is_return(char c) { return c == ctl_cr || c == '\n'; }

// ---- Tektronix-style terminals: 1 VT640, 2 TK4010, 6 CIT467, 7 TK4107, 9 PT100G

const std::string arm_tail{ctl_esc, '/', 'f', ctl_esc, ctl_sub};
const std::string tk4107_prefix{ctl_esc, '%', '!', '0'};

void tek_outside_request(int code) {
    const std::string rearm{ctl_gs, ctl_esc, ctl_sub};
    request(code == 7 ? tk4107_prefix + rearm : rearm, false);
}

void tek_inside_request(int code, int ix0, int iy0) {
    switch (code) {
    case 1:
    case 9:
        // Sixty NULs lead the record; the first stands in its first column.
        request(std::string(59, '\0') + ctl_gs + tek_short_address(ix0 * 1024 / 640, iy0 * 780 / 480) + arm_tail,
                false, '\0');
        return;
    case 6:
        request(ctl_gs +
                    tek_short_address(to_int(static_cast<float>(ix0) * 1023.77f / 571.0f),
                                      to_int(static_cast<float>(iy0) * 785.87f / 479.0f)) +
                    arm_tail,
                false);
        return;
    case 7:
        request(tk4107_prefix + ctl_gs +
                    tek_short_address(to_int(static_cast<float>(ix0) * 1023.8f / 639.0f + 0.12707356f),
                                      to_int(static_cast<float>(iy0) * 782.515f / 479.0f + 0.12794322f)) +
                    arm_tail,
                false);
        return;
    default:
        request(ctl_gs + tek_short_address(ix0, iy0) + arm_tail, false);
        return;
    }
}

void tek_device_point(int code, int x, int y, int& ix, int& iy) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    switch (code) {
    case 1:
    case 9:
        ix = to_int(fx * 640.0f / 1024.0f + 0.6f);
        iy = to_int(fy * 480.0f / 780.0f + 0.6f);
        return;
    case 6:
        ix = to_int(fx * 571.0f / 1023.77f + 0.6f);
        iy = to_int(fy * 479.0f / 786.11f + 0.6f);
        return;
    case 7:
        ix = to_int(fx * 0.6241453f + 0.65f);
        iy = to_int(fy * 0.6115934f + 0.92f);
        return;
    default:
        ix = x;
        iy = y;
        return;
    }
}

bool tek_cursor(int code, bool inside, int ix0, int iy0, int& ix, int& iy, char& key) {
    if (inside) tek_inside_request(code, ix0, iy0);
    else tek_outside_request(code);
    const std::string_view first = "NOESC FAST LC2UC PURGE";
    if (!next_key(first, key)) return false;
    // A Return or ESC instead of a key rings the bell and arms the cursor again.
    while (is_return(key) || key == ctl_esc) {
        ring_bell(1);
        tek_outside_request(code);
        if (!next_key(first, key)) return false;
    }
    std::array<char, 5> report{};
    for (std::size_t i = 0; i < report.size(); ++i)
        if (!next_key(i + 1 < report.size() ? "NOESC FAST" : "FAST ", report[i])) return false;
    restore_modes();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(report[i]); };
    tek_device_point(code, tek_report_coordinate(byte(0), byte(1)), tek_report_coordinate(byte(2), byte(3)), ix, iy);
    if (code == 7) request(std::string{ctl_esc, 'I', 'D', '0'}, false);
    return true;
}

// ---- VT241 (ReGIS)

std::string three_digits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", v);
    return text;
}

bool regis_cursor(bool inside, int ix0, int iy0, int& ix, int& iy, char& key) {
    regis_mode();
    if (inside) {
        request("P[" + three_digits(ix0) + "," + three_digits(std::abs(iy0 - 479)) + "]R(P(I))", true);
    } else {
        request("R(P(I))", true);
    }
    bool read = next_key("NOESC FAST LC2UC", key);
    // The whole report is read up to its carriage return, but more than eleven characters
    // before it cannot be a position.
    std::string report;
    bool too_long = false;
    for (char c = 0; read && !is_return(c);) {
        read = next_key("NOESC FAST", c);
        if (!read || is_return(c)) continue;
        if (report.size() == regis_report_limit) too_long = true;
        else report.push_back(c);
    }
    restore_modes();
    request(std::string{ctl_esc, '\\'}, true);
    int x = 0, y = 0;
    if (!read || too_long || !regis_report_point(report, x, y)) return false;
    ix = x;
    iy = std::abs(479 - y);
    return true;
}

// ---- SEIKO

bool seiko_cursor(bool inside, int ix0, int iy0, int& ix, int& iy, char& key) {
    if (inside) {
        std::string record{ctl_esc, 'K', ' ', ctl_esc, 'c', 'B'};
        for (const int c : {ix0, iy0})
            for (const int b : seiko_coordinate_bytes(c)) record.push_back(static_cast<char>(b));
        record += std::string{' ', ctl_esc};
        request(record, true);
    }
    request(std::string{ctl_esc, 'K', ' ', ctl_esc, 'r', 'A', '!'}, true);
    // Three bytes the terminal sends first, x and y three each, two key digits, terminator.
    std::array<char, 12> report{};
    for (std::size_t i = 0; i < report.size(); ++i) {
        const std::string_view options = i == 0 ? "NOESC FAST PURGE" : i + 1 < report.size() ? "NOESC FAST" : "FAST ";
        if (!next_key(options, report[i])) return false;
    }
    restore_modes();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(report[i]); };
    if (!seiko_report_key(report[9], report[10], key)) return false;
    ix = seiko_coordinate_value(byte(3), byte(4), byte(5));
    iy = seiko_coordinate_value(byte(6), byte(7), byte(8));
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decimal digits from text[from] up to (not including) the stop character; false when
// there are none, or anything else comes first.
bool digits_until(std::string_view text, std::size_t& at, char stop, int& value) {
    constexpr std::size_t max_digits = 6;
    value = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (at - start < max_digits) value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == start || at - start > max_digits || at >= text.size() || text[at] != stop) return false;
    ++at;
    return true;
}

}  // namespace

int tek_report_coordinate(int high, int low) { return std::clamp((high - 32) * 32 + (low - 32), 0, 1023); }

bool regis_report_point(std::string_view report, int& x, int& y) {
    if (!report.empty() && report.back() == ctl_cr) report.remove_suffix(1);
    const std::size_t open = report.rfind('[');
    if (open == std::string_view::npos) return false;
    std::size_t at = open + 1;
    if (!digits_until(report, at, ',', x) || !digits_until(report, at, ']', y)) return false;
    return at == report.size();
}

bool seiko_report_key(char high, char low, char& key) {
    const int h = hex_digit(high), l = hex_digit(low);
    if (h < 0 || l < 0) return false;
    key = static_cast<char>(h * 16 + l);
    return true;
}

bool terminal_crosshair(int code, bool inside, int ix0, int iy0, int& ix, int& iy, char& key) {
    bool ok = false;
    switch (code) {
    case 8: ok = regis_cursor(inside, ix0, iy0, ix, iy, key); break;
    case 12: ok = seiko_cursor(inside, ix0, iy0, ix, iy, key); break;
    default: ok = tek_cursor(code, inside, ix0, iy0, ix, iy, key); break;
    }
    if (ok) return true;
    // The failed read left the terminal raw; a made-up point is never returned.
    restore_modes();
    ix = iy = 0;
    key = 'Q';
    return false;
}
