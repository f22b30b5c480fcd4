// Dashed lines: dline with its phase state, dlineset and dlinescale. The walk along a
// segment is done in 8-byte reals (pieces beyond the page's reach passed over in runs), or
// in exact sums where it reaches too far beyond the page for those; the pieces go to the
// pen primitive.
#include "core/dashed_lines.h"

#include "core/cycled_sums.h"
#include "core/device_ranges.h"
#include "core/exact_clip.h"
#include "core/exact_real.h"
#include "core/pen.h"
#include "devices/kirn_drawing.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const LineTable built_in_table{};

// Where the pattern stands after the last segment drawn.
struct DashPhase {
    int line_type = 0;  // 0 when the last segment ended a line
    float x = 0.0f, y = 0.0f;
    int element = 0;     // 1..4 in the cycle dash, gap, dash, gap
    double carry = 0.0;  // how far the current element reaches beyond the last segment
};
DashPhase phase;

// More pieces than this in the stretch of a segment that can show on the page are drawn
// solid: the pattern is too fine to see.
constexpr double max_pieces = 1.0e6;

// Whether the lengths make a pattern that advances: none negative or not finite, a cycle
// above 0.
bool lengths_advance(const std::array<double, 4>& len) {
    double cycle = 0.0;
    for (double l : len) {
        if (!std::isfinite(l) || l < 0.0) return false;
        cycle += l;
    }
    return cycle > 0.0;
}

double cycle_of(const std::array<double, 4>& len) { return len[0] + len[1] + len[2] + len[3]; }

// Whether walking `length` of the pattern takes no more pieces than are drawn.
bool few_pieces(double length, const std::array<double, 4>& len) {
    return length / cycle_of(len) * 4.0 <= max_pieces;
}

// The two strokes of a double line from (xp, yp) to (xe, ye), offset by (ox, oy) each way.
void double_strokes(double xp, double yp, double xe, double ye, double ox, double oy) {
    plot_r(static_cast<float>(xp - ox), static_cast<float>(yp + oy), 3);
    plot_r(static_cast<float>(xe - ox), static_cast<float>(ye + oy), 2);
    plot_r(static_cast<float>(xp + ox), static_cast<float>(yp - oy), 3);
    plot_r(static_cast<float>(xe + ox), static_cast<float>(ye - oy), 2);
}

void double_line(float x, float y, double xp, double yp, double dx, double dy, double dist, double width) {
    const double h = width / 2.0;
    const double ox = h * (dy / dist);
    const double oy = h * (dx / dist);
    // Ends so far out that 4-byte reals there lie more than a sixteenth of the offset apart
    // would put both strokes on the middle line: the part of the segment within the page's
    // reach, found exactly, is drawn double instead.
    const double far = std::max({std::abs(xp), std::abs(yp), std::abs(double{x}), std::abs(double{y})});
    const PageReach reach = page_reach(std::abs(h));
    if (reach.known && std::ldexp(far, -23) > std::abs(h) / 16.0) {
        const ExactClip part = clip_exactly(xp, yp, x, y, reach.xlo, reach.xhi, reach.ylo, reach.yhi);
        if (part.ndraw == 1) double_strokes(xp, yp, part.x[0], part.y[0], ox, oy);
        else if (part.ndraw == 2) double_strokes(part.x[0], part.y[0], part.x[1], part.y[1], ox, oy);
    } else {
        double_strokes(xp, yp, x, y, ox, oy);
    }
    plot_r(x, y, 3);
}

// The stretch of a segment, by distance from its start, that can show anything on the
// page: where it meets the page's reach widened by margin. All of it while no page is set
// up; none when it passes by (enter > leave).
struct Stretch {
    double enter = 0.0, leave = 0.0;
    [[nodiscard]] double length(double dist) const {
        return std::max(0.0, std::min(leave, dist) - std::max(enter, 0.0));
    }
};

