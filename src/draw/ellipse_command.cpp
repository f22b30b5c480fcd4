// The ELLIPSE command: an ellipse in graph units on the current axes, given by its radii,
// centre and angle, or fitted to x, y data so that it encloses a chosen fraction of the
// points (ellfit). The closed curve is drawn as a data curve (and kept for REPLOT) or
// stored as two output vectors; a fitted ellipse's parameters are printed and may be
// stored as scalars. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/attributes.h"
#include "draw/draw_commands.h"
#include "draw/ellipse_fit.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/replot_store.h"
#include "interp/commands_support.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace reduce = numeric::reduce;

namespace {

constexpr std::string_view routine = "ELLIPSE";

int fail(std::string_view text) { return reduce::fail(routine, text); }

// The state of one ELLIPSE command.
struct EllipseCommand {
    bool areplot = miscellaneous.replot;
    bool messages = true;
    bool fit = false;
    bool npts = false, fractn = false, xyout = false, pars = false;
    double a = 0, b = 0, xc = 0, yc = 0, angle = 0;
    double frac = 0.9;
    std::int64_t n = 260;
    std::string line = "ELLIPSE";
    int field = 2;  // the next field (1-based)
};

constexpr std::array<std::string_view, 13> ellipse_qualifiers{
    "REPLOT", "NOREPLOT", "MESSAGES", "NOMESSAGES", "POPULATE", "FIT", "NPTS", "NONPTS", "FRACTION", "NOFRACTION",
    "XYOUT", "NOXYOUT", "PARAMETERS"};
const QualifierRegistration ellipse_qualifiers_registered{"ELLIPSE", ellipse_qualifiers};

void read_qualifiers(EllipseCommand& e) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const bool on = !q.negated;
        switch (dispcmd::match_keyword(q.bare, ellipse_qualifiers)) {
        case 0: e.areplot = on; break;
        case 1: e.areplot = !on; break;
        case 2: e.messages = on; break;
        case 3: e.messages = !on; break;
        case 4: e.fit = !on; break;
        case 5: e.fit = on; break;
        case 6: e.npts = on; break;
        case 7: e.npts = !on; break;
        case 8: e.fractn = on; break;
        case 9: e.fractn = !on; break;
        case 10: e.xyout = on; break;
        case 11: e.xyout = !on; break;
        case 12: e.pars = on; break;
        default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        e.line += "\\" + q.typed;
    }
}

// A scalar from the next field (asked for when missing), echoed; refused when not finite.
int fetch_value(EllipseCommand& e, std::string_view what, double& value) {
    bool given = false;
    const std::string typed = reduce::field_string(e.field);
    if (reduce::fetch_scalar(routine, e.field, what, value, given, false, 0.0, e.line) != 0) return 1;
    ++e.field;
    if (!std::isfinite(value)) return fail((typed.empty() ? std::string(what) : typed) +
                                           " holds a value that is not a finite number");
    return 0;
}

// A radius: positive.
int fetch_radius(EllipseCommand& e, std::string_view what, double& value) {
    if (fetch_value(e, what, value) != 0) return 1;
    if (value < 0.0) return fail(std::string(what) + " < 0");
    if (value == 0.0) return fail(std::string(what) + " = 0");
    return 0;
}

int populate(EllipseCommand& e) {
    if (fetch_radius(e, "major axis radius", e.a) != 0) return 1;
    if (fetch_radius(e, "minor axis radius", e.b) != 0) return 1;
    if (fetch_value(e, "x-coordinate of ellipse centre", e.xc) != 0) return 1;
    if (fetch_value(e, "y-coordinate of ellipse centre", e.yc) != 0) return 1;
    return fetch_value(e, "ellipse angle in degrees", e.angle);
}

