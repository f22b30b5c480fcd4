// The complex Fourier transform cft: the factor list of a length (square factors mirrored
// around the square-free ones, as the limits of the transform are stated in those terms), the
// values of the roots of unity, and the plain mixed-radix decimation over the list, which the
// fast passes (fft_fast.cpp) follow bit for bit. Called by the evaluator's Fourier blocks.
#include "numeric/fft.h"

#include "numeric/fft_parts.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fft_parts {

namespace {

constexpr int max_factor_places = 11;
constexpr int largest_square_free_product = 210;

// 0, or 2 when the list needs more than 11 places.
int add_factor(FactorList& list, int f) {
    if (static_cast<int>(list.factors.size()) >= max_factor_places) return 2;
    list.factors.push_back(f);
    return 0;
}

int factor_length(int n, FactorList& list) {
    int k = n;
    while (k % 16 == 0) {
        if (add_factor(list, 4) != 0) return 2;
        k /= 16;
    }
    for (int j = 3; j * j <= k; j += 2) {
        while (k % (j * j) == 0) {
            if (add_factor(list, j) != 0) return 2;
            k /= j * j;
        }
    }
    int pairs = 0;
    if (k <= 4) {
        pairs = static_cast<int>(list.factors.size());
        if (k != 1 && add_factor(list, k) != 0) return 2;
    } else {
        if (k % 4 == 0) {
            if (add_factor(list, 2) != 0) return 2;
            k /= 4;
        }
        pairs = static_cast<int>(list.factors.size());
        for (int j = 2; j <= k; j = ((j + 1) / 2) * 2 + 1) {
            if (k % j != 0) continue;
            if (add_factor(list, j) != 0) return 2;
            k /= j;
        }
    }
    list.square_pairs = pairs;
    for (int j = pairs - 1; j >= 0; --j)
        if (add_factor(list, list.factors[static_cast<std::size_t>(j)]) != 0) return 2;
    return 0;
}

int check_factors(const FactorList& list) {
    for (int f : list.factors)
        if (f > largest_factor) return 1;
    const int total = static_cast<int>(list.factors.size());
    const int free_count = total - 2 * list.square_pairs;
    if (free_count >= 2) {
        std::int64_t product = 1;
        for (int i = list.square_pairs; i < list.square_pairs + free_count; ++i)
            product *= list.factors[static_cast<std::size_t>(i)];
        if (product > largest_square_free_product) return 3;
    }
    return 0;
}

}  // namespace

int factor_checked(int n, FactorList& list) {
    if (factor_length(n, list) != 0) return 2;
    return check_factors(list);
}

// Exact values at the quarter turns and the symmetries kept, so that short transforms of
// simple data give exact zeros.
QuarterRoot quarter_root(std::int64_t rem, std::int64_t n) {
    const double angle = std::acos(-1.0) / 2.0 * static_cast<double>(rem) / static_cast<double>(n);
    QuarterRoot v;
    v.c = rem == 0 ? 1.0 : std::cos(angle);
    v.s = rem == 0 ? 0.0 : std::sin(angle);
    if (2 * rem == n) v.c = v.s = std::sqrt(0.5);
    return v;
}

}  // namespace fft_parts

namespace {

using fft_parts::Complex;
using fft_parts::FactorList;

struct Transform {
    const std::vector<int>* factors = nullptr;
    std::vector<Complex> roots;  // exp(sign 2 pi i k / total), k = 0 .. total - 1
    std::int64_t total = 0;
    InterruptPoll poll;
    bool stopped = false;
};

// Decimation in time: out[0..n) = transform of in[0], in[stride], ... over the factors from
// position level on. Stops, leaving out part-way, once the interrupt key is pressed.
void transform_level(Transform& t, const Complex* in, std::int64_t stride, Complex* out, std::int64_t n,
                     std::size_t level) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const std::int64_t p = (*t.factors)[level];
    const std::int64_t m = n / p;
    for (std::int64_t r = 0; r < p && !t.stopped; ++r)
        transform_level(t, in + r * stride, stride * p, out + r * m, m, level + 1);
    if (t.stopped || (t.stopped = t.poll.step(n * p))) return;
    const std::int64_t step = t.total / n;  // roots of order n
    std::array<Complex, fft_parts::largest_factor> terms{};
    for (std::int64_t k = 0; k < m; ++k) {
        for (std::int64_t r = 0; r < p; ++r)
            terms[static_cast<std::size_t>(r)] =
                out[r * m + k] * t.roots[static_cast<std::size_t>((r * k * step) % t.total)];
        for (std::int64_t q = 0; q < p; ++q) {
            Complex s = terms[0];
            for (std::int64_t r = 1; r < p; ++r)
                s += terms[static_cast<std::size_t>(r)] * t.roots[static_cast<std::size_t>(((r * q * m) % n) * step)];
            out[q * m + k] = s;
        }
    }
}

