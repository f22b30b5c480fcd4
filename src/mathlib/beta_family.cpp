// Functions built on the gamma family: BETA, BINOM and PSI (DIGAMMA) for the evaluator, and
// ln(1+x), (exp(x)-1)/x, ln B(a,b), Pochhammer's ratio and its relative form and the
// cotangent for the incomplete beta and confluent hypergeometric routines.
#include "mathlib/chebyshev_tables.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mathlib {

namespace {

// Evaluates ratios of gamma functions, the digamma function and the elementary helpers they need,
// switching between direct, series and large-argument forms to keep both digits and range. dlnrel
// serves the large-argument forms of dlbeta, binom and gamra, while gamra1 falls back on psi at x
// = 0 and on gamra when no digits would cancel. Negative arguments are reflected with the help of
// dcot. Term counts and limits are statics derived from d1mach on a function's first call, with a
// zero in one of them meaning not yet set. Bad arguments post a message and mostly yield 0 rather
// than a separate error status.
constexpr double sq2pil = 0.9189385332046728;
constexpr double pi = 3.141592653589793;
constexpr double pi2rec = 0.011619772367581343;  // 2/pi - 0.625

// (-1)^n for a whole number held as a real.
double minus_one_power(double n) { return std::fmod(std::fabs(n), 2.0) == 1.0 ? -1.0 : 1.0; }

}  // namespace

// ln(1+x) without first rounding 1+x, which would drop the low digits of a small x. A rejected x
// returns 0, the same value as for x = 0.
double dlnrel(double x) {
    static int nlnrel = 0;
    static double xmin = 0.0;
    if (nlnrel == 0) {
        nlnrel = initds(tables::alnrcs, 43, d1mach(3) * 0.1);
        // About -1 + 1.4e-5; between -1 and this limit the function gives up and returns 0.
        xmin = -1.0 + std::sqrt(d1mach(4));
    }
    if (x <= -1.0) {
        math_message("  DLNREL -- X IS < -1");
        return 0.0;
    }
    if (x < xmin) {
        math_message(" DLNREL -- ANSWER < HALF PRECISION BECAUSE X TOO NEAR -1");
        return 0.0;
    }
    // Dividing by 0.375 maps this interval onto [-1,1], the only range dcsevl accepts.
    if (std::fabs(x) <= 0.375) return x * (1.0 - x * dcsevl(x / 0.375, tables::alnrcs, nlnrel));
    return std::log(1.0 + x);
}

// (exp(x)-1)/x, continuous through x = 0. gamra1 needs it for small x, where the subtraction would
// cancel.
double dexprl(double x) {
    static int nterms = 0;
    static double xbnd = 0.0;
    if (nterms == 0) {
        const double alneps = std::log(d1mach(3));
        const double xn = 3.72 - 0.3 * alneps;
        const double xln = std::log((xn + 1.0) / 1.36);
        // With d1mach(3) = 1e-10, xn is about 10.63 and the count comes to 12.
        nterms = itrunc(xn - (xn * xln + alneps) / (xln + 1.36) + 1.5);
        xbnd = d1mach(3);
    }
    const double absx = std::fabs(x);
    if (absx > 0.5) return (std::exp(x) - 1.0) / x;
    // Also catches x = 0, which must not reach a division by x; the next term, x/2, is below the
    // working accuracy.
    if (absx < xbnd) return 1.0;
    double r = 0.0;
    // Horner's scheme from the innermost term outwards, for 1 + x/2! + x^2/3! + ... . With 12
    // terms the divisors run from 13 down to 2; the first pass only sets r to 1.
    for (int i = 1; i <= nterms; ++i) r = 1.0 + r * x / (nterms + 2 - i);
    return r;
}

