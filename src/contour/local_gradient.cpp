// Gradient of scattered data at one node from its nearest neighbours: a weighted least
// squares fit of a quadratic through the node's value, solved by plane rotations row by row
// (see scattered_surface.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "contour/scattered_layout.h"
#include "contour/scattered_surface.h"
#include "platform/interrupt.h"

namespace {

bool stopped() { return ctrlc.ctrlc_called != 0; }

constexpr int lmn = 10;  // least nodes selected (the node itself and the radius node included)
constexpr int lmx = 30;  // most nodes selected
// Tolerances and the radius factor as single-precision values, widened.
constexpr double rtol = static_cast<double>(1.0E-5f);
constexpr double dtol = static_cast<double>(0.01f);
// Size of the damping rows' single entry. They are appended as equations with a zero right-hand
// side, pulling one quadratic coefficient each towards zero.
constexpr double sf = 1.0;
constexpr double radius_factor = static_cast<double>(1.1f);

using Row = std::array<double, 6>;  // five coefficients and the right-hand side, 0-based here

// Reduces row against the triangle rows first..5 (1-based coefficient positions).
void reduce(std::array<Row, 5>& tri, Row& row, int first) {
    // The pivot at position j is folded into the triangle by givens, so only the 6 - j entries to
    // its right, right-hand side included, still need rotating. For j = 5 that is the right-hand
    // side alone. The entry left in row[ju] is what givens stored there, not zero, and is not read
    // again.
    for (int j = first; j <= 5; ++j) {
        const auto ju = static_cast<std::size_t>(j - 1);
        double c = 0.0, s = 0.0;
        givens(tri[ju][ju], row[ju], c, s);
        rotate(6 - j, c, s, std::span<double>(tri[ju]).subspan(ju + 1), std::span<double>(row).subspan(ju + 1));
    }
}

Row equation(std::span<const double> x, std::span<const double> y, std::span<const double> z, int k, int np,
             double av, double avsq, double r) {
    Row row{};
    setup(at1(x, k), at1(y, k), at1(z, k), at1(x, np), at1(y, np), at1(z, np), av, avsq, r, row);
    return row;
}

}  // namespace

// Finds the l-th nearest node to npts(1), given the first l - 1 in npts, by searching only the
// adjacency lists of nodes already selected. It must therefore be called with l = 2, 3, ... in
// turn. ds receives the squared distance.
int getnp(std::span<const double> x, std::span<const double> y, std::span<const int> iadj, std::span<int> iend,
          int l, std::span<int> npts, double& ds) {
    if (l < 2) return 1;
    const int n1 = at1(npts, 1);
    const double x1 = at1(x, n1), y1 = at1(y, n1);
    // A negative iend entry marks a node as selected. The list bounds below take absolute values
    // because a marked node's entry, or that of the node before it, still delimits a list. The
    // second negation restores iend before returning.
    for (int i = 1; i < l; ++i) at1(iend, at1(npts, i)) = -at1(iend, at1(npts, i));
    int winner = 0;
    double best = 0.0;
    for (int i = 1; i < l; ++i) {
        const int ni = at1(npts, i);
        const int from = ni == 1 ? 1 : std::abs(at1(iend, ni - 1)) + 1;
        const int to = std::abs(at1(iend, ni));
        for (int p = from; p <= to; ++p) {
            const int nb = at1(iadj, p);
            if (nb == 0 || at1(iend, nb) < 0) continue;
            const double d = (at1(x, nb) - x1) * (at1(x, nb) - x1) + (at1(y, nb) - y1) * (at1(y, nb) - y1);
            if (winner == 0 || d < best) {
                winner = nb;
                best = d;
            }
        }
    }
    for (int i = 1; i < l; ++i) at1(iend, at1(npts, i)) = -at1(iend, at1(npts, i));
    at1(npts, l) = winner;
    ds = best;
    return 0;
}

