// LABEL sets the x-axis or y-axis label of the next axes; ZEROLINES draws the lines x = 0
// and y = 0 across the current graph. Called by the dispatcher through graph_commands.h.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/graph_commands.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "store/pool.h"
#include "store/temp_space.h"

using namespace dispcmd;

constexpr std::array<std::string_view, 2> label_qualifiers{"XAXIS", "YAXIS"};
const QualifierRegistration label_qualifiers_registered{"LABEL", label_qualifiers};

int labels() {
    constexpr std::string_view routine = "LABEL";
    std::string echo = "LABEL";
    std::string_view name;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, label_qualifiers)) {
            case 0: name = q.negated ? "YLABEL" : "XLABEL"; break;
            case 1: name = q.negated ? "XLABEL" : "YLABEL"; break;
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    if (name.empty()) return 1;  // no axis chosen: nothing to do, and nothing more to say
    std::string text = " ";
    const int kind = field_type(1);
    if (kind == field_text) {
        echo += " " + typed_field(1);
        if (fetch_text(1, text) != 0) return 1;
        if (text.empty()) text = " ";
    } else if (kind != field_empty) {
        error_message(routine, "expecting text string");
        return 1;
    }
    if (setlab(name, text) != 0) return 1;
    record_echo_line(echo);
    return 0;
}

namespace {

// Draws the segment (x1, y1)-(x2, y2) as a two-point curve, without axes.
int zero_line(double x1, double y1, double x2, double y2) {
    std::int32_t xa = 0, ya = 0;
    if (get_temp_space(xa, 2, 8) != 0) return 1;
    if (get_temp_space(ya, 2, 8) != 0) {
        delete_one_temp_array(xa);
        return 1;
    }
    double* x = r8_ptr(xa);
    double* y = r8_ptr(ya);
    x[0] = x1;
    x[1] = x2;
    y[0] = y1;
    y[1] = y2;
    CurveArrays line;
    line.initx = xa;
    line.inity = ya;
    line.npt = 2;
    orvanda_vexel(line, draw_curve_only);
    delete_one_temp_array(ya);
    delete_one_temp_array(xa);
    return 0;
}

// A limit of the axis: on a logarithmic axis the attribute is an exponent of the base.
double axis_value(float limit, float base) { return base > 1.0f ? std::pow(double{base}, double{limit}) : limit; }

}  // namespace

constexpr std::array<std::string_view, 3> zerolines_qualifiers{"HORIZONTAL", "VERTICAL", "BOTH"};
const QualifierRegistration zerolines_qualifiers_registered{"ZEROLINES", zerolines_qualifiers};

int zero_lines() {
    constexpr std::string_view routine = "ZEROLINES";
    std::string echo = "ZEROLINES";
    bool horizontal = true, vertical = true;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, zerolines_qualifiers)) {
            case 0: horizontal = !q.negated; vertical = q.negated; break;
            case 1: vertical = !q.negated; horizontal = q.negated; break;
            case 2: horizontal = true; vertical = !q.negated; break;
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    // The lines are plain curves: no per-point arrays and no error bars are read.
    const AttributeGuard guard{"MASK", "ERRBAR"};
    (void)setnam("MASK", 0.0f);
    (void)setnam("ERRBAR", 0.0f);
    const float xlog = getnam("XLOG"), ylog = getnam("YLOG");
    const double xmin = axis_value(getnam("XMIN"), xlog), xmax = axis_value(getnam("XMAX"), xlog);
    const double ymin = axis_value(getnam("YMIN"), ylog), ymax = axis_value(getnam("YMAX"), ylog);
    if (horizontal) {
        const double zero = ylog > 1.0f ? 1.0 : 0.0;
        (void)zero_line(xmin, zero, xmax, zero);
    }
    if (vertical) {
        const double zero = xlog > 1.0f ? 1.0 : 0.0;
        (void)zero_line(zero, ymin, zero, ymax);
    }
    record_echo_line(echo);
    return 0;
}
