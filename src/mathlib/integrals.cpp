// Integral functions behind EXPINT, EI, EXPN, COSINT, SININT, the Fresnel integrals, the
// complete and incomplete elliptic integrals, DILOG, DAWSON and FERDIRAC of the scalar
// function evaluator. Only EXPINT is a Chebyshev series of the shared tables; the others
// carry their own single-precision coefficient lists.
#include "mathlib/chebyshev_tables.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <array>
#include <cmath>
#include <span>
#include <string_view>

namespace mathlib {

namespace {

// Rejected calls of COSINT, ELLICK and ELLICE speak only this many times per process.
constexpr int message_limit = 10;

// Clenshaw sum with doubled argument y over a list given highest order first: b(0) - b(2).
double clenshaw_down(std::span<const float> c, double y) {
    // The list ends with the constant term, which enters once while the other terms enter twice:
    // {c1, c0} at y = 2t gives c0 + 2·c1·t. Callers therefore halve the result, and dilog folds
    // that half into its factor q.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (float coef : c) {
        b2 = b1;
        b1 = b0;
        b0 = y * b1 - b2 + static_cast<double>(coef);
    }
    return b0 - b2;
}

// Chebyshev sum in h over a list given lowest order first, first term not halved; b0 and the
// two last values of the recurrence come back for SININT.
struct clenshaw_result {
    double full = 0.0;  // b0 - h·b2
    double b1 = 0.0;    // last value
    double b2 = 0.0;    // the one before
};

// Walks the list from its last entry down to c[0], so full is c[0] + c[1]·T1(h) + c[2]·T2(h) and
// so on. The raw b1 and b2 let the caller sum odd-order polynomials from the same recurrence.
clenshaw_result clenshaw_up(std::span<const float> c, double h) {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // The index is unsigned, so the test compares before decrementing; this reaches j = 0 without
    // wrapping and skips an empty list.
    for (std::size_t j = c.size(); j-- > 0;) {
        b0 = static_cast<double>(c[j]) + 2.0 * h * b1 - b2;
        b2 = b1;
        b1 = b0;
    }
    return {b0 - h * b2, b1, b2};
}

// Shared by cosint and sinint for |x| > 8, where ci_q scales the 1/x part and ci_p the 1/x² part
// of the oscillating tail.
constexpr std::array<float, 10> ci_p = {0.96074784f, -0.0371139f, 0.00194144f, -0.00017166f, 2.113e-5f,
                                        -3.27e-6f,   6e-7f,       -1.3e-7f,    3e-8f,        -1e-8f};
constexpr std::array<float, 8> ci_q = {0.98604065f, -0.01347174f, 0.00045329f, -3.067e-5f,
                                       3.13e-6f,    -4.2e-7f,     7e-8f,       -1e-8f};

// ---- EXPINT ---------------------------------------------------------------------------

struct expint_state_record {
    // Number of leading terms dcsevl uses from each EXPINT table; ntae10 also serves as the flag
    // that the record is filled.
    int ntae10 = 0, ntae11 = 0, ntae12 = 0, nte11 = 0, nte12 = 0, ntae13 = 0, ntae14 = 0;
    double xmax = 0.0;
};

// Fills the record on the first call and returns the same static object afterwards, so the tables
// are measured once and not on each expint call.
const expint_state_record& expint_state() {
    static expint_state_record s;
    if (s.ntae10 == 0) {
        const double eta = 0.1 * d1mach(3);
        s.ntae11 = initds(tables::ae11cs, 60, eta);
        s.ntae12 = initds(tables::ae12cs, 41, eta);
        s.nte11 = initds(tables::e11cs, 29, eta);
        s.nte12 = initds(tables::e12cs, 25, eta);
        s.ntae13 = initds(tables::ae13cs, 50, eta);
        s.ntae14 = initds(tables::ae14cs, 64, eta);
        // E1(x) behaves like e^-x/x, so the limit solves x + ln x = t; one step from x = t gives t
        // - ln t. With the smallest normal double, t is about 708.4 and xmax about 701.8.
        const double t = -std::log(d1mach(1));
        s.xmax = t - std::log(t);
        // Assigned last because the guard above tests it: a nonzero value means that the other
        // fields are already set.
        s.ntae10 = initds(tables::ae10cs, 50, eta);
    }
    return s;
}

// ---- EXPN -----------------------------------------------------------------------------

// e^x·E1(x) for 0 < x <= 1 from the alternating series, bracketed by its partial sums.
double fn1(double x) {
    // se and so are partial sums ending on a subtracted and an added term, so the limit lies
    // between them. se1 = -1 and so1 = 2x are chosen only so that the first loop test passes.
    double se = 0.0, se1 = -1.0, so = x, to = x, so1 = 2.0 * x, s = x / 2.0;
    // Stops when the bracket is narrower than 1e-15 of its midpoint, or when rounding keeps either
    // bound from moving inwards. Without the last two tests the loop could spin on a gap that no
    // longer shrinks.
    for (int k = 1; so - se > 1e-15 * s && se > se1 && so < so1; ++k) {
        se1 = se;
        so1 = so;
        const double j = 2.0 * k;
        // Each term x^j/(j·j!) comes from the one before. At x = 1 the first pass has te = 1/4 and
        // to = 1/18, so se = 0.75, so = 0.8056 and s = 0.7778.
        const double te = (j - 1.0) * x * to / (j * j);
        se = se + to - te;
        to = te * j * x / ((j + 1.0) * (j + 1.0));
        so = so - te + to;
        s = (se + so) / 2.0;
    }
    return std::exp(x) * ((s - sp(0.5772157)) - std::log(x));
}

// e^x·E_m(x) for x > 1 by the even and odd convergents of its continued fraction.
double expn_fraction(double x, int m) {
    const double dm = m;
    // we bounds the value from below and wo from above. For x = 2 and m = 2 they start at 1/4 =
    // 0.25 and 0.5 - 0.2 = 0.3, around the true 0.277.
    double ue = 1.0, ve = 1.0 / (dm + x), we = ve, we1 = 0.0;
    double uo = 1.0, vo = -dm / (x * (dm + x + 1.0)), wo1 = 1.0 / x, wo = vo + wo1;
    double w = (we + wo) / 2.0;
    // Same stopping rule as in fn1: a narrow enough bracket, or a bound that has stopped improving
    // through rounding.
    for (int k = 1; wo - we > 1e-15 * w && we > we1 && wo < wo1; ++k) {
        we1 = we;
        wo1 = wo;
        const double r = k + dm;
        const double s = x + r + k;
        // ue and uo turn the previous correction of each convergent into the next one, so no
        // numerators or denominators are carried that could grow out of range.
        ue = 1.0 / (1.0 - k * (r - 1.0) * ue / (s * (s - 2.0)));
        uo = 1.0 / (1.0 - r * k * uo / (s * s - 1.0));
        ve = (ue - 1.0) * ve;
        vo = (uo - 1.0) * vo;
        we += ve;
        wo += vo;
        w = (we + wo) / 2.0;
    }
    return w;
}

// ---- Fresnel integrals ----------------------------------------------------------------

constexpr std::array<float, 20> fresnel_c = {
    -3e-15f,       7.6e-14f,      -1.875e-12f,  4.1213e-11f, -7.9555e-10f, 1.3357248e-8f, -1.928501e-7f,
    2.3619068e-6f, -2.4136196e-5f, 2.0161689e-4f, -1.3410813e-3f, 6.8611153e-3f, -2.5736708e-2f, 6.606037e-2f,
    -0.10513949f,  9.724639e-2f,  -9.264185e-2f, 0.14753416f,  -0.17416307f, 0.5660949f};
constexpr std::array<float, 20> fresnel_s = {
    -1e-15f,       3e-14f,         -7.94e-13f,    1.8654e-11f,   -3.86931e-10f, 7.025677e-9f, -1.1054847e-7f,
    1.4897197e-6f, -1.6954178e-5f, 1.6024345e-4f, -1.2323144e-3f, 7.5177634e-3f, -3.5248287e-2f, 0.122191064f,
    -0.3003988f,   0.5154616f,     -0.6888817f,   0.926494f,     -1.2476975f,   1.7341744f};
constexpr std::array<float, 12> fresnel_f = {-1e-15f,     8e-15f,       -5.3e-14f,    3.81e-13f,
                                             -3.145e-12f, 3.0716e-11f,  -3.7099e-10f, 5.908966e-9f,
                                             -1.373989e-7f, 5.571892e-6f, -5.7362136e-4f, 0.6354611f};
constexpr std::array<float, 12> fresnel_g = {-2e-15f,      8e-15f,      -5e-14f,        3.3e-13f,
                                             -2.478e-12f,  2.1678e-11f, -2.28879e-10f,  3.074598e-9f,
                                             -5.6963998e-8f, 1.6631699e-6f, -9.83959e-5f, 2.231558e-2f};

// Selects which of the two integrals fresnel returns; both share the same range split and
// auxiliary series.
enum class fresnel_kind { cosine, sine };

// Computes C(z) or S(z) with phase pi·z²/2. Below |z| = 3 it sums a series in z; from there on it
// combines two slowly varying amplitudes f and g with the sine and cosine of the phase. Both
// integrals are odd in z.
double fresnel(double z, fresnel_kind kind) {
    const double t = z * z;
    if (t < 9.0) {
        const double u = t / 9.0;
        // Twice the Chebyshev argument 2u² - 1, as clenshaw_down expects. It runs from -2 at z = 0
        // up to 2 as |z| approaches 3.
        const double y = 4.0 * u * u - 2.0;
        if (kind == fresnel_kind::cosine) return z * clenshaw_down(fresnel_c, y) / 2.0;
        // The extra factor u makes the result start as z³, as S does near zero, while C starts as
        // z.
        return z * u * clenshaw_down(fresnel_s, y) / 2.0;
    }
    const double u = 9.0 / t;
    const double y = 4.0 * u * u - 2.0;
    const double f = clenshaw_down(fresnel_f, y) / (2.0 * z);
    const double g = u * clenshaw_down(fresnel_g, y) / (2.0 * z);
    const double th = t * sp(1.5707964);
    // The limit at infinity is ±1/2. f and g already change sign through 1/(2z), so only this
    // constant needs its sign chosen.
    const double h = z < 0.0 ? -0.5 : 0.5;
    if (kind == fresnel_kind::cosine) return std::sin(th) * f + h - std::cos(th) * g;
    return h - std::sin(th) * g - std::cos(th) * f;
}

// The argument of FREC2 and FRES2: sign(x)·sqrt(2|x|/pi).
double fresnel_scaled(double x) { return std::copysign(sp(0.7978846) * std::sqrt(std::fabs(x)), x); }

// ---- Elliptic integrals ---------------------------------------------------------------

double horner4(const std::array<float, 4>& c, double eta) {
    return ((static_cast<double>(c[0]) * eta + c[1]) * eta + c[2]) * eta + c[3];
}

// The caller owns the counter, so ELLICK and ELLICE each get their own ten messages. Counting goes
// on after the limit, and the caller still returns 0 for the rejected argument.
void elliptic_rejected(std::string_view name, double k, int& count) {
    ++count;
    if (count > message_limit) return;
    math_format("(1X,A,A,E20.10)", {name, std::string_view(" ... ILLEGAL ARGUMENT"), k});
}

// A default-constructed value has ok false, which is how the helpers report an argument they
// cannot handle; f and e then carry no result.
struct incomplete_elliptic {
    bool ok = false;
    double f = 0.0;
    double e = 0.0;
};

// Series in k² for |k·sin(phi)| up to tanh 1.
incomplete_elliptic elliptic_series(double k, double phi, double s, double c) {
    const double k2 = k * k;
    double h = 1.0, a = phi, sum1 = 0.0, sum2 = 0.0;
    double s_odd = s;  // s^(2n-1)
    for (int n = 1; n <= 1000000; ++n) {
        const double e = (2.0 * n - 1.0) / (2.0 * n);
        const double hn = k2 * e * h;
        // Recurrence for the integral of sin^(2n) from 0 to phi. For n = 1 it gives phi/2 -
        // sin(phi)·cos(phi)/2. It needs the a of the previous pass, so a is replaced only
        // afterwards.
        const double an = e * a - s_odd * c / (2.0 * n);
        const double d1 = hn * an;
        sum1 += d1;
        // The E term uses h before this pass updates it, because its coefficient is -h(n)/(2n -
        // 1), which equals -k²·h(n-1)/(2n).
        sum2 += -k2 * h * an / (2.0 * n);
        h = hn;
        a = an;
        const double s_even = s_odd * s;
        // Within half a period the integral an cannot exceed s^(2n)·|phi|. Once it does,
        // cancellation has used up its digits and further terms would add only noise.
        if (d1 == 0.0 || std::fabs(s_even * phi) < std::fabs(an)) break;
        s_odd = s_even * s;
    }
    return {true, phi + sum1, phi + sum2};
}

// Complementary series near k·sin(phi) = 1.
incomplete_elliptic elliptic_complementary(double k, double phi, double s, double c) {
    const double ak = std::fabs(k);
    // Expansion variable of this branch. At k = 1 it is 0, so the loop leaves after one pass and
    // the closed forms remain: phi = pi/3 gives F = ln((1 + s)/c) = 1.317 and E = s = 0.866.
    const double kp2 = 1.0 - k * k;
    const double ks2 = 1.0 - k * k * s * s;
    const double root = ak * std::sqrt(1.0 - s * s);
    double h = 1.0, a = 1.0, al = 0.0, am = 0.0, an = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int n = 1;; ++n) {
        const double m = 2.0 * n;
        const double e = (m - 1.0) / m;
        const double p = std::pow(ks2, n - 0.5) * root / m;
        const double hn = e * h;
        const double an_ = e * e * kp2 * a;
        const double aln = 1.0 / ((m - 1.0) * n) + al;
        const double ratio = (m + 1.0) / (m + 2.0);
        const double amn = (am - p * hn) * ratio * ratio * kp2;
        const double ann = (an - p * h) * e * (m + 1.0) * kp2 / (m + 2.0);
        const double d1 = amn - an_ * aln;
        s1 += d1;
        s2 += ann - e * kp2 * a * aln + kp2 * a / (m * m);
        s3 += an_;
        s4 += (m + 1.0) * an_ / (m + 2.0);
        // The saved values move on only after the sums, since amn, ann and s2 all read h, a, am
        // and an from the previous pass.
        h = hn;
        a = an_;
        al = aln;
        am = amn;
        an = ann;
        // A term stuck at the smallest subnormal would never reach zero.
        if (d1 == 0.0 || std::fabs(d1) < 2.2e-308) break;
    }
    const double d = std::sqrt(ks2);
    const double t1 = std::log(4.0 / (ak * c + d));
    // At k sin(phi) = 1 exactly F is infinite, and the t2 term of E, (1 - |k s|) t2, is 0.
    if (d == 0.0) return {true, HUGE_VAL, std::copysign((s4 + 0.5) * kp2 * t1 + 1.0 + s2, phi)};
    const double t2 = ak * c / d;
    const double aks = std::fabs(k * s);
    double f = std::log(0.5 * aks + 0.5) * t2 + (s3 + 1.0) * t1 + s1;
    double ee = (s4 + 0.5) * kp2 * t1 + 1.0 - (1.0 - aks) * t2 + s2;
    // Everything above depends on s², |k·s| and c alone, so it holds for |phi|. F and E are odd in
    // phi, and the sign is restored here.
    if (phi < 0.0) {
        f = -f;
        ee = -ee;
    }
    return {true, f, ee};
}

