// Triangulation, closest points and derivatives of scattered points for contouring (see
// contour_triangles.h). The lists keep 1-based point and triangle numbers; the local
// accessors below take 1-based positions.
#include "contour/contour_triangles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interrupt.h"
#include "eval/worker_pool.h"
#include "interp/messages.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"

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

// The triangles each point belongs to, in no particular order: a few slots a point in one
// array, and a list of its own for the rest of a point that has more.
class TrianglesAround {
public:
    void reset(std::size_t points) {
        slots_.assign(points * width, 0);
        count_.assign(points, 0);
        spill_.assign(points, -1);
        more_.clear();
    }
    void add(std::int32_t p, std::int32_t it) {
        const auto i = static_cast<std::size_t>(p);
        const std::int32_t n = count_[i]++;
        if (n < width) {
            slots_[i * width + static_cast<std::size_t>(n)] = it;
            return;
        }
        if (spill_[i] < 0) {
            spill_[i] = saturated_narrow<std::int32_t>(more_.size());
            more_.emplace_back();
        }
        more_[static_cast<std::size_t>(spill_[i])].push_back(it);
    }
    // Takes it out, the last one taking its place.
    void remove(std::int32_t p, std::int32_t it) {
        const auto i = static_cast<std::size_t>(p);
        const std::int32_t n = count_[i];
        std::int32_t* slots = &slots_[i * width];
        std::int32_t* at = std::find(slots, slots + std::min(n, width), it);
        if (n <= width) {
            if (at == slots + n) return;
            *at = slots[n - 1];
            --count_[i];
            return;
        }
        std::vector<std::int32_t>& more = more_[static_cast<std::size_t>(spill_[i])];
        if (at == slots + width) {
            const auto f = std::find(more.begin(), more.end(), it);
            if (f == more.end()) return;
            at = &*f;
        }
        *at = more.back();
        more.pop_back();
        --count_[i];
    }
    template <class F>
    void for_each(std::int32_t p, F&& f) const {
        const auto i = static_cast<std::size_t>(p);
        const std::int32_t n = count_[i];
        for (std::int32_t k = 0; k < std::min(n, width); ++k) f(slots_[i * width + static_cast<std::size_t>(k)]);
        if (n > width)
            for (const std::int32_t it : more_[static_cast<std::size_t>(spill_[i])]) f(it);
    }

private:
    static constexpr std::int32_t width = 8;
    std::vector<std::int32_t> slots_;
    std::vector<std::int32_t> count_;
    std::vector<std::int32_t> spill_;  // a point's list in more_, or -1
    std::vector<std::vector<std::int32_t>> more_;
};

class Triangulator {
public:
    Triangulator(int ndp, Points p, std::span<std::int32_t> ipt, const TangWork& w)
        : ndp_(ndp), p_(p), ipt_{ipt}, ipl_{w.ipl}, iwl_{w.iwl}, iwp_{w.iwp}, wk_(w.wk) {}
    // 0 done, 1 failure reported, 2 interrupted.
    int run(std::int32_t& nt, std::int32_t& nl);

private:
    int closest_pair(int& ip1, int& ip2);
    void sort_by_distance(int ip1, int ip2);
    int third_point(int ipmn1, int ipmn2);
    void renumber();
    void first_triangle();
    void number_back();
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
    std::vector<double> xs_, ys_;  // the points in the order they are added
    // Per point, the end of the border segment that starts there, or 0 (not on the border).
    std::vector<std::int32_t> border_next_;
    std::int32_t nt0_ = 0;
    std::int32_t nl0_ = 0;
    std::int32_t jwl_ = 0;
    // The triangles each point belongs to: the two triangles of a line are the two highest
    // numbered ones holding both its ends, which a scan from the newest triangle backwards
    // would meet first.
    TrianglesAround around_;
};

