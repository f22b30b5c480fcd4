// Scalar operators (calcop) and scalar built-in functions (calcfn), called by the numeric
// evaluator once per element. Functions map onto the C mathematics library, the degree
// trigonometry, the mathematical function library and the user hooks by table number.
#include "eval/scalar_ops.h"

#include "eval/function_table.h"
#include "eval/user_hooks.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "mathlib/mathlib.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A degree or count argument that whole() refused: its position (1-based) and value. Thrown
// out of the argument list, before the routine runs, and caught in calcfn.
struct CountRefused {
    int position;
    double value;
};
thread_local CountRefused last_refused{0, 0.0};

// The operands of one call: entry i is stack[k + i]. An entry outside the stack reads as
// NaN, so a caller's slip cannot read foreign memory and cannot pass for a value.
struct Operands {
    std::span<const double> stack;
    int k;
    double operator[](int i) const {
        const long long at = static_cast<long long>(k) + i;
        if (at < 0 || at >= static_cast<long long>(stack.size())) return kNaN;
        return stack[static_cast<std::size_t>(at)];
    }
    // An order, degree or count: truncated toward zero. One that is not finite or does not
    // fit a 4-byte integer is refused: saturated, it would run a recurrence 2^31 steps long
    // to a value that means nothing.
    int whole(int i) const {
        int n = 0;
        if (count_fits((*this)[i], n) != 0) throw CountRefused{i + 1, (*this)[i]};
        return n;
    }
};

double truth(bool b) { return b ? 1.0 : 0.0; }

// a to the power b: a whole exponent (within 1e-14) by repeated squaring, so 2**3 is exactly
// 8 and 0**0 is 1; anything else, or an exponent beyond 32 bits, by pow().
double power(double a, double b) {
    int n = 0;
    return whole_exponent(b, n) ? whole_power(a, n) : std::pow(a, b);
}

// Whole part toward zero, as a real.
double truncated(double x) { return x >= 0.0 ? std::floor(x) : -std::floor(-x); }

// Nearest whole number, halves away from zero, saturated to the 32-bit range.
double nearest(double x) {
    if (std::isnan(x)) return x;
    return saturated_int(x >= 0.0 ? x + 0.5 : x - 0.5);
}

// The inverse hyperbolic functions by their logarithmic formulas. Where a formula loses more
// than about 1e-10 of its value (it cancels for a tiny or a large negative argument), or
// overflows in its square (beyond 1e150), the C library's function of the same value takes
// over; elsewhere the formula stands, bit for bit.
constexpr double kHuge = 1e150;

double arsinh(double x) {
    const double ax = std::fabs(x);
    if (ax >= 1e-5 && (x > 0.0 ? x < kHuge : ax <= 100.0)) return std::log(std::sqrt(x * x + 1.0) + x);
    return std::asinh(x);
}

double arcosh(double x) {
    if (x < kHuge) return std::log(std::sqrt(x * x - 1.0) + x);
    return std::acosh(x);
}

double artanh(double x) {
    if (std::fabs(x) >= 1e-5) return 0.5 * std::log((x + 1.0) / (1.0 - x));
    return std::atanh(x);
}

// asinh(1/x); below 1e-300 the reciprocal could overflow, and asinh(1/x) = ln(2/|x|) there.
double arcsch(double x) {
    const double ax = std::fabs(x);
    if (ax <= 1e5 && (x > 0.0 ? x >= 1.0 / kHuge : ax >= 0.01)) return std::log(std::sqrt(1.0 / (x * x) + 1.0) + 1.0 / x);
    if (ax > 0.0 && ax < 1e-300) return std::copysign(std::log(2.0) - std::log(ax), x);
    return std::asinh(1.0 / x);
}

