// Cost of a session with many variables: creating N vectors of 10 elements and N scalars
// through put_variable (each with its one-line history), for N = 10,000 and 100,000 in one
// run, then deleting them. Counters give the resident memory the variables added against
// the bytes of their data. A second case makes N scalars, N vectors and N texts and reads
// every one of them back in an expression, as a script would: the last of them lie past
// what a 2-byte index of a compiled code could address. Built on request:
// cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "store/evaluate.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in bytes (VmRSS now, VmHWM the peak).
double status_bytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) * 1024.0;
    return 0.0;
}

void prepare() {
    static bool done = false;
    if (done) return;
    if (create_first_tables() != 0) std::exit(1);
    done = true;
}

void create_and_delete(benchmark::State& state) {
    prepare();
    const int n = static_cast<int>(state.range(0));
    const IndexSpec none;
    double values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::int32_t source = 0;
    if (chsize(source, 0, 10, 8) != 0) std::exit(1);
    for (int i = 0; i < 10; ++i) r8d(std::int64_t{source} + 1 + i) = values[i];
    double added = 0.0;
    for (auto _ : state) {
        const double before = status_bytes("VmRSS");
        for (int i = 1; i <= n; ++i) {
            const std::string v = "V" + std::to_string(i);
            const std::string s = "S" + std::to_string(i);
            if (put_variable(v, 0, none, none, none, 1, 0.0, source, 10, 0, 0, "V = [1:10]", "BENCH") != 0 ||
                put_variable(s, 0, none, none, none, 0, i, 0, 0, 0, 0, "S = I", "BENCH") != 0) {
                state.SkipWithError("a variable could not be made");
                return;
            }
        }
        added = status_bytes("VmRSS") - before;
        state.PauseTiming();
        if (delete_variable(-1) != 0 || delete_variable(-2) != 0) std::exit(1);
        state.ResumeTiming();
    }
    // Data alone: 10 reals a vector, one a scalar.
    state.counters["data_MB"] = n * 88.0 / 1e6;
    state.counters["rss_added_MB"] = added / 1e6;
    state.counters["peak_rss_MB"] = status_bytes("VmHWM") / 1e6;
    (void)chsize(source, 10, 0, 8);
}

// N scalars, vectors and texts made, then each read back in an expression, then deleted.
void create_and_read_back(benchmark::State& state) {
    prepare();
    const int n = static_cast<int>(state.range(0));
    const IndexSpec none;
    std::int32_t source = 0;
    if (chsize(source, 0, 3, 8) != 0) std::exit(1);
    std::int32_t chars = 0;
    if (chsize(chars, 0, 8, 1) != 0) std::exit(1);
    for (int i = 0; i < 8; ++i) l1d(std::int64_t{chars} + 1 + i) = "TEXT ONE"[i];
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            for (int j = 1; j <= 3; ++j) r8d(std::int64_t{source} + j) = i * j;
            IndexSpec spec;
            if (put_variable("S" + k, 0, none, none, none, 0, i, 0, 0, 0, 0, "S = I", "BENCH") != 0 ||
                put_variable("V" + k, 0, none, none, none, 1, 0.0, source, 3, 0, 0, "V = [I;2*I;3*I]", "BENCH") != 0 ||
                put_text_variable("T" + k, 0, 0, spec, chars, 8, "BENCH") != 0) {
                state.SkipWithError("a variable could not be made");
                return;
            }
        }
        for (int i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            NumericValue v;
            std::string text;
            if (evaluate_numeric("S" + k + "+V" + k + "[3]", false, v) != 0 || v.ndim != 0 || v.value != 4.0 * i ||
                evaluate_text("T" + k, 1, text) != 0 || text != "TEXT ONE") {
                state.SkipWithError(("read back wrong at " + k).c_str());
                return;
            }
            delete_temp_space();
        }
        state.PauseTiming();
        if (delete_variable(-1) != 0 || delete_variable(-2) != 0 || delete_text_variable(-1) != 0) std::exit(1);
        state.ResumeTiming();
    }
    (void)chsize(source, 3, 0, 8);
    (void)chsize(chars, 8, 0, 1);
}

}  // namespace

BENCHMARK(create_and_delete)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(create_and_read_back)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
