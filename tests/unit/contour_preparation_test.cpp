// The preparation of scattered points for the follower at scale: the triangle and border
// lists of point sets of every kind (random, lattices with their ties, clusters, rings) stay
// exactly what they were, the closest points found beside the triangulation are the table
// idcldp makes alone, with its messages after the triangulation's, and the derivatives
// spread over the threads are those of one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "contour/contour_triangles.h"
#include "contour/triangle_follower.h"
#include "store_test_support.h"

namespace {

using store_test::output_of;

struct Points {
    std::vector<double> x, y;
};

// The families: n pseudo-random points; a lattice of side k (every distance tied many
// times, four points on every circle through a cell); the lattice read row by row with a
// small jitter across the rows; tight clusters; concentric rings of equally spaced points.
Points family(int kind, int n) {
    Points p;
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(kind);
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    const int side = static_cast<int>(std::sqrt(n));
    for (int i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        switch (kind) {
        case 0:
            x = next();
            y = next();
            break;
        case 1:
            x = i % side;
            y = i / side;
            break;
        case 2:
            x = i % side;
            y = i / side + 0.001 * std::sin(i * 75.2111);
            break;
        case 3: {
            const int c = i % 5;
            x = c * 10.0 + 0.01 * next();
            y = (c * 7 % 5) * 10.0 + 0.01 * next();
            break;
        }
        default: {
            const int ring = i / 64 + 1;
            const double a = (i % 64) * (2.0 * 3.141592653589793 / 64.0);
            x = ring * std::cos(a);
            y = ring * std::sin(a);
            break;
        }
        }
        p.x.push_back(x);
        p.y.push_back(y);
    }
    return p;
}

std::uint64_t fnv(std::uint64_t h, std::int64_t v) {
    for (int b = 0; b < 8; ++b) {
        h ^= static_cast<std::uint64_t>(v >> (8 * b)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

// nt, nl and a hash of the triangle and border lists.
struct Lists {
    std::int32_t nt = 0, nl = 0;
    std::uint64_t hash = 14695981039346656037ull;
};

Lists triangulate(const Points& p) {
    const auto n = p.x.size();
    std::vector<std::int32_t> ipt(6 * n), ipl(6 * n), iwl(18 * n), iwp(n);
    std::vector<double> wk(n);
    Lists l;
    (void)output_of([&] {
        idtang(static_cast<int>(n), p.x.data(), p.y.data(), l.nt, ipt, l.nl, TangWork{ipl, iwl, iwp, wk});
    });
    for (std::int64_t k = 0; k < 3 * std::int64_t{l.nt}; ++k) l.hash = fnv(l.hash, ipt[static_cast<std::size_t>(k)]);
    for (std::int64_t k = 0; k < 3 * std::int64_t{l.nl}; ++k) l.hash = fnv(l.hash, ipl[static_cast<std::size_t>(k)]);
    return l;
}

TEST(ContourPreparation, TriangleListsStayAsTheyWere) {
    struct Case {
        int kind, n;
        std::int32_t nt, nl;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 5000, 9979, 19, 5718964827847098288u},  {1, 3600, 6962, 236, 676244792317974751u},
        {2, 3600, 7045, 153, 5582099366513431940u}, {3, 2000, 3976, 22, 16607880200604087155u},
        {4, 1920, 3774, 64, 2727407291296306996u},
    };
    for (const Case& c : cases) {
        const Lists l = triangulate(family(c.kind, c.n));
        EXPECT_EQ(l.nt, c.nt) << c.kind;
        EXPECT_EQ(l.nl, c.nl) << c.kind;
        EXPECT_EQ(l.hash, c.hash) << c.kind;
    }
}

// What tricp prepares for many points, at a level no point reaches (nothing is drawn): the
// closest points, found beside the triangulation, are idcldp's table, and the derivatives
// are what they were.
TEST(ContourPreparation, ClosestPointsAndDerivativesOfManyPoints) {
    struct Case {
        int kind, n;
        std::uint64_t derivatives;
    };
    const Case cases[] = {{0, 6000, 10983522768535601362u}, {2, 4900, 17270966676357652592u},
                          {3, 5000, 1907333143522549399u}};
    for (const Case& c : cases) {
        const Points p = family(c.kind, c.n);
        const auto n = static_cast<std::size_t>(c.n);
        std::vector<double> z;
        for (std::size_t i = 0; i < n; ++i) z.push_back(std::sin(3.0 * p.x[i]) * std::cos(2.0 * p.y[i]));
        std::vector<double> wk(5 * n);
        std::vector<std::int32_t> iwk(31 * n);
        ASSERT_EQ(tricp(p.x.data(), p.y.data(), z.data(), c.n, 1e30, 1e30, wk, iwk, 0), 0);
        const auto nt = static_cast<std::size_t>(iwk[0]);
        ASSERT_GT(nt, 0u);
        const std::vector<std::int32_t> beside(iwk.begin() + static_cast<std::ptrdiff_t>(3 * nt + 1),
                                               iwk.begin() + static_cast<std::ptrdiff_t>(3 * nt + 1 + 5 * n));
        std::vector<std::int32_t> alone(5 * n);
        idcldp(c.n, p.x.data(), p.y.data(), contour_ncp, alone);
        EXPECT_EQ(beside, alone) << c.kind;
        std::uint64_t h = 14695981039346656037ull;
        for (const double d : wk) {
            std::int64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            h = fnv(h, bits);
        }
        EXPECT_EQ(h, c.derivatives) << c.kind;
    }
}

// Points both steps refuse (all on one line; or a point given twice, which leaves its twin
// no line to measure from): the messages are those of the two steps one after the other.
TEST(ContourPreparation, MessagesOfManyPointsComeInTurn) {
    for (const bool collinear : {true, false}) {
        const int n = 5000;
        Points p = family(0, n);
        for (int i = 0; i < n; ++i) {
            if (collinear) p.x[static_cast<std::size_t>(i)] = i, p.y[static_cast<std::size_t>(i)] = 2.0 * i;
        }
        if (!collinear) p.x.back() = p.x.front(), p.y.back() = p.y.front();
        const auto size = static_cast<std::size_t>(n);
        std::vector<double> wk(5 * size), z(size, 1.0);
        std::vector<std::int32_t> iwk(31 * size);
        // The closest points come beside the triangulation.
        const std::string together = output_of([&] {
            EXPECT_EQ(tricp(p.x.data(), p.y.data(), z.data(), n, 0.5, 0.5, wk, iwk, 0), 0);
        });
        const std::string in_turn = output_of([&] {
            std::vector<std::int32_t> ipt(6 * size), ipl(6 * size), iwl(18 * size), iwp(size), ipc(5 * size);
            std::vector<double> keys(size);
            std::int32_t nt = 0, nl = 0;
            idtang(n, p.x.data(), p.y.data(), nt, ipt, nl, TangWork{ipl, iwl, iwp, keys});
            idcldp(n, p.x.data(), p.y.data(), contour_ncp, ipc);
        });
        EXPECT_EQ(together, in_turn);
        const auto tang = together.find("occured in routine IDTANG");
        const auto cldp = together.find("all data points collinear: routine IDCLDP");
        EXPECT_NE(cldp, std::string::npos) << together;
        EXPECT_LT(tang, cldp) << together;
    }
}

}  // namespace
