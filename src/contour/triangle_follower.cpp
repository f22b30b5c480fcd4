// The triangle contour follower (see triangle_follower.h). Per triangle: the edges are cut
// into pieces on which their quintic is monotone, the level's crossings are found on them,
// and from each unused crossing the line is stepped through the interior (a parabola
// through the last three points predicts, a zero search across the step corrects) until it
// leaves the triangle and is joined to the crossing it leaves by. Coordinates of the
// follower are relative to vertex 3 of the triangle.
#include "contour/triangle_follower.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "contour/contour_state.h"
#include "contour/contour_triangles.h"
#include "contour/triangle_labels.h"
#include "contour/triangle_quintic.h"
#include "platform/interrupt.h"
#include "eval/worker_pool.h"
#include "graph/polyline.h"
#include "platform/int_conv.h"

namespace {

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// Step constants of the follower, as 4-byte values where they are given so.
const double f001 = static_cast<double>(0.01f);
const double f02 = static_cast<double>(0.2f);
const double draw_gap = static_cast<double>(0.02f);
const double pi4 = static_cast<double>(static_cast<float>(4.0 * std::atan(1.0)));
constexpr int max_points = 500;

// Pen code of a recorded label: two steps, the ends of the piece's first step.
constexpr int label_code = 0;

// What the triangles of one stretch drew, in order, for the calling thread to replay: a
// worker computes the stretch while others compute theirs. The pen points are absolute.
struct Step {
    double x, y;
    int code;  // pen_move, pen_draw or label_code
};
using Recording = std::vector<Step>;

// Moves or draws to (x, y) in data units and keeps the point; 1 when the store cannot grow.
int pen_point(double x, double y, int code) {
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    PolygonBuffer none;
    (void)orvanda_vexel_r(px, py, code, none, false);
    return append_contour_point(x, y);
}

// The edges: first and second vertex (0-based).
constexpr int edge_from[3] = {2, 2, 0};
constexpr int edge_to[3] = {1, 0, 1};

class Follower {
public:
    Follower(const double* xd, const double* yd, const double* zd, double level, double pc, const std::int32_t* ipt,
             const double* pdd, std::vector<TriangleLevelRange>* ranges)
        : xd_(xd), yd_(yd), zd_(zd), level_(level), pc_(pc), ipt_(ipt), pdd_(pdd), ranges_(ranges) {}
    // One triangle; 1 when the store cannot grow, else 0 (stop_ set on an interrupt).
    int triangle(std::int32_t it);
    bool stopped() const { return stop_; }
    // Lines and labels go into the recording from now on, not to the pen.
    void record_into(Recording* recording) { recording_ = recording; }

private:
    void setup(std::int32_t it);
    void monotone_pieces();
    int crossings();
    int follow_all();
    int follow(int je, int ic);
    bool find_end(int ke, double xx3, double yy3, double dxds, double dyds, int& end_edge, int& end_index);
    int pen(double x, double y, int code);
    void label(double xx2, double yy2, double xx3, double yy3);
    bool poll() {
        if (interrupted()) stop_ = true;
        return stop_;
    }

    const double* xd_;
    const double* yd_;
    const double* zd_;
    double level_;
    double pc_;
    const std::int32_t* ipt_;
    const double* pdd_;
    std::vector<TriangleLevelRange>* ranges_;  // per triangle, or none
    Recording* recording_ = nullptr;           // or straight to the pen
    bool stop_ = false;

