// The floating-horizon engine: plot3d, hide, the pen routine (iplot, my_jplot) and hplot.
#include "contour/hidden_line.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/attributes.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "platform/int_conv.h"

namespace {

constexpr double deg_to_rad = 0.0174532925;
constexpr int png_bitmap = 6;
// Both tables are indexed by height level minus one, so entry 0 belongs to level 1. select_level
// takes the second colour from png_colours when the bitmap device's ibit equals png_bitmap;
// otherwise the level number itself is the second colour.
constexpr std::array<int, 6> screen_colours{2, 6, 4, 1, 3, 7};
constexpr std::array<int, 6> png_colours{4, 6, 3, 2, 7, 1};

enum class Sight { above, below, hidden };

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// A raster row or column: trunc(400 v + 0.5), saturated so that no row is the unset value.
std::int32_t raster(double v) { return std::max(saturated_int(pl3d.pipi * v + 0.5), INT_MIN + 1); }

// Points left or right of the drawing area fall into the first or last column, so the result can
// index the mask directly. The inner max keeps the clamp bounds in order when limitx is 0.
std::int32_t column_of(double v) { return std::clamp(raster(v), 1, std::max(pl3d.limitx, 1)); }

// The horizon of one column.
struct Horizon {
    // Two values per column, upper then lower, with columns counted from 1: column 1 uses elements
    // 0 and 1, column 5 uses 8 and 9.
    std::span<std::int32_t> mask;
    std::int32_t& upper(std::int32_t c) const { return mask[static_cast<std::size_t>(2 * c - 2)]; }
    std::int32_t& lower(std::int32_t c) const { return mask[static_cast<std::size_t>(2 * c - 1)]; }
    // A visible row widens the column's horizon to take it in: above raises the upper one,
    // below lowers the lower one. A point tested against the values read before the last
    // update (a line staying in one column) may be both, and keeps the span it drew.
    void update(std::int32_t c, std::int32_t r, Sight s) const {
        if (s == Sight::hidden) return;
        upper(c) = std::max(upper(c), r);
        // The unset value lies below the rows raster returns, so max replaces it for the upper
        // horizon but min would keep it here. The first visible row in a fresh column therefore
        // becomes both its upper and its lower horizon.
        lower(c) = lower(c) == horizon_unset ? r : std::min(lower(c), r);
    }
};

// Touching the horizon counts as visible. With u = 10 and l = 4, row 10 is above, 4 is below and 7
// is hidden. An unset column gives above for whatever row comes, because the upper test is made
// first.
Sight classify(std::int32_t r, std::int32_t u, std::int32_t l) {
    if (r >= u) return Sight::above;
    if (r <= l) return Sight::below;
    return Sight::hidden;
}

// A coordinate of profile point i by its mode: 2 data(i) * scale, 1 data(1) + (k - 1) * scale.
double coordinate(std::int32_t mode, const double* data, double scale, int i, int k) {
    if (mode == 2) return data[i - 1] * scale;
    return data[0] + (k - 1) * scale;
}

struct Projected {
    double x = 0.0, y = 0.0, y0 = 0.0;  // page point and its height-zero point
};

// Rotates the point onto the page and shifts it by the reference point. Height enters through a22
// alone and affects y alone, so y0 is the foot of the point at height zero.
Projected project(double x, double h, double z, double xref, double yref) {
    Projected p;
    p.x = pl3d.a11 * x + pl3d.a13 * z + xref;
    p.y0 = pl3d.a21 * x + pl3d.a23 * z + yref;
    p.y = p.y0 + pl3d.a22 * h;
    return p;
}

// The profile data of one plot3d or hide call.
struct Profile {
    const double* x;
    const double* y;
    const double* z;
    double xs, ys, zs;
    int nline;
    double point_x(int i) const { return coordinate(pl3d.indx, x, xs, i, i); }
    double point_y(int i) const { return coordinate(pl3d.indy, y, ys, i, i); }
    double point_z(int i) const { return coordinate(pl3d.indz, z, zs, i, nline); }
};

void move_to(std::int32_t c, std::int32_t r) { my_jplot(c, r, 3); }
void draw_to(std::int32_t c, std::int32_t r) { my_jplot(c, r, 2); }

// One raster column of a segment: the pen calls of the visibility table, the horizon
// update and the draw to (c, r) when visible. u, l are the column's horizon as read before;
// c0, p are the previous column and row and prev its sight. Returns the column's sight.
Sight step_column(const Horizon& h, std::int32_t c, std::int32_t r, std::int32_t c0, std::int32_t p, Sight prev,
                  std::int32_t u, std::int32_t l) {
    const Sight now = classify(r, u, l);
    // The previous column's horizon is read live, while u and l are what the caller read. When the
    // line stays in one column, the two can differ by the last update.
    const std::int32_t u0 = h.upper(c0);
    const std::int32_t l0 = h.lower(c0);
    // Finds where a line coming out over the upper horizon starts. With p = 10, u = 12 and r = 15
    // it starts on the horizon at (c, 12). With u = 8 the horizon itself dropped past the line, so
    // the start is the previous column's horizon if that is set and not above r, else (c, r).
    const auto emerge_above = [&] {
        if (u < p) {
            if (u != horizon_unset && u0 != horizon_unset && u0 <= r)
                move_to(c0, u0);
            else
                move_to(c, r);
        } else {
            move_to(c, u);
        }
    };
    // Mirror image of emerge_above for the lower horizon. It needs no test of l against the unset
    // value, since l > p already rules that out.
    const auto emerge_below = [&] {
        if (l > p) {
            if (l0 != horizon_unset && l0 >= r)
                move_to(c0, l0);
            else
                move_to(c, r);
        } else {
            move_to(c, l);
        }
    };
    if (now == Sight::above) {
        if (prev == Sight::hidden) {
            emerge_above();
        } else if (prev == Sight::below) {
            if (l < p) {
                emerge_above();
            } else {
                // The line crosses the whole hidden band within this step: it is drawn up to the
                // lower horizon, lifted, and resumed at the upper one. The draw to (c, r) at the
                // end of the function finishes it.
                draw_to(c, l);
                move_to(c, u);
            }
        }
    } else if (now == Sight::below) {
        if (prev == Sight::hidden) {
            emerge_below();
        } else if (prev == Sight::above) {
            if (u > p) {
                emerge_below();
            } else {
                // Same crossing downwards. With p = 20, u = 15, l = 5 and r = 2, the line is drawn
                // to row 15, lifted to row 5 and then drawn to row 2.
                draw_to(c, u);
                move_to(c, l);
            }
        }
    } else {
        // A line going out of sight is drawn as far as the horizon it dips behind, provided the
        // previous row had not already been passed by this column's horizon. The move then carries
        // the pen along unseen.
        if (prev == Sight::above && u <= p) draw_to(c, u);
        if (prev == Sight::below && l >= p) draw_to(c, l);
        move_to(c, r);
    }
    h.update(c, r, now);
    if (now != Sight::hidden) draw_to(c, r);
    return now;
}

// Rows along a segment: the row step accumulated as a real, trunc(acc + 0.5), the end exact.
struct RowWalk {
    double acc;
    double step;
    // Going from row 10 to row 13 over 2 columns the step is 1.5: the first call gives trunc(11.5
    // + 0.5) = 12, and the last returns 13 itself, so rounding errors do not carry into the next
    // segment.
    std::int32_t next(bool last, std::int32_t end) {
        acc += step;
        return last ? end : std::max(saturated_int(acc + 0.5), INT_MIN + 1);
    }
};

// columns must be positive. The difference is taken in double, so that rows near the saturation
// limits cannot overflow.
RowWalk walk_between(std::int32_t r0, std::int32_t r1, std::int32_t columns) {
    return RowWalk{static_cast<double>(r0), (static_cast<double>(r1) - r0) / columns};
}

// Splits the code into decimal digits: 1101 switches recording on and gives indx 2, indy 1, indz
// 2. The modes stay in pl3d, where hide reads them too, and an unchanged code is not decoded
// again.
void decode_code(int ivxyz) {
    Plot3dState& s = plot3d_state;
    if (ivxyz == s.last_code) return;
    s.last_code = ivxyz;
    s.record = (ivxyz / 1000) % 10 == 1;
    pl3d.indx = (ivxyz / 100) % 10 + 1;
    pl3d.indy = (ivxyz / 10) % 10 + 1;
    pl3d.indz = ivxyz % 10 + 1;
}

// Prepares a new surface on its first profile. The raster scale must be set before raster is used,
// and the column count is cut to what the mask can hold: xlenth 10 asks for 4000 columns, hence
// 8000 mask values. A special start value serves one surface and then reverts to unset. Direction
// -1 is flipped by plot3d, so the first profile runs forward.
void start_horizon(double xlenth, std::span<std::int32_t> mask) {
    Plot3dState& s = plot3d_state;
    pl3d.pipi = 400.0;
    pl3d.nypi = 4360;
    const int columns = saturated_int(xlenth * 400.0 + 0.5);
    pl3d.limitx = std::clamp(columns, 0, saturated_narrow<int>(mask.size() / 2));
    std::fill_n(mask.begin(), 2 * static_cast<std::size_t>(pl3d.limitx), s.horizon_start);
    s.horizon_start = horizon_unset;
    s.direction = -1;
    s.index = 0;
}

// An end point at slots s, s + 1 and its height-zero point 8 slots further.
void record_end(SurfaceVertex& vertex, int s, const Projected& p) {
    vertex.slot(s) = p.x;
    vertex.slot(s + 1) = p.y;
    vertex.slot(s + 8) = p.x;
    vertex.slot(s + 9) = p.y0;
}

// The colour of level k (1..6) unless it is already selected.
void select_level(int k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const int screen = screen_colours[i];
    const int second = bitmap_device.ibit == png_bitmap ? png_colours[i] : k;
    if (plot_colours.icolour_1 == screen && plot_colours.icolour_2 == second) return;
    plot_color(screen, second);
}

// The range is cut into six equal steps and heights outside it go to the end levels. With armin 0
// and step 10, height 25 gives level 3. A flat surface returns before the division, as its step is
// not set.
int level_of(double h) {
    const PenColourState& c = pen_colour_state;
    if (pl3dc.flat) return 6;
    const double v = (h - pl3dc.armin) / c.step;
    return std::clamp(saturated_int(v), 0, 5) + 1;
}

// Emits the pending run of the colour path, in pieces of one colour each.
void emit_run() {
    // The run goes from (run_x, run_y) at height h1 to the pending point at height h2, with height
    // taken as linear along it. For armin 0, step 10, h1 = 25 and h2 = 45, it is split at heights
    // 30 and 40, that is at t = 0.25 and 0.75, and drawn in levels 3, 4 and 5.
    PenColourState& c = pen_colour_state;
    const Jxplt& j = jxplt;
    const double pipi = pl3d.pipi;
    if (j.ipnold != 2) {
        hplot(j.jxold / pipi, j.jyold / pipi, j.ipnold);
        return;
    }
    int level = level_of(c.h1);
    const int target = level_of(c.h2);
    select_level(level);
    while (level != target) {
        const double boundary = target > level ? c.alev[static_cast<std::size_t>(level)]
                                               : c.alev[static_cast<std::size_t>(level - 1)];
        level += target > level ? 1 : -1;
        double t = (boundary - c.h1) / (c.h2 - c.h1);
        // Keeps the split point on the run when rounding or an extreme height would put it
        // outside.
        t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
        const double x = c.run_x + t * (static_cast<double>(j.jxold) - c.run_x);
        const double y = c.run_y + t * (static_cast<double>(j.jyold) - c.run_y);
        hplot(x / pipi, y / pipi, 2);
        select_level(level);
    }
    hplot(j.jxold / pipi, j.jyold / pipi, 2);
}

bool coloured() { return hst2d_common.hcolour && !pl3dc.flat; }

}  // namespace

