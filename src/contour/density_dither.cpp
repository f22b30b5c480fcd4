// The plain-number pieces of the black-and-white density renderers (see density_dither.h).
#include "contour/density_dither.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/hatching.h"
#include "core/pen.h"
#include "draw/dither.h"
#include "eval/worker_pool.h"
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

namespace {

#if defined(__x86_64__)
// The error a pixel of value dij passes on: (dij - 1) / 48 when it is dotted (dij at least
// 0.5 and may_dot), else dij / 48. Both quotients are worked out while the comparison is
// made and one is picked by a mask in the vector registers: a branch on the dot would be
// mispredicted half the time, and each pixel waits for this from the pixel before.
double pixel_error(double dij, bool may_dot, bool& drawn) {
    const __m128d d = _mm_set_sd(dij);
    const __m128d may = _mm_castsi128_pd(_mm_cvtsi64_si128(-static_cast<long long>(may_dot)));
    const __m128d dotted = _mm_and_pd(_mm_cmpge_sd(d, _mm_set_sd(0.5)), may);
    const __m128d kept = _mm_div_sd(d, _mm_set_sd(48.0));
    const __m128d left = _mm_div_sd(_mm_sub_sd(d, _mm_set_sd(1.0)), _mm_set_sd(48.0));
    drawn = (_mm_movemask_pd(dotted) & 1) != 0;
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(dotted, left), _mm_andnot_pd(dotted, kept)));
}
#else
double pixel_error(double dij, bool may_dot, bool& drawn) {
    drawn = (dij >= 0.5) & may_dot;
    const double kept = dij / 48.0, left = (dij - 1.0) / 48.0;
    const std::uint64_t pick = std::uint64_t{0} - static_cast<std::uint64_t>(drawn);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(left) & pick) |
                                 (std::bit_cast<std::uint64_t>(kept) & ~pick));
}
#endif

}  // namespace

DiffusionRow::DiffusionRow(int ncols)
    : values_(static_cast<std::size_t>(std::max(ncols, 0))), kinds_(values_.size(), DiffusionPixel::outside) {}

namespace {

// The pass of one row over its error rows d1 (its own), d2 and d3, pixel by pixel.
class RowPass {
public:
    RowPass(const std::vector<double>& values, const std::vector<DiffusionPixel>& kinds, const double* d1, double* d2,
            double* d3, int* dotted)
        : values_(values.data()), kinds_(kinds.data()), d1_(d1), d2_(d2), d3_(d3), dotted_(dotted),
          here_(d1[2]), right_(d1[3]) {}
    // Pixel k (from 0). The row's own errors are carried along: here_ the one of the pixel at
    // hand and right_ of its right neighbour, read from the row one element ahead.
    void step(std::size_t k) {
        const std::size_t e = k + 2;  // element j + 2 of pixel j, from 0
        const double ahead = d1_[e + 2];
        if (kinds_[k] == DiffusionPixel::outside) {
            here_ = right_;
            right_ = ahead;
            return;
        }
        bool drawn = false;
        const double err = pixel_error(values_[k] + here_, kinds_[k] == DiffusionPixel::value, drawn);
        dotted_[ndots_] = static_cast<int>(k) + 1;
        ndots_ += drawn;
        here_ = right_ + 7 * err;
        right_ = ahead + 5 * err;
        constexpr std::array<double, 5> next{3, 5, 7, 5, 3};
        constexpr std::array<double, 5> after{1, 3, 5, 3, 1};
        for (std::size_t n = 0; n < 5; ++n) {
            d2_[e - 2 + n] += next[n] * err;
            d3_[e - 2 + n] += after[n] * err;
        }
    }
    std::size_t dots() const { return ndots_; }

private:
    const double* values_;
    const DiffusionPixel* kinds_;
    const double* d1_;
    double* d2_;
    double* d3_;
    int* dotted_;
    double here_, right_;
    std::size_t ndots_ = 0;
};

// How far the second row of a pair stays behind the first: its pixel k reads and adds to
// elements up to k + 4, which the first row's pixel k + 4 is the last to change.
constexpr std::size_t pair_lag = 6;

}  // namespace

std::size_t DiffusionRow::diffuse(DiffusionRows& rows, int* dotted) const {
    const std::size_t n = diffuse(rows.row(0), rows.row(1), rows.row(2), dotted);
    rows.advance();
    return n;
}

std::size_t DiffusionRow::diffuse(const double* d1, double* d2, double* d3, int* dotted) const {
    RowPass pass(values_, kinds_, d1, d2, d3, dotted);
    for (std::size_t k = 0; k < values_.size(); ++k) pass.step(k);
    return pass.dots();
}

