// Checks, work arrays and messages around the scattered-data kernels, shared by GRID,
// DENSITY and VOLUME (see scattered_gridding.h).
#include "contour/scattered_gridding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "contour/scattered_layout.h"
#include "contour/scattered_sort.h"
#include "contour/scattered_surface.h"
#include "contour/triangulation.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// The loops and steps here and in the kernels poll this flag. An interrupted kernel may return
// with its status argument unset, so callers test the flag before they read any status.
bool stopped() { return ctrlc.ctrlc_called != 0; }

// A temporary array of count 4-byte integers; false after the store's message.
bool take_integers(std::int64_t count, std::span<int>& out) {
    // The span only views the store's memory and owns nothing; on refusal out keeps its former
    // value.
    std::int32_t address = 0;
    if (get_temp_space(address, count, 4) != 0) return false;
    out = {i4_ptr(address), static_cast<std::size_t>(count)};
    return true;
}

Gridding report(std::string_view routine, std::string_view text) {
    error_message(routine, text);
    return Gridding::failed;
}

}  // namespace

// The setting is copied into armed_ once, so the destructor undoes exactly what was done here even
// if the setting changes in between.
TrapGuard::TrapGuard() : armed_(miscellaneous.trap) {
    if (armed_) raised_ = lok_e_trap();
}

TrapGuard::~TrapGuard() {
    if (armed_) lok_e_untrap();
}

int check_finite(std::string_view routine, std::string_view text, std::span<const double> v) {
    // An empty span passes, since all_of is true for no elements.
    if (std::all_of(v.begin(), v.end(), [](double a) { return std::isfinite(a); })) return 0;
    error_message(routine, std::string(text) + " holds a value that is not a finite number");
    return 1;
}

int check_coordinate_size(std::string_view routine, std::string_view text, std::span<const double> v) {
    // Zero needs its own test because it lies below the smallest size. NaN fails all three
    // comparisons and is rejected, as is 1E-101, while -5 passes.
    const auto inside = [](double a) {
        return a == 0.0 || (std::abs(a) >= smallest_coordinate && std::abs(a) <= largest_coordinate);
    };
    if (std::all_of(v.begin(), v.end(), inside)) return 0;
    error_message(routine, std::string(text) + " holds a value too large or too small to triangulate");
    return 1;
}

void polar_to_cartesian(std::span<double> x, std::span<double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Both inputs are read before either is overwritten, because x[i] receives its result
        // first. With r = 2 and t = 90 the pair becomes (0, 2).
        const double r = x[i];
        const double t = y[i];
        x[i] = r * cosd(t);
        y[i] = r * sind(t);
    }
}

// Coincident points share their x, and the sort by x makes them adjacent, so only runs of equal x
// are examined instead of every pair. The y values must not be NaN, or the sort inside a run has
// no valid order.
PointPair coincident_points(std::span<const double> x, std::span<const double> y, std::span<const int> ind,
                            std::span<const int> origin) {
    // Two maps are chained: with ind(3) = 5 and origin(5) = 8, sorted point 3 is reported as 8.
    const auto user_position = [&](int sorted) {
        const int input = at1(ind, sorted);
        return origin.empty() ? input : at1(origin, input);
    };
    PointPair first;
    std::vector<std::pair<double, int>> run;  // y and user position of the points of one x
    const int n = static_cast<int>(x.size());
    for (int a = 1; a <= n;) {
        int b = a;
        while (b < n && at1(x, b + 1) == at1(x, a)) ++b;
        if (b > a) {
            run.clear();
            for (int k = a; k <= b; ++k) run.emplace_back(at1(y, k), user_position(k));
            // Ordering by y and then by position puts coincident points side by side with the
            // lower position first, which gives i < j in each pair.
            std::sort(run.begin(), run.end());
            for (std::size_t k = 1; k < run.size(); ++k) {
                // Comparing neighbours is enough: coincident points 2, 5 and 9 yield (2,5) and
                // (5,9), and the smallest pair, (2,5), is among them.
                if (run[k].first != run[k - 1].first) continue;
                const PointPair p{run[k - 1].second, run[k].second};
                // Runs come in order of x, not of position, so the smallest pair is kept over all
                // runs: (2,9) beats (3,4). Here i = 0 means none found yet.
                if (first.i == 0 || p.i < first.i || (p.i == first.i && p.j < first.j)) first = p;
            }
        }
        a = b + 1;
    }
    return first;
}

std::string duplicate_points_text(PointPair p) {
    return "duplicate points found at indices " + integer_to_char(p.i) + " and " + integer_to_char(p.j);
}

