// The gamma function family: GAMMA, LOGAM, GAMMLN and FACTORIAL for the evaluator, and the
// series-based gamma, log-gamma, reciprocal gamma and Stirling-correction routines the
// beta, incomplete-gamma and hypergeometric routines of this library are built on.
#include "mathlib/chebyshev_tables.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace mathlib {

namespace {

constexpr double sq2pil = 0.9189385332046728;    // ln sqrt(2 pi)
constexpr double sqpi2l = 0.22579135264472744;   // ln sqrt(pi/2)
constexpr double pi = 3.141592653589793;

// k! for k = 0 to 30, each the 8-byte real nearest the exact value.
constexpr std::array<double, 31> facn = {
    1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0, 3628800.0, 39916800.0,
    479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0, 20922789888000.0, 355687428096000.0,
    6402373705728000.0, 121645100408832000.0, 2432902008176640000.0, 51090942171709440000.0,
    1124000727777607680000.0, 25852016738884976640000.0, 620448401733239439360000.0,
    15511210043330985984000000.0, 403291461126605635584000000.0, 10888869450418352160768000000.0,
    304888344611713860501504000000.0, 8841761993739701954543616000000.0,
    265252859812191058636308480000000.0};

// Stirling series coefficients B(2k)/(2k(2k-1)), k = 1 to 20.
constexpr std::array<double, 20> stirling = {
    1.0 / 12.0, -1.0 / 360.0, 1.0 / 1260.0, -1.0 / 1680.0, 1.0 / 1188.0,
    -691.0 / 360360.0, 1.0 / 156.0, -3617.0 / 122400.0, 43867.0 / 244188.0, -174611.0 / 125400.0,
    13.402864044168393, -156.84828462600203, 2193.1033333333335, -36108.77125372499,
    691472.268851313, -15238221.539407415, 382900751.39141417, -10882266035.784391,
    347320283765.00226, -12369602142269.275};

int trunc_int(double x) { return itrunc(x); }

}  // namespace

// Splits y into its nearest whole number and a remainder of at most 1/2, takes the sine of the
// remainder, and flips the sign when the whole number is odd. For y = 11.25 the whole is 11,
// sin(0.25 pi) is 0.7071, and the result is -0.7071.
double sin_pi(double y) {
    // y - nearest(y) is exact, so the sine keeps every digit next to a whole y.
    const double whole = std::nearbyint(y);
    const double s = std::sin(pi * (y - whole));
    return std::fmod(std::fabs(whole), 2.0) == 1.0 ? -s : s;
}

namespace {

// The formatted block of GAMMA: five empty lines, the text after two blanks, five empty lines.
void gamma_block(std::string_view text) { math_format("(/////,2X,A,/////)", {text}); }

// The Lanczos form shared by GAMMLN and LOGAM (each has its own message).
double lanczos_log_gamma(double x) {
    static constexpr std::array<double, 6> cof = {76.18009173, -86.50532033, 24.01409822,
                                                  -1.231739516, 0.00120858003, -5.36382e-06};
    constexpr double stp = 2.50662827465;
    const double t = x - 1.0;
    double tmp = t + 5.5;
    tmp = (t + 0.5) * std::log(tmp) - tmp;
    // The denominators x, x + 1, ... are formed from x itself: (x - 1) + 1 would lose a tiny x.
    double ser = 1.0;
    // k runs from 0 to 5, one step per coefficient. At x = 1 the two parts of the result, -4.6476
    // and +4.6476, cancel to ln Gamma(1) = 0.
    double k = 0.0;
    for (double c : cof) {
        ser += c / (x + k);
        k += 1.0;
    }
    return tmp + std::log(stp * ser);
}

}  // namespace

