// The plain-number pieces of the black-and-white density renderers (see density_dither.h).
#include "contour/density_dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/hatching.h"
#include "core/pen.h"
#include "draw/dither.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/pool.h"

bool dither_dot(int r, int c, int i, int j) {
    if (r == 0 || c == 0) return false;
    const bool row = r > 0 ? i % r == 0 : i % -r != 0;
    const bool col = c > 0 ? j % c == 0 : j % -c != 0;
    return row && col;
}

int dither_band(const double* ilev, int nlevels, double v) {
    if (!std::isfinite(v)) return 0;
    if (v <= ilev[0]) return 1;
    if (v > ilev[nlevels]) return nlevels;
    const double* first = ilev + 1;
    const double* at = std::lower_bound(first, ilev + nlevels + 1, v);
    return saturated_narrow<int>(at - first) + 1;
}

std::vector<int> legend_heights(const double* ilev, int nlevels, int npixv, bool equally_spaced) {
    std::vector<int> h(static_cast<std::size_t>(std::max(nlevels, 0)), 0);
    const double span = ilev[nlevels] - ilev[0];
    for (int b = 1; b <= nlevels; ++b) {
        const double share = equally_spaced ? static_cast<double>(npixv) / nlevels
                                            : (ilev[b] - ilev[b - 1]) * npixv / span;
        h[static_cast<std::size_t>(b - 1)] = std::max(0, saturated_int(share));
    }
    return h;
}

namespace {

// A lower corner index limited to lo..hi - 1 and to the matrix (1..count - 1).
int lower(double e, int lo, int hi, int count) {
    const int k = saturated_int(std::trunc(e));
    return std::clamp(std::min(std::max(k, lo), hi - 1), 1, std::max(count - 1, 1));
}

}  // namespace

bool density_pixel_value(const DensityFrame& f, int i, int j, int nrows, int ncols, double& v) {
    double ei = 0.0, ej = 0.0;
    if (!density_pixel_indices(f, i, j, nrows, ncols, ei, ej)) return false;
    if (f.n < 2 || f.m < 2) return false;
    const int il = lower(ei, f.nlo, f.nhi, f.n);
    const int jl = lower(ej, f.mlo, f.mhi, f.m);
    v = density_blend(f, il, jl, ei - il, ej - jl);
    return std::isfinite(v);
}

PixelSampler::PixelSampler(const DensityFrame& f, int nrows, int ncols)
    : f_(f), nrows_(nrows), ncols_(ncols), plain_(!f.polar && f.n >= 2 && f.m >= 2) {
    if (!plain_) return;
    jl_.resize(static_cast<std::size_t>(std::max(ncols, 0)));
    fj_.resize(jl_.size());
    for (int j = 1; j <= ncols; ++j) {
        const double sj = ncols > 1 ? static_cast<double>(j - 1) / (ncols - 1) : 0.0;
        const double ej = f.rmlo + sj * (f.rmhi - f.rmlo);
        const int jl = lower(ej, f.mlo, f.mhi, f.m);
        jl_[static_cast<std::size_t>(j - 1)] = jl;
        fj_[static_cast<std::size_t>(j - 1)] = ej - jl;
    }
}

void PixelSampler::row(int i) {
    i_ = i;
    if (!plain_) return;
    const double si = nrows_ > 1 ? static_cast<double>(i - 1) / (nrows_ - 1) : 0.0;
    const double ei = f_.rnlo + si * (f_.rnhi - f_.rnlo);
    il_ = lower(ei, f_.nlo, f_.nhi, f_.n);
    fi_ = ei - il_;
    if (il_ == gathered_) return;
    const auto columns = static_cast<std::size_t>(f_.m);
    hi_.resize(columns + 1);
    lo_.resize(columns + 1);
    for (std::size_t c = 1; c <= columns; ++c) {
        const double* column = f_.a + static_cast<std::int64_t>(f_.n) * static_cast<std::int64_t>(c - 1);
        hi_[c] = column[il_];
        lo_[c] = column[il_ - 1];
    }
    gathered_ = il_;
}

DiffusionRows::~DiffusionRows() { (void)release(); }

int DiffusionRows::prepare(int ncols) {
    // Each pass starts from cleared rows: they are made afresh at the pass's width.
    if (release() != 0) return 1;
    const std::int64_t want = std::int64_t{ncols} + 4;
    for (std::size_t k = 0; k < 3; ++k) {
        if (chsize(address_[k], 0, want, 8) != 0) {
            error_message("DENSITY", "modifying dynamic array space");
            return 1;
        }
        made_[k] = want;
    }
    length_ = want;
    for (int k = 0; k < 3; ++k) std::fill_n(row(k), length_, 0.0);
    return 0;
}

int DiffusionRows::release() {
    int rc = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (made_[k] > 0 && chsize(address_[k], made_[k], 0, 8) != 0) rc = 1;
        made_[k] = 0;
    }
    length_ = 0;
    if (rc != 0) error_message("DENSITY", "modifying dynamic array space");
    return rc;
}

double* DiffusionRows::row(int k) const { return r8_ptr(address_[k]); }

void DiffusionRows::advance() {
    std::rotate(address_, address_ + 1, address_ + 3);
    std::rotate(made_, made_ + 1, made_ + 3);
    std::fill_n(row(2), length_, 0.0);
}

void dens_box_fill(int ipfill, DensBoxStyle& st) {
    st.erase = ipfill < 0;
    st.ipfilla = ipfill < 0 ? -ipfill : ipfill;
    st.fill = st.ipfilla >= 1 && st.ipfilla <= 10;
    st.dith = st.ipfilla > 10;
    st.idx = st.ipfilla / 10;
    st.idy = st.ipfilla % 10;
    // A zero step would put no dot in the box: the outline alone.
    if (st.dith && (st.idx == 0 || st.idy == 0)) st.dith = false;
}

void draw_dens_box(double xa, double ya, double avalue, const DensBoxStyle& st) {
    const double frac = (avalue - st.amin) / st.da;
    if (!(frac >= st.fmin && frac <= st.fmax)) return;
    const double dx = 0.5 * st.xside * frac;
    const double dy = 0.5 * st.yside * frac;
    const auto cut = [](double v, float lo, float hi) { return std::min(std::max(static_cast<float>(v), lo), hi); };
    const float xl = cut(xa - dx, st.xlaxis, st.xuaxis);
    const float xu = std::max(std::min(static_cast<float>(xa + dx), st.xuaxis), st.xlaxis);
    const float yl = cut(ya - dy, st.ylaxis, st.yuaxis);
    const float yu = std::max(std::min(static_cast<float>(ya + dy), st.yuaxis), st.ylaxis);
    const std::array<float, 5> px{xl, xu, xu, xl, xl};
    const std::array<float, 5> py{yl, yl, yu, yu, yl};
    plot_r(px[0], py[0], 3);
    for (std::size_t k = 1; k < 5; ++k) plot_r(px[k], py[k], 2);
    if (st.fill) hatch_draw(px.data(), py.data(), 5, st.ipfilla);
    if (st.dith) dither(px.data(), py.data(), 5, st.idx, st.idy, st.erase);
}