// ln B(a,b), symmetric in its arguments because they are sorted first. The number of arguments
// that reach 10 decides how many gamma functions are replaced by Stirling's form with its d9lgmc
// correction.
double dlbeta(double a, double b) {
    const double p = std::min(a, b);
    const double q = std::max(a, b);
    if (p <= 0.0) {
        math_message("  DLBETA--  BOTH ARGUMENTS MUST BE > ZERO");
        return 0.0;
    }
    if (p >= 10.0) {
        const double corr = d9lgmc(p) + d9lgmc(q) - d9lgmc(p + q);
        // As p <= q, -p/(p+q) stays within [-0.5,0), well clear of dlnrel's limit near -1. The
        // large logarithms are combined before evaluation instead of being subtracted afterwards.
        return -0.5 * std::log(q) + sq2pil + corr + (p - 0.5) * std::log(p / (p + q)) +
               q * dlnrel(-p / (p + q));
    }
    // Only q is large here, so ln gamma(p) is taken directly and Stirling's form covers q and p+q.
    if (q >= 10.0) {
        const double corr = d9lgmc(q) - d9lgmc(p + q);
        return dlngam(p) + corr + p - p * std::log(p + q) + (q - 0.5) * dlnrel(-p / (p + q));
    }
    // Both arguments are below 10, so the gamma values are moderate unless p is close to 0.
    return std::log(dgamma(p) * (dgamma(q) / dgamma(p + q)));
}

double beta(double a, double b) {
    static double xmax = 0.0, alnsml = 0.0;
    if (xmax == 0.0) {
        double xmin = 0.0;
        dgamlm(xmin, xmax);
        alnsml = std::log(d1mach(1));
    }
    if (a <= 0.0 || b <= 0.0) {
        math_message("  BETA -- BOTH ARGUMENTS MUST BE > 0");
        return 0.0;
    }
    if (a + b < xmax) {
        // Near the top of the range a gamma value or the product overflows on its own; the
        // logarithmic form below takes over.
        const double r = dgamma(a) * dgamma(b) / dgamma(a + b);
        if (std::isfinite(r)) return r;
    }
    const double r = dlbeta(a, b);
    // alnsml is the logarithm of the smallest normal number, about -708.4; below it the result is
    // reported as 0.
    if (r < alnsml) {
        math_message("  BETA -- A AND/OR B SO BIG BETA UNDERFLOWS");
        return 0.0;
    }
    return std::exp(r);
}

double binom(int n, int m) {
    static float bilnmx = 0.0F;
    static double fintmx = 0.0;
    if (bilnmx == 0.0F) {
        bilnmx = static_cast<float>(std::log(d1mach(2)) - 0.0001);
        // 9e9 at the working accuracy of 1e-10. Smaller results are snapped to the nearest whole
        // number.
        fintmx = 0.9 / d1mach(3);
    }
    if (n < 0 || m < 0) {
        math_message(" BINOM --  N OR M < ZERO");
        return 0.0;
    }
    if (n < m) {
        math_message(" BINOM -- N < M");
        return 0.0;
    }
    // C(n,m) = C(n,n-m), so the smaller index gives the shorter product.
    const int k = std::min(m, n - m);
    // The size test is made in 4-byte reals.
    const float product = static_cast<float>(k) * std::log(static_cast<float>(std::max(n, 1)));
    if (k <= 20 && product <= bilnmx) {
        double r = 1.0;
        // Multiplies by (n-i+1)/i in turn; for n = 5, k = 2 this gives 5, then 5*4/2 = 10.
        for (int i = 1; i <= k; ++i) r = r * ((static_cast<double>(n) - i + 1.0) / i);
        if (r < fintmx) r = aint(r + 0.5);
        return r;
    }
    // From here on k is at least 9, so xk and xnk are at least 10, where the d9lgmc corrections
    // apply.
    if (k < 9) {
        math_message("  BINOM-- RESULT OVERFLOWS BECAUSE N AND/OR M TOO BIG");
        return 0.0;
    }
    const double xn = static_cast<double>(n) + 1.0;
    const double xk = static_cast<double>(k) + 1.0;
    const double xnk = static_cast<double>(n) - k + 1.0;
    const double corr = d9lgmc(xn) - d9lgmc(xk) - d9lgmc(xnk);
    double r = xk * std::log(xnk / xk) - xn * dlnrel(-(xk - 1.0) / xn) - 0.5 * std::log(xn * xnk / xk) + 1.0 -
               sq2pil + corr;
    if (r > bilnmx) {
        // The logarithm itself is the value returned after this message.
        math_message(" BINOM- RESULT OVERFLOWS BECAUSE N AND/OR M TOO BIG");
        return r;
    }
    r = std::exp(r);
    if (r < fintmx) r = aint(r + 0.5);
    return r;
}

