// Speed of FIT on the peak-fitting case: 100,000 points y = 10*exp(-(x-5)^2/(2*1.5^2)) plus
// Gaussian noise of sigma 0.5 (fixed seed), parameters A B C VARY from 8, 4.5 and 2, fitted
// with FIT\NOMESSAGES. Against a plain C++ program doing the same damped Gauss-Newton
// iteration on the model (central differences, step halving), with and without parsing the
// data text with from_chars. Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "numeric/compiled_expression.h"
#include "numeric/numeric_commands.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// With x = 10 * i / points the sweep runs from 0 to 9.9999 in steps of 1e-4, so the peak at 5 lies
// in its middle.
constexpr int points = 100000;
constexpr std::array<double, 3> start{8.0, 4.5, 2.0};

// x and y hold the same points as text, but text is rounded to six decimals, so a fit from the
// text works on slightly different y values.
struct Data {
    std::vector<double> x;
    std::vector<double> y;
    std::string text;  // the data file's contents, "x y" a line
};

// Built once, on the first call, and shared by the benchmarks here; the fixed seed gives the
// engine and the plain program the same noise.
const Data& data() {
    static const Data d = [] {
        Data made;
        std::mt19937_64 random(20261213);
        std::normal_distribution<double> noise(0.0, 0.5);
        char line[64];
        for (int i = 0; i < points; ++i) {
            const double x = 10.0 * i / points;
            const double y = 10.0 * std::exp(-(x - 5) * (x - 5) / (2 * 1.5 * 1.5)) + noise(random);
            made.x.push_back(x);
            made.y.push_back(y);
            const int n = std::snprintf(line, sizeof line, "%.6f %.6f\n", x, y);
            // snprintf's count leaves out the terminating null, so appending by length keeps nulls
            // out of the text.
            made.text.append(line, static_cast<std::size_t>(n));
        }
        return made;
    }();
    return d;
}

// The values go into temporary space first because put_variable takes an array as a store address,
// not as a C++ pointer; the 1 after the index specs makes it a vector.
void put(const char* name, const std::vector<double>& values) {
    std::int32_t address = 0;
    if (get_temp_space(address, static_cast<std::int64_t>(values.size()), 8) != 0) std::exit(1);
    std::copy(values.begin(), values.end(), r8_ptr(address));
    const IndexSpec none;
    if (put_variable(name, 0, none, none, none, 1, 0, address, static_cast<std::int32_t>(values.size()), 0, 0,
                     "bench", "BENCH") != 0)
        std::exit(1);
}

void set_parameter(const char* name, double value) {
    const IndexSpec none;
    if (put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, "bench", "BENCH") != 0) std::exit(1);
    // The status can be set only after put_variable, since the lookup needs the entry to exist.
    numeric_entry(find_numeric_variable(name)).status = status_vary;
}

int run_fit() {
    // The parsed line is global state, so its field limit and start are set again before each
    // parse; fit() then takes its arguments from that state.
    parseinputline.nfld = max_fields;
    parseinputline.nfld_start = 0;
    std::string line = "FIT\\NOMESSAGES Y = A*EXP(-(X-B)**2/(2*C**2))";
    if (parse_input_line(line) != 0) std::exit(1);
    return fit();
}

void BM_T4Fit(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // tables and the data must be made just once.
    static bool prepared = false;
    if (!prepared) {
        if (create_first_tables() != 0) std::exit(1);
        put("X", data().x);
        put("Y", data().y);
        prepared = true;
    }
    for (auto _ : state) {
        // A fit leaves its results in A, B and C. Without this reset the next iteration would
        // start at the solution and have almost nothing to do; the pause keeps the reset out of
        // the time.
        state.PauseTiming();
        set_parameter("A", start[0]);
        set_parameter("B", start[1]);
        set_parameter("C", start[2]);
        state.ResumeTiming();
        if (run_fit() != 0) std::exit(1);
    }
    state.counters["A"] = numeric::scalar_variable(find_numeric_variable("A"));
}

// The evaluator's share of BM_T4Fit: the 43 model evaluations alone, compiled once.
void BM_T4ModelEvaluations(benchmark::State& state) {
    numeric::CompiledExpression model;
    if (model.compile("A*EXP(-(X-B)**2/(2*C**2))") != 0) std::exit(1);
    for (auto _ : state) {
        // By plain_fit's count, seven evaluations a pass and one at the end, 43 is six passes: 6 *
        // 7 + 1.
        for (int i = 0; i < 43; ++i) {
            numeric::EvaluatedValue v;
            if (model.evaluate(v) != 0) std::exit(1);
            numeric::release(v);
        }
    }
}

// ---- the plain program ----------------------------------------------------------------------

using Params = std::array<double, 3>;

// f must already have the size of x; it is overwritten in place, so the calls allocate nothing.
void model(const std::vector<double>& x, const Params& p, std::vector<double>& f) {
    for (std::size_t l = 0; l < x.size(); ++l) {
        const double u = x[l] - p[1];
        f[l] = p[0] * std::exp(-u * u / (2 * p[2] * p[2]));
    }
}

