// Scalar operators and scalar built-in functions: logical results, the power rule, the
// integer conversions, the C library mappings, RAN, the user functions and the failures
// (whole-array functions, CLEBSG's argument count, library routines not available).
#include "eval/function_table.h"
#include "eval/scalar_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// NaN compares unequal even to itself, so cases that yield it are checked with std::isnan instead
// of EXPECT_EQ.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Evaluates a op b with the left operand at the given index, 1, and the right one just above it.
// The -99 entries on both sides make a read from a wrong slot show up: binary(OP_MINUS, 2, 3) is
// -1 only if indices 1 and 2 are used in that order.
double binary(int op, double a, double b) {
    const double stack[] = {-99.0, a, b, -99.0};
    return calcop(op, OPROLE_BINARY, 1, stack);
}

double prefix(int op, double a) {
    const double stack[] = {a};  // the right operand is not read: nothing follows a
    return calcop(op, OPROLE_PREFIX, 0, stack);
}

// Calls function ifunc with the given arguments placed at stack index 2.
double fn(int ifunc, std::initializer_list<double> args, int& ier) {
    // Two filler entries put the first argument at index 2, the index handed to calcfn. Reading
    // from the bottom of the stack would pick up -99.
    std::vector<double> stack = {-99.0, -99.0};
    stack.insert(stack.end(), args);
    return calcfn(static_cast<int>(args.size()), ifunc, 2, stack, ier);
}

// Starting ier at -1 means the check passes only if calcfn itself writes 0 on success. The check
// is an EXPECT, so the value is still returned and compared after a bad flag.
double fn_ok(int ifunc, std::initializer_list<double> args) {
    int ier = -1;
    const double value = fn(ifunc, args, ier);
    EXPECT_EQ(ier, 0) << "function " << ifunc;
    return value;
}

}  // namespace

