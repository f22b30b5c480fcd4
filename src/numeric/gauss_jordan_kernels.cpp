// The held-back elimination's kernels (declared in gauss_jordan_kernels.h), written once over
// vectors of W doubles and built three times: W = 4 for the base instruction set (as pairs of
// two-double registers) and for AVX2, W = 8 for AVX-512F. Only element-wise operations touch the
// vectors, and a scalar enters them as it is (spread by adding a zero vector, a -0 would turn
// +0), so every element's result is the one a scalar loop gives. The build is chosen at the
// first call from what the processor reports (not by the loader, so that a test can choose too).
#include "numeric/gauss_jordan_kernels.h"

#include <atomic>

namespace {

template <int W>
struct LaneTypes {
    typedef double values __attribute__((vector_size(8 * W)));
    typedef long long bits __attribute__((vector_size(8 * W)));
};
template <int W>
using Vec = typename LaneTypes<W>::values;

// Vectors pass by reference only: by value, their passing would depend on the target.
template <int W>
[[gnu::always_inline]] inline void load(Vec<W>& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}

template <int W>
[[gnu::always_inline]] inline void store(double* p, const Vec<W>& v) {
    __builtin_memcpy(p, &v, sizeof v);
}

template <int W>
[[gnu::always_inline]] inline void drop_sign(Vec<W>& v) {
    using Bits = typename LaneTypes<W>::bits;
    v = reinterpret_cast<Vec<W>>(reinterpret_cast<Bits>(v) & 0x7fffffffffffffffLL);
}

// Keeps the two largest of the values offered in top (top[0] >= top[1]); a NaN keeps what was
// there or makes top[1] the first again.
template <class T>
[[gnu::always_inline]] inline void keep_top(const T& v, T* top) {
    const T below_top = v < top[0] ? v : top[0];
    top[1] = below_top > top[1] ? below_top : top[1];
    top[0] = v > top[0] ? v : top[0];
}

// The two smallest, likewise.
template <class T>
[[gnu::always_inline]] inline void keep_bottom(const T& v, T* bottom) {
    const T above_bottom = v > bottom[0] ? v : bottom[0];
    bottom[1] = above_bottom < bottom[1] ? above_bottom : bottom[1];
    bottom[0] = v < bottom[0] ? v : bottom[0];
}

// The largest |value| of storage rows [0, m) after the steps there, each row brought up to date
// and weighed in one pass, with the two largest and smallest values when Ranges; the row is left
// unknown. A NaN is passed over, as no comparison holds for it.
template <int W, bool Ranges>
[[gnu::always_inline]] inline ColumnBest best_after(double* col, int m, const StepList& steps) {
    using V = Vec<W>;
    constexpr int block = 4 * W;
    const V up = V{} + HUGE_VAL, none = V{} - 1.0;
    V big[4] = {none, none, none, none};
    V high[2][2] = {{-up, -up}, {-up, -up}}, low[2][2] = {{up, up}, {up, up}};
    const int count = steps.count;
    int s = 0;
    for (; s + block <= m; s += block) {
        // The column comes from memory: ask for it well ahead of the pass.
#pragma GCC unroll 4
        for (int d = 0; d < block; d += 8) __builtin_prefetch(col + s + 256 + d, 1);
        V v[4];
#pragma GCC unroll 4
        for (int h = 0; h < 4; ++h) load<W>(v[h], col + s + W * h);
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const int k = steps.k[i];
                const double pk = steps.p[k];
                const double* mk = steps.m + static_cast<std::size_t>(k) * steps.n + static_cast<std::size_t>(s);
#pragma GCC unroll 4
                for (int h = 0; h < 4; ++h) {
                    V mv;
                    load<W>(mv, mk + W * h);
                    v[h] -= pk * mv;
                }
            }
#pragma GCC unroll 4
            for (int h = 0; h < 4; ++h) store<W>(col + s + W * h, v[h]);
        }
#pragma GCC unroll 4
        for (int h = 0; h < 4; ++h) {
            if constexpr (Ranges) {
                keep_top(v[h], high[h & 1]);
                keep_bottom(v[h], low[h & 1]);
            }
            V a = v[h];
            drop_sign<W>(a);
            big[h] = a > big[h] ? a : big[h];
        }
    }
    ColumnBest result;
    double best = -1.0;
    for (int h = 0; h < 4; ++h)
        for (int q = 0; q < W; ++q) best = big[h][q] > best ? big[h][q] : best;
    if constexpr (Ranges)
        for (int h = 0; h < 2; ++h)
            for (int q = 0; q < W; ++q)
                for (int k = 0; k < 2; ++k) {
                    keep_top(high[h][k][q], result.high);
                    keep_bottom(low[h][k][q], result.low);
                }
    for (; s < m; ++s) {
        for (int i = 0; i < count; ++i) {
            const int k = steps.k[i];
            col[s] -= steps.p[k] * steps.m[static_cast<std::size_t>(k) * steps.n + static_cast<std::size_t>(s)];
        }
        if constexpr (Ranges) {
            keep_top(col[s], result.high);
            keep_bottom(col[s], result.low);
        }
        const double a = std::fabs(col[s]);
        best = a > best ? a : best;
    }
    if (best >= 0.0) {
        result.value = best;
        result.row = ColumnBest::row_unknown;
    }
    return result;
}

