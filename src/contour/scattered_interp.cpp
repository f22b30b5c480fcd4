// Global gradient estimates and the smooth (Clough-Tocher) interpolant of scattered data, at
// one point and on a grid, extended outside the triangulation from its boundary
// (see scattered_surface.h).
#include <algorithm>
#include <cassert>
#include <cmath>

#include "contour/scattered_layout.h"
#include "contour/scattered_surface.h"
#include "contour/triangulation.h"
#include "platform/interrupt.h"

namespace {

// The routines below return on an interrupt without setting ier, so a caller has to test this flag
// before trusting ier or the results.
bool stopped() { return ctrlc.ctrlc_called != 0; }

struct Gradient {
    double zx = 0.0, zy = 0.0;
};

// The gradient of node k: from zxzy (mode 1) or estimated locally (mode 0); false when the
// local estimate fails.
bool node_gradient(int n, int k, std::span<const double> x, std::span<const double> y, std::span<const double> z,
                   std::span<const int> iadj, std::span<int> iend, int iflag, std::span<const double> zxzy,
                   Gradient& g) {
    if (iflag == 1) {
        g = {zx_of(zxzy, k), zy_of(zxzy, k)};
        return true;
    }
    int ier = 0;
    gradl(n, k, x, y, z, iadj, iend, g.zx, g.zy, ier);
    return ier >= 0;
}

// The neighbours run counterclockwise, so on a boundary node the last real one is the next
// boundary node clockwise. A list 4, 7, 9, 0 gives 9.
int last_nonzero(std::span<const int> iadj, std::span<const int> iend, int k) {
    const int e = at1(iend, k);
    return at1(iadj, e) == 0 ? at1(iadj, e - 1) : at1(iadj, e);
}

}  // namespace

// Each sweep solves a 2 x 2 system per node for the change in its slopes, with the neighbours'
// slopes held fixed. Results are written back at once, so later nodes of the same sweep already
// use them. The points must be distinct and not all collinear, or the divisions fail.
void gradg(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
           std::span<const int> iadj, std::span<const int> iend, double eps, int& nit, std::span<double> zxzy,
           int& ier) {
    if (n < 3 || eps < 0.0 || nit < 0) {
        nit = 0;
        ier = 2;
        return;
    }
    for (int iter = 0;; ++iter) {
        // An interrupted run leaves nit and ier as they were and zxzy partly updated.
        if (stopped()) return;
        // iter counts finished sweeps. When the limit is reached, zxzy keeps the last sweep's
        // slopes; with nit = 0 it is returned unchanged.
        if (iter == nit) {
            ier = 1;
            return;
        }
        double dgmax = 0.0;
        for (int k = 1; k <= n; ++k) {
            if (stopped()) return;
            const double xk = at1(x, k), yk = at1(y, k), zk = at1(z, k);
            const double zxk = zx_of(zxzy, k), zyk = zy_of(zxzy, k);
            double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0;
            for (int p = list_start(iend, k); p <= at1(iend, k); ++p) {
                if (stopped()) return;
                const int nb = at1(iadj, p);
                // The 0 that ends a boundary node's list is a marker, not a node, and would index
                // outside the arrays.
                if (nb == 0) continue;
                const double delx = at1(x, nb) - xk, dely = at1(y, nb) - yk;
                const double dsq = delx * delx + dely * dely;
                // Dividing by the cubed length makes near neighbours count more: in the same
                // direction, an arc of length 2 adds half as much to the matrix as one of length 1
                // (4/8 against 1/1).
                const double dcub = dsq * std::sqrt(dsq);
                a11 += delx * delx / dcub;
                a12 += delx * dely / dcub;
                a22 += dely * dely / dcub;
                // The misfit along the arc is zero when the slopes already explain the data. With
                // delx = 1, dely = 0, a z difference of 2 and both slopes 2, it is 1.5 * 2 - (1 +
                // 2) * 1 = 0.
                const double t = (1.5 * (at1(z, nb) - zk) -
                                  ((zx_of(zxzy, nb) / 2.0 + zxk) * delx + (zy_of(zxzy, nb) / 2.0 + zyk) * dely)) /
                                 dcub;
                r1 += t * delx;
                r2 += t * dely;
            }
            // dzx is eliminated first and then recovered from the first equation. The determinant
            // is nonzero only if the neighbours lie in at least two different directions.
            const double dzy = (a11 * r2 - a12 * r1) / (a11 * a22 - a12 * a12);
            const double dzx = (r1 - a12 * dzy) / a11;
            dgmax = std::max({dgmax, std::abs(dzx), std::abs(dzy)});
            zx_of(zxzy, k) = zxk + dzx;
            zy_of(zxzy, k) = zyk + dzy;
        }
        // The test is on the largest absolute slope change of the sweep, so eps is in z units per
        // plane unit and does not scale with the data.
        if (dgmax <= eps) {
            nit = iter + 1;
            ier = 0;
            return;
        }
    }
}

