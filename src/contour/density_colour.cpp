// pxdens: DENSITY in colour bands or random dots, each output path at its own resolution,
// with an optional colour bar. The colour style sends one line per run of equal colour
// along a pixel row (a one-byte-per-column row buffer in the pool); the random dots use a
// generator of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "contour/density_frame.h"
#include "contour/density_renderers.h"
#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "graph/page_services.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "store/pool.h"

namespace {

constexpr std::string_view routine = "DENSITY";
constexpr int colour_levels = 9;  // eight bands
constexpr int foreground = 8;

// Colour of each level (1..8) on the screen and plot file (COLOUR attribute), on a bitmap
// other than PNG (its first colour number) and on the PNG page (its second colour number).
constexpr std::array<int, 8> icolrs{0, 4, 6, 3, 5, 2, 7, 1};
constexpr std::array<int, 8> icolrp{0, 4, 6, 3, 5, 2, 7, 1};
constexpr std::array<int, 8> icolrb{0, 2, 6, 4, 5, 1, 3, 7};
constexpr std::array<int, 8> icolrb2{0, 4, 6, 3, 5, 2, 7, 1};
constexpr int png_bitmap = 6;

std::size_t entry(int level) { return static_cast<std::size_t>(std::clamp(level, 1, 8) - 1); }

void set_level_colour(DensityPass p, int level) {
    if (p == DensityPass::bitmap) {
        if (bitmap_device.ibit == png_bitmap)
            plot_colours.icolour_2 = icolrb2[entry(level)];
        else
            plot_colours.icolour_1 = icolrb[entry(level)];
        return;
    }
    (void)setnam("COLOUR", static_cast<float>((p == DensityPass::screen ? icolrs : icolrp)[entry(level)]));
}

// The colour scale: its levels and ends.
struct Scale {
    int nlevels = colour_levels;
    bool log = false;
    int iamin = 0, iamax = 0;
    double alow = 0.0, ahi = 0.0;
    bool nearly_flat = false;  // every pixel takes the middle of the scale
    double amax = 0.0;         // the data's largest value
};

// The texts of the nlevels labels of the colour bar, bottom to top. 0, or 1 after "error
// writing legend".
int bar_labels(const Scale& sc, std::vector<std::string>& labels) {
    const std::string format = density_label_format(sc.log, sc.iamin, sc.iamax);
    const double dyinc = (sc.ahi - sc.alow) / (sc.nlevels - 1);
    for (int k = 0; k < sc.nlevels; ++k) {
        std::string text, error;
        int rc = 0;
        if (sc.log) {
            rc = recio::format_to_text(format, {std::string_view("\t"), sc.iamin + k}, 132, text, error);
        } else {
            const double v = k == sc.nlevels - 1 ? sc.ahi : sc.alow + k * dyinc;
            rc = recio::format_to_text(format, {v}, 132, text, error);
        }
        if (rc != 0) {
            error_message(routine, "error writing legend");
            return 1;
        }
        text.resize(static_cast<std::size_t>(std::max(0, lensig(text))));
        labels.push_back(std::move(text));
    }
    return 0;
}

void label(const DensityStrip& st, float y, const std::string& text) {
    (void)psym(st.xll, y - st.hgt / 2.0f, st.hgt, text, 0.0f, saturated_narrow<int>(text.size()));
}

// One pass of the colour bar. False when interrupted.
bool bar_pass(DensityPass p, const DensityStrip& st, const Scale& sc, const std::vector<std::string>& labels) {
    const PixelGrid& g = grid_of(st, p);
    const HardcopyRange& h = hardcopyrange;
    const int bands = sc.nlevels - 1;
    const int nleg = std::max(0, g.nymax - g.nymin + 1) / bands;
    const float yhi = st.ylo + static_cast<float>(bands * nleg) * g.yinc;
    const float xlo = h.xminhp + static_cast<float>(g.nxmin - 1) * g.xinc;
    const float xhi = h.xminhp + static_cast<float>(g.nxmax - 1) * g.xinc;
    const auto row_y = [&](int row) { return h.yminhp + static_cast<float>(row - 1) * g.yinc; };
    int row = g.nymin;
    for (int icc = 1; icc <= bands; ++icc) {
        if (density_interrupted()) return false;
        if (st.hgt > 0.0f) {
            set_level_colour(p, foreground);
            label(st, row_y(row), labels[static_cast<std::size_t>(icc - 1)]);
        }
        set_level_colour(p, icc);
        for (int r = 0; r < nleg; ++r, ++row) {
            if (icc == 1) continue;
            plot_r(xlo, row_y(row), 3);
            plot_r(xhi, row_y(row), 2);
        }
        set_level_colour(p, foreground);
        plot_r(xlo, row_y(row), 3);
        plot_r(xlo, row_y(row), 2);
    }
    if (st.hgt > 0.0f) label(st, yhi, labels.back());
    plot_r(xlo, st.ylo, 3);
    plot_r(xhi, st.ylo, 2);
    plot_r(xhi, yhi, 2);
    plot_r(xlo, yhi, 2);
    plot_r(xlo, st.ylo, 2);
    if (p == DensityPass::screen) flush_plot();
    return true;
}

// The colour bar on every path. 0; 1 after an error; stop when interrupted.
int colour_bar(const Scale& sc, int profile, bool& stop) {
    std::vector<std::string> labels;
    if (bar_labels(sc, labels) != 0) return 1;
    const DensityStrip st = density_strip(profile);
    if (pixel_grids_fit(routine, {st.screen, st.plot_file, st.bitmap}) != 0) return 1;
    {
        const OutputSwitches saved;
        stop = !density_passes(saved, false, [&](DensityPass p) { return bar_pass(p, st, sc, labels); });
    }
    dwg_output("ON");
    (void)setnam("COLOUR", miscellaneous.colour);
    return 0;
}

// How a pixel's value is found.
struct Sampler {
    const DensityFrame& f;
    const Scale& sc;
    bool interpolate = true;  // bilinear; else the nearest matrix value
    bool deriv = false;

