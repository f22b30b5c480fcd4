// Gauss-Jordan elimination with full pivoting for GAUSSJ, arranged so that its cost follows
// the arithmetic rather than the memory traffic: the plain elimination rewrites every live
// element at every step to find the next pivot, which for a big matrix means streaming the
// whole of it through the cache n times. Here the updates are held back and applied to a
// column many steps at a time, while each column's largest element is known exactly or
// bounded from above, so that the pivot is still the one the plain elimination picks.
//
// Layout. The matrix a is n by n by columns. Its rows are kept in a storage order of their
// own: the rows not pivoted yet ("live") fill storage rows [0, L) in any order, and the row
// pivoted at step i sits at storage row n-1-i. rows_[s] is the logical row at storage row s
// and at_[r] the storage row of logical row r. A swap of two logical rows (the pivot row
// brought to the pivot column's index) only swaps their places in these maps: the columns
// already pivoted are never read again, so moving the two rows' contents in them would
// change nothing.
//
// Held-back updates. Step j subtracts from every row but the pivot row of each live column
// l the product of p_j(l), the pivot row's element of that column after scaling, and m_j(s),
// the pivot column's element in storage row s. The steps since the last full flush (at most
// batch of them) are kept: p_[l * batch + k] and m_[k * n + s] for step first_ + k. A
// column's live rows are up to date through step since_[l] - 1; its pivoted rows through
// first_ - 1, except the rows pivoted since first_, each brought up to date when it became the
// pivot row (it had to be, to scale it). Storage rows move only between live places, and the
// held-back multipliers of a place move with its contents, so every element still receives
// its own updates, in order. Every batch steps, every column is brought up to date. A step
// whose p_j(l) is zero, its multipliers finite, leaves the live rows of a column that had no
// -0 and no NaN at the start bit for bit as they are: the column passes over it (passed_).
// Its pivoted rows may hold a -0 from their scaling (+0 times a negative pivot's inverse),
// which such a step turns +0 where p_j(l) * m_j(s) is -0: the rows of those -0s are kept, and
// each is given +0 once its rows are brought up to date if a step passed over met it so
// (settle_negative_zeros, from the sign bits of the steps' multipliers).
//
// Pivot search. For a column whose live rows are up to date, its best candidate is exact.
// One behind is followed (mode_): while its best candidate outweighs the range of its other
// live elements (the same operations on the ends of a range bound the results exactly, since
// rounding keeps order), the best is still exact; else bound_[l] is above the absolute value
// of each of its live elements (from that range, or the last exact maximum plus
// |p_j(l)| * max |m_j| for each step since, enlarged for rounding). At each step the columns
// with the largest keys are brought up to date, then, largest bound first, every column whose
// bound is not below the largest exact value so far (each scan may raise it); the held-back
// steps of a column and its scan run in one pass. The pivot is chosen among the exact
// columns only: the others cannot hold a candidate as large, so neither a larger element nor
// a tie is missed. A column whose best, just scanned, did not stay ahead through the next step
// is scanned without its range till the next flush (in a matrix without structure the range
// seldom pays for itself); what is known of it then is a bound, and which columns are scanned
// is all that changes. A scan without the range finds a column's largest value only: the row
// that holds it is looked for when the choice of the pivot, or a step that passes over the
// column, needs it, in the column as the scan left it and under the same labels (nothing moves
// before the pivot is chosen).
//
// The arithmetic over the rows runs in gauss_jordan_kernels.cpp, in the widest vectors the
// processor has.
#include "numeric/gauss_jordan.h"

#include "numeric/gauss_jordan_kernels.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether an element may be -0 or a NaN: a step whose multiplier for the column is zero may
// then change its bits (-0 - +0 is -0, but -0 - -0 is +0; a signalling NaN comes out quiet).
// Otherwise a - (+-0) is a, bit for bit; and a - p * m is -0 only where a is, so the live rows
// of a column free of both stay so (its pivoted rows are scaled, which may make -0).
bool has_negative_zero_or_nan(const double* col, int n) {
    for (int s = 0; s < n; ++s)
        if ((col[s] == 0.0 && std::signbit(col[s])) || std::isnan(col[s])) return true;
    return false;
}

// The sign bits of m[s0 .. s1-1], s1 - s0 <= 64 (bit j for m[s0 + j]).
std::uint64_t sign_bits(const double* m, int s0, int s1) {
    std::uint64_t bits = 0;
    int s = s0;
#if defined(__SSE2__)
    for (; s + 2 <= s1; s += 2)
        bits |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_loadu_pd(m + s))) << (s - s0);
#endif
    for (; s < s1; ++s) bits |= (std::bit_cast<std::uint64_t>(m[s]) >> 63) << (s - s0);
    return bits;
}

// The bits of a word in the reverse order.
std::uint32_t reversed(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555U) | ((v & 0x55555555U) << 1);
    v = ((v >> 2) & 0x33333333U) | ((v & 0x33333333U) << 2);
    v = ((v >> 4) & 0x0f0f0f0fU) | ((v & 0x0f0f0f0fU) << 4);
    v = ((v >> 8) & 0x00ff00ffU) | ((v & 0x00ff00ffU) << 8);
    return (v >> 16) | (v << 16);
}

