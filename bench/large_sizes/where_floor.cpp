// The floor of the WHERE case: x(k) = sin(0.37 k) for k = 1..n into a vector of 8-byte reals,
// then (mode 1) the positions k of the values above 0.5 gathered as 8-byte reals in a plain
// loop, their count printed; mode 0 makes x alone and prints its last value.
// With a third argument, the check of the answers instead: count, first, last and a sum of
// the positions taken modulo primes (mode 1 only).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000;
    const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = std::sin(static_cast<double>(k + 1) * 0.37);
    if (mode == 0) {
        std::printf("%.17g\n", x.back());
        return 0;
    }
    std::vector<double> w;
    for (long k = 0; k < n; ++k)
        if (x[static_cast<std::size_t>(k)] > 0.5) w.push_back(static_cast<double>(k + 1));
    if (argc > 3) {
        long long sum = 0;
        for (double v : w) sum += (static_cast<long long>(v) * 7919) % 1000003;
        std::printf("%zu %.0f %.0f %lld\n", w.size(), w.front(), w.back(), sum % 999983);
        return 0;
    }
    std::printf("%zu\n", w.size());
    return 0;
}
