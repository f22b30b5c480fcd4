// Contours of scattered points: the max-min angle triangulation, closest points and
// derivatives; the quintic on a triangle and its zero search; the labels; the follower on
// the recording device, read back from the coordinate store, on one thread and on several.
#include "graph_test_support.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/contour_state.h"
#include "contour/contour_triangles.h"
#include "contour/grid_tracer.h"
#include "contour/scattered_work.h"
#include "contour/triangle_follower.h"
#include "contour/triangle_labels.h"
#include "contour/triangle_quintic.h"
#include "eval/worker_pool.h"
#include "store/numeric_table.h"
#include "store_test_support.h"
#include "platform/interrupt.h"

namespace {

using store_test::output_of;

// Pseudo-random points in [0, 1) x [0, 1).
std::vector<double> uniform(std::size_t n, std::uint32_t seed) {
    std::vector<double> v(n);
    for (double& e : v) {
        seed = seed * 1664525u + 1013904223u;
        e = (seed >> 8) / 16777216.0;
    }
    return v;
}

struct Triangulation {
    std::int32_t nt = -1;
    std::int32_t nl = 0;
    std::vector<std::int32_t> ipt, ipl, iwl, iwp;
    std::vector<double> wk;
};

Triangulation triangulate(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    Triangulation t;
    t.ipt.assign(6 * n, 0);
    t.ipl.assign(6 * n, 0);
    t.iwl.assign(18 * n, 0);
    t.iwp.assign(n, 0);
    t.wk.assign(n, 0.0);
    idtang(static_cast<int>(n), x.data(), y.data(), t.nt, t.ipt, t.nl, TangWork{t.ipl, t.iwl, t.iwp, t.wk});
    return t;
}

double cross(const std::vector<double>& x, const std::vector<double>& y, int a, int b, int c) {
    return (x[b - 1] - x[a - 1]) * (y[c - 1] - y[a - 1]) - (y[b - 1] - y[a - 1]) * (x[c - 1] - x[a - 1]);
}

// Random points: every triangle counterclockwise, every point used, and the triangles cover
// exactly the polygon of the border (Euler: nt = 2 n - 2 - nl).
TEST(ContourTriangles, RandomPointsCoverTheirBorderCounterclockwise) {
    const std::vector<double> x = uniform(60, 7), y = uniform(60, 11);
    const Triangulation t = triangulate(x, y);
    ASSERT_GT(t.nt, 0);
    EXPECT_EQ(t.nt, 2 * 60 - 2 - t.nl);
    double area = 0.0;
    std::vector<bool> used(61, false);
    for (int k = 0; k < t.nt; ++k) {
        const int a = t.ipt[3 * k], b = t.ipt[3 * k + 1], c = t.ipt[3 * k + 2];
        EXPECT_GT(cross(x, y, a, b, c), 0.0) << k;
        area += cross(x, y, a, b, c) / 2.0;
        used[a] = used[b] = used[c] = true;
    }
    EXPECT_EQ(std::count(used.begin() + 1, used.end(), true), 60);
    double border = 0.0;
    for (int k = 0; k < t.nl; ++k) {
        const int a = t.ipl[3 * k], b = t.ipl[3 * k + 1];
        border += (x[a - 1] * y[b - 1] - x[b - 1] * y[a - 1]) / 2.0;
        // The owning triangle holds the segment.
        const int it = t.ipl[3 * k + 2];
        const auto* v = &t.ipt[3 * (it - 1)];
        EXPECT_TRUE(std::count(v, v + 3, a) == 1 && std::count(v, v + 3, b) == 1) << k;
    }
    EXPECT_NEAR(area, border, 1e-12);
}

TEST(ContourTriangles, FourPointsGiveTwoOrThreeTriangles) {
    EXPECT_EQ(triangulate({0, 1, 1, 0}, {0, 0, 1.1, 1}).nt, 2);
    EXPECT_EQ(triangulate({0, 4, 0, 1}, {0, 0, 4, 1}).nt, 3);
}

TEST(ContourTriangles, FailuresAreReportedWithNoTriangle) {
    Triangulation t;
    std::string out = output_of([&] { t = triangulate({0, 1, 3, 1, 3}, {0, 2, 5, 2, 5}); });
    EXPECT_EQ(t.nt, 0);
    // The first pair in (i, j) order: points 2 and 4, not 3 and 5.
    const std::string line = " NDP =    5, IP1 =    2, IP2 =    4, XD =  0.1000E+01, YD =  0.2000E+01\n";
    EXPECT_EQ(line.size(), 72u);
    EXPECT_NE(out.find("identical data points\n" + line), std::string::npos) << out;
    EXPECT_NE(out.find("occured in routine IDTANG"), std::string::npos);
    out = output_of([&] { t = triangulate({0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}); });
    EXPECT_EQ(t.nt, 0);
    EXPECT_NE(out.find("all data points are colinear"), std::string::npos) << out;
    EXPECT_NE(out.find("occured in routine IDTANG"), std::string::npos);
    out = output_of([&] { t = triangulate({0, 1, 2}, {0, 1, 0}); });
    EXPECT_EQ(t.nt, 0);
    EXPECT_NE(out.find("occured in routine IDTANG"), std::string::npos);
}

TEST(ContourClosestPoints, NearCollinearNeighboursAndFailures) {
    // Point 1's five nearest lie on the x axis: the farthest of them (6) gives way to the
    // nearest point off the line (7).
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 0, 10, -10}, y{0, 0, 0, 0, 0, 0, 10, 10, 10};
    std::vector<std::int32_t> ipc(5 * 9, -1);
    idcldp(9, x.data(), y.data(), 5, ipc);
    EXPECT_EQ(std::vector<std::int32_t>(ipc.begin(), ipc.begin() + 5), (std::vector<std::int32_t>{2, 3, 4, 5, 7}));
    std::string out = output_of([&] { idcldp(5, x.data(), y.data(), 5, ipc); });
    EXPECT_EQ(ipc[0], 0);
    EXPECT_NE(out.find("improper input parameter value(s): routine IDCLDP\n NDP =    5, NCP =    5\n"), std::string::npos)
        << out;
    ipc.assign(45, -1);
    out = output_of([&] { idcldp(6, x.data(), y.data(), 5, ipc); });
    EXPECT_EQ(ipc[0], 0);
    EXPECT_NE(out.find("all data points collinear: routine IDCLDP\n NDP =    6, NCP =    5\n"), std::string::npos)
        << out;
}