    double zs_ = 0.0;
    std::array<std::array<double, 6>, 3> ts1_{};
    std::array<int, 3> in_{};
    std::array<std::array<double, 6>, 3> z1_{};
    std::array<double, 3> zmin_{}, zmax_{};
    std::array<std::array<double, 5>, 3> tzr_{};
    std::array<int, 3> nz_{};
    std::array<std::array<double, 5>, 3> x0_{}, y0_{};
    std::array<double, 3> si_{}, co_{}, thetas_{}, dt_{}, tper_{};
    double rmax_ = 0.0, rmin_ = 0.0, poserr_ = 0.0, dsmax_ = 0.0, fstep_ = 0.0, eps_ = 0.0, rmax2_ = 0.0;
    double rma_ = 0.0;
};

int Follower::pen(double x, double y, int code) {
    const double dx = x + trpcot.x[2];
    const double dy = y + trpcot.y[2];
    if (recording_ == nullptr) return pen_point(dx, dy, code);
    recording_->push_back({dx, dy, code});
    return 0;
}

void Follower::label(double xx2, double yy2, double xx3, double yy3) {
    const double x2 = xx2 + trpcot.x[2], y2 = yy2 + trpcot.y[2];
    const double x3 = xx3 + trpcot.x[2], y3 = yy3 + trpcot.y[2];
    if (recording_ == nullptr) {
        label_contour(level_, pc_, x2, y2, x3, y3);
        return;
    }
    recording_->push_back({x2, y2, label_code});
    recording_->push_back({x3, y3, label_code});
}

void Follower::setup(std::int32_t it) {
    Trpcot& t = trpcot;
    double zsum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const std::int64_t point = ipt_[3 * (std::int64_t{it} - 1) + k];
        t.x[k] = xd_[point - 1];
        t.y[k] = yd_[point - 1];
        t.z[k] = zd_[point - 1];
        zsum += t.z[k];
    }
    zs_ = zsum / 3.0;
    for (double& z : t.z) z -= zs_;
    for (int j = 0; j < 3; ++j) {
        const int a = edge_from[j], b = edge_to[j];
        t.dx[j] = t.x[b] - t.x[a];
        t.dy[j] = t.y[b] - t.y[a];
        t.dx2[j] = t.dx[j] * t.dx[j];
        t.dy2[j] = t.dy[j] * t.dy[j];
        t.sl2[j] = t.dx2[j] + t.dy2[j];
        t.sl[j] = std::sqrt(t.sl2[j]);
        co_[j] = t.dx[j] / t.sl[j];
        si_[j] = t.dy[j] / t.sl[j];
    }
    co_[0] = -co_[0];
    si_[0] = -si_[0];
    const double h1 = std::fabs(t.dy[2] * co_[0] - t.dx[2] * si_[0]);
    const double h2 = std::fabs(t.dy[0] * co_[1] - t.dx[0] * si_[1]);
    const double h3 = std::fabs(t.dy[1] * co_[2] - t.dx[1] * si_[2]);
    const double hmin = std::min({h1, h2, h3});
    const double slmax = std::max({t.sl[0], t.sl[1], t.sl[2]});
    rmax_ = std::min(f001 * hmin, 0.02);
    rmin_ = f02 * rmax_;
    poserr_ = std::min(0.001 * hmin * hmin / slmax, 0.001);
    dsmax_ = f02 * hmin;
    fstep_ = 10.0 * rmax_;
    eps_ = f001 * hmin;
    rmax2_ = 2.0 * rmax_;
}

// Division points of each edge into pieces on which its quintic is monotone: the zeros of
// the fourth, third, second and first derivative in turn, each separating the next.
void Follower::monotone_pieces() {
    Trpcof& f = trpcof;
    f.cl = 0.0;
    for (int j = 0; j < 3 && !poll(); ++j) {
        tper_[j] = poserr_ / trpcot.sl[j];
        f.kse = j + 1;
        std::array<double, 6> ts{0.0, 1.0};
        int n = 2;
        for (int k = 1; k <= 4; ++k) {
            f.kk = k;
            std::array<double, 6> fv{};
            for (int i = 0; i < n; ++i) fv[i] = tricpf(ts[i]);
            std::array<double, 6> next{0.0};
            int m = 1;
            for (int i = 0; i + 1 < n; ++i) {
                const double f1 = fv[i], f2 = fv[i + 1];
                if (f1 * f2 <= 0.0 && !(f1 == 0.0 && f2 == 0.0) && m < 5)
                    next[m++] = tricpz(ts[i], ts[i + 1], f1, f2, tper_[j]);
            }
            next[m++] = 1.0;
            ts = next;
            n = m;
        }
        ts1_[j] = ts;
        in_[j] = n - 1;
        const Trpcot& t = trpcot;
        z1_[j][0] = t.z[edge_from[j]];
        z1_[j][n - 1] = t.z[edge_to[j]];
        zmin_[j] = std::min(z1_[j][0], z1_[j][n - 1]);
        zmax_[j] = std::max(z1_[j][0], z1_[j][n - 1]);
        f.kk = 5;
        for (int i = 1; i + 1 < n; ++i) {
            if (poll()) return;
            z1_[j][i] = tricpf(ts[i]);
            zmin_[j] = std::min(zmin_[j], z1_[j][i]);
            zmax_[j] = std::max(zmax_[j], z1_[j][i]);
        }
    }
}

