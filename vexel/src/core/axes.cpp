// gaxis: reads the axis attributes, chooses the automatic number format, draws the x and y
// axes (crossing at zero if asked), the four box sides with their own tic and number
// factors, the grid lines and the two axis labels with their power-of-ten factor, and puts
// the text state back after each label. Called by the graph commands' data-drawing entry.
#include "core/axes.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/fonts.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/text_commands.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "core/axis_lines.h"
#include "core/nice_scales.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "core/text_probe.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float dtor = 0.017453292f;

float snapped(float v) { return std::fabs(v) <= 1e-7f ? 0.0f : v; }

// The attribute of an axis: '?' in the pattern stands for X or Y.
float attr(char axis, std::string_view pattern) {
    std::string name(pattern);
    std::replace(name.begin(), name.end(), '?', axis);
    return getnam(name);
}
int attr_int(char axis, std::string_view pattern) { return saturated_int(attr(axis, pattern)); }

// Everything gaxis reads about one axis.
struct AxisAttrs {
    char id;
    float laxis, uaxis, vlo, vhi, log, angle, cosa, sina, drawn, cross;
    int nl, ns;
    float ticl, tics, tica;
    int tictp;
    float iticl, itica, numa, numsz;
    int ndig, ndec, pow;
    float pauto, mod, off, leadz;
    int ngrid;
    float labsz, vmin, vmax;

    bool linear() const { return std::fabs(log) <= 1.0f; }
    float length() const { return uaxis - laxis; }
    bool empty_range() const { return linear() && vlo == vhi; }
};

AxisAttrs read_axis(char a) {
    AxisAttrs x{};
    x.id = a;
    x.laxis = attr(a, "?LAXIS");
    x.uaxis = attr(a, "?UAXIS");
    x.vlo = attr(a, "?MIN");
    x.vhi = attr(a, "?MAX");
    x.log = attr(a, "?LOG");
    x.nl = attr_int(a, "NL?INC");
    x.ns = short_interval_count(attr_int(a, "NS?INC"));
    x.cross = attr(a, "?CROSS");
    x.angle = attr(a, "?AXISA");
    x.cosa = snapped(std::cos(x.angle * dtor));
    x.sina = snapped(std::sin(x.angle * dtor));
    x.drawn = attr(a, "?AXIS");
    return x;
}

void read_marks(AxisAttrs& x) {
    const char a = x.id;
    x.ticl = attr(a, "?TICL");
    x.tics = attr(a, "?TICS");
    x.tica = attr(a, "?TICA");
    x.tictp = attr_int(a, "?TICTP");
    x.iticl = attr(a, "?ITICL");
    x.itica = attr(a, "?ITICA");
    x.numa = attr(a, "?NUMA");
    x.numsz = attr(a, "?NUMSZ");
    x.ndig = std::max(attr_int(a, "N?DIG"), 0);
    x.ndec = attr_int(a, "N?DEC");
    x.pauto = attr(a, "?PAUTO");
    x.pow = attr_int(a, "?POW");
    x.mod = attr(a, "?MOD");
    x.off = attr(a, "?OFF");
    x.leadz = static_cast<float>(attr_int(a, "?LEADZ"));
    x.ngrid = attr_int(a, "N?GRID");
    x.labsz = attr(a, "?LABSZ");
    x.vmin = attr(a, "?VMIN");
    x.vmax = attr(a, "?VMAX");
}

// Length over which the tic grid is laid out: stretched by the virtual limits and, without
// aliasing, cut to a whole multiple of the tic count.
float tic_grid_length(const AxisAttrs& x, float alias) {
    float len = x.length();
    std::int64_t nl = x.nl, ns = x.ns;
    if (x.linear()) {
        if (!x.empty_range()) len *= ((x.vlo - x.vmin) + (x.vmax - x.vhi)) / (x.vhi - x.vlo) + 1.0f;
        // A linear axis counts 0 intervals as 1.
        nl = std::max<std::int64_t>(nl, 1);
        ns = std::max<std::int64_t>(ns, 1);
    }
    const std::int64_t ticks = nl * ns;
    if (alias == 0.0f && ticks > 0) {
        const float whole = static_cast<float>(ticks);
        len = std::trunc(len / whole) * whole;
    }
    return len;
}

