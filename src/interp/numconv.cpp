// Number and text conversion: shortest texts of integers and reals, and ch_real8, the
// table-driven reader that decides whether a field is a number. Used by the parser, the
// echo and history lines and every listing.
#include "interp/numconv.h"
#include "platform/number_spelling.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The scientific text of a real, laid out by column as the reals' shortest-text rules read
// it: column 1 the sign (blank when not negative), 2 the first digit, 3 the point, 4..m the
// further mantissa digits, then "E", the exponent sign and exp_digits digits.
struct Scientific {
    std::string s;      // 1-based columns: s[0] is a filler so that s[c] is column c
    int m = 0;          // last mantissa column
    int exponent = 0;   // value of the exponent field
};

Scientific scientific(double value, int fraction_digits, int exp_digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", fraction_digits, std::fabs(value));
    const std::string text(buf);
    const auto epos = text.find('E');
    Scientific sc;
    sc.exponent = std::atoi(text.c_str() + epos + 1);
    std::string exp_text = std::to_string(std::abs(sc.exponent));
    if (static_cast<int>(exp_text.size()) < exp_digits)
        exp_text.insert(0, static_cast<std::size_t>(exp_digits) - exp_text.size(), '0');
    sc.s = std::string("#") + (value < 0 ? '-' : ' ') + text.substr(0, epos) + 'E' +
           (sc.exponent < 0 ? '-' : '+') + exp_text;
    sc.m = 3 + fraction_digits;
    return sc;
}

// Columns a..b of the scientific text (empty when b < a).
std::string columns(const Scientific& sc, int a, int b) {
    if (b < a) return {};
    return sc.s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a + 1));
}

std::string non_finite_text(double value, bool plus) { return std::string(non_finite_spelling(value, plus)); }

// The limits that tell fixed from exponent form, per precision.
struct FormLimits {
    bool single;           // 4-byte real rules (integer part at most 6 characters)
    int negative_fixed;    // longest fixed form of a number below 1
};

std::string shortest_text(Scientific sc, bool plus, FormLimits limits) {
    int k = 1;
    if (sc.s[1] == ' ') {
        if (plus) sc.s[1] = '+';
        else k = 2;
    }
    const int e = sc.exponent;
    int l = sc.m;
    while (l > 3 && sc.s[static_cast<std::size_t>(l)] == '0') --l;
    const std::string exponent_field = sc.s.substr(static_cast<std::size_t>(sc.m) + 1);

    if (e == 0) {
        std::string r = columns(sc, k, l);
        if (!r.empty() && r.back() == '.') r.pop_back();
        return r;
    }
    if (e > 0) {
        const bool exponent_form = limits.single ? (k == 1 ? e + 2 : e + 1) > 6 : e > 8;
        if (exponent_form) return columns(sc, k, l) + exponent_field;
        std::string r = columns(sc, k, 2) + columns(sc, 4, 3 + e);
        if (3 + e < l) r += '.' + columns(sc, 4 + e, l);
        return r;
    }
    if (l - e - k + 1 <= limits.negative_fixed) {
        std::string r = k == 1 ? std::string(1, sc.s[1]) : std::string();
        r += "0.";
        r.append(static_cast<std::size_t>(-e - 1), '0');
        r += sc.s[2];
        r += columns(sc, 4, l);
        return r;
    }
    return columns(sc, k, l) + exponent_field;
}

void to_record(const std::string& text, FixedText<15>& sout, int& lens) {
    sout = text;
    lens = static_cast<int>(text.size() < 15 ? text.size() : 15);
}

}  // namespace

std::string integer_to_char(int value, bool plus) {
    std::string text = std::to_string(value);
    if (plus && value > 0) text.insert(0, 1, '+');
    return text;
}

std::string real4_to_char(float value, bool plus) {
    double v = static_cast<double>(value);
    if (!std::isfinite(v)) return non_finite_text(v, plus);
    if (v == 0) v = 0;  // a negative zero is shown as zero
    return shortest_text(scientific(v, 5, 2), plus, {true, 10});
}

