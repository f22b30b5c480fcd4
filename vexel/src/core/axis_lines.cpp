// Linear axis lines: axline draws the line, long and short tics, the numbers at the long
// tics and collects grid positions; labxy puts a number next to its tic so that it clears
// the tic marks at any angle (and keeps it whole on the page). The number placement here is
// shared with axlog. Called by gaxis for every linear axis and box side.
#include "core/axis_lines.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/nice_scales.h"
#include "core/number_text.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "core/text_probe.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Tick counts up to this are drawn as asked, whatever the devices.
constexpr double ticks_always_drawn = 1000.0;
// Long intervals up to this many are all numbered; an axis of more gets numbers at a round
// step that leaves about thinned_numbered_intervals of them.
constexpr std::int64_t most_numbered_intervals = 200;
constexpr std::int64_t thinned_numbered_intervals = 10;

// The length of an axis as far as the page can show it: no more than the page's diagonal
// (all of it while no page is set up).
double shown_length(float slen) {
    const double length = std::fabs(static_cast<double>(slen));
    const HardcopyRange& p = hardcopyrange;
    const double diagonal = std::hypot(double{p.xmaxhp} - p.xminhp, double{p.ymaxhp} - p.yminhp);
    return diagonal > 0.0 && diagonal < length ? diagonal : length;
}

// The number of device pixels a length (plot units) in direction (c, s) covers on the finest
// of the outputs (page bitmap, monitor, plot work file); never below ticks_always_drawn.
std::int64_t axis_pixels(double length, float c, float s) {
    double most = ticks_always_drawn;
    for (const AffineMap* m : {&plot_to_hardcopy, &plot_to_monitor, &plot_to_monitor2}) {
        const double dx = static_cast<double>(m->r[0]) * c + static_cast<double>(m->r[2]) * s;
        const double dy = static_cast<double>(m->r[1]) * c + static_cast<double>(m->r[3]) * s;
        const double pixels = length * std::hypot(dx, dy);
        if (pixels > most) most = pixels;  // NaN never wins
    }
    std::int64_t n = 0;
    if (checked_int64(std::ceil(std::min(most, 1e9)), n) != 0) n = static_cast<std::int64_t>(ticks_always_drawn);
    return n;
}

// The largest of 1, 2, 5, 10, 20, ... not above n (1 for n below 1).
std::int64_t round_count_at_most(std::int64_t n) {
    std::int64_t best = 1;
    for (std::int64_t power = 1; power <= n; power *= 10)
        for (const std::int64_t m : {1, 2, 5})
            if (m * power <= n) best = m * power;
    return best;
}

constexpr float dtor = 0.017453292f;

float snapped(float v) { return std::fabs(v) <= 1e-7f ? 0.0f : v; }

// The tic extent on the numbers' side, so that a number never overlaps a tic.
float tic_extent(const AxisMarks& m, float ya) {
    const float s = std::sin(m.tic_angle * dtor);
    const float along_long = m.tic_long * s;
    const float along_short = m.tic_short * s;
    if (m.tic_type == 2) {
        if (ya == 0.0f) return 0.0f;
        const float e = std::max(std::fabs(along_long), std::fabs(along_short));
        return ya > 0.0f ? e : -e;
    }
    if (ya <= 0.0f) return std::min({along_long, along_short, 0.0f});
    return std::max({along_long, along_short, 0.0f});
}

// A tic of the given length at the tic point (a along the axis); the pen ends on the tic.
void draw_tic(const AxisFrame& frame, float a, float length, const AxisMarks& m, float cosa, float sina) {
    const float tx = length * cosa;
    const float ty = length * sina;
    if (m.tic_type == 2) {
        plot_r(frame.page_x(a + tx, ty), frame.page_y(a + tx, ty), 3);
        plot_r(frame.page_x(a - tx, -ty), frame.page_y(a - tx, -ty), 2);
    } else {
        plot_r(frame.page_x(a, 0), frame.page_y(a, 0), 3);
        plot_r(frame.page_x(a + tx, ty), frame.page_y(a + tx, ty), 2);
    }
}

void record_grid(AxisGrid& grid, float x, float y) {
    const int cap = std::min<int>(grid.capacity, static_cast<int>(std::min(grid.x.size(), grid.y.size())));
    if (grid.count >= cap) return;
    grid.x[static_cast<std::size_t>(grid.count)] = x;
    grid.y[static_cast<std::size_t>(grid.count)] = y;
    ++grid.count;
}