// Picks the expansion by the size of |k·sin(phi)|. A result that is not ok means that product is
// above tanh 1 while |k| exceeds 1 or phi lies outside half a period.
incomplete_elliptic incomplete_in_range(double k, double phi) {
    const double s = std::sin(phi), c = std::cos(phi);
    if (std::fabs(k * s) <= sp(0.7615942)) return elliptic_series(k, phi, s, c);
    // The bound 1.5707964 sits slightly above pi/2, so the complete integral, requested with
    // exactly 0.5·pi, is accepted.
    if (std::fabs(k) <= 1.0 && std::fabs(phi) <= sp(1.5707964)) return elliptic_complementary(k, phi, s, c);
    return {};
}

incomplete_elliptic incomplete(double k, double phi) {
    constexpr double pi = 3.141592653589793;
    // The series in k^2 only converges to the integral within half a period: beyond it the
    // amplitude is reduced by whole periods of pi, each adding twice the complete integral.
    if (std::fabs(phi) <= 0.5 * pi || std::fabs(k * std::sin(phi)) > sp(0.7615942)) return incomplete_in_range(k, phi);
    // Rounding to the nearest whole period leaves a remainder within ±pi/2. For phi = 3 and k =
    // 0.5 there is one period and a remainder of -0.1416, so F = -0.1417 + 2·1.6858, about 3.230.
    const double periods = std::nearbyint(phi / pi);
    const incomplete_elliptic part = incomplete_in_range(k, phi - periods * pi);
    const incomplete_elliptic complete = incomplete_in_range(k, 0.5 * pi);
    if (!part.ok || !complete.ok) return {};
    return {true, part.f + 2.0 * periods * complete.f, part.e + 2.0 * periods * complete.e};
}

