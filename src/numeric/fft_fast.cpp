// The fast passes of cft: the plain recursion's butterflies (fft.cpp), each with the same
// operations in the same order, so the values agree bit for bit, but laid out for speed. The
// series is first put in digit-reversed order (in cache-sized strips), then each level's
// butterflies run in place over the real and imaginary parts held apart, four butterflies
// at a time in vectors: nodes of up to small_node values run all their levels while they sit
// in cache, longer ones a tile of butterflies at a time with the tile's rotation factors made
// from one table of quarter-turn roots. Called through cft and cft_real.
#include "numeric/fft.h"
#include "numeric/fft_parts.h"
#include "platform/cpu_clones.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace fft_parts {

namespace {

// Nodes this long (values) run all their levels at once: their two arrays fit the cache.
constexpr std::int64_t small_node = std::int64_t{1} << 13;
// Butterflies a tile of a long node's level, with their rotation factors made for the tile.
constexpr std::int64_t tile = 256;
// The digit reversal runs in strips this long (the lower digits of the position).
constexpr std::int64_t strip_limit = std::int64_t{1} << 12;

// One pass of butterflies: the p sub-series of m values at re + r m, im + r m (r < p) become
// the node's transform in place; rotation factor r >= 1 of butterfly k at
// twr/twi[(r - 1) tw_stride + k - tw_first], the root that takes part r to output q at
// wr/wi[r p + q], and the factor of part 0 one_r + i one_i.
struct Butterflies {
    double* re = nullptr;
    double* im = nullptr;
    std::int64_t m = 0;
    int p = 0;
    const double* twr = nullptr;
    const double* twi = nullptr;
    std::int64_t tw_stride = 0;
    std::int64_t tw_first = 0;
    const double* wr = nullptr;
    const double* wi = nullptr;
    double one_r = 1.0, one_i = 0.0;
};

// Vectors are handed through references only: no signature passes or returns one by value.
template <class V>
[[gnu::always_inline]] inline void load(V& v, const double* at) {
    if constexpr (sizeof(V) == sizeof(double))
        v = *at;
    else
        v = *lanes_at(at);
}

template <class V>
[[gnu::always_inline]] inline void store(double* at, const V& v) {
    if constexpr (sizeof(V) == sizeof(double))
        *at = v;
    else
        *lanes_at(at) = v;
}

template <class V>
[[gnu::always_inline]] inline void splat(V& v, double x) {
    if constexpr (sizeof(V) == sizeof(double))
        v = x;
    else
        v = V{x, x, x, x};
}

// Butterfly k (and the next ones in the lanes of V): the complex products of the plain
// recursion, (a + ib)(c + id) = (ac - bd) + i(ad + bc), and the sums in its order.
template <int P, class V>
[[gnu::always_inline]] inline void butterfly(const Butterflies& b, std::int64_t k) {
    constexpr int cap = P != 0 ? P : largest_factor;
    const int p = P != 0 ? P : b.p;
    V tr[cap], ti[cap];
    V xr, xi, cr, ci;
    load(xr, b.re + k);
    load(xi, b.im + k);
    splat(cr, b.one_r);
    splat(ci, b.one_i);
    tr[0] = xr * cr - xi * ci;
    ti[0] = xr * ci + xi * cr;
    for (int r = 1; r < p; ++r) {
        const std::int64_t at = r * b.m + k;
        const std::int64_t tw = (r - 1) * b.tw_stride + (k - b.tw_first);
        load(xr, b.re + at);
        load(xi, b.im + at);
        load(cr, b.twr + tw);
        load(ci, b.twi + tw);
        tr[r] = xr * cr - xi * ci;
        ti[r] = xr * ci + xi * cr;
    }
    for (int q = 0; q < p; ++q) {
        V sr = tr[0], si = ti[0];
        for (int r = 1; r < p; ++r) {
            splat(cr, b.wr[r * p + q]);
            splat(ci, b.wi[r * p + q]);
            const V pr = tr[r] * cr - ti[r] * ci;
            const V pi = tr[r] * ci + ti[r] * cr;
            sr = sr + pr;
            si = si + pi;
        }
        store(b.re + q * b.m + k, sr);
        store(b.im + q * b.m + k, si);
    }
}

template <int P>
[[gnu::always_inline]] inline void butterflies(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    std::int64_t k = k0;
    for (; k + 4 <= k1; k += 4) butterfly<P, Lanes>(b, k);
    for (; k < k1; ++k) butterfly<P, double>(b, k);
}

WITH_AVX2_CLONE void butterflies_2(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    butterflies<2>(b, k0, k1);
}
WITH_AVX2_CLONE void butterflies_3(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    butterflies<3>(b, k0, k1);
}
WITH_AVX2_CLONE void butterflies_4(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    butterflies<4>(b, k0, k1);
}
WITH_AVX2_CLONE void butterflies_5(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    butterflies<5>(b, k0, k1);
}
WITH_AVX2_CLONE void butterflies_any(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    butterflies<0>(b, k0, k1);
}

void run_butterflies(const Butterflies& b, std::int64_t k0, std::int64_t k1) {
    switch (b.p) {
        case 2: butterflies_2(b, k0, k1); break;
        case 3: butterflies_3(b, k0, k1); break;
        case 4: butterflies_4(b, k0, k1); break;
        case 5: butterflies_5(b, k0, k1); break;
        default: butterflies_any(b, k0, k1); break;
    }
}

struct Level {
    int p = 0;
    std::int64_t len = 0;   // values of a node
    std::int64_t m = 0;     // values of each of its p parts
    std::int64_t step = 0;  // n / len: the root index of one turn step at this level
    // Rotation factors, rows r = 1 .. p-1 of m each, kept for nodes up to small_node.
    std::vector<double> twr, twi;
    std::array<double, largest_factor * largest_factor> wr{}, wi{};  // [r p + q]
};

class Plan {
public:
    Plan(const FactorList& list, int n, int sign);
    // The transform of data already in digit-reversed order; false when interrupted.
    [[nodiscard]] bool run(double* re, double* im);
    // to[pos] = value(source of pos) for every position, in strips.
    template <class Value>
    void gather(double* to, Value value) const;
    // Puts (re, im) in digit-reversed order in place.
    void reverse_in_place(double* re, double* im) const;

private:
    [[nodiscard]] Complex root(std::int64_t index) const;
    void twiddle_row(const Level& level, int r, std::int64_t k0, std::int64_t count, double* wr, double* wi) const;
    [[nodiscard]] Butterflies butterflies_of(const Level& level, double* re, double* im) const;
    void small(std::size_t lv, double* re, double* im) const;
    [[nodiscard]] bool node(std::size_t lv, double* re, double* im);
    [[nodiscard]] bool long_pass(const Level& level, double* re, double* im);
    [[nodiscard]] std::int64_t source(std::int64_t pos) const;