// The value after modulus and offset, as the numbers show it.
template <typename Real>
Real shown_value(Real v, Real modulus, Real offset) {
    Real w = v;
    if (modulus < Real{0}) {
        w = std::fmod(w, std::fabs(modulus));
    } else if (modulus > Real{0}) {
        w = std::fmod(w, modulus);
        if (w < Real{0}) w += modulus;
    }
    return w + offset;
}

// The number text of one long tic, trimmed, with its leading zero; empty when blank. w is
// written as a 4-byte real unless precise.
std::string number_text(double w, bool precise, int ipow, int npos, int ndec, float leading_zero, int& width_out) {
    // One character more than the widest field, so a 20-character number keeps the zero
    // put in front of its point.
    std::string text;
    realch(w, precise ? 2 : 1, ipow, npos, ndec, text);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    text.erase(0, first);
    width_out = std::max(width_out, static_cast<int>(text.size()));
    if (leading_zero > 0.0f && text.front() == '.') text.insert(0, 1, '0');
    if (text.compare(0, 2, "-.") == 0) text.insert(1, 1, '0');
    width_out = std::max(width_out, static_cast<int>(text.size()));
    return text;
}

// The values of a tic grid from vmin to vmax in n steps. They are stepped in 4-byte reals,
// as the grid ends are, unless the grid lies far from zero: then in 8-byte reals, which
// resolve its steps. A value smaller in size than a millionth of the step is zero, without
// a sign: the zero tic of a grid whose ends are not exact in binary.
struct TicSteps {
    bool precise = false;
    float step4 = 0;
    double step8 = 0;

    double value(float vmin, std::int64_t k) const {
        if (precise) return vmin + static_cast<double>(k) * step8;
        return vmin + static_cast<float>(k) * step4;
    }
    // The number shown at the tic of value v, after modulus and offset, in the same reals.
    double shown(double v, float modulus, float offset) const {
        if (std::fabs(v) < 1e-6 * std::fabs(step8)) v = 0.0;
        if (precise) return shown_value<double>(v, modulus, offset);
        return shown_value(static_cast<float>(v), modulus, offset);
    }
};

TicSteps tic_steps(float vmin, float vmax, std::int64_t nl, std::int64_t ns) {
    TicSteps t;
    t.precise = far_from_zero(vmin, vmax);
    t.step4 = (vmax - vmin) / static_cast<float>(nl) / static_cast<float>(ns);
    t.step8 = t.precise ? (static_cast<double>(vmax) - vmin) / static_cast<double>(nl) / static_cast<double>(ns)
                        : t.step4;
    return t;
}

// The larger of the powers realch would choose for the two ends of the grid.
int automatic_power(float vmin, float vmax, int npos, int ndec) {
    std::string scratch;
    int p1 = 0, p2 = 0;
    realch(vmin, -1, p1, npos, ndec, scratch);
    realch(vmax, -1, p2, npos, ndec, scratch);
    return std::max(p1, p2);
}

bool page_known() {
    const HardcopyRange& page = hardcopyrange;
    return page.xmaxhp > page.xminhp && page.ymaxhp > page.yminhp;
}

// Whether the point lies on the page, its edges included (or no page is set up).
bool on_page(float x, float y) {
    const HardcopyRange& page = hardcopyrange;
    return !page_known() || (x >= page.xminhp && x <= page.xmaxhp && y >= page.yminhp && y <= page.ymaxhp);
}

// Moves the start (x, y) of a text of the given length and height at the given angle so
// that the whole text lies on the page, where it would run off it: a number cut at the page
// edge would read as another number. A text larger than the page keeps its start edge on it.
void keep_on_page(float& x, float& y, float length, float height, float angle) {
    const HardcopyRange& page = hardcopyrange;
    if (!page_known()) return;
    const double c = std::cos(double{angle} * dtor), s = std::sin(double{angle} * dtor);
    const auto shift = [](double lo, double hi, double page_lo, double page_hi) {
        if (lo < page_lo) return page_lo - lo;
        if (hi > page_hi) return std::max(page_hi - hi, page_lo - lo);
        return 0.0;
    };
    // The corners of the text's box, from its start along the base line and up from it.
    const std::array<double, 4> cx{0.0, length * c, -height * s, length * c - height * s};
    const std::array<double, 4> cy{0.0, length * s, height * c, length * s + height * c};
    const auto [xlo, xhi] = std::minmax_element(cx.begin(), cx.end());
    const auto [ylo, yhi] = std::minmax_element(cy.begin(), cy.end());
    const double dx = shift(x + *xlo, x + *xhi, page.xminhp, page.xmaxhp);
    const double dy = shift(y + *ylo, y + *yhi, page.yminhp, page.ymaxhp);
    if (dx != 0.0 && std::isfinite(dx)) x = static_cast<float>(x + dx);
    if (dy != 0.0 && std::isfinite(dy)) y = static_cast<float>(y + dy);
}

}  // namespace

