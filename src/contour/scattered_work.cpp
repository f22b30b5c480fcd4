// The work arrays of a scattered-data contour plot (see scattered_work.h).
#include "contour/scattered_work.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "contour/triangle_follower.h"
#include "store/pool.h"

// Folds the bit pattern of each coordinate into one running value, x before y, so the result
// depends on the order of the points and on which array is x. For n = 0 it is the starting
// constant.
std::uint64_t contour_points_fingerprint(const double* x, const double* y, std::int64_t n) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](double v) {
        h ^= std::bit_cast<std::uint64_t>(v);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    };
    for (std::int64_t i = 0; i < n; ++i) {
        mix(x[i]);
        mix(y[i]);
    }
    return h;
}

// The cheap tests come first, so the pass over all points is made only when the count already
// agrees.
bool contour_work_matches(const double* x, const double* y, std::int64_t n) {
    const ContourScatteredWork& w = contour_scattered_work;
    return w.iwk != 0 && w.prepared && w.n == n && w.fingerprint == contour_points_fingerprint(x, y, n);
}

void release_contour_work() {
    ContourScatteredWork& w = contour_scattered_work;
    // The lengths given back are worked out from w.n, so n must stay as taken until the arrays are
    // released.
    if (w.iwk != 0) (void)chsize(w.iwk, contour_iwk_per_point * w.n, 0, 4);
    if (w.wk != 0) (void)chsize(w.wk, contour_wk_per_point * w.n, 0, 8);
    w = ContourScatteredWork{};
}

int take_contour_work(const double* x, const double* y, std::int64_t n) {
    release_contour_work();
    ContourScatteredWork& w = contour_scattered_work;
    std::int32_t iwk = 0;
    std::int32_t wk = 0;
    if (chsize(iwk, 0, contour_iwk_per_point * n, 4) != 0) return 1;
    // The record was reset by release_contour_work, so a refusal here leaves it empty once the
    // integer array is given back.
    if (chsize(wk, 0, contour_wk_per_point * n, 8) != 0) {
        (void)chsize(iwk, contour_iwk_per_point * n, 0, 4);
        return 1;
    }
    std::fill_n(i4_ptr(iwk), contour_iwk_per_point * n, 0);
    std::fill_n(r8_ptr(wk), contour_wk_per_point * n, 0.0);
    w.iwk = iwk;
    w.wk = wk;
    w.n = n;
    w.fingerprint = contour_points_fingerprint(x, y, n);
    return 0;
}