bool valid_layout(int ntot, int n, int nspan, int isn) { return n >= 2 && ntot >= n && nspan >= n && isn != 0; }

// Whether the fast passes may take the ntot values of cft's layout.
bool fast_safe(const double* a, const double* b, int ntot, int isn) {
    const std::int64_t step = isn < 0 ? -static_cast<std::int64_t>(isn) : isn;
    double sum = 0.0;
    for (std::int64_t k = 0; k < ntot; ++k) sum += std::fabs(a[k * step]) + std::fabs(b[k * step]);
    return fft_parts::fast_safe_sum(sum);
}

}  // namespace

int cft_plain(double* a, double* b, int ntot, int n, int nspan, int isn) {
    if (!valid_layout(ntot, n, nspan, isn)) return 0;
    FactorList list;
    const int code = fft_parts::factor_checked(n, list);
    if (code != 0) return code;
    Transform t;
    t.factors = &list.factors;
    t.total = n;
    t.roots.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) t.roots[static_cast<std::size_t>(k)] = fft_parts::root_of_unity(k, n, isn);

    const std::int64_t step = isn < 0 ? -static_cast<std::int64_t>(isn) : isn;
    const std::int64_t spacing = nspan / n;  // between elements of one series, in values
    std::vector<Complex> in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    // Whole spans only: a last span cut short by ntot has no complete series.
    for (std::int64_t block = 0; block + nspan <= ntot; block += nspan) {
        for (std::int64_t offset = 0; offset < spacing; ++offset) {
            const std::int64_t first = block + offset;
            for (std::int64_t j = 0; j < n; ++j) {
                const std::int64_t at = (first + j * spacing) * step;
                in[static_cast<std::size_t>(j)] = {a[at], b[at]};
            }
            transform_level(t, in.data(), 1, out.data(), n, 0);
            if (t.stopped) return cft_interrupted;
            for (std::int64_t j = 0; j < n; ++j) {
                const std::int64_t at = (first + j * spacing) * step;
                a[at] = out[static_cast<std::size_t>(j)].real();
                b[at] = out[static_cast<std::size_t>(j)].imag();
            }
        }
    }
    return 0;
}

int cft(double* a, double* b, int ntot, int n, int nspan, int isn) {
    if (plain_path() || !fast_fourier_passes || !valid_layout(ntot, n, nspan, isn)) return cft_plain(a, b, ntot, n, nspan, isn);
    FactorList list;
    const int code = fft_parts::factor_checked(n, list);
    if (code != 0) return code;
    if (!fast_safe(a, b, ntot, isn)) return cft_plain(a, b, ntot, n, nspan, isn);
    if (ntot == n && nspan == n && (isn == 1 || isn == -1)) return fft_parts::fast_in_place(list, n, isn, a, b);
    return fft_parts::fast_strided(list, a, b, ntot, n, nspan, isn);
}

int cft_real(const double* y, int n, double* re, double* im) {
    FactorList list;
    if (!plain_path() && fast_fourier_passes && n >= 2 && fft_parts::factor_checked(n, list) == 0) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += std::fabs(y[k]);
        if (fft_parts::fast_safe_sum(sum)) return fft_parts::fast_real(list, n, y, re, im);
    }
    std::copy(y, y + std::max(n, 0), re);
    std::fill(im, im + std::max(n, 0), 0.0);
    return cft_plain(re, im, n, n, n, 1);
}
