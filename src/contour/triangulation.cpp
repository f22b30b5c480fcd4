// Delaunay triangulation of scattered points (see triangulation.h).
#include "contour/triangulation.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "contour/scattered_layout.h"
#include "platform/interrupt.h"
#include "platform/int_conv.h"

namespace {

bool stopped() { return ctrlc.ctrlc_called != 0; }

// P on or left of the directed line A->B; no tolerance, a point on the line counts as left.
bool left(double xa, double ya, double xb, double yb, double xp, double yp) {
    return (xb - xa) * (yp - ya) >= (xp - xa) * (yb - ya);
}

// p = u * v kept its size: neither overflowed nor fell below the normal range.
bool in_range(double p, double u, double v) {
    if (p == 0.0) return u == 0.0 || v == 0.0;
    return std::isnormal(p);
}

struct Mesh {
    std::span<const double> x, y;
    std::span<const int> iadj, iend;

    int first(int k) const { return at1(iadj, list_start(iend, k)); }
    int last(int k) const { return at1(iadj, at1(iend, k)); }
    int last_nonzero(int k) const {
        const int e = at1(iend, k);
        return at1(iadj, e) == 0 ? at1(iadj, e - 1) : at1(iadj, e);
    }
    bool left_of(int a, int b, double px, double py) const {
        return left(at1(x, a), at1(y, a), at1(x, b), at1(y, b), px, py);
    }
    // No walk through a sound mesh takes more steps than this. More means that the side
    // tests have contradicted one another (points all but on one line, where the rounding
    // of a cross product decides) and the walk goes round in a circle.
    int step_limit() const { return saturated_narrow<int>(4 * iend.size() + 8); }
};

// Ends of the boundary run seen from P: right end from first-neighbour links, left end from
// last-nonzero links.
// Either gives 0 when it goes round in a circle.
int right_end(const Mesh& m, int s, double px, double py) {
    for (int steps = m.step_limit(); !m.left_of(s, m.first(s), px, py); s = m.first(s))
        if (--steps < 0) return 0;
    return s;
}
int left_end(const Mesh& m, int s, double px, double py) {
    for (int steps = m.step_limit(); !m.left_of(m.last_nonzero(s), s, px, py); s = m.last_nonzero(s))
        if (--steps < 0) return 0;
    return s;
}
// The boundary arc seen from P between the two ends, or nothing when either end was lost.
Located outside(int right, int left) {
    if (right == 0 || left == 0) return {};
    return {right, left, 0};
}

// The containing triangle n1, n2, n3; a point on a boundary arc counts as outside it.
Located contained(const Mesh& m, int n1, int n2, int n3, double px, double py) {
    if (m.last(n1) == 0) {
        if (n3 == m.last_nonzero(n1) && m.left_of(n1, n3, px, py)) return {n1, n3, 0};
        if (n2 == m.first(n1) && m.left_of(n2, n1, px, py)) return {n2, n1, 0};
    }
    return {n1, n2, n3};
}

// Walks from the cone n1, n2 at n0 across arcs towards P.
Located walk(const Mesh& m, int n0, int n1, int n2, double px, double py) {
    int n3 = n0;
    for (int steps = m.step_limit(); steps >= 0; --steps) {
        if (m.left_of(n1, n2, px, py)) return contained(m, n1, n2, n3, px, py);
        // n4: the neighbour following n1 in n2's list.
        const int e = at1(m.iend, n2);
        int n4 = 0;
        if (at1(m.iadj, e) == n1) {
            n4 = m.first(n2);
        } else {
            const int p = index(n2, n1, m.iadj, m.iend);
            n4 = at1(m.iadj, p + 1);
            if (n4 == 0) return outside(right_end(m, n2, px, py), left_end(m, n1, px, py));
        }
        if (m.left_of(n0, n4, px, py)) {
            n3 = n1;
            n1 = n4;
        } else {
            n3 = n2;
            n2 = n4;
        }
    }
    return {};
}

// Places value v before position pos_ins (in node node_ins's list) and removes the entry at
// pos_del (in node_del's list), moving only the entries between the two.
void move_entry(std::span<int> iadj, std::span<int> iend, int node_del, int pos_del, int node_ins,
                int pos_ins, int v) {
    if (pos_ins <= pos_del) {
        shiftd(pos_ins, pos_del - 1, 1, iadj);
        at1(iadj, pos_ins) = v;
        for (int k = node_ins; k < node_del; ++k) ++at1(iend, k);
    } else {
        shiftd(pos_del + 1, pos_ins - 1, -1, iadj);
        at1(iadj, pos_ins - 1) = v;
        for (int k = node_del; k < node_ins; ++k) --at1(iend, k);
    }
}

// Writes the first lists: the chain c1..cm (in iend(1..m)) and node m+1 to its right.
void write_fan(int m, std::span<int> iadj, std::span<int> iend) {
    const int c1 = at1(iend, 1);
    const int cm = at1(iend, m);
    const int kk = m + 1;
    auto start = [&](int node) { return 4 * (node - 1) - (c1 < node ? 1 : 0) - (cm < node ? 1 : 0) + 1; };
    for (int i = 1; i <= m; ++i) {
        if (stopped()) return;
        const int c = at1(iend, i);
        int p = start(c);
        if (i > 1) at1(iadj, p++) = at1(iend, i - 1);
        at1(iadj, p++) = kk;
        if (i < m) at1(iadj, p++) = at1(iend, i + 1);
        at1(iadj, p) = 0;
    }
    int p = 4 * m - 1;
    for (int i = m; i >= 1; --i) {
        if (stopped()) return;
        at1(iadj, p++) = at1(iend, i);
    }
    at1(iadj, p) = 0;
    for (int node = 1; node <= m; ++node) at1(iend, node) = 4 * node - (c1 <= node ? 1 : 0) - (cm <= node ? 1 : 0);
    at1(iend, kk) = p;
}

}  // namespace