// ---- Dilogarithm, Dawson, Fermi-Dirac -------------------------------------------------

constexpr std::array<float, 27> dilog_c = {
    1e-15f,        4e-15f,       1.1e-14f,     3.7e-14f,      1.21e-13f,     3.98e-13f,     1.312e-12f,
    4.342e-12f,    1.4437e-11f,  4.8274e-11f,  1.62421e-10f,  5.50291e-10f,  1.879117e-9f,  6.474338e-9f,
    2.2536705e-8f, 7.938706e-8f, 2.835754e-7f, 1.0299043e-6f, 3.8163294e-6f, 1.44963005e-5f, 5.6817822e-5f,
    2.320022e-4f,  1.0016275e-3f, 4.686362e-3f, 2.4879323e-2f, 0.16607304f, 1.9350643f};

// The continued fraction b(1)/(y + a(2) + b(2)/(y + a(3) + ... b(n-1)/(y + a(n)))).
double dawson_fraction(std::span<const float> a, std::span<const float> b, double y) {
    // b needs one entry fewer than a. The fraction is evaluated from its innermost level outwards
    // and never uses a[0], which the caller adds itself.
    const std::size_t n = a.size();
    double t = y + a[n - 1];
    for (std::size_t k = n - 1; k-- > 1;) t = y + a[k] + b[k] / t;
    return b[0] / t;
}