// An upper bound of |a - p * m| over |a| <= bound and |m| <= m_max, whatever the rounding.
double next_bound(double bound, double p, double m_max) {
    return (bound + std::fabs(p) * m_max) * (1.0 + 1e-12) + 1e-300;
}

class GaussJordan {
public:
    GaussJordan(double* a, int n)
        : kernels_(gauss_jordan_kernels()),
          a_(a),
          n_(n),
          nz_(static_cast<std::size_t>(n)),
          rows_(nz_),
          at_(nz_),
          live_(nz_),
          since_(nz_, 0),
          zero_safe_(nz_, 0),
          ranges_wanted_(nz_, 1),
          mode_(nz_, bounded),
          low_(nz_, 0.0),
          high_(nz_, 0.0),
          best_signed_(nz_, 0.0),
          logical_rows_(nz_),
          bound_(nz_, 0.0),
          p_(batch * nz_),
          m_(batch * nz_),
          pivot_row_m_(batch),
          passed_(nz_, 0),
          negative_zero_p_(nz_, 0),
          words_((nz_ + 63) / 64),
          m_signs_(batch * words_),
          has_zero_rows_(nz_, 0),
          flip_rows_(words_),
          best_(nz_) {}

    int solve(double* x);

private:
    static constexpr int batch = 32;
    static_assert(batch <= 32, "a batch's steps are the bits of a 32-bit word");
    // The held-back steps a column takes, in order: those a column may pass over left out.
    struct Steps {
        int k[batch];
        int count = 0;
    };

    double* column(int l) const { return a_ + static_cast<std::size_t>(l) * nz_; }
    double* p_of(int l) { return &p_[static_cast<std::size_t>(l) * batch]; }
    double* m_of(int k) { return &m_[static_cast<std::size_t>(k) * nz_]; }
    bool poll(std::int64_t work) { return poll_.step(work); }
    std::uint64_t* zero_rows_of(int l) { return &zero_rows_[static_cast<std::size_t>(l) * words_]; }

    bool start();
    ColumnBest scan(int l, int m, const StepList& steps);
    ColumnBest best_of(int l, int m);
    int row_of(int l, int live);
    void steps_of(int l, int k0, int k1, Steps& out);
    bool bring_live_rows(int l, int step, int live);
    void bring_pivoted_rows(int l, int step, const Steps& steps);
    void bring_rows_pivoted_since_first(int l, int step, const Steps& steps);
    void settle_negative_zeros(int l, int step);
    const std::uint64_t* m_signs(int k);
    bool bring_all(int step, int live);
    double key(int l, int step) const;
    // Column l's best candidate known exactly: its live rows up to date, or it found so.
    bool ranges_of(int l) const { return ranges_ && ranges_wanted_[static_cast<std::size_t>(l)] != 0; }
    bool exact(int l, int step) const {
        const auto lz = static_cast<std::size_t>(l);
        return since_[lz] == step || mode_[lz] == found_best;
    }
    void follow_step(int l, int step, int irow, int icol, double p, double m_low, double m_high, double m_max,
                     bool finite);
    bool choose_pivot(int step, int live, int& irow, int& icol, bool& found);
    int move_to_place(int irow, int icol, int t, double* x);
    void hold_back_step(int irow, int icol, int step, int p, int t, double pivinv);
    void keep_best_exact(int l, int irow, int icol, int t);
    void take_followed_best(int l);

    const GaussJordanKernels& kernels_;
    double* a_;
    int n_;
    std::size_t nz_;
    std::vector<int> rows_, at_, live_, since_;
    // The columns a pivot search may have to scan, each with its key: the key's leading 32 bits
    // above the column's index, so that the order of the whole follows the keys (keys within
    // about a millionth of each other in any order).
    std::vector<std::uint64_t> behind_;
    std::vector<char> zero_safe_;  // no -0 and no NaN in the column at the start
    // Whether a column's scans find its range: not after its best failed to stay ahead of the
    // others through a step (no dominant element there), until the next full flush.
    std::vector<char> ranges_wanted_;
    // What is known of a column behind (since_ before the step): a bound of its elements'
    // absolute values; its best candidate, exact, the others in [low_, high_]; every element
    // in [low_, high_].
    enum Mode : char { bounded, found_best, in_range };
    std::vector<char> mode_;
    std::vector<double> low_, high_, best_signed_;
    std::vector<double> logical_rows_, bound_, p_, m_, pivot_row_m_;
    // For each column, the held-back steps it passes over (bit k for step first_ + k), and
    // those of them whose multiplier for it is -0.
    std::vector<std::uint32_t> passed_, negative_zero_p_;
    // Signed zeros in the pivoted rows: the held-back steps' multipliers' sign bits over the
    // storage rows (words_ words a step, made when first needed: bit k of m_signs_ready_); for
    // each column, the pivoted rows that were -0 when they were pivoted and may still be (for
    // the columns that pass over steps, words_ words each, made at the first).
    std::size_t words_;
    std::vector<std::uint64_t> m_signs_, zero_rows_;
    std::uint32_t m_signs_ready_ = 0;
    std::vector<char> has_zero_rows_;
    // The rows where the steps a column passes over meet a -0 product, for the steps and signs
    // of the key (the batch's first step, the step reached, the steps passed over, those of -0).
    struct FlipKey {
        int first = -1, step = -1;
        std::uint32_t passed = 0, negative = 0;
        bool operator==(const FlipKey&) const = default;
    };
    FlipKey flip_key_;
    std::vector<std::uint64_t> flip_rows_;
    bool flips_any_ = false;
    std::vector<ColumnBest> best_;
    int first_ = 0, held_ = 0;  // the held-back steps: first_ .. first_ + held_ - 1
    // Whether the scans find the columns' ranges too: not while no column is followed through
    // a step with its best found (a matrix without a dominant element in its columns).
    bool ranges_ = true;
    int followed_ = 0;  // columns followed with their best found through the current step
    InterruptPoll poll_;
};

