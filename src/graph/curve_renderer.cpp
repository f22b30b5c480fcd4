// The curve renderer orvanda_vxlt: reads the curve's look from the attribute table once,
// then draws the line mode here (symbols, error bars, area fill) or hands over to the
// histogram styles (histograms.cpp). Called by the data-drawing entry.
#include "graph/curve_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/attributes.h"
#include "core/axes.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/symbols.h"
#include "platform/interrupt.h"
#include "devices/bitmap.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "graph/attribute_guard.h"
#include "graph/curve_render_state.h"
#include "graph/line_stretches.h"
#include "draw/dither.h"
#include "platform/int_conv.h"

namespace {

constexpr int code_blank = 32;
constexpr int code_dot = 16;
constexpr int code_no_connect = -32;  // a value a logarithmic axis cannot show

int attribute_int(const char* name) { return saturated_int(static_cast<double>(getnam(name))); }

// The signed byte that the low byte of a symbol-code product reads as.
int signed_byte(int value) { return static_cast<signed char>(static_cast<unsigned char>(value & 0xFF)); }

FillMode lintyp_fill(int lintyp) {
    FillMode f;
    const int l = std::abs(lintyp);
    if (l >= 101 && l <= 199) {
        f.kind = FillKind::hatch;
        f.pattern = l - 100;
    } else if (l >= 200) {
        f.kind = FillKind::dots;
        f.xstep = (l - 200) / 10;
        f.ystep = (l - 200) % 10;
        if (f.xstep == 0) f.xstep = 1;
        if (f.ystep == 0) f.ystep = 1;
        f.erase = lintyp < 0;
    }
    return f;
}

// The upper error-bar limit shortened to whole increments, as the axis drawing does.
float shortened(float lower, float upper, int nl, int ns) {
    const std::int64_t n = std::int64_t{nl} * ns;  // two 32-bit counts: no overflow
    if (n == 0) return upper;
    const float whole = static_cast<float>(saturated_int(static_cast<double>((upper - lower) / static_cast<float>(n))));
    return lower + whole * static_cast<float>(n);
}

void set_angle(RenderState& s, float degrees) {
    s.chara = degrees;
    const float radians = degrees * (3.14159265f / 180.0f);
    s.cosang = std::cos(radians);
    s.sinang = std::sin(radians);
}

constexpr int max_fill_passes = 1000;

void read_state(RenderState& s) {
    const float xbase = std::abs(getnam("XLOG"));
    const float ybase = std::abs(getnam("YLOG"));
    s.xlog = xbase > 1.0f;
    s.ylog = ybase > 1.0f;
    s.xmin = getnam("XMIN");
    s.xmax = getnam("XMAX");
    s.ymin = getnam("YMIN");
    s.ymax = getnam("YMAX");
    if (s.xlog) {
        s.xmin = std::pow(xbase, s.xmin);
        s.xmax = std::pow(xbase, s.xmax);
    }
    if (s.ylog) {
        s.ymin = std::pow(ybase, s.ymin);
        s.ymax = std::pow(ybase, s.ymax);
    }
    s.deltax = std::abs(s.xmax - s.xmin);
    s.deltay = std::abs(s.ymax - s.ymin);
    const float dely = std::abs(getnam("YUWIND") - getnam("YLWIND"));
    s.ptype = attribute_int("PTYPE");
    s.mask = attribute_int("MASK");
    s.pmode = saturated_int(std::round(static_cast<double>(getnam("PMODE"))));
    s.charsz = getnam("CHARSZ");
    set_angle(s, getnam("CHARA"));
    // A window of no height (or a huge size) gives an endless count; the passes of a filled
    // symbol are capped where they lie closer together than any device can show.
    s.nfill = std::clamp(saturated_int(static_cast<double>(s.charsz * 500.0f / dely) + 1.0), 10, max_fill_passes);
    s.xlaxis = getnam("XLAXIS");
    s.xuaxis = getnam("XUAXIS");
    s.ylaxis = getnam("YLAXIS");
    s.yuaxis = getnam("YUAXIS");
    if (attribute_int("ALIAS") == 0) {
        s.xuaxis = shortened(s.xlaxis, s.xuaxis, attribute_int("NLXINC"), short_interval_count(attribute_int("NSXINC")));
        s.yuaxis = shortened(s.ylaxis, s.yuaxis, attribute_int("NLYINC"), short_interval_count(attribute_int("NSYINC")));
    }
    s.errbar = attribute_int("ERRBAR");
    s.histyp = attribute_int("HISTYP");
    s.fill = lintyp_fill(attribute_int("LINTYP"));
    s.sizfac = 1.0f;
    s.fill_code = 0;
}

// ---- line mode ----

struct LinePoint {
    double x, y;  // data units
    int code;    // symbol code, a signed byte
};

int symbol_code(RenderState& s, int i, const std::array<char, 2>& chars) {
    const CurveArrays& c = *s.curve;
    if (s.mask <= -4) {
        const float angle = r4d(std::int64_t{c.iangpt} + i);
        if (angle != s.chara) set_angle(s, angle);
    }
    if (s.mask <= -3) take_point_colour(s, i, false);
    if (s.mask <= -2) s.sizfac = size_at(s, i);
    if (s.mask <= -1) return signed_byte(s.pmode * char_at(s, i));
    if (s.mask == 0) return code_blank;
    const bool second = s.mask > 1 && i % s.mask == 0;
    return signed_byte(s.pmode * static_cast<unsigned char>(chars[second ? 1 : 0]));
}

// The error interval of point i on one axis: lo..hi in data units.
struct Interval {
    double lo, hi;
};

Interval error_interval(double value, std::int32_t e1, std::int32_t e2, bool symmetric, int i, bool reversed) {
    const double below = array_at(e1, i);
    const double above = symmetric ? below : array_at(e2, i);
    Interval v{value - below, value + above};
    if (reversed) std::swap(v.lo, v.hi);
    return v;
}

float plot_x_of(double xdata, double ydata) {
    PolygonBuffer none;
    (void)orvanda_vexel_r(xdata, ydata, pen_convert, none, false);
    return static_cast<float>(xdata);
}

float plot_y_of(double xdata, double ydata) {
    PolygonBuffer none;
    (void)orvanda_vexel_r(xdata, ydata, pen_convert, none, false);
    return static_cast<float>(ydata);
}

void stroke(float x1, float y1, float x2, float y2) {
    plot_r(x1, y1, 3);
    plot_r(x2, y2, 2);
}

// x error bar at plot position (x, y) from data interval e, cap half-length h, gap g.
void x_error_bar(const RenderState& s, Interval e, double ydata, float x, float y, float h, float g) {
    const float l1 = s.xlaxis, l2 = s.xuaxis, m1 = s.ylaxis, m2 = s.yuaxis;
    const float u = std::max(plot_x_of(e.lo, ydata), l1);
    const float w = std::min(plot_x_of(e.hi, ydata), l2);
    const float cap_top = std::min(y + h, m2), cap_bottom = std::max(y - h, m1);
    if (u < std::max(x - g, l1)) {
        stroke(u, cap_top, u, cap_bottom);
        stroke(u, y, std::max(x - g, l1), y);
    }
    if (std::min(x + g, l2) < w) {
        stroke(std::min(x + g, l2), y, w, y);
        stroke(w, cap_top, w, cap_bottom);
    }
    plot_r(x, y, 3);
}

void y_error_bar(const RenderState& s, Interval e, double xdata, float x, float y, float h, float g) {
    const float l1 = s.xlaxis, l2 = s.xuaxis, m1 = s.ylaxis, m2 = s.yuaxis;
    const float v = std::max(plot_y_of(xdata, e.lo), m1);
    const float t = std::min(plot_y_of(xdata, e.hi), m2);
    const float cap_left = std::max(x - h, l1), cap_right = std::min(x + h, l2);
    if (v < std::max(y - g, m1)) {
        stroke(cap_left, v, cap_right, v);
        stroke(x, v, x, std::max(y - g, m1));
    }
    if (std::min(y + g, m2) < t) {
        stroke(x, std::min(y + g, m2), x, t);
        stroke(cap_left, t, cap_right, t);
    }
    plot_r(x, y, 3);
}

void error_bars(const RenderState& s, int i, LinePoint p, float x, float y, float h, float g) {
    const CurveArrays& c = *s.curve;
    const int m = s.errbar;
    const bool x_bars = m == 1 || m == 3 || m == 4 || m == 6;
    const bool y_bars = m == 2 || m == 3 || m == 5 || m == 6;
    if (x_bars) {
        const Interval e = error_interval(x_at(s, i), c.initxe1, c.initxe2, m == 1 || m == 3, i, s.xmax < s.xmin);
        x_error_bar(s, e, p.y, x, y, h, g);
    }
    if (y_bars) {
        const Interval e = error_interval(y_at(s, i), c.initye1, c.initye2, m == 2 || m == 3, i, s.ymax < s.ymin);
        y_error_bar(s, e, p.x, x, y, h, g);
    }
}

// The symbol of code c at plot position (x, y); the gap the error bars leave around it.
float draw_symbol(const RenderState& s, int c, float x, float y) {
    const float h = s.charsz * 0.5f * s.sizfac;
    const int a = std::abs(c);
    if (a == 0 || a == code_blank) return 0.0f;
    if (a == code_dot) {
        plot_r(x, y, 20);
    } else if (a >= 1 && a <= 31) {
        vexel_symbol(x, y, s.charsz * s.sizfac, s.cosang, s.sinang, s.nfill, a);
    } else if (a >= 33 && a <= 96) {
        const char text[1] = {static_cast<char>(a)};
        symbol(x, y, s.charsz * s.sizfac, std::string_view(text, 1), s.chara, 1);
    }
    return h;
}

// Whether a point of symbol code code has anything drawn at it beside the line: a symbol,
// error bars or a colour of its own. A plain line skips the second conversion of each point.
bool marks_point(const RenderState& s, int code) {
    const int a = std::abs(code);
    return s.mask <= -3 || s.errbar != 0 || (a != 0 && a != code_blank);
}

// The symbol and error bars at point p (i in the arrays), with the point's colour.
void mark_point(RenderState& s, int i, LinePoint p, bool no_connect) {
    double xd = p.x, yd = p.y;
    PolygonBuffer none;
    if (orvanda_vexel_r(xd, yd, pen_convert, none, false) != 0) return;
    const float x = static_cast<float>(xd), y = static_cast<float>(yd);
    if (s.mask <= -3) take_point_colour(s, i, true);
    const float h = s.charsz * 0.5f * s.sizfac;
    const float g = draw_symbol(s, p.code, x, y);
    if (s.errbar != 0 && !no_connect) error_bars(s, i, p, x, y, h, g);
    const int a = std::abs(p.code);
    if (p.code != -code_dot && a != 0 && a != code_blank && (plot_previous.xp != x || plot_previous.yp != y))
        plot_r(x, y, 3);
}

int draw_dots_only(const RenderState& s) {
    for (int i = 1; i <= s.curve->npt; ++i) {
        if (render_interrupted()) return 1;
        double x = x_at(s, i);
        double y = y_at(s, i);
        PolygonBuffer none;
        if (orvanda_vexel_r(x, y, pen_convert, none, false) == 0) plot_r(static_cast<float>(x), static_cast<float>(y), 20);
    }
    return 0;
}

// Whether symbol code c leaves the point a plain point of the line: no symbol, no break.
bool plain_code(int c) { return c == 0 || c == code_blank; }

// Whether nothing but the line is drawn: no error bars, and no point has a symbol, a size,
// colour or angle of its own, or breaks the line by its code.
bool plain_line(const RenderState& s, const std::array<char, 2>& chars) {
    if (s.errbar != 0 || s.mask < -1) return false;
    if (s.mask == 0) return true;
    if (s.mask >= 1) {
        const bool second = s.mask > 1;
        return plain_code(signed_byte(s.pmode * static_cast<unsigned char>(chars[0]))) &&
               (!second || plain_code(signed_byte(s.pmode * static_cast<unsigned char>(chars[1]))));
    }
    for (int i = 1; i <= s.curve->npt; ++i)
        if (!plain_code(signed_byte(s.pmode * char_at(s, i)))) return false;
    return true;
}

// The line through the curve's points with the marks at them; 1 when interrupted. Lines
// of the curve on the PNG page run together (png_line_run_begin) but for the marks, and
// its PostScript records are written in blocks (postscript_run_begin).
int draw_line_points(RenderState& s, const std::array<char, 2>& chars, PolygonBuffer& polygon, bool collect) {
    struct LineRun {
        LineRun() {
            png_line_run_begin();
            postscript_run_begin();
        }
        ~LineRun() {
            postscript_run_end();
            png_line_run_end();
        }
    } run;
    const int npt = s.curve->npt;
    if (!collect && npt >= line_stretches.min_points && plain_line(s, chars)) {
        const int drawn =
            draw_line_in_stretches(r8_ptr(s.curve->initx), r8_ptr(s.curve->inity), npt, s.xlog, s.ylog);
        if (drawn >= 0) return drawn;
    }
    bool no_connect = true;
    for (int i = 1; i <= npt; ++i) {
        if (render_interrupted()) return 1;
        LinePoint p{x_at(s, i), y_at(s, i), symbol_code(s, i, chars)};
        if ((s.xlog && !(p.x > 0.0)) || (s.ylog && !(p.y > 0.0))) p.code = code_no_connect;
        if (p.code != -code_dot) {
            double xm = p.x, ym = p.y;
            const bool move = i == 1 || p.code < 0 || no_connect;
            (void)orvanda_vexel_r(xm, ym, move ? pen_move : (i == npt ? pen_draw_last : pen_draw), polygon, collect);
        }
        no_connect = p.code == code_no_connect;
        if (!marks_point(s, p.code)) continue;
        mark_point(s, i, p, no_connect);
        png_line_run_forget();
    }
    return 0;
}

int draw_line_mode(RenderState& s) {
    std::array<char, 132> label{};
    getlab(label, "CHAR");
    const std::array<char, 2> chars{label[0], label[1]};
    if (s.mask == 1 && signed_byte(s.pmode * static_cast<unsigned char>(chars[0])) == -code_dot)
        return draw_dots_only(s);
    const int npt = s.curve->npt;
    const bool collect = s.fill.kind != FillKind::none;
    PolygonBuffer polygon;
    // Room for the most vertices a line can leave (two per point), so no point allocates.
    if (collect && take_polygon(polygon, 2 * npt + 2) != 0) return 0;
    if (draw_line_points(s, chars, polygon, collect) != 0) return 1;
    if (collect && polygon.ifd > 0) fill_polygon(polygon, s.fill);
    return 0;
}

}  // namespace

