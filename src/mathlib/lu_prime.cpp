// LU decomposition and substitution (Crout, implicit pivoting) for INVERSE and DET, and the
// prime search that PFACTORS steps with. Declared in mathlib.h; called by the evaluator's
// matrix and lookup blocks.
#include "mathlib/mathlib.h"

#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace mathlib {

namespace {

constexpr double tiny_pivot = 1.0e-20;

constexpr std::array<int, 168> primes_below_1000 = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,
    79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181,
    191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307,
    311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433,
    439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541, 547, 557, 563, 569, 571,
    577, 587, 593, 599, 601, 607, 613, 617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701,
    709, 719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853,
    857, 859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997};

// The row scale vv(i) = 1 / max |a(i, j)|, read column by column in memory order (the
// largest magnitude is the same in any order). 1 when a row is entirely zero (or not a
// number), 2 when the interrupt key is pressed.
int row_scales(const double* a, int n, double* vv) {
    std::fill(vv, vv + n, 0.0);
    if (!in_interruptible_stretches(n, n, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t j = first; j < last; ++j) {
                const double* column = a + j * n;
                for (int i = 0; i < n; ++i) vv[i] = std::max(vv[i], std::fabs(column[i]));
            }
        }))
        return 2;
    for (int i = 0; i < n; ++i) {
        if (vv[i] == 0.0) return 1;
        vv[i] = 1.0 / vv[i];
    }
    return 0;
}

}  // namespace

int ludcmp(double* a, int n, int* indx, double* vv, double& d) {
    auto A = [&](int i, int j) -> double& { return a[static_cast<long>(j) * n + i]; };
    d = 1.0;
    if (const int code = row_scales(a, n, vv); code != 0) return code;
    InterruptPoll poll;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            if (poll.step(i + 1)) return 2;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double dum = vv[i] * std::fabs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
            if (poll.step(j + 1)) return 2;
        }
        if (imax != j) {
            for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
            d = -d;
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (A(j, j) == 0.0) A(j, j) = tiny_pivot;
        if (j != n - 1) {
            const double dum = 1.0 / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
        }
        if (poll.step(n)) return 2;
    }
    return 0;
}

int lubksb(const double* a, int n, const int* indx, double* b) {
    auto A = [&](int i, int j) { return a[static_cast<long>(j) * n + i]; };
    InterruptPoll poll;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int l = indx[i];
        double sum = b[l];
        b[l] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= A(i, j) * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
        if (poll.step(i + 1)) return 2;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= A(i, j) * b[j];
        b[i] = sum / A(i, i);
        if (poll.step(n - i)) return 2;
    }
    return 0;
}

int nextprime(int n) {
    if (n <= 3) return n;
    if (n <= 997) {
        // The estimate of the prime's position in the table; then walked to the exact place.
        const float fn = static_cast<float>(n);
        int k = std::clamp(saturated_int((-3.034277e-5f * fn + 0.1918667f) * fn + 8.091835f), 1, 168);
        while (k < 168 && primes_below_1000[static_cast<std::size_t>(k - 1)] < n) ++k;
        while (k > 0 && primes_below_1000[static_cast<std::size_t>(k - 1)] >= n) --k;
        return primes_below_1000[static_cast<std::size_t>(k)];
    }
    long candidate = n % 2 == 0 ? static_cast<long>(n) + 1 : n;
    for (std::size_t k = 1; k < primes_below_1000.size();) {
        const long p = primes_below_1000[k];
        if (p * p > candidate) break;
        if (candidate % p == 0) {
            candidate += 2;
            k = 1;
            continue;
        }
        ++k;
    }
    return static_cast<int>(std::min<long>(candidate, 2147483647));
}

}  // namespace mathlib
