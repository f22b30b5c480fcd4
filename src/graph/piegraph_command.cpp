// The PIEGRAPH command: a pie chart of a values vector, one wedge per element, each pulled
// out from the centre, filled with a hatch or dot pattern and outlined as its own elements
// of the other vectors say, around a typed or picked centre. Called by the dispatcher's
// front end; the pie goes straight through the pen primitive and is not kept for REPLOT.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "devices/colour_level.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "draw/cross_hair.h"
#include "draw/dither.h"
#include "graph/graph_commands.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

using namespace dispcmd;
namespace reduce = numeric::reduce;

namespace {

constexpr std::string_view routine = "PIEGRAPH";

// Units of the radius and centre, as the qualifiers set them.
constexpr int graph_units = 0;
constexpr int window_percent = 1;
constexpr int plot_units = 2;

// No wedge polygon is allowed more vertices than this (a pie far larger than its window).
constexpr double most_vertices = 1.0e7;

constexpr int values = 0, explodes = 1, fills = 2, fill_colours = 3, outline_colours = 4;
constexpr std::array<std::string_view, 5> vector_prompts = {
    "pie wedge values vector", "explode percentage vector", "fill pattern vector", "fill colour vector",
    "outline colour vector"};
constexpr std::array<std::string_view, 5> length_warnings = {
    "", "pie values vector length not equal to explode vector length, using minimum",
    "pie values vector length not equal to fill pattern vector length, using minimum",
    "pie values vector length not equal to colour vector length, using minimum",
    "pie values vector length not equal to outline colour vector length, using minimum"};

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

int not_finite(std::string_view prompt) { return fail(std::string(prompt) + " is not a finite number"); }

// Everything PIEGRAPH changes for a while, put back on every way out: the outputs switched
// off around the centre pick, COLOUR, the wedge polygon arrays and the temporary arrays.
class PieGuard {
public:
    PieGuard() : temp_mark_(orvanda_temp_space.isave) {}
    ~PieGuard() {
        outputs_back();
        (void)release_polygon();
        (void)setnam("COLOUR", miscellaneous.colour);
        delete_temp_space_from(temp_mark_);
    }
    PieGuard(const PieGuard&) = delete;
    PieGuard& operator=(const PieGuard&) = delete;

    // The pick and its marker reach the screen only, in colour 1.
    void screen_only() {
        well_ = to_bit_or_not.well;
        monitor2_ = plotmonitor2.imonitor2;
        to_bit_or_not.well = false;
        plotmonitor2.imonitor2 = 0;
        dwg_output("OFF");
        (void)setnam("COLOUR", 1.0f);
        switched_ = true;
    }
    void outputs_back() {
        if (!switched_) return;
        switched_ = false;
        to_bit_or_not.well = well_;
        plotmonitor2.imonitor2 = monitor2_;
        dwg_output("ON");
        (void)setnam("COLOUR", miscellaneous.colour);
    }

    // Both polygon arrays hold at least n elements (their contents are not kept); 1 when
    // the pool refused.
    [[nodiscard]] int polygon_room(std::int64_t n) {
        if (n <= size_) return 0;
        if (release_polygon() != 0) return 1;
        if (chsize(x_, 0, n, 4) != 0) return 1;
        if (chsize(y_, 0, n, 4) != 0) {
            (void)chsize(x_, n, 0, 4);
            return 1;
        }
        size_ = n;
        return 0;
    }
    [[nodiscard]] int release_polygon() {
        if (size_ == 0) return 0;
        const int failed = chsize(x_, size_, 0, 4) | chsize(y_, size_, 0, 4);
        size_ = 0;
        return failed;
    }
    float* x() const { return &r4d(std::int64_t{x_} + 1); }
    float* y() const { return &r4d(std::int64_t{y_} + 1); }

private:
    int temp_mark_;
    bool switched_ = false;
    bool well_ = false;
    std::int32_t monitor2_ = 0;
    std::int32_t x_ = 0, y_ = 0;
    std::int64_t size_ = 0;
};

constexpr std::array<std::string_view, 3> piegraph_qualifiers{"GRAPH", "PERCENT", "WORLD"};
const QualifierRegistration piegraph_qualifiers_registered{"PIEGRAPH", piegraph_qualifiers};

// The units code of the qualifiers; unknown ones are warned about and skipped.
int read_units(std::string& echo) {
    int units = window_percent;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, piegraph_qualifiers)) {
            case 0: units = q.negated ? window_percent : graph_units; break;
            case 1: units = q.negated ? plot_units : window_percent; break;
            case 2: units = q.negated ? window_percent : plot_units; break;
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    return units;
}

