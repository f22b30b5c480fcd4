// The array routines behind the evaluator's numeric whole-array functions: the Fourier
// transform against a direct sum and its length limits, splines under tension, the
// smoothing spline, interpolation, Savitzky-Golay coefficients, the symmetric eigen-solver,
// the LU and prime routines, and the JOIN, BIN and PFACTORS computations.
#include "eval/array_functions.h"
#include "mathlib/mathlib.h"
#include "numeric/eigen.h"
#include "numeric/fft.h"
#include "numeric/gauss_jordan.h"
#include "numeric/interpolation.h"
#include "numeric/savgol.h"
#include "numeric/smoothing_spline.h"
#include "numeric/splines.h"
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Doubles = std::vector<double>;

// The transform by its definition, sign +1 or -1.
void direct_dft(const Doubles& re, const Doubles& im, int sign, Doubles& out_re, Doubles& out_im) {
    const std::size_t n = re.size();
    const double pi = std::acos(-1.0);
    out_re.assign(n, 0.0);
    out_im.assign(n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) {
            const double angle = sign * 2.0 * pi * static_cast<double>(j * k % n) / static_cast<double>(n);
            const std::complex<double> z = std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
            out_re[k] += z.real();
            out_im[k] += z.imag();
        }
}

TEST(NumericFourier, MatchesTheDirectSumForMixedLengths) {
    for (int n : {2, 3, 4, 6, 12, 16, 23, 30, 36, 100, 210, 1000}) {
        Doubles re(static_cast<std::size_t>(n)), im(re.size());
        for (int j = 0; j < n; ++j) {
            re[static_cast<std::size_t>(j)] = std::sin(0.7 * j) + 0.1 * j;
            im[static_cast<std::size_t>(j)] = std::cos(1.3 * j);
        }
        for (int sign : {+1, -1}) {
            Doubles want_re, want_im;
            direct_dft(re, im, sign, want_re, want_im);
            Doubles a = re, b = im;
            ASSERT_EQ(cft(a.data(), b.data(), n, n, n, sign), 0) << n;
            for (std::size_t k = 0; k < a.size(); ++k) {
                EXPECT_NEAR(a[k], want_re[k], 1e-9 * n) << n << " " << k;
                EXPECT_NEAR(b[k], want_im[k], 1e-9 * n) << n << " " << k;
            }
        }
    }
}

TEST(NumericFourier, LengthLimitsAndTrivialCases) {
    // Codes are found before any data are read.
    struct Case {
        int n, code;
    };
    for (const Case c : {Case{29, 1}, Case{58, 1}, Case{1 << 23, 2}, Case{531441, 2}, Case{2310, 3}}) {
        Doubles a(static_cast<std::size_t>(c.n), 1.0), b(a.size(), 0.0);
        EXPECT_EQ(cft(a.data(), b.data(), c.n, c.n, c.n, 1), c.code) << c.n;
        EXPECT_EQ(a[0], 1.0);
    }
    Doubles one{5.0}, zero{0.0};
    EXPECT_EQ(cft(one.data(), zero.data(), 1, 1, 1, 1), 0);
    EXPECT_EQ(one[0], 5.0);
    // A constant series: n times the constant in the first coefficient, exact zeros elsewhere.
    Doubles c(8, 2.0), ci(8, 0.0);
    ASSERT_EQ(cft(c.data(), ci.data(), 8, 8, 8, 1), 0);
    EXPECT_EQ(c[0], 16.0);
    for (std::size_t k = 1; k < 8; ++k) EXPECT_NEAR(std::hypot(c[k], ci[k]), 0.0, 1e-15);
}

TEST(NumericFourier, TwoDimensionalByTwoCalls) {
    // A 3 by 4 array (first index fastest) transformed along each dimension.
    const int p = 3, q = 4, total = p * q;
    Doubles a(total), b(total, 0.0);
    for (int i = 0; i < total; ++i) a[static_cast<std::size_t>(i)] = i * i % 7;
    Doubles ta = a, tb = b;
    ASSERT_EQ(cft(ta.data(), tb.data(), total, p, p, 1), 0);
    ASSERT_EQ(cft(ta.data(), tb.data(), total, q, total, 1), 0);
    const double pi = std::acos(-1.0);
    for (int k1 = 0; k1 < p; ++k1)
        for (int k2 = 0; k2 < q; ++k2) {
            std::complex<double> want = 0.0;
            for (int j1 = 0; j1 < p; ++j1)
                for (int j2 = 0; j2 < q; ++j2)
                    want += a[static_cast<std::size_t>(j1 + p * j2)] *
                            std::polar(1.0, 2 * pi * (double(j1 * k1) / p + double(j2 * k2) / q));
            EXPECT_NEAR(ta[static_cast<std::size_t>(k1 + p * k2)], want.real(), 1e-9);
            EXPECT_NEAR(tb[static_cast<std::size_t>(k1 + p * k2)], want.imag(), 1e-9);
        }
}

