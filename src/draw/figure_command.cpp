// The FIGURE command: one arc, wedge, box, regular polygon, circle, ellipse or arrow, its
// points typed as fields or picked with the cross-hair, its sizes typed or asked for. With
// confirmation the figure is first drawn on the screen alone and then kept (drawn again on
// every output path) or erased. The stack file gets the command with every coordinate it
// used, so that replaying it needs no pick. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/sysutil.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/cross_hair.h"
#include "draw/draw_commands.h"
#include "draw/figure_primitives.h"
#include "graph/attribute_guard.h"
#include "graph/page_services.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "interp/question.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/fetch.h"

namespace reduce = numeric::reduce;

namespace {

constexpr std::string_view routine = "FIGURE";
constexpr int graph_units = 0, window_percent = 1, plot_units = 2;
// Where every pick starts (plot units).
constexpr float xbc = 500.0f, ybc = 500.0f;

enum FigureType { arc = 0, wedge, box, polygon, circle, ellipse, arrow };
constexpr std::array<std::string_view, 7> type_words = {"ARC", "WEDGE", "BOX", "POLYGON", "CIRCLE", "ELLIPSE", "ARROW"};
const QualifierRegistration type_words_registered{"FIGURE", type_words, TableKind::field_words};

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

int not_finite(std::string_view what) { return fail(std::string(what) + " is not a finite number"); }

// One point of a figure: how its coordinates are described and how its pick asks for it.
struct PointNames {
    std::string_view value;  // "first box corner": "x-coordinate of first box corner"
    std::string_view pick;   // "Choose the location of the " + pick
};

// The state of one FIGURE command.
struct Figure {
    int units = window_percent;
    bool confirm = false;
    int type = arc;
    std::string line = "FIGURE";
    int field = 3;        // the next field to read (1-based)
    bool first = true;    // the pick's first-call flag
    std::array<float, 6> xy{};  // up to three points, x and y
    std::array<bool, 3> xhair{};
    int points = 0;
    float radius = 0, a = 0, b = 0, angle = 0;
    int nvert = 0;
};

// Everything FIGURE switches for a while, put back on every way out: the output paths, the
// drawing level, COLOUR and the command's temporary arrays.
struct FigureGuard {
    reduce::TempSpaceGuard temp;
    OutputSwitches outputs;
    AttributeGuard colour{};
    FigureGuard() { colour.restore_colour(); }
    ~FigureGuard() { plot_data_level(0); }
    FigureGuard(const FigureGuard&) = delete;
    FigureGuard& operator=(const FigureGuard&) = delete;
    void all_paths() const {
        to_bit_or_not.well = outputs.bitmap();
        plotmonitor2.imonitor2 = outputs.monitor2();
        cdwg.dwgon = outputs.recording();
    }
};

constexpr std::array<std::string_view, 5> figure_qualifiers{"CONFIRM", "NOCONFIRM", "GRAPH", "PERCENT", "WORLD"};
const QualifierRegistration figure_qualifiers_registered{"FIGURE", figure_qualifiers};

void read_qualifiers(Figure& f) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        switch (dispcmd::match_keyword(q.bare, figure_qualifiers)) {
        case 0: f.confirm = !q.negated; break;
        case 1: f.confirm = q.negated; break;
        case 2: f.units = q.negated ? window_percent : graph_units; break;
        case 3: f.units = q.negated ? plot_units : window_percent; break;
        case 4: f.units = q.negated ? window_percent : plot_units; break;
        default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        f.line += "\\" + q.typed;
    }
    const Miscellaneous& m = miscellaneous;
    if (m.nunit > 1 || m.batch_mode) f.confirm = false;
}

bool no_prompting() { return miscellaneous.batch_mode || miscellaneous.no_prompt; }