// cot(x) by reduction to the first quadrant in units of pi/2. A return of 0 doubles as the failure
// signal that psi tests for.
double dcot(double x) {
    static int nterms = 0;
    static double xmax = 0.0, xsml = 0.0, xmin = 0.0, sqeps = 0.0;
    if (nterms == 0) {
        nterms = initds(tables::cotcs, 15, d1mach(3) * 0.1);
        xmax = 1.0 / d1mach(4);
        xsml = std::sqrt(3.0 * d1mach(3));
        xmin = std::exp(std::max(std::log(d1mach(1)), -std::log(d1mach(2))) + 0.01);
        sqeps = std::sqrt(d1mach(4));
    }
    double y = std::fabs(x);
    if (y < xmin) {
        math_message("  DCOT -- DABS(X) IS ZERO OR SO SMALL DCOT OVERFLOWS");
        return 0.0;
    }
    if (y > xmax) {
        math_message("  DCOT -- NO PRECISION BECAUSE DABS(X) IS BIG");
        return 0.0;
    }
    // y*(2/pi) in pieces, so that the reduction keeps its digits.
    double ainty = aint(y);
    const double yrem = y - ainty;
    // 0.625 is 5/8, so its product with a whole number of this size is exact; the small remainder
    // pi2rec is applied to the full y below. For x = 2, prodbg is 1.25, the quadrant is 1 and y
    // becomes 0.27324.
    const double prodbg = 0.625 * ainty;
    ainty = aint(prodbg);
    y = (prodbg - ainty) + 0.625 * yrem + pi2rec * y;
    const double ainty2 = aint(y);
    ainty = ainty + ainty2;
    y = y - ainty2;
    const bool odd = std::fmod(ainty, 2.0) == 1.0;
    // In an odd quadrant cot equals minus the cotangent of the complementary angle, hence 1-y here
    // and the sign change at the end. For x = 2, y becomes 0.72676 and the result -0.4577.
    if (odd) y = 1.0 - y;
    if (std::fabs(x) > 0.5 && y < std::fabs(x) * sqeps) {
        math_message(" DCOT -- ANSWER < HALF PRECISION, ABS(X) TOO BIG OR X NEAR N*PI");
        return 0.0;
    }
    double result = 0.0;
    if (y <= 0.25) {
        // Kept only for tiny y, where 1/x is the leading term. The precision test above lets such
        // y through only for small, unreduced x.
        result = 1.0 / x;
        if (y > xsml) result = (0.5 + dcsevl(32.0 * y * y - 1.0, tables::cotcs, nterms)) / y;
    } else if (y <= 0.5) {
        // Evaluates the series at half the angle, then doubles it with cot(2t) = (cot(t)^2 - 1)/(2
        // cot(t)). The upper half of the quadrant below uses a quarter of the angle and doubles
        // twice.
        result = (0.5 + dcsevl(8.0 * y * y - 1.0, tables::cotcs, nterms)) / (0.5 * y);
        result = (result * result - 1.0) * 0.5 / result;
    } else {
        result = (0.5 + dcsevl(2.0 * y * y - 1.0, tables::cotcs, nterms)) / (0.25 * y);
        result = (result * result - 1.0) * 0.5 / result;
        result = (result * result - 1.0) * 0.5 / result;
    }
    if (x != 0.0) result = std::copysign(std::fabs(result), x);
    if (odd) result = -result;
    return result;
}