// Functions computed from the C mathematics library and plain formulas.
bool elementary(int ifunc, const Operands& arg, double& value) {
    const double x = arg[0];
    switch (ifunc) {
    case FN_LOG: case FN_LN: value = std::log(x); return true;
    case FN_LOG10: value = std::log10(x); return true;
    case FN_EXP: value = exp_function(x); return true;
    case FN_SQRT: value = std::sqrt(x); return true;
    case FN_SIN: case FN_SINE: value = std::sin(x); return true;
    case FN_COS: case FN_COSINE: value = std::cos(x); return true;
    case FN_TAN: case FN_TANGENT: value = std::tan(x); return true;
    case FN_ASIN: case FN_ARSIN: value = std::asin(x); return true;
    case FN_ACOS: case FN_ARCOS: value = std::acos(x); return true;
    case FN_ATAN: case FN_ARTAN: case FN_ARCTAN: value = std::atan(x); return true;
    case FN_ATAN2: case FN_ARTAN2: case FN_ARCTAN2: value = std::atan2(x, arg[1]); return true;
    case FN_SINH: value = std::sinh(x); return true;
    case FN_COSH: value = std::cosh(x); return true;
    case FN_TANH: value = std::tanh(x); return true;
    case FN_CSCH: value = 1.0 / std::sinh(x); return true;
    case FN_SECH: value = 1.0 / std::cosh(x); return true;
    case FN_COTH: value = 1.0 / std::tanh(x); return true;
    case FN_COT: value = 1.0 / std::tan(x); return true;
    case FN_SEC: value = 1.0 / std::cos(x); return true;
    case FN_CSC: value = 1.0 / std::sin(x); return true;
    case FN_ASINH: case FN_ARSINH: value = arsinh(x); return true;
    case FN_ARCOSH: case FN_ACOSH: value = arcosh(x); return true;
    case FN_ACOTH: case FN_ARCOTH: value = 0.5 * std::log((x + 1.0) / (x - 1.0)); return true;
    case FN_ATANH: case FN_ARTANH: value = artanh(x); return true;
    case FN_ASECH: case FN_ARSECH: value = std::log(std::sqrt(1.0 / (x * x) - 1.0) + 1.0 / x); return true;
    case FN_ACSCH: case FN_ARCSCH: value = arcsch(x); return true;
    case FN_ARCOT: case FN_ACOT: value = std::atan(1.0 / x); return true;
    case FN_ARSEC: case FN_ASEC: value = std::acos(1.0 / x); return true;
    case FN_ARCSC: case FN_ACSC: value = std::asin(1.0 / x); return true;
    case FN_ABS: value = std::fabs(x); return true;
    case FN_INT: case FN_IFIX: value = truncated(x); return true;
    case FN_NINT: value = nearest(x); return true;
    case FN_MOD: value = std::fmod(x, arg[1]); return true;
    case FN_SIGN: value = arg[1] < 0.0 ? -std::fabs(x) : std::fabs(x); return true;
    case FN_DIM: value = x > arg[1] ? x - arg[1] : 0.0; return true;
    case FN_BESJ0: value = ::j0(x); return true;
    case FN_BESJ1: value = ::j1(x); return true;
    case FN_BESY0: value = ::y0(x); return true;
    case FN_BESY1: value = ::y1(x); return true;
    case FN_ERF: value = std::erf(x); return true;
    case FN_ERFC: value = std::erfc(x); return true;
    case FN_RAN: value = random_fraction(); return true;
    case FN_NULL: value = x; return true;
    case FN_SIND: value = sind(x); return true;
    case FN_COSD: value = cosd(x); return true;
    case FN_TAND: value = tand(x); return true;
    case FN_ASIND: value = asind(x); return true;
    case FN_ACOSD: value = acosd(x); return true;
    case FN_ATAND: value = atand(x); return true;
    case FN_ATAN2D: value = atan2d(x, arg[1]); return true;
    default: return false;
    }
}

