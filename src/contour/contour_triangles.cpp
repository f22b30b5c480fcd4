// Triangulation, closest points and derivatives of scattered points for contouring (see
// contour_triangles.h). The lists keep 1-based point and triangle numbers; the local
// accessors below take 1-based positions.
#include "contour/contour_triangles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/sysutil.h"
#include "interp/messages.h"
#include "platform/fortran_format.h"

namespace {

constexpr std::string_view routine = "CONTOUR";
constexpr double ratio = static_cast<double>(1.0e-6f);       // relative collinearity tolerance
constexpr int nrep = 100;                                     // exchange passes after a point
constexpr double near_collinear = static_cast<double>(0.06698f);  // squared sine of about 15 degrees

bool interrupted() { return ctrlc.ctrlc_called != 0; }

double dsqf(double x1, double y1, double x2, double y2) { return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1); }

double side(double x1, double y1, double x2, double y2, double x3, double y3) {
    return (y3 - y1) * (x2 - x1) - (x3 - x1) * (y2 - y1);
}

// A detail line edited through a format; nothing is written if the editing fails.
void detail_line(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string text;
    std::string error;
    if (recio::format_to_text(format, items, 132, text, error) == 0) rite(text);
}

void count_line(int ndp, int ncp) { detail_line("('NDP =',I5,', NCP =',I5)", {ndp, ncp}); }

// 1-based views over the caller's arrays.
struct Points {
    const double* x;
    const double* y;
    double xd(int i) const { return x[i - 1]; }
    double yd(int i) const { return y[i - 1]; }
};

struct List {
    std::span<std::int32_t> s;
    std::int32_t& operator()(std::int64_t i) const { return s[static_cast<std::size_t>(i - 1)]; }
};

// The vertex of triangle it (list ipt) that is neither a nor b.
std::int32_t third_vertex(const List& ipt, std::int32_t it, std::int32_t a, std::int32_t b) {
    const std::int64_t t3 = std::int64_t{it} * 3;
    std::int32_t v = ipt(t3 - 2);
    if (v != a && v != b) return v;
    v = ipt(t3 - 1);
    if (v != a && v != b) return v;
    return ipt(t3);
}

class Triangulator {
public:
    Triangulator(int ndp, Points p, std::span<std::int32_t> ipt, const TangWork& w)
        : ndp_(ndp), p_(p), ipt_{ipt}, ipl_{w.ipl}, iwl_{w.iwl}, iwp_{w.iwp}, wk_(w.wk) {}
    // 0 done, 1 failure reported, 2 interrupted.
    int run(std::int32_t& nt, std::int32_t& nl);

private:
    int closest_pair(int& ip1, int& ip2);
    void sort_by_distance(int ip1, int ip2);
    int first_triangle(int ipmn1, int ipmn2);
    int add_point(int jp1);
    void improve();
    // Sets the vertices of triangle it, keeping the triangles of every point up to date.
    void set_triangle(std::int32_t it, std::int32_t a, std::int32_t b, std::int32_t c);
    void push_line(std::int32_t a, std::int32_t b) {
        if (std::int64_t{jwl_} + 2 > static_cast<std::int64_t>(iwl_.s.size())) return;
        jwl_ += 2;
        iwl_(jwl_ - 1) = a;
        iwl_(jwl_) = b;
    }

    int ndp_;
    Points p_;
    List ipt_, ipl_, iwl_, iwp_;
    std::span<double> wk_;
    std::int32_t nt0_ = 0;
    std::int32_t nl0_ = 0;
    std::int32_t jwl_ = 0;
    // The triangles each point belongs to: the two triangles of a line are the two highest
    // numbered ones holding both its ends, which a scan from the newest triangle backwards
    // would meet first.
    std::vector<std::vector<std::int32_t>> around_;
};

