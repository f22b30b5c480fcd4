// The LINE command: polylines from x and y vectors (with optional per-point pen codes, line
// types, colours and thicknesses) in graph units, percent of the current window or plot
// units, or built with the graphics cross-hair: pen up, preview, fix, change line type,
// colour and thickness, and hand the points back as vectors. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "devices/colour_level.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/kirn_drawing.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/cross_hair.h"
#include "draw/cursor_readout.h"
#include "draw/draw_commands.h"
#include "graph/attribute_guard.h"
#include "graph/page_services.h"
#include "graph/polyline.h"
#include "graph/world.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "LINE";
constexpr std::string_view xyout_routine = "LINE\\XYOUT";
constexpr int graph_units = 0, window_percent = 1, plot_units = 2;

// What survives from one LINE to the next: the last fixed point and where the cross-hair
// starts (plot units).
struct LineCarry {
    // The fixed point is where the next segment starts and where the marker stands. The start
    // point follows every answer from the cross-hair or keyboard, whether or not it drew anything.
    float fixed_x = 0, fixed_y = 0;
    float start_x = -100, start_y = -100;
};
// Session reads and changes this directly instead of keeping its own copy, so a new interactive
// run opens the cross-hair where the last one left it.
LineCarry carry;

void text_mode_both() {
    transparent_mode(0);
    transparent_mode2(0);
}

void say(std::string_view text) { (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text)); }

// A format that fails yields an empty string, so a menu or readout line loses the number but is
// still written.
std::string formatted(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string text, error;
    if (recio::format_to_text(format, items, 132, text, error) != 0) return "";
    return text;
}

// The units, switches and line state of one LINE command, and its rebuilt line.
struct Line {
    // These are starting values only: plot_line puts the settings in force into the line state,
    // and the qualifiers then change the units and switches.
    int units = window_percent;
    bool xyout = false, hv = false;
    int ltype = 1, colour = 1, thick = 1;
    // Grows as qualifiers and vector fields are accepted, and ends as the line written to the
    // stack file or stored with the output vectors.
    std::string echo = "LINE";
    CrossHairSnapshot box;
};

int truncated_attribute(std::string_view name) { return saturated_int(getnam(name)); }

// Only percentages are converted: with a window from 2 to 10, 25 percent gives 2 + 0.25 * 8 = 4.
// The limits come from the snapshot taken at the start of the command.
float to_plot(float s, int units, bool x_axis, const CrossHairSnapshot& b) {
    if (units != window_percent) return s;
    return x_axis ? b.xlwind + s / 100.0f * (b.xuwind - b.xlwind) : b.ylwind + s / 100.0f * (b.yuwind - b.ylwind);
}

// ---------------------------------------------------------------- vector mode

struct Column {
    std::int32_t at = 0;
    int n = 0;
    bool given = false;
    // Elements are counted from 1. The address is widened before the sum so that it cannot
    // overflow 32 bits, and a column not given answers with the fallback for each point.
    double value(int i, double fallback) const { return given ? r8d(std::int64_t{at} + i) : fallback; }
};

int fetch_column(int field, std::string_view what, Column& c, Line& l) {
    ParseInputLine& p = parseinputline;
    if (get_vector(p.strings[field], p.lenst[field], p.itype[field], routine, what, c.at, c.n) != 0) return 1;
    // Marked as given, and added to the echoed line, only once the fetch has succeeded.
    c.given = true;
    l.echo += ' ' + dispcmd::typed_field(field);
    return 0;
}

// Passes a value on only when it differs from the last one, so long runs of points with the same
// attributes do not set them again and again.
void set_if_changed(std::string_view name, int value, int& previous) {
    if (value == previous) return;
    previous = value;
    (void)setnam(name, static_cast<float>(value));
}