template <int W>
[[gnu::always_inline]] inline int last_row_of(const double* col, int m, double value, const double* logical_rows) {
    using V = Vec<W>;
    const V none = V{} - 1.0;
    V rows[4] = {none, none, none, none};
    int s = 0;
    for (; s + 4 * W <= m; s += 4 * W)
#pragma GCC unroll 4
        for (int h = 0; h < 4; ++h) {
            V a, r;
            load<W>(a, col + s + W * h);
            drop_sign<W>(a);
            load<W>(r, logical_rows + s + W * h);
            const V candidate = a == value ? r : none;
            rows[h] = candidate > rows[h] ? candidate : rows[h];
        }
    double row = -1.0;
    for (int h = 0; h < 4; ++h)
        for (int q = 0; q < W; ++q) row = rows[h][q] > row ? rows[h][q] : row;
    for (; s < m; ++s)
        if (std::fabs(col[s]) == value && logical_rows[s] > row) row = logical_rows[s];
    return static_cast<int>(row);
}

template <int W>
[[gnu::always_inline]] inline ColumnBest best_with_range(double* col, int m, const StepList& steps,
                                                         const double* logical_rows) {
    ColumnBest result = best_after<W, true>(col, m, steps);
    result.ranged = true;
    if (result.value >= 0.0) result.row = last_row_of<W>(col, m, result.value, logical_rows);
    return result;
}

// col[q][s] -= p[q][k] * m[k * n + s] for k = ks[0] .. ks[count-1] in that order, over storage
// rows [lo, hi) of Q columns at once; R vectors of rows are held in registers while the steps run.
template <int W, int Q, int R>
[[gnu::always_inline]] inline void subtract_steps(double* const* col, const double* const* p, const double* m,
                                                  std::size_t n, const int* ks, int count, int lo, int hi) {
    using V = Vec<W>;
    if (count <= 0) return;
    int s = lo;
    for (; s + W * R <= hi; s += W * R) {
        V acc[Q][R];
#pragma GCC unroll 4
        for (int q = 0; q < Q; ++q)
#pragma GCC unroll 4
            for (int r = 0; r < R; ++r) load<W>(acc[q][r], col[q] + s + W * r);
        for (int i = 0; i < count; ++i) {
            const int k = ks[i];
            const double* mk = m + static_cast<std::size_t>(k) * n + static_cast<std::size_t>(s);
            V mv[R];
#pragma GCC unroll 4
            for (int r = 0; r < R; ++r) load<W>(mv[r], mk + W * r);
#pragma GCC unroll 4
            for (int q = 0; q < Q; ++q) {
                const double pk = p[q][k];
#pragma GCC unroll 4
                for (int r = 0; r < R; ++r) acc[q][r] -= pk * mv[r];
            }
        }
#pragma GCC unroll 4
        for (int q = 0; q < Q; ++q)
#pragma GCC unroll 4
            for (int r = 0; r < R; ++r) store<W>(col[q] + s + W * r, acc[q][r]);
    }
    for (; s < hi; ++s)
        for (int q = 0; q < Q; ++q) {
            double v = col[q][s];
            for (int i = 0; i < count; ++i) {
                const int k = ks[i];
                v -= p[q][k] * m[static_cast<std::size_t>(k) * n + static_cast<std::size_t>(s)];
            }
            col[q][s] = v;
        }
}