// The figure type of field 2, or asked for; 1 when the command must end.
int read_type(Figure& f) {
    std::string typed = dispcmd::field_type(1) == field_text ? dispcmd::typed_field(1) : std::string();
    if (typed.empty() && no_prompting()) return fail("expecting a figure type");
    for (;;) {
        if (typed.empty()) {
            std::string reply;
            if (!read_answer("Box, Circle, Ellipse, Polygon, Arc, Wedge, or Arrow", reply)) return 1;
            if (reply.find_first_not_of(' ') == std::string::npos) return 1;
            typed = reply.substr(reply.find_first_not_of(' '));
            typed.erase(typed.find_last_not_of(' ') + 1);
        }
        std::string text;
        int length = 0;
        if (get_text_variable(typed, -static_cast<int>(typed.size()), text, length) != 0) return 1;
        text.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()))));
        const std::string word = upper_case(text);
        int type = -1;
        if (!word.empty()) {
            for (std::size_t k = 0; k < type_words.size() && type < 0; ++k)
                if (dispcmd::leading_part_of(word, type_words[k])) type = static_cast<int>(k);
        }
        if (type >= 0) {
            f.type = type;
            f.line += " " + typed;
            return 0;
        }
        error_message(routine, "invalid figure type: " + word);
        if (no_prompting()) return 1;
        typed.clear();
    }
}

// A size from the next field, asked for when missing; always echoed.
int fetch_size(Figure& f, std::string_view what, double& value) {
    bool given = false;
    if (reduce::fetch_scalar(routine, f.field, what, value, given, false, 0.0, f.line) != 0) return 1;
    ++f.field;
    return 0;
}

// A length in the command's units turned into plot units along the x direction.
float convert_units(double value, int units) {
    if (units == graph_units)
        return static_cast<float>(value * (double{getnam("XUAXIS")} - getnam("XLAXIS")) /
                                  (double{getnam("XMAX")} - getnam("XMIN")));
    if (units == window_percent) return static_cast<float>((double{getnam("XUWIND")} - getnam("XLWIND")) * value / 100.0);
    return static_cast<float>(value);
}

// A radius: checked, converted to plot units and checked again.
int fetch_radius(Figure& f, std::string_view what, float& radius) {
    double r = 0.0;
    if (fetch_size(f, what, r) != 0) return 1;
    if (r < 0.0) return fail(std::string(what) + " < 0");
    if (r == 0.0) return fail(std::string(what) + " = 0");
    radius = convert_units(r, f.units);
    if (!std::isfinite(radius)) return not_finite(what);
    return 0;
}

// One point: the given coordinates from the fields, the missing ones picked. 1 when the
// command fails, 2 when the user quit the pick.
int fetch_point(Figure& f, PointNames names) {
    const std::string x_what = "x-coordinate of " + std::string(names.value);
    const std::string y_what = "y-coordinate of " + std::string(names.value);
    std::array<double, 2> v{};
    std::array<bool, 2> given{};
    for (std::size_t k = 0; k < 2; ++k) {
        if (reduce::fetch_scalar(routine, f.field, k == 0 ? x_what : y_what, v[k], given[k], true, 0.0, f.line) != 0)
            return 1;
        if (given[k]) ++f.field;
    }
    const auto i = static_cast<std::size_t>(f.points);
    float& x = f.xy[2 * i];
    float& y = f.xy[2 * i + 1];
    x = static_cast<float>(v[0]);
    y = static_cast<float>(v[1]);
    f.xhair[i] = false;
    const std::string p(names.pick);
    if (pd_cross_hair("Choose the location of the " + p, "Choose the x-coordinate of the " + p,
                      "Choose the y-coordinate of the " + p, given[0], given[1], f.line, f.first, x, y, xbc, ybc,
                      f.units, f.xhair[i]) != 0)
        return 2;
    ++f.points;
    if (!std::isfinite(x)) return not_finite(x_what);
    if (!std::isfinite(y)) return not_finite(y_what);
    return 0;
}