// The automatic number format of a linear axis, written back into the table: for the step
// between two numbers, which on an axis of too many tics to draw or number is that of the
// tics drawn (grid_length as the axis lays them out).
void choose_number_format(AxisAttrs& x, float grid_length) {
    if (x.pauto == 0.0f || !x.linear()) return;
    float nl = static_cast<float>(x.nl == 0 ? 1 : x.nl);
    const LinearTics tics = linear_tics(grid_length, x.angle, x.nl, x.ns);
    if (tics.nl < x.nl || tics.label_step != 1)
        nl = static_cast<float>(tics.nl) / static_cast<float>(tics.label_step);
    const float inc = (x.vmax - x.vmin) / nl;
    if (!std::isfinite(x.vmin) || !std::isfinite(x.vmax) || !std::isfinite(inc)) return;
    int nwid = -x.ndig, ndec = x.ndec, ipow = 0;
    fnice(x.vmin, x.vmax, inc, nwid, ndec, ipow);
    x.ndec = ndec;
    x.ndig = nwid;
    x.pow = ipow;
    (void)setnam(std::string("N") + x.id + "DEC", static_cast<float>(ndec));
    (void)setnam(std::string("N") + x.id + "DIG", static_cast<float>(nwid));
    (void)setnam(std::string(1, x.id) + "POW", static_cast<float>(ipow));
}

// Scales of one drawing of an axis: the axis itself or a box side.
struct SideFactors {
    float tic = 1, number = 1;
};

struct Start {
    float x, y;
};

// Draws one axis or side of the given axis at start; the widest number goes to width.
int draw_axis(const AxisAttrs& x, Start s, float grid_length, float virtual_offset,
              std::int32_t requested, SideFactors f, int column, int capacity, int& width,
              int& count) {
    AxisGrid grid{std::span<float>(grid_store.xticarr[static_cast<std::size_t>(column)]),
                  std::span<float>(grid_store.yticarr[static_cast<std::size_t>(column)]), 0,
                  capacity};
    AxisMarks m;
    m.tic_long = x.ticl * f.tic;
    m.tic_short = x.tics * f.tic;
    m.tic_angle = x.tica;
    m.tic_type = x.tictp;
    m.ticlab = x.iticl * f.number;
    m.ticlab_angle = x.itica;
    m.number_angle = x.numa;
    m.height = x.numsz * std::fabs(f.number);
    m.number_type = 2;
    m.grid = x.ngrid;
    int status = 0;
    int w = 0;
    if (x.empty_range()) {
        // No scale: the line alone.
        plot_r(s.x, s.y, 3);
        plot_r(s.x + x.length() * x.cosa, s.y + x.length() * x.sina, 2);
    } else if (x.linear()) {
        AxlineArgs a;
        a.x0 = s.x;
        a.y0 = s.y;
        a.slen = grid_length;
        a.theta = x.angle;
        a.vlo = x.vlo;
        a.vhi = x.vhi;
        a.nlinc = x.nl;
        a.nsinc = x.ns;
        a.marks = m;
        a.npos = x.ndig;
        a.ndec = x.ndec;
        a.modulus = x.mod;
        a.offset = x.off;
        a.leading_zero = x.leadz;
        a.requested_long = requested;
        a.vmin = x.vmin;
        a.vmax = x.vmax;
        a.lo = x.laxis;
        a.hi = x.uaxis;
        if (x.id == 'X') a.dx = virtual_offset; else a.dy = virtual_offset;
        int ipow = x.pow;
        status = axline(a, ipow, w, grid);
    } else {
        AxlogArgs a;
        a.base = x.log;
        a.x0 = s.x;
        a.y0 = s.y;
        a.slen = grid_length;
        a.theta = x.angle;
        a.emin = x.vlo;
        a.emax = x.vhi;
        a.nlinc = x.nl;
        a.nsinc = x.ns;
        a.marks = m;
        status = axlog(a, w, grid);
    }
    width = std::max(width, w);
    count = grid.count;
    return status;
}


// The text settings an axis label may change through its text commands.
struct TextState {
    bool bold;
    std::int32_t nhatch[2];
    bool italics;
    float angl;
    std::array<char, 2> ctrl;
    bool asis;
    PlotColours colours;
    FixedText<60> font;
};

// The slant of the current font, as the italics command sets it.
void set_font_slant(float angle) {
    std::int32_t word = 0;
    std::memcpy(&word, &angle, sizeof word);
    const std::array<std::int32_t, 2> value{word, 0};
    std::array<std::int32_t, 2> old{};
    (void)psalph(psalph_code("ANGL"), value, old);
}

TextState save_text_state(const FixedText<60>& font) {
    return {vexel_bolding.bold,
            {psym_hatching.nhatch[0], psym_hatching.nhatch[1]},
            vexel_psalph.italics,
            vexel_psalph.angl,
            vexel_controls.ctrl,
            mode.asis,
            plot_colours,
            font};
}

