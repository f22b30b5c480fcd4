// Exact fixed-point sums: conversion from 8-byte reals, addition, comparison, the remainder
// by long division, and rounding to the nearest 8-byte or 4-byte real.
#include "core/exact_real.h"

#include <bit>
#include <cmath>

namespace {

// Bit 320 of the 512 stands for 1, so 1.0 is limb 5 with only its lowest bit set.
constexpr int fraction_bits = 320;
constexpr int value_bits = 510;  // magnitudes below 2^190, clear of the sign bit

}  // namespace

bool ExactReal::of(double v, ExactReal& out) {
    if (!std::isfinite(v)) return false;
    ExactReal r;
    if (v == 0.0) {
        out = r;
        return true;
    }
    int e = 0;
    const double f = std::frexp(std::abs(v), &e);  // |v| = f 2^e, 0.5 <= f < 1
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    e -= 53;
    // Dropping trailing zeros makes shift the place of the lowest set bit, so a value is refused
    // only for bits it really has. For 0.75, m becomes 3 and e becomes -2, giving shift 318: bits
    // 318 and 319.
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    const int shift = e + fraction_bits;
    if (shift < 0 || shift + std::bit_width(m) > value_bits) return false;
    r.limbs_[0] = m;
    r.shift_left(shift);
    if (v < 0.0) r.negate();
    out = r;
    return true;
}

ExactReal& ExactReal::operator+=(const ExactReal& b) {
    unsigned carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t s = limbs_[i] + b.limbs_[i];
        const unsigned c1 = s < limbs_[i] ? 1u : 0u;
        limbs_[i] = s + carry;
        // At most one of the two additions can wrap: a sum that wrapped is at most 2^64 - 2, so
        // the carry still fits.
        carry = c1 | (limbs_[i] < s ? 1u : 0u);
    }
    return *this;
}

ExactReal& ExactReal::operator-=(const ExactReal& b) {
    ExactReal n = b;
    n.negate();
    return *this += n;
}

int ExactReal::compare(const ExactReal& b) const {
    if (negative() != b.negative()) return negative() ? -1 : 1;
    // With equal signs, two's complement limbs order as unsigned numbers, for negative values too.
    for (std::size_t i = size; i-- > 0;) {
        if (limbs_[i] != b.limbs_[i]) return limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

void ExactReal::negate() {
    unsigned carry = 1;
    for (auto& limb : limbs_) {
        limb = ~limb + carry;
        carry = carry != 0 && limb == 0 ? 1u : 0u;
    }
}

void ExactReal::shift_left(int bits) {
    const auto whole = static_cast<std::size_t>(bits / 64);
    const int part = bits % 64;
    // Runs from the top down because each limb is built from lower ones not yet overwritten. The
    // test of part avoids a shift by 64, which is undefined.
    for (std::size_t i = size; i-- > 0;) {
        std::uint64_t v = i >= whole ? limbs_[i - whole] << part : 0;
        if (part != 0 && i >= whole + 1) v |= limbs_[i - whole - 1] >> (64 - part);
        limbs_[i] = v;
    }
}

// Brings a zero into the sign bit, so it halves only values that are not negative.
void ExactReal::shift_right_one() {
    for (std::size_t i = 0; i < size; ++i) {
        limbs_[i] >>= 1;
        if (i + 1 < size) limbs_[i] |= limbs_[i + 1] << 63;
    }
}

int ExactReal::top_bit() const {
    for (std::size_t i = size; i-- > 0;) {
        if (limbs_[i] != 0) return static_cast<int>(i) * 64 + std::bit_width(limbs_[i]) - 1;
    }
    return -1;
}

ExactReal ExactReal::remainder(ExactReal a, const ExactReal& p) {
    if (a.negative() || p.negative() || p.top_bit() < 0) return a;
    const int steps = a.top_bit() - p.top_bit();
    if (steps < 0) return a;
    ExactReal d = p;
    d.shift_left(steps);
    // Before each step a is less than 2d, so one subtraction is enough. With 7 and 2 units, d is 4
    // and then 2, leaving 3 and then 1.
    for (int k = 0; k <= steps; ++k) {
        if (d <= a) a -= d;
        d.shift_right_one();
    }
    return a;
}

double ExactReal::rounded(int precision) const {
    ExactReal m = *this;
    if (negative()) m.negate();
    const int top = m.top_bit();
    if (top < 0) return 0.0;
    // The 64 bits from the top one down, and whether any bit below them is set.
    const int low = top - 63;
    std::uint64_t window = 0;
    bool sticky = false;
    if (low < 0) {
        window = m.limbs_[0] << -low;
    } else {
        const auto limb = static_cast<std::size_t>(low / 64);
        const int shift = low % 64;
        window = m.limbs_[limb] >> shift;
        if (shift != 0 && limb + 1 < size) window |= m.limbs_[limb + 1] << (64 - shift);
        sticky = shift != 0 && (m.limbs_[limb] & ((std::uint64_t{1} << shift) - 1)) != 0;
        for (std::size_t i = 0; i < limb && !sticky; ++i) sticky = m.limbs_[i] != 0;
    }
    std::uint64_t keep = window >> (64 - precision);
    const std::uint64_t rest = window << precision;
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    // Ties go to the even neighbour: at 24 bits, 2^24 + 1 gives 2^24 and 2^24 + 3 gives 2^24 + 4.
    // A carry out of keep leaves a power of two, which the double still holds exactly.
    if (rest > half || (rest == half && (sticky || (keep & 1u) != 0))) ++keep;
    const double r = std::ldexp(static_cast<double>(keep), top - fraction_bits - (precision - 1));
    return negative() ? -r : r;
}

double ExactReal::to_double() const { return rounded(53); }

// Rounds straight to 24 bits, since going through to_double would round twice and could miss the
// nearest float.
float ExactReal::to_float() const { return static_cast<float>(rounded(24)); }