void Triangulator::set_triangle(std::int32_t it, std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t t3 = std::int64_t{it} * 3;
    const std::array<std::int32_t, 3> now{a, b, c};
    std::array<std::int32_t, 3> was{0, 0, 0};
    if (it <= nt0_ && ipt_(t3) != 0) was = {ipt_(t3 - 2), ipt_(t3 - 1), ipt_(t3)};
    // A point the triangle keeps keeps it in its list (the order of a list does not matter).
    const auto holds = [](const std::array<std::int32_t, 3>& v, std::int32_t p) {
        return v[0] == p || v[1] == p || v[2] == p;
    };
    for (const std::int32_t p : was)
        if (p != 0 && !holds(now, p)) around_.remove(p, it);
    ipt_(t3 - 2) = a;
    ipt_(t3 - 1) = b;
    ipt_(t3) = c;
    for (const std::int32_t p : now)
        if (!holds(was, p)) around_.add(p, it);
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

// Brings the first point off the line of the closest pair to the third place of the order.
int Triangulator::third_point(int ipmn1, int ipmn2) {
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
    return 0;
}

// From here on the points go by their places in the order: a point is added next to the
// points added shortly before it, so what it reads and writes lies together.
void Triangulator::renumber() {
    const auto n = static_cast<std::size_t>(ndp_);
    xs_.resize(n);
    ys_.resize(n);
    for (int jp = 1; jp <= ndp_; ++jp) {
        xs_[static_cast<std::size_t>(jp - 1)] = p_.xd(iwp_(jp));
        ys_[static_cast<std::size_t>(jp - 1)] = p_.yd(iwp_(jp));
    }
    p_ = Points{xs_.data(), ys_.data()};
}

// The first triangle of points 1, 2 and 3, counterclockwise, and its border.
void Triangulator::first_triangle() {
    int a = 1;
    int b = 2;
    const int ip = 3;
    if (side(p_.xd(a), p_.yd(a), p_.xd(b), p_.yd(b), p_.xd(ip), p_.yd(ip)) < 0.0) std::swap(a, b);
    around_.reset(static_cast<std::size_t>(ndp_) + 1);
    nt0_ = 1;
    ipt_(3) = 0;
    set_triangle(1, a, b, ip);
    nl0_ = 3;
    const std::int32_t border[9] = {a, b, 1, b, ip, 1, ip, a, 1};
    for (int k = 0; k < 9; ++k) ipl_(k + 1) = border[k];
    border_next_.assign(static_cast<std::size_t>(ndp_) + 1, 0);
    for (int k = 0; k < 9; k += 3) border_next_[static_cast<std::size_t>(border[k])] = border[k + 1];
}

// The point numbers of the triangles and of the border segments as the caller gave them.
void Triangulator::number_back() {
    for (std::int64_t k = 1; k <= std::int64_t{nt0_} * 3; ++k) ipt_(k) = iwp_(ipt_(k));
    for (std::int64_t k = 1; k <= std::int64_t{nl0_} * 3; k += 3) {
        ipl_(k) = iwp_(ipl_(k));
        ipl_(k + 1) = iwp_(ipl_(k + 1));
    }
}

// Adds the jp1-th point of the order: new triangles on the border segments it sees, then
// the exchanges.
int Triangulator::add_point(int jp1) {
    const std::int32_t ip1 = jp1;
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
        if (jp2 > jpmx) border_next_[static_cast<std::size_t>(ipl1)] = 0;  // now inside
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
    for (const std::int64_t k : {std::int64_t{jpmx} * 3, std::int64_t{nln} * 3})
        border_next_[static_cast<std::size_t>(ipl_(k - 2))] = ipl_(k - 1);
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
            around_.for_each(ipl1, [&](std::int32_t it) {
                const std::int64_t t3 = std::int64_t{it} * 3;
                if (ipl2 != ipt_(t3 - 2) && ipl2 != ipt_(t3 - 1) && ipl2 != ipt_(t3)) return;
                if (it > itf[0]) {
                    itf[1] = itf[0];
                    itf[0] = it;
                } else if (it > itf[1]) {
                    itf[1] = it;
                }
                ++ntf;
            });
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
            // A border segment between two of the four points takes its new triangle.
            const auto border = [this](std::int32_t a, std::int32_t b) {
                return border_next_[static_cast<std::size_t>(a)] == b || border_next_[static_cast<std::size_t>(b)] == a;
            };
            int segments = (border(ipl1, ipti2) ? 1 : 0) + (border(ipl2, ipti1) ? 1 : 0);  // each at most once
            // The newest segments, where exchanges mostly happen, are the last ones.
            for (std::int64_t jlt3 = std::int64_t{nl0_} * 3; segments > 0 && jlt3 >= 3; jlt3 -= 3) {
                const std::int32_t a = ipl_(jlt3 - 2);
                const std::int32_t b = ipl_(jlt3 - 1);
                if ((a == ipl1 && b == ipti2) || (b == ipl1 && a == ipti2)) {
                    ipl_(jlt3) = itf[0];
                    --segments;
                }
                if ((a == ipl2 && b == ipti1) || (b == ipl2 && a == ipti1)) {
                    ipl_(jlt3) = itf[1];
                    --segments;
                }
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
    if (third_point(ipmn1, ipmn2) != 0) return 1;
    renumber();
    first_triangle();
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
    number_back();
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

// The candidates of one point while its closest points are sought: ncp slots, each a point
// number and its squared distance, and the slot of the farthest (the first of equal ones).
// A nearer point takes the farthest one's slot, so the order of the slots, which the
// collinearity test and the derivatives read, depends on the order the points come in.
struct Candidates {
    explicit Candidates(int n) : ncp(n) {}
    int ncp;
    int filled = 0;
    int jmx = 0;
    double dsqmx = -1.0;
    std::array<std::int32_t, contour_ncpmx> ip{};
    std::array<double, contour_ncpmx> dsq{};
    // One of the first ncp points.
    void fill(std::int32_t ip2, double d) {
        dsq[filled] = d;
        ip[filled] = ip2;
        if (d > dsqmx) {
            dsqmx = d;
            jmx = filled;
        }
        ++filled;
    }
    // A further point, in number order.
    void offer(std::int32_t ip2, double d) {
        if (d >= dsqmx) return;
        dsq[jmx] = d;
        ip[jmx] = ip2;
        dsqmx = -1.0;
        for (int j = 0; j < ncp; ++j) {
            if (dsq[j] > dsqmx) {
                dsqmx = dsq[j];
                jmx = j;
            }
        }
    }
};

// The rectangle that holds all the points, or none (extent < 0) when a coordinate is not
// finite or a squared distance could overflow: the search then reads every point in order.
struct Frame {
    double xmin = 0.0, ymin = 0.0, width = 0.0, height = -1.0;
    bool usable() const { return height >= 0.0; }
};

Frame frame_of(int ndp, Points p) {
    for (int i = 0; i < ndp; ++i)
        if (!std::isfinite(p.x[i]) || !std::isfinite(p.y[i])) return {};
    const auto [xlo, xhi] = std::minmax_element(p.x, p.x + ndp);
    const auto [ylo, yhi] = std::minmax_element(p.y, p.y + ndp);
    const double w = *xhi - *xlo;
    const double h = *yhi - *ylo;
    if (!std::isfinite(w * w + h * h)) return {};
    return {*xlo, *ylo, w, h};
}

// The points numbered first .. last sorted into a grid of cells over the frame, about two to
// a cell, each cell's points in number order.
class PointCells {
public:
    PointCells(Points p, int first, int last, const Frame& f);
    int column(double x) const { return cell_of((x - xmin_) * xscale_, nx_); }
    int row(double y) const { return cell_of((y - ymin_) * yscale_, ny_); }
    int columns() const { return nx_; }
    int rows() const { return ny_; }
    // The positions of the points of a cell (see number).
    std::pair<std::int32_t, std::int32_t> cell(int c, int r) const {
        const std::size_t k = static_cast<std::size_t>(r) * nx_ + c;
        return {start_[k], start_[k + 1]};
    }
    // The number of the point at a position.
    std::int32_t number(std::int32_t at) const { return points_[static_cast<std::size_t>(at)]; }
    // The numbers of the points, cell by cell.
    std::span<const std::int32_t> in_cell_order() const { return points_; }
    // Less than the squared distance of every point at least ring + 1 cells away (in columns
    // or rows) from the cell of the point it is measured from; 0 while the grid gives none.
    double ring_floor(int ring) const {
        const double d = ring * least_side_ * (1.0 - 1e-6);
        return d * d;
    }

private:
    static int cell_of(double v, int n) {
        if (!(v > 0.0)) return 0;
        return std::min(saturated_int(v), n - 1);
    }

    int nx_ = 1, ny_ = 1;
    double xmin_ = 0.0, ymin_ = 0.0, xscale_ = 0.0, yscale_ = 0.0, least_side_ = 0.0;
    std::vector<std::int32_t> start_;  // per cell (row by row), where its points begin; then the end
    std::vector<std::int32_t> points_;
};

PointCells::PointCells(Points p, int first, int last, const Frame& f) {
    const int n = last - first + 1;
    const double w = f.width;
    const double h = f.height;
    const double cells = std::max(1.0, n / 2.0);
    // Cells about square: nx ny about n / 2, one cell across an axis without extent.
    double across = w > 0.0 && h > 0.0 ? std::sqrt(cells * (w / h)) : h > 0.0 ? 1.0 : cells;
    across = std::clamp(across, 1.0, cells);
    int nx = saturated_int(across);
    int ny = std::max(1, saturated_int(cells / nx));
    xmin_ = f.xmin;
    ymin_ = f.ymin;
    xscale_ = w > 0.0 ? nx / w : 0.0;
    yscale_ = h > 0.0 ? ny / h : 0.0;
    if (!std::isfinite(xscale_)) nx = 1, xscale_ = 0.0;
    if (!std::isfinite(yscale_)) ny = 1, yscale_ = 0.0;
    least_side_ = std::min(nx > 1 ? w / nx : HUGE_VAL, ny > 1 ? h / ny : HUGE_VAL);
    if (!std::isfinite(least_side_)) least_side_ = 0.0;
    nx_ = nx;
    ny_ = ny;
    const std::size_t ncells = static_cast<std::size_t>(nx) * ny;
    std::vector<std::int32_t> cell_of_point(static_cast<std::size_t>(n));
    start_.assign(ncells + 1, 0);
    for (int i = 0; i < n; ++i) {
        const int q = first + i;
        const std::size_t k = static_cast<std::size_t>(row(p.yd(q))) * nx + column(p.xd(q));
        cell_of_point[static_cast<std::size_t>(i)] = saturated_narrow<std::int32_t>(k);  // k < n
        ++start_[k + 1];
    }
    std::partial_sum(start_.begin(), start_.end(), start_.begin());
    points_.resize(static_cast<std::size_t>(n));
    std::vector<std::int32_t> next(start_.begin(), start_.end() - 1);
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(cell_of_point[static_cast<std::size_t>(i)])]++);
        points_[at] = first + i;
    }
}

