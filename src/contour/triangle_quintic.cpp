// The quintic on one triangle (see triangle_quintic.h).
#include "contour/triangle_quintic.h"

#include <cmath>

#include "platform/interrupt.h"

namespace {

// Builds the surface over one triangle and finds where it, or an edge curve, takes a wanted value.
// trp001 turns the vertex data in trpcot into the edge polynomials of trpcop, and trp002 adds the
// mixed coefficients, so they run in that order for each triangle. tricpf then evaluates whatever
// trpcof selects, and tricpz searches that same function for a zero. The records are per thread,
// so a triangle must be built and evaluated on the same thread.
bool interrupted() { return ctrlc.ctrlc_called != 0; }

// The edges: first vertex, second vertex and direction index (1-based).
struct EdgeFrame {
    int a, b, d;
};
// Each direction index matches the way its edge runs from a to b: the first edge goes from vertex
// 3 to vertex 2, along v. The derivatives taken from zt and ztt would otherwise have the wrong
// sign or length.
constexpr EdgeFrame edges[3] = {{3, 2, 2}, {3, 1, 1}, {1, 2, 3}};

// Limit of the zero search: far beyond what a bracket of doubles needs.
constexpr int zero_steps = 400;

}  // namespace

void trp001(std::int32_t it0, const std::int32_t* ipt, const double* pdd) {
    Trpcot& t = trpcot;
    double d[3][5];
    for (int k = 0; k < 3; ++k) {
        const std::int64_t point = ipt[3 * (std::int64_t{it0} - 1) + k];
        for (int m = 0; m < 5; ++m) d[k][m] = pdd[5 * (point - 1) + m];
    }
    if (interrupted()) return;
    // The caller must have filled z, dx, dy and the squares dx2 and dy2. dlt, the determinant of
    // the two sides, must not be zero, since the inverse frame divides by it.
    const double ad = t.dx[1] * t.dy[0];
    const double bc = t.dx[0] * t.dy[1];
    const double dlt = ad - bc;
    t.ap = t.dy[0] / dlt;
    t.bp = -t.dx[0] / dlt;
    t.cp = -t.dy[1] / dlt;
    t.dp = t.dx[1] / dlt;
    for (int k = 0; k < 3; ++k) {
        const double zx = d[k][0], zy = d[k][1], zxx = d[k][2], zxy = d[k][3], zyy = d[k][4];
        t.zt[0][k] = t.dx[1] * zx + t.dy[1] * zy;
        t.zt[1][k] = t.dx[0] * zx + t.dy[0] * zy;
        t.ztt[0][k] = t.dx2[1] * zxx + 2.0 * t.dx[1] * t.dy[1] * zxy + t.dy2[1] * zyy;
        t.ztt[1][k] = t.dx2[0] * zxx + 2.0 * t.dx[0] * t.dy[0] * zxy + t.dy2[0] * zyy;
        t.zuv[k] = t.dx[0] * t.dx[1] * zxx + (ad + bc) * zxy + t.dy[0] * t.dy[1] * zyy;
        // Side 3 joins vertices 1 and 2, so its direction is not needed at vertex 3.
        if (k < 2) {
            t.zt[2][k] = t.dx[2] * zx + t.dy[2] * zy;
            t.ztt[2][k] = t.dx2[2] * zxx + 2.0 * t.dx[2] * t.dy[2] * zxy + t.dy2[2] * zyy;
        }
    }
    if (interrupted()) return;
    Trpcop& c = trpcop;
    for (int j = 0; j < 3; ++j) {
        const int a = edges[j].a - 1, b = edges[j].b - 1, dd = edges[j].d - 1;
        auto& p = c.p[static_cast<std::size_t>(j)];
        p[0] = t.z[a];
        p[1] = t.zt[dd][a];
        p[2] = t.ztt[dd][a] / 2.0;
        // The first three coefficients already match vertex a. h1, h2 and h3 are what the cubic
        // and higher terms must still add at t = 1 to the value, slope and second derivative.
        // Rising from 0 to 1 with flat ends gives h1 = 1, h2 = h3 = 0 and the coefficients 10,
        // -15, 6.
        const double h1 = t.z[b] - p[0] - p[1] - p[2];
        const double h2 = t.zt[dd][b] - p[1] - t.ztt[dd][a];
        const double h3 = t.ztt[dd][b] - t.ztt[dd][a];
        p[3] = 10.0 * h1 - 4.0 * h2 + h3 / 2.0;
        p[4] = -15.0 * h1 + 7.0 * h2 - h3;
        p[5] = 6.0 * h1 - 3.0 * h2 + h3 / 2.0;
        auto& q = c.q[static_cast<std::size_t>(j)];
        auto& r = c.r[static_cast<std::size_t>(j)];
        auto& s = c.s[static_cast<std::size_t>(j)];
        auto& tt = c.t[static_cast<std::size_t>(j)];
        for (int k = 0; k < 5; ++k) q[k] = (k + 1) * p[k + 1];
        for (int k = 0; k < 4; ++k) r[k] = (k + 1) * q[k + 1];
        for (int k = 0; k < 3; ++k) s[k] = (k + 1) * r[k + 1];
        for (int k = 0; k < 2; ++k) tt[k] = (k + 1) * s[k + 1];
    }
}