// Data of many kinds for a transform of n values: seeded noise, a constant, a lattice of
// small integers, an alternating sign, an impulse, zeros of both signs with a few ones,
// subnormal values, values too large for the fast passes, and a NaN and an infinity.
Doubles fourier_data(int kind, int n, int part) {
    Doubles v(static_cast<std::size_t>(n));
    std::uint64_t state = 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(kind * 2 + part + 1);
    for (std::size_t j = 0; j < v.size(); ++j) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
        const auto i = static_cast<int>(j);
        switch (kind) {
            case 0: v[j] = noise; break;
            case 1: v[j] = part == 0 ? 2.5 : 0.0; break;
            case 2: v[j] = (i * 7 + part) % 5 - 2; break;
            case 3: v[j] = i % 2 == 0 ? 1.0 : -1.0; break;
            case 4: v[j] = i == part ? 1.0 : 0.0; break;
            case 5: v[j] = i % 3 == 0 ? -0.0 : i % 5 == 0 ? 1.0 : 0.0; break;
            case 6: v[j] = noise * 0x1p-1060; break;
            case 7: v[j] = noise * 1e300; break;
            default: v[j] = i == 3 ? std::nan("") : i == 5 && part == 0 ? INFINITY : noise; break;
        }
    }
    return v;
}

