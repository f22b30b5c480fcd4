// A random sweep of the mathematical library's routines over their domains (a tool, run by
// hand; not a test). For each routine 10,000 points are drawn with a fixed seed from a range
// where the true value is finite and representable; a result that is not finite, lies
// outside the function's range, has the wrong sign, or took longer than 10 ms is reported.
//     cmake --build build/test-plain --target mathlib_sweep && build/test-plain/mathlib_sweep [points]
// The exit status is 1 when anything was reported.
#include "eval/function_table.h"
#include "eval/scalar_ops.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Shared by all sweeps, so the points of one depend on how many numbers were drawn before it.
// Another point count, or a sweep added or moved, changes the points of those after it.
std::mt19937_64 generator(20261214);

double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(generator); }
// Spread evenly in the logarithm between lo and hi (both > 0).
double log_uniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
// Both ends are included.
int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(generator); }
double either_sign(double v) { return whole(0, 1) == 0 ? v : -v; }

// One test case. `args` is used only for the report, while `call` may run up to three times and so
// must give the same work each time. The lambdas given to it capture by value, as the locals of
// the draw are gone when it runs.
struct point {
    std::vector<double> args;
    std::function<double()> call;
    std::function<bool(double)> good = [](double v) { return std::isfinite(v); };
};

// Total over all sweeps; it decides the exit status.
int reported = 0;