int index(int nvertx, int nabor, std::span<const int> iadj, std::span<const int> iend) {
    int p = at1(iend, nvertx);
    while (at1(iadj, p) != nabor) {
        --p;
        assert(p >= list_start(iend, nvertx));
    }
    return p;
}

void shiftd(int nfrst, int nlast, int kk, std::span<int> iarr) {
    if (kk == 0 || nfrst > nlast) return;
    if (kk > 0) {
        for (int i = nlast; i >= nfrst; --i) at1(iarr, i + kk) = at1(iarr, i);
    } else {
        for (int i = nfrst; i <= nlast; ++i) at1(iarr, i + kk) = at1(iarr, i);
    }
}

bool swptst(int in1, int in2, int io1, int io2, std::span<const double> x, std::span<const double> y) {
    const double dx11 = at1(x, io1) - at1(x, in1), dx12 = at1(x, io2) - at1(x, in1);
    const double dy11 = at1(y, io1) - at1(y, in1), dy12 = at1(y, io2) - at1(y, in1);
    const double dx22 = at1(x, io2) - at1(x, in2), dx21 = at1(x, io1) - at1(x, in2);
    const double dy22 = at1(y, io2) - at1(y, in2), dy21 = at1(y, io1) - at1(y, in2);
    const double cos1 = dx11 * dx12 + dy11 * dy12;
    const double cos2 = dx22 * dx21 + dy22 * dy21;
    if (cos1 >= 0.0 && cos2 >= 0.0) return false;
    if (cos1 < 0.0 && cos2 < 0.0) return true;
    const double sin1 = dx11 * dy12 - dx12 * dy11;
    const double sin2 = dx22 * dy21 - dx21 * dy22;
    const double a = sin1 * cos2;
    const double b = cos1 * sin2;
    if (in_range(a, sin1, cos2) && in_range(b, cos1, sin2)) return a + b < 0.0;
    // The products of four coordinate differences left the range of 8-byte reals (points
    // very close together or far apart): decided in the wider type, whose range they never
    // leave, since a decision made from zeros or infinities can swap an arc back and forth
    // and break the lists.
    const long double wide = static_cast<long double>(sin1) * cos2 + static_cast<long double>(cos1) * sin2;
    return wide < 0.0L;
}