void trp002() {
    const Trpcot& t = trpcot;
    Trpcop& c = trpcop;
    const double l1 = t.sl2[0], l2 = t.sl2[1], l3 = t.sl2[2];
    const double p51 = c.p[0][5], p52 = c.p[1][5];
    // Chosen so that the slope across side 1 has no fourth-power term in v. It is then a cubic,
    // fixed by the data at the side's two ends, which lets neighbouring triangles join smoothly.
    // With a right angle at vertex 3, l3 = l1 + l2 and the factor is 0. p41 does the same for side
    // 2.
    c.p14 = (2.5 * (l2 - l3) / l1 + 2.5) * p51;
    c.p41 = (2.5 * (l1 - l3) / l2 + 2.5) * p52;
    c.p11 = t.zuv[2];
    // At vertex 1 (u = 1, v = 0), h1 is p21 + p31 and h2 is 2 p21 + 3 p31, which the next two
    // lines solve. Vertex 2 gives p12 and p13 the same way.
    double h1 = t.zt[1][0] - c.p[0][1] - c.p11 - c.p41;
    double h2 = t.zuv[0] - c.p11 - 4.0 * c.p41;
    c.p21 = 3.0 * h1 - h2;
    c.p31 = -2.0 * h1 + h2;
    h1 = t.zt[0][1] - c.p[1][1] - c.p11 - c.p14;
    h2 = t.zuv[1] - c.p11 - 4.0 * c.p14;
    c.p12 = 3.0 * h1 - h2;
    c.p13 = -2.0 * h1 + h2;
    h1 = t.ztt[1][0] / 2.0 - c.p[0][2] - c.p12;
    h2 = t.ztt[0][1] / 2.0 - c.p[1][2] - c.p21;
    // The second derivatives leave two equations, p22 + p32 = h1 and p22 + p23 = h2, for three
    // unknowns. The third is that the slope across side 3 is also a cubic; solved for p22, it
    // gives the weights g1 and g2 and the constant g3.
    const double e1 = 2.5 * (l2 - l1) / l3 + 2.5;
    const double g1 = 3.0 - e1;
    const double g2 = e1 - 2.0;
    const double g3 = e1 * (p51 - p52 + c.p41 - c.p14) + c.p14 - 4.0 * c.p41 + 5.0 * p52;
    c.p22 = g1 * h1 + g2 * h2 + g3;
    c.p32 = h1 - c.p22;
    c.p23 = h2 - c.p22;
}