TEST(ContourDerivatives, PlaneIsExact) {
    const std::vector<double> x{0, 3, 7, 2, 9, 5, 1, 8}, y{0, 1, 2, 6, 5, 9, 4, 8};
    std::vector<double> z;
    for (std::size_t i = 0; i < x.size(); ++i) z.push_back(1.0 + 2.0 * x[i] - 3.0 * y[i]);
    std::vector<std::int32_t> ipc(5 * x.size());
    idcldp(8, x.data(), y.data(), 5, ipc);
    std::vector<double> pd(5 * x.size(), -1.0);
    idpdrv(8, x.data(), y.data(), z.data(), 5, ipc, pd);
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(pd[5 * i], 2.0) << i;
        EXPECT_EQ(pd[5 * i + 1], -3.0) << i;
        EXPECT_EQ(pd[5 * i + 2], 0.0) << i;
        EXPECT_EQ(pd[5 * i + 3], 0.0) << i;
        EXPECT_EQ(pd[5 * i + 4], 0.0) << i;
    }
}

// The vertex and side fields of the triangle record, as the follower fills them.
void load_triangle(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    Trpcot& t = trpcot;
    const double zs = (z[0] + z[1] + z[2]) / 3.0;
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[k];
        t.y[k] = y[k];
        t.z[k] = z[k] - zs;
    }
    const int from[3] = {2, 2, 0}, to[3] = {1, 0, 1};
    for (int j = 0; j < 3; ++j) {
        t.dx[j] = x[to[j]] - x[from[j]];
        t.dy[j] = y[to[j]] - y[from[j]];
        t.dx2[j] = t.dx[j] * t.dx[j];
        t.dy2[j] = t.dy[j] * t.dy[j];
        t.sl2[j] = t.dx2[j] + t.dy2[j];
        t.sl[j] = std::sqrt(t.sl2[j]);
    }
}

double edge_at(int edge, int kk, double t) {
    trpcof.kse = edge;
    trpcof.kk = kk;
    trpcof.cl = 0.0;
    return tricpf(t);
}

