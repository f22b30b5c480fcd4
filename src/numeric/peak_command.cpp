// PEAK: walks a stored curve with the graphics cursor, moving to the next maximum or minimum
// to the right or left, fitting parabolas, setting a tolerance line and an amplitude floor,
// and recording points that become two vectors at the end. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/cursor_readout.h"
#include "core/device_ranges.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/replot_store.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "numeric/numeric_commands.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Runs a loop driven by single keys over one curve of the replot store. peak() checks the line,
// reads the plot geometry and takes two temporary arrays; dialogue() then reads a key, has act()
// carry it out on the shared Peak state, and repeats until a key exits or a step fails. Scans and
// fits meet in move_to, which sets the current data point and, if it can be shown, the cross-hair
// and arrow. Recording copies that current point, not the place where the cross-hair was left. A
// normal exit turns the arrays into the output variables.
constexpr std::string_view routine = "PEAK";
// Serves both as the first size of the record arrays and as the amount added when they are full.
constexpr int record_growth = 64;

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// One line on the graphics library's output unit: a blank, then the text.
void say(std::string_view text) {
    transparent_mode(0);
    transparent_mode2(0);
    (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text));
}

// A format that fails gives an empty string, so callers still print the words around the number.
std::string formatted(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string text, error;
    if (recio::format_to_text(format, items, 132, text, error) != 0) return "";
    return text;
}

// The M key prints the first four of these lines and then menu_tail, so a line added or moved near
// the top also means changing the literal 4 in act().
constexpr std::string_view start_menu[] = {
    " <   leftscan      >   rightscan",
    " Fn  2n+1 pt.fit   Pn  n pt.peak",
    " +   maxima        -   minima",
    " D   display       R   record        S   symbol",
    " A   amplitude     Y   Y tolerance   N   no tolerance",
    " H   help          C   curve         /   clear alphanumerics",
    " E   exit          M   display menu",
};

constexpr std::string_view menu_tail[] = {
    " A   amplitude     Y   tolerance     N   no tolerance",
    " H   help          C   curve         /   clear_alphanumerics",
    " Q   quit          M   display menu",
};

constexpr std::string_view help_text[] = {
    " <  move the cursor to the nearest peak to the Left",
    " >  move the cursor to the nearest peak to the Right",
    " Pn  Only sets the number of points to lsq fit a parabola",
    "     through 2*n+1 points. The default is n=1",
    "   NOTE: Use only with > when enabled             ",
    "         Use n=0 to disable ",
    " Fn  Fits lsq parabola to 2*n+1 nearby points (n=1...9)",
    "    and moves the cursor to the fitted peak location.",
    "    For example, F3 would peak fit the surrounding 7 pts.",
    " +   search for peaks (maxima).",
    " -   search for dips  (minima); this is the default.",
    " A   Ignore peaks (or dips) of small amplitude. The user",
    "    is prompted to enter a limiting amplitude by returning",
    "    two cursor Y-coords. (abort entry with \"Z\").",
    " Y   Set the Y tolerance parameter. Move the cursor to the",
    "    desired Y-value and enter any character (abort with Z)",
    "   The Y line will be updated to reflect its new position",
    " N   Disable the Y-tolerance flag.",
    " R   Record (save) the cursor position. The cursor",
    "     position is also displayed.",
    " S   Save the cursor position and flag with a symbol on",
    "     the plot. The cursor position is also displayed.",
    " Cn  Perform operations on the n th plot on screen.",
    " H   HELP: Displays this page of commands.",
    " Q   Quit",
};

// An output variable as parsed from the line at the start. It is kept until the dialogue ends,
// when store() writes to it.
struct Output {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};