// Polynomial c(1) + c(2)u + ... + c(5)u^4.
double poly5(const std::array<float, 5>& c, double u) {
    double p = 0.0;
    for (std::size_t i = c.size(); i-- > 0;) p = p * u + c[i];
    return p;
}

// Coefficients for one order p. small_const is Gamma(p + 1), large_const is 1/(p + 1), and
// large_power plus the separate square root gives x^(p + 1). Each list runs from the constant term
// upwards.
struct fermi_order {
    std::array<float, 5> p_small, q_small, p_mid, q_mid, p_large, q_large;
    double small_const;
    double large_const;
    double large_power;  // x^large_power·sqrt(x)
};

// The positions stand for p = -0.5, 0.5 and 1.5; ferdir indexes by them, so the order must match
// its tests.
const std::array<fermi_order, 3> fermi_orders = {{
    {{-1.2533141f, -1.7236636f, -0.6559046f, -0.06342283f, -1.4883831e-5f},
     {1.0f, 2.191781f, 1.6058129f, 0.44436696f, 0.03624232f},
     {1.0738127f, 5.6003304f, 3.6882212f, 1.1743393f, 0.23641935f},
     {1.0f, 4.603184f, 0.4307591f, 0.42151132f, 0.011832601f},
     {-0.8222559f, -36.203693f, -3015.3855f, -70498.72f, -56981.46f},
     {1.0f, 39.3569f, 3568.7563f, 41818.938f, 338513.9f},
     sp(1.7724539),
     2.0,
     0.0},
    {{-0.31332853f, -0.41618738f, -0.15022084f, -0.013395794f, -1.5133507e-5f},
     {1.0f, 1.8726087f, 1.1452044f, 0.25702256f, 0.016399026f},
     {0.67817664f, 0.633124f, 0.29447964f, 0.080132075f, 0.013391822f},
     {1.0f, 0.1437404f, 0.07086621f, 0.002345795f, -1.2944993e-5f},
     {0.82245f, 20.046303f, 1826.8093f, 12226.53f, 140407.5f},
     {1.0f, 23.486208f, 2201.3484f, 11442.674f, 165847.16f},
     sp(0.88622695),
     sp(0.6666667),
     1.0},
    {{-0.2349964f, -0.29273736f, -0.098830976f, -0.008251387f, -1.8743842e-5f},
     {1.0f, 1.6085972f, 0.82752895f, 0.15223224f, 0.0076951203f},
     {1.1530213f, 1.059156f, 0.46898803f, 0.11882909f, 0.019438757f},
     {1.0f, 0.037348952f, 0.023248458f, -0.0013766771f, 4.6466394e-5f},
     {2.4674003f, 219.16759f, 12382.9375f, 220667.72f, 849442.94f},
     {1.0f, 89.11251f, 5045.757f, 90907.59f, 389960.9f},
     sp(1.3293403),
     sp(0.4),
     2.0},
}};

}  // namespace