// Solves the 3x3 normal equations by Cholesky; false when singular.
bool solve3(std::array<double, 9> c, Params& v) {
    // Factors c into U^T U with U upper triangular, reading just the upper triangle of c. Storage
    // is by rows, so the diagonal sits at 0, 4 and 8, that is i * 4. v enters as the right-hand
    // side and leaves as the solution; on false it is unchanged.
    std::array<double, 9> u{};
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            double s = c[static_cast<std::size_t>(i * 3 + j)];
            for (int k = 0; k < i; ++k) s -= u[static_cast<std::size_t>(k * 3 + i)] * u[static_cast<std::size_t>(k * 3 + j)];
            if (i == j) {
                if (s <= 0) return false;
                u[static_cast<std::size_t>(i * 4)] = std::sqrt(s);
            } else {
                u[static_cast<std::size_t>(i * 3 + j)] = s / u[static_cast<std::size_t>(i * 4)];
            }
        }
    }
    // Forward substitution with U^T, from the top, overwriting v.
    for (int i = 0; i < 3; ++i) {
        double s = v[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k) s -= u[static_cast<std::size_t>(k * 3 + i)] * v[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(i)] = s / u[static_cast<std::size_t>(i * 4)];
    }
    // Back substitution with U, from the last row up, because each unknown needs those after it.
    for (int i = 2; i >= 0; --i) {
        double s = v[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < 3; ++k) s -= u[static_cast<std::size_t>(i * 3 + k)] * v[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(i)] = s / u[static_cast<std::size_t>(i * 4)];
    }
    return true;
}

// The same iteration as FIT's engine: unit weights, step halving, eps 1e-5, final full step.
Params plain_fit(const std::vector<double>& x, const std::vector<double>& y, int& evaluations) {
    constexpr double eps = 1e-5;
    const std::size_t n = x.size();
    std::vector<double> f(n), lo(n), hi(n), d(3 * n);
    // p is the point being tried, pp the last accepted point and vp the full step computed there.
    Params p = start, pp{}, vp{}, v{};
    std::array<double, 9> c{};
    double xxp = 1e35, alpha = 1;
    bool iv = false;
    evaluations = 0;
    // nt advances only on an accepted point, so halvings do not use up the 50 passes; the lower
    // limit on alpha ends them instead.
    for (int nt = 1; nt <= 50;) {
        model(x, p, f);
        ++evaluations;
        for (int j = 0; j < 3; ++j) {
            Params q = p;
            const auto uj = static_cast<std::size_t>(j);
            // The difference step is relative: for p = 8 the model is taken at 7.99992 and 8.00008
            // and divided by 1.6e-4. A parameter must therefore not be zero.
            q[uj] = p[uj] * (1 - eps);
            model(x, q, lo);
            q[uj] = p[uj] * (1 + eps);
            model(x, q, hi);
            evaluations += 2;
            for (std::size_t l = 0; l < n; ++l) d[l * 3 + uj] = (hi[l] - lo[l]) / (2 * eps * p[uj]);
        }
        double xx = 0;
        c.fill(0);
        v.fill(0);
        for (std::size_t l = 0; l < n; ++l) {
            const double dy = y[l] - f[l];
            xx += dy * dy;
            for (std::size_t j = 0; j < 3; ++j) {
                v[j] += dy * d[l * 3 + j];
                for (std::size_t i = j; i < 3; ++i) c[j * 3 + i] += d[l * 3 + i] * d[l * 3 + j];
            }
        }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < j; ++i) c[static_cast<std::size_t>(j * 3 + i)] = c[static_cast<std::size_t>(i * 3 + j)];
        // A rise of the sum of squares below 5 percent is still accepted: after 1000, 1040 passes
        // and 1060 is refused. On refusal pp and vp stay, so the next trial starts from the same
        // point with half the step. The huge first xxp lets the first pass through.
        if (xx / xxp >= 1.05) {
            alpha /= 2;
            if (alpha < 1e-4) break;
        } else {
            xxp = xx;
            alpha = 1;
            // Leaving here, not where iv is set, means c and v have been rebuilt at the converged
            // p for the last step below.
            if (iv) break;
            Params step = v;
            if (!solve3(c, step)) break;
            pp = p;
            vp = step;
            ++nt;
        }
        double tt = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            p[i] = pp[i] + alpha * vp[i];
            tt = std::max(tt, std::fabs(vp[i] / p[i]));
        }
        // tt measures the full step, so a point reached with a halved step does not count as
        // converged.
        if (tt < eps && alpha == 1) iv = true;
    }
    // After convergence this adds one more undamped step without new derivatives; if the matrix is
    // singular, p stays as it is.
    Params step = v;
    if (solve3(c, step))
        for (std::size_t i = 0; i < 3; ++i) p[i] += step[i];
    model(x, p, f);
    ++evaluations;
    return p;
}

void BM_T4PlainFit(benchmark::State& state) {
    const Data& d = data();
    int evaluations = 0;
    Params p{};
    for (auto _ : state) {
        p = plain_fit(d.x, d.y, evaluations);
        benchmark::DoNotOptimize(p);
    }
    state.counters["A"] = p[0];
    state.counters["evaluations"] = evaluations;
}

void BM_T4PlainReadAndFit(benchmark::State& state) {
    const std::string& text = data().text;
    int evaluations = 0;
    for (auto _ : state) {
        std::vector<double> x, y;
        x.reserve(points);
        y.reserve(points);
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end) {
            double a = 0, b = 0;
            // The + 1 steps over the space, and below over the newline, so the last line leaves at
            // equal to end.
            at = std::from_chars(at, end, a).ptr + 1;
            at = std::from_chars(at, end, b).ptr + 1;
            x.push_back(a);
            y.push_back(b);
        }
        const Params p = plain_fit(x, y, evaluations);
        benchmark::DoNotOptimize(p);
    }
}

}  // namespace

// Benchmarks run in the order registered here, and BM_T4ModelEvaluations needs the X, A, B and C
// that BM_T4Fit puts in the store.
BENCHMARK(BM_T4Fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T4ModelEvaluations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T4PlainFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T4PlainReadAndFit)->Unit(benchmark::kMillisecond);