// Plot geometry, read once.
struct Geometry {
    // Three scales are in play: plot units (the AXIS and WIND members), axis values (xmin to ymax)
    // and data values. On a logarithmic axis the axis value is the exponent, so with xbase = 10 an
    // xmax of 3 stands for the data value 1000. A base of 1 or less means a linear axis.
    float xlwind = 0, xuwind = 0, ylwind = 0, yuwind = 0;
    float xlaxis = 0, xuaxis = 0, ylaxis = 0, yuaxis = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    float xbase = 0, ybase = 0;
    double xfac = 0, yfac = 0;
    float al = 0, aw = 0;
    bool xlog() const { return xbase > 1.0f; }
    bool ylog() const { return ybase > 1.0f; }
    // Data value <-> axis value.
    double x_axis(double v) const { return xlog() ? std::log(v) / std::log(double{xbase}) : v; }
    // With ybase = 10 a data value of 100 becomes 2, and y_data turns 2 back into 100. Zero gives
    // minus infinity and a negative value gives NaN, so results need a range check before they are
    // plotted.
    double y_axis(double v) const { return ylog() ? std::log(v) / std::log(double{ybase}) : v; }
    double x_data(double a) const { return xlog() ? std::pow(double{xbase}, a) : a; }
    double y_data(double a) const { return ylog() ? std::pow(double{ybase}, a) : a; }
};

Geometry read_geometry() {
    Geometry g;
    g.xlwind = getnam("XLWIND");
    g.xuwind = getnam("XUWIND");
    g.ylwind = getnam("YLWIND");
    g.yuwind = getnam("YUWIND");
    g.xlaxis = getnam("XLAXIS");
    g.xuaxis = getnam("XUAXIS");
    g.ylaxis = getnam("YLAXIS");
    g.yuaxis = getnam("YUAXIS");
    g.xmin = getnam("XMIN");
    g.xmax = getnam("XMAX");
    g.ymin = getnam("YMIN");
    g.ymax = getnam("YMAX");
    g.xbase = getnam("XLOG");
    g.ybase = getnam("YLOG");
    // Axis values per plot unit. An axis from 2 to 12 plot units showing 0 to 50 gives xfac = 5,
    // so plot position 4 is the value (4 - 2) * 5 + 0 = 10.
    g.xfac = (double{g.xmax} - g.xmin) / (double{g.xuaxis} - g.xlaxis);
    g.yfac = (double{g.ymax} - g.ymin) / (double{g.yuaxis} - g.ylaxis);
    // The arrow is a twentieth of the axis height long, and its head a quarter of that.
    g.al = 0.05f * (g.yuaxis - g.ylaxis);
    g.aw = 0.25f * g.al;
    return g;
}

// The state of one PEAK dialogue.
struct Peak {
    // x() and y() take point numbers from 1 to points() and read the stored curve directly,
    // without a copy. xuser and yuser are where the next scan starts and what R and S record; xl
    // and yl place the cross-hair. ipeak is 1 for maxima and -1 for minima. flag tells that an
    // arrow is on the screen, with its corners kept in arrow_x and arrow_y.
    Geometry g;
    int icurv = 0;
    double xuser = 0, yuser = 0;  // the current point, data values
    float xl = 0, yl = 0;         // where the cross-hair goes at the next read
    float xpeak = 0, ypeak = 0;
    int ipeak = -1;
    bool pkfit = false;
    int nparab = 1;
    bool ytflag = false;
    float ytol = 0;
    double yltol = 0;
    double fyamp = 0;
    int nr = 0, ncsize = record_growth;
    std::int32_t ixad = 0, iyad = 0;
    bool flag = false;
    float arrow_x[5]{}, arrow_y[5]{};

    int points() const { return replot_common.numrepl[static_cast<std::size_t>(icurv)]; }
    double x(int j) const { return r8d(std::int64_t{replot_common.intx[static_cast<std::size_t>(icurv)]} + j); }
    double y(int j) const { return r8d(std::int64_t{replot_common.inty[static_cast<std::size_t>(icurv)]} + j); }
};

// A result of a key that ends the dialogue.
enum class Outcome { Go, Exit, Fail };

// The X11 window's read-out shows the page corners in the units chosen for the cursor,
// from the axes and window PEAK read.
void set_readout(const Geometry& g) {
    cross_hair_snapshot = {g.xlaxis, g.xuaxis, g.ylaxis, g.yuaxis, g.xmin,   g.xmax,
                           g.ymin,   g.ymax,   g.xuwind, g.xlwind, g.yuwind, g.ylwind};
    set_cursor_readout();
}

void draw_arrow(const Peak& p) {
    // Pen 3 moves and pen 2 draws: the first two corners make the shaft, the last three the head,
    // which passes through the tip.
    static constexpr int pens[5] = {3, 2, 3, 2, 2};
    for (int k = 0; k < 5; ++k) plot_r(p.arrow_x[k], p.arrow_y[k], pens[k]);
}