// Returns E1(x), with the principal value for x < 0. The range tests run upwards, so each relies
// on the earlier ones having failed, and each branch maps its interval onto [-1, 1] for dcsevl.
double expint(double x) {
    const expint_state_record& s = expint_state();
    if (x <= -32.0)
        return std::exp(-x) / x * (1.0 + dcsevl(64.0 / x + 1.0, tables::ae10cs, s.ntae10));
    // The inner expression maps 1/x: x = -32 gives (-2 + 5)/3 = 1 and x = -8 gives (-8 + 5)/3 =
    // -1.
    if (x <= -8.0)
        return std::exp(-x) / x * (1.0 + dcsevl((64.0 / x + 5.0) / 3.0, tables::ae11cs, s.ntae11));
    if (x <= -4.0) return std::exp(-x) / x * (1.0 + dcsevl(16.0 / x + 3.0, tables::ae12cs, s.ntae12));
    if (x <= -1.0) return -std::log(-x) + dcsevl((2.0 * x + 5.0) / 3.0, tables::e11cs, s.nte11);
    // Must come before the |x| <= 1 branch, whose logarithm has no finite value at 0.
    if (x == 0.0) {
        math_message("  EXPINT --    X IS 0");
        return 0.0;
    }
    if (x <= 1.0) return (-std::log(std::fabs(x)) - 0.6875 + x) + dcsevl(x, tables::e12cs, s.nte12);
    if (x <= 4.0) return std::exp(-x) / x * (1.0 + dcsevl((8.0 / x - 5.0) / 3.0, tables::ae13cs, s.ntae13));
    if (x <= s.xmax) return std::exp(-x) / x * (1.0 + dcsevl(8.0 / x - 1.0, tables::ae14cs, s.ntae14));
    math_message("  EXPINT --    X SO BIG E1 UNDERFLOWS");
    return 0.0;
}

