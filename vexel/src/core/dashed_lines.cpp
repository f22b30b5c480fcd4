// Dashed lines: dline with its phase state, dlineset and dlinescale. The walk along a
// segment is done in 8-byte reals (pieces beyond the page's reach passed over in runs); the
// pieces go to the pen primitive.
#include "core/dashed_lines.h"

#include "core/cycled_sums.h"
#include "core/device_ranges.h"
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

// More pieces than this in one segment are drawn solid: the pattern is too fine to see.
constexpr double max_pieces = 1.0e6;

// A pattern whose walk would not advance (negative or non-finite lengths, a cycle of zero
// or less) or that needs too many pieces for this segment is drawn solid.
bool walk_is_safe(const std::array<double, 4>& len, double dist) {
    double cycle = 0.0;
    for (double l : len) {
        if (!std::isfinite(l) || l < 0.0) return false;
        cycle += l;
    }
    if (!(cycle > 0.0)) return false;
    return dist / cycle * 4.0 <= max_pieces;
}

void double_line(float x, float y, double xp, double yp, double dx, double dy, double dist, double width) {
    const double h = width / 2.0;
    const double ox = h * (dy / dist);
    const double oy = h * (dx / dist);
    plot_r(static_cast<float>(xp - ox), static_cast<float>(yp + oy), 3);
    plot_r(static_cast<float>(x - ox), static_cast<float>(y + oy), 2);
    plot_r(static_cast<float>(xp + ox), static_cast<float>(yp - oy), 3);
    plot_r(static_cast<float>(x + ox), static_cast<float>(y - oy), 2);
    plot_r(x, y, 3);
}

// The stretch of a segment, by distance from its start, that can show anything on the
// page: where it meets the page's reach. All of it while no page is set up; none when it
// passes by (enter > leave).
struct Stretch {
    double enter = 0.0, leave = 0.0;
};

Stretch shown_stretch(double xp, double yp, double cosine, double sine, double dist) {
    const PageReach r = page_reach(rounding_margin(std::abs(xp) + std::abs(yp) + dist));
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

void dashes(float x, float y, int type, int iend, double xp, double yp, double dx, double dy, double dist,
            const std::array<double, 4>& len) {
    const double cosine = dx / dist;
    const double sine = dy / dist;
    const bool continuing = type == phase.line_type && static_cast<float>(xp) == phase.x &&
                            static_cast<float>(yp) == phase.y;
    double d = 0.0;
    bool next_element = true;
    if (!continuing) {
        phase.element = 0;
    } else if (phase.carry > 0.0) {
        d = phase.carry;
        next_element = false;
    }
    const auto piece = [&](int element) {
        const bool gap = element == 2 || element == 4;
        plot_r(static_cast<float>(xp + d * cosine), static_cast<float>(yp + d * sine), gap ? 3 : 2);
    };
    // Pieces short of the page or past it are passed over in one go up to the last one short
    // of the page or of the segment's end, which is drawn as usual: what the page shows is
    // drawn exactly as piece by piece.
    const Stretch shown = shown_stretch(xp, yp, cosine, sine, dist);
    const auto element_length = [&len](int k) { return len[static_cast<std::size_t>(k)]; };
    InterruptPoll poll;
    for (;;) {
        if (next_element) {
            const double until = d < shown.enter ? std::min(shown.enter, dist) : d > shown.leave ? dist : d;
            if (until > d) {
                CycledSum<double> at{d, phase.element % 4};
                skip_cycled_sums(at, element_length, 4, until, false);
                if (at.value != d || at.next != phase.element % 4) {
                    d = at.value;
                    phase.element = at.next == 0 ? 4 : at.next;
                    piece(phase.element);
                }
            }
            phase.element = phase.element % 4 + 1;
            d += len[static_cast<std::size_t>(phase.element - 1)];
        }
        next_element = true;
        if (d >= dist) {
            const bool gap = phase.element == 2 || phase.element == 4;
            plot_r(x, y, iend == 2 || !gap ? 2 : 3);
            break;
        }
        if (poll.step()) {
            plot_r(x, y, 3);
            phase.carry = 0.0;
            return;
        }
        piece(phase.element);
    }
    phase.carry = d - dist;
}

// A double line (no gap) or the dashes of the pattern p, whose first length is not 0.
void patterned_line(float x, float y, int type, int iend, double xp, double yp, const std::array<float, 3>& p) {
    const double dx = x - xp;
    const double dy = y - yp;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const std::array<double, 4> len{p[0], p[1], p[2] == 0.0f ? p[0] : p[2], p[1]};
    if (!std::isfinite(dist)) {
        plot_r(x, y, 2);
    } else if (p[1] == 0.0f) {
        double_line(x, y, xp, yp, dx, dy, dist, p[0]);
    } else if (!walk_is_safe(len, dist)) {
        plot_r(x, y, 2);
    } else {
        dashes(x, y, type, iend, xp, yp, dx, dy, dist, len);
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