// A data vector from the next field, refused when it holds a value that is not finite.
int fetch_data(EllipseCommand& e, std::string_view what, std::vector<double>& v) {
    const std::string typed = reduce::field_string(e.field);
    if (reduce::fetch_vector_copy(routine, e.field, what, v, e.line) != 0) return 1;
    ++e.field;
    if (!std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); }))
        return fail((typed.empty() ? std::string(what) : typed) + " holds a value that is not a finite number");
    return 0;
}

// The next field as an output name: 0 with the target, echoed; 1 after a message.
int output_target(EllipseCommand& e, std::string_view missing, reduce::Target& t) {
    if (reduce::field_kind(e.field) != field_text) return fail(missing);
    if (reduce::parse_target(routine, e.field, t) != 0) return 1;
    e.line += " " + reduce::field_string(e.field);
    ++e.field;
    return 0;
}

// FIT: the data, the fraction, the fit, its messages and output scalars. 0 go on, 1 fail,
// 2 interrupted (end quietly).
int fit_data(EllipseCommand& e) {
    std::vector<double> x, y;
    if (fetch_data(e, "independent input variable", x) != 0) return 1;
    if (fetch_data(e, "dependent input variable", y) != 0) return 1;
    if (x.size() != y.size()) warning_message(routine, "input vectors have different lengths, using minimum");
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return fail("input vector lengths must be > 1");
    if (e.fractn) {
        if (fetch_value(e, "fraction of points inside ellipse", e.frac) != 0) return 1;
        if (e.frac < 0.0) return fail("fraction of points < 0");
        if (e.frac == 0.0) return fail("fraction of points = 0");
    }
    if (static_cast<double>(n) * e.frac < 0.5) return fail("FRAC * (input vector length) < 0.5");
    if (e.frac > 1.0) {
        warning_message(routine, "FRAC > 1, will be reset to 1");
        e.frac = 1.0;
    }
    FittedEllipse f;
    const int status = ellfit(std::span<const double>(x).first(n), std::span<const double>(y).first(n), e.frac, f);
    if (status == 1) return fail("error return 2 from ELLFIT routine");
    if (status == 2) return fail("unable to allocate dynamic array space in ELLFIT routine");
    if (reduce::interrupted()) return 2;
    e.a = f.a;
    e.b = f.b;
    e.xc = f.xcentr;
    e.yc = f.ycentr;
    e.angle = f.angle;
    if (e.messages) {
        rite("Major-axis = " + real8_to_char(e.a));
        rite("Minor-axis = " + real8_to_char(e.b));
        rite("Centre = (" + real8_to_char(e.xc) + "," + real8_to_char(e.yc) + ")");
        rite("Angle = " + real8_to_char(e.angle));
    }
    if (!e.pars) return 0;
    const std::array<double, 5> values = {e.a, e.b, e.xc, e.yc, e.angle};
    constexpr std::array<std::string_view, 5> missing = {
        "no output major axis scalar", "no output minor axis scalar", "no output x-coordinate scalar",
        "no output y-coordinate scalar", "no output angle scalar"};
    for (std::size_t k = 0; k < values.size(); ++k) {
        reduce::Target t;
        if (output_target(e, missing[k], t) != 0) return 1;
        if (reduce::store_scalar(routine, t, values[k], e.line) != 0) return 1;
    }
    return 0;
}

// The number of curve points from \NPTS: the whole part, down to a multiple of 4.
int fetch_point_count(EllipseCommand& e) {
    if (!e.npts) return 0;
    double v = 0.0;
    if (fetch_value(e, "number of output points", v) != 0) return 1;
    const double whole = std::trunc(v / 4.0) * 4.0;
    if (whole < 0.0) return fail("number of output points < 0");
    if (whole == 0.0) return fail("number of output points = 0");
    if (checked_int64(whole, e.n) != 0) return fail("allocating dynamic array space");
    return 0;
}