std::int64_t round_step_at_least(std::int64_t n) {
    constexpr std::int64_t largest_power = 1'000'000'000'000'000'000;
    for (std::int64_t power = 1; power <= largest_power; power *= 10)
        for (const std::int64_t m : {1, 2, 5})
            if (m * power >= n) return m * power;
    return n;
}

LinearTics linear_tics(float slen, float theta, int nlinc, int nsinc) {
    const float cost = snapped(std::cos(theta * dtor));
    const float sint = snapped(std::sin(theta * dtor));
    // Ticks closer together than a device pixel cannot be seen: at most one per pixel of the
    // axis is drawn, whatever the counts asked for (a huge count would draw for hours).
    const std::int64_t most = axis_pixels(shown_length(slen), cost, sint);
    LinearTics t;
    const std::int64_t asked = std::max(nlinc, 1);
    t.nl = asked <= most ? asked : round_count_at_most(most);
    t.ns = std::max(nsinc, 1);
    if (t.nl * t.ns > most) t.ns = std::max<std::int64_t>(most / t.nl, 1);
    if (t.nl > most_numbered_intervals)
        t.label_step = round_step_at_least((t.nl + thinned_numbered_intervals - 1) / thinned_numbered_intervals);
    return t;
}

NumberPlacer make_number_placer(float theta, float cost, float sint, const AxisMarks& marks) {
    NumberPlacer p;
    p.cost = cost;
    p.sint = sint;
    p.theta = theta;
    p.gamma = (marks.number_type == 2 || marks.number_type == -2) ? marks.number_angle
                                                                   : marks.number_angle - theta;
    p.cosg = std::cos(p.gamma * dtor);
    p.sing = std::sin(p.gamma * dtor);
    p.xa = marks.ticlab * std::cos(marks.ticlab_angle * dtor);
    p.ya = marks.ticlab * std::sin(marks.ticlab_angle * dtor);
    p.ylim = tic_extent(marks, p.ya);
    p.height = marks.height;
    return p;
}

void place_number(const NumberPlacer& p, float px, float py, const std::string& text) {
    // A tic beyond the page gets no number: moved onto the page, it would stand where no tic is.
    if (!on_page(px, py)) return;
    const int n = static_cast<int>(text.size());
    const float length = psmlen(text, n, p.height);
    float xlab = 0, ylab = 0;
    labxy(p.xa, p.ya, p.gamma, p.cosg, p.sing, p.height, length, p.ylim, xlab, ylab);
    float x = px + xlab * p.cost - ylab * p.sint;
    float y = py + xlab * p.sint + ylab * p.cost;
    keep_on_page(x, y, length, p.height, p.theta + p.gamma);
    note_text(x, y, p.height, p.theta + p.gamma, text);
    (void)psymbold(x, y, p.height, text, p.theta + p.gamma, n);
}

void labxy(float xa, float ya, float gamma, float c, float s, float h, float length, float ylim,
           float& xlab, float& ylab) {
    float yp = ylim;
    if ((ya > 0.0f && ylim > ya) || (ya <= 0.0f && ya > ylim)) yp = ya;
    const float dxp = std::fabs(s) > 0.001f ? std::fabs((yp - ya) / s) : -1.0f;
    const float dyp = std::fabs(c) > 0.001f ? std::fabs((yp - ya) / c) : -1.0f;

    float a = std::fmod(gamma + 45.0f, 360.0f) - 45.0f;
    if (a < -45.0f) a += 360.0f;
    const int q = std::clamp(saturated_int((a + 45.0f) / 90.0f), 0, 3) + 1;
    const bool above = ya > 0.0f;
    const float l = length;

    // Limits the position along the base line so the text stays clear of the tics.
    auto clamp_u = [&](float u, bool near_end_first) {
        if (dxp < 0.0f) return u;
        if (near_end_first) {  // s > 0 limits u, s < 0 limits L - u
            if (s > 0.0f && u > dxp) return dxp;
            if (s < 0.0f && l - u > dxp) return l - dxp;
        } else {
            if (s > 0.0f && l - u > dxp) return l - dxp;
            if (s < 0.0f && u > dxp) return dxp;
        }
        return u;
    };
    auto clamp_v = [&](float v, bool near_end_first) {
        if (dyp < 0.0f) return v;
        if (near_end_first) {
            if (c > 0.0f && v > dyp) return dyp;
            if (c < 0.0f && h - v > dyp) return h - dyp;
        } else {
            if (c > 0.0f && h - v > dyp) return h - dyp;
            if (c < 0.0f && v > dyp) return dyp;
        }
        return v;
    };

    float u = 0, v = 0;
    switch (q) {
    case 1:
        if (above) { u = clamp_u(l * (45.0f - a) / 90.0f, true); v = 0; }
        else { u = clamp_u(l * (a + 45.0f) / 90.0f, false); v = h; }
        break;
    case 2:
        if (above) { u = 0; v = clamp_v(h * (a - 45.0f) / 90.0f, true); }
        else { u = l; v = clamp_v(h * (135.0f - a) / 90.0f, false); }
        break;
    case 3:
        if (above) { u = clamp_u(l * (a - 135.0f) / 90.0f, true); v = h; }
        else { u = clamp_u(l * (225.0f - a) / 90.0f, false); v = 0; }
        break;
    default:
        if (above) { u = l; v = clamp_v(h * (315.0f - a) / 90.0f, true); }
        else { u = 0; v = clamp_v(h * (a - 225.0f) / 90.0f, false); }
        break;
    }
    xlab = xa - c * u + s * v;
    ylab = ya - s * u - c * v;
}