void swap(int nin1, int nin2, int nout1, int nout2, std::span<int> iadj, std::span<int> iend) {
    // nout2 leaves nout1's list while nin2 enters nin1's before nout2; then nout1 leaves
    // nout2's list while nin1 enters nin2's before nout1.
    move_entry(iadj, iend, nout1, index(nout1, nout2, iadj, iend), nin1, index(nin1, nout2, iadj, iend), nin2);
    move_entry(iadj, iend, nout2, index(nout2, nout1, iadj, iend), nin2, index(nin2, nout1, iadj, iend), nin1);
}

Located trfind(int nst, double px, double py, std::span<const double> x, std::span<const double> y,
               std::span<const int> iadj, std::span<const int> iend) {
    const Mesh m{x, y, iadj, iend};
    int n0 = std::max(nst, 1);
    for (int steps = m.step_limit(); steps >= 0; --steps) {
        const int indf = list_start(iend, n0);
        int indl = at1(iend, n0);
        const int nf = at1(iadj, indf);
        int nl = at1(iadj, indl);
        int n1 = nf;
        int pos = indf;
        if (nl == 0) {
            --indl;
            nl = at1(iadj, indl);
            if (!m.left_of(n0, nf, px, py)) return outside(right_end(m, nf, px, py), left_end(m, n0, px, py));
            if (!m.left_of(nl, n0, px, py)) return outside(n0, left_end(m, nl, px, py));
        } else {
            while (!m.left_of(n0, n1, px, py)) {
                n1 = at1(iadj, ++pos);
                if (n1 == nl) return walk(m, n0, nl, nf, px, py);
            }
        }
        // P is on or left of n0->n1: the first following neighbour with P right of it closes
        // the cone.
        while (n1 != nl) {
            const int n2 = at1(iadj, ++pos);
            if (!m.left_of(n0, n2, px, py)) return walk(m, n0, n1, n2, px, py);
            n1 = n2;
        }
        if (!m.left_of(n0, nf, px, py)) return walk(m, n0, nl, nf, px, py);
        if (px == at1(x, n0) && py == at1(y, n0)) {
            n0 = nl;
            continue;
        }
        int next = 0;
        for (int p = indl; p >= indf; --p) {
            const int nb = at1(iadj, p);
            if (!m.left_of(nb, n0, px, py)) {
                next = nb;
                break;
            }
        }
        if (next == 0) return {};
        n0 = next;
    }
    return {};
}

void intadd(int kk, int i1, int i2, int i3, std::span<int> iadj, std::span<int> iend) {
    // Each vertex gets kk after the vertex that follows it in the triangle.
    std::array<std::array<int, 2>, 3> v{{{i1, i2}, {i2, i3}, {i3, i1}}};
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a[0] > b[0]; });
    const int end = at1(iend, kk - 1);
    const int pa = index(v[0][0], v[0][1], iadj, iend);
    const int pb = index(v[1][0], v[1][1], iadj, iend);
    const int pc = index(v[2][0], v[2][1], iadj, iend);
    shiftd(pa + 1, end, 3, iadj);
    at1(iadj, pa + 3) = kk;
    shiftd(pb + 1, pa, 2, iadj);
    at1(iadj, pb + 2) = kk;
    shiftd(pc + 1, pb, 1, iadj);
    at1(iadj, pc + 1) = kk;
    for (int k = v[2][0]; k < kk; ++k) at1(iend, k) += k >= v[0][0] ? 3 : k >= v[1][0] ? 2 : 1;
    at1(iadj, end + 4) = i1;
    at1(iadj, end + 5) = i2;
    at1(iadj, end + 6) = i3;
    at1(iend, kk) = end + 6;
}

void bdyadd(int kk, int i1, int i2, std::span<int> iadj, std::span<int> iend) {
    const int nr = i1;
    const int nlf = i2;
    const int end = at1(iend, kk - 1);
    // kk's list, and kk in place of the 0 of every boundary node strictly between.
    int p = end + 3;
    at1(iadj, p++) = nr;
    {
        const Mesh m{{}, {}, iadj, iend};
        int n = m.last_nonzero(nr);
        while (n != nlf) {
            at1(iadj, p++) = n;
            const int next = m.last_nonzero(n);
            at1(iadj, at1(iend, n)) = kk;
            n = next;
        }
    }
    at1(iadj, p++) = nlf;
    at1(iadj, p) = 0;
    // kk goes before nr's 0 and at the front of nlf's list.
    const int q_nr = at1(iend, nr);
    const int q_nlf = list_start(iend, nlf);
    const int q_lo = std::min(q_nr, q_nlf);
    const int q_hi = std::max(q_nr, q_nlf);
    shiftd(q_hi, end, 2, iadj);
    at1(iadj, q_hi + 1) = kk;
    shiftd(q_lo, q_hi - 1, 1, iadj);
    at1(iadj, q_lo) = kk;
    const int lo = std::min(nr, nlf);
    const int hi = std::max(nr, nlf);
    for (int k = lo; k < kk; ++k) at1(iend, k) += k >= hi ? 2 : 1;
    at1(iend, kk) = p;
}