TEST(ContourQuintic, EdgesMatchValueAndTwoDerivativesAtBothEnds) {
    const std::vector<double> x{2, 0.5, 0}, y{0.3, 1.7, 0}, z{1.5, -0.5, 0.25};
    const std::vector<double> pd = uniform(15, 3);
    const std::vector<std::int32_t> ipt{1, 2, 3};
    load_triangle(x, y, z);
    trp001(1, ipt.data(), pd.data());
    const Trpcot& t = trpcot;
    // Edge j runs from vertex a to vertex b along side j, whose direction index is d.
    const int a[3] = {2, 2, 0}, b[3] = {1, 0, 1}, d[3] = {1, 0, 2};
    for (int e = 1; e <= 3; ++e) {
        const int j = e - 1;
        // The derivative in the edge's parameter is the directional one along its side.
        const auto zt = [&](int k) { return pd[5 * k] * t.dx[j] + pd[5 * k + 1] * t.dy[j]; };
        EXPECT_NEAR(edge_at(e, 5, 0.0), t.z[a[j]], 1e-12) << e;
        EXPECT_NEAR(edge_at(e, 5, 1.0), t.z[b[j]], 1e-12) << e;
        EXPECT_NEAR(edge_at(e, 4, 0.0), zt(a[j]), 1e-12) << e;
        EXPECT_NEAR(edge_at(e, 4, 1.0), zt(b[j]), 1e-12) << e;
        EXPECT_NEAR(edge_at(e, 3, 0.0), t.ztt[d[j]][a[j]], 1e-12) << e;
        EXPECT_NEAR(edge_at(e, 3, 1.0), t.ztt[d[j]][b[j]], 1e-12) << e;
    }
    // The surface at the vertices.
    trp002();
    trpcof = Trpcof{6, 1, 0.0, 0.0, 0.0, 1.0, 0.125};
    EXPECT_NEAR(tricpf(0.0), t.z[2] - 0.125, 1e-12);
    trpcof.xx4f = x[0];
    trpcof.yy4f = y[0];
    EXPECT_NEAR(tricpf(0.0), t.z[0] - 0.125, 1e-12);
    trpcof.xx4f = x[1];
    trpcof.yy4f = y[1];
    EXPECT_NEAR(tricpf(0.0), t.z[1] - 0.125, 1e-12);
}

// Triangles (A, B, C) and (B, A, D) share the edge A-B, as edge 3 of each, in opposite
// directions: the same polynomial, reversed.
TEST(ContourQuintic, SharedEdgeIsOnePolynomial) {
    const std::vector<double> px{0, 1, 0.3, 0.6}, py{0, 0, 1, -1}, pz{0.5, -1, 2, 0.75};
    const std::vector<double> pd = uniform(20, 5);
    const std::vector<std::int32_t> ipt{1, 2, 3, 2, 1, 4};
    const auto edge3 = [&](int it) {
        std::vector<double> x, y, z;
        for (int k = 0; k < 3; ++k) {
            const int p = ipt[static_cast<std::size_t>(3 * (it - 1) + k)] - 1;
            x.push_back(px[p]);
            y.push_back(py[p]);
            z.push_back(pz[p]);
        }
        load_triangle(x, y, z);
        trp001(it, ipt.data(), pd.data());
        const double zs = (z[0] + z[1] + z[2]) / 3.0;
        std::vector<double> v;
        for (double s = 0.0; s <= 1.0; s += 0.125) v.push_back(edge_at(3, 5, s) + zs);
        return v;
    };
    std::vector<double> first = edge3(1);
    const std::vector<double> second = edge3(2);
    std::reverse(first.begin(), first.end());
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_NEAR(first[k], second[k], 1e-12) << k;
}