bool GaussJordan::start() {
    for (int l = 0; l < n_; ++l) {
        rows_[static_cast<std::size_t>(l)] = at_[static_cast<std::size_t>(l)] = live_[static_cast<std::size_t>(l)] = l;
        logical_rows_[static_cast<std::size_t>(l)] = l;
    }
    for (int l = 0; l < n_; ++l) {
        best_[static_cast<std::size_t>(l)] = best_of(l, n_);
        zero_safe_[static_cast<std::size_t>(l)] = !has_negative_zero_or_nan(column(l), n_);
        if (poll(2 * static_cast<std::int64_t>(n_))) return false;
    }
    return true;
}

// Column l's storage rows [0, m) brought up to date by steps, and their best candidate (with
// the range and the row when the column's scans find its range).
ColumnBest GaussJordan::scan(int l, int m, const StepList& steps) {
    if (ranges_of(l)) return kernels_.steps_and_range(column(l), m, &steps, logical_rows_.data());
    return kernels_.steps_and_best(column(l), m, &steps);
}

// The best candidate of column l's storage rows [0, m) as they are.
ColumnBest GaussJordan::best_of(int l, int m) {
    const StepList none{nullptr, nullptr, 0, nullptr, 0};
    return scan(l, m, none);
}

// Column l's best row, looked for now if its scan left it unknown: its live rows and their
// labels are still those the scan saw (a step changes them only after the pivot is chosen).
int GaussJordan::row_of(int l, int live) {
    ColumnBest& best = best_[static_cast<std::size_t>(l)];
    if (best.row == ColumnBest::row_unknown)
        best.row = kernels_.last_row_of(column(l), live, best.value, logical_rows_.data());
    return best.row;
}

// The held-back steps k0 .. k1-1 that change column l: a step whose multiplier for it is zero,
// with every multiplier of the step finite, leaves a column free of -0 and NaN bit for bit as
// it is, and is passed over.
void GaussJordan::steps_of(int l, int k0, int k1, Steps& out) {
    const std::uint32_t passed = passed_[static_cast<std::size_t>(l)];
    int count = 0;  // a local: a store into out.k might be out.count, for all the compiler knows
    for (int k = k0; k < k1; ++k) {
        out.k[count] = k;
        count += static_cast<int>(~passed >> k & 1);
    }
    out.count = count;
}

// Column l's live rows, storage rows [0, live), through step step - 1, and its best.
bool GaussJordan::bring_live_rows(int l, int step, int live) {
    const auto lz = static_cast<std::size_t>(l);
    Steps steps;
    steps_of(l, since_[lz] - first_, step - first_, steps);
    since_[lz] = step;
    const StepList list{p_of(l), m_.data(), nz_, steps.k, steps.count};
    best_[lz] = scan(l, live, list);
    return !poll(static_cast<std::int64_t>(live) * (steps.count + 1));
}

// Column l's pivoted rows through step step - 1, given the held-back steps 0 .. step-first_-1
// it takes: those pivoted before first_ take every one, the one pivoted at step j >= first_
// (storage row n-1-j) the ones after j.
void GaussJordan::bring_pivoted_rows(int l, int step, const Steps& steps) {
    kernels_.subtract_steps_1(column(l), p_of(l), m_.data(), nz_, steps.k, steps.count, n_ - first_, n_);
    bring_rows_pivoted_since_first(l, step, steps);
    settle_negative_zeros(l, step);
}

// The rows pivoted at steps j = first_ .. step - 2, each through step step - 1.
void GaussJordan::bring_rows_pivoted_since_first(int l, int step, const Steps& steps) {
    int from = 0;
    for (int j = first_; j < step - 1; ++j) {
        while (from < steps.count && steps.k[from] <= j - first_) ++from;
        if (from == steps.count) return;  // no step left for this row or the later ones
        kernels_.subtract_steps_1(column(l), p_of(l), m_.data(), nz_, steps.k + from, steps.count - from, n_ - 1 - j, n_ - j);
    }
}

