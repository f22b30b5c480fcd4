// The LEGEND command: switches the current window's legend on and off, places its frame
// (typed or picked with the cross-hair), sets transparency, sample symbols, automatic
// label height and the title, and lists the settings. Called by the dispatcher through
// graph_commands.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/pen.h"
#include "core/sysutil.h"
#include "devices/colour_level.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/cross_hair.h"
#include "graph/attribute_guard.h"
#include "graph/graph_commands.h"
#include "graph/legend.h"
#include "graph/legend_geometry.h"
#include "graph/windows.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/question.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/fetch.h"

using namespace dispcmd;

namespace {

constexpr std::string_view routine = "LEGEND";

// The second output and the bitmap are off while corners are picked and confirmed.
struct OutputsOff {
    // The default member initialisers copy both settings before the constructor body clears them,
    // so the saving has to stay here; assigning these members in the body after the two resets
    // would store the cleared values.
    std::int32_t monitor2 = plotmonitor2.imonitor2;
    bool bitmap = to_bit_or_not.well;
    OutputsOff() {
        plotmonitor2.imonitor2 = 0;
        to_bit_or_not.well = false;
    }
    // Copying is barred because each copy would write the saved settings back at its own end of
    // life, possibly while the other still needs the outputs off.
    OutputsOff(const OutputsOff&) = delete;
    OutputsOff& operator=(const OutputsOff&) = delete;
    ~OutputsOff() {
        plotmonitor2.imonitor2 = monitor2;
        to_bit_or_not.well = bitmap;
    }
};

// The window number in force, as an index into the per-window arrays of graph_legend, which have
// max_window + 1 elements because window 0 counts too.
std::size_t current() { return static_cast<std::size_t>(orvanda_window.numwindow); }

// A field that is not text gives an empty string, so callers can compare the result with keywords
// without testing the type first. The cast to unsigned char is needed because toupper is undefined
// for negative char values.
std::string upper_typed(int field) {
    std::string s = field_type(field) == field_text ? typed_field(field) : std::string();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ON or OFF after TRANSPARENCY or AUTOHEIGHT; 1 after the message.
int on_off(std::string_view name, bool& value, std::string& echo) {
    const std::string where = "LEGEND " + std::string(name);
    if (field_type(2) != field_text) {
        error_message(where, "expecting:  ON  |  OFF");
        return 1;
    }
    const std::string word = upper_typed(2);
    if (word != "ON" && word != "OFF") {
        error_message(where, "invalid command keyword, expecting:  ON | OFF");
        return 1;
    }
    // value is written only after both checks have passed, so a rejected word leaves the caller's
    // flag as it was. The echo takes the word as typed, not the upper-cased copy.
    value = word == "ON";
    echo += " " + typed_field(2);
    return 0;
}

// Stores the sample symbol count of the current window, which must be at least 1 after conversion
// to an integer. It is an upper limit: plot_legend() takes the smaller of it and the curve's
// number of points, so 5 with a 3-point curve draws 3 symbols.
int nsymbols(std::string& echo) {
    double v = 0.0;
    bool given = false;
    if (numeric::reduce::fetch_scalar("LEGEND NSYMBOLS", 3, "number of legend symbols", v, given, false, 0.0, echo) != 0)
        return 1;
    const int n = saturated_int(v);
    if (n < 0) return numeric::reduce::fail("LEGEND NSYMBOLS", "number of symbols < 0");
    if (n == 0) return numeric::reduce::fail("LEGEND NSYMBOLS", "number of symbols = 0");
    graph_legend.legend_numsym[current()] = n;
    return 0;
}

// Three forms share this keyword: nothing after it removes the title, HEIGHT or %HEIGHT sets the
// title's size, and other text becomes the title. Removing the title leaves its height alone, so a
// later title is drawn at the same size.
int title(std::string& echo) {
    GraphLegend& g = graph_legend;
    const std::size_t nw = current();
    const int kind = field_type(2);
    if (kind == field_empty) {
        g.legend_title_len[nw] = 0;
        g.legend_title[nw].clear();
        return 0;
    }
    if (kind != field_text) return numeric::reduce::fail("LEGEND TITLE", "expecting text string");
    const std::string word = upper_typed(2);
    if (word == "HEIGHT" || word == "%HEIGHT") {
        echo += " " + typed_field(2);
        double h = 0.0;
        bool given = false;
        if (numeric::reduce::fetch_scalar("LEGEND TITLE HEIGHT", 4, "legend title height", h, given, false, 0.0,
                                          echo) != 0)
            return 1;
        if (h < 0.0) return numeric::reduce::fail("LEGEND TITLE HEIGHT", "legend title height < 0");
        if (word == "HEIGHT") {
            // HEIGHT is in plot units but the height is stored in percent of the window height, so
            // it is converted here, while %HEIGHT is stored as typed. In a window 10 units high,
            // HEIGHT 0.5 gives 0.5 * 100 / 10 = 5 percent. fabs keeps the result positive if the
            // window's edges are reversed, and the zero test prevents a division by zero.
            const float wh = std::fabs(orvanda_window.yuw[nw] - orvanda_window.ylw[nw]);
            if (wh == 0.0f) return numeric::reduce::fail("LEGEND TITLE HEIGHT", "window height = 0");
            h = h * 100.0 / wh;
        }
        g.legend_title_height[nw] = static_cast<float>(h);
        return 0;
    }
    std::string text;
    if (fetch_text(2, text) != 0) return 1;
    echo += " " + typed_field(2);
    // The text is cut to the 255 characters legend_title holds before its length is taken, so that
    // the stored length describes the stored text.
    text.resize(std::min<std::size_t>(text.size(), 255));
    g.legend_title[nw] = text;
    g.legend_title_len[nw] = lensig(text);
    return 0;
}

// Lists the current window's settings without changing them. The frame corners are printed as
// stored, with no conversion, so they have to be read in the units named just above them.
void status() {
    const GraphLegend& g = graph_legend;
    const std::size_t nw = current();
    auto on = [](bool b) { return std::string(b ? "ON" : "OFF"); };
    rite(" For window # " + integer_to_char(static_cast<int>(nw)));
    rite(" legend is " + on(g.legend_on[nw]));
    // The flag stores blanking, the opposite of transparency, hence the negation here and in the
    // TRANSPARENCY branch of keyword().
    rite(" transparency is " + on(!g.legend_blanking[nw]));
    rite(" autoheight is " + on(g.legend_label_auto[nw]));
    rite(" number of legend symbols = " + integer_to_char(g.legend_numsym[nw]));
    if (g.legend_title_len[nw] < 1)
        rite(" no title");
    else
        rite(" title = " + std::string(g.legend_title[nw].view().substr(
                               0, static_cast<std::size_t>(std::min(g.legend_title_len[nw], 255)))));
    rite(" legend title height = " + real4_to_char(g.legend_title_height[nw]) + "%");
    switch (g.legend_units[nw]) {
        case 0: rite(" units = graph units"); break;
        case 1: rite(" units = percentage of the window"); break;
        default:
            rite(miscellaneous.units.view().substr(0, 2) == "CM" ? " units = centimeters" : " units = inches");
            break;
    }
    rite(" frame lower left corner = (" + real4_to_char(g.xleglo[nw]) + "," + real4_to_char(g.yleglo[nw]) + ")");
    rite(" frame upper right corner = (" + real4_to_char(g.xlegup[nw]) + "," + real4_to_char(g.ylegup[nw]) + ")");
    rite(" frame is " + on(g.legend_frame_on[nw]));
}

// The cross-hair takes given coordinates in percent of the page and gives plot units back.
int pick(float& x, float& y, const bool given[2], const char* const prompts[3], bool first, float xref, float yref,
         std::string& echo) {
    // With both coordinates typed the cross-hair is not needed, and x and y stay in the plot units
    // they came in.
    if (given[0] && given[1]) return 0;
    float px = window_plot_to_percent(x, true), py = window_plot_to_percent(y, false);
    bool picked = false;
    if (pd_cross_hair(prompts[0], prompts[1], prompts[2], given[0], given[1], echo, first, px, py, xref, yref,
                      cross_hair_page_percent, picked) != 0)
        return 1;
    x = px;
    y = py;
    if (!picked) return 0;
    plot_data_level(1);
    plot_x(x, y);
    plot_data_level(0);
    return 0;
}

// Sets the frame from four coordinates, typed or picked, and stores nothing until all four are
// known and, with confirm, accepted. The OutputsOff object puts the second output and the bitmap
// back on every return, including the error returns.
int frame(int units, bool confirm, std::string& echo) {
    static float xref = 500.0f, yref = 500.0f;  // where the last frame's first corner was
    GraphLegend& g = graph_legend;
    const std::size_t nw = current();
    const OutputsOff off;
    (void)setnam("COLOUR", 1.0f);
    static constexpr std::string_view what[4] = {
        "x-coord. of first legend frame corner", "y-coord. of first legend frame corner",
        "x-coord. of second legend frame corner", "y-coord. of second legend frame corner"};
    double value[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    int field = 3;
    for (int i = 0; i < 4; ++i) {
        if (numeric::reduce::fetch_scalar("LEGEND FRAME", field, what[i], value[i], given[i], true, 0.0, echo) != 0)
            return 1;
        // field moves on only past a coordinate that was found. With just the first corner typed,
        // the fetches read fields 3, 4, 5 and 5, and the last two leave given false, so pick()
        // asks for the second corner.
        if (given[i]) ++field;
    }
    const LegendAxes a = read_legend_axes();
    float p[4];
    // The corners lie in the order x1, y1, x2, y2, so an even index means an x-coordinate; the
    // same test serves the conversion back below. A missing coordinate is converted from 0 as a
    // starting value for pick().
    for (int i = 0; i < 4; ++i) p[i] = legend_units_to_plot(a, units, static_cast<float>(value[i]), i % 2 == 0);
    static constexpr const char* first_prompts[3] = {"Choose the first legend frame corner",
                                                     "Choose the x-coordinate of the first legend frame corner",
                                                     "Choose the y-coordinate of the first legend frame corner"};
    static constexpr const char* second_prompts[3] = {"Choose the second legend frame corner",
                                                      "Choose the x-coordinate of the second legend frame corner",
                                                      "Choose the y-coordinate of the second legend frame corner"};
    if (pick(p[0], p[1], given, first_prompts, true, xref, yref, echo) != 0) return 1;
    if (pick(p[2], p[3], given + 2, second_prompts, false, p[0], p[1], echo) != 0) return 1;
    // The first corner is remembered before the confirmation, so it becomes the reference point of
    // the next LEGEND FRAME even if this frame is turned down.
    xref = p[0];
    yref = p[1];
    if (confirm) {
        legend_outline(p[0], p[1], p[2], p[3]);
        flush_plot();
        transparent_mode(0);
        transparent_mode2(0);
        const int answer = question("OK ", "YES", "NO");
        // The trial outline is drawn over again at data level 1 whatever the answer was, and the
        // level must return to 0 before the function can leave.
        plot_data_level(1);
        legend_outline(p[0], p[1], p[2], p[3]);
        plot_data_level(0);
        flush_plot();
        // A refused frame is not an error: the old settings stay, and the 0 lets glegend() record
        // the command all the same.
        if (answer != 1) return 0;
    }
    // Typed corners keep their values; picked ones are converted from plot units.
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = given[i] ? static_cast<float>(value[i]) : legend_plot_to_units(a, units, p[i], i % 2 == 0);
    g.frame_given[nw] = true;
    g.legend_units[nw] = units;
    // The two corners may come in any order. Typed as 80 90 and 20 60, they are stored as lower
    // left (20, 60) and upper right (80, 90).
    g.xleglo[nw] = std::min(c[0], c[2]);
    g.xlegup[nw] = std::max(c[0], c[2]);
    g.yleglo[nw] = std::min(c[1], c[3]);
    g.ylegup[nw] = std::max(c[1], c[3]);
    // A zero count restarts the legend: the next plot_legend() call draws the frame and title
    // again, if they are on, and places its entry from the top of the frame.
    g.legend_entries[nw] = 0;
    return 0;
}

// Runs the subcommand named in field 1 and adds the words it uses to echo. It returns 1 after a
// message, which keeps the command from being recorded.
int keyword(int units, bool confirm, std::string& echo) {
    const int kind = field_type(1);
    if (kind == field_empty) return numeric::reduce::fail(routine, "missing command keyword");
    if (kind != field_text) return numeric::reduce::fail(routine, "invalid command keyword");
    std::string word;
    if (fetch_text(1, word) != 0) return 1;
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    echo += " " + typed_field(1);
    GraphLegend& g = graph_legend;
    const std::size_t nw = current();
    if (word == "ON" || word == "OFF") {
        g.legend_on[nw] = word == "ON";
        return 0;
    }
    bool flag = false;
    // The case numbers are positions in this list, so a keyword added or moved here needs its case
    // changed as well.
    switch (match_keyword(word, {"FRAME", "TRANSPARENCY", "NSYMBOLS", "AUTOHEIGHT", "TITLE", "STATUS"})) {
        case 0: {
            const std::string value = upper_typed(2);
            // ON or OFF only switches the drawing of the frame and leaves its corners alone;
            // anything else goes on to frame(), which reads coordinates.
            if (value == "ON" || value == "OFF") {
                g.legend_frame_on[nw] = value == "ON";
                echo += " " + typed_field(2);
                return 0;
            }
            return frame(units, confirm, echo);
        }
        case 1:
            if (on_off("TRANSPARENCY", flag, echo) != 0) return 1;
            g.legend_blanking[nw] = !flag;
            return 0;
        case 2: return nsymbols(echo);
        case 3:
            if (on_off("AUTOHEIGHT", flag, echo) != 0) return 1;
            g.legend_label_auto[nw] = flag;
            return 0;
        case 4: return title(echo);
        case 5: status(); return 0;
        default: return numeric::reduce::fail(routine, "invalid command keyword");
    }
}

}  // namespace

// The switch in glegend() relies on this order, from CONFIRM as 0 to WORLD as 4, and the same
// array is registered for the command below.
constexpr std::array<std::string_view, 5> legend_qualifiers{"CONFIRM", "NOCONFIRM", "GRAPH", "PERCENT", "WORLD"};
const QualifierRegistration legend_qualifiers_registered{"LEGEND", legend_qualifiers};

// Starts from percent units and the general confirm setting, applies the qualifiers from left to
// right so that the last one wins, and passes the outcome to keyword().
int glegend() {
    AttributeGuard colour{};
    colour.restore_colour();
    std::string echo = "LEGEND";
    int units = 1;
    bool confirm = miscellaneous.confirm;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, legend_qualifiers)) {
            case 0: confirm = !q.negated; break;
            case 1: confirm = q.negated; break;
            case 2: units = q.negated ? 1 : 0; break;
            // A negated unit qualifier still has to choose a unit: without PERCENT it is plot
            // units (2), without GRAPH or WORLD it is percent (1).
            case 3: units = q.negated ? 2 : 1; break;
            case 4: units = q.negated ? 1 : 2; break;
            // continue goes on to the next qualifier, so an unknown one is warned about but stays
            // out of the recorded line.
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    // This comes after the loop so that it overrides even an explicit CONFIRM, and frame() then
    // stores the corners without asking.
    if (miscellaneous.batch_mode || miscellaneous.nunit > 1) confirm = false;
    if (keyword(units, confirm, echo) != 0) return 1;
    // Recording waits until keyword() has succeeded, because only then does echo hold the whole
    // command.
    record_echo_line(echo);
    return 0;
}
