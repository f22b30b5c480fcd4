// The plain C++ floor of the script-loop benchmark: the same passes and statements as the
// script's DO loop, on 8-byte reals in plain loops. Usage: floor N B (B = 0 runs the empty
// loop: the passes alone). Prints the first accumulator in 17 digits.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const long n = std::atol(argv[1]);
    const int b = std::atoi(argv[2]);
    double s = 0, t = 0, u = 0, v = 0, w = 0, x = 0, y = 0, z = 0, last = 0;
    for (long k = 1; k <= n; ++k) {
        const double i = static_cast<double>(k);
        if (b == 0) {
            last = i;
            continue;
        }
        s = s + i;
        if (b < 2) continue;
        t = t * 0.5 + i;
        if (b < 4) continue;
        u = u + s / i;
        v = v - t * 2;
        if (b < 8) continue;
        w = w + i * i;
        x = x * 0.999 + 1;
        y = y + u - v;
        z = z + w / 1E9;
    }
    std::printf("%.17g\n", b == 0 ? last : s + t + u + v + w + x + y + z);
    return 0;
}
