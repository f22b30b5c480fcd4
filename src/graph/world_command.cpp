// WORLD: points in graph units converted to world (plot) units or window percent, printed
// or stored; and world_to_vexel, the conversion back for one point. Called by the
// dispatcher through graph_commands.h, and by LINE through world.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/sysutil.h"
#include "graph/graph_commands.h"
#include "graph/world.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "numeric/reduction_support.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace reduce = numeric::reduce;

namespace {

// Converts points between graph units and plot units through the axis box, the axis limits and the
// two axis angles. WORLD reads its fields, loads the attributes once into a Forward and passes a
// scalar or each vector element through convert, then stores or prints the results. world_to_vexel
// solves the same equations the other way for one point, using geometry that stays loaded until
// worldtovexel.first is set. On a logarithmic axis both directions work in exponents, and the axis
// limits are exponents too.
constexpr std::string_view routine = "WORLD";
constexpr float kDegree = 0.0174532924f;  // pi / 180 as a 4-byte real

// Cosine and sine of an axis angle, tiny values taken as 0.
float trig_of(float degrees, bool sine) {
    const float v = sine ? std::sin(degrees * kDegree) : std::cos(degrees * kDegree);
    // The cosine of 90 degrees comes out near 1e-8 in 4-byte arithmetic; taken as 0, an upright
    // axis adds nothing to the other coordinate.
    return std::fabs(v) <= 1.0e-7f ? 0.0f : v;
}

// The attribute values the forward conversion needs.
struct Forward {
    double xmin = 0, ymin = 0, ax = 0, ay = 0;
    double xlaxis = 0, ylaxis = 0;
    double cx = 1, sx = 0, cy = 0, sy = 1;
    double xbase = 0, ybase = 0;
    bool percent = false;
    // The extents start at 1 so that the zero test in load_forward passes when percent is off and
    // the window is not read.
    double xlw = 0, ylw = 0, xw = 1, yw = 1;  // window lower corner and extent
};

// 1 when an axis range, the axis box or (in percent) the window has no extent.
int load_forward(bool percent, Forward& f) {
    const float xmin = getnam("XMIN"), xmax = getnam("XMAX"), ymin = getnam("YMIN"), ymax = getnam("YMAX");
    const float xl = getnam("XLAXIS"), xu = getnam("XUAXIS"), yl = getnam("YLAXIS"), yu = getnam("YUAXIS");
    f.percent = percent;
    if (percent) {
        f.xlw = getnam("XLWIND");
        f.ylw = getnam("YLWIND");
        f.xw = static_cast<double>(getnam("XUWIND")) - f.xlw;
        f.yw = static_cast<double>(getnam("YUWIND")) - f.ylw;
    }
    // Each of these differences is a divisor or makes a scale zero, so the test comes before the
    // scales are formed.
    if (xmax == xmin || ymax == ymin || xu == xl || yu == yl || f.xw == 0.0 || f.yw == 0.0) return 1;
    f.xmin = xmin;
    f.ymin = ymin;
    f.xbase = std::fabs(getnam("XLOG"));
    f.ybase = std::fabs(getnam("YLOG"));
    const float xa = getnam("XAXISA"), ya = getnam("YAXISA");
    f.cx = trig_of(xa, false);
    f.sx = trig_of(xa, true);
    f.cy = trig_of(ya, false);
    f.sy = trig_of(ya, true);
    // Plot units along the axis per graph unit, or per exponent on a logarithmic axis.
    f.ax = (static_cast<double>(xu) - xl) / (static_cast<double>(xmax) - xmin);
    f.ay = (static_cast<double>(yu) - yl) / (static_cast<double>(ymax) - ymin);
    f.xlaxis = xl;
    f.ylaxis = yl;
    return 0;
}

// The position of v on an axis: v itself for a base up to 1, which means a linear axis, else its
// logarithm, so 1000 with base 10 gives 3. Zero and negative values have no logarithm and are
// taken as 1.0e-36, far down the axis.
double exponent(double v, double base) {
    if (base <= 1.0) return v;
    return std::log(v <= 0.0 ? 1.0e-36 : v) / std::log(base);
}

// Measures the point along each axis from its lower end, then adds both distances as vectors at
// the axis angles. With x limits 0..10 on an axis from 20 to 120 and angles 0 and 90, x = 3 gives
// u = 30 and xout = 50; in a window from 0 to 200 that is 25 percent.
void convert(const Forward& f, double x, double y, double& xout, double& yout) {
    const double u = (exponent(x, f.xbase) - f.xmin) * f.ax;
    const double v = (exponent(y, f.ybase) - f.ymin) * f.ay;
    xout = f.xlaxis + u * f.cx + v * f.cy;
    yout = f.ylaxis + u * f.sx + v * f.sy;
    if (f.percent) {
        xout = (xout - f.xlw) / f.xw * 100.0;
        yout = (yout - f.ylw) / f.yw * 100.0;
    }
}

// xin from field 2: a number or an expression giving a scalar or a vector.
int fetch_xin(std::string& echo, int& ndim, double& x, std::int32_t& xaddr, int& n) {
    const int kind = reduce::field_kind(2);
    const std::string typed = reduce::field_string(2);
    if (kind == field_number) {
        ndim = 0;
        // reals counts from 0, so field 2 is element 1.
        x = parseinputline.reals[1];
        echo += " " + real8_to_char(x);
        return 0;
    }
    if (kind != field_text) return reduce::fail(routine, "expecting xin");
    int d1 = 0, d2 = 0, d3 = 0;
    if (get_variable(typed, ndim, x, xaddr, d1, d2, d3) != 0) return 1;
    if (ndim == 2) return reduce::fail(routine, typed + " is a matrix");
    if (ndim == 3) return reduce::fail(routine, typed + " is a tensor");
    if (ndim != 0 && ndim != 1) return reduce::fail(routine, "expecting xin");
    // Only the vector path uses n; for a scalar it has no effect.
    n = d1;
    echo += " " + typed;
    return 0;
}

}  // namespace