bool render_interrupted() { return interrupt_pending(); }

void take_point_colour(const RenderState& s, int i, bool apply) {
    int logical = static_cast<signed char>(l1d(std::int64_t{s.curve->icolpt} + i));
    if (logical < 0) logical = 0;
    if (logical > 11) logical = 11;
    VexelColours& vc = vexel_colours;
    vc.icolr = logical;
    if (!apply || s.ptype == 1) return;
    const auto device_colour = [&](int code) {
        const int k = code >= 0 && code <= 20 ? code : 0;
        return vc.colours[static_cast<std::size_t>(logical)][static_cast<std::size_t>(k)];
    };
    const int c1 = device_colour(plotmonitor.imonitor);
    const int c2 = device_colour(plotmonitor2.imonitor2);
    if (c1 != plot_colours.icolour_1 || c2 != plot_colours.icolour_2) plot_color(c1, c2);
}

void fill_polygon(const PolygonBuffer& polygon, const FillMode& fill) {
    const float* xs = &r4d(std::int64_t{polygon.ixpol} + 1);
    const float* ys = &r4d(std::int64_t{polygon.iypol} + 1);
    if (fill.kind == FillKind::hatch) {
        hatch_draw(xs, ys, polygon.ifd, fill.pattern);
    } else if (fill.kind == FillKind::dots) {
        dither(xs, ys, polygon.ifd, fill.xstep, fill.ystep, fill.erase);
    }
}