// Fetches x, y and up to four optional columns, cuts them all to the shortest, and then draws
// point by point along one of two paths: graph units through orvanda_vexel_r, the other units
// through plot_r and dline.
int vector_mode(Line& l) {
    Column x, y;
    if (fetch_column(1, "x vector", x, l) != 0 || fetch_column(2, "y vector", y, l) != 0) return 1;
    int n = x.n;
    if (y.n != n) {
        warning_message(routine, "x vector length not equal to y vector length, using minimum");
        n = std::min(n, y.n);
    }
    std::array<Column, 4> extra;
    static constexpr std::array<std::string_view, 4> what = {"ipen vector", "line type vector", "colour vector",
                                                              "line thickness vector"};
    static constexpr std::array<std::string_view, 4> mismatch = {
        "x vector length not equal to pen vector length, using minimum",
        "x vector length not equal to line type vector length, using minimum",
        "x vector length not equal to colour vector length, using minimum",
        "x vector length not equal to line thickness vector length, using minimum"};
    for (int k = 0; k < 4; ++k) {
        const int field = 3 + k;
        // The optional columns go by position, so the first absent field ends the list: a colour
        // vector can be given only after a pen and a line type vector.
        if (field >= parseinputline.nfld || parseinputline.itype[field] == 0) break;
        Column& c = extra[static_cast<std::size_t>(k)];
        if (fetch_column(field, what[static_cast<std::size_t>(k)], c, l) != 0) return 1;
        // Compared with the length reached so far, not with the original x length. With x and y of
        // 10, a pen vector of 8 warns and sets n to 8; a line type vector of 10 then warns as well
        // and n stays 8.
        if (c.n != n) {
            warning_message(routine, mismatch[static_cast<std::size_t>(k)]);
            n = std::min(n, c.n);
        }
    }
    // Written before the empty check, so a command with empty vectors is still logged.
    write_stack_line(l.echo);
    if (n < 1) return 0;
    // Without a pen vector the first point is a move and the rest are draws, which joins the
    // points into one line. The other three fall back to the attributes in force when the command
    // began.
    const auto pen = [&](int i) { return saturated_int(extra[0].value(i, i == 1 ? 3.0 : 2.0)); };
    const auto ltype = [&](int i) { return saturated_int(extra[1].value(i, l.ltype)); };
    const auto colour = [&](int i) { return saturated_int(extra[2].value(i, l.colour)); };
    const auto thick = [&](int i) { return saturated_int(extra[3].value(i, l.thick)); };
    // The first point's attributes are set before the loop, which is why the loop looks for
    // changes only from the second point on.
    int c_prev = colour(1), t_prev = thick(1), l_prev = ltype(1);
    (void)setnam("COLOUR", static_cast<float>(c_prev));
    (void)setnam("LINTHK", static_cast<float>(t_prev));
    if (l.units == graph_units) {
        (void)setnam("LINTYP", static_cast<float>(l_prev));
        vexel_r_first.first = true;
        PolygonBuffer polygon;
        for (int i = 1; i <= n; ++i) {
            if (i > 1) {
                set_if_changed("COLOUR", colour(i), c_prev);
                set_if_changed("LINTHK", thick(i), t_prev);
                set_if_changed("LINTYP", ltype(i), l_prev);
            }
            double xv = r8d(std::int64_t{x.at} + i), yv = r8d(std::int64_t{y.at} + i);
            (void)orvanda_vexel_r(xv, yv, pen(i), polygon, false);
        }
        vexel_r_first.first = false;
    } else {
        for (int i = 1; i <= n; ++i) {
            if (i > 1) {
                set_if_changed("COLOUR", colour(i), c_prev);
                set_if_changed("LINTHK", thick(i), t_prev);
            }
            const float px = to_plot(static_cast<float>(r8d(std::int64_t{x.at} + i)), l.units, true, l.box);
            const float py = to_plot(static_cast<float>(r8d(std::int64_t{y.at} + i)), l.units, false, l.box);
            // A point that is not finite is passed over together with its pen code, so a move
            // asked for there does not happen. Its colour and thickness have already been applied.
            if (!std::isfinite(px) || !std::isfinite(py)) continue;
            const int code = pen(i);
            // Here codes other than 2 and 3 draw nothing and do not move the pen; on the graph
            // units path every code is handed on as it is.
            if (code == 2) dline(px, py, ltype(i), 2);
            else if (code == 3) plot_r(px, py, 3);
        }
    }
    flush_plot();
    return 0;
}