bool same_bits(const Doubles& a, const Doubles& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The fast passes against the plain recursion, byte for byte: powers of 2 around the
// cache-sized blocks, mixed radices, odd primes, square factors, the trivial lengths and
// lengths refused; in place, strided, interleaved and from real data.
TEST(NumericFourier, FastPassesGiveThePlainBits) {
    const int lengths[] = {1,    2,    3,    4,     5,     6,     7,     8,     9,     11,    12,    13,   16,
                           17,   18,   19,   23,    25,    27,    29,    30,    32,    36,    45,    49,   64,
                           72,   98,   100,  121,   128,   169,   210,   243,   256,   289,   360,   441,  500,
                           512,  529,  1000, 1024,  2048,  2310,  3000,  4096,  6144,  8192,  10000, 16384, 20000,
                           32768, 44100, 59049, 65536, 78125, 131072};
    for (int n : lengths) {
        const int kinds = n > 20000 ? 2 : 9;
        for (int kind = 0; kind < kinds; ++kind)
            for (int sign : {+1, -1}) {
                const Doubles re = fourier_data(kind, n, 0), im = fourier_data(kind, n, 1);
                Doubles a = re, b = im, pa = re, pb = im;
                const int code = cft_plain(pa.data(), pb.data(), n, n, n, sign);
                ASSERT_EQ(cft(a.data(), b.data(), n, n, n, sign), code) << n;
                ASSERT_TRUE(same_bits(a, pa) && same_bits(b, pb)) << n << " kind " << kind << " sign " << sign;
                if (sign < 0) continue;
                Doubles ra(re.size()), rb(re.size()), za = re, zb(re.size(), 0.0);
                ASSERT_EQ(cft_real(re.data(), n, ra.data(), rb.data()), cft_plain(za.data(), zb.data(), n, n, n, 1));
                if (code == 0) {
                    ASSERT_TRUE(same_bits(ra, za) && same_bits(rb, zb)) << "real " << n << " kind " << kind;
                }
            }
    }
    // Two dimensions, 12 by 250, through the two calls; and values interleaved (isn = 2).
    const int p = 12, q = 250, total = p * q;
    for (const auto& [n, span] : {std::pair{p, p}, std::pair{q, total}}) {
        Doubles a = fourier_data(0, total, 0), b = fourier_data(0, total, 1), pa = a, pb = b;
        ASSERT_EQ(cft(a.data(), b.data(), total, n, span, -1), 0);
        ASSERT_EQ(cft_plain(pa.data(), pb.data(), total, n, span, -1), 0);
        EXPECT_TRUE(same_bits(a, pa) && same_bits(b, pb)) << n;
    }
    Doubles both = fourier_data(2, 2 * 360, 0), plain = both;
    ASSERT_EQ(cft(both.data(), both.data() + 1, 360, 360, 360, 2), 0);
    ASSERT_EQ(cft_plain(plain.data(), plain.data() + 1, 360, 360, 360, 2), 0);
    EXPECT_TRUE(same_bits(both, plain));
}

TEST(NumericFourier, TheInterruptKeyStopsBothWays) {
    const int n = 1 << 16;
    Doubles a = fourier_data(0, n, 0), b(a.size(), 0.0), re(a.size()), im(a.size());
    ctrlc.ctrlc_called = 1;
    EXPECT_EQ(cft(a.data(), b.data(), n, n, n, 1), cft_interrupted);
    EXPECT_EQ(cft_real(a.data(), n, re.data(), im.data()), cft_interrupted);
    EXPECT_EQ(cft_plain(a.data(), b.data(), n, n, n, 1), cft_interrupted);
    ctrlc.ctrlc_called = 0;
}

TEST(NumericSplines, TwoPointsGiveTheLine) {
    const Doubles x{1, 3}, y{2, 6};
    Doubles yp(2), w(2), out(3);
    ASSERT_EQ(dspl1a(1.0, x.data(), y.data(), 2, yp.data(), w.data()), 0);
    EXPECT_EQ(yp, (Doubles{0, 0}));
    const Doubles at{0, 2, 4};  // clamped at both ends
    ASSERT_EQ(dspl1b(1.0, x.data(), y.data(), 2, 0, at.data(), out.data(), 3, yp.data(), w.data()), 0);
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(out[1], 4, 1e-12);
    EXPECT_NEAR(out[2], 6, 1e-12);
    ASSERT_EQ(dspl1b(1.0, x.data(), y.data(), 2, 1, at.data(), out.data(), 3, yp.data(), w.data()), 0);
    EXPECT_NEAR(out[1], 2, 1e-12);
    ASSERT_EQ(dspl11(1.0, x.data(), y.data(), 2, at.data(), out.data(), 3, yp.data(), w.data()), 0);
    EXPECT_EQ(out, (Doubles{2, 4, 6}));
    double integral = 0;
    ASSERT_EQ(dspl1c(1.0, x.data(), y.data(), 2, 1, 3, integral, yp.data(), w.data()), 0);
    EXPECT_NEAR(integral, 8, 1e-12);
}

TEST(NumericSplines, CodesIntegralsAndTensions) {
    const Doubles x{0, 1, 2, 3, 4}, y{0, 1, 4, 9, 16};
    Doubles yp(5), w(5), out(5);
    EXPECT_EQ(dspl1a(1.0, x.data(), y.data(), 1, yp.data(), w.data()), 2);
    const Doubles bad{0, 1, 1, 3, 4};
    EXPECT_EQ(dspl1a(1.0, bad.data(), y.data(), 5, yp.data(), w.data()), 1);
    EXPECT_EQ(dspl11(1.0, bad.data(), y.data(), 5, x.data(), out.data(), 0, yp.data(), w.data()), 3);
    EXPECT_EQ(dspl11(1.0, bad.data(), y.data(), 5, x.data(), out.data(), 5, yp.data(), w.data()), 1);
    // Tensions 0 and -2 act as 0.0001 and 2.
    for (double s : {0.0, 1e-5, 2.0, -2.0, 1e4}) {
        ASSERT_EQ(dspl1a(s, x.data(), y.data(), 5, yp.data(), w.data()), 0);
        ASSERT_EQ(dspl1b(s, x.data(), y.data(), 5, 0, x.data(), out.data(), 5, yp.data(), w.data()), 0);
        // Past the hyperbolic limit the curve runs through y - yp, off by the small yp.
        for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(out[k], y[k], s > 10 ? 1e-3 : 1e-6) << s;
        ASSERT_EQ(dspl1b(s, x.data(), y.data(), 5, -1, x.data(), out.data(), 5, yp.data(), w.data()), 0);
        EXPECT_NEAR(out[0], 0.0, 1e-3) << s;
        if (s < 10) {
            EXPECT_NEAR(out[4], 64.0 / 3.0, std::fabs(s) < 1 ? 1e-6 : 0.05) << s;
        }
        double part = 0;
        ASSERT_EQ(dspl1c(s, x.data(), y.data(), 5, 1, 1, part, yp.data(), w.data()), 0);
        EXPECT_EQ(part, 0.0);
        ASSERT_EQ(dspl1c(s, x.data(), y.data(), 5, 0, 4, part, yp.data(), w.data()), 0);
        EXPECT_NEAR(part, out[4] - out[0], 1e-9);
    }
    double part = 0;
    EXPECT_EQ(dspl1c(1.0, x.data(), y.data(), 5, -0.001, 4, part, yp.data(), w.data()), 1);
    // The tension hardly matters at 1e-5: practically a cubic spline, exact on a parabola
    // given parabolic end slopes, although yp is of order 1e8.
    ASSERT_EQ(dspl1a(1e-5, x.data(), y.data(), 5, yp.data(), w.data()), 0);
    const Doubles mid{0.5, 2.5};
    ASSERT_EQ(dspl1b(1e-5, x.data(), y.data(), 5, 0, mid.data(), out.data(), 2, yp.data(), w.data()), 0);
    EXPECT_NEAR(out[0], 0.25, 1e-9);
    EXPECT_NEAR(out[1], 6.25, 1e-9);
    ASSERT_EQ(dspl1b(1e-5, x.data(), y.data(), 5, 1, mid.data(), out.data(), 2, yp.data(), w.data()), 0);
    EXPECT_NEAR(out[1], 5.0, 1e-9);
    ASSERT_EQ(dspl1c(1e-5, x.data(), y.data(), 5, 0.5, 2.5, part, yp.data(), w.data()), 0);
    EXPECT_NEAR(part, (2.5 * 2.5 * 2.5 - 0.125) / 3.0, 1e-9);
}

TEST(NumericSplines, SeriesAndDirectFormsMeetSmoothly) {
    // With unit intervals sigma'h equals the tension: just below and above the point where the
    // small-argument series give way to the hyperbolic functions the curve barely changes.
    const Doubles x{0, 1, 2, 3, 4}, y{0, 3, 1, 4, 2};
    const Doubles at{0.3, 1.7, 2.5};
    Doubles low(3), high(3), yp(5), w(5);
    for (int ideriv : {0, 1, -1}) {
        ASSERT_EQ(dspl1a(0.5 - 1e-9, x.data(), y.data(), 5, yp.data(), w.data()), 0);
        ASSERT_EQ(dspl1b(0.5 - 1e-9, x.data(), y.data(), 5, ideriv, at.data(), low.data(), 3, yp.data(), w.data()), 0);
        ASSERT_EQ(dspl1a(0.5 + 1e-9, x.data(), y.data(), 5, yp.data(), w.data()), 0);
        ASSERT_EQ(dspl1b(0.5 + 1e-9, x.data(), y.data(), 5, ideriv, at.data(), high.data(), 3, yp.data(), w.data()), 0);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(low[k], high[k], 1e-8) << ideriv << " " << k;
    }
}

TEST(NumericSplines, ParametricCurveEndsAndDegenerateInputs) {
    const Doubles x{0, 1, 1, 0}, y{0, 0, 1, 1};
    Doubles xx(7), yy(7), w1(4), w2(7), w3(4), w4(4);
    ASSERT_EQ(dsplxy(1e-5, x.data(), y.data(), 4, xx.data(), yy.data(), 7, w1.data(), w2.data(), w3.data(), w4.data()), 0);
    EXPECT_NEAR(xx[0], 0, 1e-12);
    EXPECT_NEAR(yy[0], 0, 1e-12);
    EXPECT_NEAR(xx[6], 0, 1e-12);
    EXPECT_NEAR(yy[6], 1, 1e-12);
    // All points on one horizontal line: y's range drops out; one point asked gives the first.
    const Doubles flat{2, 2, 2, 2};
    const Doubles along{0, 1, 2, 3};
    ASSERT_EQ(
        dsplxy(1.0, along.data(), flat.data(), 4, xx.data(), yy.data(), 1, w1.data(), w2.data(), w3.data(), w4.data()),
        0);
    EXPECT_EQ(xx[0], 0);
    EXPECT_EQ(yy[0], 2);
    // Coincident consecutive points stop the parameter from increasing.
    const Doubles twice{0, 0, 1, 2};
    EXPECT_EQ(dsplxy(1.0, twice.data(), twice.data(), 4, xx.data(), yy.data(), 3, w1.data(), w2.data(), w3.data(),
                     w4.data()),
              1);
}

TEST(NumericSmoothingSpline, StraightDataReturnTheLineAtOnce) {
    const Doubles x{0, 1, 2, 3, 4, 5}, y{1, 3, 5, 7, 9, 11}, dy(6, 1.0);
    Doubles w(static_cast<std::size_t>(smoothing_work_size(6)));
    ASSERT_EQ(dsplft(x.data(), y.data(), dy.data(), 0.5, 6, w.data()), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(w[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], 1e-12);  // a
        EXPECT_EQ(w[static_cast<std::size_t>(12 + i)], 0.0);                                 // c
    }
    Doubles v(3), v1(3), v2(3);
    const Doubles at{0, 2.5, 5};
    ASSERT_EQ(dspln(x.data(), 6, w.data(), at.data(), v.data(), v1.data(), v2.data(), 3), 0);
    EXPECT_NEAR(v[1], 6, 1e-12);
    EXPECT_NEAR(v1[2], 2, 1e-12);
    const Doubles outside{5.0001};
    EXPECT_EQ(dspln(x.data(), 6, w.data(), outside.data(), v.data(), v1.data(), v2.data(), 1), 1);
    EXPECT_EQ(dspln(x.data(), 6, w.data(), outside.data(), v.data(), v1.data(), v2.data(), 0), 0);
}

TEST(NumericSmoothingSpline, ResidualMeetsTheBoundAndFailuresAreCodes) {
    const Doubles x{0, 1, 2, 3, 4, 5, 6}, y{0, 2, 1, 3, 2, 4, 3}, dy(7, 1.0);
    Doubles w(static_cast<std::size_t>(smoothing_work_size(7)));
    for (double s : {0.0, 0.5, 2.0, 100.0}) {
        ASSERT_EQ(dsplft(x.data(), y.data(), dy.data(), s, 7, w.data()), 0) << s;
        double e = 0;
        for (int i = 0; i < 7; ++i) e += std::pow(w[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(i)], 2);
        EXPECT_LE(e, s + 5e-7 * std::max(s, 1.0) + 1e-9) << s;
        EXPECT_EQ(w[14], 0.0);  // c(1): natural end
    }
    EXPECT_EQ(dsplft(x.data(), y.data(), dy.data(), 1.0, 2, w.data()), 1);
    EXPECT_EQ(dsplft(x.data(), y.data(), dy.data(), -1.0, 7, w.data()), 1);
    const Doubles repeated{0, 1, 1, 3, 4, 5, 6};
    EXPECT_EQ(dsplft(repeated.data(), y.data(), dy.data(), 1.0, 7, w.data()), 1);
}

// What makes a fit the smoothing spline, read off its coefficients apart from the routine:
// a natural cubic spline whose first derivative agrees across every knot, a weighted residual
// sum equal to s, and residuals (y - a)/dy^2 equal to the jumps of c's slopes (Qc) divided by
// one parameter p > 0.
struct SmoothingCheck {
    double jump = 0.0;          // largest change of the first derivative across a knot
    double residual = 0.0;      // sum of ((y - a)/dy)^2
    double p_low = 0.0, p_high = 0.0;  // range of Qc dy^2 / (y - a) over the knots
};

SmoothingCheck check_smoothing(const Doubles& x, const Doubles& y, const Doubles& dy, const Doubles& w) {
    const std::size_t n = x.size();
    const double* a = w.data();
    const double* b = a + n;
    const double* c = b + n;
    const double* d = c + n;
    SmoothingCheck out;
    out.p_low = HUGE_VAL;
    out.p_high = -HUGE_VAL;
    for (std::size_t i = 0; i < n; ++i) {
        const double weight = dy.empty() ? 1.0 : dy[i];
        out.residual += std::pow((y[i] - a[i]) / weight, 2);
        if (i + 1 < n && i >= 1) {
            const double h = x[i] - x[i - 1];
            out.jump = std::max(out.jump, std::fabs(b[i - 1] + h * (2 * c[i - 1] + 3 * h * d[i - 1]) - b[i]));
        }
        const double right = i + 1 < n ? (c[i + 1] - c[i]) / (x[i + 1] - x[i]) : 0.0;
        const double left = i >= 1 ? (c[i] - c[i - 1]) / (x[i] - x[i - 1]) : 0.0;
        const double p = (right - left) * weight * weight / (y[i] - a[i]);
        out.p_low = std::min(out.p_low, p);
        out.p_high = std::max(out.p_high, p);
    }
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[n - 1], 0.0);
    return out;
}