void setup(double xk, double yk, double zk, double xi, double yi, double zi, double s1, double s2, double r,
           std::span<double, 6> row) {
    const double dx = xi - xk, dy = yi - yk;
    const double d = std::sqrt(dx * dx + dy * dy);
    // A node at zero distance or on or beyond the radius gets a zero row, which adds nothing to
    // the fit and avoids dividing by d = 0.
    if (d <= 0.0 || d >= r) {
        std::fill(row.begin(), row.end(), 0.0);
        return;
    }
    // The weight equals 1/d - 1/r, falling to zero at the radius: d = 1 and r = 2 give 0.5.
    // Dividing linear terms by s1 and quadratic ones by s2 brings the columns to similar size.
    // There is no constant term, which forces the surface through zk.
    const double w = (r - d) / (r * d), w1 = w / s1, w2 = w / s2;
    row[0] = dx * dx * w2;
    row[1] = dx * dy * w2;
    row[2] = dy * dy * w2;
    row[3] = dx * w1;
    row[4] = dy * w1;
    row[5] = (zi - zk) * w;
}

// Builds the rotation that turns (a, b) into (r, 0), dividing by the larger entry so that the
// squares stay small. On return a holds r and b a value encoding the rotation. For a = 3, b = 4: u
// = 8, v = 0.375, so a = 5, s = 0.8, c = 0.6. The statement order matters, since v needs the old a
// and s the new one.
void givens(double& a, double& b, double& c, double& s) {
    if (std::abs(a) > std::abs(b)) {
        const double u = a + a, v = b / u, r = std::sqrt(v * v + 0.25) * u;
        c = a / r;
        s = 2.0 * c * v;
        b = s;
        a = r;
    } else if (b != 0.0) {
        const double u = b + b, v = a / u;
        a = std::sqrt(v * v + 0.25) * u;
        s = b / a;
        c = 2.0 * s * v;
        b = c != 0.0 ? 1.0 / c : 1.0;
    } else {
        c = 1.0;
        s = 0.0;
    }
}

void rotate(int n, double c, double s, std::span<double> x, std::span<double> y) {
    if (n <= 0 || (c == 1.0 && s == 0.0)) return;
    for (int i = 1; i <= n; ++i) {
        const double xi = at1(x, i), yi = at1(y, i);
        at1(x, i) = c * xi + s * yi;
        at1(y, i) = -s * xi + c * yi;
    }
}