// Routines of the mathematical function library of one to four arguments.
bool library(int ifunc, const Operands& arg, double& value) {
    namespace ml = mathlib;
    const double x = arg[0];
    switch (ifunc) {
    case FN_DIGAMMA: case FN_PSI: value = ml::psi(x); return true;
    case FN_AIRY: value = ml::airy(x); return true;
    case FN_LOGAM: value = ml::alogam(x); return true;
    case FN_BESI0: value = ml::besi0(x); return true;
    case FN_BESI1: value = ml::besi1(x); return true;
    case FN_BESK0: value = ml::besk0(x); return true;
    case FN_BESK1: value = ml::besk1(x); return true;
    case FN_COSINT: value = ml::cosint(x); return true;
    case FN_DAWSON: value = ml::dawson(x); return true;
    case FN_ELLICK: value = ml::ellick(x); return true;
    case FN_ELLICE: value = ml::ellice(x); return true;
    case FN_EXPINT: value = ml::expint(x); return true;
    case FN_FREQ: value = ml::freq(x); return true;
    case FN_GAUSSIN: value = ml::gaussin(x); return true;
    case FN_SININT: value = ml::sinint(x); return true;
    case FN_GAMMA: value = ml::gamma(x); return true;
    case FN_DILOG: value = ml::dilog(x); return true;
    case FN_STRUVE0: value = ml::strh0(x); return true;
    case FN_STRUVE1: value = ml::strh1(x); return true;
    case FN_VOIGT: value = ml::voigt(x, arg[1], arg[2], arg[3]); return true;
    case FN_FREC1: value = ml::frec1(x); return true;
    case FN_FREC2: value = ml::frec2(x); return true;
    case FN_FRES1: value = ml::fres1(x); return true;
    case FN_FRES2: value = ml::fres2(x); return true;
    case FN_PLM: case FN_PLMN: value = ml::plmn(arg.whole(0), arg.whole(1), arg[2]); return true;
    case FN_PLMU: value = ml::plmu(arg.whole(0), arg.whole(1), arg[2]); return true;
    case FN_FERDIRAC: value = ml::ferdir(x, arg[1]); return true;
    case FN_BIRY: value = ml::biry(x); return true;
    case FN_EI: value = ml::ei(x); return true;
    case FN_FACTORIAL: value = ml::factor(arg.whole(0)); return true;
    case FN_BER: value = ml::ber(x); return true;
    case FN_BEI: value = ml::bei(x); return true;
    case FN_KER: value = ml::aker(x); return true;
    case FN_KEI: value = ml::akei(x); return true;
    case FN_AERF: value = ml::aerf(x); return true;
    case FN_AERFC: value = ml::aerfc(x); return true;
    case FN_GAUSS: value = ml::gauss(x); return true;
    case FN_AGAUSS: value = ml::agauss(x); return true;
    case FN_EXPN: value = ml::expn(x, arg.whole(1)); return true;
    case FN_RADMAC: value = ml::radmac(arg.whole(0), arg[1]); return true;
    case FN_WALSH: value = ml::walsh(arg.whole(0), arg[1]); return true;
    case FN_BETA: value = ml::beta(x, arg[1]); return true;
    case FN_BINOM: value = ml::binom(arg.whole(0), arg.whole(1)); return true;
    case FN_CHEBY: value = ml::cheby(arg.whole(0), arg[1]); return true;
    case FN_HERMITE: value = ml::hermit(arg.whole(0), arg[1]); return true;
    case FN_LAGUERRE: value = ml::dlague(arg.whole(0), arg[1]); return true;
    case FN_LEGENDRE: value = ml::dlegen(arg.whole(0), arg[1]); return true;
    case FN_CHISQ: value = ml::chisq(x, arg.whole(1)); return true;
    case FN_CHISQINV: value = ml::chisqi(x, arg.whole(1)); return true;
    case FN_FINELLIC: value = ml::finell(x, arg[1]); return true;
    case FN_EINELLIC: value = ml::einell(x, arg[1]); return true;
    case FN_GAMMAIN: value = ml::gammai(x, arg[1]); return true;
    case FN_GAMMACIN: value = ml::gamaic(x, arg[1]); return true;
    case FN_GAMMATIN: value = ml::gamait(x, arg[1]); return true;
    case FN_STUDENT: value = ml::stud(x, arg.whole(1)); return true;
    case FN_STUDENTI: value = ml::studin(x, arg.whole(1)); return true;
    case FN_BETAIN: value = ml::betai(x, arg[1], arg[2]); return true;
    case FN_BIVARNOR: value = ml::bivnor(x, arg[1], arg[2]); return true;
    case FN_CHLOGU: value = ml::chlogu(x, arg[1], arg[2]); return true;
    case FN_FISHER: value = ml::fisher(arg.whole(0), arg.whole(1), arg[2]); return true;
    case FN_POICA: value = ml::poica(x, arg.whole(1), arg[2]); return true;
    case FN_JACOBI: value = ml::djacob(x, arg[1], arg.whole(2), arg[3]); return true;
    case FN_HYPGEO: value = ml::hypgeo(x, arg[1], arg[2], arg[3]); return true;
    case FN_PROB: value = ml::prob(x, arg.whole(1)); return true;
    case FN_GAMMLN: value = ml::gammln(x); return true;
    case FN_GAMMQ: value = ml::gammq(x, arg[1]); return true;
    case FN_NORMAL: value = ml::normal(x, arg[1], arg[2]); return true;
    case FN_TINA: value = ml::tina(x, arg[1], arg[2], arg[3]); return true;
    case FN_ELTIME: value = ml::eltime(x); return true;
    default: return false;
    }
}