// The triangle is split into three at its centroid and the surface is a cubic on each part. The
// value combines the vertex heights and slopes with weights built from the barycentric coordinates
// r, their products phi and the corrections rho.
TvalResult tval(double x, double y, double x1, double x2, double x3, double y1, double y2, double y3, double z1,
                double z2, double z3, double zx1, double zx2, double zx3, double zy1, double zy2, double zy3,
                int iflag) {
    TvalResult out;
    // Edge i lies opposite vertex i, and r, phi, rho and g below follow the same numbering.
    const double u[3] = {x3 - x2, x1 - x3, x2 - x1};
    const double v[3] = {y3 - y2, y1 - y3, y2 - y1};
    double sl[3];
    for (int i = 0; i < 3; ++i) sl[i] = u[i] * u[i] + v[i] * v[i];
    // This is twice the signed area, positive for counterclockwise vertices: (0,0), (1,0), (0,1)
    // give 1. Zero means the vertices are collinear and r would be undefined.
    const double area = u[0] * v[1] - u[1] * v[0];
    if (area == 0.0) {
        out.ier = 1;
        return out;
    }
    // Each r is 1 at its own vertex and 0 on the opposite edge. In the triangle (0,0), (1,0),
    // (0,1) the point (0.25, 0.25) gives 0.5, 0.25, 0.25.
    double r[3] = {(u[0] * (y - y2) - v[0] * (x - x2)) / area, (u[1] * (y - y1) - v[1] * (x - x1)) / area,
                   (u[2] * (y - y1) - v[2] * (x - x1)) / area};
    // derivatives of the barycentric coordinates
    const double rx[3] = {-v[0] / area, -v[1] / area, -v[2] / area};
    const double ry[3] = {u[0] / area, u[1] / area, u[2] / area};
    const double phi[3] = {r[1] * r[2], r[2] * r[0], r[0] * r[1]};
    const double phix[3] = {rx[1] * r[2] + r[1] * rx[2], rx[2] * r[0] + r[2] * rx[0], rx[0] * r[1] + r[0] * rx[1]};
    const double phiy[3] = {ry[1] * r[2] + r[1] * ry[2], ry[2] * r[0] + r[2] * ry[0], ry[0] * r[1] + r[0] * ry[1]};
    const double rmin = std::min({r[0], r[1], r[2]});
    // The smallest coordinate tells which part holds the point, the one along the edge opposite
    // j1. The exact comparison works because rmin is a copy of one of the three; a tie takes the
    // lower index.
    const int j1 = rmin == r[0] ? 0 : rmin == r[1] ? 1 : 2;
    const int j2 = (j1 + 1) % 3, j3 = (j1 + 2) % 3;
    const double k1 = rmin * rmin / 2.0, k2 = rmin / 3.0;
    const double k1x = rmin * rx[j1], k1y = rmin * ry[j1], k2x = rx[j1] / 3.0, k2y = ry[j1] / 3.0;
    double rho[3], rhox[3], rhoy[3];
    // On the edge opposite j1, rmin is 0 and all three corrections vanish, so the value there does
    // not depend on the third vertex's data.
    rho[j1] = (phi[j1] + 5.0 * k1 / 3.0) * r[j1] - k1;
    rho[j2] = k1 * (r[j3] - k2);
    rho[j3] = k1 * (r[j2] - k2);
    rhox[j1] = (phix[j1] + 5.0 * k1x / 3.0) * r[j1] + (phi[j1] + 5.0 * k1 / 3.0) * rx[j1] - k1x;
    rhoy[j1] = (phiy[j1] + 5.0 * k1y / 3.0) * r[j1] + (phi[j1] + 5.0 * k1 / 3.0) * ry[j1] - k1y;
    rhox[j2] = k1x * (r[j3] - k2) + k1 * (rx[j3] - k2x);
    rhoy[j2] = k1y * (r[j3] - k2) + k1 * (ry[j3] - k2y);
    rhox[j3] = k1x * (r[j2] - k2) + k1 * (rx[j2] - k2x);
    rhoy[j3] = k1y * (r[j2] - k2) + k1 * (ry[j2] - k2y);
    // These ratios account for the triangle's shape: all are 0 for equal sides, while squared
    // lengths 2, 1, 1 give 0, -3, 3. A nonzero area guarantees nonzero divisors.
    const double f[3] = {3.0 * (sl[1] - sl[2]) / sl[0], 3.0 * (sl[2] - sl[0]) / sl[1], 3.0 * (sl[0] - sl[1]) / sl[2]};
    double g[3], gx[3], gy[3];
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        g[i] = (r[a] - r[b]) * phi[i] + f[i] * rho[i] - rho[a] + rho[b];
        gx[i] = (rx[a] - rx[b]) * phi[i] + (r[a] - r[b]) * phix[i] + f[i] * rhox[i] - rhox[a] + rhox[b];
        gy[i] = (ry[a] - ry[b]) * phi[i] + (r[a] - r[b]) * phiy[i] + f[i] * rhoy[i] - rhoy[a] + rhoy[b];
    }
    const double zs[3] = {z1, z2, z3}, zxs[3] = {zx1, zx2, zx3}, zys[3] = {zy1, zy2, zy3};
    // a_i = r_i + g_{i-1} - g_{i+1}; b, c from p = g + phi, q = g - phi (the formulas' order)
    auto value = [&](const double* rr, const double* gg, const double* ph) {
        const double p[3] = {gg[0] + ph[0], gg[1] + ph[1], gg[2] + ph[2]};
        const double q[3] = {gg[0] - ph[0], gg[1] - ph[1], gg[2] - ph[2]};
        // The g terms cancel in the sum of the three weights, which is therefore 1, so constant
        // heights with zero slopes are reproduced.
        const double a1 = rr[0] + gg[2] - gg[1], a2 = rr[1] + gg[0] - gg[2], a3 = rr[2] + gg[1] - gg[0];
        const double b1 = u[2] * p[2] + u[1] * q[1], b2 = u[0] * p[0] + u[2] * q[2], b3 = u[1] * p[1] + u[0] * q[0];
        const double c1 = v[2] * p[2] + v[1] * q[1], c2 = v[0] * p[0] + v[2] * q[2], c3 = v[1] * p[1] + v[0] * q[0];
        return a1 * zs[0] + a2 * zs[1] + a3 * zs[2] +
               (b1 * zxs[0] + b2 * zxs[1] + b3 * zxs[2] + c1 * zys[0] + c2 * zys[1] + c3 * zys[2]) / 2.0;
    };
    out.w = value(r, g, phi);
    if (iflag == 1) {
        // The formula is linear in r, g and phi, so passing their x or y derivatives instead
        // yields the derivative of the surface.
        out.wx = value(rx, gx, phix);
        out.wy = value(ry, gy, phiy);
    }
    return out;
}

