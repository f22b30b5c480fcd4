// The cross-hair pick: converts the coordinates a command was given to plot units and
// reads the missing ones from the graphics cursor or, after K, from the keyboard; Q quits,
// X shows the position, / clears the text screen, any other key or a click accepts, and
// the picked point is marked on the page. Called by WINDOW, LEGEND, PIEGRAPH and FIGURE.
#include "draw/cross_hair.h"

#include "core/attributes.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "core/world_coords.h"
#include "devices/colour_level.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "draw/cursor_readout.h"
#include "interp/settings.h"
#include "interp/numconv.h"
#include "platform/interrupt.h"
#include "platform/list_directed.h"
#include "platform/recio.h"

#include <cctype>
#include <string>

namespace {

float given_to_plot(float value, int units, bool x_axis) {
    if (units == cross_hair_graph_units) {
        float xo = 0, yo = 0;
        if (x_axis) {
            if (vexel_convert(value, 0, xo, yo, 1) == 0) return xo;
        } else if (vexel_convert(0, value, xo, yo, 1) == 0) {
            return yo;
        }
        return value;
    }
    return caller_to_plot(value, units, x_axis);
}

void text_mode_both() {
    transparent_mode(0);
    transparent_mode2(0);
}

void say(std::string_view text) { (void)recio::write_list_text(recio::kStdout, text); }

std::string keyboard_prompt(int units) {
    switch (units) {
    case cross_hair_graph_units: return "Enter: x  y  (in graph units)";
    case cross_hair_window_percent: return "Enter: x  y  (in % of the current window)";
    case cross_hair_page_percent: return "Enter: x  y  (in % of the world)";
    default: return "Enter: x  y  (units= " + std::string(miscellaneous.units.view().substr(0, 2)) + ")";
    }
}

// Two numbers from the command input unit; false at the end of input and when the
// interrupt key abandons the answer. A line that cannot be read asks again.
bool keyboard_entry(int units, float& s1, float& s2) {
    const std::string prompt = keyboard_prompt(units);
    for (;;) {
        say(prompt);
        float a = 0, b = 0;
        std::string error;
        const recio::Read r = recio::read_list(plot_input_unit.iins, {&a, &b}, error);
        if (r == recio::Read::EndOfFile || interrupt_pending()) return false;
        if (r == recio::Read::Ok) {
            s1 = a;
            s2 = b;
            return true;
        }
    }
}

// A number's text in a field of 15 characters, left-justified.
std::string in_field(std::string text) {
    text.resize(15, ' ');
    return text;
}

void show_position(float s1, float s2) {
    say("X = " + in_field(real4_to_char(s1)));
    say("Y = " + in_field(real4_to_char(s2)));
}

int quit() {
    text_mode_both();
    xvst_alpha();
    return 1;
}

}  // namespace

int pd_cross_hair(std::string_view str1, std::string_view str2, std::string_view str3, bool xin, bool yin,
                  std::string& line, bool& first, float& xb, float& yb, float xbc, float ybc, int graph_units,
                  bool& xhair) {
    if (first) {
        first = false;
        take_cross_hair_snapshot();
        set_cursor_readout();
    }
    if (xin) xb = given_to_plot(xb, graph_units, true);
    if (yin) yb = given_to_plot(yb, graph_units, false);
    if (xin && yin) return 0;
    xhair = true;
    text_mode_both();
    say("Q = quit                 / = clear alphanumerics");
    say("K = keyboard entry       X = display coordinates");
    say(xin ? str3 : (yin ? str2 : str1));
    float s1 = 0, s2 = 0;
    for (;;) {
        float px = 0, py = 0;
        char key = '0';
        crosshair_r(px, py, key, xbc, ybc);
        s1 = plot_to_caller(px, graph_units, true);
        s2 = plot_to_caller(py, graph_units, false);
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        if (k == 'Q') return quit();
        if (k == '/') {
            text_mode_both();
            cltrans();
            continue;
        }
        if (k == 'X') {
            text_mode_both();
            show_position(s1, s2);
            continue;
        }
        if (k == 'K') {
            text_mode_both();
            xvst_alpha();
            if (!keyboard_entry(graph_units, s1, s2)) return quit();
        }
        break;
    }
    // Only the picked coordinates join the line: a given one is on it already, and a
    // replay must find the values in the order the command reads them.
    if (miscellaneous.stack) {
        if (!xin) line += " " + real4_to_char(s1);
        if (!yin) line += " " + real4_to_char(s2);
    }
    const float nx = caller_to_plot(s1, graph_units, true), ny = caller_to_plot(s2, graph_units, false);
    if (!xin) xb = nx;
    if (!yin) yb = ny;
    plot_x(xb, yb);
    flush_plot();
    text_mode_both();
    xvst_alpha();
    return 0;
}

void erase_cross_marker(float x, float y) {
    plot_data_level(1);
    plot_x(x, y);
    plot_data_level(0);
}