// ---------------------------------------------------------------- interactive mode

std::string i_format(int width, int value) { return formatted("(I" + std::to_string(width) + ")", {value}); }

// Begins with its own blank, so it is written directly and not through say, which would add a
// second one.
std::string state_line(const Line& l) {
    return " line type <" + i_format(2, l.ltype) + ">  colour <" + i_format(2, l.colour) + ">  linethickness <" +
           i_format(3, l.thick) + ">";
}

void write_menu(const Line& l, bool with_state) {
    text_mode_both();
    say("CONTROL CODES");
    say("U = Pen Up   (start segment)");
    say("T = Pen Down (draw temporary segment)");
    say("D = Pen Down (draw permanent segment)");
    say("Q = Quit");
    say("L = Choose line type <" + i_format(2, l.ltype) + ">");
    say("H = Choose linethickness <" + i_format(3, l.thick) + ">");
    say("C = Choose colour <" + i_format(2, l.colour) + ">");
    say("X = Toggle display of coordinates");
    say("M = Display this menu");
    say("/ = Clear alpha-numeric screen");
    say("K = Keyboard input");
    if (with_state) (void)recio::write_record(plot_output_unit.iouts, state_line(l));
}

// The six lists of recorded points: x, y, pen code, line type, colour, thickness.
using Records = std::array<std::vector<double>, 6>;

// One interactive run.
struct Session {
    // Held by reference, so a line type, colour or thickness chosen from the menu applies to the
    // next segment and shows in the next state line.
    Line& l;
    const OutputSwitches& switches;
    // 0 before the first point, 1 with a temporary segment on the screen, 2 after a permanent
    // segment, 3 after a pen up with the marker showing. Each action reads it to know what must be
    // erased before it draws.
    int state = 0;
    // The end and line type of the temporary segment as it was drawn. They are kept apart from the
    // current choices because L may change the line type before the segment is erased.
    float temp_x = 0, temp_y = 0;
    int temp_type = 1;
    bool display = false;
    Records records;

