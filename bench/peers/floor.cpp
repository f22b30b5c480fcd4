// The floor of the whole-process benchmark: the work of each case in plain C++, with the same
// arrays materialised as the interpreter makes them. Built and run by bench/peers.py:
//   floor a   x = 1..10^7, y = sin(x)*exp(-x/10)+x^2, and the sum of y
//   floor b   start and exit
//   floor c   v = 1..10^6 and the sum of v*v
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const char* c = argc > 1 ? argv[1] : "b";
    if (std::strcmp(c, "a") == 0) {
        const std::size_t n = 10000000;
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i + 1);
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(x[i]) * std::exp(-x[i] / 10) + x[i] * x[i];
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += y[i];
        std::printf("%.15g\n", s);
    } else if (std::strcmp(c, "c") == 0) {
        const std::size_t n = 1000000;
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i + 1);
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += v[i] * v[i];
        std::printf("%.15g\n", s);
    }
    return 0;
}