// CLEBSG and WIGN3J take three or six values; any other count is refused with a message.
int angular_3_or_6(int narg, int ifunc, const Operands& arg, double& value) {
    if (narg != 3 && narg != 6) {
        rite(ifunc == FN_CLEBSG ? "Wrong number of arguments for CLEBSG" : "Wrong number of arguments for WIGN3J");
        return 1;
    }
    std::array<double, 6> j{};
    for (int i = 0; i < narg; ++i) j[i] = arg[i];
    const std::span<const double> given(j.data(), static_cast<std::size_t>(narg));
    value = ifunc == FN_CLEBSG ? mathlib::clebsg(given) : mathlib::wign3j(given);
    return 0;
}

// Coefficients of six or nine values.
bool angular_fixed(int ifunc, const Operands& arg, double& value) {
    switch (ifunc) {
    case FN_WIGN6J: value = mathlib::wign6j(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5]); return true;
    case FN_RACAHC: value = mathlib::racahc(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5]); return true;
    case FN_JAHNUF: value = mathlib::jahnuf(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5]); return true;
    case FN_WIGN9J: {
        std::array<double, 9> j{};
        for (int i = 0; i < 9; ++i) j[i] = arg[i];
        value = mathlib::wign9j(j);
        return true;
    }
    default: return false;
    }
}

// USER1..USER8 and USERN get the given arguments in a private array of twenty, padded with
// zeros: reading twenty entries from the stack could run past its end.
bool user_function(int narg, int ifunc, const Operands& arg, double& value) {
    if (ifunc < FN_USER1 || ifunc > FN_USERN) return false;
    user_hook_arguments a{};
    const int given = std::clamp(narg, 0, user_hook_args);
    for (int i = 0; i < given; ++i) a[i] = arg[i];
    switch (ifunc) {
    case FN_USER1: value = user1(a); break;
    case FN_USER2: value = user2(a); break;
    case FN_USER3: value = user3(a); break;
    case FN_USER4: value = user4(a); break;
    case FN_USER5: value = user5(a); break;
    case FN_USER6: value = user6(a); break;
    case FN_USER7: value = user7(a); break;
    case FN_USER8: value = user8(a); break;
    default: value = exe_cut(a, calcad.iadress); break;
    }
    return true;
}