// Despite their names, pl3db.sphi and pl3db.stheta receive the angles in degrees, not sines.
// plot3d compares them with its arguments to decide whether the matrix must be recomputed.
void set_view_rotation(double phi, double theta) {
    const double sphi = std::sin(phi * deg_to_rad);
    const double cphi = std::cos(phi * deg_to_rad);
    const double stheta = std::sin(theta * deg_to_rad);
    const double ctheta = std::cos(theta * deg_to_rad);
    pl3d.a11 = cphi;
    pl3d.a13 = -sphi;
    pl3d.a21 = stheta * sphi;
    pl3d.a23 = stheta * cphi;
    pl3d.a22 = ctheta;
    pl3db.sphi = phi;
    pl3db.stheta = theta;
}

// Draws one profile against the horizon left by the earlier ones and widens that horizon as it
// goes, so the profiles must come in order from the nearest to the farthest, starting with nline =
// 1, which resets the mask. A call with nline = 0 draws nothing and makes the next surface start
// with a horizon at row 0 instead of unset.
void plot3d(int ivxyz, const double* xdata, const double* ydata, const double* zdata, double xscale, double yscale,
            double zscale, int nline, int npnts, double phi, double theta, double xref, double yref, double xlenth,
            std::span<std::int32_t> mask, SurfaceVertex& vertex) {
    Plot3dState& s = plot3d_state;
    if (nline == 0) {
        s.horizon_start = 0;
        return;
    }
    if (nline == 1) start_horizon(xlenth, mask);
    if (pl3d.limitx < 1 || npnts < 1) return;
    decode_code(ivxyz);
    if (phi != pl3db.sphi || theta != pl3db.stheta) set_view_rotation(phi, theta);

    const Horizon h{mask};
    const Profile prof{xdata, ydata, zdata, xscale, yscale, zscale, nline};
    // Successive profiles run in opposite directions, so the pen starts the next one near where
    // the last one ended.
    s.direction = -s.direction;
    // Forward profiles start before the first point, backward ones after the last, so
    // that a profile of one point stays on it.
    s.index = s.direction > 0 ? 0 : npnts + 1;
    std::int32_t c = 0, r = 0;
    std::int32_t u_read = 0, l_read = 0;  // the horizon of column c as read at the last step
    Sight sight = Sight::above;
    Projected p;
    for (int k = 1; k <= npnts; ++k) {
        if (interrupted()) return;
        s.index += s.direction;
        const int i = s.index;
        const double y = prof.point_y(i);
        // The colour level follows the unscaled height in mode 2. It must be stored before the pen
        // calls below, which read it from pl3dc.
        pl3dc.ydatanew = pl3d.indy == 2 ? ydata[i - 1] : y;
        p = project(prof.point_x(i), y, prof.point_z(i), xref, yref);
        const std::int32_t cn = column_of(p.x);
        const std::int32_t rn = raster(p.y);
        if (k == 1) {
            u_read = h.upper(cn);
            l_read = h.lower(cn);
            sight = classify(rn, u_read, l_read);
            h.update(cn, rn, sight);
            iplot(cn, rn, 3);
            // A visible start leaves a draw pending, so the next draw extends the stroke from this
            // point; a hidden one leaves a move.
            jxplt.ipnold = sight == Sight::hidden ? 3 : 2;
            if (s.record) {
                // The slots follow the data, not the direction of drawing: point 1 goes to slot 7
                // and point npnts to slot 5, whether the profile runs forward or backward.
                record_end(vertex, 6 + s.direction, p);
                if (nline == 1) record_end(vertex, 1, p);
            }
        } else if (cn == c) {
            // The horizon is deliberately not read again while the line stays in its column, or
            // the line would hide itself: after row 20 over a horizon of 15, row 17 is still above
            // 15 but would be hidden behind 20.
            sight = step_column(h, cn, rn, c, r, sight, u_read, l_read);
        } else {
            const std::int32_t dir = cn > c ? 1 : -1;
            const std::int32_t n = std::abs(cn - c);
            RowWalk walk = walk_between(r, rn, n);
            std::int32_t prev_row = r;
            for (std::int32_t m = 1; m <= n; ++m) {
                const std::int32_t cc = c + m * dir;
                const std::int32_t rr = walk.next(m == n, rn);
                u_read = h.upper(cc);
                l_read = h.lower(cc);
                sight = step_column(h, cc, rr, cc - dir, prev_row, sight, u_read, l_read);
                prev_row = rr;
            }
        }
        if (k > 1) {
            const int pen = jxplt.ipnold;
            // Pen -1 differs from the pending pen and so forces the pending point out. Without
            // this, two segments both drawn with pen 2 would merge into one stroke and the corner
            // at this data point would be lost. The real pen code is then put back.
            my_jplot(cn, rn, -1);
            jxplt.ipnold = pen;
        }
        c = cn;
        r = rn;
    }
    iplot(c, r, 3);
    if (s.record) {
        record_end(vertex, 6 - s.direction, p);
        if (nline == 1) record_end(vertex, 3, p);
    }
    s.index -= 1;
}