// The sign bits of held-back step k's multipliers over the rows it reaches, those pivoted
// before it: storage rows n - first_ - k .. n - 1, which stay in place (so their multipliers
// do too).
const std::uint64_t* GaussJordan::m_signs(int k) {
    std::uint64_t* signs = &m_signs_[static_cast<std::size_t>(k) * words_];
    if ((m_signs_ready_ >> k & 1) != 0) return signs;
    m_signs_ready_ |= std::uint32_t{1} << k;
    const double* m = m_of(k);
    const int from = n_ - first_ - k;
    for (int w = from / 64; w < static_cast<int>(words_); ++w) {
        const int s0 = std::max(from, 64 * w);
        signs[w] = sign_bits(m, s0, std::min(n_, 64 * w + 64)) << (s0 - 64 * w);
    }
    return signs;
}

// Column l's pivoted rows, just brought through step step - 1 over the held-back steps it does
// not pass over, given the sign of zero those steps would have left. A step passed over
// subtracts p * m with p = +-0: that changes nothing but a -0 whose product is -0 (p and m of
// opposite signs), which becomes +0. A -0 the steps taken leave was -0 before them all (a
// difference is -0 only where the value was) and met +0 products only; the same row in the
// plain elimination is +0 if any step passed over meets it with a -0 product, else -0. Every
// other value is the same either way (+0 - +-0 is +0, and a nonzero product makes the same
// value from either zero). The -0s of a pivoted row come from its scaling: negative_zero_p_
// marks them, as the step's multipliers for the columns.
void GaussJordan::settle_negative_zeros(int l, int step) {
    const auto lz = static_cast<std::size_t>(l);
    // The rows pivoted in this batch with -0: the one pivoted at step first_ + k is storage
    // row n - 1 - first_ - k, bit 31 - k of the bits reversed placed at row n - first_ - 32.
    if (const std::uint32_t born = negative_zero_p_[lz]; born != 0) {
        if (zero_rows_.empty()) zero_rows_.assign(nz_ * words_, 0);
        std::uint32_t r = reversed(born);
        int base = n_ - first_ - batch;
        if (base < 0) {  // the last batch: the bits shifted out are steps beyond the last
            r >>= -base;
            base = 0;
        }
        std::uint64_t* rows = zero_rows_of(l) + base / 64;
        const int shift = base % 64;
        rows[0] |= std::uint64_t{r} << shift;
        if (shift > 32) rows[1] |= std::uint64_t{r} >> (64 - shift);
        has_zero_rows_[lz] = 1;
    }
    const std::uint32_t passed = passed_[lz];
    if (has_zero_rows_[lz] == 0 || passed == 0) return;
    // The rows a -0 product meets, the same for every column that passes over the same steps
    // with the same signs (often all of them, where the matrix is sparse).
    const FlipKey key{first_, step, passed, negative_zero_p_[lz] & passed};
    if (key != flip_key_) {
        flip_key_ = key;
        std::fill(flip_rows_.begin(), flip_rows_.end(), 0);
        for (int k = 0; k < step - first_; ++k) {
            const int from = n_ - first_ - k;
            if ((passed >> k & 1) == 0 || from >= n_) continue;  // the first step reaches no row
            const auto first_word = static_cast<std::size_t>(from) / 64;
            const std::uint64_t opposite = (key.negative >> k & 1) != 0 ? ~std::uint64_t{0} : 0;
            const std::uint64_t* signs = m_signs(k);
            flip_rows_[first_word] |= (signs[first_word] ^ opposite) & (~std::uint64_t{0} << (from % 64));
            for (std::size_t w = first_word + 1; w < words_; ++w) flip_rows_[w] |= signs[w] ^ opposite;
        }
        if (n_ % 64 != 0) flip_rows_[words_ - 1] &= (std::uint64_t{1} << (n_ % 64)) - 1;  // no rows beyond
        flips_any_ = std::any_of(flip_rows_.begin(), flip_rows_.end(), [](std::uint64_t w) { return w != 0; });
    }
    if (!flips_any_) return;
    std::uint64_t* rows = zero_rows_of(l);
    double* col = column(l);
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t flips = rows[w] & flip_rows_[w];
        if (flips == 0) continue;
        rows[w] &= ~flips;  // +0 now, or no longer zero: neither turns -0 again
        for (; flips != 0; flips &= flips - 1) {
            double& e = col[w * 64 + static_cast<std::size_t>(__builtin_ctzll(flips))];
            if (e == 0.0) e = 0.0;
        }
    }
}