Stretch shown_stretch(double xp, double yp, double cosine, double sine, double dist, double margin) {
    const PageReach r = page_reach(margin);
    if (!r.known) return {0.0, dist};
    Stretch s{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    const auto side = [&s](double start, double direction, double lo, double hi) {
        if (direction == 0.0) {
            if (start < lo || start > hi) s = {1.0, 0.0};
            return;
        }
        const double a = (lo - start) / direction, b = (hi - start) / direction;
        s.enter = std::max(s.enter, std::min(a, b));
        s.leave = std::min(s.leave, std::max(a, b));
    };
    side(xp, cosine, r.xlo, r.xhi);
    side(yp, sine, r.ylo, r.yhi);
    if (!(s.enter <= s.leave)) return {dist, dist};
    return s;
}

// One segment of a patterned line: its ends, its direction and length in 8-byte reals, and
// where the pattern stands at its start.
struct Segment {
    float x, y;
    int type, iend;
    double xp, yp, cosine, sine, dist;
};

// Where the walk of a segment starts: the distance walked, and whether the element carried
// over from the last segment goes on (a segment continuing the line) or the next begins.
struct WalkStart {
    double d = 0.0;
    bool next_element = true;
};

WalkStart begin_walk(const Segment& g) {
    const bool continuing = g.type == phase.line_type && static_cast<float>(g.xp) == phase.x &&
                            static_cast<float>(g.yp) == phase.y;
    if (!continuing) {
        phase.element = 0;
    } else if (phase.carry > 0.0) {
        return {phase.carry, false};
    }
    return {};
}

// Whether an element of the cycle dash, gap, dash, gap is a gap.
bool is_gap(int element) { return element == 2 || element == 4; }

// The walk of a segment's pattern in sums of type Sum (8-byte reals, or exact sums): the
// four element lengths, and the segment's length and the stretch that can show on the page,
// as distances from its start.
template <class Sum>
struct Walk {
    std::array<Sum, 4> step;
    Sum dist, enter, leave;
};

// Walks the pattern along a segment from distance d, drawing each piece by piece(d, element).
// Pieces short of the page or past it are passed over in one go up to the last one short of
// the page or of the segment's end, which is drawn as usual: skip_to(d, until) moves d on to
// the last piece end short of `until` and returns the element added next. What the page
// shows is drawn exactly as piece by piece. Returns how far the last element reaches beyond
// the segment's end (0 when the interrupt key stopped the walk).
template <class Sum, class SkipTo, class Piece>
Sum walk(const Segment& g, const Walk<Sum>& w, Sum d, bool next_element, SkipTo skip_to, Piece piece) {
    InterruptPoll poll;
    for (;;) {
        if (next_element) {
            const Sum until = d < w.enter ? (w.enter < w.dist ? w.enter : w.dist) : w.leave < d ? w.dist : d;
            if (d < until) {
                const Sum from = d;
                const int next = skip_to(d, until);
                if (!(d == from) || next != phase.element % 4) {
                    phase.element = next == 0 ? 4 : next;
                    piece(d, phase.element);
                }
            }
            phase.element = phase.element % 4 + 1;
            d += w.step[static_cast<std::size_t>(phase.element - 1)];
        }
        next_element = true;
        if (!(d < w.dist)) {
            plot_r(g.x, g.y, g.iend == 2 || !is_gap(phase.element) ? 2 : 3);
            break;
        }
        if (poll.step()) {
            plot_r(g.x, g.y, 3);
            return Sum{};
        }
        piece(d, phase.element);
    }
    return d - w.dist;
}

// The pieces of a segment walked in 8-byte reals from its start: each piece ends at the
// running sum of the element lengths, rounded as it is added.
void dashes(const Segment& g, const std::array<double, 4>& len, const Stretch& shown) {
    const WalkStart start = begin_walk(g);
    const auto skip_to = [&len](double& d, double until) {
        CycledSum<double> at{d, phase.element % 4};
        skip_cycled_sums(at, [&len](int k) { return len[static_cast<std::size_t>(k)]; }, 4, until, false);
        d = at.value;
        return at.next;
    };
    const auto piece = [&g](double d, int element) {
        plot_r(static_cast<float>(g.xp + d * g.cosine), static_cast<float>(g.yp + d * g.sine), is_gap(element) ? 3 : 2);
    };
    const Walk<double> w{len, g.dist, shown.enter, shown.leave};
    phase.carry = walk(g, w, start.d, start.next_element, skip_to, piece);
}

// A segment whose ends both lie so far beyond the page that no piece placed from either of
// them would fall where it belongs: its part on the page, found exactly, is dashed as a line
// between the ends of that part would be, the pattern starting afresh where it enters; the
// pen then moves on to the segment's end. False while no page is set up (nothing drawn).
bool page_dashes(const Segment& g, const std::array<double, 4>& len) {
    const HardcopyRange& h = hardcopyrange;
    if (!(h.xmaxhp > h.xminhp && h.ymaxhp > h.yminhp)) return false;
    const ExactClip on_page = clip_exactly(g.xp, g.yp, g.x, g.y, h.xminhp, h.xmaxhp, h.yminhp, h.ymaxhp);
    if (on_page.ndraw == 2) {
        const double dx = on_page.x[1] - on_page.x[0], dy = on_page.y[1] - on_page.y[0];
        const double dist = std::sqrt(dx * dx + dy * dy);
        plot_r(static_cast<float>(on_page.x[0]), static_cast<float>(on_page.y[0]), 3);
        const Segment part{static_cast<float>(on_page.x[1]), static_cast<float>(on_page.y[1]), g.type, 0,
                           on_page.x[0], on_page.y[0], dist > 0.0 ? dx / dist : 0.0, dist > 0.0 ? dy / dist : 0.0, dist};
        phase.line_type = 0;  // the pattern starts afresh
        if (dist > 0.0 && few_pieces(dist, len)) dashes(part, len, {0.0, dist});
        else plot_r(part.x, part.y, 2);
    }
    plot_r(g.x, g.y, 3);
    return true;
}

// The same walk for a segment reaching too far beyond the page for 8-byte running sums to
// carry the pattern there: the sums are taken exactly, and each piece is placed from the
// end of the segment nearer the page (its ends, on the page, are as exact as the segment's
// own). The stretch that can show is measured from that end too, widened by the rounding of
// 8-byte reals only. False when that stretch takes too many pieces (nothing drawn).
bool far_dashes(const Segment& g, const std::array<double, 4>& len) {
    const bool from_end = std::abs(double{g.x}) + std::abs(double{g.y}) <= std::abs(g.xp) + std::abs(g.yp);
    const double rx = from_end ? g.x : g.xp, ry = from_end ? g.y : g.yp;
    const double ux = from_end ? -g.cosine : g.cosine, uy = from_end ? -g.sine : g.sine;
    const PageReach page = page_reach();
    const double reach = std::abs(page.xlo) + std::abs(page.xhi) + std::abs(page.ylo) + std::abs(page.yhi);
    if (page.known && std::abs(rx) + std::abs(ry) > std::ldexp(reach, 32)) return page_dashes(g, len);
    const double extent = std::abs(rx) + std::abs(ry) + reach;
    const Stretch near = shown_stretch(rx, ry, ux, uy, g.dist, std::ldexp(extent, -40));
    if (!few_pieces(near.length(g.dist), len)) return false;
    Walk<ExactReal> w{};
    ExactReal d, period;
    if (!ExactReal::of(g.dist, w.dist)) return false;
    for (std::size_t k = 0; k < 4; ++k) {
        if (!ExactReal::of(len[k], w.step[k])) return false;
        period += w.step[k];
    }
    // The stretch as distances from the start (none: enter at the end).
    ExactReal a, b;
    const bool passes = near.enter <= near.leave && near.enter < g.dist;
    if (!ExactReal::of(std::clamp(near.enter, 0.0, g.dist), a) || !ExactReal::of(std::clamp(near.leave, 0.0, g.dist), b))
        return false;
    const WalkStart start = begin_walk(g);
    if (!ExactReal::of(start.d, d)) return false;
    if (!passes) {
        w.enter = w.dist;
        w.leave = w.dist;
    } else if (from_end) {
        w.enter = w.dist - b;
        w.leave = w.dist - a;
    } else {
        w.enter = a;
        w.leave = b;
    }
    // On to the last piece end short of `until`: whole rounds of the pattern at once.
    const auto skip_to = [&w, &period](ExactReal& at, const ExactReal& until) {
        std::size_t next = static_cast<std::size_t>(phase.element % 4);
        const ExactReal gap = until - at;
        const ExactReal rest = ExactReal::remainder(gap, period);
        at += gap - rest;
        if (rest == ExactReal{}) at -= period;  // stay short of it
        while (at + w.step[next] < until) {
            at += w.step[next];
            next = (next + 1) % 4;
        }
        return static_cast<int>(next);
    };
    const auto piece = [&](const ExactReal& at, int element) {
        const double s = from_end ? (w.dist - at).to_double() : at.to_double();
        plot_r(static_cast<float>(rx + s * ux), static_cast<float>(ry + s * uy), is_gap(element) ? 3 : 2);
    };
    phase.carry = walk(g, w, d, start.next_element, skip_to, piece).to_double();
    return true;
}

// A double line (no gap) or the dashes of the pattern p, whose first length is not 0.
void patterned_line(float x, float y, int type, int iend, double xp, double yp, const std::array<float, 3>& p) {
    const double dx = x - xp;
    const double dy = y - yp;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const std::array<double, 4> len{p[0], p[1], p[2] == 0.0f ? p[0] : p[2], p[1]};
    if (!std::isfinite(dist)) {
        plot_r(x, y, 2);
        return;
    }
    if (p[1] == 0.0f) {
        double_line(x, y, xp, yp, dx, dy, dist, p[0]);
        return;
    }
    if (!lengths_advance(len)) {
        plot_r(x, y, 2);
        return;
    }
    Segment g{x, y, type, iend, xp, yp, dx / dist, dy / dist, dist};
    // 8-byte running sums carry the pattern to the segment's end when its longest element
    // still moves a sum there.
    const double longest = *std::max_element(len.begin(), len.end());
    const Stretch shown =
        shown_stretch(xp, yp, g.cosine, g.sine, dist, rounding_margin(std::abs(xp) + std::abs(yp) + dist));
    if (dist + longest > dist && few_pieces(shown.length(dist), len)) {
        dashes(g, len, shown);
    } else if (!far_dashes(g, len)) {
        plot_r(x, y, 2);
    }
}

}  // namespace