TEST(ContourQuintic, ZeroSearchAlwaysEnds) {
    const std::vector<double> x{1, 0, 0}, y{0, 1, 0}, z{1, -1, 0};
    const std::vector<double> pd(15, 0.0);
    const std::vector<std::int32_t> ipt{1, 2, 3};
    load_triangle(x, y, z);
    trp001(1, ipt.data(), pd.data());
    trpcof.kse = 3;
    trpcof.kk = 5;
    trpcof.cl = 0.0;
    // The edge from 1 to -1 with flat ends crosses 0 at its middle.
    EXPECT_NEAR(tricpz(0.0, 1.0, 1.0, -1.0, 1e-9), 0.5, 1e-9);
    // A tolerance below the spacing of the numbers (a very thin triangle) still ends.
    EXPECT_NEAR(tricpz(0.0, 1.0, 1.0, -1.0, 0.0), 0.5, 1e-12);
    EXPECT_NEAR(tricpz(0.0, 1.0, 1.0, -1.0, 1e-300), 0.5, 1e-12);
    // Values that are not numbers end the search inside the bracket.
    trpcof.cl = NAN;
    const double r = tricpz(0.0, 1.0, 1.0, -1.0, 1e-9);
    EXPECT_TRUE(r >= 0.0 && r <= 1.0) << r;
    EXPECT_NEAR(tricpz(0.0, 1.0, 0.0, -1.0, 1e-9), 0.0, 1e-9);
}

TEST(ContourLabelNumber, LeadingDigitsBelowOne) {
    const std::vector<std::pair<double, float>> cases{{0.25, 250}, {0.05, 500}, {0.999, 999},  {0.9996, 1000},
                                                      {0.1, 100},  {-0.25, -250}, {0.0, 0}};
    for (const auto& [c, want] : cases) EXPECT_EQ(contour_label_number(c, c), want) << c;
    EXPECT_EQ(contour_label_number(0.25, 3.0), 3.0f);   // a legend number
    EXPECT_EQ(contour_label_number(12.5, 12.5), 12.5f);  // drawn as a whole number
}

using Point = std::pair<double, double>;

struct LabelSpy {
    static inline std::vector<Point> at;
    static inline std::vector<float> values;
    static inline bool interrupt = false;
    static void write(float x, float y, float, float value, float, int) {
        at.emplace_back(x, y);
        values.push_back(value);
        if (interrupt) ctrlc.ctrlc_called = 1;
    }
};

class ContourFollower : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        GraphCommandFixture::SetUp();
        start({{"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9}, {"XAUTO", 0}, {"YAUTO", 0},
               {"XMIN", 0}, {"XMAX", 10}, {"YMIN", 0}, {"YMAX", 10}});
        miscellaneous.labsiz = 1.5f;
        LabelSpy::at.clear();
        LabelSpy::values.clear();
        LabelSpy::interrupt = false;
        contour_label_writer.write = LabelSpy::write;
        label_contour_state = LabelContourState{};
        OrvandaCntrs& c = orvanda_cntrs;
        c.mxplt = 64;
        c.npltd = 0;
        ASSERT_EQ(get_temp_space(c.ivx, c.mxplt, 8), 0);
        ASSERT_EQ(get_temp_space(c.ivy, c.mxplt, 8), 0);
        c.stcor = true;
    }
    void TearDown() override {
        contour_label_writer.write = nullptr;
        orvanda_cntrs = OrvandaCntrs{};
        GraphCommandFixture::TearDown();
    }
    static std::vector<Point> stored() {
        std::vector<Point> p;
        for (int k = 0; k < orvanda_cntrs.npltd; ++k)
            p.emplace_back(r8_ptr(orvanda_cntrs.ivx)[k], r8_ptr(orvanda_cntrs.ivy)[k]);
        orvanda_cntrs.npltd = 0;
        return p;
    }
    // One level over one triangle (points 1, 2, 3) with the given derivatives.
    static std::vector<Point> one_triangle(const std::vector<double>& x, const std::vector<double>& y,
                                           const std::vector<double>& z, const std::vector<double>& pd, double level) {
        const std::vector<std::int32_t> ipt{1, 2, 3};
        EXPECT_EQ(trp00(x.data(), y.data(), z.data(), level, level, ipt.data(), pd.data(), 1), 0);
        return stored();
    }
    // Contours a level of scattered points, preparing anew.
    static std::vector<Point> scattered(const std::vector<double>& x, const std::vector<double>& y,
                                        const std::vector<double>& z, double level) {
        const std::size_t n = x.size();
        std::vector<double> wk(5 * n);
        std::vector<std::int32_t> iwk(31 * n);
        EXPECT_EQ(tricp(x.data(), y.data(), z.data(), static_cast<int>(n), level, level, wk, iwk, 0), 0);
        return stored();
    }
};

