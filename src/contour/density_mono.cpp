// density_mono: DENSITY in dot patterns, one pattern a band of values, each output path at
// its own resolution, with an optional legend strip of the patterns, dots along the band
// boundaries and the share of the area and of the volume in every band.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "contour/density_dither.h"
#include "contour/density_frame.h"
#include "contour/density_renderers.h"
#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "core/world_coords.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "graph/page_services.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "DENSITY";

int no_space() {
    error_message(routine, "modifying dynamic array space");
    return 1;
}

int flat() {
    error_message(routine, "the region is flat");
    return 1;
}

// The bands: their boundaries and dot patterns.
struct Bands {
    int nlevels = 0;
    const double* ilev = nullptr;      // nlevels + 1 boundaries
    const std::int32_t* steps = nullptr;  // pair k serves band nlevels - k + 1
    bool log = false;
    int iamin = 0, iamax = 0;

    bool dot(int band, int i, int j) const {
        const std::size_t k = static_cast<std::size_t>(nlevels - band);  // pair k + 1, from 0
        return dither_dot(steps[2 * k], steps[2 * k + 1], i, j);
    }
};

// The decades as bands: the dot-step table rebuilt, the highest decade solid, the lowest blank.
int log_bands(const DensityFrame& f, DitherBands& out, Bands& b) {
    b.log = true;
    const double lo = std::round(f.amin), hi = std::round(f.amax);
    if (!(hi - lo >= 1.0)) return flat();
    if (hi - lo > max_dither_bands) {
        error_message(routine, "too many contour levels");
        return 1;
    }
    b.iamin = saturated_int(lo);
    b.iamax = saturated_int(hi);
    const int nl = b.iamax - b.iamin;
    if (nl > out.nlevels) {
        if (get_more_space(out.nskip, 2 * std::int64_t{out.nlevels}, 2 * std::int64_t{nl}, 4) != 0) return no_space();
    }
    out.nlevels = nl;
    std::int32_t* t = i4_ptr(out.nskip);
    for (int k = 1; k < nl; ++k) t[2 * k - 2] = t[2 * k - 1] = 2 * k - 1;
    t[2 * nl - 2] = t[2 * nl - 1] = 10000;
    return 0;
}

// The boundaries and the share arrays. 0, or 1 after a message.
int levels(const DensityFrame& f, DitherBands& out, Bands& b) {
    const int nl = out.nlevels;
    if (get_temp_space(out.bins1, nl, 8) != 0 || get_temp_space(out.bins2, nl, 8) != 0 ||
        get_temp_space(out.ilev, std::int64_t{nl} + 1, 8) != 0) {
        out.bins1 = out.bins2 = out.ilev = 0;
        return no_space();
    }
    std::fill_n(r8_ptr(out.bins1), nl, 0.0);
    std::fill_n(r8_ptr(out.bins2), nl, 0.0);
    double* ilev = r8_ptr(out.ilev);
    if (b.log) {
        for (int k = 0; k <= nl; ++k) ilev[k] = b.iamin + k;
    } else {
        ilev[0] = f.alow;
        if (out.initlv == -1) {
            for (int k = 2; k <= nl; ++k) ilev[k - 1] = f.alow + (k - 1) * (f.ahi - f.alow) / nl;
        } else {
            const double* u = r8_ptr(out.initlv);
            if (u[0] <= f.amin) {
                error_message(routine, "first contour level <= data minimum");
                return 1;
            }
            if (u[nl - 2] >= f.amax) {
                error_message(routine, "last contour level >= data maximum");
                return 1;
            }
            std::copy_n(u, nl - 1, ilev + 1);
        }
        ilev[nl] = f.ahi;
    }
    b.nlevels = nl;
    b.ilev = ilev;
    b.steps = i4_ptr(out.nskip);
    return 0;
}

// The labels of the legend strip, bottom to top (nlevels + 1). 0, or 1 after a message.
int legend_labels(const Bands& b, std::vector<std::string>& labels) {
    const std::string format = density_label_format(b.log, b.iamin, b.iamax);
    for (int k = 0; k <= b.nlevels; ++k) {
        std::string text, error;
        const int rc = b.log ? recio::format_to_text(format, {std::string_view("\t"), b.iamin + k}, 132, text, error)
                             : recio::format_to_text(format, {b.ilev[k]}, 132, text, error);
        if (rc != 0) {
            error_message(routine, "error writing legend");
            return 1;
        }
        text.resize(static_cast<std::size_t>(std::max(0, lensig(text))));
        labels.push_back(std::move(text));
    }
    return 0;
}