void Triangulator::set_triangle(std::int32_t it, std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t t3 = std::int64_t{it} * 3;
    if (it <= nt0_ && ipt_(t3) != 0) {
        for (std::int64_t k = t3 - 2; k <= t3; ++k) {
            std::vector<std::int32_t>& v = around_[static_cast<std::size_t>(ipt_(k))];
            const auto f = std::find(v.begin(), v.end(), it);
            if (f != v.end()) v.erase(f);
        }
    }
    ipt_(t3 - 2) = a;
    ipt_(t3 - 1) = b;
    ipt_(t3) = c;
    for (const std::int32_t p : {a, b, c}) around_[static_cast<std::size_t>(p)].push_back(it);
}

// The closest pair: the first pair (i, j), i < j, in that order at the least distance. The
// least distance is found by a sweep over the points in order of x, which only compares
// points nearer in x than the best distance so far; then the first pair at exactly that
// distance. Distance 0 is the failure of identical points.
int Triangulator::closest_pair(int& ipmn1, int& ipmn2) {
    std::vector<std::int32_t> order(static_cast<std::size_t>(ndp_));
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
        return p_.xd(a) < p_.xd(b) || (p_.xd(a) == p_.xd(b) && a < b);
    });
    // Visits every pair nearer in x than limit (squared) allows; visit returns the new limit.
    const auto sweep = [&](double limit, auto&& visit) {
        for (std::size_t a = 0; a < order.size(); ++a) {
            if ((a & 1023) == 0 && interrupted()) return false;
            const std::int32_t i = order[a];
            for (std::size_t b = a + 1; b < order.size(); ++b) {
                const std::int32_t j = order[b];
                const double dx = p_.xd(j) - p_.xd(i);
                if (dx * dx > limit) break;
                limit = visit(std::min(i, j), std::max(i, j), limit);
            }
        }
        return true;
    };
    double best = dsqf(p_.xd(1), p_.yd(1), p_.xd(2), p_.yd(2));
    if (!sweep(best, [&](int i, int j, double limit) {
            best = std::min(best, dsqf(p_.xd(i), p_.yd(i), p_.xd(j), p_.yd(j)));
            return std::min(limit, best);
        }))
        return 2;
    ipmn1 = ndp_ + 1;
    ipmn2 = ndp_ + 1;
    if (!sweep(best, [&](int i, int j, double limit) {
            if (dsqf(p_.xd(i), p_.yd(i), p_.xd(j), p_.yd(j)) == best && (i < ipmn1 || (i == ipmn1 && j < ipmn2))) {
                ipmn1 = i;
                ipmn2 = j;
            }
            return limit;
        }))
        return 2;
    if (best == 0.0) {
        error_message(routine, "identical data points");
        detail_line("('NDP =',I5,', IP1 =',I5,', IP2 =',I5,', XD =',E12.4,', YD =',E12.4)",
                    {ndp_, ipmn1, ipmn2, p_.xd(ipmn1), p_.yd(ipmn1)});
        error_message(routine, "occured in routine IDTANG");
        return 1;
    }
    return 0;
}

// The points other than the pair, by increasing distance from the pair's midpoint; equal
// distances keep the points' order.
void Triangulator::sort_by_distance(int ipmn1, int ipmn2) {
    const double xm = (p_.xd(ipmn1) + p_.xd(ipmn2)) / 2.0;
    const double ym = (p_.yd(ipmn1) + p_.yd(ipmn2)) / 2.0;
    iwp_(1) = ipmn1;
    iwp_(2) = ipmn2;
    int jp = 2;
    for (int ip = 1; ip <= ndp_; ++ip) {
        if (ip == ipmn1 || ip == ipmn2) continue;
        ++jp;
        iwp_(jp) = ip;
        wk_[static_cast<std::size_t>(ip - 1)] = dsqf(xm, ym, p_.xd(ip), p_.yd(ip));
    }
    auto first = iwp_.s.begin() + 2;
    std::stable_sort(first, iwp_.s.begin() + ndp_, [this](std::int32_t a, std::int32_t b) {
        return wk_[static_cast<std::size_t>(a - 1)] < wk_[static_cast<std::size_t>(b - 1)];
    });
}

