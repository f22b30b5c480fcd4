// Airy, modified Bessel, Kelvin and Struve functions behind AIRY, BIRY, BESI0/1, BESK0/1,
// BER, BEI, KER, KEI, STRUVE0 and STRUVE1 of the scalar function evaluator. The Airy and
// Bessel routines are Chebyshev series whose term counts and limits are fixed on first call;
// Kelvin and Struve use their own single-precision polynomials.
#include "mathlib/chebyshev_tables.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace mathlib {

namespace {

using tables::aifcs;
using tables::aigcs;
using tables::bifcs;
using tables::bigcs;

// Accuracy target handed to initds for each series here, set at a tenth of d1mach(3) so that
// truncation stays below rounding. The cube-root cut-offs of scaled_airy_limits and biry start
// from it too.
double eta_series() { return 0.1 * d1mach(3); }

// Number of leading coefficients of table that initds judges enough for eta_series. Callers run it
// once per table and keep the count.
int terms(std::span<const double> table) {
    return initds(table, static_cast<int>(table.size()), eta_series());
}

// Sums the first n terms at z, which has to lie in [-1, 1]. Each caller therefore maps its own
// interval of x onto that range first.
double cs(double z, std::span<const double> table, int n) { return dcsevl(z, table, n); }

// ---- Airy functions -------------------------------------------------------------------

struct airy_series_record {
    int naif = 0, naig = 0, nbif = 0, nbig = 0, nbif2 = 0, nbig2 = 0;
};

// Fills the counts on the first call and hands out the same record afterwards. naif doubles as the
// "already filled" mark, so it is assigned last.
const airy_series_record& airy_series() {
    static airy_series_record s;
    if (s.naif == 0) {
        s.naig = terms(aigcs);
        s.nbif = terms(bifcs);
        s.nbig = terms(bigcs);
        s.nbif2 = terms(tables::bif2cs);
        s.nbig2 = terms(tables::big2cs);
        s.naif = terms(aifcs);
    }
    return s;
}

// Modulus and phase of Ai and Bi for x <= -1.
void d9aimp(double x, double& ampl, double& theta) {
    static int nam20 = 0, nath0 = 0, nam21 = 0, nath1 = 0, nam22 = 0, nath2 = 0;
    static double xsml = 0.0;
    // nam20 marks the set-up as done and is therefore the last value assigned in this block.
    if (nam20 == 0) {
        nath0 = terms(tables::ath0cs);
        nam21 = terms(tables::am21cs);
        nath1 = terms(tables::ath1cs);
        nam22 = terms(tables::am22cs);
        nath2 = terms(tables::ath2cs);
        // Beyond this point (x more negative) 128/x^3 is no larger than about 128 times d1mach(3),
        // so the code below takes z as exactly 1.
        xsml = -1.0 / std::pow(d1mach(3), 0.3333);
        nam20 = terms(tables::am20cs);
    }
    // ampl and theta stay untouched on this path. The callers branch here for x < -1 and preset
    // both to 0.
    if (x >= -1.0) {
        math_message("  D9AIMP--  X MUST BE <=  -1.0");
        return;
    }
    // Three ranges, each mapped onto [-1, 1]. Here x = -4 gives 128/(-64) + 1 = -1, and z rises to
    // 1 as x goes to minus infinity.
    if (x < -4.0) {
        const double z = x > xsml ? 128.0 / (x * x * x) + 1.0 : 1.0;
        ampl = 0.3125 + cs(z, tables::am20cs, nam20);
        theta = -0.625 + cs(z, tables::ath0cs, nath0);
    } else if (x < -2.0) {
        // x = -4 gives (-2 + 9)/7 = 1 and x = -2 gives (-16 + 9)/7 = -1.
        const double z = (128.0 / (x * x * x) + 9.0) / 7.0;
        ampl = 0.3125 + cs(z, tables::am21cs, nam21);
        theta = -0.625 + cs(z, tables::ath1cs, nath1);
    } else {
        // x = -2 gives (-2 + 9)/7 = 1 and x = -1 gives (-16 + 9)/7 = -1.
        const double z = (16.0 / (x * x * x) + 9.0) / 7.0;
        ampl = 0.3125 + cs(z, tables::am22cs, nam22);
        theta = -0.625 + cs(z, tables::ath2cs, nath2);
    }
    // Up to here ampl is the squared modulus times sqrt(-x), and theta is the phase offset divided
    // by |x|^1.5. Both scalings are undone now; -x * sqrtx equals |x|^1.5 because x is negative.
    const double sqrtx = std::sqrt(-x);
    ampl = std::sqrt(ampl / sqrtx);
    theta = 0.7853981633974483 - x * sqrtx * theta;
}

// Ai for |x| <= 1 as a series in x^3 minus x times a second one. z is x^3, or 0 once the caller
// finds the cube negligible; it is a separate argument because airy and daie use different
// cut-offs. x itself still enters the linear term when z is 0.
double ai_series(double x, double z) {
    const airy_series_record& s = airy_series();
    return 0.375 + (cs(z, aifcs, s.naif) - x * (0.25 + cs(z, aigcs, s.naig)));
}

// Bi for |x| <= 1, built like ai_series but with the two parts added. z again is x^3 or 0, as
// decided by the caller.
double bi_series(double x, double z) {
    const airy_series_record& s = airy_series();
    return 0.625 + cs(z, bifcs, s.nbif) + x * (0.4375 + cs(z, bigcs, s.nbig));
}

// Bi, unscaled, for 1 < x <= 2. The mapping takes x = 1 to (2 - 9)/7 = -1 and x = 2 to (16 - 9)/7
// = 1, so the series must not be used outside that interval.
double bi_series2(double x) {
    const airy_series_record& s = airy_series();
    const double z = (2.0 * x * x * x - 9.0) / 7.0;
    return 1.125 + cs(z, tables::bif2cs, s.nbif2) + x * (0.625 + cs(z, tables::big2cs, s.nbig2));
}

// Term counts and cut-offs shared by daie and dbie: up to x3sml in size x^3 is dropped, up to
// x32sml the exponential factor is taken as 1, and from xbig on the mapped argument is taken as
// -1.
struct scaled_airy_limits_record {
    int naip1 = 0, naip2 = 0, nbip1 = 0, nbip2 = 0;
    double x3sml = 0.0, x32sml = 0.0, xbig = 0.0;
};

const scaled_airy_limits_record& scaled_airy_limits() {
    static scaled_airy_limits_record s;
    // naip1 is the "already filled" mark and is set last. x3sml has to be known before x32sml is
    // derived from it.
    if (s.naip1 == 0) {
        s.naip2 = terms(tables::aip2cs);
        s.nbip1 = terms(tables::bip1cs);
        s.nbip2 = terms(tables::bip2cs);
        s.x3sml = std::pow(eta_series(), sp(0.3333));
        // 1.3104 is 1.5^(2/3), so at this x the exponent 2x·sqrt(x)/3 is about eta_series and its
        // exponential differs from 1 by no more than that.
        s.x32sml = 1.3104 * s.x3sml * s.x3sml;
        // Keeps x * sqrt(x) representable: below xbig the product stays under about
        // d1mach(2)^0.9999, and from xbig on it is not used for z.
        s.xbig = std::pow(d1mach(2), 0.6666);
        s.naip1 = terms(tables::aip1cs);
    }
    return s;
}

// Ai(x)·exp(2x·sqrt(x)/3) for x > 0, Ai(x) otherwise.
double daie(double x) {
    const scaled_airy_limits_record& s = scaled_airy_limits();
    // For negative x there is no exponential growth or decay to remove, so modulus times cosine is
    // already the result.
    if (x < -1.0) {
        double ampl = 0.0, theta = 0.0;
        d9aimp(x, ampl, theta);
        return ampl * std::cos(theta);
    }
    if (x <= 1.0) {
        const double z = std::fabs(x) > s.x3sml ? x * x * x : 0.0;
        double v = ai_series(x, z);
        // The test also keeps sqrt away from negative x, which reaches this branch down to -1.
        if (x > s.x32sml) v *= std::exp(2.0 * x * std::sqrt(x) / 3.0);
        return v;
    }
    const double sqrtx = std::sqrt(x);
    if (x <= 4.0) {
        // x = 1 gives (16 - 9)/7 = 1 and x = 4 gives (16/8 - 9)/7 = -1.
        const double z = (16.0 / (x * sqrtx) - 9.0) / 7.0;
        return (0.28125 + cs(z, tables::aip1cs, s.naip1)) / std::sqrt(sqrtx);
    }
    // x just above 4 gives 16/8 - 1 = 1, falling towards -1 as x grows. The fourth root of x in
    // the divisor is the algebraic decay left after scaling.
    const double z = x < s.xbig ? 16.0 / (x * sqrtx) - 1.0 : -1.0;
    return (0.28125 + cs(z, tables::aip2cs, s.naip2)) / std::sqrt(sqrtx);
}

// Bi(x)·exp(-2x·sqrt(x)/3) for x > 0, Bi(x) otherwise.
double dbie(double x) {
    const scaled_airy_limits_record& s = scaled_airy_limits();
    // Same modulus and phase as in daie; Bi takes the sine where Ai takes the cosine.
    if (x < -1.0) {
        double ampl = 0.0, theta = 0.0;
        d9aimp(x, ampl, theta);
        return ampl * std::sin(theta);
    }
    if (x <= 1.0) {
        const double z = std::fabs(x) > s.x3sml ? x * x * x : 0.0;
        double v = bi_series(x, z);
        if (x > s.x32sml) v *= std::exp(-2.0 * x * std::sqrt(x) / 3.0);
        return v;
    }
    // bi_series2 returns plain Bi, so the scaling factor is applied here, unlike the two ranges
    // below whose series are already scaled.
    if (x <= 2.0) return std::exp(-2.0 * x * std::sqrt(x) / 3.0) * bi_series2(x);
    const double sqrtx = std::sqrt(x);
    if (x <= 4.0) {
        // The constants map x^1.5 from 2.828 (x = 2) to 8 (x = 4) onto 1 and -1: 8.7507/2.8284 -
        // 2.0938 = 1 and 8.7507/8 - 2.0938 = -1.
        const double z = 8.750690570848434 / (x * sqrtx) - 2.0938363213560542;
        return (0.625 + cs(z, tables::bip1cs, s.nbip1)) / std::sqrt(sqrtx);
    }
    const double z = x < s.xbig ? 16.0 / (x * sqrtx) - 1.0 : -1.0;
    return (0.625 + cs(z, tables::bip2cs, s.nbip2)) / std::sqrt(sqrtx);
}

// ---- Modified Bessel functions ---------------------------------------------------------

struct bessel_i_record {
    int nti0 = 0, nti1 = 0, ntai0 = 0, ntai02 = 0, ntai1 = 0, ntai12 = 0;
    double xsml = 0.0, xmax = 0.0, xmin = 0.0;
};

const bessel_i_record& bessel_i() {
    static bessel_i_record s;
    if (s.nti0 == 0) {
        s.nti1 = terms(tables::bi1cs);
        s.ntai0 = terms(tables::ai0cs);
        s.ntai02 = terms(tables::ai02cs);
        s.ntai1 = terms(tables::ai1cs);
        s.ntai12 = terms(tables::ai12cs);
        // I1(x) is x/2 times (1 + x^2/8 + ...), so at this size the correction is down to
        // d1mach(3) and the leading term is enough.
        s.xsml = std::sqrt(8.0 * d1mach(3));
        // Largest |x| for which exp(|x|) stays within d1mach(2).
        s.xmax = std::log(d1mach(2));
        // I1 is close to x/2 here, so an |x| below twice d1mach(1) would give a result below
        // d1mach(1).
        s.xmin = 2.0 * d1mach(1);
        s.nti0 = terms(tables::bi0cs);
    }
    return s;
}

struct bessel_k_record {
    int ntk0 = 0, ntk1 = 0, ntak0 = 0, ntak02 = 0, ntak1 = 0, ntak12 = 0;
    double xsml = 0.0, xmax = 0.0, xmin = 0.0;
};

// Counts and limits for the K functions, filled on the first call. ntk0 is the "already filled"
// mark and comes last.
const bessel_k_record& bessel_k() {
    static bessel_k_record s;
    if (s.ntk0 == 0) {
        s.ntk1 = terms(tables::bk1cs);
        s.ntak0 = terms(tables::ak0cs);
        s.ntak02 = terms(tables::ak02cs);
        s.ntak1 = terms(tables::ak1cs);
        s.ntak12 = terms(tables::ak12cs);
        s.xsml = std::sqrt(4.0 * d1mach(3));
        const double t = -std::log(d1mach(1));
        // K falls like exp(-x)/sqrt(x). t solves exp(-t) = d1mach(1), and the second term corrects
        // for the square root: with d1mach(1) near 2.2e-308, t is about 708.4 and xmax about
        // 705.1.
        s.xmax = t - 0.5 * t * std::log(t) / (t + 0.5);
        // K1 is close to 1/x, so x must exceed both d1mach(1) and 1/d1mach(2). Working with
        // logarithms avoids forming the reciprocal, and 0.01 adds a margin of one per cent.
        s.xmin = std::exp(std::max(std::log(d1mach(1)), -std::log(d1mach(2))) + 0.01);
        s.ntk0 = terms(tables::bk0cs);
    }
    return s;
}

// I0 for |x| <= 3.
double i0_small(double y) {
    const bessel_i_record& s = bessel_i();
    if (y <= s.xsml) return 1.0;
    // y = 0 maps to -1 and y = 3 to 9/4.5 - 1 = 1. y has to be |x| already, since the cut-off test
    // above compares it directly.
    return 2.75 + cs(y * y / 4.5 - 1.0, tables::bi0cs, s.nti0);
}

// I1 for 0 < xmin < |x| <= 3.
double i1_small(double x) {
    const bessel_i_record& s = bessel_i();
    const double y = std::fabs(x);
    if (y <= s.xsml) return 0.5 * x;
    // The series depends on x^2, so the factor x alone carries the sign of this odd function.
    return x * (0.875 + cs(y * y / 4.5 - 1.0, tables::bi1cs, s.nti1));
}

// I0(x)·exp(-|x|). Leaving the exponential out lets besi0 multiply it back in after its overflow
// test.
double ebesi0(double x) {
    const bessel_i_record& s = bessel_i();
    const double y = std::fabs(x);
    if (y <= 3.0) return y <= s.xsml ? 1.0 : std::exp(-y) * i0_small(y);
    // y = 3 gives (16 - 11)/5 = 1 and y = 8 gives (6 - 11)/5 = -1. The next line takes over with y
    // = 8 at 1, going to -1 for large y.
    if (y <= 8.0) return (0.375 + cs((48.0 / y - 11.0) / 5.0, tables::ai0cs, s.ntai0)) / std::sqrt(y);
    return (0.375 + cs(16.0 / y - 1.0, tables::ai02cs, s.ntai02)) / std::sqrt(y);
}

// I1(x)·exp(-|x|), with the same intervals as ebesi0. Zero returns quietly, while a nonzero |x|
// below xmin returns 0 with a message.
double ebesi1(double x) {
    const bessel_i_record& s = bessel_i();
    const double y = std::fabs(x);
    if (y <= 3.0) {
        if (y == 0.0) return 0.0;
        if (y < s.xmin) {
            math_message("  EBESI1 -- DABS(X) SO SMALL I1 UNDERFLOWS");
            return 0.0;
        }
        if (y == s.xmin) return 0.0;
        return std::exp(-y) * i1_small(x);
    }
    const double v = y <= 8.0 ? (0.375 + cs((48.0 / y - 11.0) / 5.0, tables::ai1cs, s.ntai1)) / std::sqrt(y)
                              : (0.375 + cs(16.0 / y - 1.0, tables::ai12cs, s.ntai12)) / std::sqrt(y);
    // v was computed from |x|; I1 is odd, so the sign of x goes back on.
    return std::copysign(v, x);
}

// K0 for 0 < x <= 2: the logarithmic singularity times I0, plus a series in x^2. x = 2 gives w = 4
// and a mapped argument of 1. The caller must have excluded x <= 0 because of the logarithm.
double k0_small(double x) {
    const bessel_k_record& s = bessel_k();
    const double w = x > s.xsml ? x * x : 0.0;
    return -std::log(0.5 * x) * besi0(x) - 0.25 + cs(0.5 * w - 1.0, tables::bk0cs, s.ntk0);
}

// K1 for xmin <= x <= 2, with the 1/x pole kept outside the series. Callers test xmin first, since
// the division would overflow for smaller x.
double k1_small(double x) {
    const bessel_k_record& s = bessel_k();
    const double w = x > s.xsml ? x * x : 0.0;
    return std::log(0.5 * x) * besi1(x) + (0.75 + cs(0.5 * w - 1.0, tables::bk1cs, s.ntk1)) / x;
}

// K0(x)·exp(x) for x > 0. Zero or negative x is reported and gives 0.
double ebesk0(double x) {
    const bessel_k_record& s = bessel_k();
    if (x <= 0.0) {
        math_message("  EBESK0 -- X IS ZERO OR NEGATIVE");
        return 0.0;
    }
    if (x <= 2.0) return std::exp(x) * k0_small(x);
    // x = 2 gives (8 - 5)/3 = 1 and x = 8 gives (2 - 5)/3 = -1.
    if (x <= 8.0) return (1.25 + cs((16.0 / x - 5.0) / 3.0, tables::ak0cs, s.ntak0)) / std::sqrt(x);
    return (1.25 + cs(16.0 / x - 1.0, tables::ak02cs, s.ntak02)) / std::sqrt(x);
}

// K1(x)·exp(x) for x > 0, on the same intervals as ebesk0, with an extra lower limit because K1
// grows like 1/x near zero.
double ebesk1(double x) {
    const bessel_k_record& s = bessel_k();
    if (x <= 0.0) {
        math_message("  EBESK1 -- X IS ZERO OR NEGATIVE");
        return 0.0;
    }
    if (x <= 2.0) {
        if (x < s.xmin) {
            math_message("  EBESK1 -- X SO SMALL K1 OVERFLOWS");
            return 0.0;
        }
        return std::exp(x) * k1_small(x);
    }
    if (x <= 8.0) return (1.25 + cs((16.0 / x - 5.0) / 3.0, tables::ak1cs, s.ntak1)) / std::sqrt(x);
    return (1.25 + cs(16.0 / x - 1.0, tables::ak12cs, s.ntak12)) / std::sqrt(x);
}

// ---- Kelvin functions ------------------------------------------------------------------

// Horner sum, first coefficient on the highest power.
double horner(std::span<const double> c, double t) {
    // Coefficients 2, 3 at t = 4 give p = 2, then 2·4 + 3 = 11. An empty list gives 0.
    double p = 0.0;
    for (double coef : c) p = p * t + coef;
    return p;
}

// Finite value that kel2 returns where it treats the function as infinite; a test with std::isinf
// will not detect it.
constexpr double kelvin_infinity = 1.7e38;

enum class kelvin_kind { ker, kei };

// ker or kei of x. The exits for large, zero and negative arguments come first, so the code after
// them can rely on 0 < x <= 119 when it divides by a and takes a logarithm.
double kel2(double x, kelvin_kind kind) {
    const double half_pi = sp(1.5707964), two_pi = sp(6.2831855), pi8 = sp(0.3926991);
    const double rsqrt2 = sp(0.70710677), pi = sp(3.1415927), euler = sp(0.5772157);
    const double a = std::fabs(x);
    if (a > 119.0) {
        if (x >= 0.0) {
            math_message(" KER/KEI --- ARGUMENT IS TOO LARGE");
            return 0.0;
        }
        math_message("  KER/KEI --- FUNCTION IS POSITIVE INFINITY");
        return kelvin_infinity;
    }
    // ker(0) is returned as kelvin_infinity without a message; kei(0) is -pi/4.
    if (a == 0.0) return kind == kelvin_kind::ker ? kelvin_infinity : -half_pi / 2.0;
    if (x < 0.0) {
        math_message("  KER/KEI --- FUNCTION IS POSITIVE INFINITY");
        return kelvin_infinity;
    }
    if (a > 10.0) {
        static const std::array<double, 9> e1 = {4.92e-8,     1.452e-7,   1.35e-8, -1.6192e-6, -1.12207e-5,
                                                 -5.17869e-5, 7e-10,      0.0088388346, 1.0};
        static const std::array<double, 9> e2 = {-2.43e-8,   7.5e-8,       5.929e-7,     1.6431e-6, -7.2e-9,
                                                 -5.18006e-5, -0.0007031241, -0.008838834, 0.0};
        // Asymptotic form for 10 < x <= 119, with u below 1. f and g are the real and imaginary
        // parts of a correction that tends to 1 + 0i as u goes to 0, as the last coefficients
        // show.
        const double u = 10.0 / a;
        const double f = horner(e1, -u);
        const double g = horner(e2, -u);
        const double b = a * rsqrt2;
        const double dq = std::exp(b) * std::sqrt(two_pi * a);
        const double c = std::cos(b + pi8), s = std::sin(b + pi8);
        // Real and imaginary parts of (f + ig)·(c - is), times pi/dq, which equals
        // sqrt(pi/(2x))·exp(-x/sqrt(2)).
        return kind == kelvin_kind::ker ? pi * (f * c + g * s) / dq : pi * (g * c - f * s) / dq;
    }
    static const std::array<double, 9> c1 = {5.16070465e-5, -0.0048987125727, sp(0.2597773), sp(-7.2422566),
                                             sp(93.85967),  sp(-470.9503),    sp(678.1684),  -156.25, 1.0};
    static const std::array<double, 9> c2 = {4.4913e-6,       -0.0005444243175, 0.0384288282734,
                                             sp(-1.4963343),  sp(28.969034),    sp(-240.28076),
                                             sp(678.1684),    sp(-434.02777),   25.0};
    static const std::array<double, 9> c3 = {1.54363047e-5, -0.001806477786, sp(0.12220874),
                                             sp(-4.518746), sp(81.95248),    sp(-623.0137),
                                             sp(1548.4845), sp(-795.7176),   25.0};
    static const std::array<double, 9> c4 = {1.2161109e-6, -0.0001797627986, 0.0159380149705,
                                             sp(-0.8061529), sp(21.212345),  sp(-255.09717),
                                             sp(1153.8281), sp(-1412.8508),  234.375};
    // For x <= 10, t stays in (0, 1] and the polynomials run in t^4, that is, in powers of x^4.
    const double t = x / 10.0;
    const double t2 = t * t;
    const double t4 = t2 * t2;
    // b1 is ber(x) and t2 * b2 is bei(x): the lowest terms are 1 and 25·t^2 = x^2/4.
    const double b1 = horner(c1, t4), b2 = horner(c2, t4);
    // The logarithmic part common to ker and kei: ln(x/2) plus Euler's constant. It multiplies ber
    // in ker and bei in kei.
    const double con = std::log(x / 2.0) + euler;
    if (kind == kelvin_kind::ker) return half_pi * t2 * b2 / 2.0 - (b1 * con + t4 * horner(c4, t4));
    return -half_pi * b1 / 2.0 + (t2 * horner(c3, t4) - con * t2 * b2);
}

// Power series for ber (r = 0, first term 1) or bei (r = 1, first term x^2/4). Each term comes
// from the one before it, so no factorial is formed. Zero and negative x are reported and give 0.
double kelvin(double x, bool bei_wanted) {
    if (x <= 0.0) {
        math_message("  BER/BEI -- X SHOULD BE POSITIVE");
        return 0.0;
    }
    const double r = bei_wanted ? 1.0 : 0.0;
    double term = bei_wanted ? x * x / 4.0 : 1.0;
    double sum = term;
    const double f = x * x * x * x;
    for (int k = 1; k <= 50; ++k) {
        const double i = 2.0 * k;
        const double d = (i + r) * (i + r - 1.0);
        // Ratio of neighbouring terms, -(x/2)^4/d^2. For ber at x = 2 and k = 1, f = 16 and d =
        // 2·1, so the term is -0.0625·16/4 = -0.25 and the sum becomes 0.75.
        term = term * -0.0625 * f / (d * d);
        // Stops once a term no longer changes the sum; otherwise the loop ends after 50 terms.
        if (sum + term == sum) break;
        sum += term;
    }
    return sum;
}

// ---- Struve functions ------------------------------------------------------------------

// Clenshaw sum with doubled argument y over a list given highest order first.
double struve_sum(std::span<const float> c, double y) {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (float coef : c) {
        b2 = b1;
        b1 = b0;
        b0 = y * b1 - b2 + static_cast<double>(coef);
    }
    // The last coefficient counts once and the others twice their Chebyshev polynomial, which the
    // callers' divisors allow for. Coefficients 3, 1 with y = 2 give b0 = 3, then 2·3 - 0 + 1 = 7,
    // which is 1 + 2·3.
    return b0 - b2;
}

// In these four lists the order is part of the data: struve_sum expects the constant term last.
// The small lists serve |x| < 8, the large ones |x| >= 8.
constexpr std::array<float, 15> h0_small = {1.2e-14f,     -5.89e-13f,  2.5793e-11f,  -9.63266e-10f, 3.0215933e-8f,
                                            -7.824441e-7f, 1.6374617e-5f, -2.6965013e-4f, 3.3756145e-3f,
                                            -3.067052e-2f, 0.18955328f, -0.72485113f, 1.5023694f, -1.6396929f,
                                            2.0043168f};
constexpr std::array<float, 21> h0_large = {
    1e-15f,       -2e-15f,       4e-15f,        -1.2e-14f,     3.4e-14f,      -9.9e-14f,    2.98e-13f,
    -9.42e-13f,   3.12e-12f,     -1.0915e-11f,  4.0657e-11f,   -1.62887e-10f, 7.11191e-10f, -3.443582e-9f,
    1.8940833e-8f, -1.2250645e-7f, 9.819829e-7f, -1.0632582e-5f, 1.8205104e-4f, -6.9689127e-3f, 1.9856745f};
constexpr std::array<float, 15> h1_small = {3e-15f,         -1.68e-13f,    7.96e-12f,     -3.23185e-10f,
                                            1.1111916e-8f,  -3.1858013e-7f, 7.475536e-6f,  -1.4031648e-4f,
                                            2.0470398e-3f,  -2.2368649e-2f, 0.17439735f,   -0.90969133f,
                                            2.9352627f,     -5.614352f,     7.8459086f};
constexpr std::array<float, 18> h1_large = {1e-15f,        -2e-15f,       7e-15f,       -2.3e-14f,     7.6e-14f,
                                            -2.66e-13f,    9.85e-13f,     -3.907e-12f,  1.68e-11f,     -7.9552e-11f,
                                            4.23627e-10f,  -2.61262e-9f,  1.949015e-8f, -1.8841158e-7f, 2.662054e-6f,
                                            -7.043933e-5f, 7.5031607e-3f, 2.015153f};

}  // namespace