// Every live column up to date through step step - 1; four at a time where they take the
// same held-back steps.
bool GaussJordan::bring_all(int step, int live) {
    const int k1 = step - first_;
    ranges_ = true;
    std::fill(ranges_wanted_.begin(), ranges_wanted_.end(), 1);
    std::size_t q = 0;
    Steps all[4], pending[4];
    auto pending_of = [&](int l, const Steps& s, Steps& out) {
        const int k0 = since_[static_cast<std::size_t>(l)] - first_;
        int count = 0;
        for (int i = 0; i < s.count; ++i) {
            out.k[count] = s.k[i];
            count += s.k[i] >= k0 ? 1 : 0;
        }
        out.count = count;
    };
    auto same = [](const Steps& a, const Steps& b) {
        return a.count == b.count && std::equal(a.k, a.k + a.count, b.k);
    };
    for (; q + 4 <= live_.size(); q += 4) {
        const int* g = &live_[q];
        double* cols[4];
        const double* ps[4];
        bool same_steps = true, together = true;
        for (int r = 0; r < 4; ++r) {
            cols[r] = column(g[r]);
            ps[r] = p_of(g[r]);
            steps_of(g[r], 0, k1, all[r]);
            pending_of(g[r], all[r], pending[r]);
            same_steps = same_steps && same(all[r], all[0]);
            together = together && same_steps && same(pending[r], pending[0]);
        }
        // A column whose best is followed takes its steps alone; another that needs its
        // best takes them in the pass that finds it.
        auto followed = [&](int r) {
            const auto lz = static_cast<std::size_t>(g[r]);
            return since_[lz] != step && mode_[lz] == found_best;
        };
        bool scanned[4] = {false, false, false, false};
        // The rows pivoted before first_ take every step: four columns share the multipliers'
        // reads when they take the same steps.
        if (same_steps) kernels_.subtract_steps_4(cols, ps, m_.data(), nz_, all[0].k, all[0].count, n_ - first_, n_);
        if (together) {
            kernels_.subtract_steps_4(cols, ps, m_.data(), nz_, pending[0].k, pending[0].count, 0, live);
        } else {
            for (int r = 0; r < 4; ++r) {
                const auto lz = static_cast<std::size_t>(g[r]);
                if (!followed(r) && (since_[lz] != step || pending[r].count > 0)) {
                    const StepList list{ps[r], m_.data(), nz_, pending[r].k, pending[r].count};
                    best_[lz] = scan(g[r], live, list);
                    scanned[r] = true;
                } else {
                    kernels_.subtract_steps_1(cols[r], ps[r], m_.data(), nz_, pending[r].k, pending[r].count, 0, live);
                }
                if (!same_steps)
                    kernels_.subtract_steps_1(cols[r], ps[r], m_.data(), nz_, all[r].k, all[r].count, n_ - first_, n_);
            }
        }
        std::int64_t work = 4;
        for (int r = 0; r < 4; ++r) {
            const auto lz = static_cast<std::size_t>(g[r]);
            bring_rows_pivoted_since_first(g[r], step, all[r]);
            settle_negative_zeros(g[r], step);
            if (followed(r)) {
                take_followed_best(g[r]);
            } else if (!scanned[r] && (since_[lz] != step || pending[r].count > 0)) {
                best_[lz] = best_of(g[r], live);
            }
            since_[lz] = step;
            work += static_cast<std::int64_t>(n_) * (all[r].count + 1);
        }
        if (poll(work)) return false;
    }
    for (; q < live_.size(); ++q) {
        const int l = live_[q];
        Steps steps;
        steps_of(l, 0, k1, steps);
        if (since_[static_cast<std::size_t>(l)] != step && !bring_live_rows(l, step, live)) return false;
        bring_pivoted_rows(l, step, steps);
    }
    return true;
}

// What column l's best candidate may be at most: exact when its live rows are up to date,
// else its bound (one that is not a number counts as unbounded).
double GaussJordan::key(int l, int step) const {
    const auto lz = static_cast<std::size_t>(l);
    if (exact(l, step)) return best_[lz].value;
    return std::isnan(bound_[lz]) ? HUGE_VAL : bound_[lz];
}