// Erases the arrow on the screen (if any) and draws one at (xl, yl) in the search direction.
void new_arrow(Peak& p) {
    // The old arrow is erased from its stored corners, because xl, yl and the search direction may
    // have changed since it was drawn. Erasing must therefore come before the new corners are
    // copied in.
    if (p.flag) {
        (void)setnam("PTYPE", 1.0f);
        draw_arrow(p);
        (void)setnam("PTYPE", 0.0f);
    }
    // For maxima the arrow stands above the point and points down, for minima below it and points
    // up. With yl = 5 and al = 0.4 the shaft starts at 5.4 or at 4.6.
    const float s = p.ipeak == 1 ? 1.0f : -1.0f;
    const float al = p.g.al, aw = p.g.aw;
    const float xs[5] = {p.xl, p.xl, p.xl - aw, p.xl, p.xl + aw};
    const float ys[5] = {p.yl + s * al, p.yl, p.yl + s * aw, p.yl, p.yl + s * aw};
    std::copy(xs, xs + 5, p.arrow_x);
    std::copy(ys, ys + 5, p.arrow_y);
    draw_arrow(p);
    flush_plot();
    p.flag = true;
    p.xpeak = p.xl;
    p.ypeak = p.yl;
}

// Moves the current point to data point (xv, yv); clamp_y keeps the cross-hair in the box.
void move_to(Peak& p, double xv, double yv, bool clamp_y) {
    // The current point is set before the range check, so a later scan goes on from an extremum
    // that could not be shown, while the cross-hair and arrow stay where they were.
    p.xuser = xv;
    p.yuser = yv;
    const double ax = p.g.x_axis(xv);
    // Written as a negated range test so that NaN, as from the logarithm of a negative x, also
    // counts as outside.
    if (!(ax >= p.g.xmin && ax <= p.g.xmax) || (p.g.ylog() && !(yv > 0.0))) {
        say("extremum found outside plot range");
        return;
    }
    p.xl = static_cast<float>((ax - p.g.xmin) / p.g.xfac + p.g.xlaxis);
    p.yl = static_cast<float>((p.g.y_axis(yv) - p.g.ymin) / p.g.yfac + p.g.ylaxis);
    if (clamp_y) p.yl = std::clamp(p.yl, p.g.ylaxis, p.g.yuaxis);
    new_arrow(p);
}

// The tolerance line from XMIN to XMAX at ytol; erase draws it at the erase level.
void tolerance_line(const Peak& p, bool erase) {
    std::int32_t xs = 0, ys = 0;
    if (get_temp_space(xs, 2, 8) != 0 || get_temp_space(ys, 2, 8) != 0) return;
    // The ends are converted to data values because the curve is drawn from data, as a stored one
    // is; on a logarithmic axis xmin itself is an exponent.
    r8d(std::int64_t{xs} + 1) = static_cast<float>(p.g.x_data(p.g.xmin));
    r8d(std::int64_t{xs} + 2) = static_cast<float>(p.g.x_data(p.g.xmax));
    r8d(std::int64_t{ys} + 1) = p.ytol;
    r8d(std::int64_t{ys} + 2) = p.ytol;
    const AttributeGuard guard({"MASK", "HISTYP", "ERRBAR"});
    (void)setnam("MASK", 0.0f);
    (void)setnam("HISTYP", 0.0f);
    (void)setnam("ERRBAR", 0.0f);
    if (erase) (void)setnam("PTYPE", 1.0f);
    CurveArrays curve;
    curve.initx = xs;
    curve.inity = ys;
    curve.npt = 2;
    orvanda_vexel(curve, draw_curve_only);
    if (erase) (void)setnam("PTYPE", 0.0f);
    // The two arrays are freed one by one, since the recorded points also live in temporary space
    // and must last until the dialogue ends.
    delete_one_temp_array(xs);
    delete_one_temp_array(ys);
}

// The amplitude floor for an extremum found with the tolerance on: true when it is passed over.
bool too_small(const Peak& p, double value) {
    // The floor is a share of the axis range, measured from the tolerance line in axis values. On
    // a linear axis from 0 to 200 with fyamp = 0.1 and the line at 50, maxima below 70 and minima
    // above 30 are passed over. With the tolerance off the amplitude setting has no effect.
    if (!p.ytflag) return false;
    const double floor = std::fabs(double{p.g.ymax} - p.g.ymin) * p.fyamp;
    const double a = p.g.y_axis(value), t = p.g.y_axis(p.ytol);
    return p.ipeak == 1 ? a < t + floor : a > t - floor;
}