ScatteredMesh sort_and_triangulate(std::span<double> x, std::span<double> y, std::span<double> z,
                                   std::span<const int> origin) {
    ScatteredMesh mesh;
    const std::int64_t n64 = static_cast<std::int64_t>(x.size());
    int n = 0;
    // The lower bound of 1 keeps the request positive for small sets: 6n - 9 is -3 for n = 1 and
    // 51 for n = 10.
    if (checked_narrow(n64, n) != 0 || !take_integers(std::max<std::int64_t>(n64, 1), mesh.iend) ||
        !take_integers(std::max<std::int64_t>(6 * n64 - 9, 1), mesh.iadj)) {
        mesh.status = MeshStatus::no_space;
        return mesh;
    }
    // Until trmesh runs, iend holds the sort permutation rather than list ends, so the duplicate
    // check has to come between the two calls. An interrupt in here can leave x, y and z partly
    // permuted.
    reordr(n, 3, x, y, z, mesh.iend);
    if (stopped()) {
        mesh.status = MeshStatus::interrupted;
        return mesh;
    }
    // The triangulation and the gradient iteration both need distinct points: two nodes at
    // one place would corrupt the lists or divide by zero.
    mesh.pair = coincident_points(x, y, mesh.iend, origin);
    if (mesh.pair.i != 0) {
        mesh.status = MeshStatus::coincident;
        return mesh;
    }
    // An interrupt takes precedence over ier; a value other than 1 or 2 leaves the status at made.
    const int ier = trmesh(n, x, y, mesh.iadj, mesh.iend);
    if (stopped())
        mesh.status = MeshStatus::interrupted;
    else if (ier == 1)
        mesh.status = MeshStatus::too_few;
    else if (ier == 2)
        mesh.status = MeshStatus::collinear;
    return mesh;
}

Gridding interpolate_onto_grid(std::string_view routine, std::span<double> x, std::span<double> y,
                               std::span<double> z, std::span<const int> origin, std::span<const double> px,
                               std::span<const double> py, std::span<double> zz) {
    // Declared first, the guard outlives all the numerical work below and is released on each
    // return.
    const TrapGuard guard;
    if (guard.raised()) {
        error_message(routine, "error in grid interpolation");
        put_sysmsg(0);
        return Gridding::trapped;
    }
    std::int32_t gradients = 0;
    if (get_temp_space(gradients, 2 * static_cast<std::int64_t>(x.size()), 8) != 0) return Gridding::no_space;
    const std::span<double> zxzy(r8_ptr(gradients), 2 * x.size());
    // gradg refines what it finds here and reads neighbours' slopes before it has computed them,
    // so the iteration needs a defined start, zero slope everywhere.
    std::fill(zxzy.begin(), zxzy.end(), 0.0);
    if (stopped()) return Gridding::interrupted;

    // From here on x, y and z are in sorted order, and the gradients are numbered the same way.
    const ScatteredMesh mesh = sort_and_triangulate(x, y, z, origin);
    switch (mesh.status) {
        case MeshStatus::made: break;
        case MeshStatus::no_space: return Gridding::no_space;
        case MeshStatus::interrupted: return Gridding::interrupted;
        case MeshStatus::coincident: return report(routine, duplicate_points_text(mesh.pair));
        case MeshStatus::too_few: return report(routine, "error return from TRMESH: number of points < 3");
        case MeshStatus::collinear: return report(routine, "error return from TRMESH: all data points are collinear");
    }
    const int n = static_cast<int>(x.size());
    // nit goes in as the sweep limit and comes back as the number of sweeps used when gradg
    // converges.
    int nit = 128;
    int ier = 0;
    gradg(n, x, y, z, mesh.iadj, mesh.iend, 0.001, nit, zxzy, ier);
    if (stopped()) return Gridding::interrupted;
    if (ier == 1) return report(routine, "error return from GRADG: convergence not achieved within 128 iterations");
    if (ier == 2) return report(routine, "error return from GRADG: number of iterations or tolerance out of range");

    const int nx = static_cast<int>(px.size());
    const int ny = static_cast<int>(py.size());
    // The row stride equals ny, so the columns of zz follow each other without gaps. Mode 1 makes
    // unif use the gradients just computed instead of local estimates.
    unif(n, x, y, z, mesh.iadj, mesh.iend, ny, nx, ny, px, py, 1, zxzy, zz, ier);
    if (stopped()) return Gridding::interrupted;
    if (ier == -2) return report(routine, "all data points are collinear");
    // A positive ier counts grid points outside the triangulation, which were extrapolated, and is
    // a success; only negative values are errors.
    if (ier < 0) return report(routine, "error number " + integer_to_char(ier));
    return Gridding::made;
}
