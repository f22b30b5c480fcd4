// The WINDOW command: lists the window table, selects or defines one window, or tiles the
// page with a grid of windows. Called by the dispatcher through graph_commands.h.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "draw/cross_hair.h"
#include "graph/graph_commands.h"
#include "graph/legend.h"
#include "graph/page_services.h"
#include "graph/windows.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/question.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/number_spelling.h"

using namespace dispcmd;

namespace {

// Turns one command line into a listing, a selection, a single definition or a grid of windows.
// window() reads the qualifiers, then lets the empty or filled fields decide which of these runs.
// Both ways of defining end in store_window, which fills the shared window table and resets the
// window's legend; set_window must follow, because it copies the current window's corners from
// that table into the graph attributes. The echo string grows as fields are read and is recorded
// only when the command has run to its end.
constexpr std::string_view routine = "WINDOW";

// One value in the F6.2 edit: six characters, asterisks when it does not fit.
std::string f6_2(float value) {
    // 999.99 fills the six characters exactly; 1000.00 and -100.00 need seven and come out as
    // asterisks.
    std::string s = format_number("%6.2f", static_cast<double>(value));
    if (s.size() > 6) s = "******";
    return s;
}

void list_window(int i, std::string_view unit_name) {
    const OrvandaWindow& w = orvanda_window;
    const auto k = static_cast<std::size_t>(i);
    char num[32];
    // The number takes 2 + 3 + 4 = 9 characters, the width of the blank start of the second line,
    // so the plot-unit corners stand right below the percentages. Change both together.
    std::snprintf(num, sizeof num, "  %3d    ", i);
    std::string a = num;
    for (float v : {w.xl[k], w.yl[k], w.xu[k], w.yu[k]}) a += "  " + f6_2(v);
    rite(a + " percentages");
    std::string b(9, ' ');
    for (float v : {w.xlw[k], w.ylw[k], w.xuw[k], w.yuw[k]}) b += "  " + f6_2(v);
    rite(b + std::string(unit_name));
}

void list_header() { rite("Window #   xlo     ylo     xup     yup"); }

// Puts the legend of window n back to its defaults. store_window calls it, so redefining a window
// drops its legend settings, while merely selecting one keeps them.
void reset_legend(int n) {
    GraphLegend& g = graph_legend;
    const auto k = static_cast<std::size_t>(n);
    g.legend_on[k] = false;
    g.legend_label_auto[k] = true;
    g.legend_blanking[k] = false;
    g.frame_given[k] = false;
    g.legend_frame_on[k] = true;
    g.legend_numsym[k] = 1;
    g.legend_units[k] = 1;
    g.legend_title[k] = FixedText<255>{};
    g.legend_title_len[k] = 0;
    g.legend_title_height[k] = 3.0f;
    g.legend_entries[k] = 0;
    g.hitmin[k] = 0.0f;
    g.xleglo[k] = 55.0f;
    g.xlegup[k] = 78.0f;
    g.yleglo[k] = 22.5f;
    g.ylegup[k] = 45.0f;
}

// Writes window n into the table without making it current. The percent corners are the lasting
// ones: reset_windows derives the plot-unit corners from them again when the page changes. n is
// not checked here; the callers have already limited it to 0..max_window.
void store_window(int n, float xl, float yl, float xu, float yu) {
    OrvandaWindow& w = orvanda_window;
    const auto k = static_cast<std::size_t>(n);
    w.xl[k] = xl;
    w.yl[k] = yl;
    w.xu[k] = xu;
    w.yu[k] = yu;
    w.xlw[k] = window_percent_to_plot(xl, true);
    w.xuw[k] = window_percent_to_plot(xu, true);
    w.ylw[k] = window_percent_to_plot(yl, false);
    w.yuw[k] = window_percent_to_plot(yu, false);
    // An entry counts as defined when it holds its own number. nummax only grows here, since the
    // searches through the table stop at it.
    w.nums[k] = n;
    if (n > w.nummax) w.nummax = n;
    reset_legend(n);
}

void too_many() { error_message(routine, "maximum number of windows = " + integer_to_char(max_window)); }

// A count or window number from a field, truncated toward zero; 1 after the message.
int fetch_count(int field, std::string_view what, std::string_view name, std::string& echo, long long& out) {
    double v = 0.0;
    if (fetch_scalar(field, routine, what, v) != 0) return 1;
    // Tested before truncation, so -0.5 is refused instead of passing as window 0.
    if (v < 0.0) {
        error_message(routine, std::string(name) + " < 0");
        return 1;
    }
    std::int64_t n = 0;
    if (checked_int64(v, n) != 0) n = INT64_MAX;  // far beyond any window number
    // Only the plain window number may be zero, as window 0 can be selected. A count of 0.7
    // truncates to 0 and is refused, which also keeps tile from dividing by zero.
    if (n == 0 && std::string_view(name) != "window number") {
        error_message(routine, std::string(name) + " = 0");
        return 1;
    }
    out = n;
    // The echo gets the value as it was read, not the truncated one.
    echo += " " + real8_to_char(v);
    return 0;
}

// Divides the page into nx by ny equal windows numbered from start, row by row from the top left.
// Here fields 1 to 3 hold the two counts and the first number, unlike in a single definition,
// where field 1 is the window number.
int tile(bool messages, std::string& echo) {
    long long nx = 0, ny = 0, start = 1;
    if (fetch_count(1, "number of windows horizontally", "# of windows horizontally", echo, nx) != 0) return 1;
    if (fetch_count(2, "number of windows vertically", "# of windows vertically", echo, ny) != 0) return 1;
    if (field_type(3) != field_empty &&
        fetch_count(3, "starting window number", "starting window number", echo, start) != 0)
        return 1;
    // Each factor and the start are checked before the product and the sum, so that huge
    // counts cannot wrap around: the whole range start .. start + nx*ny - 1 must lie in the table.
    if (nx > max_window || ny > max_window || start > max_window || nx * ny > max_window ||
        nx * ny + start - 1 > max_window) {
        // Ten by ten from window 1 ends at 100 and fits; from window 2 it would end at 101 and is
        // refused before any window is stored.
        too_many();
        return 1;
    }
    const float dx = 100.0f / static_cast<float>(nx);
    const float dy = 100.0f / static_cast<float>(ny);
    for (long long j = 1; j <= ny; ++j)
        for (long long i = 1; i <= nx; ++i) {
            // With nx = 3, ny = 2 and start = 5, column 2 of row 2 is window 5 + 1 + 3 = 9. It
            // spans 33.3 to 66.7 percent across and 0 to 50 percent up, as rows count downward
            // from 100.
            const int k = static_cast<int>(start + (i - 1) + (j - 1) * nx);
            store_window(k, static_cast<float>(i - 1) * dx, 100.0f - static_cast<float>(j) * dy,
                         static_cast<float>(i) * dx, 100.0f - static_cast<float>(j - 1) * dy);
        }
    // The current window number stays as it was, but its corners may just have been replaced, so
    // the attributes are loaded again.
    set_window();
    if (messages) {
        list_header();
        for (long long k = start; k <= start + nx * ny - 1; ++k) list_window(static_cast<int>(k), " world units");
    }
    record_echo_line(echo);
    return 0;
}

// Shows the new window's rectangle and asks whether it is right; true for "Yes".
bool confirmed(float x1, float y1, float x2, float y2) {
    draw_guide_rectangle(x1, y1, x2, y2, false);
    // Flushed before the question, so that the rectangle is out before the answer is awaited.
    flush_plot();
    transparent_mode(0);
    transparent_mode2(0);
    const int answer = question("OK ? ", "Yes", "No");
    draw_guide_rectangle(x1, y1, x2, y2, true);
    return answer == 1;
}

// The two corners of a definition in plot units, from the fields or picked on the screen.
// 1 after a failed fetch or a quit from the pick.
int choose_corners(std::string& echo, float& x1, float& y1, float& x2, float& y2, bool given[4], float corner[4]) {
    // The first corner of the last completed choice, kept between commands as the reference point
    // for the next first corner. It is updated only after both corners are settled.
    static float xref = -100.0f, yref = -100.0f;
    static constexpr std::string_view what[4] = {"x-coordinate of first corner", "y-coordinate of first corner",
                                                 "x-coordinate of opposite corner",
                                                 "y-coordinate of opposite corner"};
    for (int f = 0; f < 4; ++f) {
        if (field_type(2 + f) == field_empty) continue;
        double v = 0.0;
        if (fetch_scalar(2 + f, routine, what[f], v) != 0) return 1;
        // corner keeps the typed percentages apart from x1..y2, which the cross hair calls may
        // change; define uses them for the coordinates marked in given.
        corner[f] = static_cast<float>(v);
        given[f] = true;
        echo += " " + real8_to_char(v);
    }
    x1 = corner[0];
    y1 = corner[1];
    x2 = corner[2];
    y2 = corner[3];
    bool first = true, picked1 = false, picked2 = false;
    if (pd_cross_hair("Choose the first corner", "Choose the x-coordinate of the first corner",
                      "Choose the y-coordinate of the first corner", given[0], given[1], echo, first, x1, y1, xref,
                      yref, cross_hair_page_percent, picked1) != 0)
        return 1;
    // The first corner, now settled, is the reference point for the opposite one.
    if (pd_cross_hair("Choose the oposite corner", "Choose the x-coordinate of the oposite corner",
                      "Choose the y-coordinate of the oposite corner", given[2], given[3], echo, first, x2, y2, x1,
                      y1, cross_hair_page_percent, picked2) != 0)
        return 1;
    xref = x1;
    yref = y1;
    if (picked1) erase_cross_marker(x1, y1);
    if (picked2) erase_cross_marker(x2, y2);
    return 0;
}

// Obtains the corners of window n, checks them, stores them and makes n the current window.
// Nothing in the table changes until all checks have passed.
int define(int n, std::string& echo, bool confirm) {
    OrvandaWindow& w = orvanda_window;
    const Miscellaneous& m = miscellaneous;
    // No confirmation is asked in batch mode or while nunit is above 1, whatever the qualifier
    // says.
    if (m.batch_mode || m.nunit > 1) confirm = false;
    float corner[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    {
        // Corners are chosen on the screen only; every return puts the outputs back.
        const OutputSwitches saved;
        saved.screen_only();
        (void)setnam("COLOUR", 1.0f);
        const int failed = choose_corners(echo, x1, y1, x2, y2, given, corner);
        // The question comes only after the corners were obtained. A refusal is not an error: the
        // command returns 0, with the table unchanged and nothing recorded.
        const bool accepted = failed == 0 && (!confirm || confirmed(x1, y1, x2, y2));
        (void)setnam("COLOUR", m.colour);
        if (failed != 0) return 1;
        if (!accepted) return 0;
    }
    // A typed percentage is stored exactly as given, without the rounding of a trip through plot
    // units and back; only coordinates taken from the screen are converted.
    const float left = given[0] ? corner[0] : window_plot_to_percent(x1, true);
    const float bottom = given[1] ? corner[1] : window_plot_to_percent(y1, false);
    const float right = given[2] ? corner[2] : window_plot_to_percent(x2, true);
    const float top = given[3] ? corner[3] : window_plot_to_percent(y2, false);
    // Nothing can be drawn into a window without width or height (its scale would divide by
    // zero): the window stays as it was.
    if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top) ||
        left == right || bottom == top) {
        error_message(routine, "the corners give a window of zero width or height");
        return 1;
    }
    store_window(n, left, bottom, right, top);
    w.numwindow = n;
    set_window();
    record_echo_line(echo);
    return 0;
}

}  // namespace

