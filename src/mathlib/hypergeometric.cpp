// The hypergeometric functions CHLOGU (Tricomi's confluent U, by ascending series or, for
// large x, Luke's rational approximation) and HYPGEO (a Gauss series of at most 101 terms),
// called by the evaluator's scalar functions. CHLOGU's finite sum may run to 2^31 terms and
// reads the interrupt flag as the polynomials' recurrences do.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mathlib {

namespace {

constexpr double pi = 3.141592653589793;

double minus_one_power(double n) { return std::fmod(std::fabs(n), 2.0) == 1.0 ? -1.0 : 1.0; }

// The most terms of the finite sum: its count is the whole number nearest b, which a 4-byte
// integer holds. Far beyond, a count of whole reals would stop growing at 2^53 and never
// end; the infinite series after it does not converge there anyway.
constexpr double most_finite_terms = 2147483647.0;

// The finite part of U for a whole-number-near b; its terms die away (or the sum is lost to
// overflow), so the loop also ends when they do: adding zeros would change nothing. Terms that
// neither die nor grow (a subnormal one, kept by its rounding) run to the count, up to 2^31
// of them: the interrupt flag is read as they go, and interrupted_value returned once set.
double chlogu_finite_sum(double a, double b, double x, double n, double beps, double alnx) {
    const double xtoeps = std::exp(-beps * alnx);
    InterruptPoll poll;
    if (n < 1.0) {
        double sum = 1.0;
        if (n != 0.0) {
            double t = 1.0;
            for (double i = 1.0; i <= std::min(-n, most_finite_terms); i += 1.0) {
                if (poll.step()) return interrupted_value;
                const double xi1 = i - 1.0;
                t = t * (a + xi1) * x / ((b + xi1) * (xi1 + 1.0));
                sum += t;
                if (t == 0.0 || !std::isfinite(sum)) break;
            }
        }
        return gamra(1.0 + a - b, -a) * sum;
    }
    double sum = 0.0;
    const double m = n - 2.0;
    if (m >= 0.0) {
        double t = 1.0;
        sum = 1.0;
        for (double i = 1.0; i <= std::min(m, most_finite_terms); i += 1.0) {
            if (poll.step()) return interrupted_value;
            t = t * (a - b + i) * x / ((1.0 - b + i) * i);
            sum += t;
            if (t == 0.0 || !std::isfinite(sum)) break;
        }
        sum = dgamma(b - 1.0) * dgamr(a) * std::pow(x, 1.0 - n) * xtoeps * sum;
    }
    return sum;
}

// Luke's rational approximation of z^a U(a, b, z); false when 300 terms do not converge.
bool luke_rational(double a, double b, double z, double& result) {
    static double eps = 0.0;
    if (eps == 0.0) eps = 4.0 * d1mach(4);
    std::array<double, 4> aa{}, bb{};
    const double bp = 1.0 + a - b;
    const double ab = a * bp;
    double ct2 = 2.0 * (z - ab);
    const double sab = a + bp;
    bb[0] = 1.0;
    aa[0] = 1.0;
    double ct3 = sab + 1.0 + ab;
    bb[1] = 1.0 + 2.0 * z / ct3;
    aa[1] = 1.0 + ct2 / ct3;
    double anbn = ct3 + sab + 3.0;
    double ct1 = 1.0 + 2.0 * z / anbn;
    bb[2] = 1.0 + 6.0 * ct1 * z / ct3;
    aa[2] = 1.0 + 6.0 * ab / anbn + 3.0 * ct1 * ct2 / ct3;
    for (int i = 4; i <= 300; ++i) {
        const double x2i1 = 2 * i - 3;
        ct1 = x2i1 / (x2i1 - 2.0);
        anbn = anbn + x2i1 + sab;
        ct2 = (x2i1 - 1.0) / anbn;
        const double c2 = x2i1 * ct2 - 1.0;
        const double d1z = x2i1 * 2.0 * z / anbn;
        ct3 = sab * ct2;
        const double g1 = d1z + ct1 * (c2 + ct3);
        const double g2 = d1z - c2;
        const double g3 = ct1 * (1.0 - ct3 - 2.0 * ct2);
        bb[3] = g1 * bb[2] + g2 * bb[1] + g3 * bb[0];
        aa[3] = g1 * aa[2] + g2 * aa[1] + g3 * aa[0];
        if (std::fabs(aa[3] * bb[0] - aa[0] * bb[3]) < eps * std::fabs(bb[3] * bb[0])) {
            result = aa[3] / bb[3];
            return true;
        }
        for (int j = 0; j < 3; ++j) {
            aa[static_cast<std::size_t>(j)] = aa[static_cast<std::size_t>(j + 1)];
            bb[static_cast<std::size_t>(j)] = bb[static_cast<std::size_t>(j + 1)];
        }
    }
    return false;
}

}  // namespace

double d9chu(double a, double b, double z) {
    static double sqeps = 0.0;
    if (sqeps == 0.0) sqeps = std::sqrt(d1mach(4));
    double result = 0.0;
    if (!luke_rational(a, b, z, result)) {
        math_message("  D9CHU --  NO CONVERGENCE IN 300 TERMS");
        return 0.0;
    }
    if (result < sqeps || result > 1.0 / sqeps) math_message("  D9CHU --  ANSWER < HALF PRECISION");
    return result;
}

namespace {

// The ascending series of U; largest is the largest term or partial sum met, so the caller
// can tell how many digits cancelled.
double chlogu_ascending(double a, double b, double x, double& largest);

}  // namespace