// Finds the arguments between which dgamma neither underflows nor overflows. Each end is a root of
// Stirling's form of ln|Gamma|, set equal to the log of the smallest or the largest number and
// solved by at most ten Newton steps.
void dgamlm(double& xmin, double& xmax) {
    const double alnsml = std::log(d1mach(1));
    xmin = -alnsml;
    bool converged = false;
    for (int i = 1; i <= 10; ++i) {
        const double xold = xmin;
        const double xln = std::log(xmin);
        // Here xmin holds the positive magnitude of the root. The divisor is xmin times the
        // derivative ln(xmin) + 0.5/xmin, which is why the correction is multiplied by xmin.
        xmin = xmin - xmin * ((xmin + 0.5) * xln - xmin - 0.2258 + alnsml) / (xmin * xln + 0.5);
        if (std::fabs(xmin - xold) < 0.005) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        math_message("  DGAMLM -- UNABLE TO FIND XMIN");
        return;
    }
    // Restores the sign and moves the bound inward by 0.01, more than the 0.005 at which the
    // iteration stops. The 0.01 taken off xmax does the same at the other end.
    xmin = -xmin + 0.01;
    const double alnbig = std::log(d1mach(2));
    xmax = alnbig;
    converged = false;
    for (int i = 1; i <= 10; ++i) {
        const double xold = xmax;
        const double xln = std::log(xmax);
        xmax = xmax - xmax * ((xmax - 0.5) * xln - xmax + 0.9189 - alnbig) / (xmax * xln - 0.5);
        if (std::fabs(xmax - xold) < 0.005) {
            converged = true;
            break;
        }
    }
    if (!converged) math_message("  DGAMLM -- UNABLE TO FIND XMAX");
    xmax = xmax - 0.01;
    // Reflection in dgamma divides by y * Gamma(y) = Gamma(y + 1) with y = |x|. Holding |x| to
    // xmax - 1 keeps that product in range.
    xmin = std::max(xmin, 1.0 - xmax);
}

// The part of ln Gamma(x) that Stirling's main terms (x - 1/2) ln x - x + ln sqrt(2 pi) leave out.
// Callers must add it for x itself and keep x at 10 or more; a smaller x gives a message and 0.
double d9lgmc(double x) {
    static int nalgm = 0;
    static double xbig = 0.0, xmax = 0.0;
    if (nalgm == 0) {
        nalgm = initds(tables::algmcs, 15, d1mach(3));
        xbig = 1.0 / std::sqrt(d1mach(3));
        // The largest x for which 12x does not overflow and 1/(12x) does not underflow.
        xmax = std::exp(std::min(std::log(d1mach(2) / 12.0), -std::log(12.0 * d1mach(1))));
    }
    if (x < 10.0) {
        math_message("  D9LGMC -- X MUST BE >= 10");
        return 0.0;
    }
    if (x >= xmax) {
        math_message("  D9LGMC -- X SO BIG D9LGMC UNDERFLOWS");
        return 0.0;
    }
    if (x < xbig) {
        const double t = 10.0 / x;
        // Maps x >= 10 into the Chebyshev interval: x = 10 gives 1, x = 20 gives -0.5, and larger
        // x approaches -1.
        return dcsevl(2.0 * t * t - 1.0, tables::algmcs, nalgm) / x;
    }
    // The next Stirling term is smaller than this one by a factor of 30 x^2, so from xbig on it is
    // below the precision.
    return 1.0 / (x * 12.0);
}

// Up to |x| = 10, a Chebyshev series gives Gamma(1 + y) for the fractional part y, and the
// recurrence carries it to x. Beyond that, Stirling's form gives Gamma(|x|), and negative x is
// reflected.
double dgamma(double x) {
    static int ngam = 0;
    static double xmin = 0.0, xmax = 0.0, dxrel = 0.0;
    if (ngam == 0) {
        ngam = initds(tables::gamcs, 42, d1mach(3) * 0.1);
        dgamlm(xmin, xmax);
        dxrel = std::sqrt(d1mach(4));
    }
    double y = std::fabs(x);
    double result = 0.0;
    if (y <= 10.0) {
        int n = trunc_int(x);
        // Truncation rounds a negative x towards zero; the extra step down keeps y from going
        // negative. For x = -2.5, n becomes -3 and y is 0.5.
        if (x < 0.0) --n;
        y = x - n;
        --n;
        result = 0.9375 + dcsevl(2.0 * y - 1.0, tables::gamcs, ngam);
        if (n == 0) return result;
        if (n > 0) {
            // For x = 3.5, y is 0.5 and n is 2, so Gamma(1.5) is multiplied by 1.5 and 2.5 to give
            // 3.3234.
            for (int i = 1; i <= n; ++i) result = (y + i) * result;
            return result;
        }
        n = -n;
        if (x == 0.0) {
            math_message("  DGAMMA-- X IS 0");
            return result;
        }
        if (x < 0.0 && x + n - 2 == 0.0) {
            math_message("  DGAMMA -- X IS A NEGATIVE INTEGER");
            return result;
        }
        // The warning stands, but the value is still worked out: x + (i - 1) keeps the digits
        // of x near a negative integer (and near 0), where (x + i) - 1 would lose them.
        if (x < -0.5 && std::fabs((x - aint(x - 0.5)) / x) < dxrel)
            math_message(" DGAMMA -- ANSWER < HALF PRECISION BECAUSE X TOO NEAR NEGATIVE INTEGER");
        // For x = -2.5, n is 4 and Gamma(1.5) = 0.8862 is divided by -2.5, -1.5, -0.5 and 0.5,
        // giving -0.9453.
        for (int i = 1; i <= n; ++i) result = result / (x + (i - 1));
        return result;
    }
    if (x > xmax) {
        math_message("  DGAMMA -- X SO BIG GAMMA OVERFLOWS");
        return 0.0;
    }
    if (x < xmin) {
        math_message("  DGAMMA -- X SO SMALL GAMMA UNDERFLOWS");
        return 0.0;
    }
    // This is Gamma(|x|), not yet Gamma(x); the reflection below needs it for negative x.
    result = std::exp((y - 0.5) * std::log(y) - y + sq2pil + d9lgmc(y));
    if (x > 0.0) return result;
    if (std::fabs((x - aint(x - 0.5)) / x) < dxrel) {
        // Warned, and still worked out with the sine of the exactly reduced argument.
        math_message(" DGAMMA --  ANSWER < HALF PRECISION, X TOO NEAR NEGATIVE INTEGER");
        return -pi / (y * sin_pi(y) * result);
    }
    const double sinpiy = std::sin(pi * y);
    if (sinpiy == 0.0) {
        math_message("  DGAMMA -- X IS A NEGATIVE INTEGER");
        return result;
    }
    return -pi / (y * sinpiy * result);
}

