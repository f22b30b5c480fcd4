// The smooth surface through scattered data: the local gradient fit (node counts, exact on
// planes and quadratics, ties in distance), the global gradient iteration, the Clough-Tocher
// value on a triangle, interpolation on a grid inside and outside the triangulation, and the
// volume under the piecewise linear surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>
#include <random>
#include <vector>

#include "contour/scattered_layout.h"
#include "contour/scattered_sort.h"
#include "contour/scattered_surface.h"
#include "contour/triangulation.h"
#include "core/sysutil.h"

namespace {

// Sorted and triangulated points with values z = f(x, y).
struct Data {
    std::vector<double> x, y, z;
    std::vector<int> iadj, iend;
    int n = 0;

    // Needs at least three points: the size 6n - 9 is 9 for three, but for one it is -3, which
    // turns into a huge size_t.
    template <class F>
    Data(std::vector<double> xs, std::vector<double> ys, F f) : x(std::move(xs)), y(std::move(ys)) {
        n = static_cast<int>(x.size());
        z.resize(x.size());
        iend.resize(x.size());
        iadj.resize(static_cast<std::size_t>(6 * n - 9));
        // iend serves here as the index array of the sort and gets its real content from trmesh
        // below. With iflag 2 only x and y move, so z has to be computed after the sort, from the
        // coordinates in their final places.
        reordr(n, 2, x, y, z, iend);
        for (std::size_t i = 0; i < x.size(); ++i) z[i] = f(x[i], y[i]);
        // A constructor cannot use the ASSERT macros, so a failed triangulation is reported here
        // and the test carries on.
        EXPECT_EQ(trmesh(n, x, y, iadj, iend), 0);
    }
};

// gen is taken by reference so that successive calls continue one sequence. With a copy, the x and
// y of a data set would be equal and all points would lie on the diagonal.
std::vector<double> uniform(int n, std::mt19937& gen, double lo = 0.0, double hi = 1.0) {
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(u(gen));
    return v;
}

double plane(double x, double y) { return 2.0 * x - 3.0 * y + 0.5; }
// Its gradient is (2 + x - y, -3 - x + 3y); at (0.5, 0.25) that is (2.25, -2.75).
double quadratic(double x, double y) { return 1.0 + 2.0 * x - 3.0 * y + 0.5 * x * x - x * y + 1.5 * y * y; }

// On success ier is the number of nodes used, node k itself included: with three points it is 3.
// At 10 and at 50 points the count stays at 9.
TEST(LocalGradient, NodeCountsAndExactnessOnPlanes) {
    std::mt19937 gen(3);
    struct Case {
        int n;
        int expected_ier;
    };
    for (const Case c : {Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{6, 6}, Case{10, 9}, Case{50, 9}}) {
        Data d(uniform(c.n, gen), uniform(c.n, gen), plane);
        for (int k = 1; k <= c.n; ++k) {
            // iend must come back unchanged from each call, because the call for the next node
            // reads the same lists.
            const std::vector<int> iend_before = d.iend;
            double dx = 0.0, dy = 0.0;
            int ier = 0;
            gradl(d.n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
            EXPECT_EQ(d.iend, iend_before);
            // dx and dy still hold their starting 0.0 in this case, so the checks below would fail
            // for no good reason.
            if (ier == -2) continue;  // an ill-conditioned draw writes nothing
            EXPECT_EQ(ier, c.expected_ier) << "n " << c.n << " node " << k;
            EXPECT_NEAR(dx, 2.0, 1e-9);
            EXPECT_NEAR(dy, -3.0, 1e-9);
        }
    }
}

TEST(LocalGradient, QuadraticReproducedByTheFullFit) {
    std::mt19937 gen(4);
    Data d(uniform(200, gen), uniform(200, gen), quadratic);
    for (int k = 1; k <= d.n; k += 7) {
        double dx = 0.0, dy = 0.0;
        int ier = 0;
        gradl(d.n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
        // Nine nodes or more are asked for before the quadratic's derivatives are compared; this
        // also stops the test on the negative error codes.
        ASSERT_GE(ier, 9);
        const double xk = d.x[static_cast<std::size_t>(k - 1)], yk = d.y[static_cast<std::size_t>(k - 1)];
        EXPECT_NEAR(dx, 2.0 + xk - yk, 1e-8);
        EXPECT_NEAR(dy, -3.0 - xk + 3.0 * yk, 1e-8);
    }
}

// Twelve neighbours at one distance: all are taken, the next ring only sets the radius.
TEST(LocalGradient, NeighboursTiedInDistanceAreAllTaken) {
    std::vector<double> x{0.0}, y{0.0};
    for (int ring = 1; ring <= 2; ++ring)
        for (int i = 0; i < 12; ++i) {
            // Ring 1 has radius 1 and angles 15, 45, 75 degrees and so on; ring 2 has radius 2 and
            // starts at 30, so its points fall midway between those of ring 1.
            const double a = (i + 0.5 * ring) * std::numbers::pi / 6.0;
            x.push_back(ring * std::cos(a));
            y.push_back(ring * std::sin(a));
        }
    Data d(x, y, plane);
    // The sort has moved the centre away from the front, so it is looked up again. Exact
    // comparison works because its zeros were stored, not computed. Were it not found, centre
    // would stay 0, which gradl refuses.
    int centre = 0;
    for (int k = 1; k <= d.n; ++k)
        if (d.x[static_cast<std::size_t>(k - 1)] == 0.0 && d.y[static_cast<std::size_t>(k - 1)] == 0.0) centre = k;
    double dx = 0.0, dy = 0.0;
    int ier = 0;
    gradl(d.n, centre, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
    // The centre and its twelve equally distant neighbours; none of the outer ring is counted.
    EXPECT_EQ(ier, 13);
    EXPECT_NEAR(dx, 2.0, 1e-9);
    EXPECT_NEAR(dy, -3.0, 1e-9);
}

TEST(LocalGradient, BadArgumentsWriteNothing) {
    std::mt19937 gen(5);
    Data d(uniform(5, gen), uniform(5, gen), plane);
    // Too few nodes, then k just below and just above the range 1..5. The 7.0 in dx and dy is no
    // component of the plane's gradient, so any write would show.
    for (const auto& [n, k] : {std::pair{2, 1}, std::pair{5, 0}, std::pair{5, 6}}) {
        double dx = 7.0, dy = 7.0;
        int ier = 0;
        gradl(n, k, d.x, d.y, d.z, d.iadj, d.iend, dx, dy, ier);
        EXPECT_EQ(ier, -1);
        EXPECT_EQ(dx, 7.0);
        EXPECT_EQ(dy, 7.0);
    }
}

// The two derivatives of a node lie side by side: one-based node k has its x derivative at 2k - 2
// and its y derivative at 2k - 1.
std::vector<double> plane_gradients(int n) {
    std::vector<double> g;
    for (int k = 0; k < n; ++k) {
        g.push_back(2.0);
        g.push_back(-3.0);
    }
    return g;
}

TEST(GlobalGradient, ArgumentsAndSweepCounts) {
    std::mt19937 gen(6);
    Data d(uniform(30, gen), uniform(30, gen), plane);
    std::vector<double> zxzy(60, 0.25);
    // nit is the sweep limit going in and the number of sweeps done coming out, so it is set again
    // before each call. A limit of 0 gives ier 1, while a negative tolerance or fewer than three
    // nodes gives 2.
    int nit = 0, ier = -9;
    gradg(d.n, d.x, d.y, d.z, d.iadj, d.iend, 0.001, nit, zxzy, ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(nit, 0);
    EXPECT_EQ(zxzy, std::vector<double>(60, 0.25));
    nit = 5;
    gradg(d.n, d.x, d.y, d.z, d.iadj, d.iend, -1.0, nit, zxzy, ier);
    EXPECT_EQ(ier, 2);
    EXPECT_EQ(nit, 0);
    EXPECT_EQ(zxzy, std::vector<double>(60, 0.25));
    nit = 5;
    gradg(2, d.x, d.y, d.z, d.iadj, d.iend, 0.001, nit, zxzy, ier);
    EXPECT_EQ(ier, 2);
    // The exact gradient of a plane is a fixed point: one sweep.
    zxzy = plane_gradients(d.n);
    nit = 128;
    gradg(d.n, d.x, d.y, d.z, d.iadj, d.iend, 1e-6, nit, zxzy, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(nit, 1);
    // From zeros the iteration converges to it.
    std::fill(zxzy.begin(), zxzy.end(), 0.0);
    nit = 128;
    gradg(d.n, d.x, d.y, d.z, d.iadj, d.iend, 1e-9, nit, zxzy, ier);
    EXPECT_EQ(ier, 0);
    // The first sweep moves the gradients from zero by far more than 1e-9, so at least one more is
    // needed to see them settle. The tolerance is tighter than the 1e-6 checked below, since a
    // small change between sweeps does not mean an equally small error.
    EXPECT_GE(nit, 2);
    for (int k = 1; k <= d.n; ++k) {
        EXPECT_NEAR(zx_of(std::span<const double>(zxzy), k), 2.0, 1e-6);
        EXPECT_NEAR(zy_of(std::span<const double>(zxzy), k), -3.0, 1e-6);
    }
}

TEST(CloughTocher, CollinearVerticesAndValuesAtVertices) {
    // The vertices (0,0), (1,1) and (2,2) lie on one line, so there is no triangle to interpolate
    // on.
    const TvalResult flat = tval(0.5, 0.5, 0, 1, 2, 0, 1, 2, 1, 2, 3, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(flat.ier, 1);
    EXPECT_EQ(flat.w, 0.0);
    EXPECT_EQ(flat.wx, 0.0);
    // The vertex gradients passed below are arbitrary: at a vertex the surface must take the data
    // value whatever they are.
    const double xs[3] = {0.1, 1.3, 0.4}, ys[3] = {0.2, 0.1, 1.1}, zs[3] = {1.0, -2.0, 0.5};
    for (int v = 0; v < 3; ++v) {
        const TvalResult t = tval(xs[v], ys[v], xs[0], xs[1], xs[2], ys[0], ys[1], ys[2], zs[0], zs[1], zs[2], 0.3,
                                  -0.7, 1.1, 0.9, 0.2, -0.4, 0);
        EXPECT_EQ(t.ier, 0);
        EXPECT_NEAR(t.w, zs[v], 1e-12);
    }
}

// The derivatives asked for with iflag 1 agree with differences of the value, in each of the
// three pieces and across the centroid where the pieces meet (there r1 = r2 = r3 and the
// first index wins).
TEST(CloughTocher, DerivativesMatchDifferencesAndPiecesMeet) {
    const double xs[3] = {0.0, 2.0, 0.5}, ys[3] = {0.0, 0.3, 1.7};
    auto at = [&](double x, double y, int iflag) {
        return tval(x, y, xs[0], xs[1], xs[2], ys[0], ys[1], ys[2], 1.0, -2.0, 0.5, 0.3, -0.7, 1.1, 0.9, 0.2, -0.4,
                    iflag);
    };
    const double cx = (xs[0] + xs[1] + xs[2]) / 3.0, cy = (ys[0] + ys[1] + ys[2]) / 3.0;
    // The first three points each have a different smallest barycentric coordinate (third, first,
    // second vertex), which puts one in each piece. The fourth lies close to the centroid, yet
    // much farther from it than the step h.
    for (const auto& [px, py] : {std::pair{0.4, 0.2}, std::pair{1.2, 0.7}, std::pair{0.5, 1.0}, std::pair{cx + 0.01, cy}}) {
        const TvalResult t = at(px, py, 1);
        // Central differences err by about h squared from truncation and about 1e-10 from
        // rounding, both well under the 1e-6 allowed.
        const double h = 1e-6;
        EXPECT_NEAR(t.wx, (at(px + h, py, 0).w - at(px - h, py, 0).w) / (2 * h), 1e-6);
        EXPECT_NEAR(t.wy, (at(px, py + h, 0).w - at(px, py - h, 0).w) / (2 * h), 1e-6);
    }
    const double centre = at(cx, cy, 0).w;
    // One tiny step into each of the three pieces. The slope changes the value by only about 1e-9
    // over it, so a gap between pieces would stand out.
    for (const auto& [ex, ey] : {std::pair{1e-9, 0.0}, std::pair{-1e-9, 1e-9}, std::pair{0.0, -1e-9}})
        EXPECT_NEAR(at(cx + ex, cy + ey, 0).w, centre, 1e-7);
}

// Data from a plane with its exact gradients: unif reproduces the plane inside and outside
// the hull (the unit square, its corners among the data), and counts the grid points on or
// outside the hull as extrapolated.
TEST(GridInterpolation, PlaneReproducedInsideAndOutside) {
    std::mt19937 gen(8);
    // Keeping the random points off the border leaves the four corners as the only hull nodes, so
    // the hull is exactly the unit square.
    std::vector<double> x = uniform(40, gen, 0.05, 0.95), y = uniform(40, gen, 0.05, 0.95);
    for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
        x.push_back(cx);
        y.push_back(cy);
    }
    Data d(x, y, plane);
    std::vector<double> zxzy = plane_gradients(d.n);
    const std::vector<double> px{-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.7};
    const std::vector<double> py{-0.2, 0.0, 0.3, 0.6, 1.0, 2.0};
    // The leading dimension is larger than the 6 rows in use, so each column ends in two spare
    // rows. Column i belongs to px[i] and row j to py[j].
    const int nrow = 8;
    std::vector<double> zz(static_cast<std::size_t>(nrow * 7), -99.0);
    int ier = 0;
    unif(d.n, d.x, d.y, d.z, d.iadj, d.iend, nrow, 7, 6, px, py, 1, zxzy, zz, ier);
    int inside = 0;
    for (std::size_t i = 0; i < px.size(); ++i)
        for (std::size_t j = 0; j < py.size(); ++j) {
            EXPECT_NEAR(zz[j + i * nrow], plane(px[i], py[j]), 1e-9) << px[i] << " " << py[j];
            if (px[i] > 0.0 && px[i] < 1.0 && py[j] > 0.0 && py[j] < 1.0) ++inside;
        }
    // Three px and two py lie strictly inside, so 6 of the 42 grid points are interior and ier is
    // 36.
    EXPECT_EQ(ier, 7 * 6 - inside);
    EXPECT_EQ(zz[6], -99.0);  // the row beyond ny is not written
    // Gradients estimated locally first (mode 2) give the plane as well.
    std::fill(zxzy.begin(), zxzy.end(), 0.0);
    unif(d.n, d.x, d.y, d.z, d.iadj, d.iend, nrow, 7, 6, px, py, 2, zxzy, zz, ier);
    EXPECT_EQ(ier, 7 * 6 - inside);
    EXPECT_NEAR(zz[3 + 2 * nrow], plane(px[2], py[3]), 1e-9);
    // A leading dimension of 5 cannot hold 6 rows, which is an argument error.
    unif(d.n, d.x, d.y, d.z, d.iadj, d.iend, 5, 7, 6, px, py, 1, zxzy, zz, ier);
    EXPECT_EQ(ier, -1);
}

TEST(GridInterpolation, ValueAtANodeIsItsData) {
    std::mt19937 gen(9);
    Data d(uniform(60, gen), uniform(60, gen), quadratic);
    std::vector<double> zxzy(static_cast<std::size_t>(2 * d.n), 0.0);
    int nit = 128, ier = 0;
    gradg(d.n, d.x, d.y, d.z, d.iadj, d.iend, 0.001, nit, zxzy, ier);
    ASSERT_EQ(ier, 0);
    // Declared outside the loop so that each call receives what the previous one left in it.
    int ist = 1;
    for (int k = 1; k <= d.n; ++k) {
        double pz = 0.0;
        intrc1(d.n, d.x[static_cast<std::size_t>(k - 1)], d.y[static_cast<std::size_t>(k - 1)], d.x, d.y, d.z, d.iadj,
               d.iend, 1, zxzy, ist, pz, ier);
        // Any non-negative code will do, because some of the nodes lie on the hull.
        EXPECT_GE(ier, 0);
        EXPECT_NEAR(pz, d.z[static_cast<std::size_t>(k - 1)], 1e-12);
    }
}

// Twice the signed area of the convex hull, by the monotone chain.
double hull_area(std::vector<std::pair<double, double>> p) {
    std::sort(p.begin(), p.end());
    std::vector<std::pair<double, double>> h;
    // Positive when o, a, b turn left, zero when they are collinear.
    auto turn = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // The first pass builds the lower chain from left to right; the reversed points then give the
    // upper one. base keeps the second pass from popping points of the first.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = h.size();
        for (const auto& q : p) {
            while (h.size() >= base + 2 && turn(h[h.size() - 2], h.back(), q) <= 0) h.pop_back();
            h.push_back(q);
        }
        // The last point of a chain is the first of the other, so it is dropped to avoid counting
        // it twice.
        h.pop_back();
        std::reverse(p.begin(), p.end());
    }
    // The sum over the counterclockwise hull is twice the area, and the return halves it: the unit
    // square sums to 2 and gives 1.
    double a = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto& u = h[i];
        const auto& v = h[(i + 1) % h.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return a / 2.0;
}

TEST(ScatteredVolume, TrianglesSquaresAndHull) {
    EXPECT_DOUBLE_EQ(trvol(0, 1, 0, 0, 0, 1, 1, 1, 1), 0.5);
    // Area 0.5 times the mean height 2. The arguments are the three x, the three y, then the three
    // z.
    EXPECT_DOUBLE_EQ(trvol(0, 1, 0, 0, 0, 1, 1, 2, 3), 1.0);
    EXPECT_EQ(trvol(0, 0, 1, 0, 1, 0, 1, 1, 1), 0.0);  // clockwise counts as no area
    {
        Data d({0, 1, 0}, {0, 0, 1}, [](double, double) { return 1.0; });
        EXPECT_DOUBLE_EQ(volume(d.n, d.x, d.y, d.z, d.iadj, d.iend), 0.5);
        EXPECT_EQ(volume(2, d.x, d.y, d.z, d.iadj, d.iend), 0.0);
    }
    // A 2 by 3 rectangle at height -1.5 gives -9: volume below zero keeps its sign, and moving the
    // data far from the origin must not change it.
    for (double offset : {0.0, 1e6}) {
        Data d({offset, offset + 2, offset, offset + 2}, {offset, offset, offset + 3, offset + 3},
               [](double, double) { return -1.5; });
        EXPECT_NEAR(volume(d.n, d.x, d.y, d.z, d.iadj, d.iend), -9.0, 1e-6);
    }
    std::mt19937 gen(10);
    for (int n : {4, 20, 500}) {
        // At height 1 the volume equals the area covered, so a gap or an overlap in the
        // triangulation shows against the separately computed hull.
        Data d(uniform(n, gen), uniform(n, gen), [](double, double) { return 1.0; });
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k < n; ++k) pts.emplace_back(d.x[static_cast<std::size_t>(k)], d.y[static_cast<std::size_t>(k)]);
        EXPECT_NEAR(volume(d.n, d.x, d.y, d.z, d.iadj, d.iend), hull_area(pts), 1e-12) << n;
    }
}

}  // namespace