double chlogu(double a, double b, double x) {
    static double eps = 0.0;
    if (eps == 0.0) eps = d1mach(3);
    if (x == 0.0) {
        math_message("  CHLOGU --  X IS ZERO SO CHLOGU IS INFINITE");
        return 0.0;
    }
    if (x < 0.0) {
        math_message("  CHLOGU --  X IS NEGATIVE ");
        return 0.0;
    }
    if (a < 0.0 && b < 0.0 && aint(a) == a && aint(b) == b && b > a) math_message(" CHLOGU -- A SIMPLE POLE");
    if (a == -1.0) return x - b;
    if (a == 0.0) return 1.0;  // U(0, b, x) = 1, where the series below would meet 0/0
    if (std::max(std::fabs(a), 1.0) * std::max(std::fabs(1.0 + a - b), 1.0) < 0.99 * std::fabs(x))
        return std::pow(x, -a) * d9chu(a, b, x);
    if (std::fabs(1.0 + a - b) < std::sqrt(eps)) {
        math_message(" CHLOGU -  ALGORITHM IS BAD WHEN 1+A-B IS NEAR ZERO F OR SMALL X");
        return 0.0;
    }
    double largest = 0.0;
    const double result = chlogu_ascending(a, b, x, largest);
    if (interrupt_pending()) return result;
    // Where the series has cancelled more than eight digits (a large x short of the
    // rational branch), that branch, which converges there too, gives the value.
    if (!(largest <= 1e8 * std::fabs(result))) {
        double scaled = 0.0;
        if (luke_rational(a, b, x, scaled)) return std::pow(x, -a) * scaled;
    }
    return result;
}

namespace {

double chlogu_ascending(double a, double b, double x, double& largest) {
    static double eps = 0.0;
    if (eps == 0.0) eps = d1mach(3);
    const double aintb = b < 0.0 ? aint(b - 0.5) : aint(b + 0.5);
    const double beps = b - aintb;
    const double n = aintb;
    const double alnx = std::log(x);
    const double xtoeps = std::exp(-beps * alnx);
    const double sum = chlogu_finite_sum(a, b, x, n, beps, alnx);
    if (interrupt_pending()) return interrupted_value;

    const double istrt = n < 1.0 ? 1.0 - n : 0.0;
    double xi = istrt;
    double factor = minus_one_power(n) * dgamr(1.0 + a - b) * std::pow(x, istrt);
    if (beps != 0.0) factor = factor * beps * pi / std::sin(beps * pi);
    const double pochai = gamra(a, xi);
    const double gamri1 = dgamr(xi + 1.0);
    const double gamrni = dgamr(aintb + xi);
    double b0 = factor * gamra(a, xi - beps) * gamrni * dgamr(xi + 1.0 - beps);
    double result = 0.0;
    if (std::fabs(xtoeps - 1.0) <= 0.5) {
        // x^(-beps) near 1: the differences are formed carefully.
        const double pch1ai = gamra1(a + xi, -beps);
        const double pch1i = gamra1(xi + 1.0 - beps, beps);
        double c0 = factor * pochai * gamrni * gamri1 *
                    (-gamra1(b + xi, -beps) + pch1ai - pch1i + beps * pch1ai * pch1i);
        const double xeps1 = alnx * dexprl(-beps * alnx);
        result = sum + c0 + xeps1 * b0;
        largest = std::max({std::fabs(sum), std::fabs(c0), std::fabs(xeps1 * b0)});
        const double xn = n;
        for (int i = 1; i <= 1000; ++i) {
            xi = istrt + i;
            const double xi1 = istrt + i - 1;
            b0 = (a + xi1 - beps) * b0 * x / ((xn + xi1) * (xi - beps));
            c0 = (a + xi1) * c0 * x / ((b + xi1) * xi);
            // A vanished b0 contributes nothing, even where its divisor a + xi1 - beps is 0
            // (whole negative a): 0/0 would turn the sum into NaN.
            if (b0 != 0.0)
                c0 -= ((a - 1.0) * (xn + 2.0 * xi - 1.0) + xi * (xi - beps)) * b0 / (xi * (b + xi1) * (a + xi1 - beps));
            const double t = c0 + xeps1 * b0;
            result += t;
            largest = std::max({largest, std::fabs(t), std::fabs(result)});
            if (std::fabs(t) < eps * std::fabs(result)) return result;
        }
    } else {
        double a0 = factor * pochai * dgamr(b + xi) * gamri1 / beps;
        b0 = xtoeps * b0 / beps;
        result = sum + a0 - b0;
        largest = std::max({std::fabs(sum), std::fabs(a0), std::fabs(b0)});
        for (int i = 1; i <= 1000; ++i) {
            xi = istrt + i;
            const double xi1 = istrt + i - 1;
            a0 = (a + xi1) * a0 * x / ((b + xi1) * xi);
            b0 = (a + xi1 - beps) * b0 * x / ((aintb + xi1) * (xi - beps));
            const double t = a0 - b0;
            result += t;
            largest = std::max({largest, std::fabs(a0), std::fabs(b0), std::fabs(result)});
            if (std::fabs(t) < eps * std::fabs(result)) return result;
        }
    }
    math_message(" CHLOGU -- NO CONVERGENCE IN 1000 TERMS OF THE ASCENDING SERIES");
    return result;
}

}  // namespace

double hypgeo(double a, double b, double c, double x) {
    double s = 1.0;
    double y = 1.0;
    for (int i = 0; i <= 100; ++i) {
        y = ((i + a) / (i + c)) * y * (i + b) * x / (i + 1);
        if (y == 0.0) break;
        s += y;
    }
    return s;
}

}  // namespace mathlib
