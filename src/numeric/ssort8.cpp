// The in-place quicksort with a fixed-fraction, median-of-three pivot, carrying a companion
// array along. Called by SORT and STATISTICS here, and by the density plots and the ellipse
// fit. The scans are bounded by their segment, so unordered values (NaN) never lead them
// outside the array.
#include "numeric/data_reduction.h"

#include "platform/interrupt.h"
#include "platform/plain_path.h"
#include "interp/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Keys that order as the values do, read and written in the values' own storage.
typedef std::uint64_t __attribute__((may_alias)) AliasedKey;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// Segments this short are finished by insertion.
constexpr std::ptrdiff_t insertion_limit = 48;

struct KeySort {
    std::int64_t work = 0;  // values handled since the last read of the flag
    bool stop = false;

    bool poll(std::int64_t n) {
        work += n;
        if (work >= interrupt_poll_work) {
            work = 0;
            stop = stop || stopped();
        }
        return stop;
    }

    void insertion(AliasedKey* k, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            const std::uint64_t v = k[i];
            std::ptrdiff_t j = i;
            for (; j > 0 && k[j - 1] > v; --j) k[j] = k[j - 1];
            k[j] = v;
        }
    }

    // In-place radix sort on the byte at `shift` and below: each byte's buckets are counted,
    // the keys moved into them by cycles of exchanges, and each bucket sorted on the next byte.
    void sort(AliasedKey* k, std::ptrdiff_t n, int shift) {
        if (n <= insertion_limit) {
            insertion(k, n);
            (void)poll(n);
            return;
        }
        std::array<std::ptrdiff_t, 256> count{};
        for (;;) {
            count.fill(0);
            for (std::ptrdiff_t first = 0; first < n; first += interrupt_poll_work) {
                const std::ptrdiff_t end = std::min<std::ptrdiff_t>(n, first + interrupt_poll_work);
                for (std::ptrdiff_t i = first; i < end; ++i) ++count[(k[i] >> shift) & 255];
                if (poll(end - first)) return;
            }
            if (count[(k[0] >> shift) & 255] != n || shift == 0) break;
            shift -= 8;  // one bucket holds every key: go on with the next byte
        }
        if (count[(k[0] >> shift) & 255] == n) return;  // every key equal
        std::array<std::ptrdiff_t, 256> head{};
        std::array<std::ptrdiff_t, 256> tail{};
        std::ptrdiff_t at = 0;
        for (std::size_t d = 0; d < 256; ++d) {
            head[d] = at;
            at += count[d];
            tail[d] = at;
        }
        // The cycle's first place keeps its old key until the cycle closes: an interrupt
        // puts the key in hand back there, and the keys stay a permutation.
        for (std::size_t d = 0; d < 256; ++d) {
            while (head[d] < tail[d]) {
                std::uint64_t v = k[head[d]];
                std::size_t vd = (v >> shift) & 255;
                while (vd != d) {
                    std::swap(v, k[head[vd]++]);
                    vd = (v >> shift) & 255;
                    if (poll(1)) {
                        k[head[d]] = v;
                        return;
                    }
                }
                k[head[d]++] = v;
                if (poll(1)) return;
            }
        }
        if (shift == 0) return;
        std::ptrdiff_t first = 0;
        for (std::size_t d = 0; d < 256; ++d) {
            if (count[d] > 1) sort(k + first, count[d], shift - 8);
            if (stop) return;
            first += count[d];
        }
    }
};

}  // namespace

bool sort_values(double* x, int n, bool increasing) {
    if (n < 1 || plain_path()) return false;  // ssort8 reports it, or sorts on the plain path
    bool plus_zero = false;
    bool minus_zero = false;
    for (int i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0 && stopped()) return true;  // unchanged: the caller sees the flag
        if (std::isnan(x[i])) return false;
        if (x[i] == 0.0) (std::signbit(x[i]) ? minus_zero : plus_zero) = true;
    }
    if (plus_zero && minus_zero) return false;
    auto* k = reinterpret_cast<AliasedKey*>(x);
    const std::uint64_t flip = increasing ? 0 : ~std::uint64_t{0};
    for (int i = 0; i < n; ++i) {
        const std::uint64_t b = k[i];
        k[i] = ((b & sign_bit) != 0 ? ~b : b | sign_bit) ^ flip;
    }
    KeySort sorter;
    if (n > 1) sorter.sort(k, n, 56);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t b = k[i] ^ flip;
        k[i] = (b & sign_bit) != 0 ? b & ~sign_bit : ~b;
    }
    return true;
}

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