// The pivot: the largest (|a(j, k)|, j, k) among the live elements, as the plain search finds
// it. found false when every candidate is not a number. False when interrupted.
bool GaussJordan::choose_pivot(int step, int live, int& irow, int& icol, bool& found) {
    // A few columns of the largest keys first: usually the pivot's is among them, and its exact
    // value leaves most bounds below it. Where bounds are loose (most columns behind, their
    // bounds above every exact value) the sweep below brings them all, one scan per step.
    for (int tries = 0; tries < 4; ++tries) {
        int top = -1;
        double top_key = 0.0;
        for (const int l : live_) {
            const double k = key(l, step);
            if (top < 0 || k > top_key || (k == top_key && !exact(l, step))) {
                top = l;
                top_key = k;
            }
        }
        if (exact(top, step)) break;
        if (!bring_live_rows(top, step, live)) return false;
    }
    double largest = -1.0;
    for (const int l : live_)
        if (exact(l, step)) largest = std::max(largest, best_[static_cast<std::size_t>(l)].value);
    // The rest by their bounds, largest first: each column scanned may raise the largest
    // exact value above the bounds of those after it.
    behind_.clear();
    for (const int l : live_) {
        const double k = key(l, step);
        if (exact(l, step) || bound_[static_cast<std::size_t>(l)] < largest) continue;
        std::uint64_t bits = 0;
        const double positive = k > 0.0 ? k : 0.0;  // bits ordered as the values
        std::memcpy(&bits, &positive, sizeof bits);
        behind_.push_back((bits & 0xffffffff00000000ULL) | static_cast<std::uint32_t>(l));
    }
    std::sort(behind_.begin(), behind_.end(), std::greater<>());
    auto column_at = [&](std::size_t q) { return static_cast<int>(behind_[q] & 0xffffffffULL); };
    for (std::size_t q = 0; q < behind_.size(); ++q) {
        // Every key from here on is below the next step of the leading bits: past the largest
        // exact value, none is scanned.
        const std::uint64_t above = (behind_[q] | 0xffffffffULL) + 1;
        double ceiling = 0.0;
        std::memcpy(&ceiling, &above, sizeof ceiling);
        if (ceiling < largest) break;
        const int l = column_at(q);
        if (bound_[static_cast<std::size_t>(l)] < largest) continue;
        if (q + 1 < behind_.size() && !(bound_[static_cast<std::size_t>(column_at(q + 1))] < largest))
            for (int s = 0; s < 256 && s < live; s += 8) __builtin_prefetch(column(column_at(q + 1)) + s, 1);
        if (!bring_live_rows(l, step, live)) return false;
        largest = std::max(largest, best_[static_cast<std::size_t>(l)].value);
    }
    // The largest value, then among the columns that hold it the last row, then the last column;
    // only those columns' rows are looked for.
    double big = -1.0;
    for (const int k : live_)
        if (exact(k, step)) big = std::max(big, best_[static_cast<std::size_t>(k)].value);
    irow = icol = -1;
    for (const int k : live_) {
        if (big < 0.0 || !exact(k, step) || best_[static_cast<std::size_t>(k)].value != big) continue;
        const int row = row_of(k, live);
        if (row > irow || (row == irow && k > icol)) {
            irow = row;
            icol = k;
        }
    }
    found = icol >= 0;
    return true;
}

// The pivot row brought to the pivot column's index (the logical swap, with x), then to its
// storage place t, in the maps, the held-back multipliers and the pivot column; the live
// columns follow in hold_back_step. Returns the storage row it came from.
int GaussJordan::move_to_place(int irow, int icol, int t, double* x) {
    auto set = [&](int s, int r) {
        rows_[static_cast<std::size_t>(s)] = r;
        at_[static_cast<std::size_t>(r)] = s;
        logical_rows_[static_cast<std::size_t>(s)] = r;
    };
    if (irow != icol) {
        const int si = at_[static_cast<std::size_t>(irow)], sc = at_[static_cast<std::size_t>(icol)];
        set(si, icol);
        set(sc, irow);
        std::swap(x[irow], x[icol]);
    }
    const int p = at_[static_cast<std::size_t>(icol)];
    if (p == t) return p;
    const int r = rows_[static_cast<std::size_t>(t)];
    set(t, icol);
    set(p, r);
    for (int k = 0; k < held_; ++k) std::swap(m_of(k)[p], m_of(k)[t]);
    std::swap(column(icol)[p], column(icol)[t]);
    return p;
}

// Column l, followed with its best found, brought up to date: the best and the others' range
// as a scan would give them.
void GaussJordan::take_followed_best(int l) {
    const auto lz = static_cast<std::size_t>(l);
    ColumnBest& best = best_[lz];
    const double b = best_signed_[lz];
    best.high[0] = b >= 0.0 ? b : high_[lz];
    best.high[1] = high_[lz];
    best.low[0] = b >= 0.0 ? low_[lz] : b;
    best.low[1] = low_[lz];
    best.ranged = true;
}

// Column l's best candidate kept exact through a step that leaves its values as they are: the
// pivot row (logical irow before the exchange) leaves the live rows, and the row that was
// logical icol is logical irow now, which may change the winner of a tie. t: the live rows.
void GaussJordan::keep_best_exact(int l, int irow, int icol, int t) {
    ColumnBest& best = best_[static_cast<std::size_t>(l)];
    if (best.row == ColumnBest::row_unknown) {
        // Its largest value stays unless the pivot row held it alone.
        best.row = kernels_.last_row_of(column(l), t, best.value, logical_rows_.data());
        if (best.row < 0) best = best_of(l, t);
        return;
    }
    bool again = best.row == irow;
    if (!again && irow != icol) {
        if (best.row == icol) {
            if (irow > icol) best.row = irow;
            else again = true;
        } else if (std::fabs(column(l)[at_[static_cast<std::size_t>(irow)]]) == best.value && irow > best.row) {
            best.row = irow;
        }
    }
    if (again) best = best_of(l, t);
}