TEST(NumericSmoothingSpline, FitIsTheSmoothingSplineOnUnevenWeightedData) {
    const int n = 40;
    Doubles x(n), y(n), dy(n), w(static_cast<std::size_t>(smoothing_work_size(n)));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        x[k] = i + 0.3 * std::sin(i);
        y[k] = std::sin(x[k] / 3) + (i % 2 == 0 ? 0.2 : -0.2);
        dy[k] = 0.5 + 0.25 * (i % 3);
    }
    for (double s : {0.5, 2.0}) {
        int updates = 0;
        ASSERT_EQ(dsplft(x.data(), y.data(), dy.data(), s, n, w.data(), &updates), 0);
        const SmoothingCheck check = check_smoothing(x, y, dy, w);
        EXPECT_GT(updates, 0);
        EXPECT_LT(check.jump, 1e-12);
        EXPECT_NEAR(check.residual, s, 5e-7 * s);
        EXPECT_GT(check.p_low, 0.0);
        EXPECT_NEAR(check.p_high / check.p_low, 1.0, 1e-9) << s;
    }
}

// Hundreds of thousands of points to a wiggle of the curve: the terms of the parameter's
// steps are sums of entries of order 1/h^2 and p h, and a solve that loses the second in the
// rounding of the first neither meets s nor gives a spline; its steps stall or run on.
TEST(NumericSmoothingSpline, DenseDataConvergeInFewStepsToTheSpline) {
    struct Case {
        int n;
        bool weighted;
    };
    for (const Case& t : {Case{50000, false}, Case{100000, false}, Case{100000, true}, Case{300000, false}}) {
        const auto size = static_cast<std::size_t>(t.n);
        Doubles x(size), y(size), dy, w(static_cast<std::size_t>(smoothing_work_size(t.n)));
        double sy = 0.0, syy = 0.0;
        for (std::size_t i = 0; i < size; ++i) {
            x[i] = static_cast<double>(i) * 1e-5;
            y[i] = std::sin(x[i]);
            sy += y[i];
            syy += y[i] * y[i];
        }
        if (t.weighted)
            for (std::size_t i = 0; i < size; ++i) dy.push_back(1.0 + 0.5 * std::sin(7.0 * x[i]));
        const double s = 1e-5 * (syy - sy * sy / t.n);
        int updates = 0;
        ASSERT_EQ(dsplft(x.data(), y.data(), t.weighted ? dy.data() : nullptr, s, t.n, w.data(), &updates), 0);
        const SmoothingCheck check = check_smoothing(x, y, dy, w);
        EXPECT_GE(updates, 3) << t.n;
        EXPECT_LE(updates, 8) << t.n;
        EXPECT_NEAR(check.residual, s, 1e-6 * s) << t.n;
        EXPECT_LT(check.jump, 2e-3) << t.n;  // the derivatives' rounding: |u| eps / h
    }
}