std::string real8_to_char(double value, bool plus) {
    if (!std::isfinite(value)) return non_finite_text(value, plus);
    if (value == 0) value = 0;
    const double a = std::fabs(value);
    if (a >= 1e-99 && a < 1e100) {
        Scientific sc = scientific(value, 8, 2);
        // Rounding may carry the exponent out of two digits (9.999999999E+99).
        if (sc.exponent >= -99 && sc.exponent <= 99) return shortest_text(sc, plus, {false, 9});
    }
    return shortest_text(scientific(value, 7, 3), plus, {false, 9});
}

std::string real8_to_exact_char(double value) {
    if (!std::isfinite(value)) return non_finite_text(value, false);
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value).ptr;
    std::string out(text, end);
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out;
}

void integer_to_char(int value, bool plus, FixedText<15>& sout, int& lens) {
    to_record(integer_to_char(value, plus), sout, lens);
}

void real4_to_char(float value, bool plus, FixedText<15>& sout, int& lens) {
    to_record(real4_to_char(value, plus), sout, lens);
}

void real8_to_char(double value, bool plus, FixedText<15>& sout, int& lens) {
    to_record(real8_to_char(value, plus), sout, lens);
}

namespace {

// Character classes of the number reader.
enum NumClass { kEnd = 1, kOther, kBlank, kExpLetter, kDigit, kPoint, kSign, kComma };

int number_class(unsigned char c) {
    if (c == ' ' || c == '\t') return kBlank;
    if (c == 'D' || c == 'E' || c == 'd' || c == 'e') return kExpLetter;
    if (c >= '0' && c <= '9') return kDigit;
    if (c == '.') return kPoint;
    if (c == '+' || c == '-') return kSign;
    if (c == ',') return kComma;
    return kOther;
}

// Next state by (state 1..8, class 1..8): 0 not a number, -1 end, -2 end at a comma.
constexpr int kNumberNext[9][9] = {
    {},
    {0, -1, 0, 1, 0, 3, 4, 2, -2},
    {0, 0, 0, 0, 0, 3, 4, 0, 0},
    {0, -1, 0, -1, 5, 3, 6, 0, -2},
    {0, 0, 0, 0, 0, 6, 0, 0, 0},
    {0, 0, 0, 0, 0, 7, 0, 8, 0},
    {0, -1, 0, -1, 5, 6, 0, 0, -2},
    {0, -1, 0, -1, 0, 7, 0, 0, -2},
    {0, 0, 0, 0, 0, 7, 0, 0, 0},
};

}  // namespace

int ch_real8(std::string_view input, double& result) {
    result = 0;
    int state = 1;
    std::size_t pos = 0;
    std::size_t first = std::string_view::npos;  // where the number's own characters begin
    std::size_t last = 0;                         // one past its last character
    bool d_exponent = false;
    while (state > 0) {
        const int cls = pos < input.size() ? number_class(static_cast<unsigned char>(input[pos])) : kEnd;
        if (cls == kExpLetter && (input[pos] == 'D' || input[pos] == 'd')) d_exponent = true;
        if (state == 1 && (cls == kDigit || cls == kPoint || cls == kSign)) first = pos;
        state = kNumberNext[state][cls];
        if (state == 0) return 1;
        if (state < 0) last = pos;
        ++pos;
    }
    if (first == std::string_view::npos) return 0;  // blank, empty or a bare comma: the number 0
    // The table has checked the form; the value itself is converted with correct rounding so
    // that a typed 0.3 is the same number as the 0.3 of every other reader. from_chars takes
    // neither a leading "+" nor a "D" exponent, so those are mended in a copy on the stack.
    std::string_view number = input.substr(first, last - first);
    if (number.front() == '+') number.remove_prefix(1);
    char buffer[64];
    if (d_exponent && number.size() <= sizeof buffer) {
        for (std::size_t i = 0; i < number.size(); ++i)
            buffer[i] = number[i] == 'D' || number[i] == 'd' ? 'E' : number[i];
        number = std::string_view(buffer, number.size());
    }
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, result);
    if (ec == std::errc() && ptr == end) return 0;
    // Out of range (where strtod gives the infinity or the underflowed value that from_chars
    // leaves unset), or a mantissa too long for the buffer: the C library decides.
    std::string text(number);
    for (char& c : text)
        if (c == 'D' || c == 'd') c = 'E';
    // The C locale: a point is the decimal mark whatever the user's locale says.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    result = c_locale ? strtod_l(text.c_str(), nullptr, c_locale) : std::strtod(text.c_str(), nullptr);
    return 0;
}