FillMode bar_fill(int code) {
    FillMode f;
    const int a = std::abs(code);
    if (a == 0) return f;
    if (a <= 10) {
        f.kind = FillKind::hatch;
        f.pattern = a;
        return f;
    }
    f.kind = FillKind::dots;
    f.xstep = a / 10;
    f.ystep = a % 10;
    if (f.xstep == 0) f.xstep = 1;
    if (f.ystep == 0) f.ystep = 1;
    f.erase = code < 0;
    return f;
}

int orvanda_vxlt(const CurveArrays& curve) {
    AttributeGuard guard({});
    guard.set_on_exit("ERRBAR", 0.0f);
    // A key pressed while the data were fetched and scaled ends the command here: the flag
    // is read, never cleared, in the middle of a command.
    if (interrupt_pending()) return 1;
    if (getnam("XAUTO") != 0.0f || getnam("YAUTO") != 0.0f) return 0;
    struct CalledFlag {
        CalledFlag() { vexel_called.called_from_vexel = true; }
        ~CalledFlag() { vexel_called.called_from_vexel = false; }
    } called;
    if (getnam("XMAX") == getnam("XMIN") || getnam("YMAX") == getnam("YMIN")) return 0;
    RenderState s;
    s.curve = &curve;
    read_state(s);
    if (s.histyp >= 1 && s.histyp <= 4) return draw_histogram(s);
    return draw_line_mode(s);
}