// Step step held back: its multipliers (the pivot column, whose rows are all up to date), and
// in every live column the storage rows p and t exchanged, the pivot row's element brought up
// to date and scaled, and the column's new bound. A column the step leaves as it is keeps its
// best candidate exact or its bound.
void GaussJordan::hold_back_step(int irow, int icol, int step, int p, int t, double pivinv) {
    double* m = m_of(held_);
    const double* pivot_column = column(icol);
    std::copy(pivot_column, pivot_column + n_, m);
    m[t] = 0.0;
    double m_max = 0.0, m_low = HUGE_VAL, m_high = -HUGE_VAL;
    for (int s = 0; s < t; ++s) {
        m_max = std::max(m_max, std::fabs(m[s]));  // a NaN makes NaN elements only
        m_low = std::min(m_low, m[s]);
        m_high = std::max(m_high, m[s]);
    }
    if (t == 0) m_low = m_high = 0.0;
    bool finite = true;
    for (int s = 0; s < n_; ++s) finite = finite && std::isfinite(m[s]);
    for (int k = 0; k < held_; ++k) pivot_row_m_[static_cast<std::size_t>(k)] = m_of(k)[t];
    followed_ = 0;
    for (std::size_t q = 0; q < live_.size(); ++q) {
        if (q + 8 < live_.size()) {
            __builtin_prefetch(column(live_[q + 8]) + p, 1);
            __builtin_prefetch(column(live_[q + 8]) + t, 1);
        }
        const int l = live_[q];
        const auto lz = static_cast<std::size_t>(l);
        double* col = column(l);
        std::swap(col[p], col[t]);
        double* held_p = p_of(l);
        double v = col[t];
        for (int k = since_[lz] - first_; k < held_; ++k) v -= held_p[k] * pivot_row_m_[static_cast<std::size_t>(k)];
        v *= pivinv;
        col[t] = v;
        held_p[held_] = v;
        if (v == 0.0 && zero_safe_[lz]) {
            // The pivoted row holds a -0 (from its scaling: the column's live rows have none).
            negative_zero_p_[lz] |= static_cast<std::uint32_t>(std::signbit(v) ? 1 : 0) << held_;
            if (finite) {  // the column passes over the step
                passed_[lz] |= std::uint32_t{1} << held_;
                if (since_[lz] == step) {
                    since_[lz] = step + 1;
                    keep_best_exact(l, irow, icol, t);
                    continue;
                }
                if (mode_[lz] == bounded) continue;
            }
        }
        follow_step(l, step, irow, icol, v, m_low, m_high, m_max, finite);
    }
    ranges_ = followed_ > 0;
    ++held_;
}

// What column l is known to hold after a held-back step with multiplier p for it, the step's
// other multipliers over the live rows in [m_low, m_high] (m_max the largest in size). An
// element a becomes a - p * m; rounding never reverses an order, so the same operations on
// the ends of a range give a range of the results, exactly: while the best candidate's
// result is larger in size than every other's can be, it is still the best, without a look
// at the column. Not-finite values fall back on a bound grown by the step.
void GaussJordan::follow_step(int l, int step, int irow, int icol, double p, double m_low, double m_high,
                              double m_max, bool finite) {
    const auto lz = static_cast<std::size_t>(l);
    ColumnBest& best = best_[lz];
    double b = 0.0, lo = 0.0, hi = 0.0, from = bound_[lz];
    bool with_best = false, ranged = finite && std::isfinite(p);
    if (since_[lz] == step) {
        from = std::max(0.0, best.value);
        if (best.row < 0 || !best.ranged) {
            ranged = false;
        } else if (best.row == irow) {  // the best leaves with the pivot row
            lo = best.low[0];
            hi = best.high[0];
        } else {
            b = column(l)[at_[static_cast<std::size_t>(best.row == icol ? irow : best.row)]];
            with_best = true;
            lo = b >= 0.0 ? best.low[0] : best.low[1];
            hi = b >= 0.0 ? best.high[1] : best.high[0];
            if (lo > hi) lo = hi = 0.0;  // no other live row
        }
    } else if (mode_[lz] == found_best) {
        from = best.value;
        b = best_signed_[lz];
        lo = low_[lz];
        hi = high_[lz];
        if (best.row == irow) {
            lo = std::min(lo, b);
            hi = std::max(hi, b);
        } else {
            with_best = true;
        }
    } else if (mode_[lz] == in_range) {
        lo = low_[lz];
        hi = high_[lz];
    } else {
        ranged = false;
    }
    if (ranged) {
        const double new_lo = p >= 0.0 ? lo - p * m_high : lo - p * m_low;
        const double new_hi = p >= 0.0 ? hi - p * m_low : hi - p * m_high;
        lo = new_lo;
        hi = new_hi;
        ranged = std::isfinite(lo) && std::isfinite(hi);
    }
    if (ranged && with_best) {
        const int row = best.row == icol ? irow : best.row;
        const double nb = b - p * m_of(held_)[at_[static_cast<std::size_t>(row)]];
        if (std::isfinite(nb) && std::fabs(nb) > std::max(std::fabs(lo), std::fabs(hi))) {
            ++followed_;
            mode_[lz] = found_best;
            best.value = std::fabs(nb);
            best.row = row;
            best_signed_[lz] = nb;
            low_[lz] = lo;
            high_[lz] = hi;
            return;
        }
        ranged = std::isfinite(nb);
        lo = std::min(lo, nb);
        hi = std::max(hi, nb);
        // Its best just scanned did not stay ahead: the scans till the next flush leave the
        // range out (the column's bound comes from its largest element then).
        if (since_[lz] == step) ranges_wanted_[lz] = 0;
    }
    if (ranged) {
        mode_[lz] = in_range;
        low_[lz] = lo;
        high_[lz] = hi;
        bound_[lz] = std::max(std::fabs(lo), std::fabs(hi));
        return;
    }
    mode_[lz] = bounded;
    bound_[lz] = next_bound(from, p, m_max);
}