int Triangulator::first_triangle(int ipmn1, int ipmn2) {
    const double x1 = p_.xd(ipmn1);
    const double y1 = p_.yd(ipmn1);
    const double dx21 = p_.xd(ipmn2) - x1;
    const double dy21 = p_.yd(ipmn2) - y1;
    const double ar = dsqf(x1, y1, p_.xd(ipmn2), p_.yd(ipmn2)) * ratio;
    int jp = 3;
    for (; jp <= ndp_; ++jp) {
        const int ip = iwp_(jp);
        if (std::fabs((p_.yd(ip) - y1) * dx21 - (p_.xd(ip) - x1) * dy21) > ar) break;
    }
    if (jp > ndp_) {
        error_message(routine, "all data points are colinear");
        error_message(routine, "occured in routine IDTANG");
        return 1;
    }
    const std::int32_t ip = iwp_(jp);
    for (int k = jp; k > 3; --k) iwp_(k) = iwp_(k - 1);
    iwp_(3) = ip;
    int a = ipmn1;
    int b = ipmn2;
    if (side(p_.xd(a), p_.yd(a), p_.xd(b), p_.yd(b), p_.xd(ip), p_.yd(ip)) < 0.0) std::swap(a, b);
    around_.assign(static_cast<std::size_t>(ndp_) + 1, {});
    nt0_ = 1;
    ipt_(3) = 0;
    set_triangle(1, a, b, ip);
    nl0_ = 3;
    const std::int32_t border[9] = {a, b, 1, b, ip, 1, ip, a, 1};
    for (int k = 0; k < 9; ++k) ipl_(k + 1) = border[k];
    return 0;
}

// Adds point iwp(jp1): new triangles on the border segments it sees, then the exchanges.
int Triangulator::add_point(int jp1) {
    const std::int32_t ip1 = iwp_(jp1);
    const double x1 = p_.xd(ip1);
    const double y1 = p_.yd(ip1);
    // The border points seen most clockwise (mn) and most counterclockwise (mx).
    int jpmn = 1;
    double dxmn = p_.xd(ipl_(1)) - x1;
    double dymn = p_.yd(ipl_(1)) - y1;
    double dsqmn = dxmn * dxmn + dymn * dymn;
    double armn = dsqmn * ratio;
    int jpmx = 1;
    double dxmx = dxmn, dymx = dymn, dsqmx = dsqmn, armx = armn;
    for (int jp2 = 2; jp2 <= nl0_; ++jp2) {
        const std::int32_t ip2 = ipl_(std::int64_t{3} * jp2 - 2);
        const double dx = p_.xd(ip2) - x1;
        const double dy = p_.yd(ip2) - y1;
        const double dsqi = dx * dx + dy * dy;
        double ar = dy * dxmn - dx * dymn;
        if (ar <= armn && !(ar >= -armn && dsqi >= dsqmn)) {
            jpmn = jp2;
            dxmn = dx;
            dymn = dy;
            dsqmn = dsqi;
            armn = dsqmn * ratio;
        }
        ar = dy * dxmx - dx * dymx;
        if (ar >= -armx && !(ar <= armx && dsqi >= dsqmx)) {
            jpmx = jp2;
            dxmx = dx;
            dymx = dy;
            dsqmx = dsqi;
            armx = dsqmx * ratio;
        }
    }
    if (jpmx < jpmn) jpmx += nl0_;
    const int nsh = jpmn - 1;
    if (nsh > 0) {
        auto begin = ipl_.s.begin();
        std::rotate(begin, begin + std::int64_t{3} * nsh, begin + std::int64_t{3} * nl0_);
        jpmx -= nsh;
    }
    jwl_ = 0;
    std::int32_t nln = nl0_;
    for (int jp2 = jpmx; jp2 <= nl0_; ++jp2) {
        const std::int64_t jp2t3 = std::int64_t{jp2} * 3;
        const std::int32_t ipl1 = ipl_(jp2t3 - 2);
        const std::int32_t ipl2 = ipl_(jp2t3 - 1);
        const std::int32_t it = ipl_(jp2t3);
        ++nt0_;
        ipt_(std::int64_t{nt0_} * 3) = 0;
        set_triangle(nt0_, ipl2, ipl1, ip1);
        if (jp2 == jpmx) {
            ipl_(jp2t3 - 1) = ip1;
            ipl_(jp2t3) = nt0_;
        }
        if (jp2 == nl0_) {
            nln = jpmx + 1;
            const std::int64_t nlnt3 = std::int64_t{nln} * 3;
            ipl_(nlnt3 - 2) = ip1;
            ipl_(nlnt3 - 1) = ipl_(1);
            ipl_(nlnt3) = nt0_;
        }
        const std::int32_t ipti = third_vertex(ipt_, it, ipl1, ipl2);
        if (idxchg(p_.x, p_.y, ip1, ipti, ipl1, ipl2) == 0) continue;
        set_triangle(it, ipti, ipl1, ip1);
        set_triangle(nt0_, ipl2, ipti, ip1);
        if (jp2 == jpmx) ipl_(jp2t3) = it;
        if (jp2 == nl0_ && ipl_(3) == it) ipl_(3) = nt0_;
        push_line(ipl1, ipti);
        push_line(ipti, ipl2);
    }
    nl0_ = nln;
    if (jwl_ == 0) return 0;
    improve();
    return interrupted() ? 2 : 0;
}