    // Markers and temporary segments go to the screen alone; outputs_on brings back the switches
    // as the command found them, so that permanent segments reach the other outputs too.
    void outputs_off() const { switches.screen_only(); }
    void outputs_on() const {
        to_bit_or_not.well = switches.bitmap();
        plotmonitor2.imonitor2 = switches.monitor2();
        cdwg.dwgon = switches.recording();
    }
    void record(float x, float y, int pen) {
        // Points are gathered only when they are to be handed back as vectors. Each call adds one
        // value to all six lists, so their lengths stay equal, as store_outputs expects when it
        // takes the length from the first.
        if (!l.xyout) return;
        float sx = 0, sy = 0;
        convert(x, y, sx, sy);
        const std::array<double, 6> row = {sx, sy, double(pen), double(l.ltype), double(l.colour), double(l.thick)};
        for (std::size_t k = 0; k < 6; ++k) records[k].push_back(row[k]);
    }
    // The way back from plot units to the units of the command, used for the readout and the
    // recorded points. For percentages it undoes to_plot: in a window from 2 to 10, 4 comes back
    // as 25.
    void convert(float x, float y, float& xo, float& yo) const {
        if (l.units == graph_units) {
            world_to_vexel(x, y, xo, yo);
        } else if (l.units == window_percent) {
            xo = (x - l.box.xlwind) / (l.box.xuwind - l.box.xlwind) * 100.0f;
            yo = (y - l.box.ylwind) / (l.box.yuwind - l.box.ylwind) * 100.0f;
        } else {
            xo = x;
            yo = y;
        }
    }
    void show(float x, float y, float from_x, float from_y) const {
        if (!display) return;
        float xo = 0, yo = 0;
        convert(x, y, xo, yo);
        // The distance is measured in plot units whatever units the coordinates are shown in,
        // which is why its heading says cm or in even for percentages and graph units.
        const double distance = std::hypot(double{x} - from_x, double{y} - from_y);
        const bool cm = miscellaneous.units.view().substr(0, 2) == "CM";
        text_mode_both();
        say(l.units == graph_units ? "   graph units"
            : l.units == window_percent ? "   window percentages"
            : cm ? "   centimeters" : "   inches");
        say(cm ? "     X            Y            DISTANCE (cm)" : "     X            Y            DISTANCE (in)");
        say("   " + formatted("(3(1PE11.4,2X))", {double{xo}, double{yo}, distance}));
    }
    // Erasing is drawing the same marker again at level 1; level 0 is put back at once because the
    // callers go on to draw visibly.
    void erase_marker() const {
        plot_data_level(1);
        plot_x(carry.fixed_x, carry.fixed_y);
        plot_data_level(0);
    }
    // Must run before the fixed point or the temp_ fields change, since the segment disappears
    // only if the same line is drawn again with the same line type.
    void erase_temporary() const {
        plot_data_level(1);
        plot_r(carry.fixed_x, carry.fixed_y, 3);
        dline(temp_x, temp_y, temp_type, 1);
        plot_data_level(0);
    }
    void constrain(float& x, float& y) const {
        if (!l.hv) return;
        // The larger displacement from the fixed point wins: 5 across and 2 up gives a horizontal
        // segment. Equal displacements also give a horizontal one.
        if (std::fabs(x - carry.fixed_x) >= std::fabs(y - carry.fixed_y)) y = carry.fixed_y;
        else x = carry.fixed_x;
    }
    void pen_up(float x, float y) {
        // The old fixed point is saved before it is overwritten, so that show can give the
        // distance from it to the new one.
        const float fx = carry.fixed_x, fy = carry.fixed_y;
        outputs_off();
        // State 2 needs no erasing here, because permanent has already taken the marker away and
        // what it drew is meant to stay.
        if (state == 3 || state == 1) {
            erase_marker();
            if (state == 1) erase_temporary();
        }
        plot_data_level(0);
        (void)setnam("COLOUR", static_cast<float>(l.colour));
        plot_x(x, y);
        carry.fixed_x = x;
        carry.fixed_y = y;
        plot_r(x, y, 3);
        state = 3;
        show(x, y, fx, fy);
        record(x, y, 3);
    }
    void temporary(float x, float y) {
        float fx = carry.fixed_x, fy = carry.fixed_y;
        // With no point fixed yet in this run, the cross-hair position becomes the fixed point.
        // The segment that follows then has no length, and the next T stretches it.
        if (state == 0) {
            outputs_off();
            plot_x(x, y);
            carry.fixed_x = x;
            carry.fixed_y = y;
            plot_r(x, y, 3);
            state = 3;
            show(x, y, fx, fy);
            fx = x;
            fy = y;
        } else if (state == 1) {
            outputs_off();
            erase_temporary();
        }
        // Changes only this method's copies. The cross-hair start saved by the main loop stays at
        // the place really pointed to.
        constrain(x, y);
        outputs_off();
        plot_r(carry.fixed_x, carry.fixed_y, 3);
        dline(x, y, l.ltype, 1);
        temp_x = x;
        temp_y = y;
        temp_type = l.ltype;
        flush_plot();
        state = 1;
        show(x, y, fx, fy);
    }
    void permanent(float x, float y) {
        // A first D acts as a pen up and a draw at the same place, so with XYOUT it records that
        // point twice, with pen codes 3 and 2. The fixed point is read after this call because
        // pen_up moves it.
        if (state == 0) pen_up(x, y);
        const float fx = carry.fixed_x, fy = carry.fixed_y;
        if (state == 1 || state == 3) {
            // The order matters: temporary marks are wiped while only the screen is on, and the
            // other outputs come back afterwards. Otherwise the erasing strokes would be sent to
            // those outputs too.
            outputs_off();
            if (state == 1) erase_temporary();
            erase_marker();
            outputs_on();
            plot_data_level(0);
            (void)setnam("COLOUR", static_cast<float>(l.colour));
        }
        constrain(x, y);
        outputs_on();
        plot_r(carry.fixed_x, carry.fixed_y, 3);
        dline(x, y, l.ltype, 1);
        // The end of this segment becomes the start of the next, so repeated D keys draw a
        // connected line.
        carry.fixed_x = x;
        carry.fixed_y = y;
        flush_plot();
        state = 2;
        show(x, y, fx, fy);
        record(x, y, 2);
    }
    // Removes only what was provisional, the marker and an open temporary segment. In states 0 and
    // 2 there is nothing of the kind left.
    void quit() const {
        if (state == 3 || state == 1) {
            outputs_off();
            erase_marker();
            if (state == 1) erase_temporary();
            flush_plot();
        }
    }
};