// Uses Ei(x) = -E1(-x), so messages about a zero or underflowing argument appear under the name
// EXPINT.
double ei(double x) { return -expint(-x); }

double expn(double x, int n) {
    // Written as a negated comparison so that a NaN is rejected along with zero and negative x.
    if (!(x > 0.0) || n < 1) {
        math_message("  EXPN --- X SHOULD BE > 0 AND N >= 1");
        return 0.0;
    }
    if (n > 20) {
        math_message("  EXPN --- N HAS EXCEEDED MAXIMUM LIMIT");
        return 0.0;
    }
    // e^-x underflows from here on, whatever the order.
    if (x > 745.0) return 0.0;
    // Holds the scaled values e^x·E_k(x) at index k, up to the largest allowed n of 20; slot 0
    // stays unused.
    std::array<double, 21> fn{};
    const auto at = [&fn](int k) -> double& { return fn[static_cast<std::size_t>(k)]; };
    if (x <= 1.0) {
        at(1) = fn1(x);
        // Upward recurrence in scaled form. An error in at(k) is multiplied by x/k, at most 1
        // here, so it does not grow.
        for (int k = 1; k < n; ++k) at(k + 1) = (1.0 - x * at(k)) / k;
        return std::exp(-x) * at(n);
    }
    // Starts at an order near x because the recurrence is steady in opposite directions on either
    // side of it: downwards an error scales with k/x, upwards with x/k.
    const int m = itrunc(x + 0.5);
    double w = expn_fraction(x, m);
    // m follows x and can far exceed 20, so values are stored only up to n. The descent carries
    // its value in w for the orders that are not kept.
    if (n >= m) at(m) = w;
    for (int k = m - 1; k >= 1; --k) {
        w = (1.0 - k * w) / x;
        if (k <= n) at(k) = w;
    }
    for (int k = m; k < n; ++k) at(k + 1) = (1.0 - x * at(k)) / k;
    return std::exp(-x) * at(n);
}

// Even in x: the logarithm takes |x|, the series uses x², and the tail multiplies odd by odd or
// even by even factors.
double cosint(double x) {
    static int rejected = 0;
    if (x == 0.0) {
        if (++rejected <= message_limit) math_message("COSINT ... ARGUMENT ZERO");
        return 0.0;
    }
    if (std::fabs(x) > 8.0) {
        const double r = 1.0 / x;
        const double y = 8.0 * r;
        const double h = 2.0 * y * y - 1.0;
        const double p = clenshaw_up(ci_p, h).full;
        const double q = clenshaw_up(ci_q, h).full;
        return r * (std::sin(x) * q - r * std::cos(x) * p);
    }
    static constexpr std::array<float, 11> c = {1.9405491f, 0.9413409f, -0.579845f, 0.3091572f,
                                                -0.09161018f, 0.01644374f, -0.00197131f, 0.00016925f,
                                                -1.094e-5f,  5.5e-7f,     -2e-8f};
    // x/8 lies in [-1, 1] here, and h = 2y² - 1 turns the sum into one over even Chebyshev
    // polynomials of y.
    const double y = x / 8.0;
    const double h = 2.0 * y * y - 1.0;
    return std::log(std::fabs(x)) + sp(0.5772157) - clenshaw_up(c, h).full;
}