    // The normalised value dij of pixel (i, j) of a grid; false when the pixel has none.
    bool operator()(int i, int j, int nrows, int ncols, double& dij) const {
        double ei = 0.0, ej = 0.0;
        if (!density_pixel_indices(f, i, j, nrows, ncols, ei, ej)) return false;
        if (sc.nearly_flat) {
            dij = 0.5;
            return true;
        }
        double v = 0.0;
        if (interpolate || deriv) {
            const double shift = interpolate ? 0.0 : 0.5;
            const int il = lower(saturated_int(ei + shift), f.nlo, f.nhi, f.n);
            const int jl = lower(saturated_int(ej + shift), f.mlo, f.mhi, f.m);
            v = density_blend(f, il, jl, ei - il, ej - jl);
        } else {
            const int il = std::clamp(saturated_int(ei + 0.5), std::max(f.nlo, 1), std::min(f.nhi, f.n));
            const int jl = std::clamp(saturated_int(ej + 0.5), std::max(f.mlo, 1), std::min(f.mhi, f.m));
            v = f.a[(il - 1) + std::int64_t{f.n} * (jl - 1)];
        }
        if (!std::isfinite(v)) return false;
        // The decades end at the rounded maximum: data above it belong to the top band,
        // they do not wrap round to the bottom.
        if (sc.log && v > sc.ahi && v <= sc.amax) v = sc.ahi;
        dij = (v - sc.alow) / (sc.ahi - sc.alow);
        return true;
    }