// Returns ln|Gamma(x)|; the sign is lost here, and dlgams supplies it.
double dlngam(double x) {
    static double xmax = 0.0, dxrel = 0.0;
    if (xmax == 0.0) {
        // Roughly where x ln x itself reaches the largest number.
        xmax = d1mach(2) / std::log(d1mach(2));
        dxrel = std::sqrt(d1mach(4));
    }
    const double y = std::fabs(x);
    if (y <= 10.0) return std::log(std::fabs(dgamma(x)));
    if (y > xmax) {
        math_message("  DLNGAM -- DABS(X) SO BIG DLNGAM OVERFLOWS");
        return 0.0;
    }
    if (x > 0.0) return sq2pil + (x - 0.5) * std::log(x) - x + d9lgmc(y);
    const double sinpiy = std::fabs(std::sin(pi * y));
    if (sinpiy == 0.0) {
        math_message("  DLNGAM -- X IS A NEGATIVE INTEGER");
        return 0.0;
    }
    if (std::fabs((x - aint(x - 0.5)) / x) < dxrel) {
        // Warned, and still worked out with the sine of the exactly reduced argument.
        math_message(" DLNGAM -- ANSWER < HALF PRECISION BECAUSE X TOO NEAR NEGATIVE INTEGER");
        return sqpi2l + (x - 0.5) * std::log(y) - x - std::log(std::fabs(sin_pi(y))) - d9lgmc(y);
    }
    // The log of the reflection formula with Stirling's form put in for Gamma(y). ln pi - ln
    // sqrt(2 pi) leaves sqpi2l, and the d9lgmc correction is subtracted because Gamma(y) is in the
    // denominator.
    return sqpi2l + (x - 0.5) * std::log(y) - x - std::log(sinpiy) - d9lgmc(y);
}

void dlgams(double x, double& dlgam, double& sgngam) {
    dlgam = dlngam(x);
    sgngam = 1.0;
    if (x > 0.0) return;
    // Gamma is negative where |x| truncates to an even number: x = -0.5 gives k = 0 and -1, x =
    // -1.5 gives k = 1 and +1. The 0.1 keeps the truncation clear of rounding.
    const int k = trunc_int(std::fmod(-aint(x), 2.0) + 0.1);
    if (k == 0) sgngam = -1.0;
}

// 1/Gamma is zero at the poles of Gamma, so these return 0 without a message.
double dgamr(double x) {
    if (x <= 0.0 && aint(x) == x) return 0.0;
    if (std::fabs(x) <= 10.0) return 1.0 / dgamma(x);
    double alngx = 0.0, sgngx = 0.0;
    // Going through logarithms keeps results whose Gamma would overflow: Gamma(172) is about
    // 1.2e309, yet its reciprocal is still representable.
    dlgams(x, alngx, sgngx);
    return sgngx * std::exp(-alngx);
}

