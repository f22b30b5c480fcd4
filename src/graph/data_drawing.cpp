// The data-drawing entry orvanda_vexel (see data_drawing.h). Called by GRAPH, the REPLOT
// redraw and every later plotting command.
#include "graph/data_drawing.h"

#include <cstdlib>

#include "core/attributes.h"
#include "core/axes.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/page.h"
#include "graph/polyline.h"
#include "graph/scalers.h"
#include "interp/messages.h"
#include "platform/int_conv.h"

namespace {

constexpr int automatic_increments = -1000;

// Keeps the user's count in long_incs and gives the scaler its working value: the
// automatic marker becomes 0 (choose), another negative count its magnitude.
int working_increments(const char* name, std::int32_t& kept) {
    kept = saturated_int(static_cast<double>(getnam(name)));
    int working = kept;
    if (working == automatic_increments) working = 0;
    if (working < 0) working = -working;
    (void)setnam(name, static_cast<float>(working));
    return working;
}

// Puts the automatic markers back on every return.
struct AutomaticMarkers {
    ~AutomaticMarkers() {
        if (long_incs.nxs == automatic_increments) (void)setnam("NLXINC", static_cast<float>(automatic_increments));
        if (long_incs.nys == automatic_increments) (void)setnam("NLYINC", static_cast<float>(automatic_increments));
    }
};

}  // namespace

void orvanda_vexel(const CurveArrays& curve, int iaxis) {
    (void)working_increments("NLXINC", long_incs.nxs);
    (void)working_increments("NLYINC", long_incs.nys);
    const AutomaticMarkers markers;
    if (curve.npt < 1) return;
    const PlotColours pen_colours = plot_colours;
    if (std::abs(iaxis) != draw_axes_only) warn_data_beyond_range(curve.initx, curve.inity, curve.npt);
    orvanda_gauto(curve.initx, curve.inity, curve.npt);
    vexel_r_first.first = true;
    const int mask = saturated_int(static_cast<double>(getnam("MASK")));
    const int ptype = saturated_int(static_cast<double>(getnam("PTYPE")));
    const int mode = std::abs(iaxis);
    if (mode == 0 || mode > 4) {
        rite("*** VEXEL ERROR: IAXIS is invalid");
        return;
    }
    const auto restore_colour = [&] {
        if (mask > -3 || ptype == 1) return;
        if (plot_colours.icolour_1 != pen_colours.icolour_1 || plot_colours.icolour_2 != pen_colours.icolour_2)
            plot_color(pen_colours.icolour_1, pen_colours.icolour_2);
    };
    if (mode == draw_axes_then_curve || mode == draw_axes_only) {
        if (gaxis() != 0) return;
    }
    if (mode != draw_axes_only) {
        if (orvanda_vxlt(curve) != 0) return;
        restore_colour();
    }
    if (mode == draw_curve_then_axes && gaxis() != 0) return;
    flush_plot();
}
