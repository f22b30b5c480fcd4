// Delaunay triangulation of scattered points: the structure of the adjacency lists on random
// sets (sorted as the callers sort them, and unsorted), the empty-circumcircle property, and
// the small cases: three points, collinear points, the fan, cocircular points, a point on a
// boundary arc.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "contour/scattered_layout.h"
#include "contour/scattered_sort.h"
#include "contour/triangulation.h"
#include "platform/interrupt.h"

namespace {

struct Mesh {
    std::vector<double> x, y;
    std::vector<int> iadj, iend;
    int ier = -1;
};

Mesh triangulate(std::vector<double> x, std::vector<double> y) {
    Mesh m{std::move(x), std::move(y), {}, {}, -1};
    const int n = static_cast<int>(m.x.size());
    m.iadj.assign(static_cast<std::size_t>(std::max(6 * n - 9, 1)), -7);
    m.iend.assign(m.x.size(), -7);
    m.ier = trmesh(n, m.x, m.y, m.iadj, m.iend);
    return m;
}

std::vector<int> neighbours(const Mesh& m, int k) {
    const int from = k == 1 ? 0 : m.iend[static_cast<std::size_t>(k - 2)];
    const int to = m.iend[static_cast<std::size_t>(k - 1)];
    return {m.iadj.begin() + from, m.iadj.begin() + to};
}

double cross(const Mesh& m, int a, int b, int c) {
    const auto i = [](int k) { return static_cast<std::size_t>(k - 1); };
    return (m.x[i(b)] - m.x[i(a)]) * (m.y[i(c)] - m.y[i(a)]) - (m.x[i(c)] - m.x[i(a)]) * (m.y[i(b)] - m.y[i(a)]);
}

// Checks the lists and returns the triangles (each once, lowest vertex first).
std::vector<std::array<int, 3>> check_structure(const Mesh& m) {
    const int n = static_cast<int>(m.x.size());
    int nb = 0;
    std::vector<std::array<int, 3>> triangles;
    for (int k = 1; k <= n; ++k) {
        std::vector<int> list = neighbours(m, k);
        const bool boundary = !list.empty() && list.back() == 0;
        if (boundary) {
            ++nb;
            list.pop_back();
            // The last nonzero neighbour B of boundary node k has k as its first neighbour.
            if (list.back() < 1 || list.back() > n) {
                ADD_FAILURE() << "node " << k;
                return triangles;
            }
            const std::vector<int> of_last = neighbours(m, list.back());
            EXPECT_EQ(of_last.front(), k) << "boundary link at node " << k;
            EXPECT_EQ(of_last.back(), 0);
        }
        EXPECT_GE(list.size(), 2U);
        for (int nbr : list) {
            if (nbr < 1 || nbr > n || nbr == k) {
                ADD_FAILURE() << "node " << k << " lists " << nbr;
                return triangles;
            }
            const std::vector<int> back = neighbours(m, nbr);
            EXPECT_NE(std::find(back.begin(), back.end(), k), back.end()) << k << " " << nbr;
        }
        const std::size_t pairs = boundary ? list.size() - 1 : list.size();
        for (std::size_t p = 0; p < pairs; ++p) {
            const int a = list[p];
            const int b = list[(p + 1) % list.size()];
            EXPECT_GT(cross(m, k, a, b), 0.0) << "triangle " << k << " " << a << " " << b;
            if (k < a && k < b) triangles.push_back({k, a, b});
        }
    }
    EXPECT_EQ(m.iend.back(), 6 * n - 6 - nb);
    return triangles;
}

// No node lies strictly inside the circumcircle of a triangle (a small relative tolerance
// for the rounding of the in-circle determinant).
void check_delaunay(const Mesh& m, const std::vector<std::array<int, 3>>& triangles) {
    const int n = static_cast<int>(m.x.size());
    for (const auto& t : triangles) {
        const auto i = [](int k) { return static_cast<std::size_t>(k - 1); };
        const double ax = m.x[i(t[0])], ay = m.y[i(t[0])], bx = m.x[i(t[1])], by = m.y[i(t[1])];
        const double cx = m.x[i(t[2])], cy = m.y[i(t[2])];
        for (int p = 1; p <= n; ++p) {
            if (p == t[0] || p == t[1] || p == t[2]) continue;
            const double dx = m.x[i(p)], dy = m.y[i(p)];
            const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
            const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
            const double det = adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
            const double scale = (ad + bd + cd) * (ad + bd + cd);
            EXPECT_LE(det, 1e-10 * scale) << "node " << p << " in circumcircle of " << t[0] << " " << t[1] << " " << t[2];
        }
    }
}

std::vector<double> random_values(int n, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(u(gen));
    return v;
}

TEST(Triangulation, RandomSetsSortedAndUnsorted) {
    std::mt19937 gen(17);
    for (int n : {4, 5, 7, 10, 30, 100, 1000, 10000}) {
        for (bool sorted : {true, false}) {
            std::vector<double> x = random_values(n, gen), y = random_values(n, gen), z(x.size());
            if (sorted) {
                std::vector<int> ind(x.size());
                reordr(n, 3, x, y, z, ind);
            }
            const Mesh m = triangulate(x, y);
            ASSERT_EQ(m.ier, 0) << n;
            const auto triangles = check_structure(m);
            if (n <= 2000 || sorted) check_delaunay(m, triangles);
        }
    }
}

// A lattice has many cocircular quadruples and points on boundary arcs.
TEST(Triangulation, LatticeWithCocircularPointsAndPointsOnArcs) {
    std::vector<double> x, y;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 9; ++j) {
            x.push_back(i);
            y.push_back(j);
        }
    const Mesh m = triangulate(x, y);
    ASSERT_EQ(m.ier, 0);
    const auto triangles = check_structure(m);
    check_delaunay(m, triangles);
    EXPECT_EQ(triangles.size(), 2U * 11 * 8);
}

