// Index sort and in-place permutation for the scattered-data path (see scattered_sort.h).
#include "contour/scattered_sort.h"

#include <array>
#include <cassert>
#include <utility>

#include "contour/scattered_layout.h"
#include "platform/interrupt.h"

namespace {

bool stopped() { return ctrlc.ctrlc_called != 0; }

// Deferred segments: the larger part is always deferred, so the depth stays below log2(n);
// 32 entries cover every int n.
constexpr int stack_depth = 32;

// Puts ind(lo) and ind(hi) in order of their values; true when they were exchanged.
bool order_pair(std::span<const double> x, std::span<int> ind, int lo, int hi) {
    if (at1(x, at1(ind, lo)) <= at1(x, at1(ind, hi))) return false;
    std::swap(at1(ind, lo), at1(ind, hi));
    return true;
}

struct Segment {
    int i, j;
};

// Partitions i..j around the median-of-three pivot at i + (j-i)*r; returns the two parts
// (i..l and k..j). Returns false when interrupted.
bool partition(std::span<const double> x, std::span<int> ind, int i, int j, float r, int& l, int& k) {
    const int ij = i + static_cast<int>(static_cast<float>(j - i) * r);
    order_pair(x, ind, i, ij);
    if (order_pair(x, ind, ij, j)) order_pair(x, ind, i, ij);
    const double pivot = at1(x, at1(ind, ij));
    l = j;
    k = i;
    for (;;) {
        do {
            if (stopped()) return false;
            --l;
        } while (at1(x, at1(ind, l)) > pivot);
        do {
            if (stopped()) return false;
            ++k;
        } while (at1(x, at1(ind, k)) < pivot);
        if (k > l) return true;
        std::swap(at1(ind, k), at1(ind, l));
    }
}

// Straight insertion of i..j; the entry before i is no greater than any entry in i..j.
bool insertion(std::span<const double> x, std::span<int> ind, int i, int j) {
    for (int m = i + 1; m <= j; ++m) {
        const int it = at1(ind, m);
        const double t = at1(x, it);
        int p = m - 1;
        while (p >= 1 && at1(x, at1(ind, p)) > t) {
            if (stopped()) return false;
            at1(ind, p + 1) = at1(ind, p);
            --p;
        }
        at1(ind, p + 1) = it;
    }
    return true;
}

}  // namespace

void qsort_acm(int n, std::span<const double> x, std::span<int> ind) {
    if (n <= 0 || stopped()) return;
    for (int m = 1; m <= n; ++m) at1(ind, m) = m;
    std::array<Segment, stack_depth> stack{};
    int depth = 0;
    float r = 0.375f;
    int i = 1;
    int j = n;
    bool change_ratio = true;  // entering at A: the ratio moves before a partition
    for (;;) {
        if (stopped()) return;
        if (i < j) {
            if (change_ratio) r = r <= 0.5898437f ? r + 0.0390625f : r - 0.21875f;
            int l = 0;
            int k = 0;
            if (!partition(x, ind, i, j, r, l, k)) return;
            assert(depth < stack_depth);
            if (l - i > j - k) {
                stack[static_cast<std::size_t>(depth++)] = {i, l};
                i = k;
            } else {
                stack[static_cast<std::size_t>(depth++)] = {k, j};
                j = l;
            }
        } else {
            if (depth == 0) return;
            const Segment s = stack[static_cast<std::size_t>(--depth)];
            i = s.i;
            j = s.j;
        }
        // D: long segments are partitioned again; the one at the start goes through A down to
        // single entries; other short ones are finished by insertion.
        while (true) {
            if (j - i >= 11) {
                change_ratio = false;
                break;
            }
            if (i == 1) {
                change_ratio = true;
                break;
            }
            if (!insertion(x, ind, i, j)) return;
            if (depth == 0) return;
            if (stopped()) return;
            const Segment s = stack[static_cast<std::size_t>(--depth)];
            i = s.i;
            j = s.j;
        }
    }
}

void permut(int n, std::span<int> ip, std::span<double> a) {
    if (n <= 1) return;
    for (int nak = 1; nak <= n; ++nak) {
        if (stopped()) return;
        if (at1(ip, nak) <= 0) continue;
        const double temp = at1(a, nak);
        int j = nak;
        for (;;) {
            if (stopped()) return;
            const int next = at1(ip, j);
            at1(ip, j) = -next;
            if (next == nak) break;
            at1(a, j) = at1(a, next);
            j = next;
        }
        at1(a, j) = temp;
    }
    for (int m = 1; m <= n; ++m) {
        if (stopped()) return;
        at1(ip, m) = -at1(ip, m);
    }
}

void reordr(int n, int iflag, std::span<double> a, std::span<double> b, std::span<double> c,
            std::span<int> ind) {
    qsort_acm(n, a, ind);
    if (stopped() || iflag <= 0) return;
    permut(n, ind, a);
    if (stopped() || iflag == 1) return;
    permut(n, ind, b);
    if (stopped() || iflag == 2) return;
    permut(n, ind, c);
}