// A dot: pen 20 on the screen, the dot of the line width on the other paths.
void dot_at(DensityPass p, float x, float y) {
    if (p == DensityPass::screen)
        plot_r(x, y, 20);
    else
        plot_point(x, y);
}

// Dots at xs along the height y, in order.
void dots_at(DensityPass p, const std::vector<float>& xs, float y) {
    plot_dot_row(xs.data(), xs.size(), y, p == DensityPass::screen);
}

float pixel_x(const PixelGrid& g, int j) { return hardcopyrange.xminhp + static_cast<float>(g.nxmin + j - 2) * g.xinc; }
float pixel_y(const PixelGrid& g, int i) { return hardcopyrange.yminhp + static_cast<float>(g.nymin + i - 2) * g.yinc; }

// One pass of the legend strip. False when interrupted.
bool legend_pass(DensityPass p, const DensityStrip& st, const Bands& b, bool equally_spaced,
                 const std::vector<std::string>& labels) {
    const PixelGrid& g = grid_of(st, p);
    const int npixv = std::max(0, g.nymax - g.nymin + 1);
    const int npixh = std::max(0, g.nxmax - g.nxmin + 1);
    const std::vector<int> nleg = legend_heights(b.ilev, b.nlevels, npixv, equally_spaced);
    int total = 0;
    for (const int h : nleg) total += h;
    const float yhi = st.ylo + static_cast<float>(total) * g.yinc;
    const auto label = [&](float y, const std::string& text) {
        (void)psym(st.xll, y - st.hgt / 2.0f, st.hgt, text, 0.0f, saturated_narrow<int>(text.size()));
    };
    int row = 1;  // the band's first pixel row in the strip
    for (int band = 1; band <= b.nlevels; ++band) {
        if (density_interrupted()) return false;
        if (st.hgt > 0.0f) label(pixel_y(g, row), labels[static_cast<std::size_t>(band - 1)]);
        const int h = nleg[static_cast<std::size_t>(band - 1)];
        for (int i = 1; i <= h; ++i)
            for (int j = 1; j <= npixh; ++j)
                if (b.dot(band, i, j)) dot_at(p, pixel_x(g, j), pixel_y(g, row + i - 1));
        row += h;
        plot_r(st.xlo, pixel_y(g, row), 3);
        plot_r(st.xhi, pixel_y(g, row), 2);
    }
    if (st.hgt > 0.0f) label(yhi, labels.back());
    plot_r(st.xlo, st.ylo, 3);
    plot_r(st.xhi, st.ylo, 2);
    plot_r(st.xhi, yhi, 2);
    plot_r(st.xlo, yhi, 2);
    plot_r(st.xlo, st.ylo, 2);
    if (p == DensityPass::screen) flush_plot();
    return true;
}

// The legend strip on every path. 0; 1 after a message; stop when interrupted.
int legend_strip(const Bands& b, bool equally_spaced, int profile, bool& stop) {
    std::vector<std::string> labels;
    if (legend_labels(b, labels) != 0) return 1;
    const DensityStrip st = density_strip(profile);
    if (pixel_grids_fit(routine, {st.screen, st.plot_file, st.bitmap}) != 0) return 1;
    {
        const OutputSwitches saved;
        stop = !density_passes(saved, false,
                               [&](DensityPass p) { return legend_pass(p, st, b, equally_spaced, labels); });
    }
    dwg_output("ON");
    return 0;
}

// The grid the shares are counted on: the screen's when it is on, else the plot file's,
// the bitmap's, or that of a PostScript file at POSTRES.
PixelGrid share_grid(const DensityFrame& f) {
    if (plotmonitor.imonitor != 0) return f.screen;
    if (plotmonitor2.imonitor2 != 0) return f.plot_file;
    if (to_bit_or_not.well) return f.bitmap;
    float xl = 0.0f, yl = 0.0f, xu = 0.0f, yu = 0.0f;
    (void)vexel_convert(f.xmn2, f.ymn2, xl, yl, 1);
    (void)vexel_convert(f.xmx2, f.ymx2, xu, yu, 1);
    return postscript_pixel_grid(xl, xu, yl, yu);
}