// The order matters: the switch in window() uses the position of a word in this list as its case
// number.
constexpr std::array<std::string_view, 6> window_qualifiers{
    "TILE", "NOTILE", "MESSAGES", "NOMESSAGES", "CONFIRM", "NOCONFIRM"};
const QualifierRegistration window_qualifiers_registered{"WINDOW", window_qualifiers};

// Qualifiers are applied from left to right, so the last of a contradicting pair wins. A negated
// NO word switches its option on.
int window() {
    std::string echo = "WINDOW";
    bool tiling = false, messages = true, confirm = miscellaneous.confirm;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        const int m = match_keyword(q.bare, window_qualifiers);
        switch (m) {
            case 0: tiling = !q.negated; break;
            case 1: tiling = q.negated; break;
            case 2: messages = !q.negated; break;
            case 3: messages = q.negated; break;
            case 4: confirm = !q.negated; break;
            case 5: confirm = q.negated; break;
            // continue leaves the switch and goes to the next qualifier, so an unknown word is not
            // echoed.
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    if (tiling) return tile(messages, echo);
    if (field_type(1) == field_empty) {
        list_header();
        const OrvandaWindow& w = orvanda_window;
        const std::string unit_name =
            miscellaneous.units.view().substr(0, 2) == "CM" ? " centimeters" : " inches";
        // Gaps are skipped: with window 5 the only one added, nummax is 5 and entries 1 to 4 still
        // hold 0. Window 0 matches from the start because its zero entry equals its number.
        for (int i = 0; i <= w.nummax && i <= max_window; ++i)
            if (w.nums[static_cast<std::size_t>(i)] == i) list_window(i, unit_name);
        record_echo_line(echo);
        return 0;
    }
    long long n = 0;
    if (fetch_count(1, "window number", "window number", echo, n) != 0) return 1;
    // Must come before the cast to int, since fetch_count delivers INT64_MAX for values out of
    // range.
    if (n > max_window) {
        too_many();
        return 1;
    }
    OrvandaWindow& w = orvanda_window;
    const int wn = static_cast<int>(n);
    bool found = false;
    for (int i = 0; i <= w.nummax && i <= max_window; ++i)
        if (w.nums[static_cast<std::size_t>(i)] == wn) found = true;
    // A defined window without a first coordinate is selected. An undefined one goes on to define
    // even without coordinates, and its corners are then chosen on the screen.
    if (found && field_type(2) == field_empty) {
        w.numwindow = wn;
        set_window();
        record_echo_line(echo);
        return 0;
    }
    // Window 0 can be selected above but never given new corners.
    if (found && wn == 0) {
        error_message(routine, "attempt to redefine window zero");
        return 1;
    }
    return define(wn, echo, confirm);
}