// Up to nrep passes over the lines to test: the two triangles of each line exchange their
// diagonal when the max-min angle criterion asks for it.
void Triangulator::improve() {
    std::int32_t nlf = jwl_ / 2;
    for (int irep = 1; irep <= nrep; ++irep) {
        for (std::int32_t ilf = 1; ilf <= nlf; ++ilf) {
            if (interrupted()) return;
            const std::int32_t ipl1 = iwl_(std::int64_t{ilf} * 2 - 1);
            const std::int32_t ipl2 = iwl_(std::int64_t{ilf} * 2);
            std::int32_t itf[2] = {0, 0};
            int ntf = 0;
            for (const std::int32_t it : around_[static_cast<std::size_t>(ipl1)]) {
                const std::int64_t t3 = std::int64_t{it} * 3;
                if (ipl2 != ipt_(t3 - 2) && ipl2 != ipt_(t3 - 1) && ipl2 != ipt_(t3)) continue;
                if (it > itf[0]) {
                    itf[1] = itf[0];
                    itf[0] = it;
                } else if (it > itf[1]) {
                    itf[1] = it;
                }
                ++ntf;
            }
            if (ntf < 2) continue;
            const std::int32_t ipti1 = third_vertex(ipt_, itf[0], ipl1, ipl2);
            const std::int32_t ipti2 = third_vertex(ipt_, itf[1], ipl1, ipl2);
            if (idxchg(p_.x, p_.y, ipti1, ipti2, ipl1, ipl2) == 0) continue;
            set_triangle(itf[0], ipti1, ipti2, ipl1);
            set_triangle(itf[1], ipti2, ipti1, ipl2);
            push_line(ipl1, ipti1);
            push_line(ipti1, ipl2);
            push_line(ipl2, ipti2);
            push_line(ipti2, ipl1);
            for (std::int64_t jlt3 = 3; jlt3 <= std::int64_t{nl0_} * 3; jlt3 += 3) {
                const std::int32_t a = ipl_(jlt3 - 2);
                const std::int32_t b = ipl_(jlt3 - 1);
                if ((a == ipl1 && b == ipti2) || (b == ipl1 && a == ipti2)) ipl_(jlt3) = itf[0];
                if ((a == ipl2 && b == ipti1) || (b == ipl2 && a == ipti1)) ipl_(jlt3) = itf[1];
            }
        }
        const std::int32_t nlfc = nlf;
        nlf = jwl_ / 2;
        if (nlf == nlfc) return;
        // The lines added in this pass become the list of the next.
        const auto begin = iwl_.s.begin();
        std::copy(begin + std::int64_t{nlfc} * 2, begin + std::int64_t{nlf} * 2, begin);
        jwl_ = (nlf - nlfc) * 2;
        nlf = jwl_ / 2;
    }
}