// The area and volume of every band, in percent, counted on the pixels of g. False when
// interrupted.
bool count_shares(const DensityFrame& f, const PixelGrid& g, const Bands& b, const DitherBands& out) {
    const int nrows = g.nymax - g.nymin + 1;
    const int ncols = g.nxmax - g.nxmin + 1;
    double* bins1 = r8_ptr(out.bins1);
    double* bins2 = r8_ptr(out.bins2);
    double totvolm = 0.0;
    PixelSampler sample(f, nrows, ncols);
    for (int i = 1; i <= nrows; ++i) {
        if (density_interrupted()) return false;
        sample.row(i);
        for (int j = 1; j <= ncols; ++j) {
            if (j % 65536 == 0 && density_interrupted()) return false;
            double v = 0.0;
            if (!sample.value(j, v)) continue;
            const int band = dither_band(b.ilev, b.nlevels, v);
            const auto k = static_cast<std::size_t>(band - 1);
            bins1[k] += 1.0;
            const double counted = std::clamp(v, b.ilev[0], b.ilev[b.nlevels]);
            bins2[k] += std::fabs(counted);
            totvolm += std::fabs(counted);
        }
    }
    const double totarea = std::max(0.0, static_cast<double>(nrows)) * std::max(0, ncols);
    for (int k = 0; k < b.nlevels; ++k) {
        if (out.areas && totarea > 0.0) bins1[k] = 100.0 * bins1[k] / totarea;
        if (out.volumes && totvolm > 0.0) bins2[k] = 100.0 * bins2[k] / totvolm;
    }
    return true;
}

// The band map of a pass, in temporary space, grown when a pass needs more.
class BandMap {
public:
    // Room for count pixels, each written by the pass. 0, or 1 after a message.
    int prepare(std::int64_t count) {
        if (count > size_) {
            if (get_more_space(address_, size_, count, 2) != 0) return no_space();
            size_ = count;
        }
        return 0;
    }
    std::int16_t* data() const { return &i2d(std::int64_t{address_} + 1); }

private:
    std::int32_t address_ = 0;
    std::int64_t size_ = 0;
};

// dither_band for the pixels of a pass, which mostly fall in the band of the pixel before:
// that band is tried first where the boundaries are finite and increasing (the same band
// as the search then), the search made otherwise.
class BandFinder {
public:
    explicit BandFinder(const Bands& b)
        : ilev_(b.ilev), nlevels_(b.nlevels),
          ordered_(std::all_of(b.ilev, b.ilev + b.nlevels + 1, [](double v) { return std::isfinite(v); }) &&
                   std::is_sorted(b.ilev, b.ilev + b.nlevels + 1)) {}
    int operator()(double v) {
        if (ordered_ && ilev_[last_ - 1] < v && v <= ilev_[last_]) return last_;
        const int band = dither_band(ilev_, nlevels_, v);
        if (band >= 1) last_ = band;
        return band;
    }

private:
    const double* ilev_;
    int nlevels_;
    bool ordered_;
    int last_ = 1;
};

// The dot pattern of every band along one pixel row: whether the row step admits the row,
// found once a row, and the column step. Used where the bands are no more than the columns
// (else b.dot is asked each pixel).
class RowPatterns {
public:
    RowPatterns(const Bands& b, int ncols) : b_(b), per_row_(b.nlevels <= ncols) {
        if (!per_row_) return;
        const auto n = static_cast<std::size_t>(b.nlevels) + 1;
        row_ok_.assign(n, 0);
        col_.assign(n, 0);
        for (int band = 1; band <= b.nlevels; ++band) col_[static_cast<std::size_t>(band)] = step(band, 1);
    }
    void row(int i) {
        i_ = i;
        if (!per_row_) return;
        for (int band = 1; band <= b_.nlevels; ++band) {
            const int r = step(band, 0);
            row_ok_[static_cast<std::size_t>(band)] = r != 0 && (r > 0 ? i % r == 0 : i % -r != 0);
        }
    }
    bool dot(int band, int j) const {
        if (!per_row_) return b_.dot(band, i_, j);
        const auto k = static_cast<std::size_t>(band);
        if (row_ok_[k] == 0) return false;
        const int c = col_[k];
        return c != 0 && (c > 0 ? j % c == 0 : j % -c != 0);
    }

private:
    int step(int band, int which) const {
        return b_.steps[2 * static_cast<std::size_t>(b_.nlevels - band) + static_cast<std::size_t>(which)];
    }
    const Bands& b_;
    bool per_row_;
    int i_ = 1;
    std::vector<char> row_ok_;
    std::vector<int> col_;
};