// Widens the horizon without drawing, along a short stroke of constant height from each
// odd-numbered point to that point shifted by (dx, dz). It relies on the modes, rotation and
// column count that plot3d has set. With n = 3 it takes points 1, 3, 5 and 7, so data in mode 2
// need 2n + 1 values.
void hide(const double* xdata, const double* ydata, const double* zdata, double xscale, double yscale,
          double zscale, int nline, int n, double xref, double yref, std::span<std::int32_t> mask, double dx,
          double dz) {
    if (pl3d.limitx < 1) return;
    const Horizon h{mask};
    const Profile prof{xdata, ydata, zdata, xscale, yscale, zscale, nline};
    // Tests against the current horizon, so a row already inside the span changes nothing.
    const auto raise = [&h](std::int32_t c, std::int32_t r) {
        if (r >= h.upper(c))
            h.update(c, r, Sight::above);
        else if (r <= h.lower(c))
            h.update(c, r, Sight::below);
    };
    for (int k = 1; k <= n + 1; ++k) {
        const int i = 2 * k - 1;
        const double x = prof.point_x(i);
        const double y = prof.point_y(i);
        const double z = prof.point_z(i);
        const Projected p1 = project(x, y, z, xref, yref);
        const Projected p2 = project(x + dx, y, z + dz, xref, yref);
        const std::int32_t c1 = column_of(p1.x);
        const std::int32_t r1 = raster(p1.y);
        const std::int32_t c2 = column_of(p2.x);
        const std::int32_t r2 = raster(p2.y);
        if (c1 == c2) {
            raise(c1, r1);
            continue;
        }
        const std::int32_t dir = c1 > c2 ? 1 : -1;
        const std::int32_t steps = std::abs(c1 - c2);
        // The stroke is walked from its shifted end back to the profile point. The starting column
        // is raised separately because the walk yields rows from the next column on.
        RowWalk walk = walk_between(r2, r1, steps);
        raise(c2, r2);
        for (std::int32_t m = 1; m <= steps; ++m) raise(c2 + m * dir, walk.next(m == steps, r1));
    }
}

