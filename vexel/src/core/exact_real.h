// Exact sums of 4-byte and 8-byte reals (and of products of two 4-byte reals, which an
// 8-byte real holds exactly): fixed-point numbers in units of 2^-320 over 512 bits. The hatch
// lines and the dashes of a figure too far off the page for a rounded running sum to carry
// their phase to it take their places from these. Called by hatch and dline.
#pragma once

#include <array>
#include <cstdint>

class ExactReal {
public:
    ExactReal() = default;
    // The value v exactly; false (out unchanged) when v is not finite, reaches 2^190 or has
    // bits below 2^-320.
    [[nodiscard]] static bool of(double v, ExactReal& out);

    ExactReal& operator+=(const ExactReal& b);
    ExactReal& operator-=(const ExactReal& b);
    friend ExactReal operator+(ExactReal a, const ExactReal& b) { return a += b; }
    friend ExactReal operator-(ExactReal a, const ExactReal& b) { return a -= b; }
    [[nodiscard]] bool negative() const { return (limbs_[size - 1] >> 63) != 0; }
    [[nodiscard]] int compare(const ExactReal& b) const;
    friend bool operator==(const ExactReal& a, const ExactReal& b) = default;
    friend bool operator<(const ExactReal& a, const ExactReal& b) { return a.compare(b) < 0; }
    friend bool operator<=(const ExactReal& a, const ExactReal& b) { return a.compare(b) <= 0; }

    // The remainder of a (not negative) after taking whole multiples of p (positive): a - m p
    // with m the largest whole number that leaves it not negative.
    [[nodiscard]] static ExactReal remainder(ExactReal a, const ExactReal& p);

    // The nearest 8-byte and 4-byte reals.
    [[nodiscard]] double to_double() const;
    [[nodiscard]] float to_float() const;

private:
    static constexpr std::size_t size = 8;
    std::array<std::uint64_t, size> limbs_{};  // two's complement, least significant first

    void negate();
    void shift_left(int bits);
    void shift_right_one();
    [[nodiscard]] int top_bit() const;  // of a value not negative; -1 for zero
    // Rounded to `precision` significant bits, as the mantissa and power of two of the result.
    [[nodiscard]] double rounded(int precision) const;
};