// Asks for a new value of what; false at the end of input and when the interrupt key
// abandons the answer. range_high 0: no range check.
bool choose(Session& s, std::string_view valid, std::string_view what, int& value, int low, int high) {
    for (;;) {
        text_mode_both();
        xvst_alpha();
        if (!valid.empty()) say(valid);
        (void)recio::write_no_advance(plot_output_unit.iouts,
                                      " Enter " + std::string(what) + " <" + i_format(2, value) + ">, New value >> ");
        int answer = 0;
        std::string error;
        const recio::Read r = recio::read_list(plot_input_unit.iins, {&answer}, error);
        // The value is still the old one here, and false tells the caller not to pass it to the
        // settings.
        if (r == recio::Read::EndOfFile || interrupt_pending()) return false;
        if (r != recio::Read::Ok) continue;
        if (high > 0 && (answer < low || answer > high)) continue;
        value = answer;
        break;
    }
    // The screen is cleared and the state line written after the assignment, so the line already
    // shows the new value.
    cltrans();
    say("M =Display menu   Q =Quit");
    (void)recio::write_record(plot_output_unit.iouts, state_line(s.l));
    return true;
}

enum class Entry { Point, Back, Fail };

// K: a point and a control code typed at the terminal. The command's own parsed line is
// kept, since the output names are read from it at the end.
Entry keyboard_entry(float& x, float& y, char& key) {
    for (;;) {
        say("Enter:  x  y  ControlCode (2=down, 3=up)         null line ends");
        std::string text;
        const recio::Read r = recio::read_record(plot_input_unit.iins, text);
        if (r == recio::Read::EndOfFile || interrupt_pending()) return Entry::Back;
        if (r != recio::Read::Ok) continue;
        // Parsing writes into the same global block that holds the command's fields. The result is
        // copied out and the command's block put back before the status is even looked at, so
        // every way out leaves the command line intact.
        const ParseInputLine saved = parseinputline;
        parseinputline.nfld = 3;
        parseinputline.nfld_start = 0;
        const int status = parse_input_line(text);
        const ParseInputLine typed = parseinputline;
        parseinputline = saved;
        if (status != 0) return Entry::Fail;
        if (typed.nfld == 0) return Entry::Back;
        if (typed.nfld < 3 || typed.itype[0] != 1 || typed.itype[1] != 1) continue;
        // The numbers are used as plot units, like a cross-hair position, whatever units the
        // command has.
        x = static_cast<float>(typed.reals[0]);
        y = static_cast<float>(typed.reals[1]);
        // The numbers 2 and 3 stand for the keys D and U; a word gives its first letter, so 5 7 T
        // asks for a temporary segment at (5, 7). Other input is asked for again.
        if (typed.itype[2] == 1 && typed.reals[2] == 2.0) key = 'D';
        else if (typed.itype[2] == 1 && typed.reals[2] == 3.0) key = 'U';
        else if (typed.itype[2] == 2 && typed.lenst[2] > 0) key = typed.strings[2].view()[0];
        else continue;
        return Entry::Point;
    }
}