int Triangulator::run(std::int32_t& nt, std::int32_t& nl) {
    int ipmn1 = 0;
    int ipmn2 = 0;
    if (int rc = closest_pair(ipmn1, ipmn2); rc != 0) return rc;
    sort_by_distance(ipmn1, ipmn2);
    if (interrupted()) return 2;
    if (first_triangle(ipmn1, ipmn2) != 0) return 1;
    for (int jp1 = 4; jp1 <= ndp_; ++jp1) {
        if (interrupted()) return 2;
        if (add_point(jp1) != 0) return 2;
    }
    for (std::int32_t it = 1; it <= nt0_; ++it) {
        if (interrupted()) return 2;
        const std::int64_t t3 = std::int64_t{it} * 3;
        const std::int32_t a = ipt_(t3 - 2), b = ipt_(t3 - 1), c = ipt_(t3);
        if (side(p_.xd(a), p_.yd(a), p_.xd(b), p_.yd(b), p_.xd(c), p_.yd(c)) < 0.0) {
            ipt_(t3 - 2) = b;
            ipt_(t3 - 1) = a;
        }
    }
    nt = nt0_;
    nl = nl0_;
    return 0;
}

bool off_line(double dx1, double dy1, double dx3, double dy3) {
    const double l1 = dx1 * dx1 + dy1 * dy1;
    const double l3 = dx3 * dx3 + dy3 * dy3;
    if (!(l1 > 0.0) || !(l3 > 0.0)) return false;
    const double cross = dy3 * dx1 - dx3 * dy1;
    return cross * cross / (l1 * l3) > near_collinear;
}

}  // namespace

int idxchg(const double* x, const double* y, int i1, int i2, int i3, int i4) {
    const double x1 = x[i1 - 1], y1 = y[i1 - 1];
    const double x2 = x[i2 - 1], y2 = y[i2 - 1];
    const double x3 = x[i3 - 1], y3 = y[i3 - 1];
    const double x4 = x[i4 - 1], y4 = y[i4 - 1];
    const double u3 = (x1 - x3) * (y2 - y3) - (y1 - y3) * (x2 - x3);
    const double u4 = (x2 - x4) * (y1 - y4) - (y2 - y4) * (x1 - x4);
    if (u3 * u4 <= 0.0) return 0;
    const double u1 = (x4 - x1) * (y3 - y1) - (y4 - y1) * (x3 - x1);
    const double u2 = (x3 - x2) * (y4 - y2) - (y3 - y2) * (x4 - x2);
    const double a1 = dsqf(x1, y1, x3, y3);
    const double a2 = dsqf(x2, y2, x4, y4);
    const double a3 = dsqf(x2, y2, x3, y3);
    const double a4 = dsqf(x1, y1, x4, y4);
    const double c1 = dsqf(x3, y3, x4, y4);
    const double c3 = dsqf(x1, y1, x2, y2);
    const double s1 = u1 * u1 / (c1 * std::max(a1, a4));
    const double s2 = u2 * u2 / (c1 * std::max(a2, a3));
    const double s3 = u3 * u3 / (c3 * std::max(a3, a1));
    const double s4 = u4 * u4 / (c3 * std::max(a4, a2));
    return std::min(s1, s2) < std::min(s3, s4) ? 1 : 0;
}

void idtang(int ndp, const double* xd, const double* yd, std::int32_t& nt, std::span<std::int32_t> ipt,
            std::int32_t& nl, const TangWork& w) {
    ++contour_triangulations.count;
    const auto n = static_cast<std::size_t>(std::max(ndp, 0));
    if (ndp < 4 || w.ipl.size() < 6 * n || w.iwl.size() < 18 * n || w.iwp.size() < n || w.wk.size() < n ||
        ipt.size() < 3 * (2 * n - 5)) {
        error_message(routine, "occured in routine IDTANG");
        nt = 0;
        return;
    }
    Triangulator t(ndp, Points{xd, yd}, ipt, w);
    if (t.run(nt, nl) == 1) nt = 0;
}