// The closed curve of n + 1 points into x and y. false when interrupted.
bool make_curve(const EllipseCommand& e, double* x, double* y) {
    constexpr double pi = 3.1415926535898;
    const std::int64_t q = e.n / 4;
    for (std::int64_t i = 0; i <= q; ++i) {  // first quadrant, (a, 0) to (0, b)
        const double t = static_cast<double>(i) * pi / 2.0 / static_cast<double>(q);
        x[i] = e.a * std::cos(t);
        y[i] = e.b * std::sin(t);
        if (reduce::interrupted()) return false;
    }
    for (std::int64_t i = 1; i <= q; ++i) {  // second quadrant, reflected in the y axis
        x[q + i] = -x[q - i];
        y[q + i] = y[q - i];
        if (reduce::interrupted()) return false;
    }
    for (std::int64_t i = 1; i <= 2 * q - 1; ++i) {  // lower half, through the centre
        x[2 * q + i] = -x[i];
        y[2 * q + i] = -y[i];
        if (reduce::interrupted()) return false;
    }
    const double c = cosd(e.angle), s = sind(e.angle);
    for (std::int64_t i = 0; i < e.n; ++i) {
        const double xi = x[i], yi = y[i];
        x[i] = xi * c - yi * s + e.xc;
        y[i] = yi * c + xi * s + e.yc;
        if (reduce::interrupted()) return false;
    }
    x[e.n] = x[0];
    y[e.n] = y[0];
    return true;
}

// Draws the curve as a data curve and keeps it for REPLOT when asked.
int draw_curve(const EllipseCommand& e, std::int32_t xa, std::int32_t ya, std::int32_t count) {
    {
        const AttributeGuard guard({"MASK", "HISTYP"});
        (void)setnam("MASK", 0.0f);
        (void)setnam("HISTYP", 0.0f);
        CurveArrays curve;
        curve.initx = xa;
        curve.inity = ya;
        curve.npt = count;
        orvanda_vexel(curve, draw_curve_only);
    }
    if (reduce::interrupted() || !e.areplot) return 0;
    ReplotArrays r;
    r.x = xa;
    r.y = ya;
    return replot_store(routine, 0, 0, 0, 1, r, count);
}

// Stores the curve in the two output vectors named by the next fields.
int store_curve(EllipseCommand& e, std::int32_t xa, std::int32_t ya, std::int32_t count) {
    reduce::Target tx;
    if (output_target(e, "no output independent vector", tx) != 0) return 1;
    if (reduce::store_vector(routine, tx, xa, count, 0, e.line) != 0) return 1;
    reduce::Target ty;
    if (output_target(e, "no output dependent vector", ty) != 0) return 1;
    return reduce::store_vector(routine, ty, ya, count, 0, e.line);
}

}  // namespace

int ellipse() {
    const reduce::TempSpaceGuard temp;
    EllipseCommand e;
    read_qualifiers(e);
    if (!e.fit) {
        if (e.fractn) warning_message(routine, "FRACTION and POPULATE qualifiers are incompatable");
        if (e.pars) warning_message(routine, "PARAMETERS and POPULATE qualifiers are incompatable");
        e.fractn = e.pars = false;
        if (populate(e) != 0) return 1;
    } else {
        const int status = fit_data(e);
        if (status == 1) return 1;
        if (status == 2) return 0;
    }
    if (fetch_point_count(e) != 0) return 1;
    std::int32_t count = 0;
    std::int32_t xa = 0, ya = 0;
    if (checked_narrow(e.n + 1, count) != 0) return fail("allocating dynamic array space");
    // make_curve writes every point: no zeros first, which cost seconds at 10^8 points.
    if (get_temp_space(xa, count, 8) != 0 || get_temp_space(ya, count, 8) != 0)
        return fail("allocating dynamic array space");
    if (!make_curve(e, r8_ptr(xa), r8_ptr(ya))) return 0;
    const int status = e.xyout ? store_curve(e, xa, ya, count) : draw_curve(e, xa, ya, count);
    if (status != 0) return 1;
    if (reduce::interrupted()) return 0;
    dispcmd::record_echo_line(e.line.substr(0, 1024));
    return 0;
}