void sweep(const char* name, int points, const std::function<point()>& draw) {
    int bad = 0;
    double slowest = 0.0;
    for (int i = 0; i < points; ++i) {
        const point p = draw();
        // The machine may be busy: a slow call is timed twice more and the fastest run counts.
        double v = 0.0, seconds = HUGE_VAL;
        // HUGE_VAL makes sure of the first run, and the loop ends as soon as one run is under 10
        // ms. Runs of 15 ms and 8 ms, for example, stop after the second and count as 8 ms.
        for (int run = 0; run < 3 && seconds >= 0.01; ++run) {
            const auto start = std::chrono::steady_clock::now();
            v = p.call();
            seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        slowest = std::max(slowest, seconds);
        if (p.good(v) && seconds < 0.01) continue;
        // Only the first five bad points of a routine are printed, but all are counted.
        if (++bad <= 5) {
            std::string text;
            for (double a : p.args) {
                std::array<char, 32> number{};
                // Seventeen significant digits give back exactly the same double, so a reported
                // point can be repeated.
                std::snprintf(number.data(), number.size(), "%.17g", a);
                text += (text.empty() ? "" : ",") + std::string(number.data());
            }
            std::printf("  %s(%s) = %.17g  (%.3f s)\n", name, text.c_str(), v, seconds);
        }
    }
    std::printf("%-9s %6d points, %4d reported, slowest call %.2f ms\n", name, points, bad, slowest * 1e3);
    reported += bad;
}

double builtin(int ifunc, double x) {
    // The function takes its argument from a stack of one element. The error code is not looked
    // at, so a refusal shows only through the returned value.
    const std::array<double, 1> stack = {x};
    int ier = 0;
    return calcfn(1, ifunc, 0, stack, ier);
}

// A NaN fails both comparisons and is therefore reported, without a separate test for finiteness.
bool probability(double v) { return v >= 0.0 && v <= 1.0; }

// Two equal rows and an odd sum of the j: the 9-j symbol is 0.
std::array<double, 9> symmetric_nine_j() {
    for (;;) {
        std::array<double, 9> j{};
        for (double& v : j) v = 0.5 * whole(0, 6);
        for (int k = 0; k < 3; ++k) j[static_cast<std::size_t>(3 + k)] = j[static_cast<std::size_t>(k)];
        double sum = 0.0;
        for (double v : j) sum += v;
        // Exchanging two rows multiplies the symbol by -1 when the sum is odd. With equal rows it
        // is then its own negative, hence 0. Multiples of one half are exact in a double, so
        // comparing with 1.0 is exact; a sum of 4.5 leaves 0.5 and is drawn again.
        if (std::fmod(sum, 2.0) == 1.0) return j;
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace ml = mathlib;
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::vector<std::string> silenced;
    // Collects the library's messages so that they do not mix with the report. The vector is local
    // to main, so the pointer is cleared before the end.
    ml::math_message_sink.capture = &silenced;
    sweep("CHISQ", n, [] {
        const double x = log_uniform(1e-6, 1e3);
        const int k = whole(1, 300);
        return point{{x, double(k)}, [=] { return ml::chisq(x, k); }, probability};
    });
    sweep("PROB", n, [] {
        const double x = log_uniform(1e-6, 1e3);
        const int k = whole(1, 300);
        return point{{x, double(k)}, [=] { return ml::prob(x, k); }, probability};
    });
    sweep("FINELLIC", n, [] {
        // The modulus stays short of 1, where the integral of the first kind diverges at phi =
        // pi/2. The second kind below is finite there and takes the full range.
        const double k = uniform(-0.999, 0.999), phi = uniform(-50.0, 50.0);
        return point{{k, phi}, [=] { return ml::finell(k, phi); }};
    });
    sweep("EINELLIC", n, [] {
        const double k = uniform(-1.0, 1.0), phi = uniform(-50.0, 50.0);
        return point{{k, phi}, [=] { return ml::einell(k, phi); }};
    });
    sweep("AGAUSS", n, [] {
        // The lower end is the smallest positive double, a subnormal. Up to p = 0.5 the result may
        // not be positive.
        const double p = log_uniform(4.9e-324, 0.5);
        return point{{p}, [=] { return ml::agauss(p); }, [](double v) { return std::isfinite(v) && v <= 0.0; }};
    });
    sweep("AERFC", n, [] {
        const double x = log_uniform(4.9e-324, 1.0);
        return point{{x}, [=] { return ml::aerfc(x); }, [](double v) { return std::isfinite(v) && v >= 0.0; }};
    });
    sweep("PSI", n, [] {
        // Half of the points cover both signs, the other half crowd towards the pole at 0, where
        // psi is about -1/x and still representable at 1e-300.
        const double x = whole(0, 1) == 0 ? uniform(-50.0, 50.0) : log_uniform(1e-300, 1.0);
        return point{{x}, [=] { return ml::psi(x); }};
    });
    sweep("BETA", n, [] {
        const double a = log_uniform(1e-300, 170.0), b = log_uniform(1e-3, 171.0);
        return point{{a, b}, [=] { return ml::beta(a, b); }};
    });
    sweep("GAMMLN", n, [] {
        const double x = log_uniform(1e-300, 1e300);
        return point{{x}, [=] { return ml::gammln(x); }};
    });
    sweep("GAMMAIN", n, [] {
        const double a = log_uniform(1e-15, 170.0), x = log_uniform(1e-10, 1e3);
        return point{{a, x}, [=] { return ml::gammai(a, x); }};
    });
    sweep("GAMMATIN", n, [] {
        const double a = uniform(-20.0, 20.0), x = log_uniform(1e-6, 100.0);
        return point{{a, x}, [=] { return ml::gamait(a, x); }};
    });
    sweep("GAMMACIN", n, [] {
        const double a = uniform(-20.0, 20.0), x = log_uniform(1e-6, 100.0);
        return point{{a, x}, [=] { return ml::gamaic(a, x); }};
    });
    sweep("PLMN", n, [] {
        // The order m is drawn after l, so that |m| never exceeds the degree.
        const int l = whole(0, 2000), m = whole(-l, l);
        const double x = uniform(-1.0, 1.0);
        return point{{double(l), double(m), x}, [=] { return ml::plmn(l, m, x); }};
    });
    sweep("LAGUERRE", n, [] {
        // Above 170 FACTOR refuses n! with its message, and the value is not finite.
        const int k = whole(0, 170);
        const double x = uniform(-10.0, 600.0);
        return point{{double(k), x}, [=] { return ml::dlague(k, x); }};
    });
    sweep("CHLOGU", n, [] {
        const double a = uniform(0.0, 20.0), b = uniform(-5.0, 5.0), x = log_uniform(1e-3, 200.0);
        return point{{a, b, x}, [=] { return ml::chlogu(a, b, x); }};
    });
    sweep("CHISQINV", n, [] {
        // Half of the points lie in the lower tail and half close to 1. Even 1 - 1e-15 is still
        // below 1 in a double.
        const double p = whole(0, 1) == 0 ? log_uniform(1e-300, 0.5) : 1.0 - log_uniform(1e-15, 0.5);
        const int k = whole(1, 300);
        return point{{p, double(k)}, [=] { return ml::chisqi(p, k); },
                     [](double v) { return std::isfinite(v) && v > 0.0; }};
    });
    sweep("STUDENTI", n, [] {
        // Stops at 0.49 because the result is 0 at p = 0.5, while the test asks for a strictly
        // negative one.
        const double p = log_uniform(1e-300, 0.49);
        const int k = whole(1, 100);
        return point{{p, double(k)}, [=] { return ml::studin(p, k); },
                     [](double v) { return std::isfinite(v) && v < 0.0; }};
    });
    sweep("ASINH", n, [] {
        const double x = either_sign(log_uniform(1e-300, 1e300));
        return point{{x}, [=] { return builtin(FN_ASINH, x); },
                     [x](double v) { return std::isfinite(v) && (v < 0.0) == (x < 0.0); }};
    });
    sweep("ACOSH", n, [] {
        // The smallest step, 1e-15, still gives a double above 1, so the result must be strictly
        // positive.
        const double x = 1.0 + log_uniform(1e-15, 1e300);
        return point{{x}, [=] { return builtin(FN_ACOSH, x); }, [](double v) { return std::isfinite(v) && v > 0.0; }};
    });
    sweep("ATANH", n, [] {
        const double x = either_sign(whole(0, 1) == 0 ? log_uniform(1e-300, 0.999) : 1.0 - log_uniform(1e-15, 0.5));
        return point{{x}, [=] { return builtin(FN_ATANH, x); },
                     [x](double v) { return std::isfinite(v) && (v < 0.0) == (x < 0.0); }};
    });
    sweep("ACSCH", n, [] {
        // At the smallest argument 1/x overflows although the true value, about ln(2/x) = 745, is
        // modest. Points down there catch a formula that forms the reciprocal.
        const double x = either_sign(log_uniform(4.9e-324, 1e300));
        return point{{x}, [=] { return builtin(FN_ACSCH, x); },
                     [x](double v) { return std::isfinite(v) && (v < 0.0) == (x < 0.0); }};
    });
    sweep("WIGN9J", n, [] {
        const std::array<double, 9> j = symmetric_nine_j();
        // The span refers to the copy of j held by the lambda, not to the local array. The result
        // must be exactly 0, with no allowance for rounding.
        return point{{j.begin(), j.end()}, [=] { return ml::wign9j(std::span<const double, 9>(j)); },
                     [](double v) { return v == 0.0; }};
    });
    sweep("BETAIN", n, [] {
        const double x = uniform(0.0, 1.0), p = log_uniform(1e-3, 1e12), q = log_uniform(1e-3, 1e12);
        return point{{x, p, q}, [=] { return ml::betai(x, p, q); }, probability};
    });
    sweep("POICA", n, [] {
        const double a = log_uniform(1e-2, 1e3), x = uniform(-10.0, 10.0);
        // The logarithmic draw gives each decade of the degree an equal share, up to the largest
        // int, where work that grows with the degree would show in the time.
        const int k = static_cast<int>(log_uniform(1.0, 2147483647.0));
        // Only the time counts: a high degree has no representable value.
        return point{{a, double(k), x}, [=] { return ml::poica(a, k, x); }, [](double) { return true; }};
    });
    ml::math_message_sink.capture = nullptr;
    std::printf("%d reported\n", reported);
    return reported == 0 ? 0 : 1;
}