double sinint(double x) {
    if (std::fabs(x) > 8.0) {
        const double r = 1.0 / x;
        const double y = 8.0 * r;
        const double h = 2.0 * y * y - 1.0;
        const double p = clenshaw_up(ci_p, h).full;
        const double q = clenshaw_up(ci_q, h).full;
        // The tail is odd in x, so the limit must change sign with x as well.
        const double half_pi = x >= 0.0 ? sp(1.5707963) : -sp(1.5707963);
        return half_pi - r * (std::cos(x) * q + r * std::sin(x) * p);
    }
    static constexpr std::array<float, 10> s = {1.952221f,   -0.6884042f, 0.4551855f, -0.18045712f,
                                                0.04104221f, -0.00595862f, 0.00060014f, -4.447e-5f,
                                                2.53e-6f,    -1.1e-7f};
    const double y = x / 8.0;
    const clenshaw_result sum = clenshaw_up(s, 2.0 * y * y - 1.0);
    // Sums the odd polynomials T1(y), T3(y) and so on: their recurrence in h has the same form,
    // and the last two values differ by the sum divided by y. With a single coefficient this gives
    // s[0]·y.
    return (sum.b1 - sum.b2) * y;
}

double frec1(double x) { return fresnel(x, fresnel_kind::cosine); }
double fres1(double x) { return fresnel(x, fresnel_kind::sine); }
// With the scaled argument, pi·z²/2 equals |x|, so x is itself the phase. The switch to the
// asymptotic form at |z| = 3 then falls near |x| = 14.1.
double frec2(double x) { return fresnel(fresnel_scaled(x), fresnel_kind::cosine); }
double fres2(double x) { return fresnel(fresnel_scaled(x), fresnel_kind::sine); }

double ellick(double k) {
    static int rejected = 0;
    // At |k| = 1 the integral diverges and log(eta) has no finite value, so the limit itself is
    // rejected too.
    if (std::fabs(k) >= 1.0) {
        elliptic_rejected("ELLICK", k, rejected);
        return 0.0;
    }
    static constexpr std::array<float, 4> a = {0.014513386f, 0.037425395f, 0.0358998f, 0.096663386f};
    static constexpr std::array<float, 4> b = {0.0044183983f, 0.03328521f, 0.06880295f, 0.12498595f};
    const double eta = 1.0 - k * k;
    // Polynomial plus logarithm in eta = 1 - k². At k = 0 the logarithm vanishes and the a list
    // sums to 0.1845, giving 0.1845 + 1.3863 = 1.5708, which is pi/2.
    return (horner4(a, eta) * eta + sp(1.3862944)) - std::log(eta) * (horner4(b, eta) * eta + 0.5);
}

double ellice(double k) {
    static int rejected = 0;
    // Handled apart because the formula below would multiply an infinite logarithm by eta = 0 and
    // yield NaN instead of the limit 1.
    if (std::fabs(k) == 1.0) return 1.0;
    if (std::fabs(k) > 1.0) {
        elliptic_rejected("ELLICE", k, rejected);
        return 0.0;
    }
    static constexpr std::array<float, 4> a = {0.01736315f, 0.047574043f, 0.062607616f, 0.44325152f};
    static constexpr std::array<float, 4> b = {0.005263789f, 0.040694684f, 0.092001095f, 0.24998365f};
    const double eta = 1.0 - k * k;
    return (horner4(a, eta) - std::log(eta) * horner4(b, eta)) * eta + 1.0;
}

double finell(double k, double phi) {
    const incomplete_elliptic r = incomplete(k, phi);
    // An infinite F comes back with ok set, so it needs its own test. einell has no such test
    // because E stays finite there.
    if (!r.ok || std::isinf(r.f)) {
        math_message("  FINELLIC -- INTEGRAL IS INFINITY");
        return 1e10;
    }
    return r.f;
}

double einell(double k, double phi) {
    const incomplete_elliptic r = incomplete(k, phi);
    if (!r.ok) {
        math_message("  EINELLIC -- INTEGRAL IS INFINITY");
        return 1e10;
    }
    return r.e;
}