void iplot(std::int32_t c, std::int32_t r, int /*pen*/) {
    Pl3dc& d = pl3dc;
    PenColourState& cs = pen_colour_state;
    // The first point of a plot fixes the colour levels. The range is widened in place, so
    // clearing the flag also keeps it from being widened again: 0 to 100 becomes -0.01 to 100.01,
    // which leaves both extremes inside the outer levels.
    if (d.first) {
        d.first = false;
        if (d.armin == d.armax || !hst2d_common.hcolour) {
            d.flat = true;
        } else {
            d.flat = false;
            const double widen = 0.0001 * (d.armax - d.armin);
            d.armin -= widen;
            d.armax += widen;
            cs.step = (d.armax - d.armin) / 6.0;
            for (std::size_t k = 0; k < cs.alev.size(); ++k) cs.alev[k] = d.armin + static_cast<double>(k) * cs.step;
        }
    }
    cs.h1 = cs.h2 = d.ydatanew;
    if (hst2d_common.hcolour) select_level(level_of(d.ydatanew));
    cs.run_x = c;
    cs.run_y = r;
    hplot(c / pl3d.pipi, r / pl3d.pipi, 3);
    jxplt.jxold = c;
    jxplt.jyold = r;
}

// Holds back one point. While the pen code stays the same the pending point is merely replaced, so
// the many column steps of a straight segment become one stroke; a change of code sends the
// pending point out first.
void my_jplot(std::int32_t c, std::int32_t r, int pen) {
    Jxplt& j = jxplt;
    if (!coloured()) {
        if (pen != j.ipnold) hplot(j.jxold / pl3d.pipi, j.jyold / pl3d.pipi, j.ipnold);
    } else {
        PenColourState& cs = pen_colour_state;
        if (pen == j.ipnold) {
            cs.h2 = pl3dc.ydatanew;
        } else {
            emit_run();
            cs.run_x = j.jxold;
            cs.run_y = j.jyold;
            // Must come before h2 is overwritten: the next run begins at the height where the
            // drawn one ended.
            if (j.ipnold != 3) cs.h1 = cs.h2;
            cs.h2 = pl3dc.ydatanew;
        }
    }
    j.jxold = c;
    j.jyold = r;
    j.ipnold = pen;
}

// Converts page lengths to plot units. The window is read when the first flag is set and then
// kept: a window from 0 to 10 over a length of 8 gives a factor of 1.25, so x = 4 is plotted at 5.
void hplot(double x, double y, int pen) {
    HplotFirst& f = hplot_first;
    if (f.first) {
        f.first = false;
        f.xlwind = getnam("XLWIND");
        f.ylwind = getnam("YLWIND");
        f.sx = static_cast<float>((getnam("XUWIND") - f.xlwind) / f.xlen);
        f.sy = static_cast<float>((getnam("YUWIND") - f.ylwind) / f.ylen);
    }
    plot_r(f.xlwind + static_cast<float>(x) * f.sx, f.ylwind + static_cast<float>(y) * f.sy, pen);
}
