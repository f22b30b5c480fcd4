// The bivariate quintic on one triangle of the contour follower: built from the value and
// the first and second derivatives at the three vertices, written in the triangle's affine
// coordinates (u, v) with vertex 1 = (1, 0), vertex 2 = (0, 1), vertex 3 = (0, 0). Each
// edge carries a quintic of its own parameter that depends only on its two vertices, so
// neighbouring triangles agree on their shared edge. Three records describe the current
// triangle; the follower fills the vertex and side fields and the selector. Each thread has
// its own, so that the worker threads follow triangles side by side.
#pragma once

#include <array>
#include <cstdint>

// The triangle: vertex coordinates, values (minus their mean), sides and the directional
// derivatives at the vertices. Index k - 1 for vertex or side k; zt[i - 1][k - 1] is the
// derivative along direction i (1: side 2, the u axis; 2: side 1, the v axis; 3: side 3) at
// vertex k.
struct Trpcot {
    std::array<double, 3> x{}, y{}, z{};
    std::array<double, 3> dx{}, dy{}, dx2{}, dy2{}, sl2{}, sl{};
    std::array<std::array<double, 3>, 3> zt{}, ztt{};
    std::array<double, 3> zuv{};
    double ap = 0.0, bp = 0.0, cp = 0.0, dp = 0.0;  // u = ap x + bp y, v = cp x + dp y
};
constinit inline thread_local Trpcot trpcot;

// The coefficients: per edge (index j - 1) the quintic p and its derivatives q, r, s, t;
// the interior coefficients p_ij of u^i v^j.
struct Trpcop {
    std::array<std::array<double, 6>, 3> p{};
    std::array<std::array<double, 5>, 3> q{};
    std::array<std::array<double, 4>, 3> r{};
    std::array<std::array<double, 3>, 3> s{};
    std::array<std::array<double, 2>, 3> t{};
    double p11 = 0.0, p12 = 0.0, p13 = 0.0, p14 = 0.0, p21 = 0.0, p22 = 0.0, p23 = 0.0, p31 = 0.0, p32 = 0.0,
           p41 = 0.0;
};
constinit inline thread_local Trpcop trpcop;

// What tricpf evaluates: kk 1 to 4 the fourth to first derivative of edge kse's quintic, 5
// that quintic minus cl, 6 the surface minus cl at (xx4f + cor t, yy4f + sir t) relative to
// vertex 3.
struct Trpcof {
    int kk = 1;
    int kse = 1;
    double xx4f = 0.0, yy4f = 0.0;
    double sir = 0.0, cor = 0.0;
    double cl = 0.0;
};
constinit inline thread_local Trpcof trpcof;

// Directional derivatives, inverse frame and edge polynomials of triangle it0 (1-based) of
// the list ipt (three point numbers each), from the derivatives pdd (five per point: zx, zy,
// zxx, zxy, zyy). Returns early when interrupted.
void trp001(std::int32_t it0, const std::int32_t* ipt, const double* pdd);
// The interior coefficients (after trp001).
void trp002();
// The function the selector names, at t.
[[nodiscard]] double tricpf(double t);
// A zero of the selected function between ta and tb (f1 = f(ta), f2 = f(tb), f1 f2 <= 0),
// to within er: the midpoint of the last bracket. Ends also when the bracket stops
// shrinking or the values are not finite.
[[nodiscard]] double tricpz(double ta, double tb, double f1, double f2, double er);