TEST_F(ContourFollower, LabelsKeepTheirDistanceWithinALevel) {
    // Each piece's first step is a point here, so that its middle is that point.
    const auto offer = [](double c, double x, double y) { label_contour(c, c, x, y, x, y); };
    offer(0.5, 1, 1);
    const double gx = label_contour_state.gsepx, gy = label_contour_state.gsepy;
    ASSERT_GT(gx, 0.0);
    ASSERT_GT(gy, 0.0);
    offer(0.5, 1 + 0.9 * gx, 1 + 0.9 * gy);  // inside the rectangle: skipped
    offer(0.5, 1 + 1.2 * gx, 1);             // beyond it along x: placed
    offer(0.5, 1 + 1.2 * gx, 1 + 0.5 * gy);  // near the last one: skipped
    offer(0.75, 1 + 1.2 * gx, 1);            // a new level: always placed
    ASSERT_EQ(LabelSpy::at.size(), 3u);
    EXPECT_FLOAT_EQ(LabelSpy::at[1].first, static_cast<float>(1 + 1.2 * gx));
    EXPECT_EQ(LabelSpy::values, (std::vector<float>{500, 500, 750}));
}

// z = x: every line is straight at x = level and runs from the bottom to the top of the
// points; nothing is drawn twice.
TEST_F(ContourFollower, PlaneGivesStraightLinesAtTheLevel) {
    std::vector<double> x, y, z;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            x.push_back(i + 0.1 * ((i * 7 + j * 3) % 5) * (i > 0 && i < 4));
            y.push_back(j + 0.1 * ((i * 3 + j * 7) % 5) * (j > 0 && j < 4));
            z.push_back(x.back());
        }
    for (const double level : {1.5, 2.25}) {
        const std::vector<Point> p = scattered(x, y, z, level);
        ASSERT_GE(p.size(), 2u) << level;
        double ylo = 99, yhi = -99;
        for (const Point& q : p) {
            EXPECT_NEAR(q.first, level, 1e-3) << level;  // the position tolerance
            ylo = std::min(ylo, q.second);
            yhi = std::max(yhi, q.second);
        }
        EXPECT_NEAR(ylo, 0.0, 1e-9);
        EXPECT_NEAR(yhi, 4.0, 1e-9);
    }
}

// z is 0 on the edges of the triangle and rises inside it (second derivatives at the
// vertices that vanish along the edges; it falls beside them): a level inside the rise has no crossing and draws
// nothing; level 0 draws the three edges, each as a two-point piece.
TEST_F(ContourFollower, ClosedLineInsideOneTriangleAndEdgesOnTheLevel) {
    const std::vector<double> x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 0};
    const std::vector<double> pd{0, 0, 0, -8, -16, 0, 0, -16, -8, 0, 0, 0, 0, -8, 0};
    EXPECT_TRUE(one_triangle(x, y, z, pd, 0.01).empty());
    trp002();
    trpcof = Trpcof{6, 1, 1.0 / 3, 1.0 / 3, 0.0, 0.0, 0.01};
    EXPECT_GT(tricpf(0.0), 0.0);  // the level is met inside
    const std::vector<Point> edges = one_triangle(x, y, z, pd, 0.0);
    EXPECT_EQ(edges, (std::vector<Point>{{0, 0}, {0, 1}, {0, 0}, {1, 0}, {1, 0}, {0, 1}}));
}

// z = x - y with vertex 3 at the level: one crossing just inside edge 1, one at the middle
// of edge 3; the line joins them along x = y.
TEST_F(ContourFollower, VertexOnTheLevel) {
    const std::vector<double> x{1, 0, 0}, y{0, 1, 0}, z{1, -1, 0};
    const std::vector<double> pd{1, -1, 0, 0, 0, 1, -1, 0, 0, 0, 1, -1, 0, 0, 0};
    const std::vector<Point> p = one_triangle(x, y, z, pd, 0.0);
    ASSERT_GE(p.size(), 3u);
    EXPECT_NEAR(p.front().first, 0.0, 1e-12);
    EXPECT_LT(p.front().second, 1e-3);
    EXPECT_NEAR(p.back().first, 0.5, 1e-3);
    EXPECT_NEAR(p.back().second, 0.5, 1e-3);
    for (const Point& q : p) EXPECT_NEAR(q.first, q.second, 1e-3);
}