// One pass of the image: every pixel classified and its dot drawn, then the boundaries.
// 0; 1 after a message; stop when interrupted.
int image_pass(DensityPass p, const DensityFrame& f, const Bands& b, bool lines, BandMap& map, bool& stop) {
    const PixelGrid& g = grid_of(f, p);
    const int nrows = g.nymax - g.nymin + 1;
    const int ncols = g.nxmax - g.nxmin + 1;
    if (nrows < 1 || ncols < 1) return 0;
    if (map.prepare(std::int64_t{nrows} * ncols) != 0) return 1;
    PixelSampler sample(f, nrows, ncols);
    BandFinder find_band(b);
    RowPatterns pattern(b, ncols);
    std::vector<float> xs;  // the dots of a row
    xs.reserve(static_cast<std::size_t>(ncols));
    for (int i = 1; i <= nrows; ++i) {
        if (density_interrupted()) {
            stop = true;
            return 0;
        }
        sample.row(i);
        pattern.row(i);
        std::int16_t* m = map.data() + std::int64_t{i - 1} * ncols;
        xs.clear();
        for (int j = 1; j <= ncols; ++j) {
            if (j % 65536 == 0 && density_interrupted()) {
                stop = true;
                return 0;
            }
            double v = 0.0;
            if (!sample.value(j, v)) {
                m[j - 1] = 0;
                continue;
            }
            const int band = find_band(v);
            const bool dot = pattern.dot(band, j);
            m[j - 1] = static_cast<std::int16_t>(dot ? -band : band);
            if (dot) xs.push_back(pixel_x(g, j));
        }
        dots_at(p, xs, pixel_y(g, i));
    }
    if (lines) boundary_dots(map.data(), nrows, ncols, [&](int i, int j) { dot_at(p, pixel_x(g, j), pixel_y(g, i)); });
    if (p == DensityPass::screen) flush_plot();
    return 0;
}

int render(const DensitySurface& s, bool legend, bool equally_spaced, bool logrthm, DitherBands& out) {
    DensityFrame f;
    if (density_frame_setup(s, false, f) != 0) return 1;
    if (pixel_grids_fit(routine, {f.screen, f.plot_file, f.bitmap}) != 0) return 1;
    if (!(f.amin <= f.amax)) return flat();
    Bands b;
    if (logrthm && log_bands(f, out, b) != 0) return 1;
    if (out.nlevels < 1) return flat();
    if (out.nlevels > max_dither_bands) {
        error_message(routine, "too many contour levels");
        return 1;
    }
    double amean = (f.amin + f.amax) / 2.0;
    if (amean == 0.0) amean = 1.0e-10;
    if (f.ahi == f.alow || std::fabs((f.amax - f.amin) / amean) < 1.0e-5) return flat();
    if (levels(f, out, b) != 0) return 1;
    if (legend) {
        bool stop = false;
        if (legend_strip(b, equally_spaced, s.profile, stop) != 0) return 1;
        if (stop) return 0;
    }
    if (s.profile > 0 && !density_profiles(s, f)) return 0;
    if (density_interrupted()) return 0;
    if (out.areas || out.volumes) {
        const PixelGrid g = share_grid(f);
        if (pixel_grids_fit(routine, {g}) != 0) return 1;
        if (!count_shares(f, g, b, out)) return 0;
    }
    BandMap map;
    int rc = 0;
    const OutputSwitches saved;
    (void)density_passes(saved, true, [&](DensityPass p) {
        bool stop = false;
        rc = image_pass(p, f, b, out.lines, map, stop);
        return rc == 0 && !stop;
    });
    return rc;
}

}  // namespace

int density_mono(const DensitySurface& s, bool legend, bool equally_spaced, bool logrthm, DitherBands& bands) {
    const int rc = render(s, legend, equally_spaced, logrthm, bands);
    dwg_output("ON");
    return rc;
}