// The positions are the case numbers in world_orvanda, where ABSOLUTE acts just like NOPERCENT.
constexpr std::array<std::string_view, 3> world_qualifiers{"PERCENT", "NOPERCENT", "ABSOLUTE"};
const QualifierRegistration world_qualifiers_registered{"WORLD", world_qualifiers};

int world_orvanda() {
    const reduce::TempSpaceGuard temp;
    std::string echo = "WORLD";
    bool percent = false;
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        switch (dispcmd::match_keyword(q.bare, world_qualifiers)) {
            case 0: percent = !q.negated; break;
            case 1:
            case 2: percent = q.negated; break;
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    int ndim = 0, n = 1;
    double xs = 0.0, ys = 0.0;
    std::int32_t xaddr = 0, yaddr = 0;
    if (fetch_xin(echo, ndim, xs, xaddr, n) != 0) return 1;
    bool given = false;
    // The shape of xin decides that of yin: a vector needs a vector, a scalar a scalar.
    if (ndim == 1) {
        int ny = 0;
        if (reduce::fetch_vector(routine, 3, "yin vector", yaddr, ny, echo) != 0) return 1;
        if (ny != n) {
            warning_message(routine, "x and y vectors have different lengths, using minimum");
            // Vectors of 5 and 3 elements give 3 points.
            n = std::min(n, ny);
        }
    } else if (reduce::fetch_scalar(routine, 3, "yin scalar", ys, given, false, 0.0, echo) != 0) {
        return 1;
    }
    // A text in field 4 asks for storing and makes field 5 compulsory. Both targets are parsed
    // before anything is converted, so a bad second name stops the command before the first result
    // is stored.
    const bool store = reduce::field_kind(4) == field_text;
    reduce::Target xt, yt;
    if (store) {
        if (reduce::parse_target(routine, 4, xt) != 0) return 1;
        echo += " " + reduce::field_string(4);
        if (reduce::field_kind(5) != field_text) return reduce::fail(routine, "expecting yout");
        if (reduce::parse_target(routine, 5, yt) != 0) return 1;
        echo += " " + reduce::field_string(5);
    }
    Forward f;
    if (load_forward(percent, f) != 0) return reduce::fail(routine, "zero axis range");
    const std::string head = percent ? "percentage of the world units: xout = " : "world units: xout = ";
    if (ndim == 0) {
        double xo = 0.0, yo = 0.0;
        convert(f, xs, ys, xo, yo);
        if (store) {
            if (reduce::store_scalar(routine, xt, xo, echo) != 0 || reduce::store_scalar(routine, yt, yo, echo) != 0)
                return 1;
        } else {
            rite(head + real8_to_char(xo) + ", yout = " + real8_to_char(yo));
        }
    } else {
        std::int32_t xo = 0, yo = 0;
        if (reduce::zeroed_array(routine, n, xo) != 0 || reduce::zeroed_array(routine, n, yo) != 0) return 1;
        // The addresses become pointers only after both result arrays exist, so no allocation
        // falls between taking a pointer and using it in the loop.
        const double* x = r8_ptr(xaddr);
        const double* y = r8_ptr(yaddr);
        double* xr = r8_ptr(xo);
        double* yr = r8_ptr(yo);
        for (int i = 0; i < n; ++i) {
            // An interrupt ends the command with 0 before any result is stored, printed or
            // recorded.
            if (reduce::interrupted()) return 0;
            convert(f, x[i], y[i], xr[i], yr[i]);
        }
        if (store) {
            if (reduce::store_vector(routine, xt, xo, n, 0, echo) != 0 ||
                reduce::store_vector(routine, yt, yo, n, 0, echo) != 0)
                return 1;
        } else {
            for (int i = 0; i < n; ++i) rite(head + real8_to_char(xr[i]) + ", yout = " + real8_to_char(yr[i]));
        }
    }
    dispcmd::record_echo_line(echo);
    return 0;
}

namespace {

// The inverse geometry world_to_vexel keeps between calls.
struct Inverse {
    // ax and ay are graph units per plot unit here, the reverse of the scales in Forward. d is the
    // determinant of the two axis directions.
    float xmin = 0, ymin = 0, xlaxis = 0, ylaxis = 0;
    float cx = 1, sx = 0, cy = 0, sy = 1, d = 1, ax = 0, ay = 0;
    float xbase = 0, ybase = 0;
    bool degenerate = true;
};
Inverse inverse;

void load_inverse() {
    Inverse& v = inverse;
    float xmin = getnam("XMIN"), xmax = getnam("XMAX"), ymin = getnam("YMIN"), ymax = getnam("YMAX");
    v.xbase = std::fabs(getnam("XLOG"));
    v.ybase = std::fabs(getnam("YLOG"));
    // Whole exponents on a logarithmic axis, in these copies only: the user's limits stay.
    if (v.xbase > 1.0f) {
        // Limits of 0.3 and 2.7 become 0 and 3.
        xmin = std::floor(xmin);
        xmax = std::ceil(xmax);
    }
    if (v.ybase > 1.0f) {
        ymin = std::floor(ymin);
        ymax = std::ceil(ymax);
    }
    const float xa = getnam("XAXISA"), ya = getnam("YAXISA");
    v.cx = trig_of(xa, false);
    v.sx = trig_of(xa, true);
    v.cy = trig_of(ya, false);
    v.sy = trig_of(ya, true);
    // Zero when the axes are parallel or opposite, as the two directions then cannot be told
    // apart. Angles 0 and 90 give 0 * 0 - 1 * 1 = -1.
    v.d = v.sx * v.cy - v.cx * v.sy;
    v.xlaxis = getnam("XLAXIS");
    v.ylaxis = getnam("YLAXIS");
    const float xw = getnam("XUAXIS") - v.xlaxis, yw = getnam("YUAXIS") - v.ylaxis;
    // Marks the cases in which the scales or the solution would divide by zero; world_to_vexel
    // then skips the calculation.
    v.degenerate = v.d == 0.0f || xw == 0.0f || yw == 0.0f;
    v.ax = v.degenerate ? 0.0f : (xmax - xmin) / xw;
    v.ay = v.degenerate ? 0.0f : (ymax - ymin) / yw;
    v.xmin = xmin;
    v.ymin = ymin;
}

// Undoes exponent(): 2 with base 10 gives 100, and a linear value passes unchanged.
float from_exponent(float v, float base) { return base > 1.0f ? std::exp(v * std::log(base)) : v; }

}  // namespace

void world_to_vexel(float xin, float yin, float& xout, float& yout) {
    // Changed axis attributes take effect only after the flag has been set again; until then the
    // geometry loaded earlier is used.
    if (worldtovexel.first) {
        load_inverse();
        worldtovexel.first = false;
    }
    const Inverse& v = inverse;
    float x = v.xmin, y = v.ymin;
    if (!v.degenerate) {
        const float dx = xin - v.xlaxis, dy = yin - v.ylaxis;
        // Solves the two equations of convert for the distances along the axes. With angles 0 and
        // 90, d is -1 and the bracket is -dx, so the distance along x is simply dx.
        x = v.xmin + (dy * v.cy - dx * v.sy) / v.d * v.ax;
        y = v.ymin + (dx * v.sx - dy * v.cx) / v.d * v.ay;
    }
    // Applies to the degenerate case as well: a lower limit of 0 on a base 10 axis is returned as
    // 1.
    xout = from_exponent(x, v.xbase);
    yout = from_exponent(y, v.ybase);
}
