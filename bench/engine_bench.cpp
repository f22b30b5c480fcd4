// Speed of the numeric evaluation engine on a long vector against plain C++ loops doing the
// same arithmetic: x = [1:10000000], then SIN(X)*EXP(-X/10)+X**2 and its sum (the sum as an
// inner product with a vector of ones; a plain loop that also makes the intermediate array
// shows what the whole-array form itself costs). Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/rpn.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int length = 10000000;

struct Value {
    double scalar = 0.0;
    std::int32_t address = 0;
    int nd = 0, n1 = 0, n2 = 0, n3 = 0, order = 0;
};

// Compiles and evaluates expr; the program stops on a failure (a benchmark of nothing).
Value evaluate(const char* expr) {
    int kind = -1;
    Value v;
    excalx_input.istr = 1;
    if (exvalx(expr, kind) != 0 || exrpn(1) != 0 ||
        excalx(v.scalar, v.address, v.nd, v.n1, v.n2, v.n3, v.order) != 0) {
        std::fprintf(stderr, "evaluation of %s failed: %s\n", expr, experr.errmes.str().c_str());
        std::exit(1);
    }
    return v;
}

void store(const char* name, const char* expr) {
    const Value v = evaluate(expr);
    const IndexSpec none;
    if (put_variable(name, 0, none, none, none, v.nd, v.scalar, v.address, v.n1, v.nd == 1 ? v.order : v.n2, 0,
                     "bench", "BENCH") != 0)
        std::exit(1);
    delete_temp_space();
}

void prepare() {
    static bool done = false;
    if (done) return;
    if (create_first_tables() != 0) std::exit(1);
    store("X", "[1:10000000]");
    store("ONE", "[1:10000000]*0+1");
    done = true;
}

std::vector<double> plain_x() {
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i) x[static_cast<std::size_t>(i)] = i + 1;
    return x;
}

void BM_EngineExpression(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        const Value v = evaluate("SIN(X)*EXP(-X/10)+X**2");
        benchmark::DoNotOptimize(v.address);
        delete_temp_space();
    }
}

void BM_PlainExpression(benchmark::State& state) {
    const std::vector<double> x = plain_x();
    for (auto _ : state) {
        std::vector<double> y(length);
        for (int i = 0; i < length; ++i) {
            const double xi = x[static_cast<std::size_t>(i)];
            y[static_cast<std::size_t>(i)] = std::sin(xi) * std::exp(-xi / 10) + xi * xi;
        }
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_EngineSum(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        const Value v = evaluate("(SIN(X)*EXP(-X/10)+X**2) <> ONE");
        benchmark::DoNotOptimize(v.scalar);
        delete_temp_space();
    }
}

void BM_PlainSum(benchmark::State& state) {
    const std::vector<double> x = plain_x();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < length; ++i) {
            const double xi = x[static_cast<std::size_t>(i)];
            sum += std::sin(xi) * std::exp(-xi / 10) + xi * xi;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The sum as the engine computes it: the element-wise result is a whole new array first.
void BM_PlainSumThroughArray(benchmark::State& state) {
    const std::vector<double> x = plain_x();
    for (auto _ : state) {
        std::vector<double> y(length);
        for (int i = 0; i < length; ++i) {
            const double xi = x[static_cast<std::size_t>(i)];
            y[static_cast<std::size_t>(i)] = std::sin(xi) * std::exp(-xi / 10) + xi * xi;
        }
        double sum = 0.0;
        for (int i = 0; i < length; ++i) sum += y[static_cast<std::size_t>(i)];
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(BM_EngineExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSumThroughArray)->Unit(benchmark::kMillisecond);