// On success ier is the number of nodes used, k included; -1 means bad arguments and -2 a fit too
// close to singular. An interrupt returns with dx, dy and ier as they were.
void gradl(int n, int k, std::span<const double> x, std::span<const double> y, std::span<const double> z,
           std::span<const int> iadj, std::span<int> iend, double& dx, double& dy, int& ier) {
    if (n < 3 || k < 1 || k > n) {
        ier = -1;
        return;
    }
    const int lmin = std::min(lmn, n), lmax = std::min(lmx, n);
    std::array<int, lmx + 1> npts_store{};
    const std::span<int> npts(npts_store);
    at1(npts, 1) = k;
    double sum = 0.0, ds = 0.0, rs = 0.0;
    for (int lnp = 2; lnp <= lmin - 1; ++lnp) {
        if (stopped()) return;
        (void)getnp(x, y, iadj, iend, lnp, npts, ds);
        sum += ds;
    }
    int lnp = lmin;
    for (; lnp <= lmax; ++lnp) {
        if (stopped()) return;
        (void)getnp(x, y, iadj, iend, lnp, npts, rs);
        // ds stays the squared distance of node lmin - 1, so further nodes join only while
        // practically tied with it, or while fewer than seven are selected. The node that breaks
        // the loop only sets the radius and is left out of sum.
        if ((rs - ds) / ds > rtol && lnp > 6) break;
        sum += rs;
    }
    // Every selected node is in the fit, so the radius is pushed past the farthest one, which
    // would otherwise get weight zero.
    if (lnp > lmax) rs = radius_factor * rs;
    // Nodes 2 to lnp - 1 are in the fit, lnp - 2 of them: stopping at lnp = 10 averages eight
    // squared distances.
    const double avsq = sum / (lnp - 2);
    const double av = std::sqrt(avsq);
    double r = std::sqrt(rs);
    std::array<Row, 5> tri{};
    // Five neighbours are the least that can fix five coefficients; with fewer only the two linear
    // ones are fitted.
    if (lnp >= 7) {
        for (int i = 1; i <= 5; ++i) {
            if (stopped()) return;
            Row row = equation(x, y, z, k, at1(npts, i + 1), av, avsq, r);
            if (i > 1) {
                // reduce against rows 1..i-1 only
                for (int j = 1; j < i; ++j) {
                    const auto ju = static_cast<std::size_t>(j - 1);
                    double c = 0.0, s = 0.0;
                    givens(tri[ju][ju], row[ju], c, s);
                    rotate(6 - j, c, s, std::span<double>(tri[ju]).subspan(ju + 1),
                           std::span<double>(row).subspan(ju + 1));
                }
            }
            // Entries left of the diagonal are leftovers from givens; later steps read from the
            // diagonal rightwards only.
            tri[static_cast<std::size_t>(i - 1)] = row;
        }
        // i keeps its value across passes, so each node enters the triangle once.
        int i = 7;
        for (;;) {
            for (; i < lnp; ++i) {
                Row row = equation(x, y, z, k, at1(npts, i), av, avsq, r);
                reduce(tri, row, 1);
                if (stopped()) return;
            }
            double dmin = std::abs(tri[0][0]);
            for (std::size_t j = 1; j < 5; ++j) dmin = std::min(dmin, std::abs(tri[j][j]));
            // The smallest diagonal entry measures how well the nodes determine the coefficients.
            // Below dtol another node is added, or the quadratic terms are damped once none
            // remain.
            if (dmin >= dtol) break;
            if (lnp <= lmax) {
                ++lnp;
                if (lnp <= lmax) (void)getnp(x, y, iadj, iend, lnp, npts, rs);
                // Rows already reduced keep their old weights, and av is not recomputed because it
                // scales those rows too.
                r = std::sqrt(radius_factor * rs);
                if (stopped()) return;
                continue;  // the node that only set the radius joins the fit
            }
            for (int s = 1; s <= 3; ++s) {
                Row row{};
                row[static_cast<std::size_t>(s - 1)] = sf;
                reduce(tri, row, s);
            }
            if (stopped()) return;
            // Damping does not touch the linear terms directly, so they can still be undetermined,
            // as when the nodes are nearly collinear.
            if (std::min(std::abs(tri[3][3]), std::abs(tri[4][4])) < dtol) {
                ier = -2;
                return;
            }
            break;
        }
    } else {
        // Linear fit: positions 4, 5 and the right-hand side only.
        if (stopped()) return;
        Row first = equation(x, y, z, k, at1(npts, 2), av, avsq, r);
        Row second = equation(x, y, z, k, at1(npts, 3), av, avsq, r);
        double c = 0.0, s = 0.0;
        givens(first[3], second[3], c, s);
        rotate(2, c, s, std::span<double>(first).subspan(4), std::span<double>(second).subspan(4));
        for (int i = 4; i <= lnp - 1; ++i) {
            if (stopped()) return;
            Row row = equation(x, y, z, k, at1(npts, i), av, avsq, r);
            givens(first[3], row[3], c, s);
            rotate(2, c, s, std::span<double>(first).subspan(4), std::span<double>(row).subspan(4));
            givens(second[4], row[4], c, s);
            rotate(1, c, s, std::span<double>(second).subspan(5), std::span<double>(row).subspan(5));
        }
        if (std::min(std::abs(first[3]), std::abs(second[4])) < dtol) {
            ier = -2;
            return;
        }
        // Stored in the triangle's last two rows so that both fits share the back substitution.
        tri[3][3] = first[3];
        tri[3][4] = first[4];
        tri[3][5] = first[5];
        tri[4][4] = second[4];
        tri[4][5] = second[5];
    }
    // Only the last two rows are solved, as the gradient at the node needs just the linear
    // coefficients. Dividing by av undoes the column scaling of setup.
    const double c5 = tri[4][5] / tri[4][4];
    const double c4 = (tri[3][5] - tri[3][4] * c5) / tri[3][3];
    dx = c4 / av;
    dy = c5 / av;
    ier = lnp - 1;
}