int GaussJordan::solve(double* x) {
    if (!start()) return 3;
    for (int i = 0; i < n_; ++i) {
        const int live = n_ - i, t = live - 1;
        int irow = -1, icol = -1;
        bool found = false;
        if (!choose_pivot(i, live, irow, icol, found)) return 3;
        if (!found) return 1;
        // A pivot column found without a look at it is brought up to date now.
        if (since_[static_cast<std::size_t>(icol)] != i && !bring_live_rows(icol, i, live)) return 3;
        live_.erase(std::find(live_.begin(), live_.end(), icol));
        Steps steps;
        steps_of(icol, 0, i - first_, steps);
        bring_pivoted_rows(icol, i, steps);
        const int p = move_to_place(irow, icol, t, x);
        const double pivot = column(icol)[t];
        if (pivot == 0.0) return 2;
        const double pivinv = 1.0 / pivot;
        x[icol] *= pivinv;
        hold_back_step(irow, icol, i, p, t, pivinv);
        const double* m = m_of(held_ - 1);
        const double xi = x[icol];
        for (int s = 0; s < n_; ++s)
            if (s != t) x[rows_[static_cast<std::size_t>(s)]] -= xi * m[s];
        if (poll(static_cast<std::int64_t>(live_.size()) * (held_ + 2) + n_)) return 3;
        if (held_ == batch && i + 1 < n_) {
            if (!bring_all(i + 1, t)) return 3;
            first_ = i + 1;
            held_ = 0;
            std::fill(passed_.begin(), passed_.end(), 0);
            std::fill(negative_zero_p_.begin(), negative_zero_p_.end(), 0);
            m_signs_ready_ = 0;
        }
    }
    return 0;
}

}  // namespace

int gauss_jordan_held(double* a, int n, double* x) {
    if (n <= 0) return 0;
    GaussJordan solver(a, n);
    return solver.solve(x);
}

// The elimination as written: every step searches the rows and columns not pivoted yet,
// exchanges the pivot row into place in every column, scales it and takes it from every other
// row of every column.
int gauss_jordan_plain(double* a, int n, double* x) {
    if (n <= 0) return 0;
    const auto nz = static_cast<std::size_t>(n);
    auto column = [&](int k) { return a + static_cast<std::size_t>(k) * nz; };
    std::vector<char> pivoted(nz, 0);
    std::vector<double> dum(nz, 0.0);
    InterruptPoll poll;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        int irow = -1, icol = -1;
        for (int k = 0; k < n; ++k) {
            if (pivoted[static_cast<std::size_t>(k)] != 0) continue;
            const double* c = column(k);
            for (int j = 0; j < n; ++j) {
                if (pivoted[static_cast<std::size_t>(j)] != 0) continue;
                const double v = std::fabs(c[j]);
                if (v > big || (v == big && (j > irow || (j == irow && k > icol)))) {
                    big = v;
                    irow = j;
                    icol = k;
                }
            }
            if (poll.step(n)) return 3;
        }
        if (icol < 0) return 1;
        pivoted[static_cast<std::size_t>(icol)] = 1;
        if (irow != icol) {
            for (int l = 0; l < n; ++l) std::swap(column(l)[irow], column(l)[icol]);
            std::swap(x[irow], x[icol]);
        }
        if (column(icol)[icol] == 0.0) return 2;
        const double pivinv = 1.0 / column(icol)[icol];
        column(icol)[icol] = 1.0;
        for (int l = 0; l < n; ++l) column(l)[icol] *= pivinv;
        x[icol] *= pivinv;
        double* pivot_column = column(icol);
        for (int s = 0; s < n; ++s) {
            dum[static_cast<std::size_t>(s)] = s == icol ? 0.0 : pivot_column[s];
            if (s != icol) pivot_column[s] = 0.0;
        }
        for (int l = 0; l < n; ++l) {
            double* c = column(l);
            const double pivot_row = c[icol];
            for (int s = 0; s < n; ++s)
                if (s != icol) c[s] -= pivot_row * dum[static_cast<std::size_t>(s)];
            if (poll.step(n)) return 3;
        }
        for (int s = 0; s < n; ++s)
            if (s != icol) x[s] -= x[icol] * dum[static_cast<std::size_t>(s)];
    }
    return 0;
}

int gauss_jordan(double* a, int n, double* x) {
    return plain_path() ? gauss_jordan_plain(a, n, x) : gauss_jordan_held(a, n, x);
}