// A long curved line in a very large triangle needs more than 500 steps: each piece stops at
// its last drawn point and no end crossing is drawn; both crossings start a piece.
TEST_F(ContourFollower, PiecePastFiveHundredPointsIsAbandoned) {
    const std::vector<double> x{20000, 0, 0}, y{0, 20000, 0}, z{4e8, 4e8, 0};
    const std::vector<double> pd{40000, 0, 2, 0, 2, 0, 40000, 2, 0, 2, 0, 0, 2, 0, 2};
    const double r = 10000;
    const std::vector<Point> p = one_triangle(x, y, z, pd, r * r);
    ASSERT_GT(p.size(), 900u);
    EXPECT_LE(p.size(), 1002u);
    for (const Point& q : p) EXPECT_NEAR(std::hypot(q.first, q.second), r, 1.0);
    // The two pieces start at the crossings on the axes and end short of the other one.
    std::size_t starts = 0;
    for (const Point& q : p) starts += std::fabs(q.first) < 1e-6 || std::fabs(q.second) < 1e-6;
    EXPECT_EQ(starts, 2u);
}

// Samples of a bump: every stored point of a level lies in a triangle, on the quintic of
// that triangle at the level (to within the position tolerance).
TEST_F(ContourFollower, StoredPointsLieOnTheQuinticInsideTheHull) {
    std::vector<double> x = uniform(200, 17), y = uniform(200, 29), z;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 4 * x[i] - 2;
        y[i] = 4 * y[i] - 2;
        z.push_back(std::exp(-(x[i] * x[i] + y[i] * y[i])));
    }
    const std::size_t n = x.size();
    std::vector<double> wk(5 * n);
    std::vector<std::int32_t> iwk(31 * n);
    const double level = 0.5;
    ASSERT_EQ(tricp(x.data(), y.data(), z.data(), 200, level, level, wk, iwk, 0), 0);
    const std::vector<Point> p = stored();
    ASSERT_GT(p.size(), 20u);
    const std::int32_t* ipt = iwk.data() + 1;
    for (const Point& q : p) {
        int found = 0;
        for (int it = 1; it <= iwk[0] && found == 0; ++it) {
            const int v[3] = {ipt[3 * it - 3] - 1, ipt[3 * it - 2] - 1, ipt[3 * it - 1] - 1};
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const int a = v[k], b = v[(k + 1) % 3];
                const double c = (x[b] - x[a]) * (q.second - y[a]) - (y[b] - y[a]) * (q.first - x[a]);
                inside = inside && c >= -1e-12;
            }
            if (inside) found = it;
        }
        ASSERT_NE(found, 0) << q.first << " " << q.second;
        const int v[3] = {ipt[3 * found - 3] - 1, ipt[3 * found - 2] - 1, ipt[3 * found - 1] - 1};
        load_triangle({x[v[0]], x[v[1]], x[v[2]]}, {y[v[0]], y[v[1]], y[v[2]]}, {z[v[0]], z[v[1]], z[v[2]]});
        trp001(found, ipt, wk.data());
        trp002();
        const double zs = (z[v[0]] + z[v[1]] + z[v[2]]) / 3.0;
        trpcof = Trpcof{6, 1, q.first - x[v[2]], q.second - y[v[2]], 0.0, 0.0, level - zs};
        EXPECT_NEAR(tricpf(0.0), 0.0, 2e-3) << q.first << " " << q.second;
    }
}

// The later levels of a plot pass by the triangles their level cannot cross: each level
// draws what it draws alone over the same work arrays, levels on vertex values included.
TEST_F(ContourFollower, LaterLevelsDrawAsEachLevelAlone) {
    std::vector<double> x = uniform(300, 5), y = uniform(300, 13), z;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 4 * x[i] - 2;
        y[i] = 4 * y[i] - 2;
        z.push_back(std::exp(-(x[i] * x[i] + y[i] * y[i])) + 0.25 * x[i]);
    }
    const std::size_t n = x.size();
    std::vector<double> wk(5 * n);
    std::vector<std::int32_t> iwk(31 * n);
    const double levels[] = {0.5, 0.2, z[7], 0.8, -0.4, 1.1, 0.5};
    for (std::size_t k = 0; k < std::size(levels); ++k) {
        const double level = levels[k];
        ASSERT_EQ(tricp(x.data(), y.data(), z.data(), 300, level, level, wk, iwk, k == 0 ? 0 : 3), 0);
        const std::vector<Point> kept = stored();
        if (k == 0) {
            EXPECT_GT(kept.size(), 20u);
        }
        ASSERT_EQ(trp00(x.data(), y.data(), z.data(), level, level, iwk.data() + 1, wk.data(), iwk[0]), 0);
        EXPECT_EQ(stored(), kept) << level;
    }
}