// A point taken from a block, and its squared distance.
struct Near {
    std::int32_t q;
    double d;
};

// The points numbered first .. last in a tree of boxes: each box holds its points' extent and
// is split at the median of its wider side, down to boxes of a few points, so that the points
// nearer than a distance to any place are found by opening only the boxes that come as near.
class PointTree {
public:
    PointTree(Points p, int first, int last);
    // Appends every point other than skip whose squared distance from (x, y) is below dsq.
    void within(double x, double y, double dsq, int skip, std::vector<Near>& out) const;

private:
    struct Box {
        double x0, x1, y0, y1;
        std::int32_t begin, end;  // its points
        std::int32_t second;      // its second half's box (the first follows it), or -1: a leaf
    };
    static constexpr int leaf_size = 8;
    std::int32_t build(std::int32_t begin, std::int32_t end);

    Points p_;
    std::vector<std::int32_t> points_;  // their numbers, box by box
    std::vector<Box> boxes_;
};

PointTree::PointTree(Points p, int first, int last) : p_(p) {
    points_.resize(static_cast<std::size_t>(last - first + 1));
    std::iota(points_.begin(), points_.end(), first);
    boxes_.reserve(points_.size() / (leaf_size / 2) + 1);
    (void)build(0, saturated_narrow<std::int32_t>(points_.size()));
}