void restore_text_state(const TextState& t, const FixedText<60>& font_now) {
    if (font_now.view() != t.font.view()) {
        (void)pfont(t.font.view().substr(0, t.font.lensig()), 0);
    }
    vexel_bolding.bold = t.bold;
    psym_hatching.nhatch[0] = t.nhatch[0];
    psym_hatching.nhatch[1] = t.nhatch[1];
    vexel_psalph.italics = t.italics;
    if (vexel_psalph.angl != t.angl) {
        vexel_psalph.angl = t.angl;
        set_font_slant(t.angl);
    }
    vexel_controls.ctrl = t.ctrl;
    mode.asis = t.asis;
    const bool colours_differ = plot_colours.icolour_1 != t.colours.icolour_1 ||
                                plot_colours.icolour_2 != t.colours.icolour_2;
    if (colours_differ && plot_level.ilev != 1) plot_color(t.colours.icolour_1, t.colours.icolour_2);
}

// The label text, with the power-of-ten factor of a linear axis whose numbers are divided.
std::string axis_label_text(const AxisAttrs& a, bool& with_power) {
    const std::string stored = getlab(std::string(1, a.id) + "LABEL");
    std::string text = stored.substr(0, static_cast<std::size_t>(lensig(stored)));
    with_power = a.linear() && a.pow != 0 && a.pauto != 2.0f;
    if (with_power) {
        char power[16];
        std::snprintf(power, sizeof power, "%+d", a.pow);
        text += "  (x10";
        text += '\3';
        text += power;
        text += '\2';
        text += ')';
    }
    return text;
}

float limited(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Draws a label line centred on its base line and puts the text state back. 1: stop.
int draw_label(const std::string& text, float x, float y, float height, float angle,
               const TextState& saved) {
    // A label of no height would be every stroke of its characters drawn at one point.
    if (lensig(text) > 0 && height > 0.0f) {
        FixedText<60> font = saved.font;
        int lenfont = static_cast<int>(font.lensig());
        float h = height;
        float ang = angle;
        note_text(x, y, height, angle, text, 2);
        if (vexel_line(x, y, h, ang, text, static_cast<int>(text.size()), 2, font, lenfont) == 1) return 1;
        restore_text_state(saved, font);
        return 0;
    }
    restore_text_state(saved, saved.font);
    return 0;
}

// The start of one axis moved to where the other, crossing axis has the value 0.
// Returns false when the other axis's range is empty (nothing is drawn at all).
bool crossing_start(const AxisAttrs& other, Start& s) {
    if (!(other.linear() && other.cross != 0.0f && other.vlo * other.vhi <= 0.0f)) return true;
    if (other.vlo == other.vhi) return false;
    const float t = -other.vlo * other.length() / (other.vhi - other.vlo);
    s.x += t * other.cosa;
    s.y += t * other.sina;
    return true;
}

float virtual_offset(const AxisAttrs& a) {
    if (!a.linear() || a.empty_range()) return 0.0f;
    return a.length() * (a.vlo - a.vmin) / (a.vhi - a.vlo);
}

bool same_point(Start a, Start b) { return a.x == b.x && a.y == b.y; }

}  // namespace