// The extreme point of y over k = from .. to (either direction), the first one met winning.
int extreme(const Peak& p, int from, int to) {
    // The start point is included, and to is too, since the loop stops one step beyond it.
    const int step = from <= to ? 1 : -1;
    int best = from;
    for (int k = from; k != to + step; k += step) {
        if (p.ipeak == 1 ? p.y(k) > p.y(best) : p.y(k) < p.y(best)) best = k;
    }
    return best;
}

// The plain scans: dir 1 to the right, -1 to the left.
void plain_scan(Peak& p, int dir) {
    // The scan begins 0.2% of the axis range behind the current point, so that rounding cannot
    // drop that point itself. It walks by point number, so right means right on the plot when x
    // increases along the curve.
    const double shift = 0.002 * (double{p.g.xmax} - p.g.xmin);
    const float limit = static_cast<float>(p.g.x_data(p.g.x_axis(p.xuser) - dir * shift));
    const int n = p.points();
    int taken = 0, jicr = 0, jdcr = 0;
    double d = 0.0;
    for (int j = dir > 0 ? 1 : n; dir > 0 ? j <= n : j >= 1; j += dir) {
        if (dir > 0 ? p.x(j) >= limit : p.x(j) <= limit) {
            ++taken;
            const double previous = d;
            d = p.y(j) - p.ytol;
            // jicr holds the latest rise and jdcr the latest fall. With the tolerance off each
            // step between neighbours counts; with it on, a step counts when y crosses or touches
            // the line. taken must reach 2 so that point j - dir exists and previous holds a real
            // difference.
            if (taken >= 2 && (d * previous <= 0.0 || !p.ytflag)) {
                if (p.y(j) >= p.y(j - dir)) jicr = j;
                else jdcr = j;
            }
        }
        if (jicr == 0 || jdcr == 0) continue;
        int k = 0;
        if (dir > 0) {
            // A maximum is bracketed by a rise followed by a fall. For y = 0, 5, 9, 4, 1 with the
            // line at 3, the rise is at point 2 and the fall at 5, so points 2 to 4 are searched
            // and point 3 is chosen. A minimum needs a fall followed by a rise.
            if (p.ipeak == 1 && jdcr >= jicr) k = extreme(p, jicr, jdcr - 1);
            else if (p.ipeak == -1 && jdcr < jicr) k = extreme(p, jdcr, jicr - 1);
        } else {
            if (p.ipeak == 1 && jicr > jdcr) k = extreme(p, jicr, jdcr + 1);
            else if (p.ipeak == -1 && jicr < jdcr) k = extreme(p, jdcr, jicr + 1);
        }
        // An extremum under the amplitude floor does not end the scan; the walk continues to the
        // next bracket.
        if (k == 0 || too_small(p, p.y(k))) continue;
        move_to(p, p.x(k), p.y(k), false);
        return;
    }
    say("no peak found");
}

struct Sums {
    double m = 0, sx = 0, sx2 = 0, sx3 = 0, sx4 = 0, sy = 0, sxy = 0, sx2y = 0;
    // A sign of -1 takes out a point added earlier, which lets parabola_scan slide its window
    // without summing it afresh.
    void add(double x, double y, double sign) {
        m += sign;
        sx += sign * x;
        sx2 += sign * x * x;
        sx3 += sign * x * x * x;
        sx4 += sign * x * x * x * x;
        sy += sign * y;
        sxy += sign * x * y;
        sx2y += sign * x * x * y;
    }
};

// The curve is a x^2 + b x + c. When det is below 1e-35 in size the coefficients were not computed
// and are zero, so callers test det before they use them.
struct Parabola {
    double det = 0, a = 0, b = 0, c = 0;
};