double tricpf(double t) {
    const Trpcof& f = trpcof;
    const Trpcop& c = trpcop;
    const auto e = static_cast<std::size_t>(f.kse >= 1 && f.kse <= 3 ? f.kse - 1 : 0);
    switch (f.kk) {
    case 2: {
        const auto& s = c.s[e];
        return s[0] + t * (s[1] + t * s[2]);
    }
    case 3: {
        const auto& r = c.r[e];
        return r[0] + t * (r[1] + t * (r[2] + t * r[3]));
    }
    case 4: {
        const auto& q = c.q[e];
        return q[0] + t * (q[1] + t * (q[2] + t * (q[3] + t * q[4])));
    }
    case 5: {
        const auto& p = c.p[e];
        return p[0] + t * (p[1] + t * (p[2] + t * (p[3] + t * (p[4] + t * p[5])))) - f.cl;
    }
    case 6: {
        const Trpcot& g = trpcot;
        const double x = f.xx4f + f.cor * t;
        const double y = f.yy4f + f.sir * t;
        const double u = g.ap * x + g.bp * y;
        const double v = g.cp * x + g.dp * y;
        const auto& e1 = c.p[0];
        const auto& e2 = c.p[1];
        // Horner's scheme in u, each coefficient being a polynomial in v. The edge quintics supply
        // the pure powers, so the surface on the two axes equals the edge curves.
        const double h0 = e1[0] + v * (e1[1] + v * (e1[2] + v * (e1[3] + v * (e1[4] + v * e1[5]))));
        const double h1 = e2[1] + v * (c.p11 + v * (c.p12 + v * (c.p13 + v * c.p14)));
        const double h2 = e2[2] + v * (c.p21 + v * (c.p22 + v * c.p23));
        const double h3 = e2[3] + v * (c.p31 + v * c.p32);
        const double h4 = e2[4] + v * c.p41;
        return h0 + u * (h1 + u * (h2 + u * (h3 + u * (h4 + u * e2[5])))) - f.cl;
    }
    default: {
        const auto& tt = c.t[e];
        return tt[0] + tt[1] * t;
    }
    }
}

double tricpz(double ta, double tb, double f1, double f2, double er) {
    // b and c bracket the zero; s is the end with the smaller value, from which the secant step
    // starts. trpcof must stay as it was when f1 and f2 were computed.
    double b = tb, fb = f2;
    double c = ta, fc = f1;
    double s = ta, fs = f1;
    double width = std::fabs(b - c);
    for (int step = 0;; ++step) {
        const double h = (b + c) / 2.0;
        if (std::fabs(h - b) <= er || step == zero_steps) return h;
        double y = 0.0, fy = 0.0, g = 0.0, fg = 0.0;
        if (std::fabs(fb) <= std::fabs(fc)) {
            y = s;
            fy = fs;
            g = c;
            fg = fc;
            s = b;
            fs = fb;
        } else {
            y = b;
            fy = fb;
            g = b;
            fg = fb;
            s = c;
            fs = fc;
        }
        // Equal values would make the secant divide by zero, so the step halves the bracket.
        if (fy == fs) {
            b = h;
        } else {
            double e = (s * fy - y * fs) / (fy - fs);
            if (std::fabs(e - s) <= er) e = g - s >= 0.0 ? s + std::fabs(er) : s - std::fabs(er);
            // The secant point counts only between s and the midpoint. On 0 to 1 with values -1
            // and 3 it is 0.25, which is kept.
            b = (s - e) * (e - h) < 0.0 ? h : e;
        }
        fb = tricpf(b);
        // g and s lie on opposite sides of the zero, so the one whose sign differs from the new
        // value becomes the other end.
        if (fg * fb < 0.0) {
            c = g;
            fc = fg;
        } else {
            c = s;
            fc = fs;
        }
        // A bracket that no longer shrinks (a tolerance below the spacing of the numbers, or
        // values that are not finite) ends the search at its midpoint.
        const double w = std::fabs(b - c);
        if (!std::isfinite(b) || !std::isfinite(c)) return std::isfinite(h) ? h : (ta + tb) / 2.0;
        if (!(w < width)) return (b + c) / 2.0;
        width = w;
    }
}
