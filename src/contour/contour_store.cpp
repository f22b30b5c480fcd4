// The coordinate store behind CONTOUR\COORDINATES and the reset of the continuation mode.
#include "contour/contour_state.h"

#include "contour/scattered_work.h"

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
        const std::int64_t grown = std::int64_t{c.mxplt} + store_step;
        if (get_more_space(c.ivx, c.mxplt, grown, 8) != 0) return 1;
        if (get_more_space(c.ivy, c.mxplt, grown, 8) != 0) return 1;
        c.mxplt += store_step;
    }
    r8_ptr(c.ivx)[c.npltd] = x;
    r8_ptr(c.ivy)[c.npltd] = y;
    ++c.npltd;
    return 0;
}
