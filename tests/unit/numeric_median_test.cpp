// STATISTICS' median against the routine it replaces, kept here as the reference: the
// sequential passes one value at a time, then the sort of the copy when they do not settle.
// The values must agree bit for bit on random data, ties (the passes can then settle on a
// value that is not the sorted middle), constant, sorted and reversed data, both parities,
// zeros of both signs, and values the passes treat specially (NaN, infinities, 1e30).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/data_reduction.h"
#include "platform/interrupt.h"

namespace {

int reference_median8(const double* x, int n, double& xmed) {
    double a = (x[0] + x[n - 1]) / 2.0;
    double eps = std::fabs(x[n - 1] - x[0]);
    double ap = 1e30;
    double am = -1e30;
    for (int pass = 1;; ++pass) {
        if (pass > 20) return 1;
        double sum = 0.0;
        double sumx = 0.0;
        int np = 0;
        int nm = 0;
        double xp = 1e30;
        double xm = -1e30;
        for (int i = 0; i < n; ++i) {
            const double xx = x[i];
            if (xx == a) continue;
            if (xx > a) {
                ++np;
                xp = std::min(xp, xx);
            } else if (xx < a) {
                ++nm;
                xm = std::max(xm, xx);
            }
            const double dum = 1.0 / (eps + std::fabs(xx - a));
            sum += dum;
            sumx += xx * dum;
        }
        if (np - nm >= 2) {
            am = a;
            double aa = xp + std::max(0.0, sumx / sum - a) * 1.5;
            if (aa > ap) aa = (a + ap) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else if (nm - np >= 2) {
            ap = a;
            double aa = xm + std::min(0.0, sumx / sum - a) * 1.5;
            if (aa < am) aa = (a + am) / 2.0;
            eps = 1.5 * std::fabs(aa - a);
            a = aa;
        } else {
            if (n % 2 == 1)
                xmed = np == nm ? a : (np > nm ? xp : xm);
            else
                xmed = np == nm ? (xp + xm) / 2.0 : (np > nm ? (a + xp) / 2.0 : (xm + a) / 2.0);
            return 0;
        }
    }
}

double reference_median(std::vector<double> x) {
    const int n = static_cast<int>(x.size());
    double med = 0.0;
    if (reference_median8(x.data(), n, med) == 0) return med;
    numeric::ssort8(x.data(), nullptr, n, 1);
    return n % 2 == 1 ? x[static_cast<std::size_t>((n + 1) / 2 - 1)] : (x[static_cast<std::size_t>(n / 2 - 1)] + x[static_cast<std::size_t>(n / 2)]) / 2.0;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct DataSet {
    std::string name;
    std::vector<double> x;
};

std::vector<DataSet> data_sets() {
    std::vector<DataSet> sets;
    std::mt19937 gen(20261217u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto add = [&](const std::string& name, int n, auto value) {
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = value(i, n);
        sets.push_back({name + " n=" + std::to_string(n), x});
    };
    for (const int n : {1, 2, 3, 4, 5, 10, 11, 100, 101, 4096, 4097, 100000, 100001}) {
        add("uniform", n, [&](int, int) { return u(gen); });
        add("single precision", n, [&](int, int) { return static_cast<double>(static_cast<float>(u(gen) * 0.5 + 0.5)); });
        add("ten values", n, [&](int, int) { return std::floor(u(gen) * 5.0); });
        add("two values", n, [&](int, int) { return u(gen) < 0.0 ? 1.5 : 2.5; });
        add("constant", n, [](int, int) { return 3.25; });
        add("sorted", n, [](int i, int) { return 0.5 * i; });
        add("reversed", n, [](int i, int m) { return static_cast<double>(m - i); });
        add("lattice", n, [](int i, int) { return static_cast<double>((i * 7919) % 13); });
        add("tied middle", n, [](int i, int m) { return i < m / 3 ? -1.0 : (i < 2 * m / 3 ? 4.0 : 9.0); });
        add("clusters", n, [&](int i, int) { return (i % 3) * 100.0 + u(gen) * 1e-9; });
        add("signed zeros", n, [&](int i, int) { return i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -0.0 : u(gen)); });
        add("zeros in the middle", n, [&](int i, int) { return i % 2 == 0 ? -0.0 : (i % 4 == 1 ? 1.0 : -1.0); });
        add("with NaN", n, [&](int i, int) { return i % 97 == 5 ? std::numeric_limits<double>::quiet_NaN() : u(gen); });
        add("with infinity", n, [&](int i, int) { return i % 89 == 3 ? std::numeric_limits<double>::infinity() : u(gen); });
        add("huge", n, [&](int, int) { return u(gen) * 1e31; });
        add("subnormal", n, [&](int, int) { return std::floor(u(gen) * 4.0) * 5e-324; });
    }
    return sets;
}

TEST(Median, PassesGiveTheReferenceValuesBitForBit) {
    for (const DataSet& d : data_sets()) {
        const int n = static_cast<int>(d.x.size());
        double expected = -7.0;
        double got = -7.0;
        const int expected_status = reference_median8(d.x.data(), n, expected);
        EXPECT_EQ(numeric::median8(d.x.data(), n, got), expected_status) << d.name;
        if (expected_status == 0) {
            EXPECT_EQ(bits(got), bits(expected)) << d.name << ": " << got << " " << expected;
        }
    }
}

TEST(Median, SelectionGivesTheReferenceMedianBitForBit) {
    int off_the_middle = 0;  // sets on which the passes settle away from the sorted middle
    for (const DataSet& d : data_sets()) {
        const double expected = reference_median(d.x);
        std::vector<double> s = d.x;
        std::sort(s.begin(), s.end());
        const std::size_t h = s.size() / 2;
        const double middle = s.size() % 2 == 1 ? s[h] : (s[h - 1] + s[h]) / 2.0;
        if (d.name.find("NaN") == std::string::npos && expected != middle) ++off_the_middle;
        const std::vector<double> before = d.x;
        double got = -7.0;
        ASSERT_TRUE(numeric::median_of(d.x.data(), static_cast<int>(d.x.size()), got)) << d.name;
        EXPECT_EQ(0, std::memcmp(before.data(), d.x.data(), before.size() * sizeof(double))) << d.name;
        EXPECT_EQ(bits(got), bits(expected)) << d.name << ": " << got << " " << expected;
    }
    EXPECT_GT(off_the_middle, 0);
}

TEST(Median, MiddleValuesAreTheSortedMiddle) {
    for (const DataSet& d : data_sets()) {
        std::vector<double> s = d.x;
        if (std::any_of(s.begin(), s.end(), [](double v) { return !(std::fabs(v) < 1e30); })) continue;
        std::sort(s.begin(), s.end());
        numeric::MiddleValues m;
        const int status = numeric::middle_values(d.x.data(), static_cast<int>(d.x.size()), m);
        const std::size_t n = s.size();
        if (s[(n - 1) / 2] == 0.0 || s[n / 2] == 0.0) {
            EXPECT_EQ(status, 2) << d.name;
            continue;
        }
        ASSERT_EQ(status, 0) << d.name;
        EXPECT_EQ(m.lower, s[(n - 1) / 2]) << d.name;
        EXPECT_EQ(m.upper, s[n / 2]) << d.name;
    }
}

TEST(Median, StopsOnInterrupt) {
    std::vector<double> x(100000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>((i * 7919) % 1000);
    ctrlc.ctrlc_called = 1;
    double med = -7.0;
    EXPECT_FALSE(numeric::median_of(x.data(), static_cast<int>(x.size()), med));
    EXPECT_EQ(numeric::median8(x.data(), static_cast<int>(x.size()), med), 0);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(med, -7.0);
}

}  // namespace