void dline(float x, float y, int ltype, int iend) {
    const double xp = plot_previous.xp;
    const double yp = plot_previous.yp;
    if (x == plot_previous.xp && y == plot_previous.yp) return;
    const int type = ltype >= 1 && ltype <= 10 ? ltype : 1;
    if (cdwg.dwgon && !cdwg.stroke) {
        (void)put_dwg(x, y, 2, type);
        cdwg.dwgtxt = true;
    }
    const auto& p = line_table.dlintab[static_cast<std::size_t>(type - 1)];
    if (p[0] == 0.0f) {
        plot_r(x, y, 2);
    } else {
        patterned_line(x, y, type, iend, xp, yp, p);
    }
    phase.line_type = iend == 1 || iend == 2 ? 0 : type;
    phase.x = x;
    phase.y = y;
    cdwg.dwgtxt = false;
}

void dline_solid_phase(float x, float y, int ltype, int iend) {
    const int type = ltype >= 1 && ltype <= 10 ? ltype : 1;
    phase.line_type = iend == 1 || iend == 2 ? 0 : type;
    phase.x = x;
    phase.y = y;
    cdwg.dwgtxt = false;
}

void dlineset(int ltyp, float& p1, float& p2, float& p3) {
    if (ltyp >= 1 && ltyp <= 10) {
        line_table.dlintab[static_cast<std::size_t>(ltyp - 1)] = {p1, p2, p3};
    } else if (ltyp == 0) {
        line_table = built_in_table;
    } else if (ltyp >= -10 && ltyp <= -1) {
        const auto& p = line_table.dlintab[static_cast<std::size_t>(-ltyp - 1)];
        p1 = p[0];
        p2 = p[1];
        p3 = p[2];
    }
}

void dlinescale(int ltyp, float sf) {
    if (ltyp < 0 || ltyp > 10) return;
    for (int t = 1; t <= 10; ++t) {
        if (ltyp != 0 && t != ltyp) continue;
        for (float& v : line_table.dlintab[static_cast<std::size_t>(t - 1)]) v *= sf;
    }
}