// Any nonzero operand is true, negative ones included, and the result is exactly 1 or 0. XOR
// compares truth values rather than bits: 3 XOR 4 is 0, where a bitwise operation would give 7.
// The symbol and word spellings have separate operator numbers, so both forms appear among the
// cases.
TEST(EvalScalarOps, LogicalOperatorsGiveOneOrZero) {
    struct Case { int op; double a, b, want; };
    const Case cases[] = {
        {OP_OR, 0, 0, 0}, {OP_OR_WORD, 0, -2, 1}, {OP_OR, 3, 4, 1},
        {OP_XOR, 3, 0, 1}, {OP_XOR_WORD, 0, 3, 1}, {OP_XOR, 3, 4, 0}, {OP_XOR, 0, 0, 0},
        {OP_XOR, 1, -1, 0},  // both true
        {OP_AND, 3, 4, 1}, {OP_AND_WORD, 3, 0, 0},
        {OP_LT, 1, 2, 1}, {OP_LT_WORD, 2, 2, 0}, {OP_EQ, 2, 2, 1}, {OP_EQ_WORD, 2, 3, 0},
        {OP_GT, 3, 2, 1}, {OP_GT_WORD, 2, 2, 0}, {OP_LE, 2, 2, 1}, {OP_LE_WORD, 3, 2, 0},
        {OP_NGT, 2, 3, 1}, {OP_NGT, 3, 2, 0}, {OP_NE, 2, 3, 1}, {OP_NE_WORD, 2, 2, 0},
        {OP_GE, 2, 2, 1}, {OP_GE_WORD, 1, 2, 0}, {OP_NLT, 3, 2, 1}, {OP_NLT, 2, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(binary(c.op, c.a, c.b), c.want) << c.op << " " << c.a << " " << c.b;
    EXPECT_EQ(prefix(OP_NOT, 0.0), 1.0);
    // -0.5 counts as true although its integer part is 0, so the test must be made on the double
    // and not on a truncated copy.
    EXPECT_EQ(prefix(OP_NOT_WORD, -0.5), 0.0);
}

TEST(EvalScalarOps, ArithmeticAndPrefixRoles) {
    EXPECT_EQ(binary(OP_PLUS, 2, 3), 5.0);
    EXPECT_EQ(binary(OP_MINUS, 2, 3), -1.0);
    EXPECT_EQ(binary(OP_TIMES, 2, 3), 6.0);
    EXPECT_EQ(binary(OP_DIVIDE, 3, 2), 1.5);
    // calcop has no error flag; a zero divisor simply gives the IEEE infinity.
    EXPECT_TRUE(std::isinf(binary(OP_DIVIDE, 1, 0)));
    EXPECT_EQ(prefix(OP_PLUS, 4.0), 4.0);
    EXPECT_EQ(prefix(OP_MINUS, 4.0), -4.0);
    const double stack[] = {4.0};
    EXPECT_EQ(calcop(OP_MINUS, 0, 0, stack), -4.0);  // any role but binary is prefix
}

// An exponent within 1e-14 of a whole number is treated as that whole number, which keeps results
// exact and allows negative bases. Other exponents behave as std::pow does, so a negative base
// with a fractional exponent gives NaN.
TEST(EvalScalarOps, PowerRule) {
    struct Case { double a, b, want; };
    // These are compared for exact equality, which is what exposes the rounding of the exponent:
    // pow(2, 3 + 1e-15) would land slightly above 8. The exponent -2147483648 matters because its
    // negation does not fit a 32-bit int, so it cannot simply be negated and used as a loop count.
    const Case exact[] = {
        {2, 3, 8}, {2, -2, 0.25}, {0, 0, 1}, {-2, 3, -8}, {-2, -3, -0.125}, {-2, 2, 4},
        {2, 3 + 1e-15, 8},           // within 1e-14 of a whole number
        {-1, -2147483648.0, 1},      // the most negative 32-bit exponent
        {1.5, 2.0000000000000004, 2.25},
    };
    for (const Case& c : exact) {
        EXPECT_EQ(binary(OP_POWER, c.a, c.b), c.want) << c.a << "**" << c.b;
        EXPECT_EQ(binary(OP_CARET, c.a, c.b), c.want) << c.a << "^" << c.b;
    }
    // The exponent 1/3 is not near a whole number, so the real cube root -2 is not produced.
    EXPECT_TRUE(std::isnan(binary(OP_POWER, -8, 1.0 / 3.0)));
    EXPECT_EQ(binary(OP_POWER, 2, 0.5), std::pow(2.0, 0.5));
    EXPECT_EQ(binary(OP_POWER, 2, 3.1), std::pow(2.0, 3.1));
    // Exponents beyond 32 bits go to pow instead of an integer conversion.
    EXPECT_EQ(binary(OP_POWER, 1.0000001, 1e10), std::pow(1.0000001, 1e10));
    // Converting -1e300 or, in the next check, NaN to an integer would be undefined in C++. The
    // range test must therefore come before any conversion and must also turn NaN away.
    EXPECT_EQ(binary(OP_POWER, 2, -1e300), 0.0);
    EXPECT_TRUE(std::isnan(binary(OP_POWER, 2, nan_value)));
}

TEST(EvalScalarOps, IntegerConversionsAndSignFunctions) {
    // Each args list refers to an array that lives as long as the cases array; a Case copied out
    // of this test would be left pointing at dead storage.
    struct Case { int ifunc; std::initializer_list<double> args; double want; };
    const Case cases[] = {
        {FN_NINT, {-2.5}, -3}, {FN_NINT, {2.5}, 3}, {FN_NINT, {2.4999}, 2}, {FN_NINT, {-0.4}, 0},
        {FN_NINT, {1e20}, INT_MAX}, {FN_NINT, {-1e20}, -INT_MAX},
        {FN_INT, {-2.7}, -2}, {FN_INT, {2.7}, 2}, {FN_IFIX, {1e20}, 1e20},
        {FN_MOD, {-7, 3}, -1}, {FN_MOD, {7, -3}, 1}, {FN_MOD, {7.5, 2}, 1.5},
        {FN_SIGN, {3, -0.0}, 3}, {FN_SIGN, {3, -1}, -3}, {FN_SIGN, {-3, 2}, 3},
        {FN_DIM, {5, 3}, 2}, {FN_DIM, {3, 5}, 0},
        {FN_ABS, {-2}, 2}, {FN_NULL, {-7.25}, -7.25},
    };
    for (const Case& c : cases) EXPECT_EQ(fn_ok(c.ifunc, c.args), c.want) << c.ifunc << " " << *c.args.begin();
    // NaN has to pass through NINT as NaN, without raising the flag and without reaching an
    // integer conversion.
    EXPECT_TRUE(std::isnan(fn_ok(FN_NINT, {nan_value})));
}

TEST(EvalScalarOps, CLibraryMappings) {
    // 0.3 lies inside the domains of arcsine, arccosine and ATANH. Functions defined elsewhere get
    // their own argument, such as 2 for ACOSH and ACOTH.
    const double x = 0.3;
    struct Case { int ifunc; std::initializer_list<double> args; double want; };
    // Three rows pin values that differ from the exact mathematics. EXP(-87.5) is 0 although the
    // true value is about 1e-38, while EXP(-86) is still computed. COSD(90) is about 1.2e-8 and
    // ATAN2D(1, -1) slightly more than 135; replacing them by 0 and 135 would make the test fail.
    const Case cases[] = {
        {FN_LOG, {2}, std::log(2.0)}, {FN_LN, {2}, std::log(2.0)}, {FN_LOG10, {100}, 2},
        {FN_EXP, {-87.5}, 0}, {FN_EXP, {-86}, std::exp(-86.0)}, {FN_SQRT, {2}, std::sqrt(2.0)},
        {FN_SINE, {x}, std::sin(x)}, {FN_COSINE, {x}, std::cos(x)}, {FN_TANGENT, {x}, std::tan(x)},
        {FN_ARSIN, {x}, std::asin(x)}, {FN_ARCOS, {x}, std::acos(x)}, {FN_ARCTAN, {x}, std::atan(x)},
        {FN_ATAN2, {1, 0}, std::atan2(1.0, 0.0)}, {FN_ARCTAN2, {0, -1}, std::atan2(0.0, -1.0)},
        {FN_CSCH, {x}, 1 / std::sinh(x)}, {FN_SECH, {x}, 1 / std::cosh(x)}, {FN_COTH, {x}, 1 / std::tanh(x)},
        {FN_COT, {x}, 1 / std::tan(x)}, {FN_SEC, {x}, 1 / std::cos(x)}, {FN_CSC, {x}, 1 / std::sin(x)},
        {FN_ASINH, {x}, std::log(std::sqrt(x * x + 1) + x)}, {FN_ACOSH, {2}, std::log(std::sqrt(3.0) + 2)},
        {FN_ACOTH, {2}, 0.5 * std::log(3.0)}, {FN_ATANH, {x}, 0.5 * std::log(1.3 / 0.7)},
        {FN_ASECH, {0.5}, std::log(std::sqrt(3.0) + 2)}, {FN_ACSCH, {0.5}, std::log(std::sqrt(5.0) + 2)},
        {FN_ACOT, {2}, std::atan(0.5)}, {FN_ASEC, {2}, std::acos(0.5)}, {FN_ACSC, {2}, std::asin(0.5)},
        {FN_BESJ0, {x}, ::j0(x)}, {FN_BESY1, {x}, ::y1(x)}, {FN_ERF, {x}, std::erf(x)}, {FN_ERFC, {x}, std::erfc(x)},
        {FN_COSD, {90}, 1.2167964475066282e-08}, {FN_ATAN2D, {1, -1}, 135.00000157582863},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so a formula may be evaluated in a
    // different order, but a tiny nonzero result still does not pass for 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(fn_ok(c.ifunc, c.args), c.want) << c.ifunc;
}

// Builds the expected numbers from rand() first, then seeds again with the same value so that RAN
// runs through the same sequence. This holds only if each RAN call takes exactly one draw; an
// extra one would shift every later value.
TEST(EvalScalarOps, RanDrawsSinglePrecisionValuesFromRand) {
    std::srand(12345);
    std::vector<double> want;
    // The cast to float is part of the expected result: without it the value would keep more
    // digits than RAN returns.
    for (int i = 0; i < 50; ++i) want.push_back(static_cast<float>(std::rand() * 0x1p-31));
    std::srand(12345);
    for (int i = 0; i < 50; ++i) {
        const double got = fn_ok(FN_RAN, {i * 1000.0 - 7.0});  // the argument does not matter
        EXPECT_EQ(got, want[static_cast<std::size_t>(i)]);
        EXPECT_GE(got, 0.0);
        // The upper bound is inclusive because of the float rounding: with a RAND_MAX of
        // 2147483647 the largest draw is just below 1 as a double but becomes 1.0 as a float.
        EXPECT_LE(got, 1.0);
    }
}

TEST(EvalScalarOps, UserFunctions) {
    struct Case { int ifunc; std::initializer_list<double> args; double want; };
    // Arguments beyond those a function uses are accepted and ignored: the fourth one, 100, does
    // not change USER3's sum of 6, while USER4 adds all four to 10.
    const Case cases[] = {
        {FN_USER7, {3.9, 2}, 6}, {FN_USER7, {-1, 2}, 0}, {FN_USER1, {4.5, 9}, 4.5},
        {FN_USER3, {1, 2, 3, 100}, 6}, {FN_USER4, {1, 2, 3, 4}, 10},
        {FN_USER5, {1}, 5}, {FN_USER6, {1}, 6}, {FN_USER8, {1}, 8}, {FN_USERN, {1, 2}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fn_ok(c.ifunc, c.args), c.want) << c.ifunc;
    // The last stack entry as the only argument: the hook sees zeros after it, never
    // entries beyond the stack.
    const double stack[] = {9.0, 9.0, 1.5};
    int ier = -1;
    EXPECT_EQ(calcfn(1, FN_USER2, 2, stack, ier), 1.5);
    EXPECT_EQ(ier, 0);
}

TEST(EvalScalarOps, FunctionsNotComputedHereSetTheErrorFlag) {
    // The list ends with numbers outside the table: 0, -3 and 217, one past the last function,
    // 216. They must set the flag in the same way as the whole-array functions.
    for (int ifunc : {FN_MAX, FN_MIN, FN_LOOP, FN_SUM, FN_WRAP, FN_FOLD, FN_SSUM, 0, -3, 217}) {
        testing::internal::CaptureStdout();
        int ier = 0;
        fn(ifunc, {1}, ier);
        EXPECT_EQ(ier, 1) << ifunc;
        // calcfn stays silent here, so reporting the failure is left to its caller.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << ifunc;
    }
}

TEST(EvalScalarOps, ClebsgAndWign3jAcceptThreeOrSixArguments) {
    struct Case { int ifunc; int narg; const char* message; };
    // The function table gives CLEBSG a range of 3 to 6 arguments, so a count of 4 or 5 passes
    // that range and has to be refused by calcfn itself.
    const Case cases[] = {
        {FN_CLEBSG, 5, "Wrong number of arguments for CLEBSG"},
        {FN_CLEBSG, 4, "Wrong number of arguments for CLEBSG"},
        {FN_WIGN3J, 5, "Wrong number of arguments for WIGN3J"},
    };
    // Three angular momenta come first, then their projections: 1/2 and 1/2 couple to 1, with
    // projections 1/2, -1/2 and 0. The coefficient is the square root of 1/2.
    const double stack[6] = {0.5, 0.5, 1, 0.5, -0.5, 0};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int ier = 0;
        calcfn(c.narg, c.ifunc, 0, stack, ier);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ier, 1) << c.ifunc << " " << c.narg;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // The count reaches the routine: six arguments couple the projections, three set them to 0.
    int ier = 1;
    EXPECT_NEAR(calcfn(6, FN_CLEBSG, 0, stack, ier), std::sqrt(0.5), 1e-7);
    EXPECT_EQ(ier, 0);
    // With three arguments the projections are 0, which a momentum of 1/2 cannot have, so the
    // answer is 0 and not an error.
    EXPECT_EQ(calcfn(3, FN_CLEBSG, 0, stack, ier), 0.0);
    EXPECT_EQ(ier, 0);
    // Whole momenta do allow zero projections; the 3j symbol for 2, 2, 2 is minus the square root
    // of 2/35.
    const double even[3] = {2, 2, 2};
    EXPECT_NEAR(calcfn(3, FN_WIGN3J, 0, even, ier), -0.2390457, 1e-7);
    EXPECT_EQ(ier, 0);
}

TEST(EvalScalarOps, LibraryRoutinesComputeThroughTheirBuiltIns) {
    EXPECT_NEAR(fn_ok(FN_AIRY, {0}), 0.355028054, 1e-9);
    // PLM's degree and order are truncated: PLM(2.9, 1.9, 0.5) is PLMN(2, 1, 0.5).
    EXPECT_NEAR(fn_ok(FN_PLM, {2.9, 1.9, 0.5}), std::sqrt(5.0 / 12.0) * 1.5 * std::sqrt(0.75), 1e-12);
    // With both parameters 0 the Jacobi polynomial is the Legendre polynomial, here of degree 2:
    // (3 * 0.25 - 1) / 2 = -0.125.
    EXPECT_NEAR(fn_ok(FN_JACOBI, {0, 0, 2, 0.5}), -0.125, 1e-15);
    EXPECT_NEAR(fn_ok(FN_WIGN9J, {1, 1, 0, 1, 1, 0, 0, 0, 0}), 1.0 / 3.0, 1e-7);
    EXPECT_EQ(fn_ok(FN_ELTIME, {0}), 0.0);
    // A routine that rejects its argument prints its own line and still answers.
    testing::internal::CaptureStdout();
    int ier = 1;
    // The flag goes from 1 to 0 even though the argument is rejected, so a caller can notice the
    // rejection only from the printed line.
    EXPECT_EQ(fn(FN_BESK0, {0}, ier), 0.0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(out, "   BESK0 -- X IS ZERO OR NEGATIVE\n");
}