// The functions whose recurrence or sum runs over a count the user gives (a degree, degrees
// of freedom, CHLOGU's whole-number part of b: up to 2^31 steps): they read the interrupt flag
// as they go and give up once it is set.
bool runs_over_a_degree(int ifunc) {
    switch (ifunc) {
    case FN_PLM: case FN_PLMN: case FN_PLMU: case FN_CHEBY: case FN_HERMITE: case FN_LAGUERRE:
    case FN_LEGENDRE: case FN_POICA: case FN_STUDENT: case FN_FISHER: case FN_CHLOGU: return true;
    default: return false;
    }
}

}  // namespace

double random_fraction() { return static_cast<float>(static_cast<double>(std::rand()) * 0x1p-31); }

void random_fractions(double* to, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) to[i] = static_cast<float>(static_cast<double>(std::rand()) * 0x1p-31);
}

int count_fits(double x, int& n) { return checked_int(x, n); }

std::string count_refusal(std::string_view function, int position, double value) {
    return std::string(function) + " argument " + std::to_string(position) +
           " must be finite and fit a 4-byte integer: " + real8_to_exact_char(value);
}

std::string refused_count_message(std::string_view function) {
    return count_refusal(function, last_refused.position, last_refused.value);
}

bool whole_exponent(double b, int& n) {
    n = 0;
    if (checked_int(b >= 0.0 ? b + 0.5 : b - 0.5, n) != 0) return false;
    return std::fabs(b - n) <= 1e-14;
}

double calcop(int ioper, int role, int k, std::span<const double> stack) {
    const Operands arg{stack, k};
    const double a = arg[0];
    if (ioper == OP_NOT_WORD || ioper == OP_NOT) return truth(a == 0.0);
    if ((ioper == OP_PLUS || ioper == OP_MINUS) && role != OPROLE_BINARY) return ioper == OP_PLUS ? a : -a;
    const double b = arg[1];
    switch (ioper) {
    case OP_OR_WORD: case OP_OR: return truth(a != 0.0 || b != 0.0);
    case OP_XOR_WORD: case OP_XOR: return truth((a == 0.0 || b == 0.0) && a + b != 0.0);
    case OP_AND_WORD: case OP_AND: return truth(a != 0.0 && b != 0.0);
    case OP_LT_WORD: case OP_LT: return truth(a < b);
    case OP_EQ_WORD: case OP_EQ: return truth(a == b);
    case OP_GT_WORD: case OP_GT: return truth(a > b);
    case OP_LE_WORD: case OP_LE: case OP_NGT: return truth(a <= b);
    case OP_NE_WORD: case OP_NE: return truth(a != b);
    case OP_GE_WORD: case OP_GE: case OP_NLT: return truth(a >= b);
    case OP_PLUS: return a + b;
    case OP_MINUS: return a - b;
    case OP_TIMES: return a * b;
    case OP_DIVIDE: return a / b;
    case OP_POWER: case OP_CARET: return power(a, b);
    default: return kNaN;
    }
}

double calcfn(int narg, int ifunc, int k, std::span<const double> stack, int& ier) {
    ier = 0;
    const Operands arg{stack, k};
    double value = kNaN;
    if (elementary(ifunc, arg, value)) return value;
    try {
        if (library(ifunc, arg, value)) {
            if (runs_over_a_degree(ifunc) && interrupt_pending()) ier = 2;
            return value;
        }
    } catch (const CountRefused& refused) {
        last_refused = refused;
        ier = 3;
        return kNaN;
    }
    if (angular_fixed(ifunc, arg, value) || user_function(narg, ifunc, arg, value)) return value;
    if (ifunc == FN_CLEBSG || ifunc == FN_WIGN3J) {
        ier = angular_3_or_6(narg, ifunc, arg, value);
        return value;
    }
    // MAX, MIN and the whole-array functions are the numeric evaluator's; nothing else is
    // a scalar function.
    ier = 1;
    return kNaN;
}