// CONTOUR\CONTINUE twice on the same points triangulates once and numbers its lines on;
// other points are triangulated afresh; the reset of a new page gives the work arrays back.
TEST_F(ContourFollower, ContinuedPlotReusesTheTriangulation) {
    orvanda_cntrs = OrvandaCntrs{};
    miscellaneous.legsiz = 1.6f;
    miscellaneous.lgfrmt = "1PE10.3";
    miscellaneous.nlgfrmt = 7;
    std::vector<double> x = uniform(40, 3), y = uniform(40, 9), z;
    for (std::size_t i = 0; i < x.size(); ++i) z.push_back(x[i] * x[i] + y[i]);
    ASSERT_EQ(store_test::put_vector("X", x), 0);
    ASSERT_EQ(store_test::put_vector("Y", y), 0);
    ASSERT_EQ(store_test::put_vector("Z", z), 0);
    const std::int64_t before = contour_triangulations.count;
    (void)store_test::run_line("CONTOUR\\CONTINUE\\LEGEND\\SPECIFIC X Y Z [0.5;1]", contour, 0);
    const std::size_t first = LabelSpy::values.size();
    ASSERT_GT(first, 0u);
    (void)store_test::run_line("CONTOUR\\CONTINUE\\LEGEND\\SPECIFIC X Y Z [0.75]", contour, 0);
    EXPECT_EQ(contour_triangulations.count - before, 1);
    ASSERT_GT(LabelSpy::values.size(), first);
    EXPECT_EQ(LabelSpy::values.back(), 3.0f);
    x[0] += 0.01;
    ASSERT_EQ(store_test::put_vector("X", x), 0);
    (void)store_test::run_line("CONTOUR\\CONTINUE\\SPECIFIC X Y Z [0.75]", contour, 0);
    EXPECT_EQ(contour_triangulations.count - before, 2);
    EXPECT_NE(contour_scattered_work.iwk, 0);
    reset_contour_plot();
    EXPECT_EQ(contour_scattered_work.iwk, 0);
    EXPECT_EQ(contour_scattered_work.wk, 0);
}

// An interrupt while a level is drawn: CONTOUR returns 0 without output variables, and a
// plot that is not continued gives its work arrays back.
TEST_F(ContourFollower, InterruptLeavesNoOutputsAndNoWorkArrays) {
    orvanda_cntrs = OrvandaCntrs{};
    std::vector<double> x = uniform(40, 5), y = uniform(40, 13), z;
    for (std::size_t i = 0; i < x.size(); ++i) z.push_back(x[i] + y[i] * y[i]);
    ASSERT_EQ(store_test::put_vector("X", x), 0);
    ASSERT_EQ(store_test::put_vector("Y", y), 0);
    ASSERT_EQ(store_test::put_vector("Z", z), 0);
    LabelSpy::interrupt = true;
    (void)store_test::run_line("CONTOUR X Y Z 4", contour, 0);
    EXPECT_FALSE(LabelSpy::values.empty());
    EXPECT_EQ(find_numeric_variable("CCONT"), 0);
    EXPECT_EQ(orvanda_cntrs.cmode, 0);
    EXPECT_EQ(contour_scattered_work.iwk, 0);
    ctrlc.ctrlc_called = 0;
    LabelSpy::interrupt = false;
    (void)store_test::run_line("CONTOUR X Y Z 4", contour, 0);
    EXPECT_GT(find_numeric_variable("CCONT"), 0);
    EXPECT_EQ(contour_scattered_work.iwk, 0);
}