TEST(NumericSmoothingSpline, NotANumberFailsAtOnce) {
    Doubles x{0, 1, 2, 3, 4, 5}, y{0, 2, 1, NAN, 2, 4}, w(static_cast<std::size_t>(smoothing_work_size(6)));
    int updates = -1;
    EXPECT_EQ(dsplft(x.data(), y.data(), nullptr, 0.5, 6, w.data(), &updates), 1);
    EXPECT_LE(updates, 1);
}

TEST(NumericInterpolation, MethodsOnAParabola) {
    const Doubles x{1, 2, 3, 4, 5}, y{1, 4, 9, 16, 25};
    const Doubles at{0, 1.5, 2.5, 6};
    Doubles out(4), yp(5), coef(20);
    sinter2(y.data(), out.data(), x.data(), at.data(), 5, 4);
    EXPECT_EQ(out, (Doubles{-2, 2.5, 6.5, 34}));
    sinter1(y.data(), out.data(), x.data(), at.data(), 5, 4);
    EXPECT_EQ(out, (Doubles{-2, 2.25, 6.25, 34}));
    ASSERT_EQ(fcint(x.data(), y.data(), 5, at.data(), out.data(), 4, yp.data(), coef.data(), 0), 0);
    EXPECT_NEAR(out[1], 2.25, 1e-12);
    EXPECT_NEAR(out[3], 36, 1e-12);
    const Doubles back{2, 1};
    EXPECT_EQ(fcint(x.data(), y.data(), 5, back.data(), out.data(), 2, yp.data(), coef.data(), 0), 2);
    const Doubles unordered{1, 3, 2};
    EXPECT_EQ(fcint(unordered.data(), y.data(), 3, at.data(), out.data(), 1, yp.data(), coef.data(), 0), 1);
    // Lagrange derivatives are exact for polynomials within their degree.
    Doubles d(5);
    lagrange_deriv(x.data(), x.data(), y.data(), d.data(), 5, 5, 3, 1);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(d[k], 2 * x[k], 1e-12);
    const Doubles quartic{1, 16, 81, 256, 625};
    lagrange_deriv(x.data(), x.data(), quartic.data(), d.data(), 5, 5, 5, 1);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(d[k], 4 * std::pow(x[k], 3), 1e-9);
    const Doubles f{1, 4, 9}, px{1, 2, 3};
    EXPECT_NEAR(deriv3(2.5, f.data(), px.data()), 5, 1e-12);
}

