// The coordinate store behind CONTOUR\COORDINATES and the reset of the continuation mode.
#include "contour/contour_state.h"

#include "contour/scattered_work.h"

#include <algorithm>
#include <cstdint>

#include "store/pool.h"
#include "store/temp_space.h"

namespace {
constexpr std::int32_t store_step = 64;
}

void reset_contour_plot() {
    orvanda_cntrs.cmode = contour_fresh;
    release_contour_work();
}

int append_contour_point(double x, double y) {
    OrvandaCntrs& c = orvanda_cntrs;
    if (!c.stcor) return 0;
    if (c.npltd >= c.mxplt) {
        // Half again at least: a long line is copied a few times only.
        const std::int64_t grown = std::min<std::int64_t>(INT32_MAX, c.mxplt + std::max(store_step, c.mxplt / 2));
        if (grown <= c.mxplt) return 1;
        if (get_more_space(c.ivx, c.mxplt, grown, 8) != 0) return 1;
        if (get_more_space(c.ivy, c.mxplt, grown, 8) != 0) return 1;
        c.mxplt = static_cast<std::int32_t>(grown);
    }
    r8_ptr(c.ivx)[c.npltd] = x;
    r8_ptr(c.ivy)[c.npltd] = y;
    ++c.npltd;
    return 0;
}
