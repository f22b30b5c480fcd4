// diffusion: DENSITY as black and white dots by error diffusion (the Jarvis, Judice and
// Ninke kernel), each output path dithered separately at its own resolution, with three
// rows of errors in the dynamic array space.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "contour/density_dither.h"
#include "contour/density_frame.h"
#include "contour/density_renderers.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "core/sysutil.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "eval/worker_pool.h"
#include "graph/page_services.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"

namespace {

constexpr std::string_view routine = "DENSITY";

// Pixels of a grid from which its diffusion works ahead of the dots on another thread.
constexpr std::int64_t rows_ahead_from = std::int64_t{1} << 16;

// Whether a polar pixel lies inside the radius and angle ranges (frame step 13's position).
bool inside_sector(const DensityFrame& f, int i, int j, int nrows, int ncols) {
    double rad = 0.0, theta = 0.0;
    density_polar_position(f, i, j, nrows, ncols, rad, theta);
    return f.radmin <= rad && rad <= f.radmax && f.thetamin <= theta && theta <= f.thetamax;
}

// One pass over the grid of p. 0; 1 after a message; stop when interrupted.
int diffusion_pass(DensityPass p, const DensityFrame& f, DiffusionRows& rows, bool& stop) {
    const PixelGrid& g = grid_of(f, p);
    const int nrows = g.nymax - g.nymin + 1;
    const int ncols = g.nxmax - g.nxmin + 1;
    if (nrows < 1 || ncols < 1) return 0;
    if (rows.prepare(ncols) != 0) return 1;
    const double ahimalow = f.ahi - f.alow;
    PixelSampler sample(f, nrows, ncols);
    int current = 0;
    const auto value = [&](int i, int j, double& dij) {
        if (i != current) {
            sample.row(i);
            current = i;
        }
        double v = 0.0;
        if (!sample.value(j, v)) return DiffusionPixel::outside;
        dij = (std::min(v, f.ahi) - f.alow) / ahimalow;
        if (f.polar && !inside_sector(f, i, j, nrows, ncols)) return DiffusionPixel::value_without_dot;
        return DiffusionPixel::value;
    };
    // The dots of a row go out together when the row is done.
    const float xorg = hardcopyrange.xminhp, yorg = hardcopyrange.yminhp;
    std::vector<float> xs;
    xs.reserve(static_cast<std::size_t>(ncols));
    int row = 0;
    const auto flush_row = [&] {
        if (!xs.empty()) plot_dot_row(xs.data(), xs.size(), yorg + static_cast<float>(g.nymin + row - 2) * g.yinc, true);
        xs.clear();
    };
    const auto dot = [&](int i, int j) {
        if (i != row) {
            flush_row();
            row = i;
        }
        xs.push_back(xorg + static_cast<float>(g.nxmin + j - 2) * g.xinc);
    };
    // A big grid's rows are diffused on another core while the dots of those before go out.
    const bool ahead = std::int64_t{nrows} * ncols >= rows_ahead_from && worker_pool::thread_count() > 1;
    stop = ahead ? !diffuse_grid_ahead(rows, nrows, ncols, value, dot) : !diffuse_grid(rows, nrows, ncols, value, dot);
    flush_row();
    if (p == DensityPass::screen) flush_plot();
    return 0;
}

int render(const DensitySurface& s) {
    DensityFrame f;
    if (density_frame_setup(s, false, f) != 0) return 1;
    if (pixel_grids_fit(routine, {f.screen, f.plot_file, f.bitmap}) != 0) return 1;
    if (!(f.amin <= f.amax) || f.ahi - f.alow == 0.0) {
        error_message(routine, "Region is flat");
        return 1;
    }
    if (s.profile > 0 && !density_profiles(s, f)) return 0;
    if (density_interrupted()) return 0;
    double amean = (f.amin + f.amax) / 2.0;
    if (amean == 0.0) amean = 1.0e-10;
    if (std::fabs((f.amax - f.amin) / amean) < 1.0e-5) {
        error_message(routine, "Region is flat");
        return 1;
    }
    DiffusionRows rows;
    int rc = 0;
    {
        const OutputSwitches saved;
        (void)density_passes(saved, true, plot_output_unit.iouts, [&](DensityPass p) {
            bool stop = false;
            rc = diffusion_pass(p, f, rows, stop);
            return rc == 0 && !stop;
        });
    }
    if (rows.release() != 0) rc = 1;
    return rc;
}

}  // namespace

int diffusion(const DensitySurface& s) {
    const int rc = render(s);
    dwg_output("ON");
    return rc;
}