std::int32_t PointTree::build(std::int32_t begin, std::int32_t end) {
    const auto at = saturated_narrow<std::int32_t>(boxes_.size());
    Box box{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, begin, end, -1};
    for (std::int32_t i = begin; i < end; ++i) {
        const std::int32_t q = points_[static_cast<std::size_t>(i)];
        box.x0 = std::min(box.x0, p_.xd(q));
        box.x1 = std::max(box.x1, p_.xd(q));
        box.y0 = std::min(box.y0, p_.yd(q));
        box.y1 = std::max(box.y1, p_.yd(q));
    }
    boxes_.push_back(box);
    if (end - begin <= leaf_size) return at;
    const std::int32_t middle = begin + (end - begin) / 2;
    const bool across = box.x1 - box.x0 >= box.y1 - box.y0;
    std::nth_element(points_.begin() + begin, points_.begin() + middle, points_.begin() + end,
                     [this, across](std::int32_t u, std::int32_t v) {
                         return across ? p_.xd(u) < p_.xd(v) : p_.yd(u) < p_.yd(v);
                     });
    (void)build(begin, middle);
    const std::int32_t second = build(middle, end);
    boxes_[static_cast<std::size_t>(at)].second = second;
    return at;
}

void PointTree::within(double x, double y, double dsq, int skip, std::vector<Near>& out) const {
    // The squared distance to a box is worked out as a point's is, from differences no larger
    // than those of any point inside: it is never more than any of their distances.
    std::array<std::int32_t, 128> stack;  // written before it is read
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Box& b = boxes_[static_cast<std::size_t>(stack[--top])];
        const double dx = x < b.x0 ? b.x0 - x : x > b.x1 ? x - b.x1 : 0.0;
        const double dy = y < b.y0 ? b.y0 - y : y > b.y1 ? y - b.y1 : 0.0;
        if (!(dx * dx + dy * dy < dsq)) continue;
        if (b.second < 0) {
            for (std::int32_t i = b.begin; i < b.end; ++i) {
                const std::int32_t q = points_[static_cast<std::size_t>(i)];
                const double d = dsqf(x, y, p_.xd(q), p_.yd(q));
                if (d < dsq && q != skip) out.push_back({q, d});
            }
            continue;
        }
        stack[top++] = b.second;
        stack[top++] = static_cast<std::int32_t>(&b - boxes_.data()) + 1;
    }
}

