// The closest points of scattered points against the plain search that reads every other
// point for every point, in number order: identical tables, slot order included, on random
// sets with repeated x values, exact duplicates, collinear runs, lattices, clusters, polar
// rings, and lattices numbered as a scan reads them (jittered rows, holes, rows out of order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "contour/contour_triangles.h"
#include "store_test_support.h"

namespace {

bool off_line(double dx1, double dy1, double dx3, double dy3) {
    const double l1 = dx1 * dx1 + dy1 * dy1;
    const double l3 = dx3 * dx3 + dy3 * dy3;
    if (!(l1 > 0.0) || !(l3 > 0.0)) return false;
    const double cross = dy3 * dx1 - dx3 * dy1;
    return cross * cross / (l1 * l3) > static_cast<double>(0.06698f);
}

double dsqf(double x1, double y1, double x2, double y2) { return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1); }

// The reference: for every point, the first ncp other points, then every further one in
// number order replacing the farthest (the first of equal ones) when nearer; a nearly
// collinear set gives its farthest up for the nearest point off the line.
std::vector<std::int32_t> reading_every_point(int ndp, const std::vector<double>& x, const std::vector<double>& y,
                                              int ncp) {
    std::vector<std::int32_t> ipc(static_cast<std::size_t>(ncp) * ndp, -1);
    if (ncp >= ndp) {
        ipc[0] = 0;
        return ipc;
    }
    for (int ip1 = 1; ip1 <= ndp; ++ip1) {
        const double x1 = x[ip1 - 1], y1 = y[ip1 - 1];
        std::int32_t ipc0[25];
        double dsq0[25];
        int j1 = 0, jmx = 0;
        double dsqmx = -1.0;
        int ip2 = 1;
        for (; ip2 <= ndp && j1 < ncp; ++ip2) {
            if (ip2 == ip1) continue;
            dsq0[j1] = dsqf(x1, y1, x[ip2 - 1], y[ip2 - 1]);
            ipc0[j1] = ip2;
            if (dsq0[j1] > dsqmx) {
                dsqmx = dsq0[j1];
                jmx = j1;
            }
            ++j1;
        }
        for (; ip2 <= ndp; ++ip2) {
            if (ip2 == ip1) continue;
            const double d = dsqf(x1, y1, x[ip2 - 1], y[ip2 - 1]);
            if (d >= dsqmx) continue;
            dsq0[jmx] = d;
            ipc0[jmx] = ip2;
            dsqmx = -1.0;
            for (int j = 0; j < ncp; ++j) {
                if (dsq0[j] > dsqmx) {
                    dsqmx = dsq0[j];
                    jmx = j;
                }
            }
        }
        const double dx12 = x[ipc0[0] - 1] - x1, dy12 = y[ipc0[0] - 1] - y1;
        bool accepted = false;
        for (int j = 1; j < ncp && !accepted; ++j)
            accepted = off_line(dx12, dy12, x[ipc0[j] - 1] - x1, y[ipc0[j] - 1] - y1);
        if (!accepted) {
            int ip3mn = 0;
            double dsqmn = 0.0;
            for (int ip3 = 1; ip3 <= ndp; ++ip3) {
                if (ip3 == ip1 || std::find(ipc0, ipc0 + ncp, ip3) != ipc0 + ncp) continue;
                const double d = dsqf(x1, y1, x[ip3 - 1], y[ip3 - 1]);
                if (ip3mn != 0 && d >= dsqmn) continue;
                if (!off_line(dx12, dy12, x[ip3 - 1] - x1, y[ip3 - 1] - y1)) continue;
                dsqmn = d;
                ip3mn = ip3;
            }
            if (ip3mn == 0) {
                ipc[0] = 0;
                return ipc;
            }
            ipc0[jmx] = ip3mn;
        }
        std::copy_n(ipc0, ncp, ipc.begin() + static_cast<std::ptrdiff_t>(ncp) * (ip1 - 1));
    }
    return ipc;
}

struct PointSet {
    std::vector<double> x, y;
    void add(double a, double b) {
        x.push_back(a);
        y.push_back(b);
    }
};