// Ai(x): modulus and phase below -1, the power series up to 1, then daie with its scaling undone.
// Past xmax the result is 0 with a message.
double airy(double x) {
    static double x3sml = 0.0, xmax = 0.0;
    // xmax is the "already filled" mark and is set after x3sml.
    if (xmax == 0.0) {
        x3sml = std::pow(d1mach(3), 0.3334);
        // Solves exp(-2t^1.5/3) = d1mach(1); the next line lowers the limit for the fourth-root
        // factor in Ai. With d1mach(1) near 2.2e-308, t is about 104.2 and xmax about 92.6.
        const double t = std::pow(-1.5 * std::log(d1mach(1)), 0.6667);
        xmax = t - t * std::log(t) / (4.0 * std::sqrt(t) + 1.0) - 0.01;
    }
    if (x < -1.0) {
        double ampl = 0.0, theta = 0.0;
        d9aimp(x, ampl, theta);
        return ampl * std::cos(theta);
    }
    if (x <= 1.0) return ai_series(x, std::fabs(x) > x3sml ? x * x * x : 0.0);
    if (x > xmax) {
        math_message("  AIRY ---    X SO BIG AI UNDERFLOWS");
        return 0.0;
    }
    return daie(x) * std::exp(-2.0 * x * std::sqrt(x) / 3.0);
}