// The points numbered first .. last in runs of consecutive numbers, each run's box, and boxes
// of two, four, ... runs above them. Read from the top down, first halves first, they give
// the points in number order while boxes no nearer than a distance are passed by: where the
// numbers follow the places (rows of a scan, a parameter grid) a run is a short stretch and
// its box small, so that only the stretches near a point are read.
class NumberRuns {
public:
    NumberRuns(Points p, int first, int last);
    // Whether runs lie close together against the block's extent (their boxes then part the
    // points as a tree of boxes would); otherwise the runs are dropped.
    bool usable() const { return !levels_.empty(); }
    // Offers every point other than skip, in number order, that may come nearer than the
    // farthest candidate (which only comes nearer).
    void offer(Points p, double x, double y, int skip, Candidates& c) const;

private:
    struct Box {
        double x0, x1, y0, y1;
    };
    static constexpr int run_size = 16;

    int first_, last_;
    std::vector<std::vector<Box>> levels_;  // runs first, then each level half as long
};

NumberRuns::NumberRuns(Points p, int first, int last) : first_(first), last_(last) {
    const std::int64_t n = std::int64_t{last} - first + 1;
    std::vector<Box> runs(static_cast<std::size_t>((n + run_size - 1) / run_size));
    Box all{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    double perimeters = 0.0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        Box b{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        const int from = first + static_cast<int>(r) * run_size;
        for (int q = from; q <= std::min(last, from + run_size - 1); ++q) {
            b.x0 = std::min(b.x0, p.xd(q));
            b.x1 = std::max(b.x1, p.xd(q));
            b.y0 = std::min(b.y0, p.yd(q));
            b.y1 = std::max(b.y1, p.yd(q));
        }
        perimeters += (b.x1 - b.x0) + (b.y1 - b.y0);
        all = {std::min(all.x0, b.x0), std::max(all.x1, b.x1), std::min(all.y0, b.y0), std::max(all.y1, b.y1)};
        runs[r] = b;
    }
    // Points in no order fill about two thirds of the block's extent with each run's box.
    if (!(perimeters < static_cast<double>(runs.size()) * ((all.x1 - all.x0) + (all.y1 - all.y0)) / 4)) return;
    levels_.push_back(std::move(runs));
    while (levels_.back().size() > 1) {
        const std::vector<Box>& below = levels_.back();
        std::vector<Box> above((below.size() + 1) / 2);
        for (std::size_t k = 0; k < above.size(); ++k) {
            const Box& a = below[2 * k];
            const Box& b = 2 * k + 1 < below.size() ? below[2 * k + 1] : a;
            above[k] = {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
        }
        levels_.push_back(std::move(above));
    }
}

void NumberRuns::offer(Points p, double x, double y, int skip, Candidates& c) const {
    // Boxes still to open, the top of the stack next: a box's first half is opened before its
    // second, so the points come in number order.
    std::array<std::pair<std::size_t, std::size_t>, 64> stack;  // written before it is read
    int top = 0;
    stack[top++] = {levels_.size() - 1, 0};
    while (top > 0) {
        const auto [level, at] = stack[--top];
        const std::vector<Box>& boxes = levels_[level];
        if (at >= boxes.size()) continue;
        const Box& b = boxes[at];
        // As in the tree of boxes: never more than the distance of any point inside.
        const double dx = x < b.x0 ? b.x0 - x : x > b.x1 ? x - b.x1 : 0.0;
        const double dy = y < b.y0 ? b.y0 - y : y > b.y1 ? y - b.y1 : 0.0;
        if (!(dx * dx + dy * dy < c.dsqmx)) continue;
        if (level > 0) {
            stack[top++] = {level - 1, 2 * at + 1};
            stack[top++] = {level - 1, 2 * at};
            continue;
        }
        const int from = first_ + static_cast<int>(at) * run_size;
        for (int q = from; q <= std::min(last_, from + run_size - 1); ++q) {
            if (q == skip) continue;
            const double d = dsqf(x, y, p.xd(q), p.yd(q));
            if (d < c.dsqmx) c.offer(q, d);
        }
    }
}

// The points whose closest points one task of the worker threads finds.
constexpr std::int64_t points_a_task = 128;

// The points whose derivatives one task of the worker threads estimates.
constexpr std::int64_t points_a_pass = 4096;

// The points read in number order before the blocks take over, and the first block's size.
constexpr int read_in_order = 64;

// One block of numbers of the search: its runs where the numbers follow the places, else a
// tree of boxes.
struct Block {
    Block(Points p, int first_number, int last_number)
        : first(first_number), last(last_number), runs(p, first_number, last_number) {
        if (!runs.usable()) tree.emplace_back(p, first_number, last_number);
    }
    int first, last;
    NumberRuns runs;
    std::vector<PointTree> tree;  // one, or none beside usable runs
};

// The search's indexes: a grid of all points (for the nearest point off a line), and the
// blocks of numbers 65 .. 128, 129 .. 256, ... doubling (for the closest points).
struct SearchIndex {
    std::vector<Block> blocks;
    std::vector<PointCells> all;  // one grid, or none when the frame is not usable
};

SearchIndex search_index(int ndp, Points p) {
    SearchIndex g;
    const Frame f = frame_of(ndp, p);
    if (!f.usable()) return g;
    g.all.emplace_back(p, 1, ndp, f);
    for (int first = read_in_order + 1, size = read_in_order; first <= ndp; first += size, size *= 2)
        g.blocks.emplace_back(p, first, std::min(ndp, first + size - 1));
    return g;
}

// The closest points of point ip1 as a reading of every other point in number order finds
// them. A point no nearer than the farthest candidate changes nothing, and the farthest only
// comes nearer: so of each block only the points within the farthest candidate's distance
// when the block begins are taken, in number order. The candidates among the first points
// are far apart, and there the blocks are small; by the time the blocks are large the
// farthest candidate is near, and few of a block's points lie within its distance. Where the
// numbers follow the places, a block's points near one point are many and come in order
// nearer and nearer (row after row of a scan): there the block's runs are read in number
// order, each passed by once the farthest candidate is nearer than its box.
void nearest_candidates(int ndp, Points p, const SearchIndex& index, int ip1, Candidates& c,
                        std::vector<Near>& gathered) {
    const double x1 = p.xd(ip1);
    const double y1 = p.yd(ip1);
    const auto read = [&](int from, int to) {
        for (int q = from; q <= to; ++q) {
            if (q == ip1) continue;
            if (c.filled < c.ncp) {
                c.fill(q, dsqf(x1, y1, p.xd(q), p.yd(q)));
                continue;
            }
            const double d = dsqf(x1, y1, p.xd(q), p.yd(q));
            if (d < c.dsqmx) c.offer(q, d);
        }
    };
    if (index.blocks.empty()) {
        read(1, ndp);
        return;
    }
    read(1, index.blocks.front().first - 1);
    for (const Block& block : index.blocks) {
        if (c.filled < c.ncp) {
            read(block.first, block.last);
            continue;
        }
        if (block.tree.empty()) {
            block.runs.offer(p, x1, y1, ip1, c);
            continue;
        }
        gathered.clear();
        block.tree.front().within(x1, y1, c.dsqmx, ip1, gathered);
        // Many points near (the block's numbers come from a cluster far from the points
        // before them): reading the block in order costs less than sorting them.
        if (gathered.size() * 16 > static_cast<std::size_t>(block.last - block.first + 1)) {
            read(block.first, block.last);
            continue;
        }
        std::sort(gathered.begin(), gathered.end(), [](const Near& a, const Near& b) { return a.q < b.q; });
        for (const Near& n : gathered) c.offer(n.q, n.d);
    }
}

// Whether point q may stand in for the farthest candidate of point ip1: not ip1, not a
// candidate, and off the line through ip1 and its first candidate (d1).
bool stand_in(Points p, int ip1, const Candidates& c, std::int32_t q, double dx12, double dy12) {
    if (q == ip1 || std::find(c.ip.begin(), c.ip.begin() + c.ncp, q) != c.ip.begin() + c.ncp) return false;
    return off_line(dx12, dy12, p.xd(q) - p.xd(ip1), p.yd(q) - p.yd(ip1));
}

// The nearest point that may stand in for the farthest candidate (the first in number order
// of equally near ones), or 0. The cells are read in rings around the point's own until no
// point beyond them can be as near as the nearest found.
std::int32_t nearest_off_line(int ndp, Points p, const SearchIndex& index, int ip1, const Candidates& c) {
    const double x1 = p.xd(ip1);
    const double y1 = p.yd(ip1);
    const double dx12 = p.xd(c.ip[0]) - x1;
    const double dy12 = p.yd(c.ip[0]) - y1;
    std::int32_t best = 0;
    double dsqmn = 0.0;
    const auto consider = [&](std::int32_t q) {
        const double d = dsqf(x1, y1, p.xd(q), p.yd(q));
        if (best != 0 && (d > dsqmn || (d == dsqmn && q > best))) return;
        if (!stand_in(p, ip1, c, q, dx12, dy12)) return;
        dsqmn = d;
        best = q;
    };
    if (index.all.empty()) {
        for (int q = 1; q <= ndp; ++q) consider(q);
        return best;
    }
    const PointCells* cells = &index.all.front();
    const int cx = cells->column(x1);
    const int cy = cells->row(y1);
    const int last_ring = std::max({cx, cells->columns() - 1 - cx, cy, cells->rows() - 1 - cy});
    for (int ring = 0; ring <= last_ring; ++ring) {
        const auto read = [&](int col, int r) {
            if (col < 0 || col >= cells->columns() || r < 0 || r >= cells->rows()) return;
            const auto [begin, end] = cells->cell(col, r);
            for (std::int32_t at = begin; at < end; ++at) consider(cells->number(at));
        };
        for (int col = cx - ring; col <= cx + ring; ++col) {
            read(col, cy - ring);
            if (ring > 0) read(col, cy + ring);
        }
        for (int r = cy - ring + 1; r <= cy + ring - 1; ++r) {
            read(cx - ring, r);
            read(cx + ring, r);
        }
        if (best != 0 && cells->ring_floor(ring) > dsqmn) break;
    }
    return best;
}

// Calls stretch(t) for every stretch t of `size` of n items, on the worker threads when
// there are several stretches and threads to take them (at most most_threads, 0: no limit).
template <class F>
void spread(std::int64_t n, std::int64_t size, F&& stretch, int most_threads = 0) {
    const std::int64_t tasks = (n + size - 1) / size;
    if (tasks < 2 || worker_pool::on_worker() || worker_pool::thread_count() < 2) {
        for (std::int64_t t = 0; t < tasks; ++t) stretch(t);
    } else {
        worker_pool::run(tasks, stretch, most_threads);
    }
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

int closest_points(int ndp, const double* xd, const double* yd, int ncp, std::span<std::int32_t> ipc,
                   int most_threads) {
    const Points p{xd, yd};
    const SearchIndex index = search_index(ndp, p);
    // The closest points of one point; false when every point lies on one line.
    const auto closest = [&](int ip1, std::vector<Near>& gathered) {
        Candidates c(ncp);
        nearest_candidates(ndp, p, index, ip1, c, gathered);
        const double x1 = p.xd(ip1);
        const double y1 = p.yd(ip1);
        const double dx12 = p.xd(c.ip[0]) - x1;
        const double dy12 = p.yd(c.ip[0]) - y1;
        bool accepted = false;
        for (int j = 1; j < ncp && !accepted; ++j)
            accepted = off_line(dx12, dy12, p.xd(c.ip[j]) - x1, p.yd(c.ip[j]) - y1);
        if (!accepted) {
            const std::int32_t ip3mn = nearest_off_line(ndp, p, index, ip1, c);
            if (ip3mn == 0) return false;
            c.ip[c.jmx] = ip3mn;
        }
        std::copy_n(c.ip.begin(), ncp, ipc.begin() + static_cast<std::ptrdiff_t>(ncp) * (ip1 - 1));
        return true;
    };
    // Each point's table is its own, so the points are taken cell by cell, neighbours after
    // one another, which keeps the parts of the search that they read at hand; stretches of
    // cells go to the worker threads.
    const auto order = index.all.empty() ? std::span<const std::int32_t>{} : index.all.front().in_cell_order();
    std::atomic<bool> collinear{false};
    const auto stretch = [&](std::int64_t t) {
        std::vector<Near> gathered;
        const std::int64_t last = std::min<std::int64_t>(ndp, (t + 1) * points_a_task);
        for (std::int64_t k = t * points_a_task + 1; k <= last; ++k) {
            if (interrupted() || collinear.load(std::memory_order_relaxed)) return;
            if (!closest(order.empty() ? static_cast<int>(k) : order[static_cast<std::size_t>(k - 1)], gathered))
                collinear = true;
        }
    };
    spread(std::int64_t{ndp}, points_a_task, stretch, most_threads);
    if (interrupted()) return 2;
    return collinear ? 1 : 0;
}

void report_collinear(int ndp, int ncp, std::span<std::int32_t> ipc) {
    error_message(routine, "all data points collinear: routine IDCLDP");
    count_line(ndp, ncp);
    ipc[0] = 0;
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
    if (closest_points(ndp, xd, yd, ncp, ipc) == 1) report_collinear(ndp, ncp, ipc);
}

void idpdrv(int ndp, const double* xd, const double* yd, const double* zd, int ncp,
            std::span<const std::int32_t> ipc, std::span<double> pd) {
    const auto at = [&](int ip, int k) -> double& { return pd[static_cast<std::size_t>(5 * (ip - 1) + k - 1)]; };
    const auto neighbour = [&](int ip, int ic) {
        return ipc[static_cast<std::size_t>(ncp) * static_cast<std::size_t>(ip - 1) + static_cast<std::size_t>(ic - 1)];
    };
    // Every point's derivatives are its own: stretches of points go to the worker threads,
    // the first derivatives of all before the second ones, which read them at the neighbours.
    const auto first = [&](int ip0) {
        const double x0 = xd[ip0 - 1], y0 = yd[ip0 - 1], z0 = zd[ip0 - 1];
        float nmx = 0.0f, nmy = 0.0f, nmz = 0.0f;
        for (int ic1 = 1; ic1 < ncp; ++ic1) {
            const int ipi = neighbour(ip0, ic1);
            const double dx1 = xd[ipi - 1] - x0, dy1 = yd[ipi - 1] - y0, dz1 = zd[ipi - 1] - z0;
            for (int ic2 = ic1 + 1; ic2 <= ncp; ++ic2) {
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
    };
    const auto second = [&](int ip0) {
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
    };
    const auto every_point = [&](const auto& pass) {
        spread(std::int64_t{ndp}, points_a_pass, [&](std::int64_t t) {
            const std::int64_t last = std::min<std::int64_t>(ndp, (t + 1) * points_a_pass);
            for (std::int64_t ip0 = t * points_a_pass + 1; ip0 <= last; ++ip0) {
                if (interrupted()) return;
                pass(static_cast<int>(ip0));
            }
        });
    };
    every_point(first);
    if (interrupted()) return;
    every_point(second);
}