int store_outputs(const Session& s) {
    const ParseInputLine& p = parseinputline;
    std::string echo = s.l.echo;
    struct Target {
        std::string name;
        int ngroups = 0;
        IndexSpec spec1, spec2, spec3;
    };
    // Field 0 is the command, so up to six names are read, matched in order to the six lists: with
    // nfld at 4 the names take x, y and the pen codes.
    const int names = std::min(p.nfld, 7) - 1;
    static constexpr std::array<std::string_view, 2> missing = {"no output x-coordinate vector",
                                                                "no output y-coordinate vector"};
    std::vector<Target> targets;
    // Runs at least twice, so that a missing x or y name is reported; the four others may be left
    // out. All names are checked before anything is stored, so a bad one at the end does not leave
    // the earlier vectors changed.
    for (int k = 0; k < std::max(names, 2); ++k) {
        const int field = k + 1;
        if (k < 2 && (field >= p.nfld || p.itype[field] != 2)) {
            error_message(xyout_routine, missing[static_cast<std::size_t>(k)]);
            return 1;
        }
        Target t;
        int index = 0, ier = 0;
        get_output_variable(dispcmd::typed_field(field), index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
        if (ier != 0) {
            get_variable_error(routine, ier);
            return 1;
        }
        // Copied at once, because the name lies in a shared block that the next
        // get_output_variable call uses again. The length is held to 0..32 before it is used.
        t.name = std::string(getvariableerror.nameg.view().substr(
            0, static_cast<std::size_t>(std::clamp(getvariableerror.lng, 0, 32))));
        echo += ' ' + dispcmd::typed_field(field);
        targets.push_back(t);
    }
    const std::int32_t n = saturated_narrow<std::int32_t>(s.records[0].size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        std::int32_t at = 0;
        // Asks for at least one element so that a run without points still has an address to pass
        // on; the vector is stored with its true length n, which may be 0.
        if (get_temp_space(at, std::max<std::int32_t>(n, 1), 8) != 0) {
            error_message(routine, "allocating dynamic array space");
            return 1;
        }
        std::copy(s.records[k].begin(), s.records[k].end(), r8_ptr(at));
        const Target& t = targets[k];
        if (put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, kind_vector, 0.0, at, n, 0, 0, echo,
                         routine) != 0)
            return 1;
    }
    return 0;
}

