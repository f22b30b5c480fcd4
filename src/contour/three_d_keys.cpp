// The 3DPLOT key loop (see three_d_keys.h): menu, keys, prompts, full-turn animations and
// the save for hardcopy. Menu, prompts and progress lines go to plot_output_unit only, so
// none of them reaches the journal.
#include "contour/three_d_keys.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/plot_units.h"
#include "platform/interrupt.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "interp/read_key.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"

namespace {

constexpr std::array<std::string_view, 9> menu_lines{
    "<  rotate left 1 angle increment   L  rotate left 360 degrees",
    ">  rotate right 1 angle increment  R  rotate right 360 degrees",
    "^  rotate up 1 angle increment     U  rotate up 360 degrees",
    "V  rotate down 1 angle increment   D  rotate down 360 degrees",
    "I  zoom in                         O  zoom out",
    "A  change angle increment          E  change eye to object distance",
    "H  axis number height              Z  symbol size",
    "S  save for hardcopy               M  display this menu",
    "Q  quit",
};

// One line on the terminal, after one blank.
void terminal_line(std::string_view text) {
    transparent_mode(0);
    (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text));
}

void write_menu() {
    for (const std::string_view line : menu_lines) terminal_line(line);
}

// Asks with text and the current value in format until a number or the end of the input
// comes (or the interrupt key abandons the answer); true when value took a new number.
template <class T>
bool ask(ThreeDInput& input, std::string_view text, std::string_view format, T& value) {
    for (;;) {
        transparent_mode(0);
        std::string shown;
        std::string error;
        (void)recio::format_to_text(format, {value}, 40, shown, error);
        (void)recio::write_no_advance(plot_output_unit.iouts, std::string(text) + shown + ") >> ");
        T answer = value;
        const recio::Read r = input.number(&answer);
        if (r == recio::Read::Ok) {
            value = answer;
            return true;
        }
        if (r == recio::Read::EndOfFile) return false;
    }
}

enum class Axis { vertical, horizontal };

void turn(ThreeDScene& s, Axis axis, double degrees) {
    if (axis == Axis::vertical) three_d_turn_vertical(s, degrees);
    else three_d_turn_horizontal(s, degrees);
}

void step(ThreeDScene& s, Axis axis, double sign) {
    turn(s, axis, sign * s.ainc);
    three_d_draw(s, true);
}

// Pictures back to back without a flush, one flush at the end; the interrupt key ends the
// turn at the picture it is in.
void full_turn(ThreeDScene& s, Axis axis, double sign) {
    const int steps = three_d_turn_steps(s.ainc);
    for (int k = 0; k < steps && ctrlc.ctrlc_called == 0; ++k) {
        turn(s, axis, sign * s.ainc);
        three_d_draw(s, false);
    }
    flush_plot();
}

void zoom(ThreeDScene& s, double factor) {
    s.ds *= factor;
    s.par = s.ds / s.s;
    three_d_draw(s, true);
}

// The current view on the hardcopy outputs that were on at the start (and an open kirn
// drawing); the screen keeps what it shows.
void save_for_hardcopy(ThreeDScene& s, const ThreeDOutputs& saved) {
    terminal_line(" Saving...");
    to_bit_or_not.well = saved.well;
    plotmonitor2.imonitor2 = saved.imonitor2;
    dwg_output("ON");
    plotmonitor.imonitor = 0;
    three_d_draw(s, true);
    plotmonitor.imonitor = saved.imonitor;
    to_bit_or_not.well = false;
    plotmonitor2.imonitor2 = 0;
    dwg_output("OFF");
    terminal_line(" Done...");
}

// Acts on one key; false for Q.
bool act(ThreeDScene& s, ThreeDInput& input, const ThreeDOutputs& saved, char key) {
    switch (key) {
        case '>': step(s, Axis::vertical, 1.0); break;
        case '<': step(s, Axis::vertical, -1.0); break;
        case 'R': case 'r': full_turn(s, Axis::vertical, 1.0); break;
        case 'L': case 'l': full_turn(s, Axis::vertical, -1.0); break;
        case 'V': case 'v': step(s, Axis::horizontal, 1.0); break;
        case '^': step(s, Axis::horizontal, -1.0); break;
        case 'D': case 'd': full_turn(s, Axis::horizontal, 1.0); break;
        case 'U': case 'u': full_turn(s, Axis::horizontal, -1.0); break;
        case 'I': case 'i': zoom(s, 1.05); break;
        case 'O': case 'o': zoom(s, 0.95); break;
        case 'A': case 'a': (void)ask(input, " angle increment (", "(F6.1)", s.ainc); break;
        case 'E': case 'e':
            if (ask(input, " distance from eye to object (", "(F7.2)", s.de)) three_d_start_view(s);
            break;
        case 'H': case 'h':
            if (ask(input, " axis number height (", "(F7.2)", s.h)) {
                three_d_label_offsets(s);
                three_d_draw(s, true);
            }
            break;
        case 'Z': case 'z':
            if (ask(input, " symbol size (", "(F7.2)", s.size)) three_d_draw(s, true);
            break;
        case 'M': case 'm': write_menu(); break;
        case 'S': case 's': save_for_hardcopy(s, saved); break;
        case 'Q': case 'q': return false;
        default: three_d_draw(s, true); break;
    }
    return true;
}

// Runs read, a wait for the user, with the interrupt flag clear, so that an interrupt that
// came before it (during an animation) does not end it; the flag is kept for the
// dispatcher all the same. True when the interrupt key was pressed during the wait.
template <class Read>
bool wait_keeping_interrupt(Read&& read) {
    const bool raised_before = interrupt_pending();
    ctrlc.ctrlc_called = 0;
    read();
    const bool raised_now = interrupt_pending();
    if (raised_before || raised_now) ctrlc.ctrlc_called = 1;
    return raised_now;
}

}  // namespace

std::optional<char> ThreeDTerminalInput::key() {
    for (;;) {
        // A key wait the interrupt key ends is told apart from the end of the input and
        // waited again: the key does not end the loop.
        char altkey = '\0';
        char c = '\0';
        const bool raised_now = wait_keeping_interrupt([&] { c = read_key("PURGE", " ", altkey, 0); });
        if (!read_key_ioctl.end_of_input) return c;
        if (!raised_now) return std::nullopt;
    }
}

recio::Read ThreeDTerminalInput::number(recio::InItem item) {
    std::string error;
    recio::Read r = recio::Read::Ok;
    // The interrupt key at the prompt abandons the answer: the value stays as it was.
    if (wait_keeping_interrupt([&] { r = recio::read_list(plot_input_unit.iins, {item}, error); }) &&
        r != recio::Read::Ok)
        return recio::Read::EndOfFile;
    // A failing standard input (not an answer that is no number) will not recover.
    if (r == recio::Read::Error && plot_input_unit.iins == recio::kStdin && std::ferror(stdin) != 0)
        return recio::Read::EndOfFile;
    return r;
}

int three_d_turn_steps(double ainc) {
    const double count = 360.0 / ainc;
    if (!std::isfinite(count) || count < 1.0) return 0;
    if (count >= three_d_max_turn_steps) return three_d_max_turn_steps;
    return saturated_int(count);
}

void three_d_start_view(ThreeDScene& s) {
    three_d_rebuild(s);
    three_d_draw(s, true);
    write_menu();
}

void three_d_key_loop(ThreeDScene& s, ThreeDInput& input, const ThreeDOutputs& saved) {
    for (;;) {
        const std::optional<char> key = input.key();
        if (!key || !act(s, input, saved, *key)) return;
    }
}