int adnode(int kk, std::span<const double> x, std::span<const double> y, std::span<int> iadj,
           std::span<int> iend) {
    const Located at = trfind(kk - 1, at1(x, kk), at1(y, kk), x, y, iadj, iend);
    if (at.i1 == 0) return 1;
    if (at.i3 != 0) {
        intadd(kk, at.i1, at.i2, at.i3, iadj, iend);
    } else {
        bdyadd(kk, at.i1, at.i2, iadj, iend);
    }
    // Swap loop over the arcs opposite kk.
    const int kstart = list_start(iend, kk);
    const int f = at1(iadj, kstart);
    int io2 = f;
    int io1 = at1(iadj, kstart + 1);
    for (;;) {
        const int p = index(io2, io1, iadj, iend);
        const int in1 = p == list_start(iend, io2) ? at1(iadj, at1(iend, io2)) : at1(iadj, p - 1);
        if (in1 != 0 && swptst(in1, kk, io1, io2, x, y)) {
            swap(in1, kk, io1, io2, iadj, iend);
            io1 = in1;
            continue;
        }
        if (io1 == f) return 0;
        io2 = io1;
        const int q = index(kk, io1, iadj, iend);
        io1 = q == at1(iend, kk) ? at1(iadj, list_start(iend, kk)) : at1(iadj, q + 1);
        if (io1 == 0) return 0;
    }
}

int trmesh(int n, std::span<const double> x, std::span<const double> y, std::span<int> iadj,
           std::span<int> iend) {
    if (n < 3) return 1;
    // iend first holds the chain of collinear nodes from the left end L to the right end R.
    at1(iend, 1) = 1;
    at1(iend, 2) = 2;
    double xl = at1(x, 1), yl = at1(y, 1), xr = at1(x, 2), yr = at1(y, 2);
    int k = 2;
    for (;;) {
        if (stopped()) return 0;
        if (k == n) return 2;
        const int kp1 = k + 1;
        const double xk = at1(x, kp1), yk = at1(y, kp1);
        const double cprod = (xr - xl) * (yk - yl) - (xk - xl) * (yr - yl);
        if (cprod > 0.0) {
            for (int i = 1, j = k; i < j; ++i, --j) {
                if (stopped()) return 0;
                std::swap(at1(iend, i), at1(iend, j));
            }
        }
        if (cprod != 0.0) break;
        const double sprod = (xr - xl) * (xk - xl) + (yr - yl) * (yk - yl);
        if (sprod <= 0.0) {
            shiftd(1, k, 1, iend);
            at1(iend, 1) = kp1;
            xl = xk;
            yl = yk;
            k = kp1;
            continue;
        }
        int ind = 2;
        for (; ind <= k; ++ind) {
            if (stopped()) return 0;
            const int c = at1(iend, ind);
            const double xc = at1(x, c), yc = at1(y, c);
            if ((xk - xc) * (xl - xc) + (yk - yc) * (yl - yc) >= 0.0) break;
        }
        if (ind > k) {
            xr = xk;
            yr = yk;
        } else {
            shiftd(ind, k, 1, iend);
        }
        at1(iend, ind) = kp1;
        k = kp1;
    }
    write_fan(k, iadj, iend);
    // A node that cannot be placed (the points lie all but on one line and the side tests
    // contradict one another) leaves no mesh to build on: the points count as collinear.
    for (int node = k + 2; node <= n; ++node) {
        if (stopped()) return 0;
        if (adnode(node, x, y, iadj, iend) != 0) return 2;
    }
    return 0;
}