int interactive_mode(Line& l, const OutputSwitches& switches) {
    // Batch mode is answered with a warning and success, so the status does not report a failure;
    // a screen without a cursor is an error.
    if (miscellaneous.batch_mode) {
        warning_message(routine, "cannot interactively draw lines in batch mode");
        return 0;
    }
    if (!screen_has_cursor()) {
        error_message(routine, "the screen device has no graphics cursor");
        return 1;
    }
    write_stack_line(l.echo);
    if (plotmonitor.imonitor == 18) {
        cross_hair_snapshot = l.box;
        set_cursor_readout();
    }
    // Filled by position, so a field added to or moved within Session must be matched here.
    Session s{l, switches, 0, 0, 0, 1, false, {}};
    write_menu(l, true);
    for (;;) {
        float x = 0, y = 0;
        char key = ' ';
        crosshair_r(x, y, key, carry.start_x, carry.start_y);
        // The cast matters because toupper accepts only values of unsigned char (or EOF), and char
        // may be negative.
        key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        if (key == 'K') {
            text_mode_both();
            xvst_alpha();
            // Replaces the point and the key, which then go through the same switch as a
            // cross-hair answer. A null line returns to the cross-hair with its start point
            // unchanged; a typed K matches no case below and does nothing.
            const Entry e = keyboard_entry(x, y, key);
            if (e == Entry::Fail) return 1;
            if (e == Entry::Back) continue;
            key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        }
        carry.start_x = x;
        carry.start_y = y;
        switch (key) {
        case 'U': s.pen_up(x, y); break;
        case 'T':
        case ' ': s.temporary(x, y); break;
        case 'D': s.permanent(x, y); break;
        case 'Q':
            s.quit();
            return l.xyout ? store_outputs(s) : 0;
        // The line type is not passed to the settings as colour and thickness are: the session
        // hands l.ltype to dline with every segment.
        case 'L': (void)choose(s, "Valid line types: 01, 02, ..., 10", "line type", l.ltype, 1, 10); break;
        case 'C':
            if (choose(s, "Valid colour numbers: 1, 2, ..., 8", "colour number", l.colour, 1, 8))
                (void)setnam("COLOUR", static_cast<float>(l.colour));
            break;
        case 'H':
            if (choose(s, "", "line thickness", l.thick, 0, 0)) (void)setnam("LINTHK", static_cast<float>(l.thick));
            break;
        case 'X':
            s.display = !s.display;
            // Shows the current position at once when the display has just been switched on; when
            // it was switched off, show returns without writing.
            s.show(x, y, carry.fixed_x, carry.fixed_y);
            break;
        case 'M': write_menu(l, false); break;
        case '/':
            text_mode_both();
            cltrans();
            break;
        default: break;
        }
    }
}

// The order is tied to the case numbers in read_qualifiers, which switches on the index of the
// match, so a name may not be inserted or moved without renumbering the cases there.
constexpr std::array<std::string_view, 6> line_qualifiers{"GRAPH", "PERCENT", "WORLD", "XYOUT", "NOXYOUT", "HV"};
const QualifierRegistration line_qualifiers_registered{"LINE", line_qualifiers};

int read_qualifiers(Line& l) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const int k = dispcmd::match_keyword(q.bare, line_qualifiers);
        if (k < 0) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        const bool on = !q.negated;
        switch (k) {
        // A negated GRAPH or WORLD falls back to percent, a negated PERCENT to plot units. Each
        // unit qualifier overwrites the one before, so the last one typed decides.
        case 0: l.units = on ? graph_units : window_percent; break;
        case 1: l.units = on ? window_percent : plot_units; break;
        case 2: l.units = on ? plot_units : window_percent; break;
        case 3: l.xyout = on; break;
        case 4: l.xyout = !on; break;
        default: l.hv = on; break;
        }
        // Reached only by known qualifiers; one that drew the warning is left out of the echoed
        // line.
        l.echo += '\\' + q.typed;
    }
    return 0;
}

}  // namespace

int plot_line() {
    worldtovexel.first = true;
    AttributeGuard guard({"LINTYP", "LINTHK", "MASK"});
    guard.restore_colour();
    // Built before either mode can turn an output off, since it must hold the switches as they
    // were found. It is destroyed before the guard, in reverse order of declaration.
    const OutputSwitches switches;
    Line l;
    l.ltype = truncated_attribute("LINTYP");
    l.thick = truncated_attribute("LINTHK");
    l.colour = saturated_int(miscellaneous.colour);
    take_cross_hair_snapshot();
    // The command works from its own copy of the window limits, so points converted early and late
    // in a long session use the same window.
    l.box = cross_hair_snapshot;
    (void)read_qualifiers(l);
    // With XYOUT the fields name the vectors to be written, not read, so the command is
    // interactive even though fields are present. Without it, a missing or empty first field means
    // there is no x vector to draw.
    const bool interactive = parseinputline.nfld < 2 || parseinputline.itype[1] == 0 || l.xyout;
    const int status = interactive ? interactive_mode(l, switches) : vector_mode(l);
    // Finish: COLOUR from the settings block, LINTYP and LINTHK as they were (the guard),
    // the drawing level, the outputs as found (the switches), the keyboard to the terminal.
    plot_data_level(0);
    xvst_alpha();
    return status;
}
