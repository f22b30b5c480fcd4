// The shared pieces of the PICK loops: graph map, messages, cursor reads, common keys and
// markers.
#include "draw/pick_support.h"

#include <cctype>
#include <cmath>

#include "core/attributes.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "devices/colour_level.h"
#include "devices/crosshair.h"
#include "devices/text_mode.h"
#include "interp/messages.h"

namespace pick {

namespace {

// The factor f is plot units per graph unit, so dividing by it undoes the axis scaling: with axis
// ends 2 and 12 and range 0 to 50, f is 0.2 and p = 7 gives 5 / 0.2 + 0 = 25. Positions beyond the
// axis ends are extrapolated, not clamped.
float linear(float p, float lo_axis, float hi_axis, float lo, float hi) {
    const float f = (hi_axis - lo_axis) / (hi - lo);
    return (p - lo_axis) / f + lo;
}

}  // namespace

float Geometry::graph_x(float p) const { return linear(p, xlaxis, xuaxis, xmin, xmax); }
float Geometry::graph_y(float p) const { return linear(p, ylaxis, yuaxis, ymin, ymax); }
double Geometry::data_x(float p) const {
    const float g = graph_x(p);
    // On a logarithmic axis the graph value is an exponent: base 10 and g = 2 give 100. A base of
    // 0 or 1 leaves g as it is.
    return xlog > 1.0f ? std::pow(double{xlog}, double{g}) : double{g};
}
double Geometry::data_y(float p) const {
    const float g = graph_y(p);
    return ylog > 1.0f ? std::pow(double{ylog}, double{g}) : double{g};
}

bool Geometry::usable() const {
    // Either zero extent would put a zero divisor into linear(). Reversed axes, with xmax below
    // xmin, pass and map correctly.
    if (xuaxis == xlaxis || xmax == xmin || yuaxis == ylaxis || ymax == ymin) {
        error_message(routine, "axis length or axis range is 0");
        return false;
    }
    return true;
}

Geometry read_geometry() {
    Geometry g;
    g.xlaxis = getnam("XLAXIS");
    g.xuaxis = getnam("XUAXIS");
    g.ylaxis = getnam("YLAXIS");
    g.yuaxis = getnam("YUAXIS");
    g.xmin = getnam("XMIN");
    g.xmax = getnam("XMAX");
    g.ymin = getnam("YMIN");
    g.ymax = getnam("YMAX");
    // The sign is dropped because data_x and data_y test for a base above 1; a setting of -10
    // therefore acts as base 10.
    g.xlog = std::fabs(getnam("XLOG"));
    g.ylog = std::fabs(getnam("YLOG"));
    return g;
}

void say(std::string_view text) {
    transparent_mode(0);
    transparent_mode2(0);
    (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text));
}

std::string formatted(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string text, error;
    // A format failure yields an empty string and the error text is dropped, so say_formatted then
    // writes an empty record.
    if (recio::format_to_text(format, items, 132, text, error) != 0) return "";
    return text;
}

void say_formatted(std::string_view format, std::initializer_list<recio::OutItem> items) {
    transparent_mode(0);
    transparent_mode2(0);
    (void)recio::write_record(plot_output_unit.iouts, formatted(format, items));
}

Read read_cursor(float& x0, float& y0) {
    Read r;
    crosshair_r(r.px, r.py, r.key, x0, y0);
    // The cast keeps toupper defined for negative char values, and common_key matches upper case
    // letters only.
    r.key = static_cast<char>(std::toupper(static_cast<unsigned char>(r.key)));
    x0 = r.px;
    y0 = r.py;
    return r;
}

void loop_menu() {
    say("CONTROL CODES");
    say("D=display coordinates  R=record coordinates");
    say("Q=quit  /=alphanumeric clear  M=display menu");
    say("");
}

bool common_key(const Read& r, const Geometry& g) {
    switch (r.key) {
    case 'D':
        say_formatted("(' x= ',1P,E11.4,'  y= ',1P,E11.4)", {g.data_x(r.px), g.data_y(r.py)});
        return true;
    case '/':
        transparent_mode(0);
        transparent_mode2(0);
        cltrans();
        return true;
    case 'M': loop_menu(); return true;
    case 'Q': case 'E': case 'R': case ' ': return false;
    default: say("*** undefined key ***"); return true;
    }
}

void Markers::mark(float px, float py) {
    plot_x(px, py);
    x.push_back(px);
    y.push_back(py);
}

// Redraws at the stored plot positions under level 1, then sets level 0 whatever was set before.
// The lists are kept, so a second call draws them again.
void Markers::erase() const {
    plot_data_level(1);
    for (std::size_t k = 0; k < x.size(); ++k) plot_x(x[k], y[k]);
    plot_data_level(0);
}

bool cursor_ready() {
    if (screen_has_cursor()) return true;
    error_message(routine, "the screen device has no graphics cursor");
    return false;
}

}  // namespace pick