    std::int64_t n_;
    int sign_;
    int shift_ = 0;  // the quarter-turn table holds every (1 << shift_)-th remainder
    std::vector<double> quarter_c_, quarter_s_;
    std::vector<Level> levels_;
    Complex one_;
    bool palindrome_ = false;
    // Digit reversal: position hi * strip_ + lo takes source hi_source_[hi] + lo_source_[lo];
    // row_of_[s] is hi * strip_ for hi_source_[hi] = s.
    std::int64_t strip_ = 1;
    std::vector<std::int64_t> hi_source_, lo_source_, row_of_;
    std::vector<double> tile_r_, tile_i_;
};

// The sources of the positions made of the digits of levels [first, last), in position order.
std::vector<std::int64_t> digit_sources(const std::vector<Level>& levels, std::size_t first, std::size_t last) {
    std::vector<std::int64_t> sources{0};
    for (std::size_t l = first; l < last; ++l) {
        std::vector<std::int64_t> next;
        next.reserve(sources.size() * static_cast<std::size_t>(levels[l].p));
        for (std::int64_t s : sources)
            for (int r = 0; r < levels[l].p; ++r) next.push_back(s + r * levels[l].step);
        sources.swap(next);
    }
    return sources;
}

Plan::Plan(const FactorList& list, int n, int sign) : n_(n), sign_(sign) {
    shift_ = n % 4 == 0 ? 2 : n % 2 == 0 ? 1 : 0;
    const std::int64_t entries = n_ >> shift_;
    quarter_c_.resize(static_cast<std::size_t>(entries));
    quarter_s_.resize(static_cast<std::size_t>(entries));
    for (std::int64_t j = 0; j < entries; ++j) {
        const QuarterRoot v = quarter_root(j << shift_, n_);
        quarter_c_[static_cast<std::size_t>(j)] = v.c;
        quarter_s_[static_cast<std::size_t>(j)] = v.s;
    }
    one_ = root(0);
    std::int64_t len = n_;
    int widest = 2;
    for (int p : list.factors) {
        Level level;
        level.p = p;
        level.len = len;
        level.m = len / p;
        level.step = n_ / len;
        for (int r = 0; r < p; ++r)
            for (int q = 0; q < p; ++q) {
                const Complex w = root(((static_cast<std::int64_t>(r) * q * level.m) % len) * level.step);
                level.wr[static_cast<std::size_t>(r * p + q)] = w.real();
                level.wi[static_cast<std::size_t>(r * p + q)] = w.imag();
            }
        if (len <= small_node) {
            const auto size = static_cast<std::size_t>((p - 1) * level.m);
            level.twr.resize(size);
            level.twi.resize(size);
            for (int r = 1; r < p; ++r) {
                const auto row = static_cast<std::size_t>((r - 1) * level.m);
                twiddle_row(level, r, 0, level.m, level.twr.data() + row, level.twi.data() + row);
            }
        }
        widest = std::max(widest, p);
        levels_.push_back(std::move(level));
        len /= p;
    }
    tile_r_.resize(static_cast<std::size_t>((widest - 1) * tile));
    tile_i_.resize(tile_r_.size());
    palindrome_ = std::equal(list.factors.begin(), list.factors.end(), list.factors.rbegin());
    std::size_t split = 0;
    while (split < levels_.size() && levels_[split].len > strip_limit) ++split;
    strip_ = split < levels_.size() ? levels_[split].len : 1;
    hi_source_ = digit_sources(levels_, 0, split);
    lo_source_ = digit_sources(levels_, split, levels_.size());
    row_of_.resize(hi_source_.size());
    for (std::size_t hi = 0; hi < hi_source_.size(); ++hi)
        row_of_[static_cast<std::size_t>(hi_source_[hi])] = static_cast<std::int64_t>(hi) * strip_;
}

Complex Plan::root(std::int64_t index) const {
    const std::int64_t q = (4 * index) / n_;
    const auto j = static_cast<std::size_t>((4 * index - q * n_) >> shift_);
    return placed_root({quarter_c_[j], quarter_s_[j]}, q, sign_);
}

// Rotation factors r k step of butterflies k = k0 .. k0 + count - 1, the quadrant and the
// remainder stepped along instead of divided out.
void Plan::twiddle_row(const Level& level, int r, std::int64_t k0, std::int64_t count, double* wr,
                       double* wi) const {
    const std::int64_t four_step = 4 * r * level.step;
    const std::int64_t dq = four_step / n_, drem = four_step - dq * n_;
    const std::int64_t first = 4 * r * k0 * level.step;
    std::int64_t q = first / n_, rem = first - q * n_;
    for (std::int64_t j = 0; j < count; ++j) {
        const auto at = static_cast<std::size_t>(rem >> shift_);
        const Complex w = placed_root({quarter_c_[at], quarter_s_[at]}, q, sign_);
        wr[j] = w.real();
        wi[j] = w.imag();
        q += dq;
        rem += drem;
        if (rem >= n_) {
            rem -= n_;
            ++q;
        }
    }
}

Butterflies Plan::butterflies_of(const Level& level, double* re, double* im) const {
    Butterflies b;
    b.re = re;
    b.im = im;
    b.m = level.m;
    b.p = level.p;
    b.twr = level.twr.data();
    b.twi = level.twi.data();
    b.tw_stride = level.m;
    b.wr = level.wr.data();
    b.wi = level.wi.data();
    b.one_r = one_.real();
    b.one_i = one_.imag();
    return b;
}

// Every level of a node of at most small_node values, from the innermost out.
void Plan::small(std::size_t lv, double* re, double* im) const {
    const std::int64_t len = levels_[lv].len;
    for (std::size_t l = levels_.size(); l-- > lv;) {
        const Level& level = levels_[l];
        for (std::int64_t at = 0; at < len; at += level.len)
            run_butterflies(butterflies_of(level, re + at, im + at), 0, level.m);
    }
}

bool Plan::node(std::size_t lv, double* re, double* im) {
    const Level& level = levels_[lv];
    if (level.len <= small_node) {
        small(lv, re, im);
        return !interrupt_pending();
    }
    for (int r = 0; r < level.p; ++r)
        if (!node(lv + 1, re + r * level.m, im + r * level.m)) return false;
    return long_pass(level, re, im);
}

bool Plan::long_pass(const Level& level, double* re, double* im) {
    Butterflies b = butterflies_of(level, re, im);
    b.twr = tile_r_.data();
    b.twi = tile_i_.data();
    b.tw_stride = tile;
    for (std::int64_t k0 = 0; k0 < level.m; k0 += tile) {
        if (interrupt_pending()) return false;
        const std::int64_t count = std::min(tile, level.m - k0);
        for (int r = 1; r < level.p; ++r)
            twiddle_row(level, r, k0, count, tile_r_.data() + (r - 1) * tile, tile_i_.data() + (r - 1) * tile);
        b.tw_first = k0;
        run_butterflies(b, k0, k0 + count);
    }
    return true;
}

bool Plan::run(double* re, double* im) { return node(0, re, im); }

// Strip by strip of the lower digits, the sources of a strip's column read in a run (the
// outermost digit has step 1), the column's rows staying in cache across the strip.
template <class Value>
void Plan::gather(double* to, Value value) const {
    const auto rows = static_cast<std::int64_t>(row_of_.size());
    for (std::int64_t lo = 0; lo < strip_; ++lo) {
        const std::int64_t base = lo_source_[static_cast<std::size_t>(lo)];
        for (std::int64_t s = 0; s < rows; ++s) to[row_of_[static_cast<std::size_t>(s)] + lo] = value(base + s);
    }
}

std::int64_t Plan::source(std::int64_t pos) const {
    return hi_source_[static_cast<std::size_t>(pos / strip_)] + lo_source_[static_cast<std::size_t>(pos % strip_)];
}

// A palindromic list makes the reversal its own inverse: pairs swap. Otherwise each cycle
// of the permutation is followed once, the positions done marked in a bit set.
void Plan::reverse_in_place(double* re, double* im) const {
    if (palindrome_) {
        for (std::int64_t pos = 0; pos < n_; ++pos) {
            const std::int64_t from = source(pos);
            if (from <= pos) continue;
            std::swap(re[pos], re[from]);
            std::swap(im[pos], im[from]);
        }
        return;
    }
    std::vector<bool> done(static_cast<std::size_t>(n_), false);
    for (std::int64_t start = 0; start < n_; ++start) {
        if (done[static_cast<std::size_t>(start)]) continue;
        const double keep_r = re[start], keep_i = im[start];
        std::int64_t pos = start;
        for (;;) {
            done[static_cast<std::size_t>(pos)] = true;
            const std::int64_t from = source(pos);
            if (from == start) {
                re[pos] = keep_r;
                im[pos] = keep_i;
                break;
            }
            re[pos] = re[from];
            im[pos] = im[from];
            pos = from;
        }
    }
}

}  // namespace