Parabola solve(const Sums& s) {
    Parabola r;
    // Eliminating c from the three normal equations leaves two in a and b, solved by Cramer's
    // rule. The points (0,0), (1,1), (2,4) give c11 = -12, c12 = -6, c21 = -6, c22 = -2 and det =
    // -12; z1 = -12 and z2 = -6 then give a = 1, b = 0, c = 0.
    const double c11 = s.sx * s.sx2 - s.m * s.sx3;
    const double c12 = s.sx * s.sx - s.m * s.sx2;
    const double c21 = s.sx2 * s.sx3 - s.sx * s.sx4;
    const double c22 = s.sx2 * s.sx2 - s.sx * s.sx3;
    r.det = c11 * c22 - c12 * c21;
    if (std::fabs(r.det) < 1e-35) return r;
    const double z1 = s.sx * s.sy - s.m * s.sxy;
    const double z2 = s.sx2 * s.sxy - s.sx * s.sx2y;
    r.a = (z1 * c22 - z2 * c12) / r.det;
    r.b = (z2 * c11 - z1 * c21) / r.det;
    r.c = (s.sy - r.a * s.sx2 - r.b * s.sx) / s.m;
    return r;
}

// The right scan with a moving parabola of 2n+1 points.
void parabola_scan(Peak& p) {
    const int n = p.nparab, npts = p.points();
    const double shift = 0.002 * (double{p.g.xmax} - p.g.xmin);
    const float xs = static_cast<float>(p.g.x_data(p.g.x_axis(p.xuser) - shift));
    Sums s;
    bool fitted = false;
    int windows = 0;
    double a = 0.0, d = 0.0;
    for (int j = 1; j <= npts; ++j) {
        if (p.x(j) < xs) continue;
        if (!fitted) {
            // The first window must fit whole on both sides of its centre, so centres near the
            // start of the curve are skipped.
            if (j - n < 1 || j + n > npts) continue;
            s = {};
            for (int k = j - n; k <= j + n; ++k) s.add(p.x(k), p.y(k), 1.0);
            fitted = true;
        } else {
            if (j + n > npts) continue;
            // Moving the centre one point on brings in the point at the right edge and drops the
            // one just left of the window, which keeps 2n+1 points in the sums.
            s.add(p.x(j + n), p.y(j + n), 1.0);
            s.add(p.x(j - n - 1), p.y(j - n - 1), -1.0);
        }
        ++windows;
        const double previous_a = a;
        const Parabola r = solve(s);
        if (std::fabs(r.det) < 1e-35 || static_cast<float>(r.a) == 0.0f) continue;
        a = r.a;
        const double previous_d = d;
        // d is the distance from the window's centre to the vertex of its parabola. When d changes
        // sign between windows of the same curvature, the vertex has been passed.
        d = -r.b / (2.0 * r.a) - p.x(j);
        if (windows < 2 || d * previous_d > 0.0 || a * previous_a <= 0.0) continue;
        // The centre closer to its own vertex wins. If d goes from 0.3 at point 4 to -0.7 at point
        // 5, point 4 is taken.
        const int k = std::fabs(d) > std::fabs(previous_d) ? j - 1 : j;
        // A negative a opens downwards and is a maximum, so one of the wrong kind is skipped and
        // the scan goes on. The tolerance line and amplitude floor are not consulted here.
        if ((a < 0.0) == (p.ipeak == 1)) {
            move_to(p, p.x(k), p.y(k), false);
            return;
        }
    }
    say("no peak found");
}