// The level's crossings on the edges; an edge lying on the level is drawn at once.
int Follower::crossings() {
    Trpcof& f = trpcof;
    const Trpcot& t = trpcot;
    const double cl = level_ - zs_;
    f.cl = cl;
    f.kk = 5;
    nz_ = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        if (poll()) return 0;
        f.kse = j + 1;
        if (!(zmin_[j] <= cl && cl <= zmax_[j])) continue;
        for (int p = 0; p < in_[j]; ++p) {
            if (poll()) return 0;
            const double f1 = z1_[j][p] - cl;
            const double f2 = z1_[j][p + 1] - cl;
            const double prod = f1 * f2;
            if (prod > 0.0) continue;
            double tz = 0.0;
            if (prod < 0.0) {
                tz = tricpz(ts1_[j][p], ts1_[j][p + 1], f1, f2, tper_[j]);
            } else if (in_[j] == 1 && f1 == 0.0 && f2 == 0.0) {
                const int a = edge_from[j], b = edge_to[j];
                if (pen(t.x[a] - t.x[2], t.y[a] - t.y[2], pen_move) != 0) return 1;
                if (pen(t.x[b] - t.x[2], t.y[b] - t.y[2], pen_draw) != 0) return 1;
                continue;
            } else if ((p == 0 && f1 == 0.0) || (p == in_[j] - 1 && f2 == 0.0)) {
                // A vertex on the level: recorded on edge 1 for vertices 2 and 3, on edge 2
                // for vertex 1, just inside the edge.
                const bool at_start = p == 0 && f1 == 0.0;
                if (j == 2 || (j == 1 && at_start)) continue;
                tz = at_start ? tper_[j] / 2.0 : 1.0 - tper_[j] / 2.0;
            } else {
                tz = tricpz(ts1_[j][p], ts1_[j][p + 1], f1, f2, tper_[j]);
            }
            if (nz_[j] < 5) tzr_[j][static_cast<std::size_t>(nz_[j]++)] = tz;
        }
    }
    return 0;
}

int Follower::triangle(std::int32_t it) {
    TriangleLevelRange* range = ranges_ == nullptr ? nullptr : &(*ranges_)[static_cast<std::size_t>(it - 1)];
    if (range != nullptr && range->known) {
        const double cl = level_ - range->zs;
        if (!(range->lo <= cl && cl <= range->hi)) return 0;
    }
    setup(it);
    if (poll()) return 0;
    // A triangle without area has no frame; the triangulation keeps such triangles out.
    if (!(rmax_ > 0.0) || !std::isfinite(poserr_)) {
        if (range != nullptr) *range = {0.0, HUGE_VAL, -HUGE_VAL, true};
        return 0;
    }
    trp001(it, ipt_, pdd_);
    if (poll()) return 0;
    monotone_pieces();
    if (stop_) return 0;
    if (range != nullptr) {
        // An edge is searched only when the level lies within its own range (crossings).
        *range = {zs_, HUGE_VAL, -HUGE_VAL, true};
        for (int j = 0; j < 3; ++j) {
            if (zmin_[j] < range->lo) range->lo = zmin_[j];
            if (zmax_[j] > range->hi) range->hi = zmax_[j];
        }
    }
    if (crossings() != 0) return 1;
    if (stop_) return 0;
    if (nz_[0] + nz_[1] + nz_[2] < 2) return 0;
    const Trpcot& t = trpcot;
    for (int j = 0; j < 3; ++j) {
        if (poll()) return 0;
        for (int i = 0; i < nz_[j]; ++i) {
            const double tz = tzr_[j][i];
            if (j == 2) {
                x0_[j][i] = t.dx[1] + t.dx[2] * tz;
                y0_[j][i] = t.dy[1] + t.dy[2] * tz;
            } else {
                x0_[j][i] = t.dx[j] * tz;
                y0_[j][i] = t.dy[j] * tz;
            }
        }
    }
    for (int j = 0; j < 3; ++j) thetas_[j] = std::atan2(si_[j], co_[j]);
    dt_ = {-eps_ / t.sl[0], eps_ / t.sl[1], eps_ / t.sl[2]};
    trp002();
    if (poll()) return 0;
    return follow_all();
}