int gaxis() {
    // The key may have been pressed in an earlier phase of the command (the autoscaling of a
    // big curve): the flag is only read here, never cleared, so that the command ends.
    if (interrupt_pending()) return 1;
    if (getnam("XAUTO") != 0.0f || getnam("YAUTO") != 0.0f) return 0;

    const std::string font_label = getlab("FONT");
    const TextState saved = save_text_state(FixedText<60>(font_label));

    const float box = getnam("BOX");
    const float alias = getnam("ALIAS");
    AxisAttrs xa = read_axis('X');
    AxisAttrs ya = read_axis('Y');

    const Start corner{xa.laxis, ya.laxis};
    Start xstart = corner;
    if (!crossing_start(ya, xstart)) return 0;
    read_marks(xa);
    const float xlen = tic_grid_length(xa, alias);
    choose_number_format(xa, xlen);

    Start ystart = corner;
    if (!crossing_start(xa, ystart)) return 0;
    read_marks(ya);
    const float ylen = tic_grid_length(ya, alias);
    choose_number_format(ya, ylen);

    const int xcap = xa.ngrid != 0 ? GridStore::capacity : 0;
    const int ycap = ya.ngrid != 0 ? GridStore::capacity : 0;
    grid_store.vertical = 0;
    grid_store.horizontal = 0;
    if (interrupt_pending()) return 1;

    const float dx = virtual_offset(xa);
    const float dy = virtual_offset(ya);
    int xwidth = 0, ywidth = 0, unused = 0;
    const SideFactors plain;

    if (xa.drawn != 0.0f) {
        if (draw_axis(xa, xstart, xlen, dx, long_incs.nxs, plain, 0, xcap, xwidth, grid_store.vertical) != 0)
            return 1;
        if (interrupt_pending()) return 1;
    }
    if (ya.drawn != 0.0f) {
        if (draw_axis(ya, ystart, ylen, dy, long_incs.nys, plain, 2, ycap, ywidth, grid_store.horizontal) != 0)
            return 1;
        if (interrupt_pending()) return 1;
    }

    if (box != 0.0f) {
        const Start xend{xa.laxis + xa.length() * xa.cosa, ya.laxis + xa.length() * xa.sina};
        const Start yend{xa.laxis + ya.length() * ya.cosa, ya.laxis + ya.length() * ya.sina};
        const bool x_at_corner = xa.drawn != 0.0f && same_point(xstart, corner);
        const bool y_at_xend = ya.drawn != 0.0f && same_point(ystart, xend);
        const bool x_at_yend = xa.drawn != 0.0f && same_point(xstart, yend);
        const bool y_at_corner = ya.drawn != 0.0f && same_point(ystart, corner);

        if (interrupt_pending()) return 1;
        if (!x_at_corner &&
            draw_axis(xa, corner, xlen, dx, long_incs.nxs, {getnam("BOTTIC"), getnam("BOTNUM")}, 0, xcap,
                      xwidth, grid_store.vertical) != 0)
            return 1;
        if (interrupt_pending()) return 1;
        if (!y_at_xend &&
            draw_axis(ya, xend, ylen, dy, long_incs.nys, {getnam("RITTIC"), getnam("RITNUM")}, 3, ycap,
                      ywidth, grid_store.horizontal) != 0)
            return 1;
        if (interrupt_pending()) return 1;
        if (!x_at_yend &&
            draw_axis(xa, yend, xlen, dx, long_incs.nxs, {getnam("TOPTIC"), getnam("TOPNUM")}, 1, xcap,
                      xwidth, unused) != 0)
            return 1;
        if (interrupt_pending()) return 1;
        if (!y_at_corner &&
            draw_axis(ya, corner, ylen, dy, long_incs.nys, {getnam("LEFTIC"), getnam("LEFNUM")}, 2, ycap,
                      ywidth, unused) != 0)
            return 1;

        for (int i = 0; i < grid_store.horizontal; ++i) {
            if (interrupt_pending()) return 1;
            plot_r(grid_store.xticarr[2][static_cast<std::size_t>(i)], grid_store.yticarr[2][static_cast<std::size_t>(i)], 3);
            plot_r(grid_store.xticarr[3][static_cast<std::size_t>(i)], grid_store.yticarr[3][static_cast<std::size_t>(i)], 2);
        }
        for (int i = 0; i < grid_store.vertical; ++i) {
            if (interrupt_pending()) return 1;
            plot_r(grid_store.xticarr[0][static_cast<std::size_t>(i)], grid_store.yticarr[0][static_cast<std::size_t>(i)], 3);
            plot_r(grid_store.xticarr[1][static_cast<std::size_t>(i)], grid_store.yticarr[1][static_cast<std::size_t>(i)], 2);
        }
    }

    const HardcopyRange& page = hardcopyrange;
    if (xa.drawn != 0.0f || box != 0.0f) {
        bool with_power = false;
        const std::string text = axis_label_text(xa, with_power);
        const float yh = with_power ? std::max(xa.labsz, 1.1f * xa.numsz) : xa.labsz;
        if (interrupt_pending()) return 1;
        const float x = limited(xa.laxis + 0.5f * xa.length() * xa.cosa, page.xminhp, page.xmaxhp);
        const float y = limited(ya.laxis + 0.5f * xa.length() * xa.sina - (1.5f * yh + xa.iticl + xa.numsz),
                                page.yminhp, page.ymaxhp);
        if (draw_label(text, x, y, xa.labsz, xa.angle, saved) != 0) return 1;
    }
    if (ya.drawn != 0.0f || box != 0.0f) {
        bool with_power = false;
        const std::string text = axis_label_text(ya, with_power);
        if (interrupt_pending()) return 1;
        const float x = limited(xa.laxis + 0.5f * ya.length() * ya.cosa -
                                    (0.5f * ya.labsz + ya.numsz * static_cast<float>(ywidth) + ya.iticl),
                                page.xminhp + ya.labsz, page.xmaxhp);
        const float y = limited(ya.laxis + 0.5f * ya.length() * ya.sina, page.yminhp, page.ymaxhp);
        if (draw_label(text, x, y, ya.labsz, ya.angle, saved) != 0) return 1;
    }
    return 0;
}