// F: a parabola through 2n+1 points around the current point. Fail ends PEAK.
Outcome parabola_fit(Peak& p, int n) {
    if (n == 0) {
        say("n<0 not allowed, use Pn to set n>0");
        return Outcome::Go;
    }
    const int npts = p.points();
    if (npts < 1) {
        say("Fewer than 2*n+1 data points available");
        return Outcome::Go;
    }
    const double xc = p.xuser;
    int centre = npts;
    for (int j = 1; j <= npts; ++j) {
        if (p.x(j) < xc) continue;
        // Picks the nearer of the points on either side of xc, a tie going to the right one. For
        // xc = 2.4 between x = 2 and 3 the distances are 0.4 and 0.6, so the point at 2 is the
        // centre. If the whole curve lies left of xc the last point stays the centre.
        centre = j > 1 && p.x(j) - xc > xc - p.x(j - 1) ? j - 1 : j;
        break;
    }
    // Near an end the window is shifted, not cut. With 10 points and n = 3, centre 2 uses points 1
    // to 7 and centre 9 uses 4 to 10. A curve shorter than 2n+1 points is used whole, and the fit
    // is still tried after the message.
    int jl = centre - n, ju = centre + n;
    if (jl < 1) {
        jl = 1;
        ju = std::min(2 * n + 1, npts);
    }
    if (ju > npts) {
        ju = npts;
        jl = std::max(npts - 2 * n, 1);
    }
    if (ju - jl + 1 < 2 * n + 1) say("Fewer than 2*n+1 data points available");
    Sums s;
    for (int k = jl; k <= ju; ++k) s.add(p.x(k), p.y(k), 1.0);
    const Parabola r = solve(s);
    if (std::fabs(r.det) < 1e-35) {
        say("zero determinany found in LSQ fit");
        return Outcome::Fail;
    }
    if (r.a == 0.0) {
        say("quadratic term zero, no peak fit found");
        return Outcome::Fail;
    }
    // The vertex is at -b / 2a. For a = -2, b = 12, c = -10 that is x = 3, where y = (-2 * 3 + 12)
    // * 3 - 10 = 8.
    const double xv = (r.b / r.a) / -2.0;
    const double yv = (r.a * xv + r.b) * xv + r.c;
    const double lo = static_cast<float>(p.g.x_data(p.g.xmin)), hi = static_cast<float>(p.g.x_data(p.g.xmax));
    if (xv < lo || xv > hi) {
        say("Fitted peak outside plot range");
    } else {
        // A logarithmic axis has no place for a value of zero or less. The fitted point still
        // becomes the current one, but no arrow is drawn.
        if (p.g.ylog() && !(yv > 0.0)) {
            p.xuser = xv;
            p.yuser = yv;
            say("extremum found outside plot range");
            return Outcome::Go;
        }
        // Unlike the scans, the fit can give a y beyond the data and the axis, so the cross-hair
        // is clamped to the box while yuser keeps the fitted value.
        move_to(p, xv, yv, true);
    }
    // The sign of a decides what is reported, whichever kind of extremum the + and - keys have
    // chosen.
    say(r.a > 0.0 ? "successful fit, minimum found" : "successful fit, maximum found");
    return Outcome::Go;
}

void amplitude(Peak& p) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    char k1 = ' ', k2 = ' ';
    // The second cross-hair starts where the first was read, so the user drags out a height. Z at
    // either reading leaves the old amplitude in force.
    crosshair_r(x1, y1, k1, p.xl, static_cast<float>(p.yltol));
    if (k1 == 'Z' || k1 == 'z') return;
    crosshair_r(x2, y2, k2, x1, y1);
    if (k2 == 'Z' || k2 == 'z') return;
    const auto on_screen = [&](float y) { return y >= p.g.ylaxis && y <= p.g.yuaxis; };
    if (!on_screen(y1) || !on_screen(y2)) {
        say(" cursor off the screen");
        return;
    }
    // A share of the axis height: readings at 4 and 6 on an axis from 2 to 10 give 0.25, shown as
    // 25.00%. Anything under 0.25% switches the floor off.
    p.fyamp = std::fabs(double{y2} - y1) / (double{p.g.yuaxis} - p.g.ylaxis);
    if (p.fyamp < 0.0025) p.fyamp = 0.0;
    say(" Peak amplitudes < " + formatted("(F6.2)", {100.0 * p.fyamp}) + "% ignored");
}

void tolerance(Peak& p) {
    // Goes back to the plain right scan, since parabola_scan does not look at the tolerance line.
    p.pkfit = false;
    float x = 0, y = 0;
    char key = ' ';
    crosshair_r(x, y, key, p.xl, static_cast<float>(p.yltol));
    p.yltol = y;
    if (key == 'Z' || key == 'z') return;
    // The old line is erased by drawing it again from the old ytol, so this has to come before
    // ytol is changed.
    if (p.ytflag) tolerance_line(p, true);
    if (y < p.g.ylaxis || y > p.g.yuaxis) {
        say("cursor off the screen");
        return;
    }
    // Turns the plot position into an axis value and then into a data value. On an axis from 2 to
    // 12 plot units showing 0 to 50, y = 4 gives (4 - 2) * 5 + 0 = 10.
    p.ytol = static_cast<float>(p.g.y_data((y - p.g.ylaxis) * p.g.yfac + p.g.ymin));
    p.ytflag = true;
    tolerance_line(p, false);
    say(" Y-Tolerance=" + formatted("(1P,D12.3)", {double{p.ytol}}));
}