int Follower::follow_all() {
    rma_ = rmax_;
    for (int je = 0; je < 3; ++je) {
        if (poll()) return 0;
        if (nz_[je] == 0) continue;
        rma_ = rma_ > 0.0 ? -rmax_ : rmax_;
        for (int ic = 0; ic < nz_[je]; ++ic) {
            if (poll()) return 0;
            if (tzr_[je][ic] > 5.0) continue;
            if (follow(je, ic) != 0) return 1;
        }
    }
    return 0;
}

// The end of a piece that left the triangle through edge ke: the crossing nearest to the
// line of the last step (through (xx3, yy3) along (dxds, dyds)), first among the unused
// crossings, then among those used once; found when nearer than rmax2.
bool Follower::find_end(int ke, double xx3, double yy3, double dxds, double dyds, int& end_edge, int& end_index) {
    double dist = 99999.0;
    for (const double limit : {5.0, 15.0}) {
        int e = ke;
        for (int n = 0; n < 3; ++n) {
            if (poll()) return false;
            for (int i = 0; i < nz_[e]; ++i) {
                if (tzr_[e][i] > limit) continue;
                const double d = std::fabs((y0_[e][i] - yy3) * dxds - (x0_[e][i] - xx3) * dyds);
                if (d < dist) {
                    dist = d;
                    end_edge = e;
                    end_index = i;
                }
            }
            if (dist < rmax2_) {
                tzr_[end_edge][end_index] += 10.0;
                return true;
            }
            e = (e + 1) % 3;
        }
    }
    return false;
}