// Bi(x), split like airy but with an extra unscaled series for 1 < x <= 2. Past xmax the result is
// 0 with a message, not an infinity.
double biry(double x) {
    static double x3sml = 0.0, xmax = 0.0;
    if (xmax == 0.0) {
        x3sml = std::pow(eta_series(), sp(0.3333));
        // Solves 2x^1.5/3 = ln(d1mach(2)), the point where the exponential factor of Bi reaches
        // the largest number.
        xmax = std::pow(1.5 * std::log(d1mach(2)), 0.6666);
    }
    if (x < -1.0) {
        double ampl = 0.0, theta = 0.0;
        d9aimp(x, ampl, theta);
        return ampl * std::sin(theta);
    }
    if (x <= 1.0) return bi_series(x, std::fabs(x) > x3sml ? x * x * x : 0.0);
    if (x <= 2.0) return bi_series2(x);
    if (x > xmax) {
        math_message("  BIRY---  X SO BIG THAT BI OVERFLOWS");
        return 0.0;
    }
    return dbie(x) * std::exp(2.0 * x * std::sqrt(x) / 3.0);
}

// I0(x), even in x. Above 3 it restores the factor exp(|x|) that ebesi0 leaves out, after checking
// that this factor is representable; otherwise it reports and returns 0.
double besi0(double x) {
    const bessel_i_record& s = bessel_i();
    const double y = std::fabs(x);
    if (y <= 3.0) return i0_small(y);
    if (y > s.xmax) {
        math_message("  BESI0 --  DABS(X) SO BIG I0 OVERFLOWS");
        return 0.0;
    }
    return std::exp(y) * ebesi0(x);
}

