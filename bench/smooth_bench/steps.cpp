// The parameter search of SMOOTH's fit on the benchmark's data, apart from the program: for
// each N on the command line, x = [0:N-1]*1E-05, y = SIN(x), s = 1E-5 times the spread of y
// (the default tension), it prints the number of parameter updates, the parameter p read off
// the fit (the slope jumps of c over the residuals), lam = 1/(2p) (the weight of the integral
// of g''^2 beside the residual sum in scipy's make_smoothing_spline), the residual sum over
// s, and the CPU time of dsplft alone. Built by smooth.py against the program's core library.
#include "numeric/smoothing_spline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    for (int arg = 1; arg < argc; ++arg) {
        const long n = std::atol(argv[arg]);
        std::vector<double> x(n), y(n), w(4 * n);
        double sy = 0, syy = 0;
        for (long i = 0; i < n; ++i) {
            x[i] = static_cast<double>(i) * 1e-05;
            y[i] = std::sin(x[i]);
            sy += y[i];
            syy += y[i] * y[i];
        }
        const double s = 1e-5 * (syy - sy * sy / n);
        int updates = 0;
        const std::clock_t start = std::clock();
        const int code = dsplft(x.data(), y.data(), nullptr, s, static_cast<int>(n), w.data(), &updates);
        const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        const double* a = w.data();
        const double* c = a + 2 * n;
        const long i = n / 2;
        const double jump = (c[i + 1] - c[i]) / (x[i + 1] - x[i]) - (c[i] - c[i - 1]) / (x[i] - x[i - 1]);
        const double p = jump / (y[i] - a[i]);
        double e = 0;
        for (long k = 0; k < n; ++k) e += (y[k] - a[k]) * (y[k] - a[k]);
        std::printf("N %ld code %d updates %d p %.10g lam %.10g e/s %.9f dsplft_cpu %.3f\n", n, code, updates, p,
                    1 / (2 * p), e / s, cpu);
    }
}