void show_point(const Peak& p) {
    say("  X-cursor    Y-cursor   # saved");
    say(formatted("(1P,2D12.3,I8)", {p.xuser, p.yuser, p.nr}));
}

// R and S. Fail when the record arrays cannot grow.
Outcome record(Peak& p, bool mark) {
    // nr is raised first because it is both the count and the index, from 1, of the new entry. The
    // 64th point still fits; the 65th makes both arrays grow to 128.
    ++p.nr;
    if (p.nr > p.ncsize) {
        if (get_more_space(p.ixad, p.ncsize, p.ncsize + record_growth, 8) != 0 ||
            get_more_space(p.iyad, p.ncsize, p.ncsize + record_growth, 8) != 0) {
            error_message(routine, "allocating dynamic array space");
            return Outcome::Fail;
        }
        p.ncsize += record_growth;
    }
    // Points pass through single precision, so about seven significant digits survive in the
    // stored vectors.
    r8d(std::int64_t{p.ixad} + p.nr) = static_cast<float>(p.xuser);
    r8d(std::int64_t{p.iyad} + p.nr) = static_cast<float>(p.yuser);
    // The symbol goes to the last arrow's position, or to the starting position if no arrow has
    // been drawn.
    if (mark) plot_x(p.xpeak, p.ypeak);
    show_point(p);
    return Outcome::Go;
}

// The number after P, F or C: 0-9, then A-Z or a-z for 10-35; -1 for anything else.
int numeric_code(char key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'A' && key <= 'Z') return key - 'A' + 10;
    if (key >= 'a' && key <= 'z') return key - 'a' + 10;
    return -1;
}

Outcome act(Peak& p, char key, int npcode) {
    switch (key) {
        case 'E': case 'e': case 'Q': case 'q': return Outcome::Exit;
        case '+': p.ipeak = 1; say(" searching for maxima"); break;
        case '-': p.ipeak = -1; say(" searching for minima"); break;
        case '/': cltrans(); break;
        case 'M': case 'm':
            for (int k = 0; k < 4; ++k) say(start_menu[k]);
            for (const std::string_view line : menu_tail) say(line);
            break;
        case 'H': case 'h': for (const std::string_view line : help_text) say(line); break;
        case 'A': case 'a': amplitude(p); break;
        case 'Y': case 'y': tolerance(p); break;
        case 'N': case 'n':
            say("Y-Tolerance disabled");
            if (p.ytflag) tolerance_line(p, true);
            p.ytflag = false;
            break;
        case 'P': case 'p':
            // P0 turns the moving parabola off and sets nparab back to 1. The setting affects the
            // > key; < uses the plain scan in either case.
            p.pkfit = npcode >= 1;
            p.nparab = npcode >= 1 ? npcode : 1;
            break;
        case 'C': case 'c':
            if (npcode >= 1 && npcode <= replot_common.ireplot) {
                // The current point is kept, so the next scan on the new curve starts from the
                // same x.
                p.icurv = npcode;
                say(" Using curve #" + formatted("(I2)", {npcode}));
            } else {
                say("invalid curve number entered");
            }
            break;
        case 'D': case 'd': show_point(p); break;
        case 'R': case 'r': return record(p, false);
        case 'S': case 's': return record(p, true);
        case '>': if (p.pkfit) parabola_scan(p); else plain_scan(p, 1); break;
        case '<': plain_scan(p, -1); break;
        case 'F': case 'f': return parabola_fit(p, npcode);
        default: break;
    }
    return Outcome::Go;
}

// Checked before the dialogue starts, so a bad output name is reported before the user has
// recorded anything.
int parse_output(int field, Output& o, std::string& echo) {
    int index = 0, ier = 0;
    get_output_variable(dispcmd::typed_field(field), index, o.ngroups, o.spec1, o.spec2, o.spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    echo += ' ' + dispcmd::typed_field(field);
    // The length is held between 0 and 32 before it is used to cut the name.
    o.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(std::clamp(getvariableerror.lng, 0, 32))));
    return 0;
}