// Follows the piece that starts at crossing ic of edge je. 1 when the store cannot grow.
int Follower::follow(int je, int ic) {
    Trpcof& f = trpcof;
    const Trpcot& t = trpcot;
    const double tstart = tzr_[je][ic];
    // Start direction: across the level, into the triangle.
    f.kse = je + 1;
    f.kk = 4;
    const double fd1 = tricpf(tstart);
    const double f1s = dt_[je] * fd1;
    f.kk = 6;
    f.xx4f = x0_[je][ic];
    f.yy4f = y0_[je][ic];
    f.cor = -si_[je];
    f.sir = co_[je];
    const double f2s = tricpf(eps_);
    double rel = 0.0;
    if (f2s == 0.0) {
        if (fd1 == 0.0) return 0;
        rel = pi4 / 2.0;
    } else {
        rel = std::atan2(-f1s, f2s);
        if (rel <= 0.0) rel += pi4;
    }
    const double angle = thetas_[je] + rel;
    if (pen(x0_[je][ic], y0_[je][ic], pen_move) != 0) return 1;
    double ds = fstep_;
    double xx3 = x0_[je][ic], yy3 = y0_[je][ic];
    double xx2 = xx3 - ds * std::cos(angle), yy2 = yy3 - ds * std::sin(angle);
    double xx1 = xx2 - ds * std::cos(angle), yy1 = yy2 - ds * std::sin(angle);
    double ds01 = 0.0, ds12 = ds, ds23 = ds;
    int npq = 0;
    int np = 0;
    double dsp = 0.0;
    bool nstop = false;
    double dxds = 0.0, dyds = 0.0;
    int ke = -1;
    // Draws a held point when the path since the last drawn point is long enough.
    const auto draw_held = [&](double chord, double x, double y) {
        dsp += chord;
        if (dsp < draw_gap) return 0;
        dsp = 0.0;
        return pen(x, y, pen_draw);
    };
    for (;;) {
        // Predictor: the tangent at the newest point of the parabola through the three held
        // points, parametrised by chord length.
        const double ds13 = ds12 + ds23;
        const double w1 = ds23 / (ds12 * ds13);
        const double w2 = -ds13 / (ds12 * ds23);
        const double w3 = (ds13 + ds23) / (ds13 * ds23);
        dxds = w1 * xx1 + w2 * xx2 + w3 * xx3;
        dyds = w1 * yy1 + w2 * yy2 + w3 * yy3;
        const double len = std::sqrt(dxds * dxds + dyds * dyds);
        if (len != 0.0) {
            dxds /= len;
            dyds /= len;
        }
        f.kk = 6;
        f.cor = -dyds;
        f.sir = dxds;
        rma_ = std::copysign(rmax_, rma_);
        // Corrector: a bracket of the level across the step, shortening the step if need be.
        bool bracket = false;
        double fa = 0.0, fb = 0.0;
        for (;;) {
            f.xx4f = xx3 + ds * dxds;
            f.yy4f = yy3 + ds * dyds;
            fa = tricpf(0.0);
            fb = tricpf(rma_);
            if (fa * fb <= 0.0) {
                bracket = true;
                break;
            }
            if (std::fabs(fa) <= std::fabs(fb)) {
                rma_ = -rma_;
                fb = tricpf(rma_);
                if (fa * fb <= 0.0) {
                    bracket = true;
                    break;
                }
            }
            ds /= 2.0;
            if (!(ds > poserr_)) break;
        }
        if (!bracket) {
            ds *= 2.0;
            rma_ /= 2.0;
            f.xx4f = xx3 + ds * dxds;
            f.yy4f = yy3 + ds * dyds;
            fa = tricpf(0.0);
            for (;;) {
                fb = tricpf(rma_);
                if (fa * fb <= 0.0) {
                    bracket = true;
                    break;
                }
                rma_ = -rma_;
                fb = tricpf(rma_);
                if (fa * fb <= 0.0) {
                    bracket = true;
                    break;
                }
                rma_ /= 2.0;
                if (std::fabs(rma_) <= poserr_) break;
            }
        }
        if (!bracket) {
            nstop = true;
            break;
        }
        ++npq;
        ++np;
        if (np > max_points) return 0;
        const double r = tricpz(0.0, rma_, fa, fb, poserr_);
        const double xn = f.xx4f - r * dyds;
        const double yn = f.yy4f + r * dxds;
        const double ds34 = std::sqrt(r * r + ds * ds);
        const double u = t.ap * xn + t.bp * yn;
        const double v = t.cp * xn + t.dp * yn;
        ke = u < 0.0 ? 0 : v < 0.0 ? 1 : v > 1.0 - u ? 2 : -1;
        if (ke >= 0) break;
        if (npq == 2) {
            label(xx2, yy2, xx3, yy3);
        } else if (npq == 4) {
            npq = 3;
            if (draw_held(ds01, xx1, yy1) != 0) return 1;
        }
        ds01 = ds12;
        ds12 = ds23;
        ds23 = ds34;
        xx1 = xx2;
        yy1 = yy2;
        xx2 = xx3;
        yy2 = yy3;
        xx3 = xn;
        yy3 = yn;
        if (std::fabs(r) < rmin_) ds = std::min(2.0 * ds, dsmax_);
    }
    int end_edge = -1, end_index = -1;
    bool found = false;
    if (!nstop) {
        const double tp = tper_[je];
        if (np == 1 && (tstart < tp || tstart > 1.0 - tp)) return 0;
        tzr_[je][ic] += 10.0;
        found = find_end(ke, xx3, yy3, dxds, dyds, end_edge, end_index);
        if (stop_) return 0;
    }
    if (npq >= 4 && draw_held(ds01, xx1, yy1) != 0) return 1;
    if (npq >= 3 && draw_held(ds12, xx2, yy2) != 0) return 1;
    if (npq >= 2 && draw_held(ds23, xx3, yy3) != 0) return 1;
    if (found) return pen(x0_[end_edge][end_index], y0_[end_edge][end_index], pen_draw);
    return 0;
}