// Point set number k of n points; the kinds take turns.
PointSet make_set(int k, int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto below = [&](int m) { return static_cast<int>(rng() % static_cast<unsigned>(m)); };
    PointSet s;
    switch (k % 9) {
    case 0:  // uniform, sometimes over a long thin strip
    {
        const double height = (k / 9) % 3 == 0 ? 1e-3 : 1.0;
        for (int i = 0; i < n; ++i) s.add(unit(rng), height * unit(rng));
        break;
    }
    case 1:  // few x values, and some points repeated exactly
    {
        const int columns = 2 + below(20);
        for (int i = 0; i < n; ++i) {
            if (i > 0 && below(10) == 0) {
                const int j = below(i);
                s.add(s.x[j], s.y[j]);
            } else {
                s.add(below(columns) * 0.5, unit(rng));
            }
        }
        break;
    }
    case 2:  // collinear runs at regular steps, between random points
        while (static_cast<int>(s.x.size()) < n) {
            if (below(4) == 0) {
                s.add(unit(rng), unit(rng));
                continue;
            }
            const double x0 = unit(rng), y0 = unit(rng), dx = (unit(rng) - 0.5) / 20, dy = (unit(rng) - 0.5) / 20;
            for (int m = 0, run = 3 + below(30); m < run && static_cast<int>(s.x.size()) < n; ++m)
                s.add(x0 + m * dx, y0 + m * dy);
        }
        break;
    case 3:  // a lattice, by rows, by columns or shuffled, with its ties of distance
    {
        const int w = std::max(1, static_cast<int>(std::sqrt(n)) + below(5) - 2);
        const double step = below(2) == 0 ? 1.0 : 0.25;
        for (int i = 0; i < n; ++i) {
            const int a = i % w, b = i / w;
            if ((k / 9) % 2 == 0)
                s.add(a * step, b * step);
            else
                s.add(b * step, a * step);
        }
        if (below(3) == 0) {
            for (int i = n - 1; i > 0; --i) {
                const int j = below(i + 1);
                std::swap(s.x[i], s.x[j]);
                std::swap(s.y[i], s.y[j]);
            }
        }
        break;
    }
    case 5:  // a tight cluster among points spread a thousand times wider
        for (int i = 0; i < n; ++i) {
            const double spread = below(10) == 0 ? 1000.0 : 1.0;
            s.add(spread * unit(rng), spread * unit(rng));
        }
        break;
    case 6:  // a lattice read row by row (or column by column) with a jitter across the rows
    {
        const int w = 2 + below(120);
        const double jitter = below(4) == 0 ? 0.0 : 0.001 * (1 + below(300));
        for (int i = 1; i <= n; ++i) {
            const double along = i % w, across = i / w + jitter * std::sin(i * 75.2111);
            if ((k / 9) % 2 == 0)
                s.add(along, across);
            else
                s.add(across, along);
        }
        break;
    }
    case 7:  // the same without jitter, in serpentine order, some sites left out: many ties
    {
        const int w = 3 + below(60);
        for (int i = 0; static_cast<int>(s.x.size()) < n; ++i) {
            if (below(5) == 0) continue;
            const int row = i / w, a = i % w;
            s.add(row % 2 == 0 ? a : w - 1 - a, row);
        }
        break;
    }
    case 8:  // whole rows in random order, a few of them repeated: runs near each other in turn
    {
        const int w = 4 + below(80);
        const int rows = (n + w - 1) / w;
        const double h = below(2) == 0 ? 1.0 : 0.5;
        for (int r = 0; static_cast<int>(s.x.size()) < n; ++r) {
            const int row = below(3) == 0 && r > 0 ? below(r) : below(rows);
            for (int a = 0; a < w && static_cast<int>(s.x.size()) < n; ++a) s.add(a, row * h);
        }
        break;
    }
    default:  // polar rings: points at equal angles on circles, and the centre
    {
        const int around = 4 + below(40);
        s.add(0.0, 0.0);
        for (int i = 1; i < n; ++i) {
            const double r = 1.0 + (i - 1) / around;
            const double t = 2.0 * M_PI * ((i - 1) % around) / around;
            s.add(r * std::cos(t), r * std::sin(t));
        }
        break;
    }
    }
    return s;
}

TEST(ContourClosestPoints, GridSearchGivesTheTablesOfReadingEveryPoint) {
    std::mt19937 rng(20261214);
    for (int k = 0; k < 1500; ++k) {
        const int n = 4 + static_cast<int>(rng() % 1997);
        const PointSet s = make_set(k, n, rng);
        const std::vector<std::int32_t> expected = reading_every_point(n, s.x, s.y, contour_ncp);
        std::vector<std::int32_t> ipc(expected.size(), -1);
        (void)store_test::output_of([&] { idcldp(n, s.x.data(), s.y.data(), contour_ncp, ipc); });
        // A search that finds every point on one line fails, and its table is not used.
        if (expected[0] == 0) {
            ASSERT_EQ(ipc[0], 0) << "set " << k << " (kind " << k % 9 << ") of " << n << " points";
            continue;
        }
        ASSERT_EQ(ipc, expected) << "set " << k << " (kind " << k % 9 << ") of " << n << " points";
    }
}

}  // namespace