int store(const Peak& p, const Output& xo, const Output& yo, const std::string& echo) {
    // With nothing recorded the output variables are left alone, but the command line is still
    // written. If the second variable fails, the first has already been stored.
    if (p.nr > 0) {
        if (put_variable(xo.name, xo.ngroups, xo.spec1, xo.spec2, xo.spec3, kind_vector, 0.0, p.ixad, p.nr, 0, 0, echo,
                         routine) != 0)
            return 1;
        if (put_variable(yo.name, yo.ngroups, yo.spec1, yo.spec2, yo.spec3, kind_vector, 0.0, p.iyad, p.nr, 0, 0, echo,
                         routine) != 0)
            return 1;
    }
    write_stack_line(echo);
    return 0;
}

int dialogue(Peak& p, const Output& xo, const Output& yo, const std::string& echo) {
    for (const std::string_view line : start_menu) say(line);
    for (;;) {
        float x = 0, y = 0;
        char key = ' ';
        crosshair_r(x, y, key, p.xl, p.yl);
        int npcode = 0;
        // These three keys need a number, which is read as a second key with the cross-hair left
        // in place.
        if (key == 'P' || key == 'p' || key == 'F' || key == 'f' || key == 'C' || key == 'c') {
            float x2 = 0, y2 = 0;
            char second = ' ';
            crosshair_r(x2, y2, second, x, y);
            npcode = numeric_code(second);
            if (npcode < 0) {
                (void)recio::write_list_text(plot_output_unit.iouts, " *** invalid numeric cursor code");
                p.xl = x;
                p.yl = y;
                continue;
            }
        }
        // Set before act() runs, because a scan or fit that finds something then replaces this
        // position through move_to. A key press alone does not change xuser or yuser.
        p.xl = x;
        p.yl = y;
        switch (act(p, key, npcode)) {
            case Outcome::Go: break;
            case Outcome::Exit: return store(p, xo, yo, echo);
            case Outcome::Fail: return 1;
        }
    }
}

}  // namespace

constexpr std::array<std::string_view, 2> peak_qualifiers{"PNUM", "NOPNUM"};
const QualifierRegistration peak_qualifiers_registered{"PEAK", peak_qualifiers};

int peak() {
    std::string echo = "PEAK";
    bool pnum = false;
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const int k = dispcmd::match_keyword(q.bare, peak_qualifiers);
        if (k < 0) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        // A leading minus reverses the word: PNUM and -NOPNUM ask for a plot number, NOPNUM and
        // -PNUM do not. The last qualifier recognised wins.
        pnum = (k == 0) != q.negated;
        echo += '\\' + q.typed;
    }
    if (replot_common.ireplot <= 0) {
        warning_message(routine, "there are no plots on the screen");
        return 0;
    }
    Output xo, yo;
    if (parse_output(1, xo, echo) != 0 || parse_output(2, yo, echo) != 0) return 1;
    Peak p;
    // Without PNUM the curve with the highest number in the replot store is used.
    p.icurv = replot_common.ireplot;
    if (pnum) {
        double value = 0.0;
        if (dispcmd::fetch_scalar(3, routine, "plot number", value) != 0) return 1;
        const int n = saturated_int(value);
        if (n > replot_common.ireplot) return fail("plot number > maximum plot number");
        // Curve numbers start at 1, so zero and negative numbers are refused before the value can
        // index the replot tables.
        if (n < 0) return fail("plot number < 0");
        if (n == 0) return fail("plot number = 0");
        p.icurv = n;
        echo += ' ' + dispcmd::typed_field(3);
    }
    if (!screen_has_cursor()) return fail("the screen device has no graphics cursor");
    p.g = read_geometry();
    if (plotmonitor.imonitor == 18) set_readout(p.g);
    // The walk starts from the lower left corner of the plot, so the first > scan begins at the
    // left edge of the axis.
    p.xuser = p.g.x_data(p.g.xmin);
    p.yuser = p.g.y_data(p.g.ymin);
    // The cross-hair for the first tolerance or amplitude reading starts halfway up the axis.
    p.yltol = (double{p.g.ylaxis} + p.g.yuaxis) / 2.0;
    if (get_temp_space(p.ixad, record_growth, 8) != 0 || get_temp_space(p.iyad, record_growth, 8) != 0)
        return fail("allocating dynamic array space");
    p.xl = p.xpeak = getnam("XLOC");
    p.yl = p.ypeak = getnam("YLOC");
    return dialogue(p, xo, yo, echo);
}