// Triangles one task of the worker threads follows, and the tasks of one run: enough for a
// run to be given every core (worker_pool::many_tasks) and few wake-ups of the workers at a
// level that passes most triangles by. The calling thread replays a run's recordings before
// the next run, so only a stretch of the lines is ever held.
constexpr std::int32_t triangles_a_task = 64;
constexpr std::int64_t tasks_a_run = 4 * worker_pool::many_tasks;

// Replays a stretch's recording as the follower would have drawn it: 1 when the store
// cannot grow. An interrupt that stopped a worker is seen here before the first step, so a
// stretch left unfinished is never drawn.
int replay(const Recording& r, double cn, double pc) {
    for (std::size_t k = 0; k < r.size() && !interrupted(); ++k) {
        const Step& s = r[k];
        if (s.code == label_code) {
            const Step& to = r[++k];
            label_contour(cn, pc, s.x, s.y, to.x, to.y);
        } else if (pen_point(s.x, s.y, s.code) != 0) {
            return 1;
        }
    }
    return 0;
}

// The triangles on the worker threads, a run of tasks at a time, each task recording its
// stretch; the calling thread replays them in order. The follower's records are per thread
// and every triangle sets them before use, so a triangle's lines do not depend on the
// triangles before it; labels and the coordinate store do, hence the replay.
int follow_in_parallel(const double* xd, const double* yd, const double* zd, double cn, double pc,
                       const std::int32_t* ipt, const double* pdd, std::int32_t nt,
                       std::vector<TriangleLevelRange>* ranges) {
    std::vector<Recording> recordings(static_cast<std::size_t>(tasks_a_run));
    std::atomic<bool> no_memory{false};
    std::int64_t first = 1;  // the first triangle of the current run
    const auto stretch = [&](std::int64_t task) {
        Recording& r = recordings[static_cast<std::size_t>(task)];
        r.clear();
        const std::int64_t from = first + task * triangles_a_task;
        const std::int64_t to = std::min<std::int64_t>(nt, from + triangles_a_task - 1);
        try {
            Follower f(xd, yd, zd, cn, pc, ipt, pdd, ranges);
            f.record_into(&r);
            for (std::int64_t it = from; it <= to && !interrupted() && !f.stopped(); ++it)
                (void)f.triangle(saturated_narrow<std::int32_t>(it));
        } catch (const std::bad_alloc&) {
            no_memory = true;
        }
    };
    for (; first <= nt; first += tasks_a_run * triangles_a_task) {
        if (interrupted()) return 0;
        const std::int64_t tasks = std::min(tasks_a_run, (nt - first + triangles_a_task) / triangles_a_task);
        worker_pool::run(tasks, stretch);
        if (no_memory) throw std::bad_alloc();
        for (std::int64_t t = 0; t < tasks; ++t)
            if (replay(recordings[static_cast<std::size_t>(t)], cn, pc) != 0) return 1;
    }
    return 0;
}

int follow_triangles(const double* xd, const double* yd, const double* zd, double cn, double pc,
                     const std::int32_t* ipt, const double* pdd, std::int32_t nt,
                     std::vector<TriangleLevelRange>* ranges) {
    label_contour_state.first = true;
    if (nt > triangles_a_task && !worker_pool::on_worker() && worker_pool::thread_count() > 1)
        return follow_in_parallel(xd, yd, zd, cn, pc, ipt, pdd, nt, ranges);
    Follower f(xd, yd, zd, cn, pc, ipt, pdd, ranges);
    for (std::int32_t it = 1; it <= nt; ++it) {
        if (interrupted()) return 0;
        if (f.triangle(it) != 0) return 1;
        if (f.stopped()) return 0;
    }
    return 0;
}