// The sizes and points of the figure in table order: 0, 1 failed, 2 quit.
int gather(Figure& f) {
    switch (f.type) {
    case arc:
    case wedge: {
        int s = fetch_point(f, {"arc centre", "arc centre"});
        if (s == 0) s = fetch_point(f, {"arc starting point", "arc starting point"});
        if (s == 0) s = fetch_point(f, {"arc end point", "arc end point"});
        return s;
    }
    case box: {
        const int s = fetch_point(f, {"first box corner", "first box corner"});
        return s != 0 ? s : fetch_point(f, {"opposite box corner", "opposite box corner"});
    }
    case polygon: {
        double n = 0.0;
        if (fetch_size(f, "number of vertices", n) != 0) return 1;
        if (!(n >= 3.0)) return fail(std::isnan(n) ? "number of vertices is not a finite number" : "number of vertices < 3");
        f.nvert = saturated_int(std::trunc(n));
        const int s = fetch_point(f, {"polygon centre", "polygon centre"});
        return s != 0 ? s : fetch_point(f, {"first vertex", "polygon first vertex"});
    }
    case circle:
        if (fetch_radius(f, "circle radius", f.radius) != 0) return 1;
        return fetch_point(f, {"circle centre", "circle centre"});
    case ellipse: {
        if (fetch_radius(f, "ellipse major axis radius", f.a) != 0) return 1;
        if (fetch_radius(f, "ellipse minor axis radius", f.b) != 0) return 1;
        const int s = fetch_point(f, {"ellipse centre", "ellipse centre"});
        if (s != 0) return s;
        double angle = 0.0;
        if (fetch_size(f, "ellipse major axis angle", angle) != 0) return 1;
        f.angle = static_cast<float>(angle);
        if (!std::isfinite(f.angle)) return not_finite("ellipse major axis angle");
        return 0;
    }
    default: {
        const int s = fetch_point(f, {"arrow base", "arrow base"});
        return s != 0 ? s : fetch_point(f, {"arrow point", "arrow point"});
    }
    }
}

// The primitive of the figure, building it (first) or drawing the kept one.
int draw_figure(Figure& f, bool first) {
    const auto& p = f.xy;
    switch (f.type) {
    case arc:
    case wedge: return plot_an_arc(p[0], p[1], p[2], p[3], p[4], p[5], f.type == wedge, first);
    case box: return plot_a_box(p[0], p[1], p[2], p[3], first);
    case polygon: return plot_a_polygon(p[0], p[1], p[2], p[3], f.nvert, first);
    case circle: return plot_a_circle(p[0], p[1], f.radius, first);
    case ellipse: return plot_an_ellipse(f.a, f.b, p[0], p[1], f.angle, first);
    default: return plot_an_arrow(p[0], p[1], p[2], p[3], first);
    }
}

// Asks whether the figure drawn on the screen is kept; kept figures go to every path.
int confirm_figure(Figure& f, const FigureGuard& guard) {
    transparent_mode(0);
    transparent_mode2(0);
    const bool arcs = f.type == arc || f.type == wedge;
    if (question(arcs ? "OK ? " : "OK ", "YES", "NO") == 1) {
        guard.all_paths();
        if (draw_figure(f, false) == 1) return 1;
        return 0;
    }
    plot_data_level(1);
    const int status = draw_figure(f, false);
    plot_data_level(0);
    return status == 1 ? 1 : 2;
}

}  // namespace

int figure() {
    const FigureGuard guard;
    Figure f;
    f.confirm = miscellaneous.confirm;
    read_qualifiers(f);
    if (read_type(f) != 0) return 1;

    guard.outputs.screen_only();
    (void)setnam("COLOUR", 1.0f);
    const int gathered = gather(f);
    if (gathered == 1) return 1;
    if (gathered == 2) return 0;
    for (int i = 0; i < f.points; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (f.xhair[k]) erase_cross_marker(f.xy[2 * k], f.xy[2 * k + 1]);
    }

    if (!f.confirm) guard.all_paths();
    (void)setnam("COLOUR", miscellaneous.colour);
    const int status = draw_figure(f, true);
    if (status == 1) return 1;
    if (status == 0 && f.confirm) {
        const int kept = confirm_figure(f, guard);
        if (kept == 1) return 1;
        if (kept == 2) return 0;
    }
    dispcmd::record_echo_line(f.line.substr(0, 1024));
    return 0;
}