    // A lower corner index limited to lo..hi - 1 and to the matrix (1..count - 1).
    static int lower(int k, int lo, int hi, int count) {
        return std::clamp(std::min(std::max(k, lo), hi - 1), 1, count - 1);
    }
};

// The row buffer of the colour style: one byte per pixel column, in the pool.
class RowBuffer {
public:
    RowBuffer() = default;
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    ~RowBuffer() {
        if (count_ > 0) (void)chsize(address_, count_, 0, 1);
    }
    // Sized to n bytes (contents undefined). 0, or 1 after a message.
    int resize(std::int64_t n) {
        if (n == count_) return 0;
        if (chsize(address_, count_, n, 1) != 0) {
            error_message(routine, "modifying dynamic array space");
            return 1;
        }
        count_ = n;
        return 0;
    }
    unsigned char* data() const { return reinterpret_cast<unsigned char*>(l1_ptr(address_)); }

private:
    std::int32_t address_ = 0;
    std::int64_t count_ = 0;
};

// The runs of equal level of one buffered row: a run of pixel columns js to je is one line
// from the first pixel's position to the last's, each pixel where the frame puts it.
void draw_runs(DensityPass p, const PixelGrid& g, const unsigned char* buf, int jstrt, int jend, float y, int& last) {
    const float x0 = hardcopyrange.xminhp;
    for (int js = jstrt; js <= jend;) {
        const int level = buf[js - 1];
        int je = js;
        while (je < jend && buf[je] == level) ++je;
        if (level > 1) {
            if (level != last || p == DensityPass::bitmap) set_level_colour(p, level);
            last = level;
            plot_r(x0 + static_cast<float>(g.nxmin + js - 2) * g.xinc, y, 3);
            plot_r(x0 + static_cast<float>(g.nxmin + je - 2) * g.xinc, y, 2);
        }
        js = je + 1;
    }
}

// One pass of the colour style. 0; 1 after an error; stop when interrupted.
int colour_pass(DensityPass p, const Sampler& sample, RowBuffer& buffer, bool& stop) {
    const PixelGrid& g = grid_of(sample.f, p);
    const int ncols = g.nxmax - g.nxmin + 1;
    const int nrows = g.nymax - g.nymin + 1;
    if (ncols < 1 || nrows < 1) return 0;
    if (buffer.resize(ncols) != 0) return 1;
    unsigned char* buf = buffer.data();
    const int levels = sample.sc.nlevels;
    int last = -1;
    for (int i = 1; i < nrows; ++i) {
        if (density_interrupted()) {
            stop = true;
            return 0;
        }
        int jstrt = 0, jend = -1;
        for (int j = 1; j < ncols; ++j) {
            if (j % 65536 == 0 && density_interrupted()) {
                stop = true;
                return 0;
            }
            buf[j - 1] = 1;
            double dij = 0.0;
            if (!sample(i, j, nrows, ncols, dij)) continue;
            if (dij > 0.0) buf[j - 1] = saturated_narrow<unsigned char>(colour_band(dij, levels));
            if (jstrt == 0) jstrt = j;
            jend = j;
        }
        const float y = hardcopyrange.yminhp + static_cast<float>(g.nymin + i - 2) * g.yinc;
        if (jstrt > 0) draw_runs(p, g, buf, jstrt, jend, y, last);
    }
    return 0;
}

// One pass of the random dots. False when interrupted.
bool random_pass(DensityPass p, const Sampler& sample, bool colr) {
    const PixelGrid& g = grid_of(sample.f, p);
    const int ncols = g.nxmax - g.nxmin + 1;
    const int nrows = g.nymax - g.nymin + 1;
    const int top = p == DensityPass::screen    ? sample.sc.nlevels - 1
                    : p == DensityPass::bitmap && bitmap_device.ibit == png_bitmap ? 8
                                                                                   : 7;
    const HardcopyRange& h = hardcopyrange;
    int last = -1;
    const auto visit = [&](int i, int j) {
        if (density_interrupted()) return false;
        double dij = 0.0;
        if (!sample(i, j, nrows, ncols, dij)) return true;
        const int level = random_dot_level(dij, density_uniform(), top);
        if (level < 1) return true;
        if (colr && (level != last || p == DensityPass::bitmap)) set_level_colour(p, level);
        last = level;
        if (level > 1)
            plot_point(h.xminhp + static_cast<float>(g.nxmin + j - 2) * g.xinc,
                       h.yminhp + static_cast<float>(g.nymin + i - 2) * g.yinc);
        return true;
    };
    if (p == DensityPass::screen) {
        for (int ro = 1; ro <= 3; ++ro)
            for (int co = 1; co <= 3; ++co)
                for (int i = 1 + ro; i <= nrows; i += 3)
                    for (int j = 1 + co; j <= ncols; j += 3)
                        if (!visit(i, j)) return false;
        return true;
    }
    const int step = p == DensityPass::plot_file ? 2 : 1;
    for (int i = 2; i <= nrows - 1; i += step)
        for (int j = 2; j <= ncols - 1; j += step)
            if (!visit(i, j)) return false;
    return true;
}

void flat_warning() {
    transparent_mode(0);
    transparent_mode2(0);
    warning_message(routine, "region is flat");
}

// The frame's left and bottom lines lie on the image's first pixel column and row on the
// screen and the page bitmap: they are drawn again over it, in the frame's colour.
void frame_over_image(const DensityFrame& f) {
    (void)setnam("COLOUR", miscellaneous.colour);
    plot_r(f.xlaxis, f.yuaxis, 3);
    plot_r(f.xlaxis, f.ylaxis, 2);
    plot_r(f.xuaxis, f.ylaxis, 2);
    flush_plot();
}

int render(const DensitySurface& s, bool legend, bool linear, bool points, bool colr, bool logrthm) {
    DensityFrame f;
    if (density_frame_setup(s, true, f) != 0) return 1;
    if (pixel_grids_fit(routine, {f.screen, f.plot_file, f.bitmap}) != 0) return 1;
    if (!(f.amin <= f.amax)) {  // no finite value to scale
        flat_warning();
        return 0;
    }
    Scale sc;
    sc.alow = f.alow;
    sc.ahi = f.ahi;
    sc.amax = f.amax;
    if (logrthm) {
        sc.log = true;
        sc.iamin = saturated_int(std::round(f.amin));
        sc.iamax = saturated_int(std::round(f.amax));
        if (sc.iamin == sc.iamax) {
            flat_warning();
            return 0;
        }
        if (std::int64_t{sc.iamax} - sc.iamin + 1 > colour_levels) {
            error_message(routine, "more than 8 decades for the colour scale");
            return 1;
        }
        sc.nlevels = sc.iamax - sc.iamin + 1;
        sc.alow = sc.iamin;
        sc.ahi = sc.iamax;
    }
    if (legend && colr) {
        bool stop = false;
        if (colour_bar(sc, s.profile, stop) != 0) return 1;
        if (stop) return 0;
    }
    if (s.profile > 0 && !density_profiles(s, f)) return 0;
    if (density_interrupted()) return 0;
    double amean = (f.amin + f.amax) / 2.0;
    if (amean == 0.0) amean = 1.0e-10;
    sc.nearly_flat = std::fabs((f.amax - f.amin) / amean) < 1.0e-5;
    if (sc.ahi - sc.alow == 0.0) {
        flat_warning();
        return 0;
    }
    const Sampler sample{f, sc, linear || points, s.deriv};
    RowBuffer buffer;
    int rc = 0;
    const OutputSwitches saved;
    (void)density_passes(saved, true, [&](DensityPass p) {
        if (points) return random_pass(p, sample, colr);
        bool stop = false;
        rc = colour_pass(p, sample, buffer, stop);
        if (rc != 0 || stop) return false;
        if (p != DensityPass::plot_file) frame_over_image(f);
        return true;
    });
    return rc;
}

}  // namespace

double density_uniform() {
    static std::mt19937 generator(19937u);
    return static_cast<double>(generator()) / 4294967296.0;
}

int random_dot_level(double dij, double r, int top) {
    if (dij < 0.0) dij = -10.0;
    if (!(dij * dij > r)) return 0;
    return std::min(top, saturated_int(top * dij + 0.999));
}

int colour_band(double dij, int levels) {
    if (!(dij > 0.0)) return 1;
    const double t = std::trunc(dij * (levels - 1) - 0.0001);
    return saturated_int(std::fmod(t, levels - 1)) + 1;
}

int pxdens(const DensitySurface& s, bool legend, bool linear, bool points, bool colr, bool logrthm) {
    const int rc = render(s, legend, linear, points, colr, logrthm);
    dwg_output("ON");
    return rc;
}
