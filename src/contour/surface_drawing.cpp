// hst2d: the passes of lines along x and along z, the lego staircases and box tops, and
// the frame (framer).
#include "contour/surface_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "contour/hidden_line.h"
#include "contour/surface_state.h"
#include "platform/interrupt.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/page.h"
#include "platform/int_conv.h"

namespace {

constexpr double deg_to_rad = 0.0174532925;
constexpr double base_diagonal = 14.0;
constexpr double centring = 1.33333;

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// The side left over when the base diagonal is taken as one side of a right triangle with ylen as
// hypotenuse: 15.748 and 14 leave about 7.21. ylen must have been set, which surface_view does
// just before it calls this.
double height_room() {
    const double ylen = hplot_first.ylen;
    return std::sqrt(std::fabs(ylen * ylen - base_diagonal * base_diagonal));
}

// One drawing: the heights, the view and the arrays the profiles are built in.
struct Drawing {
    std::span<const std::int32_t> array;
    int nx = 0, nz = 0;
    double theta = 0.0, phi = 0.0;
    int ityp = 0, idir = 0;
    std::span<std::int32_t> mask;
    std::span<double> xdata, ydata;
    std::size_t ndata = 0;
    SurfaceView view;

    double height(int r, int c) const {
        // Row and column count from 1 and the matrix lies column by column: with nz = 4, row 2 of
        // column 3 is element 9.
        const auto e = static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(r - 1);
        return array[e] * view.yscale + hst2d_common.pdstl;
    }
    void draw(int code, const double* x, const double* z, int nline, int n) const {
        // Code 1110 is a line along x at one depth, 1011 a line along z at one x. The factor 0
        // marks the coordinate that is a single value, not an array. Heights come from ydata, so
        // build_profile must have filled it for this line.
        plot3d(code, x, ydata.data(), z, code == 1110 ? 1.0 : 0.0, 1.0, code == 1110 ? 0.0 : 1.0, nline, n, phi,
               theta, view.xref, view.yref, hplot_first.xlen, mask, surface_vertex);
    }
};

// The passes turn too_long into status 1; interrupted also ends the drawing but leaves a status of
// 0.
enum class Built { done, too_long, interrupted };

// Builds the profile across count cells (positions pos(k), heights h(k), k = 1..count in
// traversal order) into the profile arrays: one point per cell, or the lego staircase
// ending at end. n receives the number of points.
template <class Pos, class Height>
Built build_profile(const Drawing& d, int count, const Pos& pos, const Height& h, double end, std::size_t& n) {
    n = 0;
    const auto add = [&d, &n](double p, double y) {
        if (interrupted()) return Built::interrupted;
        if (n >= d.ndata) return Built::too_long;
        d.xdata[n] = p;
        d.ydata[n] = y;
        ++n;
        return Built::done;
    };
    // The staircase starts on the pedestal and returns to it. Heights 5 and 8 at positions 0 and
    // 1, with end 2 and pedestal 0, give (0,0), (0,5), (1,5), (1,8), (2,8), (2,0): two points per
    // cell and two more, which is the array length surface allows for.
    double previous = hst2d_common.pdstl;
    Built b = Built::done;
    for (int k = 1; k <= count && b == Built::done; ++k) {
        const double y = h(k);
        if (d.ityp == surface_lego) {
            b = add(pos(k), previous);
            if (b == Built::done) b = add(pos(k), y);
        } else {
            b = add(pos(k), y);
        }
        previous = y;
    }
    if (b == Built::done && d.ityp == surface_lego) {
        b = add(end, previous);
        if (b == Built::done) b = add(end, hst2d_common.pdstl);
    }
    return b;
}

// Lines along x, one per matrix row. Returns false when the drawing is to end (result in
// status).
bool pass_x(const Drawing& d, int& status) {
    const SurfaceView& v = d.view;
    const bool both_faces = d.ityp == surface_lego && d.idir == lines_both;
    // The edge where the walk over the rows starts: 0 when rows are taken upwards, -nz cells when
    // they are taken downwards.
    double zlast = -v.jdz * d.nz * v.fact;
    int nline = 0;
    if (both_faces) d.draw(1110, d.xdata.data(), &zlast, 0, 0);
    // Turns a step number into a matrix column in walking order: with nx = 4 it gives 1, 2, 3, 4
    // for idx = 1 and 4, 3, 2, 1 for idx = -1.
    const auto column = [&d, &v](int k) { return (d.nx + 1) * v.jdx + k * v.idx; };
    for (int k = 1; k <= d.nz; ++k) {
        const int r = (d.nz + 1) * v.jdz + k * v.idz;
        ++nline;
        std::size_t n = 0;
        // The far edge of the last cell walked: nx cells when going up, 0 when going down.
        const double end = (v.idx + column(d.nx) + v.jdx - 1) * v.fact;
        const Built b = build_profile(
            d, d.nx, [&](int j) { return (v.jdx + column(j) - 1) * v.fact; },
            [&](int j) { return d.height(r, column(j)); }, end, n);
        if (b != Built::done) {
            status = b == Built::too_long ? 1 : 0;
            return false;
        }
        const int points = static_cast<int>(n);
        d.draw(1110, d.xdata.data(), &zlast, nline, points);
        if (interrupted()) return false;
        double znext = -(r - v.jdz) * v.fact;
        // With both line directions, a lego row is drawn in three steps: the profile on its first
        // face, the box tops one row deep, then the same profile on its second face. The second
        // face gets a line number of its own, so nline runs to twice the number of rows.
        if (both_faces) {
            hide(d.xdata.data(), d.ydata.data(), &zlast, 1.0, 1.0, 0.0, nline, d.nx, v.xref, v.yref, d.mask, 0.0,
                 -v.idz * v.fact);
            if (interrupted()) return false;
            ++nline;
            d.draw(1110, d.xdata.data(), &znext, nline, points);
            if (interrupted()) return false;
        }
        // The second face of this row is the first face of the next, so neighbouring boxes meet
        // without a gap.
        zlast = znext;
    }
    return true;
}

// Lines along z, one per matrix column; the depth coordinates go into xdata.
bool pass_z(const Drawing& d, int& status) {
    const SurfaceView& v = d.view;
    const bool both_faces = d.ityp == surface_lego && d.idir == lines_both;
    // The counterpart of zlast in pass_x: the walk starts at x = 0 for idx = 1 and at nx cells for
    // idx = -1.
    double xlast = v.jdx * d.nx * v.fact;
    int nline = 0;
    if (both_faces) d.draw(1011, &xlast, d.xdata.data(), 0, 0);
    const auto row = [&d, &v](int k) { return (d.nz + 1) * v.jdz + k * v.idz; };
    for (int k = 1; k <= d.nx; ++k) {
        if (interrupted()) return false;
        const int c = (d.nx + 1) * v.jdx + k * v.idx;
        ++nline;
        std::size_t n = 0;
        const double end = -(v.idz + row(d.nz) + v.jdz - 1) * v.fact;
        const Built b = build_profile(
            d, d.nz, [&](int j) { return -(v.jdz + row(j) - 1) * v.fact; },
            [&](int j) { return d.height(row(j), c); }, end, n);
        if (b != Built::done) {
            status = b == Built::too_long ? 1 : 0;
            return false;
        }
        const int points = static_cast<int>(n);
        d.draw(1011, &xlast, d.xdata.data(), nline, points);
        if (interrupted()) return false;
        double xnext = (c - v.jdx) * v.fact;
        if (both_faces) {
            // Box tops again, here one column deep along x, so the step is in x and the depth step
            // is 0.
            hide(&xlast, d.ydata.data(), d.xdata.data(), 0.0, 1.0, 1.0, nline, d.nz, v.xref, v.yref, d.mask,
                 v.idx * v.fact, 0.0);
            if (interrupted()) return false;
            ++nline;
            d.draw(1011, &xnext, d.xdata.data(), nline, points);
            if (interrupted()) return false;
        }
        xlast = xnext;
    }
    return true;
}

// The frame: the corner below V3 and its two base edges with hidden lines removed, the
// other base edges and the verticals at V4 and V2 and V1 drawn directly.
void framer(std::span<std::int32_t> mask) {
    SurfaceVertex& vx = surface_vertex;
    // The slots hold x and y in pairs, the four upper corners in 1 to 8 and the four base corners
    // in 9 to 16; corner 3 is in slots 5 and 6, its base point in 13 and 14. They are read here,
    // so the drawing passes must have run.
    const auto px = [&vx](int k) { return vx.slot(2 * k - 1); };
    const auto py = [&vx](int k) { return vx.slot(2 * k); };
    const auto bx = [&vx](int k) { return vx.slot(2 * k + 7); };
    const auto by = [&vx](int k) { return vx.slot(2 * k + 8); };
    // One unbroken path covers three edges by going back over itself: down from V3, out to base
    // corner 2 and back, out to base corner 4 and back, and up again.
    const std::array<double, 7> xs{px(3), bx(3), bx(2), bx(3), bx(4), bx(3), px(3)};
    const std::array<double, 7> ys{py(3), by(3), by(2), by(3), by(4), by(3), py(3)};
    const double zero = 0.0;
    plot3d(110, xs.data(), ys.data(), &zero, 1.0, 1.0, 0.0, 2, 7, 0.0, 0.0, 0.0, 0.0, hplot_first.xlen, mask, vx);
    if (interrupted()) return;
    hplot(px(4), py(4), 3);
    hplot(bx(4), by(4), 2);
    hplot(bx(1), by(1), 2);
    hplot(bx(2), by(2), 2);
    hplot(px(2), py(2), 2);
    hplot(px(1), py(1), 3);
    hplot(bx(1), by(1), 2);
}

// The range of the drawn heights for colouring. False when interrupted.
bool colour_range(const Drawing& d) {
    Pl3dc& c = pl3dc;
    std::int32_t lo = d.array.empty() ? 0 : d.array[0];
    std::int32_t hi = lo;
    for (const std::int32_t a : d.array) {
        if (interrupted()) return false;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // The same conversion as Drawing::height, so the range is in the units of the heights drawn.
    // It needs d.view, which hst2d fills in first.
    c.armin = lo * d.view.yscale + hst2d_common.pdstl;
    c.armax = hi * d.view.yscale + hst2d_common.pdstl;
    return true;
}

}  // namespace

void scale_heights(std::span<const double> heights, std::span<std::int32_t> out) {
    if (heights.empty()) return;
    double largest = -1.0;
    double smallest = heights[0];
    for (const double a : heights) {
        largest = std::max(largest, std::fabs(a));
        smallest = std::min(smallest, a);
    }
    const double sum = std::fabs(smallest) + largest;
    // Keeps every result within 32766 either side of zero. Heights from -10 to 30 give a sum of 40
    // and a scale of 819.15, so 30 becomes about 24574. The sum is 0 only when all heights are 0,
    // and then the scale is 1.
    const double scale = sum == 0.0 ? 1.0 : 32766.0 / sum;
    for (std::size_t i = 0; i < heights.size(); ++i) out[i] = saturated_int(heights[i] * scale);
}

SurfaceView surface_view(int nx, int nz, double yxp, double theta, double phi) {
    HplotFirst& page = hplot_first;
    page.ylen = 15.748031732574699;
    page.xlen = page.ylen * 1023.0 / 780.0;
    // Must come before the pl3d coefficients are read for xref and yref below.
    set_view_rotation(phi, theta);
    const double sphi = std::sin(phi * deg_to_rad);
    const double cphi = std::cos(phi * deg_to_rad);
    const double ctheta = std::cos(theta * deg_to_rad);
    const double a31 = sphi * ctheta;
    const double a33 = cphi * ctheta;
    SurfaceView v;
    // The view decides the walking order of the passes. With both angles at -40, a31 is negative
    // and a33 positive, so columns and rows are both taken upwards and jdx and jdz are 0; a
    // direction of -1 makes its offset 1.
    v.idx = nx * a31 > 0.0 ? -1 : 1;
    v.idz = nz * a33 < 0.0 ? -1 : 1;
    v.jdx = (1 - v.idx) / 2;
    v.jdz = (1 - v.idz) / 2;
    const double dnx = nx;
    const double dnz = nz;
    // Makes the diagonal of the base the same length for any matrix: 3 by 4 cells have a diagonal
    // of 5, so a cell is 2.8 wide.
    v.fact = base_diagonal / static_cast<double>(std::sqrt(static_cast<float>(dnx * dnx + dnz * dnz)));
    const double tt = height_room();
    v.xref = (page.xlen - dnx * pl3d.a11 * v.fact + dnz * pl3d.a13 * v.fact) / 2.0 + centring;
    v.yref = (base_diagonal - dnx * pl3d.a21 * v.fact - pl3d.a22 * tt + dnz * pl3d.a23 * v.fact) / 2.0 + centring;
    // A scaled height of 32767 would fill the room above the pedestal when yxp is 1.
    v.yscale = (tt - hst2d_common.pdstl) / 32767.0 * yxp;
    return v;
}

// Sets the view, runs the passes the direction asks for, then draws the frame. Both passes work on
// the same mask, so lines of the second are hidden by what the first has drawn. Returns 1 only for
// a profile that is too long.
int hst2d(std::span<const std::int32_t> array, int nx, int nz, double yxp, double theta, double phi, int ityp,
          int idir, std::span<std::int32_t> mask, std::span<double> xdata, std::span<double> ydata) {
    hplot_first.first = true;
    pl3dc.first = true;
    const PlotColours saved = plot_colours;
    Drawing d{array, nx, nz, theta, phi, ityp, idir, mask, xdata, ydata, std::min(xdata.size(), ydata.size()), {}};
    d.view = surface_view(nx, nz, yxp, theta, phi);
    // Colouring needs the height range before the first line; an interrupt while it is found ends
    // the call with nothing drawn.
    if (hst2d_common.hcolour && !colour_range(d)) return 0;

    int status = 0;
    bool go_on = true;
    if (idir != lines_z) go_on = pass_x(d, status);
    if (status != 0) return 1;
    if (go_on && idir != lines_x) go_on = pass_z(d, status);
    if (status != 0) return 1;
    if (go_on && idir == lines_both) {
        pl3dc.flat = true;
        framer(mask);
    }
    // An interrupted pass comes through here as well, so the colours are put back and the lines
    // drawn so far are flushed.
    if (hst2d_common.hcolour) plot_color(saved.icolour_1, saved.icolour_2);
    flush_plot();
    return 0;
}
