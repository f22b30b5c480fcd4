// Speed of the ellipse fit on 1e6 points spread about a slanted axis, beside a plain loop
// doing the same work: the five sums, the rotation with the mean squares, the elliptical
// radii and std::sort. Target: ellfit / plain loop <= 1.5.
// Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "draw/ellipse_fit.h"

namespace {

constexpr int points = 1000000;

struct Cloud {
    std::vector<double> x, y;
};

const Cloud& cloud() {
    static const Cloud c = [] {
        Cloud made;
        std::mt19937_64 gen(7);
        std::normal_distribution<double> along(0.0, 3.0), across(0.0, 1.0);
        for (int i = 0; i < points; ++i) {
            const double a = along(gen), b = across(gen);
            made.x.push_back(5.0 + 0.8 * a - 0.6 * b);
            made.y.push_back(-2.0 + 0.6 * a + 0.8 * b);
        }
        return made;
    }();
    return c;
}

void BM_Ellfit(benchmark::State& state) {
    const Cloud& c = cloud();
    for (auto _ : state) {
        FittedEllipse e;
        benchmark::DoNotOptimize(ellfit(c.x, c.y, 0.9, e));
        benchmark::DoNotOptimize(e.a);
    }
}
BENCHMARK(BM_Ellfit)->Unit(benchmark::kMillisecond);

void BM_EllfitPlainLoop(benchmark::State& state) {
    const Cloud& c = cloud();
    const std::size_t n = c.x.size();
    for (auto _ : state) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sx += c.x[i];
            sy += c.y[i];
            sxx += c.x[i] * c.x[i];
            syy += c.y[i] * c.y[i];
            sxy += c.x[i] * c.y[i];
        }
        const double dn = static_cast<double>(n), xm = sx / dn, ym = sy / dn;
        const double theta = 0.5 * std::atan2(2.0 * (dn * sxy - sx * sy), dn * sxx - sx * sx - dn * syy + sy * sy);
        const double co = std::cos(theta), si = std::sin(theta);
        std::vector<double> along(n), across(n), r(n);
        double sa = 0, sc = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = c.x[i] - xm, dy = c.y[i] - ym;
            along[i] = dx * co + dy * si;
            across[i] = dy * co - dx * si;
            sa += along[i] * along[i];
            sc += across[i] * across[i];
        }
        const double r2 = sc / sa;
        for (std::size_t i = 0; i < n; ++i) r[i] = std::sqrt(along[i] * along[i] + across[i] * across[i] / r2);
        std::sort(r.begin(), r.end());
        benchmark::DoNotOptimize(r[static_cast<std::size_t>(0.9 * dn + 0.5) - 1]);
    }
}
BENCHMARK(BM_EllfitPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