TEST(NumericSavitzkyGolay, ClassicalWeightsAndRefusals) {
    Doubles c(5);
    ASSERT_EQ(savgol(c.data(), 5, 2, 2, 0, 2), 0);
    // c[0] the point, c[1], c[2] to its left, c[4], c[3] to its right.
    const Doubles want{17, 12, -3, -3, 12};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(c[k] * 35, want[k], 1e-9);
    EXPECT_EQ(savgol(c.data(), 3, 1, 1, 0, 4), 1);
    EXPECT_EQ(savgol(c.data(), 5, 2, 2, 0, 7), 1);
    // Data on a polynomial of the degree come back at every point, the ends included.
    Doubles y(9), out(9);
    for (int i = 0; i < 9; ++i) y[static_cast<std::size_t>(i)] = 0.5 * i * i - 3 * i + 2;
    Doubles work(5);
    ASSERT_EQ(savgolx(y.data(), out.data(), 9, 2, work.data(), 5), 0);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(out[k], y[k], 1e-9);
    EXPECT_EQ(savgolx(y.data(), out.data(), 4, 2, work.data(), 5), 1);
    EXPECT_EQ(savgolx(y.data(), out.data(), 9, 4, work.data(), 3), 2);
}

TEST(NumericEigen, OrthonormalVectorsAscendingValues) {
    const int n = 5;
    Doubles a(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            a[static_cast<std::size_t>(j * n + i)] = a[static_cast<std::size_t>(i * n + j)] =
                std::sin(i + 2.0 * j) + (i == j ? 3 : 0);
    Doubles z(n * (n + 1), 0.0), work(n);
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) z[static_cast<std::size_t>(j * n + i)] = a[static_cast<std::size_t>(j * n + i)];
    int ierr = -1;
    eigen_rs(n, z.data(), work.data(), ierr);
    ASSERT_EQ(ierr, 0);
    auto Z = [&](int i, int j) { return z[static_cast<std::size_t>(j * n + i)]; };
    for (int j = 0; j < n; ++j) {
        if (j > 0) {
            EXPECT_LE(Z(j - 1, n), Z(j, n));
        }
        for (int k = 0; k < n; ++k) {
            double dot = 0;
            for (int i = 0; i < n; ++i) dot += Z(i, j) * Z(i, k);
            EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-12);
        }
        // A v = lambda v.
        for (int i = 0; i < n; ++i) {
            double av = 0;
            for (int k = 0; k < n; ++k) av += a[static_cast<std::size_t>(k * n + i)] * Z(k, j);
            EXPECT_NEAR(av, Z(j, n) * Z(i, j), 1e-12);
        }
    }
    // A diagonal matrix: its diagonal sorted, unit vectors permuted alike.
    Doubles d{3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    Doubles w3(3);
    eigen_rs(3, d.data(), w3.data(), ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((Doubles{d[9], d[10], d[11]}), (Doubles{1, 2, 3}));
    EXPECT_EQ(std::fabs(d[1]), 1.0);  // the vector of 1 is the second unit vector
}

TEST(MathlibLuPrime, DecompositionAndPrimes) {
    // Rows (1, 2) and (2, 4): the tie picks the later row, the zero pivot becomes 1e-20.
    Doubles a{1, 2, 2, 4};
    std::vector<int> indx(2);
    Doubles vv(2);
    double d = 0;
    ASSERT_EQ(mathlib::ludcmp(a.data(), 2, indx.data(), vv.data(), d), 0);
    EXPECT_DOUBLE_EQ(d * a[0] * a[3], -2e-20);
    Doubles zero_row{1, 0, 2, 0};
    EXPECT_EQ(mathlib::ludcmp(zero_row.data(), 2, indx.data(), vv.data(), d), 1);
    Doubles m{4, 2, 7, 6};
    ASSERT_EQ(mathlib::ludcmp(m.data(), 2, indx.data(), vv.data(), d), 0);
    Doubles b{1, 0};
    ASSERT_EQ(mathlib::lubksb(m.data(), 2, indx.data(), b.data()), 0);
    EXPECT_NEAR(b[0], 0.6, 1e-15);
    EXPECT_NEAR(b[1], -0.2, 1e-15);
    struct Case {
        int n, prime;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{4, 5}, Case{90, 97}, Case{997, 997}, Case{998, 1009},
                         Case{1000000, 1000003}})
        EXPECT_EQ(mathlib::nextprime(c.n), c.prime) << c.n;
}

