// Speed of BIN on T6: 1e7 uniform values on [0,1) binned by BIN\NBINS X B C 100 0 1. X is
// filled in-process (the binary READ lives elsewhere), so the command is timed alone; beside
// it the plain binning loop on the same array, and a plain program that writes the values
// as a file of little-endian 8-byte reals, freads them back and bins them.
// Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "numeric/numeric_commands.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int values = 10000000;
constexpr int nbins = 100;

const std::vector<double>& uniform() {
    static const std::vector<double> v = [] {
        std::vector<double> made(values);
        std::mt19937_64 random(20261213);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (double& x : made) x = u(random);
        return made;
    }();
    return v;
}

void prepare_store() {
    static bool prepared = false;
    if (prepared) return;
    if (create_first_tables() != 0) std::exit(1);
    std::int32_t address = 0;
    if (get_temp_space(address, values, 8) != 0) std::exit(1);
    std::copy(uniform().begin(), uniform().end(), r8_ptr(address));
    const IndexSpec none;
    if (put_variable("X", 0, none, none, none, 1, 0, address, values, 0, 0, "bench", "BENCH") != 0) std::exit(1);
    prepared = true;
}

void BM_T6Bin(benchmark::State& state) {
    prepare_store();
    for (auto _ : state) {
        parseinputline.nfld = max_fields;
        parseinputline.nfld_start = 0;
        std::string line = "BIN\\NBINS X B C 100 0 1";
        if (parse_input_line(line) != 0 || bin() != 0) std::exit(1);
    }
    const int c = find_numeric_variable("C");
    state.counters["C1"] = r8d(std::int64_t{numeric_entry(c).data} + 1);
}

// The binning loop BIN runs, on a plain array.
std::vector<double> plain_bin(const double* x, int n) {
    std::vector<double> c(nbins, 0.0);
    const double xmin = 0.0;
    const double binc = (1.0 - xmin) / nbins;
    for (int i = 0; i < n; ++i) {
        int j = static_cast<int>((x[i] - xmin) / binc) + 1;
        j = std::clamp(j, 1, nbins);
        c[static_cast<std::size_t>(j - 1)] += 1.0;
    }
    return c;
}

void BM_T6PlainLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_bin(uniform().data(), values));
}

// fread of the file plus the loop: the whole-process reference.
void BM_T6PlainReadAndLoop(benchmark::State& state) {
    const std::string path = "/tmp/orvanda_t6_" + std::to_string(getpid()) + ".bin";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(uniform().data(), 8, values, f) != static_cast<std::size_t>(values)) std::exit(1);
        std::fclose(f);
    }
    std::vector<double> x(values);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(x.data(), 8, values, f) != static_cast<std::size_t>(values)) std::exit(1);
        std::fclose(f);
        benchmark::DoNotOptimize(plain_bin(x.data(), values));
    }
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_T6Bin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T6PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T6PlainReadAndLoop)->Unit(benchmark::kMillisecond);