// The closest points of many points, found on a thread of their own while the calling thread
// triangulates them: the search reads nothing the triangulation writes. Its table is put in
// place, and its message given, when the triangulation is done, as if it had come after it.
class ClosestBeside {
public:
    // Below this many points the search is not worth a thread.
    static constexpr int least_points = 4096;
    // The table is made in room (5 nd entries) that the triangulation leaves alone.
    ClosestBeside(const double* xd, const double* yd, int nd, std::span<std::int32_t> room) : table_(room) {
        if (nd < least_points || worker_pool::on_worker() || worker_pool::thread_count() < 2) return;
        started_ = worker_pool::start_quiet(thread_, [this, xd, yd, nd] {
            try {
                // One core is left to the triangulation.
                status_ = closest_points(nd, xd, yd, contour_ncp, table_, worker_pool::thread_count() - 1);
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }
    ~ClosestBeside() {
        if (thread_.joinable()) thread_.join();
    }
    ClosestBeside(const ClosestBeside&) = delete;
    ClosestBeside& operator=(const ClosestBeside&) = delete;
    bool started() const { return started_; }
    // Waits for the search and puts its table into ipc (not after an interrupt), reporting
    // points on one line as idcldp does; what went wrong on the thread is raised here.
    void finish(int nd, std::span<std::int32_t> ipc) {
        thread_.join();
        if (error_) std::rethrow_exception(error_);
        if (status_ == 2 || interrupted()) return;
        std::copy(table_.begin(), table_.end(), ipc.begin());
        if (status_ == 1) report_collinear(nd, contour_ncp, ipc);
    }

private:
    std::span<std::int32_t> table_;
    std::thread thread_;
    bool started_ = false;
    int status_ = 2;
    std::exception_ptr error_;
};

}  // namespace

void forget_triangle_ranges() { contour_triangle_ranges.triangles.clear(); }

int trp00(const double* xd, const double* yd, const double* zd, double cn, double pc, const std::int32_t* ipt,
          const double* pdd, std::int32_t nt) {
    return follow_triangles(xd, yd, zd, cn, pc, ipt, pdd, nt, nullptr);
}

int tricp(const double* xd, const double* yd, const double* zd, int nd, double c, double pc, std::span<double> wk,
          std::span<std::int32_t> iwk, int mode) {
    const auto n = static_cast<std::size_t>(std::max(nd, 0));
    if (nd < 1 || iwk.size() < 31 * n || wk.size() < 5 * n) return 0;
    const bool full = mode < 1 || mode > 3;
    // The closest points are found beside the triangulation when there are many points.
    std::optional<ClosestBeside> beside;
    if (mode != 3) forget_triangle_ranges();
    if (full) {
        std::int32_t nt = 0;
        std::int32_t nl = 0;
        iwk[0] = 0;
        TangWork w;
        if (nd >= 4) {
            // Scratch positions (1-based): border from 6 nd - 13, lines from 12 nd - 13, point
            // order from 30 nd - 13; they exist only for 4 points and more.
            w.ipl = iwk.subspan(6 * n - 14, 6 * n);
            w.iwl = iwk.subspan(12 * n - 14, 18 * n);
            w.iwp = iwk.subspan(30 * n - 14, n);
            w.wk = wk.first(n);
            // The derivatives' part of wk past the sort keys holds the closest points until
            // they are copied into place; the derivatives are made after that.
            auto* room = reinterpret_cast<std::int32_t*>(wk.data() + n);
            beside.emplace(xd, yd, nd, std::span<std::int32_t>(room, 5 * n));
        }
        idtang(nd, xd, yd, nt, nd >= 4 ? iwk.subspan(1, 6 * n - 15) : std::span<std::int32_t>{}, nl, w);
        iwk[0] = nt;
        if (interrupted()) return 0;
    }
    const auto nt = static_cast<std::size_t>(std::max(iwk[0], 0));
    const std::span<std::int32_t> ipc = iwk.subspan(3 * nt + 1, 5 * n);
    if (beside && beside->started()) {
        beside->finish(nd, ipc);
        if (interrupted()) return 0;
    } else if (full || mode == 1) {
        idcldp(nd, xd, yd, contour_ncp, ipc);
        if (interrupted()) return 0;
    }
    // A failed closest-point step leaves the table unset: nothing to differentiate or draw.
    if (ipc[0] == 0) return 0;
    if (mode != 3) {
        idpdrv(nd, xd, yd, zd, contour_ncp, ipc, wk);
        if (interrupted()) return 0;
    }
    std::vector<TriangleLevelRange>& ranges = contour_triangle_ranges.triangles;
    if (ranges.size() != nt) ranges.assign(nt, TriangleLevelRange{});
    return follow_triangles(xd, yd, zd, c, pc, iwk.data() + 1, wk.data(), iwk[0], &ranges);
}
