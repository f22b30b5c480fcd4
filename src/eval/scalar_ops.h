// The scalar semantics of the expression language: the scalar operators (numbers 1 to 28 of
// the operator table) and the built-in functions of result kind 0. The numeric evaluator
// calls these once per element, with the operands on its value stack.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Operator roles.
inline constexpr int OPROLE_PREFIX = 1;
inline constexpr int OPROLE_BINARY = 2;

// Value of scalar operator ioper (1..28) on the stack entries from index k (0-based): the
// left or only operand at k, the right one at k + 1. Any role other than OPROLE_BINARY is a
// prefix use; it matters only for plus and minus. Logical results are 1.0 and 0.0. Never
// fails (an unknown operator gives NaN).
double calcop(int ioper, int role, int k, std::span<const double> stack);

// Value of built-in function ifunc on the narg stack entries from index k (0-based). ier is
// set to 0; to 1 when the function cannot be computed here (a whole-array function, a wrong
// argument count for CLEBSG or WIGN3J); to 2 when the interrupt key stopped a function
// whose recurrence runs over a degree (PLM, LEGENDRE, ...); or to 3 when a degree or count
// argument is refused by count_fits (refused_count_message names it). The value is then
// meaningless and the caller fails the evaluation, after 2 as interrupted.
double calcfn(int narg, int ifunc, int k, std::span<const double> stack, int& ier);

// The next value of the program's one random generator (the C library's rand(), shared by
// the whole process), in [0, 1] at single precision; and the next n values, in order.
double random_fraction();
void random_fractions(double* to, std::int64_t n);

// The one rule for a degree, order or count argument of a built-in function: its value
// truncated toward zero into n, 0; or 1 when it is not finite or does not fit a 4-byte
// integer.
[[nodiscard]] int count_fits(double x, int& n);
// The message of a refusal: "<function> argument <position> must be finite and fit a 4-byte
// integer: <value>"; refused_count_message gives it for calcfn's last refusal on this thread.
std::string count_refusal(std::string_view function, int position, double value);
std::string refused_count_message(std::string_view function);

// The power operator's two ways. An exponent b within 1e-14 of a whole number n of 32 bits is
// taken by repeated squaring (so 2**3 is exactly 8 and 0**0 is 1): whole_exponent gives n and
// true; anything else goes to pow(). The element interpreter runs a block with one whole
// exponent through whole_power directly.
bool whole_exponent(double b, int& n);
inline double whole_power(double a, int n) {
    double base = a;
    std::int64_t bits = n;
    if (bits < 0) {
        base = 1.0 / a;
        bits = -bits;
    }
    double result = 1.0;
    while (bits != 0) {
        if (bits & 1) result *= base;
        bits >>= 1;
        if (bits != 0) base *= base;
    }
    return result;
}

// EXP: below -87 the value is 0.
inline double exp_function(double x) { return x < -87.0 ? 0.0 : std::exp(x); }