// A lattice scaled far from 1: the swap test's products of four coordinate differences leave
// the range of 8-byte reals, and decisions made from zeros or infinities broke the lists.
TEST(Triangulation, LatticeFarFromUnitScale) {
    for (double scale : {1e-90, 1e-150, 1e90}) {
        std::vector<double> x, y, z;
        for (int k = 0; k < 60 * 60; ++k) {
            x.push_back((k % 60) * scale);
            y.push_back((k / 60) * scale);
            z.push_back(0.0);
        }
        std::vector<int> ind(x.size());
        reordr(static_cast<int>(x.size()), 3, x, y, z, ind);
        const Mesh m = triangulate(x, y);
        ASSERT_EQ(m.ier, 0) << scale;
        EXPECT_EQ(check_structure(m).size(), 2U * 59 * 59) << scale;
    }
}

TEST(Triangulation, ThreePoints) {
    for (const auto& [x, y] : {std::pair<std::vector<double>, std::vector<double>>{{0, 1, 0}, {0, 0, 1}},
                               {{0, 0, 1}, {0, 1, 0}}}) {
        const Mesh m = triangulate(x, y);
        ASSERT_EQ(m.ier, 0);
        EXPECT_EQ(m.iend, (std::vector<int>{3, 6, 9}));
        check_structure(m);
    }
}

TEST(Triangulation, TooFewAndCollinear) {
    EXPECT_EQ(triangulate({0, 1}, {0, 1}).ier, 1);
    EXPECT_EQ(triangulate({}, {}).ier, 1);
    // collinear in any order, including points before, between and beyond the first two
    for (const std::vector<double>& t : {std::vector<double>{0, 1, 2}, {2, 0, 1}, {1, 3, 0, 2, 4}, {4, 3, 2, 1, 0},
                                         {1, 2, 1.5, 0, 5, 0.5}}) {
        std::vector<double> x, y;
        for (double v : t) {
            x.push_back(v);
            y.push_back(2.0 * v - 1.0);
        }
        EXPECT_EQ(triangulate(x, y).ier, 2);
    }
}

// Points on one line in scrambled order, then one point off it: the fan.
TEST(Triangulation, FanFromCollinearStart) {
    for (double side : {1.0, -1.0}) {
        const Mesh m = triangulate({2, 0, 3, 1, 1.5}, {0, 0, 0, 0, side});
        ASSERT_EQ(m.ier, 0);
        check_structure(m);
        // Ends of the line (nodes 2 and 3) have 3 entries, the others 4, the off-line node 5.
        EXPECT_EQ(neighbours(m, 2).size(), 3U);
        EXPECT_EQ(neighbours(m, 3).size(), 3U);
        EXPECT_EQ(neighbours(m, 1).size(), 4U);
        EXPECT_EQ(neighbours(m, 4).size(), 4U);
        EXPECT_EQ(neighbours(m, 5).size(), 5U);
        EXPECT_EQ(m.iend.back(), 19);
    }
}

// Four points on one circle: the diagonal made first stays.
TEST(Triangulation, CocircularKeepsFirstDiagonal) {
    const Mesh m = triangulate({-1, 0, 0, 1}, {0, -1, 1, 0});
    ASSERT_EQ(m.ier, 0);
    check_structure(m);
    // The first triangle (1, 2, 3) makes the arc 2-3; node 4 does not replace it by 1-4.
    const std::vector<int> n1 = neighbours(m, 1);
    EXPECT_EQ(std::find(n1.begin(), n1.end(), 4), n1.end());
}

TEST(Triangulation, LocationOnBoundaryArcAndAtNode) {
    const Mesh m = triangulate({0, 1, 2, 1}, {0, -1, 0, 1});
    ASSERT_EQ(m.ier, 0);
    // On the arc from (1,-1) to (2,0): outside, reported with the arc's ends.
    const Located on_arc = trfind(1, 1.5, -0.5, m.x, m.y, m.iadj, m.iend);
    EXPECT_EQ(on_arc.i3, 0);
    EXPECT_EQ(std::min(on_arc.i1, on_arc.i2), 2);
    EXPECT_EQ(std::max(on_arc.i1, on_arc.i2), 3);
    const Located inside = trfind(3, 1.0, 0.1, m.x, m.y, m.iadj, m.iend);
    EXPECT_NE(inside.i3, 0);
    EXPECT_GT(cross(m, inside.i1, inside.i2, inside.i3), 0.0);
    // A point at the start node itself is still located.
    const Located at_node = trfind(4, 1.0, 1.0, m.x, m.y, m.iadj, m.iend);
    EXPECT_NE(at_node.i1, 0);
}

// An interrupt stops the build with status 0: the callers test the flag themselves.
TEST(Triangulation, InterruptReturnsZeroEarly) {
    ctrlc.ctrlc_called = 1;
    const Mesh m = triangulate({0, 1, 2, 3}, {0, 0, 0, 0});
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(m.ier, 0);
}

}  // namespace