int fast_in_place(const FactorList& list, int n, int sign, double* re, double* im) {
    Plan plan(list, n, sign);
    plan.reverse_in_place(re, im);
    return plan.run(re, im) ? 0 : cft_interrupted;
}

int fast_real(const FactorList& list, int n, const double* y, double* re, double* im) {
    Plan plan(list, n, +1);
    plan.gather(re, [y](std::int64_t j) { return y[j]; });
    std::fill(im, im + n, 0.0);
    return plan.run(re, im) ? 0 : cft_interrupted;
}

int fast_strided(const FactorList& list, double* a, double* b, int ntot, int n, int nspan, int isn) {
    Plan plan(list, n, isn);
    const std::int64_t step = isn < 0 ? -static_cast<std::int64_t>(isn) : isn;
    const std::int64_t spacing = nspan / n;
    std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
    for (std::int64_t block = 0; block + nspan <= ntot; block += nspan) {
        for (std::int64_t offset = 0; offset < spacing; ++offset) {
            const std::int64_t first = block + offset;
            plan.gather(re.data(), [&](std::int64_t j) { return a[(first + j * spacing) * step]; });
            plan.gather(im.data(), [&](std::int64_t j) { return b[(first + j * spacing) * step]; });
            if (!plan.run(re.data(), im.data())) return cft_interrupted;
            for (std::int64_t j = 0; j < n; ++j) {
                const std::int64_t at = (first + j * spacing) * step;
                a[at] = re[static_cast<std::size_t>(j)];
                b[at] = im[static_cast<std::size_t>(j)];
            }
        }
    }
    return 0;
}

}  // namespace fft_parts
