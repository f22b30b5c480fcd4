// The one conversion of a double to a whole number. Fortran's INT truncates toward zero and
// never traps; in C++ a NaN or an out-of-range value is undefined behaviour, so every such
// conversion in the program goes through these helpers.
#pragma once

#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// Truncates x toward zero into out and returns 0; returns 1 (out untouched) when x is NaN
// or its truncation lies outside the 32-bit range.
[[nodiscard]] inline int checked_int(double x, int& out) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return 1;  // also false for NaN
    out = static_cast<int>(x);
    return 0;
}

// The same for 64-bit whole numbers (sizes and byte counts).
[[nodiscard]] inline int checked_int64(double x, std::int64_t& out) {
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 1;
    out = static_cast<std::int64_t>(x);
    return 0;
}

// Truncates toward zero, saturating at +-INT_MAX; NaN gives 0. The low end is -INT_MAX, not
// INT_MIN, so that a saturated value can always be negated, taken as a magnitude or
// stepped down by one.
inline int saturated_int(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -2147483647.0) return -INT_MAX;
    if (x >= 2147483647.0) return INT_MAX;
    return static_cast<int>(x);
}

// Rounds to the nearest whole number, halves away from zero, saturating like
// saturated_int: the same as saturated_int(std::round(x)) without a library call or a
// branch on the fraction, which the pen output pays per coordinate of a million points.
inline int rounded_int(double x) {
    if (!(x > -2147483647.5 && x < 2147483647.5)) [[unlikely]]  // NaN and the ends
        return saturated_int(std::round(x));
    const int whole = static_cast<int>(x);
    const double rest = x - whole;  // exact: the fraction of a double is a double
    return whole + static_cast<int>(rest >= 0.5) - static_cast<int>(rest <= -0.5);
}

// Narrows a whole number into a narrower whole-number type (an index or a count into a
// record's field): 0 with out set, or 1 (out untouched) when the value does not fit, so
// that a value too big is a refusal and never wraps.
template <std::integral To, std::integral From>
[[nodiscard]] constexpr int checked_narrow(From value, To& out) noexcept {
    if (!std::in_range<To>(value)) return 1;
    out = static_cast<To>(value);
    return 0;
}

// The same narrowing, saturating at the ends of To's range: for a length or a count that
// is compared with a limit of its own afterwards, where the nearest value answers alike. A
// signed value below the range saturates to -max, as saturated_int does, so that it can be
// negated.
template <std::integral To, std::integral From>
constexpr To saturated_narrow(From value) noexcept {
    if constexpr (std::is_signed_v<To>) {
        if (std::cmp_less(value, -std::numeric_limits<To>::max())) return -std::numeric_limits<To>::max();
    }
    if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}