struct PieVectors {
    std::array<std::int32_t, 5> at{};
    int count = 0;
    double element(int which, int i) const { return r8d(std::int64_t{at[static_cast<std::size_t>(which)]} + 1 + i); }
};

// The five vectors of fields 2 to 6; the wedge count is the shortest length.
int fetch_vectors(PieVectors& v, std::string& echo) {
    for (int k = 0; k < 5; ++k) {
        int n = 0;
        const auto s = static_cast<std::size_t>(k);
        if (reduce::fetch_vector(routine, k + 2, vector_prompts[s], v.at[s], n, echo) != 0) return 1;
        if (k == 0) {
            v.count = n;
        } else if (n != v.count) {
            warning_message(routine, length_warnings[s]);
            v.count = std::min(v.count, n);
        }
    }
    return 0;
}

// Values that could only give NaN angles or endless arcs are refused before anything is drawn.
int check_vectors(const PieVectors& v, double& sum) {
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < v.count; ++i)
            if (!std::isfinite(v.element(k, i))) return not_finite(vector_prompts[static_cast<std::size_t>(k)]);
    sum = 0.0;
    for (int i = 0; i < v.count; ++i) {
        if (v.element(values, i) < 0.0) return fail("pie wedge value < 0");
        sum += v.element(values, i);
    }
    if (sum == 0.0) return fail("sum of pie wedge values = 0");
    if (!std::isfinite(sum)) return not_finite(vector_prompts[values]);
    return 0;
}

// The radius of field 7 in plot units.
int fetch_radius(int units, float window_width, float& radius, std::string& echo) {
    constexpr std::string_view prompt = "pie radius";
    double r = 0.0;
    bool given = false;
    if (reduce::fetch_scalar(routine, 7, prompt, r, given, false, 0.0, echo) != 0) return 1;
    if (r < 0.0) return fail("pie radius < 0");
    if (r == 0.0) return fail("pie radius = 0");
    if (units == graph_units) {
        r *= static_cast<double>(getnam("XUAXIS") - getnam("XLAXIS")) /
             static_cast<double>(getnam("XMAX") - getnam("XMIN"));
    } else if (units == window_percent) {
        r = r / 100.0 * static_cast<double>(window_width);
    }
    // A reversed axis or window gives a negative length; the pie is as large either way.
    radius = static_cast<float>(std::fabs(r));
    if (!std::isfinite(radius)) return not_finite(prompt);
    return 0;
}

struct Centre {
    float x = 0.0f, y = 0.0f;
    bool x_given = false, y_given = false;
};

// The optional centre and starting angle: y follows a typed x, and the angle follows the
// last centre coordinate typed.
int fetch_centre_and_angle(Centre& c, double& angle, std::string& echo) {
    constexpr std::array<std::string_view, 3> prompts = {"x-coordinate of pie centre", "y-coordinate of pie centre",
                                                         "starting angle"};
    std::array<double, 3> v{};
    std::array<bool, 3> given{};
    int field = 8;
    for (std::size_t k = 0; k < 3; ++k) {
        if (reduce::fetch_scalar(routine, field, prompts[k], v[k], given[k], true, 0.0, echo) != 0) return 1;
        if (!std::isfinite(v[k])) return not_finite(prompts[k]);
        if (given[k]) ++field;
    }
    c = {static_cast<float>(v[0]), static_cast<float>(v[1]), given[0], given[1]};
    angle = v[2];
    return 0;
}

