// The floor of the random-number cases: n values of the C library's rand(), scaled by 2^-31
// and rounded to a 4-byte real, into a vector of 8-byte reals, in a plain loop; the last one
// is printed so that the work is kept.
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = static_cast<float>(static_cast<double>(std::rand()) * 0x1p-31);
    std::printf("%.9g\n", x.back());
    return 0;
}