// The digamma function. Up to |x| = 10 it shifts a series for psi(1+y), y in [0,1], by the
// recurrence psi(x+1) = psi(x) + 1/x; beyond that it uses the asymptotic form, with reflection for
// negative x.
double psi(double x) {
    static int ntpsi = 0, ntapsi = 0;
    static double xbig = 0.0, dxrel = 0.0;
    if (ntpsi == 0) {
        ntpsi = initds(tables::psics, 42, d1mach(3) * 0.1);
        ntapsi = initds(tables::apsics, 16, d1mach(3) * 0.1);
        xbig = 1.0 / std::sqrt(d1mach(3));
        dxrel = std::sqrt(d1mach(4));
    }
    double y = std::fabs(x);
    if (y <= 10.0) {
        int n = itrunc(x);
        if (x < 0.0) --n;
        y = x - n;
        // n now counts the steps from 1+y to x. For x = 3.5, y = 0.5 and n = 2, giving psi(1.5) +
        // 1/1.5 + 1/2.5; for x = -1.5, n = -3 and the steps are subtracted.
        --n;
        double result = dcsevl(2.0 * y - 1.0, tables::psics, ntpsi);
        if (n == 0) return result;
        if (n > 0) {
            for (int i = 1; i <= n; ++i) result += 1.0 / (y + i);
            return result;
        }
        n = -n;
        if (x == 0.0) {
            math_message("  PSI --   X IS 0");
            return result;
        }
        // True for whole x: x = -2 has n = 4 here. Returning now avoids a division by zero in the
        // loop, leaving only the series part as the result.
        if (x < 0.0 && x + n - 2 == 0.0) {
            math_message("  PSI --  X IS A NEGATIVE INTEGER");
            return result;
        }
        // The warning stands, but the value is still worked out: x + (i - 1) keeps the digits
        // of x near a negative integer (and near 0), where (x + i) - 1 would lose them.
        if (x < -0.5 && std::fabs((x - aint(x - 0.5)) / x) < dxrel)
            math_message(" PSI -- ANSWER < HALF PRECISION BECAUSE X TOO NEAR NEGATIVE INTEGER");
        for (int i = 1; i <= n; ++i) result -= 1.0 / (x + (i - 1));
        return result;
    }
    double aux = 0.0;
    // From 1e5 upwards the correction, about 1/(12x^2), is below the working accuracy and aux
    // stays 0.
    if (y < xbig) {
        const double t = 10.0 / y;
        aux = dcsevl(2.0 * t * t - 1.0, tables::apsics, ntapsi);
    }
    if (x < 0.0) {
        double cot = dcot(pi * x);
        // DCOT has warned that pi x lies too near a multiple of pi for its own reduction;
        // the exactly reduced argument x - nearest(x) gives the same cotangent in full.
        if (cot == 0.0) cot = dcot(pi * (x - std::nearbyint(x)));
        return std::log(std::fabs(x)) - 0.5 / x + aux - pi * cot;
    }
    return std::log(x) - 0.5 / x + aux;
}

// Gamma(a+x)/Gamma(a). The order of the cases matters: poles are settled first, so that the later
// forms do not meet them.
double gamra(double a, double x) {
    const double ax = a + x;
    if (ax <= 0.0 && aint(ax) == ax) {
        if (a > 0.0 || aint(a) != a) {
            math_message("  GAMRA --  A+X IS NON-POSITIVE INTEGER BUT A IS NOT");
            return 0.0;
        }
        if (x == 0.0) return 1.0;
        // Both gammas are at poles, but their ratio has the finite limit (-1)^x (-a)!/(-a-x)!. For
        // a = -3, x = 2 it is 3!/1! = 6, matching (-3)(-2).
        const double sign = minus_one_power(x);
        if (std::min(a + x, a) < -20.0) {
            return sign * std::exp((a - 0.5) * dlnrel(x / (a - 1.0)) + x * std::log(1.0 - a - x) - x +
                                   d9lgmc(1.0 - a) - d9lgmc(1.0 - a - x));
        }
        const int ia = itrunc(a);
        const int n = itrunc(x);
        return sign * factor(-ia) / factor(-ia - n);
    }
    // Only the denominator is at a pole, so the ratio vanishes.
    if (a <= 0.0 && aint(a) == a) return 0.0;
    const double absx = std::fabs(x);
    if (absx == aint(absx) && x == absx && absx <= 20.0) {
        double result = 1.0;
        const int n = itrunc(absx);
        // The rising product a(a+1)...(a+x-1); a = 2.5, x = 3 gives 2.5*3.5*4.5 = 39.375.
        for (int i = 1; i <= n; ++i) result *= a + i - 1;
        return result;
    }
    if (std::max(std::fabs(a + x), std::fabs(a)) <= 20.0) return dgamma(a + x) * dgamr(a);
    // The two log-gammas are far enough apart to subtract. For a relatively smaller x they nearly
    // cancel, and the combined form below is used.
    if (absx > 0.5 * std::fabs(a)) {
        double alngax = 0.0, sgngax = 0.0, alnga = 0.0, sgnga = 0.0;
        dlgams(a + x, alngax, sgngax);
        dlgams(a, alnga, sgnga);
        return sgngax * sgnga * std::exp(alngax - alnga);
    }
    // Reflection replaces a negative a by a positive base. With the cases already removed, both b
    // and b+x exceed 10, as the Stirling corrections require.
    const double b = a < 0.0 ? 1.0 - a - x : a;
    double result = std::exp((b - 0.5) * dlnrel(x / b) + x * std::log(b + x) - x + d9lgmc(b + x) - d9lgmc(b));
    if (a < 0.0 && result != 0.0) result = result / (std::cos(pi * x) + dcot(pi * a) * std::sin(pi * x));
    return result;
}

