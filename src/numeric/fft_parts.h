// What the two ways of computing cft share: the factor list of a length and the values of the
// roots of unity (fft.cpp), and the entry points of the fast passes (fft_fast.cpp), which give
// the plain recursive transform's values bit for bit.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace fft_parts {

using Complex = std::complex<double>;

inline constexpr int largest_factor = 23;

struct FactorList {
    std::vector<int> factors;  // in transform order, outermost first
    int square_pairs = 0;      // leading entries mirrored at the end
};

// The factor list of n (n >= 2) and cft's code for it: 0, or 1, 2, 3 as cft returns them.
[[nodiscard]] int factor_checked(int n, FactorList& list);

// cos and sin of (pi/2) rem/n for 0 <= rem < n, exact at rem = 0 and at rem = n/2.
struct QuarterRoot {
    double c = 1.0, s = 0.0;
};
[[nodiscard]] QuarterRoot quarter_root(std::int64_t rem, std::int64_t n);
// That value turned by q quarter turns (0 to 3), conjugated when sign < 0.
[[nodiscard]] inline Complex placed_root(QuarterRoot v, std::int64_t q, int sign) {
    Complex z;
    switch (q) {
        case 0: z = {v.c, v.s}; break;
        case 1: z = {-v.s, v.c}; break;
        case 2: z = {-v.c, -v.s}; break;
        default: z = {v.s, -v.c}; break;
    }
    return sign < 0 ? std::conj(z) : z;
}
// exp(sign 2 pi i k / n) for 0 <= k < n: the quarter root of 4k mod n turned by 4k div n.
[[nodiscard]] inline Complex root_of_unity(std::int64_t k, std::int64_t n, int sign) {
    const std::int64_t q = (4 * k) / n;
    return placed_root(quarter_root(4 * k - q * n, n), q, sign);
}

// Whether the fast passes may take data whose absolute values (real and imaginary parts)
// sum to sum: finite, and small enough that no partial result overflows, so that no complex
// product meets the infinities and NaNs the library's product treats apart.
[[nodiscard]] inline bool fast_safe_sum(double sum) { return sum < 0x1p960; }

// The fast passes (fft_fast.cpp), for a length whose list passed factor_checked. Each returns
// 0, or cft_interrupted with the data incomplete.
// The contiguous series (re[j], im[j]), j < n, in place.
[[nodiscard]] int fast_in_place(const FactorList& list, int n, int sign, double* re, double* im);
// The forward transform (sign +1) of the real series y into (re, im); y is only read.
[[nodiscard]] int fast_real(const FactorList& list, int n, const double* y, double* re, double* im);
// Every series of cft's strided layout, one at a time through work arrays of n values.
[[nodiscard]] int fast_strided(const FactorList& list, double* a, double* b, int ntot, int n, int nspan, int isn);

}  // namespace fft_parts
