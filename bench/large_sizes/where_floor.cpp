// The floor of the WHERE case: x(k) = sin(0.37 k) for k = 1..n into an array of 8-byte reals,
// then (mode 1) the positions k of the values above 0.5 gathered as 8-byte reals in a plain
// loop into an array with room for n, their count printed; mode 0 makes x alone and prints its
// last value. Both arrays are fresh pages given to huge pages, as the program's pool has them
// (faulted in 4 KiB at a time, this virtual machine's page faults would be timed, not the
// loops). With a third argument, the check of the answers instead: count, first, last and a
// sum of the positions taken modulo primes (mode 1 only).
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// n 8-byte reals of fresh memory starting on a huge page, advised for huge pages.
double* fresh(long n) {
    constexpr std::size_t huge = std::size_t{2} << 20;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double) + huge;
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    const auto at = (reinterpret_cast<std::uintptr_t>(base) + huge - 1) / huge * huge;
    (void)madvise(reinterpret_cast<void*>(at), static_cast<std::size_t>(n) * sizeof(double), MADV_HUGEPAGE);
    return reinterpret_cast<double*>(at);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000;
    const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
    if (n < 1) return 1;
    double* x = fresh(n);
    for (long k = 0; k < n; ++k) x[k] = std::sin(static_cast<double>(k + 1) * 0.37);
    if (mode == 0) {
        std::printf("%.17g\n", x[n - 1]);
        return 0;
    }
    double* w = fresh(n);
    long count = 0;
    for (long k = 0; k < n; ++k)
        if (x[k] > 0.5) w[count++] = static_cast<double>(k + 1);
    if (argc > 3) {
        long long sum = 0;
        for (long i = 0; i < count; ++i) sum += (static_cast<long long>(w[i]) * 7919) % 1000003;
        std::printf("%ld %.0f %.0f %lld\n", count, count > 0 ? w[0] : 0.0, count > 0 ? w[count - 1] : 0.0, sum % 999983);
        return 0;
    }
    std::printf("%ld\n", count);
    return 0;
}