TEST(ArrayFunctionRoutines, GaussJordanJoinBinAndFactors) {
    Doubles a{0, 1, 1, 0}, x{3, 5};
    ASSERT_EQ(gauss_jordan(a.data(), 2, x.data()), 0);
    EXPECT_EQ(x, (Doubles{5, 3}));
    Doubles zero{0, 0, 0, 0}, x2{1, 1};
    EXPECT_EQ(gauss_jordan(zero.data(), 2, x2.data()), 2);
    Doubles nans{NAN, NAN, NAN, NAN};
    EXPECT_EQ(gauss_jordan(nans.data(), 2, x2.data()), 1);

    struct JoinCase {
        Doubles a;
        int fa;
        Doubles b;
        int fb;
        Doubles want;  // rows of (value, i, j)
    };
    const JoinCase joins[] = {
        {{1, 2, 3}, 0, {3, 1}, 0, {1, 1, 2, 3, 3, 1}},
        {{1, 2, 2, 3}, -1, {2, 2, 2}, -1, {2, 2, 1, 2, 3, 2, 2, 3, 3}},
        {{1, 2, 3}, -1, {2, 2}, 0, {2, 2, 1, 2, 2, 2}},
        {{2}, 0, {2, 2}, 0, {2, 1, 1}},
        {{3, 2, 2, 1}, -2, {2, 3}, -1, {2, 3, 1, 3, 1, 2}},
        {{3, 2, 1}, -2, {3, 1}, -2, {3, 1, 1, 1, 3, 2}},
        {{1, 2, 3}, -1, {3, 2}, -2, {2, 2, 2, 3, 3, 1}},
        {{1, 2}, 1, {1, 2}, 0, {}},
    };
    for (const JoinCase& c : joins) {
        const std::size_t room = std::max(c.a.size(), c.b.size());
        Doubles v(room), ia(room), ib(room);
        const auto m = join_pairs(c.a.data(), static_cast<std::int64_t>(c.a.size()), c.fa, c.b.data(),
                                  static_cast<std::int64_t>(c.b.size()), c.fb, v.data(), ia.data(), ib.data());
        Doubles rows;
        for (std::int64_t r = 0; r < m; ++r) {
            rows.push_back(v[static_cast<std::size_t>(r)]);
            rows.push_back(ia[static_cast<std::size_t>(r)]);
            rows.push_back(ib[static_cast<std::size_t>(r)]);
        }
        EXPECT_EQ(rows, c.want) << c.fa << " " << c.fb;
    }

    const Doubles data{-0.5, -1.5, 0.5, 1.5, 2.5, 3, NAN, 1e300, -1e300};
    Doubles counts(3);
    bin_counts(data.data(), 9, 3, 0, 3, true, counts.data());
    EXPECT_EQ(counts, (Doubles{2, 1, 1}));
    bin_counts(data.data(), 9, 3, 0, 3, false, counts.data());
    EXPECT_EQ(counts, (Doubles{4, 1, 3}));

    Doubles factors(100);
    int count = 0;
    ASSERT_EQ(prime_factors(360, factors.data(), 100, count), 0);
    EXPECT_EQ(Doubles(factors.begin(), factors.begin() + count), (Doubles{2, 2, 2, 3, 3, 5}));
    ASSERT_EQ(prime_factors(-1, factors.data(), 100, count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(prime_factors(2147483647, factors.data(), 100, count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(prime_factors(1018081, factors.data(), 100, count), 0);  // 1009 squared
    EXPECT_EQ(Doubles(factors.begin(), factors.begin() + count), (Doubles{1009, 1009}));
    EXPECT_EQ(prime_factors(1 << 30, factors.data(), 20, count), 1);
}

}  // namespace