void idcldp(int ndp, const double* xd, const double* yd, int ncp, std::span<std::int32_t> ipc) {
    if (ipc.empty()) return;
    if (ndp < 2 || ncp < 1 || ncp > contour_ncpmx || ncp >= ndp ||
        ipc.size() < static_cast<std::size_t>(ncp) * static_cast<std::size_t>(ndp)) {
        error_message(routine, "improper input parameter value(s): routine IDCLDP");
        count_line(ndp, ncp);
        ipc[0] = 0;
        return;
    }
    const Points p{xd, yd};
    std::int32_t ipc0[contour_ncpmx];
    double dsq0[contour_ncpmx];
    for (int ip1 = 1; ip1 <= ndp; ++ip1) {
        if (interrupted()) return;
        const double x1 = p.xd(ip1);
        const double y1 = p.yd(ip1);
        int j1 = 0;
        int jmx = 0;
        double dsqmx = -1.0;
        int ip2 = 1;
        for (; ip2 <= ndp && j1 < ncp; ++ip2) {
            if (ip2 == ip1) continue;
            const double d = dsqf(x1, y1, p.xd(ip2), p.yd(ip2));
            dsq0[j1] = d;
            ipc0[j1] = ip2;
            if (d > dsqmx) {
                dsqmx = d;
                jmx = j1;
            }
            ++j1;
        }
        for (; ip2 <= ndp; ++ip2) {
            if (ip2 == ip1) continue;
            const double d = dsqf(x1, y1, p.xd(ip2), p.yd(ip2));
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
        const double dx12 = p.xd(ipc0[0]) - x1;
        const double dy12 = p.yd(ipc0[0]) - y1;
        bool accepted = false;
        for (int j = 1; j < ncp && !accepted; ++j)
            accepted = off_line(dx12, dy12, p.xd(ipc0[j]) - x1, p.yd(ipc0[j]) - y1);
        if (!accepted) {
            int ip3mn = 0;
            double dsqmn = 0.0;
            for (int ip3 = 1; ip3 <= ndp; ++ip3) {
                if (ip3 == ip1 || std::find(ipc0, ipc0 + ncp, ip3) != ipc0 + ncp) continue;
                const double dx13 = p.xd(ip3) - x1;
                const double dy13 = p.yd(ip3) - y1;
                const double d = dx13 * dx13 + dy13 * dy13;
                if (ip3mn != 0 && d >= dsqmn) continue;
                if (!off_line(dx12, dy12, dx13, dy13)) continue;
                dsqmn = d;
                ip3mn = ip3;
            }
            if (ip3mn == 0) {
                error_message(routine, "all data points collinear: routine IDCLDP");
                count_line(ndp, ncp);
                ipc[0] = 0;
                return;
            }
            ipc0[jmx] = ip3mn;
        }
        std::copy_n(ipc0, ncp, ipc.begin() + static_cast<std::ptrdiff_t>(ncp) * (ip1 - 1));
    }
}

void idpdrv(int ndp, const double* xd, const double* yd, const double* zd, int ncp,
            std::span<const std::int32_t> ipc, std::span<double> pd) {
    const auto at = [&](int ip, int k) -> double& { return pd[static_cast<std::size_t>(5 * (ip - 1) + k - 1)]; };
    const auto neighbour = [&](int ip, int ic) {
        return ipc[static_cast<std::size_t>(ncp) * static_cast<std::size_t>(ip - 1) + static_cast<std::size_t>(ic - 1)];
    };
    for (int ip0 = 1; ip0 <= ndp; ++ip0) {
        const double x0 = xd[ip0 - 1], y0 = yd[ip0 - 1], z0 = zd[ip0 - 1];
        float nmx = 0.0f, nmy = 0.0f, nmz = 0.0f;
        for (int ic1 = 1; ic1 < ncp; ++ic1) {
            const int ipi = neighbour(ip0, ic1);
            const double dx1 = xd[ipi - 1] - x0, dy1 = yd[ipi - 1] - y0, dz1 = zd[ipi - 1] - z0;
            for (int ic2 = ic1 + 1; ic2 <= ncp; ++ic2) {
                if (interrupted()) return;
                const int ipj = neighbour(ip0, ic2);
                const double dx2 = xd[ipj - 1] - x0, dy2 = yd[ipj - 1] - y0, dz2 = zd[ipj - 1] - z0;
                double dnmz = dx1 * dy2 - dy1 * dx2;
                if (dnmz == 0.0) continue;
                double dnmx = dy1 * dz2 - dz1 * dy2;
                double dnmy = dz1 * dx2 - dx1 * dz2;
                if (dnmz < 0.0) {
                    dnmx = -dnmx;
                    dnmy = -dnmy;
                    dnmz = -dnmz;
                }
                nmx = static_cast<float>(nmx + dnmx);
                nmy = static_cast<float>(nmy + dnmy);
                nmz = static_cast<float>(nmz + dnmz);
            }
        }
        at(ip0, 1) = nmz == 0.0f ? 0.0 : static_cast<double>(-nmx / nmz);
        at(ip0, 2) = nmz == 0.0f ? 0.0 : static_cast<double>(-nmy / nmz);
    }
    for (int ip0 = 1; ip0 <= ndp; ++ip0) {
        if (interrupted()) return;
        const double x0 = xd[ip0 - 1], y0 = yd[ip0 - 1];
        const double zx0 = at(ip0, 1), zy0 = at(ip0, 2);
        float nmxx = 0.0f, nmxy = 0.0f, nmyx = 0.0f, nmyy = 0.0f, nmz = 0.0f;
        for (int ic1 = 1; ic1 < ncp; ++ic1) {
            const int ipi = neighbour(ip0, ic1);
            const double dx1 = xd[ipi - 1] - x0, dy1 = yd[ipi - 1] - y0;
            const double dzx1 = at(ipi, 1) - zx0, dzy1 = at(ipi, 2) - zy0;
            for (int ic2 = ic1 + 1; ic2 <= ncp; ++ic2) {
                const int ipj = neighbour(ip0, ic2);
                const double dx2 = xd[ipj - 1] - x0, dy2 = yd[ipj - 1] - y0;
                double dnmz = dx1 * dy2 - dy1 * dx2;
                if (dnmz == 0.0) continue;
                const double dzx2 = at(ipj, 1) - zx0, dzy2 = at(ipj, 2) - zy0;
                double dnmxx = dy1 * dzx2 - dzx1 * dy2;
                double dnmxy = dzx1 * dx2 - dx1 * dzx2;
                double dnmyx = dy1 * dzy2 - dzy1 * dy2;
                double dnmyy = dzy1 * dx2 - dx1 * dzy2;
                if (dnmz < 0.0) {
                    dnmxx = -dnmxx;
                    dnmxy = -dnmxy;
                    dnmyx = -dnmyx;
                    dnmyy = -dnmyy;
                    dnmz = -dnmz;
                }
                nmxx = static_cast<float>(nmxx + dnmxx);
                nmxy = static_cast<float>(nmxy + dnmxy);
                nmyx = static_cast<float>(nmyx + dnmyx);
                nmyy = static_cast<float>(nmyy + dnmyy);
                nmz = static_cast<float>(nmz + dnmz);
            }
        }
        const bool flat = nmz == 0.0f;
        at(ip0, 3) = flat ? 0.0 : static_cast<double>(-nmxx / nmz);
        at(ip0, 4) = flat ? 0.0 : static_cast<double>((nmxy + nmyx) / (-2.0f * nmz));
        at(ip0, 5) = flat ? 0.0 : static_cast<double>(-nmyy / nmz);
    }
}