void intrc1(int n, double px, double py, std::span<const double> x, std::span<const double> y,
            std::span<const double> z, std::span<const int> iadj, std::span<int> iend, int iflag,
            std::span<const double> zxzy, int& ist, double& pz, int& ier) {
    // Set before any check, so a failing call hands back 0.
    pz = 0.0;
    if (n < 3 || (iflag != 0 && iflag != 1) || ist < 1 || ist > n) {
        ier = -1;
        return;
    }
    const Located at = trfind(ist, px, py, x, y, iadj, iend);
    if (stopped()) return;
    if (at.i1 == 0) {
        ier = -2;
        return;
    }
    // The node found becomes the start of the next search, which shortens it when successive
    // points lie close together.
    ist = at.i1;
    Gradient g1, g2, g3;
    if (at.i3 != 0) {
        if (!node_gradient(n, at.i1, x, y, z, iadj, iend, iflag, zxzy, g1) ||
            !node_gradient(n, at.i2, x, y, z, iadj, iend, iflag, zxzy, g2) ||
            !node_gradient(n, at.i3, x, y, z, iadj, iend, iflag, zxzy, g3)) {
            if (!stopped()) ier = -2;
            return;
        }
        if (stopped()) return;
        const TvalResult t = tval(px, py, at1(x, at.i1), at1(x, at.i2), at1(x, at.i3), at1(y, at.i1), at1(y, at.i2),
                                  at1(y, at.i3), at1(z, at.i1), at1(z, at.i2), at1(z, at.i3), g1.zx, g2.zx, g3.zx,
                                  g1.zy, g2.zy, g3.zy, 0);
        if (t.ier == 1) {
            ier = -2;
            return;
        }
        pz = t.w;
        ier = 0;
        return;
    }
    // Outside: walk the boundary from the first visible node.
    int n2 = at.i1;
    // n1 is the boundary node clockwise from n2, and P is projected on to the edge between them.
    // Beyond n2 the value comes from n2 alone, beyond n1 the walk moves on one edge, and in
    // between both ends contribute.
    for (;;) {
        if (stopped()) return;
        const int n1 = last_nonzero(iadj, iend, n2);
        const double x1 = at1(x, n1), y1 = at1(y, n1), x2 = at1(x, n2), y2 = at1(y, n2);
        // With n1 = (0,0), n2 = (4,0) and P = (1,-2), dp is 12 and the foot lies on the edge; P =
        // (5,-1) gives -4, past n2.
        const double dp = (px - x2) * (x1 - x2) + (py - y2) * (y1 - y2);
        if (dp <= 0.0) {
            if (!node_gradient(n, n2, x, y, z, iadj, iend, iflag, zxzy, g2)) {
                if (!stopped()) ier = -2;
                return;
            }
            if (stopped()) return;
            // Past the corner the surface continues as the tangent plane at n2.
            pz = at1(z, n2) + g2.zx * (px - x2) + g2.zy * (py - y2);
            ier = 1;
            return;
        }
        if ((x2 - x1) * (px - x1) + (y2 - y1) * (py - y1) <= 0.0) {
            n2 = n1;
            continue;
        }
        if (!node_gradient(n, n1, x, y, z, iadj, iend, iflag, zxzy, g1) ||
            !node_gradient(n, n2, x, y, z, iadj, iend, iflag, zxzy, g2)) {
            if (!stopped()) ier = -2;
            return;
        }
        if (stopped()) return;
        const double u = x2 - x1, v = y2 - y1;
        // r1 is the weight of n1: in the example above 12/16 = 0.75, which puts the foot (xq, yq)
        // at (1,0).
        const double r1 = dp / (u * u + v * v), r2 = 1.0 - r1;
        const double xq = r1 * x1 + r2 * x2, yq = r1 * y1 + r2 * y2;
        // f1 and f2 vanish at both ends, so a foot on a node takes that node's height exactly.
        const double f1 = r1 * r1 * r2, f2 = r1 * r2 * r2;
        const double a1 = r1 + f1 - f2, a2 = r2 - f1 + f2;
        const double b1 = u * f1, b2 = -u * f2, c1 = v * f1, c2 = -v * f2;
        // The first terms are the cubic along the edge at the foot; the last two add a linear step
        // from the foot to P, using slopes interpolated between the ends.
        pz = a1 * at1(z, n1) + a2 * at1(z, n2) + b1 * g1.zx + b2 * g2.zx + c1 * g1.zy + c2 * g2.zy +
             (px - xq) * (r1 * g1.zx + r2 * g2.zx) + (py - yq) * (r1 * g1.zy + r2 * g2.zy);
        ier = 1;
        return;
    }
}