int axline(const AxlineArgs& g, int& ipow, int& width_out, AxisGrid& grid) {
    grid.count = 0;
    psym_hatching.nhatch[0] = vexel_numbld.bold_axis_numbers;
    psym_hatching.nhatch[1] = 0;
    width_out = 0;
    const AxisMarks& m = g.marks;
    const int sel = m.grid;

    const float cost = snapped(std::cos(g.theta * dtor));
    const float sint = snapped(std::sin(g.theta * dtor));
    const float cosa = std::cos(m.tic_angle * dtor);
    const float sina = std::sin(m.tic_angle * dtor);

    const LinearTics tics = linear_tics(g.slen, g.theta, g.nlinc, g.nsinc);
    const std::int64_t nl = tics.nl;
    const std::int64_t ns = tics.ns;
    const int npos = m.height <= 0.0f ? 0 : std::clamp(g.npos, 0, 20);
    if (m.number_type < 0) ipow = 0;

    const float d = g.slen / static_cast<float>(nl) / static_cast<float>(ns);
    const TicSteps steps = tic_steps(g.vmin, g.vmax, nl, ns);

    NumberPlacer placer;
    if (npos != 0) {
        if (m.number_type < 0) ipow = automatic_power(g.vmin, g.vmax, npos, g.ndec);
        placer = make_number_placer(g.theta, cost, sint, m);
    }

    const float line = g.hi - g.lo;
    plot_r(g.x0, g.y0, 3);
    plot_r(g.x0 + line * cost, g.y0 + line * sint, 2);
    // The tic grid in the frame of its own start, which lies dx, dy before the axis start.
    const AxisFrame frame{g.x0 - g.dx * cost, g.y0 - g.dy * sint, cost, sint};

    const float vlow = std::min(g.vlo, g.vhi);
    const float vhigh = std::max(g.vlo, g.vhi);
    const std::int64_t last = nl * ns + 1;
    std::int64_t long_count = 0;
    for (std::int64_t i = 1; i <= last; ++i) {
        if (interrupt_pending()) return 1;
        const double v = i == last ? g.vmax : steps.value(g.vmin, i - 1);
        // The range test sees the value as the 4-byte range ends hold it.
        const float vf = static_cast<float>(v);
        if (!(vlow <= vf && vf <= vhigh)) continue;
        const float a = static_cast<float>(i - 1) * d;
        const float px = frame.page_x(a, 0);
        const float py = frame.page_y(a, 0);
        const bool is_long = (i - 1) % ns == 0;
        if (is_long) {
            ++long_count;
            if (sel != 0 && (sel < 0 || (long_count + 1) % sel == 0)) record_grid(grid, px, py);
        } else if (sel < 0) {
            record_grid(grid, px, py);
        }
        draw_tic(frame, a, is_long ? m.tic_long : m.tic_short, m, cosa, sina);

        if (!is_long || npos == 0 || (i - 1) / ns % tics.label_step != 0) continue;
        if (g.requested_long < 0 && (i == 1 || i == last)) continue;
        const double w = steps.shown(v, g.modulus, g.offset);
        const std::string text = number_text(w, steps.precise, ipow, npos, g.ndec, g.leading_zero, width_out);
        if (!text.empty()) place_number(placer, px, py, text);
    }
    psym_hatching.nhatch[0] = 0;
    psym_hatching.nhatch[1] = 0;
    return 0;
}
