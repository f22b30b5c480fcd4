// The floor of the Fourier cases: y[j] = sin(0.37 j) for j < n (n a power of 2), then, unless
// the second argument is "data", its complex transform by the textbook radix-2 iteration (bit
// reversal, then log2 n passes of butterflies with rotation factors from one table), in plain
// loops on one thread. Prints 2|X(4)|/n, the amplitude FFT's fifth row gives.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20;
    const bool data_only = argc > 2 && std::strcmp(argv[2], "data") == 0;
    std::vector<double> y(n);
    for (std::size_t j = 0; j < n; ++j) y[j] = std::sin(0.37 * static_cast<double>(j));
    if (data_only) {
        std::printf("%.12g\n", y[n - 1]);
        return 0;
    }
    std::vector<std::complex<double>> z(n);
    for (std::size_t i = 0, j = 0; i < n; ++i) {
        z[j] = y[i];
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
    }
    std::vector<std::complex<double>> w(n / 2);
    const double pi = std::acos(-1.0);
    for (std::size_t k = 0; k < n / 2; ++k) w[k] = std::polar(1.0, -2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2, stride = n / len;
        for (std::size_t s = 0; s < n; s += len)
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> t = z[s + k + half] * w[k * stride];
                z[s + k + half] = z[s + k] - t;
                z[s + k] += t;
            }
    }
    std::printf("%.12g\n", 2.0 * std::abs(z[4]) / static_cast<double>(n));
    return 0;
}