std::pair<std::size_t, std::size_t> DiffusionRow::diffuse_pair(const DiffusionRow& first, const DiffusionRow& second,
                                                                std::array<double*, 4>& errors, int* dotted1,
                                                                int* dotted2) {
    RowPass one(first.values_, first.kinds_, errors[0], errors[1], errors[2], dotted1);
    const std::size_t width = first.values_.size();
    std::size_t k = 0;
    for (; k < std::min(pair_lag, width); ++k) one.step(k);
    // The second row starts only now: it reads its own errors from the first's next row.
    RowPass two(second.values_, second.kinds_, errors[1], errors[2], errors[3], dotted2);
    // Each pixel waits for the one before it in its row; two rows side by side keep the
    // processor busy while each waits.
    for (; k < width; ++k) {
        one.step(k);
        two.step(k - pair_lag);
    }
    for (k = width > pair_lag ? width - pair_lag : 0; k < width; ++k) two.step(k);
    std::rotate(errors.begin(), errors.begin() + 2, errors.end());
    std::fill_n(errors[2], width + 4, 0.0);
    std::fill_n(errors[3], width + 4, 0.0);
    return {one.dots(), two.dots()};
}

DiffusionAhead::DiffusionAhead(int nrows, int ncols)
    : nrows_(nrows),
      width_(static_cast<std::size_t>(std::max(ncols, 0))),
      row_(ncols),
      second_(ncols),
      fourth_(width_ + 4, 0.0),
      dotted_(static_cast<std::size_t>(depth) * width_) {}

DiffusionAhead::~DiffusionAhead() { stop(); }

bool DiffusionAhead::start(DiffusionRows& rows, std::function<void(int, DiffusionRow&)> sample) {
    rows_ = &rows;
    sample_ = std::move(sample);
    // The thread blocks every signal, so that Ctrl-C reaches the thread that polls for it.
    return worker_pool::start_quiet(thread_, [this] { work(); });
}

void DiffusionAhead::work() {
    // What goes wrong here (no memory) is raised again on the caller's thread, as it would
    // be row by row.
    try {
        diffuse_rows();
    } catch (...) {
        error_ = std::current_exception();
        made_.store(std::numeric_limits<int>::max(), std::memory_order_release);
        made_.notify_one();
    }
}

void DiffusionAhead::diffuse_rows() {
    // The three error rows and a fourth, for the rows two at a time; the last row of an odd
    // count alone.
    std::array<double*, 4> errors{rows_->row(0), rows_->row(1), rows_->row(2), fourth_.data()};
    for (int i = 1; i <= nrows_; i += 2) {
        const bool pair = i < nrows_;
        const int last = pair ? i + 1 : i;
        // Wait for room: the caller has drawn all but depth of the rows up to the last.
        for (int drawn = taken_.load(std::memory_order_acquire); last - drawn > depth;
             drawn = taken_.load(std::memory_order_acquire))
            taken_.wait(drawn, std::memory_order_acquire);
        if (quit_.load(std::memory_order_acquire)) return;
        const auto slot = [&](int r) { return static_cast<std::size_t>((r - 1) % depth); };
        int* dotted1 = dotted_.data() + slot(i) * width_;
        sample_(i, row_);
        if (pair) {
            sample_(i + 1, second_);
            const auto [n1, n2] =
                DiffusionRow::diffuse_pair(row_, second_, errors, dotted1, dotted_.data() + slot(i + 1) * width_);
            counts_[slot(i)] = n1;
            counts_[slot(i + 1)] = n2;
        } else {
            counts_[slot(i)] = row_.diffuse(errors[0], errors[1], errors[2], dotted1);
        }
        made_.store(last, std::memory_order_release);
        made_.notify_one();
    }
}

std::pair<const int*, std::size_t> DiffusionAhead::dots(int i) {
    int made = made_.load(std::memory_order_acquire);
    for (; made < i; made = made_.load(std::memory_order_acquire)) made_.wait(made, std::memory_order_acquire);
    // The failure's mark is stored after the failure itself, and nothing is stored after it:
    // only then may this thread look at the failure.
    if (made == std::numeric_limits<int>::max()) {
        stop();
        std::rethrow_exception(error_);
    }
    const auto slot = static_cast<std::size_t>((i - 1) % depth);
    return {dotted_.data() + slot * width_, counts_[slot]};
}

void DiffusionAhead::taken(int i) {
    taken_.store(i, std::memory_order_release);
    taken_.notify_one();
}

void DiffusionAhead::stop() {
    if (!thread_.joinable()) return;
    quit_.store(true, std::memory_order_release);
    // Room for every row, so that a thread waiting for some sees quit_.
    taken_.store(nrows_ + depth, std::memory_order_release);
    taken_.notify_one();
    thread_.join();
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
