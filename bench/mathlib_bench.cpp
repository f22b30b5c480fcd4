// Speed of the library's special functions against libstdc++'s: 1e6 direct calls each of
// BESI0, BESK1, EI, ELLICK, LEGENDRE(10,x) and GAMMA over a sweep of x, and of the matching
// std:: functions; JACOBI(0.5,1.5,20,x) with fixed parameters against alternating alpha (its
// coefficients are kept between calls with the same parameters). Built on request:
// cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "mathlib/mathlib.h"

#include <cmath>
#include <vector>

namespace {

constexpr int sweep = 1000;     // arguments per iteration
constexpr int iterations = 1000;  // 1e6 calls in all

std::vector<double> sweep_of(double from, double to) {
    std::vector<double> x(sweep);
    for (int i = 0; i < sweep; ++i) x[static_cast<std::size_t>(i)] = from + (to - from) * (i + 0.5) / sweep;
    return x;
}

template <typename F>
void run(benchmark::State& state, double from, double to, F f) {
    const std::vector<double> xs = sweep_of(from, to);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : xs) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_besi0(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return mathlib::besi0(x); }); }
void BM_std_besi0(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return std::cyl_bessel_i(0.0, x); }); }
void BM_besk1(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return mathlib::besk1(x); }); }
void BM_std_besk1(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return std::cyl_bessel_k(1.0, x); }); }
void BM_ei(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return mathlib::ei(x); }); }
void BM_std_ei(benchmark::State& s) { run(s, 0.1, 20.0, [](double x) { return std::expint(x); }); }
void BM_ellick(benchmark::State& s) { run(s, -0.99, 0.99, [](double k) { return mathlib::ellick(k); }); }
void BM_std_ellick(benchmark::State& s) { run(s, -0.99, 0.99, [](double k) { return std::comp_ellint_1(k); }); }
void BM_legendre(benchmark::State& s) { run(s, -1.0, 1.0, [](double x) { return mathlib::dlegen(10, x); }); }
void BM_std_legendre(benchmark::State& s) { run(s, -1.0, 1.0, [](double x) { return std::legendre(10u, x); }); }
void BM_gamma(benchmark::State& s) { run(s, 0.1, 30.0, [](double x) { return mathlib::gamma(x); }); }
void BM_std_gamma(benchmark::State& s) { run(s, 0.1, 30.0, [](double x) { return std::tgamma(x); }); }

void BM_jacobi_fixed(benchmark::State& s) {
    run(s, -1.0, 1.0, [](double x) { return mathlib::djacob(0.5, 1.5, 20, x); });
}
void BM_jacobi_alternating(benchmark::State& s) {
    bool odd = false;
    run(s, -1.0, 1.0, [&odd](double x) {
        odd = !odd;
        return mathlib::djacob(odd ? 0.5 : 0.75, 1.5, 20, x);
    });
}

}  // namespace

BENCHMARK(BM_besi0)->Iterations(iterations);
BENCHMARK(BM_std_besi0)->Iterations(iterations);
BENCHMARK(BM_besk1)->Iterations(iterations);
BENCHMARK(BM_std_besk1)->Iterations(iterations);
BENCHMARK(BM_ei)->Iterations(iterations);
BENCHMARK(BM_std_ei)->Iterations(iterations);
BENCHMARK(BM_ellick)->Iterations(iterations);
BENCHMARK(BM_std_ellick)->Iterations(iterations);
BENCHMARK(BM_legendre)->Iterations(iterations);
BENCHMARK(BM_std_legendre)->Iterations(iterations);
BENCHMARK(BM_gamma)->Iterations(iterations);
BENCHMARK(BM_std_gamma)->Iterations(iterations);
BENCHMARK(BM_jacobi_fixed)->Iterations(iterations);
BENCHMARK(BM_jacobi_alternating)->Iterations(iterations);