double dilog(double x) {
    const double zeta2 = sp(1.644934);
    // The defaults serve -1 <= x <= 0.5. The other ranges use a reflection or inversion that
    // brings t into [-1, 0.5], with q negative because the transformed dilogarithm is subtracted,
    // and w holding the logarithmic remainder.
    double t = x, q = 0.5, w = 0.0;
    // Has to precede the branches, since x = 1 would reach log(0) in the reflection formula.
    if (x == 1.0) return zeta2;
    if (x < -1.0) {
        const double l = std::log(std::fabs(x));
        t = 1.0 / x;
        q = -0.5;
        w = -zeta2 - 0.5 * l * l;
    } else if (x > 2.0) {
        const double l = std::log(x);
        t = 1.0 / x;
        q = -0.5;
        w = sp(3.289868) - 0.5 * l * l;
    } else if (x > 0.5) {
        // For x = 2 this gives t = -1 and w = 1.644934, as log(1) is 0; subtracting Li2(-1) =
        // -0.822467 yields 2.467401.
        t = 1.0 - x;
        q = -0.5;
        w = zeta2 - std::log(x) * std::log(std::fabs(1.0 - x));
    }
    // Doubled Chebyshev argument: t = -1 maps to -2 and t = 0.5 to 2, the full range of the
    // series.
    const double y = sp(2.6666667) * t + sp(0.6666667);
    return q * t * clenshaw_down(dilog_c, y) + w;
}

double dawson(double x) {
    static constexpr std::array<float, 9> p = {1.7397138e8f, -23590354.0f, 7945951.0f, -449408.97f, 62643.523f,
                                               -1642.9423f,  110.41516f,   -1.2380601f, 0.017014157f};
    static constexpr std::array<float, 8> q = {1.7397138e8f, 9.239057e7f, 23147294.0f, 3599598.2f,
                                               383498.03f,   29002.213f,  1544.8044f,  54.23573f};
    static constexpr std::array<float, 8> a1 = {0.50023687f, -5.976781f,   15.26441f,   -8.891065f,
                                                -0.07579319f, -40.000088f, 29.336575f, -1.5069565f};
    static constexpr std::array<float, 7> b1 = {0.22606467f, 115.840294f, 72.917755f, 112.46166f,
                                                7.211932f,   1244.8679f,  -0.6731061f};
    static constexpr std::array<float, 8> a2 = {0.4999999f,  -1.4983804f, -4.985448f,  5.0646014f,
                                                -15.050771f, -9.168049f,  -26.616768f, 4.7640567f};
    static constexpr std::array<float, 7> b2 = {0.25001147f, -1.4871581f, 33.070774f, 146.51517f,
                                                75.17013f,   25.610573f,  287.77612f};
    static constexpr std::array<float, 6> a3 = {0.5f, -2.5000029f, -4.510578f, -7.8263626f, -40.523983f,
                                                4.1271634f};
    static constexpr std::array<float, 5> b3 = {0.75f, -2.49963f, -6.588347f, -0.6896361f, 520.4162f};
    const double y = x * x;
    const double a = std::fabs(x);
    if (a < 2.5) {
        // den starts at 1 because the leading coefficient of the denominator is 1 and is not in q.
        // p[0] equals q[0], so the ratio tends to 1 and the result to x near zero.
        double num = 0.0, den = 1.0;
        for (std::size_t i = p.size(); i-- > 0;) num = num * y + p[i];
        for (std::size_t i = q.size(); i-- > 0;) den = den * y + q[i];
        return x * num / den;
    }
    if (a < 3.5) return (dawson_fraction(a1, b1, y) + a1[0]) / x;
    if (a < 5.0) return (dawson_fraction(a2, b2, y) + a2[0]) / x;
    // Written as a correction to the leading term 1/(2x), so the large-x limit does not depend on
    // the fitted coefficients.
    return ((dawson_fraction(a3, b3, y) + a3[0]) / y + 1.0) * 0.5 / x;
}

double ferdir(double x, double p) {
    int order = -1;
    // Exact comparison is enough, as all three orders are exactly representable in binary; any
    // other p is reported and gives 0.
    if (p == -0.5) order = 0;
    if (p == 0.5) order = 1;
    if (p == 1.5) order = 2;
    if (order < 0) {
        math_format("(1X,A,F10.6)", {std::string_view("FERDIR ... ILLEGAL P = "), p});
        return 0.0;
    }
    const fermi_order& f = fermi_orders[static_cast<std::size_t>(order)];
    if (x <= 1.0) {
        const double e = std::exp(x);
        // As x falls, e tends to 0 and the value to Gamma(p + 1)·e^x.
        return e * (e * poly5(f.p_small, e) / poly5(f.q_small, e) + f.small_const);
    }
    if (x <= 4.0) return poly5(f.p_mid, x) / poly5(f.q_mid, x);
    const double u = 1.0 / (x * x);
    // The leading term is x^(p + 1)/(p + 1), corrected in powers of 1/x². For p = 0.5 and x = 9 it
    // is 9·3·2/3 = 18.
    return std::pow(x, f.large_power) * std::sqrt(x) * (u * poly5(f.p_large, u) / poly5(f.q_large, u) + f.large_const);
}

}  // namespace mathlib