// The triangles of a level are followed on the worker threads and drawn in their order: on
// several threads every level of a plot draws the lines, labels and stored points of one
// thread exactly. Random points on a bump, and a lattice (cocircular points, levels through
// vertices and along edges). A label that interrupts stops the drawing no later than on one
// thread.
class ContourFollowerThreads : public ContourFollower {
protected:
    void SetUp() override {
        ContourFollower::SetUp();
        worker_pool::follow_load = false;  // every core in every run, so that the triangles race
        ASSERT_EQ(sched_getaffinity(0, sizeof cores_, &cores_), 0);
    }
    void TearDown() override {
        worker_pool::follow_load = true;
        (void)sched_setaffinity(0, sizeof cores_, &cores_);
        ctrlc.ctrlc_called = 0;
        ContourFollower::TearDown();
    }
    // One thread when this thread may run on a single core only.
    void one_thread(bool one) {
        cpu_set_t set = cores_;
        if (one) {
            CPU_ZERO(&set);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &cores_)) {
                    CPU_SET(c, &set);
                    break;
                }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        ASSERT_EQ(worker_pool::thread_count() == 1, one || CPU_COUNT(&cores_) == 1);
    }
    // The stored points and the labels of the levels, drawn in turn over one preparation.
    struct Drawing {
        std::vector<std::vector<Point>> points;
        std::vector<Point> labels;
        std::vector<float> values;
    };
    Drawing draw(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<double>& levels, bool one) {
        one_thread(one);
        label_contour_state = LabelContourState{};
        LabelSpy::at.clear();
        LabelSpy::values.clear();
        const std::size_t n = x.size();
        std::vector<double> wk(5 * n);
        std::vector<std::int32_t> iwk(31 * n);
        Drawing d;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            EXPECT_EQ(tricp(x.data(), y.data(), z.data(), static_cast<int>(n), levels[k], levels[k], wk, iwk,
                            k == 0 ? 0 : 3),
                      0);
            d.points.push_back(stored());
        }
        d.labels = LabelSpy::at;
        d.values = LabelSpy::values;
        one_thread(false);
        return d;
    }
    cpu_set_t cores_{};
};

TEST_F(ContourFollowerThreads, SeveralThreadsDrawAsOne) {
    struct Case {
        std::vector<double> x, y, z, levels;
    };
    std::vector<Case> cases(2);
    cases[0].x = uniform(3000, 21);
    cases[0].y = uniform(3000, 37);
    for (std::size_t i = 0; i < 3000; ++i) {
        const double u = 4 * cases[0].x[i] - 2, v = 4 * cases[0].y[i] - 2;
        cases[0].x[i] = u;
        cases[0].y[i] = v;
        cases[0].z.push_back(std::exp(-(u * u + v * v)) + 0.1 * std::sin(5 * u));
    }
    cases[0].levels = {0.5, -0.05, 0.2, 0.8, 0.35};
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) {
            cases[1].x.push_back(i);
            cases[1].y.push_back(j);
            cases[1].z.push_back(j + 0.02 * ((i * 7) % 5) * ((i * j) % 3));
        }
    cases[1].levels = {10, 25.5, 40, 3};
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        const Drawing one = draw(k.x, k.y, k.z, k.levels, true);
        const Drawing many = draw(k.x, k.y, k.z, k.levels, false);
        for (std::size_t l = 0; l < k.levels.size(); ++l) {
            EXPECT_GT(one.points[l].size(), 20u) << c << " " << l;
            EXPECT_EQ(many.points[l], one.points[l]) << c << " " << l;
        }
        EXPECT_FALSE(one.labels.empty()) << c;
        EXPECT_EQ(many.labels, one.labels) << c;
        EXPECT_EQ(many.values, one.values) << c;
    }
    LabelSpy::interrupt = true;
    const Case& k = cases[0];
    const Drawing one = draw(k.x, k.y, k.z, {0.5}, true);
    ctrlc.ctrlc_called = 0;
    const Drawing many = draw(k.x, k.y, k.z, {0.5}, false);
    ASSERT_EQ(many.labels.size(), 1u);
    EXPECT_EQ(many.labels, one.labels);
    ASSERT_LE(many.points[0].size(), one.points[0].size());
    EXPECT_TRUE(std::equal(many.points[0].begin(), many.points[0].end(), one.points[0].begin()));
}

}  // namespace