// I1(x), odd in x; the sign comes from i1_small or ebesi1. Too small and too large |x| both return
// 0, each with its own message.
double besi1(double x) {
    const bessel_i_record& s = bessel_i();
    const double y = std::fabs(x);
    if (y <= 3.0) {
        if (y == 0.0) return 0.0;
        if (y < s.xmin) {
            math_message("  BESI1 -- DABS(X) SO SMALL I1 UNDERFLOWS");
            return 0.0;
        }
        if (y == s.xmin) return 0.0;
        return i1_small(x);
    }
    if (y > s.xmax) {
        math_message("  BESI1 -- DABS(X) SO BIG I1 OVERFLOWS");
        return 0.0;
    }
    return std::exp(y) * ebesi1(x);
}

// K0(x) for x > 0. Above 2 it multiplies ebesk0 by exp(-x), and past xmax it reports underflow and
// returns 0.
double besk0(double x) {
    const bessel_k_record& s = bessel_k();
    if (x <= 0.0) {
        math_message("  BESK0 -- X IS ZERO OR NEGATIVE");
        return 0.0;
    }
    if (x <= 2.0) return k0_small(x);
    if (x > s.xmax) {
        math_message("  BESK0 -- X SO BIG K0 UNDERFLOWS");
        return 0.0;
    }
    return std::exp(-x) * ebesk0(x);
}