double factor(int n) {
    static int nmax = 0;
    if (nmax == 0) {
        double xmin = 0.0, xmax = 0.0;
        dgamlm(xmin, xmax);
        // n! is Gamma(n + 1), so the limit on n is one below the limit on x.
        nmax = trunc_int(xmax - 1.0);
    }
    if (n < 0) {
        math_message("  FACTOR -- FACTORIAL OF NEGATIVE INTEGER UNDEFINED");
        return 0.0;
    }
    if (n <= 30) return facn[static_cast<std::size_t>(n)];
    if (n > nmax) {
        math_message("  FACTOR -- N SO BIG FACTORIAL(N) OVERFLOWS");
        return 0.0;
    }
    const double x = n + 1;
    // Here n is at least 31, so x is at least 32 and meets d9lgmc's lower bound of 10.
    return std::exp((x - 0.5) * std::log(x) - x + sq2pil + d9lgmc(x));
}

double gammln(double x) {
    if (x <= 0.0) {
        math_message("ERROR in GAMMLN: x <= 0");
        return 0.0;
    }
    return lanczos_log_gamma(x);
}

double alogam(double x) {
    if (x <= 0.0) {
        math_list({"ERROR in ALOGAM:", x, " <= 0"});
        return 0.0;
    }
    return lanczos_log_gamma(x);
}

// Does not use dgamma: whole arguments become factorials, and others go through a Stirling series
// in logarithms, with reflection for negative x. Results are held to about e^88; a larger one
// gives a message and 0.
double gamma(double x) {
    // A NaN would never end the upward shift below: it is its own answer.
    if (std::isnan(x)) return x;
    if (x > 34.8) {
        gamma_block("GAMMA ..... ARGUMENT TOO LARGE.");
        return 0.0;
    }
    const double whole = aint(x);
    if (x == whole) {
        if (x <= 0.0) {
            gamma_block("GAMMA ..... ARGUMENT IS A POLE.");
            return 0.0;
        }
        if (x <= 2.0) return 1.0;
        if (x <= 31.0) return factor(trunc_int(x) - 1);
        double result = 1.0;
        double z = x;
        do {
            z -= 1.0;
            result *= z;
        } while (z > 2.0);
        return result;
    }
    // Near zero Gamma(x) is 1/x to full precision; below 1e-38, where that would pass 1e38, the
    // answer is 0 without a message.
    if (std::fabs(x) < 1e-29) return std::fabs(x) < 1e-38 ? 0.0 : 1.0 / x;
    // For negative x the series works on Gamma(1 - x), which the reflection at the end turns back
    // into Gamma(x).
    const double t = x < 0.0 ? 1.0 - x : x;
    // Shift up to 19, where the Stirling series is accurate.
    double x1 = t;
    double s3 = 0.0;
    if (t <= 19.0) {
        // d collects every factor except the final x1. For t = 17.5 it is 17.5 * 18.5 and x1 stops
        // at 19.5, so subtracting ln d turns ln Gamma(19.5) into ln Gamma(17.5).
        double d = t;
        for (;;) {
            x1 += 1.0;
            if (x1 >= 19.0) break;
            d *= x1;
        }
        s3 = -std::log(d);
    }
    double s1 = (x1 - 0.5) * std::log(x1) - x1 + 0.9189385332046728;
    const double d2 = x1 * x1;
    double p = x1;
    double s2 = s1;
    for (double c : stirling) {
        s2 = s1 + c / p;
        // Ends the series once a term no longer changes the rounded sum.
        if (std::fabs(s2 - s1) < 1e-28) break;
        p *= d2;
        s1 = s2;
    }
    s3 += s2;
    if (x > 0.0) {
        if (s3 > 88.0) {
            gamma_block("GAMMA ..... ARGUMENT TOO LARGE.");
            return 0.0;
        }
        return std::exp(s3);
    }
    const double f = std::fabs(x - whole);
    // A fraction this small occurs only next to 0 or -1, where Gamma(1 - x) is 1 to working
    // precision, so s3 can be left out and pi/sin(pi f) becomes 1/f.
    const double lg = pi * f < 1e-15 ? -std::log(f) : std::log(pi / std::sin(pi * f)) - s3;
    if (lg > 88.0) {
        gamma_block("GAMMA ..... ARGUMENT TOO LARGE.");
        return 0.0;
    }
    const double result = std::exp(lg);
    // For x = -1.5, |x| truncates to 1, which is odd, so the result stays positive: pi /
    // Gamma(2.5) = 2.3633.
    return std::fmod(aint(std::fabs(x)), 2.0) == 0.0 ? -result : result;
}

}  // namespace mathlib