void unif(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
          std::span<const int> iadj, std::span<int> iend, int nrow, int nx, int ny, std::span<const double> px,
          std::span<const double> py, int iflag, std::span<double> zxzy, std::span<double> zz, int& ier) {
    if (n < 3 || nx < 1 || ny < 1 || ny > nrow || iflag < 0 || iflag > 2) {
        ier = -1;
        return;
    }
    // Mode 2 estimates each node's slopes once, stores them in zxzy and then proceeds as mode 1;
    // mode 0 estimates them again for every grid point.
    if (iflag == 2) {
        for (int i = 1; i <= n; ++i) {
            if (stopped()) return;
            int status = 0;
            gradl(n, i, x, y, z, iadj, iend, zx_of(zxzy, i), zy_of(zxzy, i), status);
            if (stopped()) return;
            if (status < 0) {
                ier = -2;
                return;
            }
        }
    }
    const int mode = iflag == 0 ? 0 : 1;
    // ist carries over from one grid point to the next, so each search starts where the last one
    // ended.
    int ist = 1;
    int outside = 0;
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
            if (stopped()) return;
            double value = 0.0;
            int status = 0;
            intrc1(n, at1(px, i), at1(py, j), x, y, z, iadj, iend, mode, zxzy, ist, value, status);
            if (stopped()) return;
            // Columns are nrow apart: with nrow = 3, point i = 2, j = 1 goes to position 4. If ny
            // is less than nrow, the rows beyond ny are not written.
            const std::size_t pos = static_cast<std::size_t>(j) + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nrow);
            assert(pos >= 1 && pos <= zz.size());
            zz[pos - 1] = value;
            // The failing point has already been stored as 0, and the points after it keep their
            // former contents.
            if (status < 0) {
                ier = -2;
                return;
            }
            // status is 1 for an extrapolated point and 0 for one inside, so the sum is the count
            // returned in ier.
            outside += status;
        }
    }
    ier = outside;
}