double besk1(double x) {
    const bessel_k_record& s = bessel_k();
    if (x <= 0.0) {
        math_message("  BESK1 -- X IS ZERO OR NEGATIVE");
        return 0.0;
    }
    if (x <= 2.0) {
        // Has to come before k1_small, which divides by x.
        if (x < s.xmin) {
            math_message("  BESK1 -- X SO SMALL K1 OVERFLOWS");
            return 0.0;
        }
        return k1_small(x);
    }
    if (x > s.xmax) {
        math_message("  BESK1 -- X SO BIG K1 UNDERFLOWS");
        return 0.0;
    }
    return std::exp(-x) * ebesk1(x);
}

double ber(double x) { return kelvin(x, false); }
double bei(double x) { return kelvin(x, true); }
double aker(double x) { return kel2(x, kelvin_kind::ker); }
double akei(double x) { return kel2(x, kelvin_kind::kei); }

// Struve H0, odd in x. For |x| < 8 the series is even and the factor x gives the sign; beyond that
// the value is worked out for |x| and negated when x is negative.
double strh0(double x) {
    const double a = std::fabs(x);
    // struve_sum wants the doubled argument, so x^2/16 - 2 runs from -2 at x = 0 to 2 at |x| = 8.
    if (a < 8.0) return struve_sum(h0_small, x * x / 16.0 - 2.0) * x / 16.0;
    // y0 plus a correction that decays like 1/|x|; 0.31830987 is 1/pi. 256/x^2 - 2 is 2 at |x| = 8
    // and tends to -2.
    const double v = y0(a) + struve_sum(h0_large, 256.0 / (x * x) - 2.0) * sp(0.31830987) / a;
    return x < 0.0 ? -v : v;
}

// Struve H1, even in x, so both ranges work from x^2 or |x| and no sign is restored. Unlike strh0,
// the correction to y1 is not divided by |x|, because it tends to a constant.
double strh1(double x) {
    const double a = std::fabs(x);
    if (a < 8.0) return struve_sum(h1_small, x * x / 16.0 - 2.0) * x * x / 128.0;
    return y1(a) + struve_sum(h1_large, 256.0 / (x * x) - 2.0) * sp(0.31830987);
}

}  // namespace mathlib