// One wedge: the apex, pulled out along the mid angle, and the arc around it from thetas to
// thetaf in steps of dtheta; filled as ihatch says (hatch 1..10, dots from 11, none for 0)
// and outlined unless ihatch is negative. Leaves COLOUR as the last colour it used.
void plot_pie_wedge(float xcentre, float ycentre, float explode, float radius, int nverti, float* x, float* y,
                    float thetas, float thetaf, float dtheta, int ihatch, float colour, float ocol) {
    const float mid = thetas + (thetaf - thetas) * 0.5f;
    const float out = explode * 0.01f * radius;
    const float ax = xcentre + std::cos(mid) * out, ay = ycentre + std::sin(mid) * out;
    x[0] = ax;
    y[0] = ay;
    for (int k = 0; k <= nverti - 3; ++k) {
        const float theta = thetas + static_cast<float>(k) * dtheta;
        x[k + 1] = ax + radius * std::cos(theta);
        y[k + 1] = ay + radius * std::sin(theta);
    }
    x[nverti - 1] = ax + radius * std::cos(thetaf);
    y[nverti - 1] = ay + radius * std::sin(thetaf);

    const std::int64_t code = std::llabs(static_cast<long long>(ihatch));
    if (code != 0) {
        (void)setnam("COLOUR", colour);
        if (code <= 10) {
            hatch_draw(x, y, nverti, static_cast<int>(code));
        } else {
            const int xstep = static_cast<int>(code / 10), ystep = static_cast<int>(code - 10 * (code / 10));
            dither(x, y, nverti, std::max(xstep, 1), std::max(ystep, 1), false);
        }
    }
    if (ihatch < 0) return;
    (void)setnam("COLOUR", ocol);
    plot_r(ax, ay, 3);
    for (int k = 1; k < nverti; ++k) plot_r(x[k], y[k], 2);
    plot_r(ax, ay, 2);
}

// The wedges in order, counterclockwise from the starting angle. full_circle is the number
// of arc steps a whole circle would get.
int draw_wedges(const PieVectors& v, double sum, double full_circle, const Centre& c, float radius, double angle,
                PieGuard& guard) {
    const float pi = std::acos(-1.0f);
    float start = static_cast<float>(angle) * pi / 180.0f;
    for (int i = 0; i < v.count; ++i) {
        const auto share = static_cast<float>(v.element(values, i) / sum);
        const float end = start + 2.0f * pi * share;
        // An empty share of an endless circle is no arc at all; max also turns NaN into 10.
        const double steps = std::max(10.0, share == 0.0f ? 0.0 : std::trunc(full_circle * share));
        if (!(steps + 2.0 <= most_vertices)) return fail("allocating dynamic array space");
        const int n = static_cast<int>(steps);
        if (guard.polygon_room(n + 2) != 0) return fail("allocating dynamic array space");
        const float dtheta = std::fabs(end - start) / static_cast<float>(n);
        plot_pie_wedge(c.x, c.y, static_cast<float>(v.element(explodes, i)), radius, n + 2, guard.x(), guard.y(),
                       start, end, dtheta, saturated_int(v.element(fills, i)),
                       static_cast<float>(v.element(fill_colours, i)),
                       static_cast<float>(v.element(outline_colours, i)));
        if (reduce::interrupted()) return 0;
        start = end;
    }
    flush_plot();
    if (guard.release_polygon() != 0) return fail("deleting dynamic array space");
    return 0;
}

}  // namespace

int pie_graph() {
    std::string echo = "PIEGRAPH";
    const float xlwind = getnam("XLWIND"), xuwind = getnam("XUWIND");
    const float window_size = std::min(std::fabs(xuwind - xlwind), std::fabs(getnam("YUWIND") - getnam("YLWIND")));
    const int units = read_units(echo);

    PieGuard guard;
    PieVectors v;
    if (fetch_vectors(v, echo) != 0) return 1;
    float radius = 0.0f;
    if (fetch_radius(units, xuwind - xlwind, radius, echo) != 0) return 1;
    double sum = 0.0;
    if (check_vectors(v, sum) != 0) return 1;
    Centre c;
    double angle = 0.0;
    if (fetch_centre_and_angle(c, angle, echo) != 0) return 1;

    guard.screen_only();
    bool first = true, picked = false;
    if (pd_cross_hair("Choose the location of the pie centre", "Choose the x-coordinate of the pie centre",
                      "Choose the y-coordinate of the pie centre", c.x_given, c.y_given, echo, first, c.x, c.y,
                      -100.0f, -100.0f, units, picked) != 0)
        return 0;
    if (picked) erase_cross_marker(c.x, c.y);
    guard.outputs_back();
    if (!std::isfinite(c.x)) return not_finite("x-coordinate of pie centre");
    if (!std::isfinite(c.y)) return not_finite("y-coordinate of pie centre");

    const double full_circle =
        std::max(500.0, std::trunc(500.0 * static_cast<double>(radius) / static_cast<double>(window_size)));
    record_echo_line(echo);
    return draw_wedges(v, sum, full_circle, c, radius, angle, guard);
}