// One build's entry points: the same bodies, compiled for the target its attribute names.
#define GAUSS_JORDAN_BUILD(space, attribute, W)                                                                      \
    namespace space {                                                                                                \
    attribute ColumnBest steps_and_best(double* col, int m, const StepList* steps) {                                \
        return best_after<W, false>(col, m, *steps);                                                                 \
    }                                                                                                                \
    attribute ColumnBest steps_and_range(double* col, int m, const StepList* steps, const double* logical_rows) {   \
        return best_with_range<W>(col, m, *steps, logical_rows);                                                     \
    }                                                                                                                \
    attribute int last_row(const double* col, int m, double value, const double* logical_rows) {                    \
        return last_row_of<W>(col, m, value, logical_rows);                                                          \
    }                                                                                                                \
    attribute void steps_1(double* col, const double* p, const double* m, std::size_t n, const int* ks, int count,  \
                           int lo, int hi) {                                                                         \
        subtract_steps<W, 1, 4>(&col, &p, m, n, ks, count, lo, hi);                                                  \
    }                                                                                                                \
    attribute void steps_4(double* const* col, const double* const* p, const double* m, std::size_t n,              \
                           const int* ks, int count, int lo, int hi) {                                               \
        subtract_steps<W, 4, 2>(col, p, m, n, ks, count, lo, hi);                                                    \
    }                                                                                                                \
    constexpr GaussJordanKernels kernels{steps_and_best, steps_and_range, last_row, steps_1, steps_4};               \
    }

GAUSS_JORDAN_BUILD(base_build, , 4)

#if defined(__x86_64__) && defined(__GNUC__)
#define WITH_WIDER_BUILDS 1
GAUSS_JORDAN_BUILD(avx2_build, __attribute__((target("avx2"))), 4)
GAUSS_JORDAN_BUILD(avx512_build, __attribute__((target("avx512f"))), 8)
#endif

#undef GAUSS_JORDAN_BUILD

// The build's kernels, or nullptr when this processor cannot run them.
const GaussJordanKernels* kernels_of(KernelBuild build) {
    switch (build) {
    case KernelBuild::base:
        return &base_build::kernels;
#ifdef WITH_WIDER_BUILDS
    case KernelBuild::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? &avx2_build::kernels : nullptr;
    case KernelBuild::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") ? &avx512_build::kernels : nullptr;
#endif
    default:
        return nullptr;
    }
}

const GaussJordanKernels& widest_kernels() {
    for (const KernelBuild build : {KernelBuild::avx512, KernelBuild::avx2})
        if (const GaussJordanKernels* k = kernels_of(build)) return *k;
    return base_build::kernels;
}

constinit std::atomic<const GaussJordanKernels*> kernels_in_use{nullptr};

}  // namespace

const GaussJordanKernels& gauss_jordan_kernels() {
    const GaussJordanKernels* k = kernels_in_use.load(std::memory_order_relaxed);
    if (k == nullptr) {
        k = &widest_kernels();
        kernels_in_use.store(k, std::memory_order_relaxed);
    }
    return *k;
}

bool use_gauss_jordan_kernels(KernelBuild build) {
    const GaussJordanKernels* k = kernels_of(build);
    if (k == nullptr) return false;
    kernels_in_use.store(k, std::memory_order_relaxed);
    return true;
}

void use_widest_gauss_jordan_kernels() { kernels_in_use.store(&widest_kernels(), std::memory_order_relaxed); }
