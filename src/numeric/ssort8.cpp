// The in-place quicksort with a fixed-fraction, median-of-three pivot, carrying a companion
// array along. Called by SORT and STATISTICS here, and by the density plots and the ellipse
// fit. The scans are bounded by their segment, so unordered values (NaN) never lead them
// outside the array.
#include "numeric/data_reduction.h"

#include "platform/interrupt.h"
#include "interp/messages.h"

#include <array>
#include <utility>

namespace numeric {

namespace {

constexpr double pivot_fraction = 0.375 + 0.0390625;
// The longer part is always put aside, so the stack never holds more than log2(n) segments.
constexpr int stack_size = 64;

bool stopped() { return ctrlc.ctrlc_called != 0; }

template <bool Carry>
void sort_increasing(double* x, double* y, int n) {
    std::array<int, stack_size> il{};
    std::array<int, stack_size> iu{};
    int m = 0;
    int i = 0;
    int j = n - 1;
    const auto exchange = [&](int a, int b) {
        std::swap(x[a], x[b]);
        if constexpr (Carry) std::swap(y[a], y[b]);
    };
    for (;;) {
        while (j - i >= 1) {
            if (stopped()) return;
            int k = i;
            const int ij = i + static_cast<int>(static_cast<double>(j - i) * pivot_fraction);
            double t = x[ij];
            if (x[i] > t) {
                exchange(i, ij);
                t = x[ij];
            }
            int l = j;
            if (x[j] < t) {
                exchange(j, ij);
                t = x[ij];
                if (x[i] > t) {
                    exchange(i, ij);
                    t = x[ij];
                }
            }
            for (;;) {
                do {
                    --l;
                    if (stopped()) return;
                } while (l > i && x[l] > t);
                do {
                    ++k;
                    if (stopped()) return;
                } while (k < j && x[k] < t);
                if (k > l) break;
                exchange(l, k);
            }
            if (m >= stack_size) return;  // cannot happen: see stack_size
            if (l - i > j - k) {
                il[static_cast<std::size_t>(m)] = i;
                iu[static_cast<std::size_t>(m)] = l;
                i = k;
            } else {
                il[static_cast<std::size_t>(m)] = k;
                iu[static_cast<std::size_t>(m)] = j;
                j = l;
            }
            ++m;
        }
        if (m == 0) return;
        if (stopped()) return;
        --m;
        i = il[static_cast<std::size_t>(m)];
        j = iu[static_cast<std::size_t>(m)];
    }
}

void negate(double* x, int n) {
    for (int i = 0; i < n; ++i) x[i] = -x[i];
}

}  // namespace

void ssort8(double* x, double* y, int n, int kflag) {
    if (n < 1) {
        error_message("SSORT8 routine", "the number of values to sort is not positive");
        return;
    }
    if (kflag != 1 && kflag != -1 && kflag != 2 && kflag != -2) {
        error_message("SSORT8 routine", "control parameter must be 2,1,-1, or -2");
        return;
    }
    if (kflag < 0) negate(x, n);
    if (kflag == 2 || kflag == -2)
        sort_increasing<true>(x, y, n);
    else
        sort_increasing<false>(x, y, n);
    if (stopped()) return;
    if (kflag < 0) negate(x, n);
}

}  // namespace numeric