// (gamra(a,x) - 1)/x, computed so that it keeps its digits as x goes to 0, where its limit is
// psi(a).
double gamra1(double a, double x) {
    static double sqtbig = 0.0, alneps = 0.0;
    if (sqtbig == 0.0) {
        sqtbig = 1.0 / std::sqrt(24.0 * d1mach(1));
        alneps = std::log(d1mach(3));
    }
    if (x == 0.0) return psi(a);
    const double absx = std::fabs(x);
    const double absa = std::fabs(a);
    // The ratio is far enough from 1 here for the plain subtraction; otherwise it behaves like a^x
    // close to 1.
    if (absx > 0.1 * absa || absx * std::log(std::max(absa, 2.0)) > 0.1) return (gamra(a, x) - 1.0) / x;
    const double bp = a < -0.5 ? 1.0 - a - x : a;
    // Raises the base to at least 10 for the expansion: bp = 2.5 gives incr = 8 and b = 10.5.
    const int incr = bp < 10.0 ? itrunc(11.0 - bp) : 0;
    const double b = bp + incr;
    const double var = b + 0.5 * (x - 1.0);
    const double alnvar = std::log(var);
    const double q = x * alnvar;
    double poly1 = 0.0;
    if (var < sqtbig) {
        std::array<double, 21> gbern{};
        const double vinv = 1.0 / var;
        const double vinv2 = vinv * vinv;
        const double rho = 0.5 * (x + 1.0);
        gbern[0] = 1.0;
        gbern[1] = -rho / 12.0;
        double term = vinv2;
        poly1 = gbern[1] * term;
        const int nterms = itrunc(-0.5 * alneps / alnvar + 1.0);
        // gbern has indices 0 to 20, so this bound also keeps the loop inside the array.
        if (nterms > 20) {
            math_message("  GAMRA1 -- NTERMS IS TOO BIG, MAYBE D1MACH(3) IS BAD");
            return 0.0;
        }
        for (int k = 2; k <= nterms; ++k) {
            double gbk = 0.0;
            for (int j = 1; j <= k; ++j) gbk += tables::bern[static_cast<std::size_t>(k - j)] * gbern[static_cast<std::size_t>(j - 1)];
            // Each coefficient depends on all the earlier ones, so k must rise one at a time.
            gbern[static_cast<std::size_t>(k)] = -rho * gbk / k;
            term = term * (2 * k - 2 - x) * (2 * k - 1 - x) * vinv2;
            poly1 += gbern[static_cast<std::size_t>(k)] * term;
        }
    }
    poly1 = (x - 1.0) * poly1;
    // Expands (var^x (1 + x poly1) - 1)/x algebraically, so no 1 is ever subtracted from a value
    // near it.
    double result = dexprl(q) * (alnvar + q * poly1) + poly1;
    for (int ii = 1; ii <= incr; ++ii) {
        // Walks back from b to bp, highest index first, using (c)_x = (c+1)_x c/(c+x) in its
        // relative form.
        const int i = incr - ii;
        const double binv = 1.0 / (bp + i);
        result = (result - binv) / (1.0 + x * binv);
    }
    if (bp != a) {
        const double sinpxx = std::sin(pi * x) / x;
        const double sinpx2 = std::sin(0.5 * pi * x);
        // trig is (cos(pi x) + cot(pi b) sin(pi x) - 1)/x, with the cosine part written as a
        // squared sine to avoid cancellation. b can stand for bp because they differ by a whole
        // number and cot has period pi.
        const double trig = sinpxx * dcot(pi * b) - 2.0 * sinpx2 * (sinpx2 / x);
        result = trig + (1.0 + x * trig) * result;
    }
    return result;
}

}  // namespace mathlib
