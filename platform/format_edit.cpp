// Field editing for formatted and list-directed I/O. The decimal digits of a real come
// from the C library's correctly rounded conversions (the %e and %f forms), so a field
// shows exactly the digits that the classic formatted output shows for the same value.
#include "platform/format_edit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace recio::edit {

namespace {

constexpr int kMinimalExponent = -2;  // G0: as few exponent digits as the value needs

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string pad_left(std::string text, int w) {
    if (w <= 0 || static_cast<int>(text.size()) >= w) return text;
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// ax as printf's %.*e (scientific) or %.*f (fixed) writes it with that precision, into buf
// (big enough); the characters written. to_chars gives exactly printf's correctly rounded
// digits, several times faster.
std::size_t printed(std::string& buf, double ax, std::chars_format form, int precision) {
    const std::to_chars_result r = std::to_chars(buf.data(), buf.data() + buf.size(), ax, form, precision);
    return r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf.data()) : 0;
}

// value = 0.digits x 10^exp10, rounded to p significant digits (p >= 1); 0 has exp10 0.
struct Sci {
    std::string digits;
    int exp10 = 0;
};

Sci sci_digits(double ax, int p) {
    std::string buf(static_cast<std::size_t>(p) + 40, '\0');
    buf.resize(printed(buf, ax, std::chars_format::scientific, p - 1));
    Sci s;
    std::size_t i = 0;
    s.digits.push_back(buf[i++]);
    if (i < buf.size() && buf[i] == '.') {
        ++i;
        while (i < buf.size() && buf[i] != 'e') s.digits.push_back(buf[i++]);
    }
    const int x = i + 1 < buf.size() ? std::atoi(buf.c_str() + i + 1) : 0;
    s.exp10 = ax == 0 ? 0 : x + 1;
    return s;
}

// The digits of ax x 10^scale with d decimals: the integer part without leading zeros
// (empty for a value below one) and exactly d fraction digits.
void fixed_parts(double ax, int d, int scale, std::string& ip, std::string& fp) {
    std::string digits;
    long point = 0;  // count of digits before the decimal point
    const long shift = static_cast<long>(d) + scale;
    if (shift >= 0) {
        std::string buf(static_cast<std::size_t>(shift) + 340, '\0');
        buf.resize(printed(buf, ax, std::chars_format::fixed, static_cast<int>(shift)));
        const std::size_t dot = buf.find('.');
        const std::string whole = buf.substr(0, dot);
        digits = whole + (dot == std::string::npos ? std::string() : buf.substr(dot + 1));
        point = static_cast<long>(whole.size()) + scale;
    } else {
        // Rounding lands left of the units digit (a negative scale factor larger than d).
        const int exp10 = sci_digits(ax, 40).exp10;
        const long p = exp10 + shift;
        if (ax != 0 && p >= 1) {
            Sci s = sci_digits(ax, static_cast<int>(p));
            digits = s.digits;
            if (s.exp10 > exp10) digits.push_back('0');  // rounding carried into a new digit
        } else if (ax != 0 && p == 0) {
            digits = sci_digits(ax, 40).digits[0] >= '5' ? "1" : "0";
        } else {
            digits = "0";
        }
        point = static_cast<long>(digits.size()) - d;
    }
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    ip = digits.substr(0, static_cast<std::size_t>(point));
    fp = digits.substr(static_cast<std::size_t>(point));
    const std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
}

std::string sign_text(bool negative, bool plus) { return negative ? "-" : (plus ? "+" : ""); }

// Sign, integer part, point and fraction in w characters (w 0: minimal). The zero before
// the point of a value below one is shown only where it fits, or always with keep_zero.
std::string assemble_fixed(bool negative, bool plus, std::string ip, const std::string& fp, int w,
                           bool keep_zero) {
    if (ip.empty() && fp.empty()) ip = "0";
    const std::string sign = sign_text(negative, plus);
    std::string body = ip + "." + fp;
    if (w == 0) return sign + (ip.empty() && keep_zero ? "0" : "") + body;
    const int len = static_cast<int>(sign.size() + body.size());
    if (len > w) return stars(w);
    if (ip.empty() && len < w) body.insert(0, "0");
    return pad_left(sign + body, w);
}

std::string special_value(double x, int w, bool plus) {
    std::string text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::signbit(x)) {
        text = w == 0 ? "-Inf" : w >= 9 ? "-Infinity" : "-Inf";
    } else if (w == 0) {
        text = plus ? "+Inf" : "Inf";
    } else {
        text = (plus && w >= 9) ? "+Infinity" : w >= 8 ? "Infinity" : (plus && w >= 4) ? "+Inf" : "Inf";
    }
    if (w > 0 && static_cast<int>(text.size()) > w) return stars(w);
    return pad_left(text, w);
}

std::string zero_padded(long value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

// The exponent part: letter, sign and digits. e > 0 digits given; -1 the default form
// (two digits, or three without the letter); kMinimalExponent as few digits as needed.
bool exponent_text(int ex, char letter, int e, std::string& text) {
    const char sign = ex < 0 ? '-' : '+';
    const long magnitude = ex < 0 ? -static_cast<long>(ex) : ex;
    const int nd = static_cast<int>(std::to_string(magnitude).size());
    if (e == kMinimalExponent) {
        text = magnitude == 0 ? std::string() : std::string(1, letter) + sign + zero_padded(magnitude, 1);
    } else if (e > 0) {
        if (nd > e) return false;
        text = std::string(1, letter) + sign + zero_padded(magnitude, e);
    } else if (nd <= 2) {
        text = std::string(1, letter) + sign + zero_padded(magnitude, 2);
    } else if (nd == 3) {
        text = std::string(1, sign) + zero_padded(magnitude, 3);
    } else {
        return false;
    }
    return true;
}

bool scale_fits(int d, int k) { return -d < k && k < d + 2; }

const char* kScaleError = "Scale factor out of range in format specifier 'E' or 'D'";

// kPEw.d[Ee] and kPDw.d (letter 'E' or 'D'), or ESw.d[Ee] (es). With w 0 (G0) the zero
// before the point is dropped when the field would pass zero_limit characters.
std::string exponent_form(double x, char letter, bool es, int w, int d, int e, int k, bool plus,
                          int zero_limit = 0) {
    const bool negative = std::signbit(x);
    const double ax = std::fabs(x);
    const int p = es ? d + 1 : (k <= 0 ? d + k : d + 1);
    Sci s = ax == 0 ? Sci{std::string(static_cast<std::size_t>(p), '0'), 0} : sci_digits(ax, p);
    std::string ip;
    std::string fp;
    int ex = 0;
    if (es) {
        ip = s.digits.substr(0, 1);
        fp = s.digits.substr(1);
        ex = ax == 0 ? 0 : s.exp10 - 1;
    } else if (k <= 0) {
        fp = std::string(static_cast<std::size_t>(-k), '0') + s.digits;
        ex = ax == 0 ? 0 : s.exp10 - k;
    } else {
        ip = s.digits.substr(0, static_cast<std::size_t>(k));
        fp = s.digits.substr(static_cast<std::size_t>(k));
        ex = ax == 0 ? 0 : s.exp10 - k;
    }
    std::string exp_part;
    if (!exponent_text(ex, letter, e, exp_part)) return stars(w);
    const std::string sign = sign_text(negative, plus);
    std::string body = ip + "." + fp + exp_part;
    if (w == 0) {
        const bool zero = ip.empty() && static_cast<int>(sign.size() + body.size()) < zero_limit;
        return sign + (zero ? "0" : "") + body;
    }
    const int len = static_cast<int>(sign.size() + body.size());
    if (len > w) return stars(w);
    if (ip.empty() && len < w) body.insert(0, "0");
    return pad_left(sign + body, w);
}

std::string fixed_form(double x, int w, int d, int k, bool plus, bool keep_zero) {
    std::string ip;
    std::string fp;
    fixed_parts(std::fabs(x), d, k, ip, fp);
    return assemble_fixed(std::signbit(x), plus, ip, fp, w, keep_zero);
}

template <class T>
T power_of_ten(int n) {
    T r = 1;
    const int count = std::min(n < 0 ? -n : n, 400);  // beyond that every kind is infinite
    for (int i = 0; i < count; ++i) r *= 10;
    return n >= 0 ? r : T(1) / r;
}

// Whether Gw.d writes m (> 0) in fixed form, and with how many digits before the point:
// -1 for the exponent form, else 0 to d. The limits 0.1 - 0.5 x 10^(-d-1) and
// 10^s - 0.5 x 10^(s-d) are computed in the precision of the item, as the classic runtime
// does, so a 4-byte real equal to a limit once rounded to 4 bytes counts as reaching it.
template <class T>
int general_magnitude(T m, int d) {
    const T exp_d = power_of_ten<T>(d);
    const T r = 0.5;
    const T r_sc = 1 - r / exp_d;
    const volatile T lower = static_cast<T>(0.1 * r_sc);
    if (d == 0 || m < lower || r >= exp_d - m) return -1;
    int mid = 1;
    for (; mid <= d + 1; ++mid) {
        const volatile T limit = power_of_ten<T>(mid - 1) * r_sc;
        if (m < limit) break;
    }
    return mid - 1;
}

int magnitude_of(double ax, bool single, int d) {
    return single ? general_magnitude<float>(static_cast<float>(ax), d) : general_magnitude<double>(ax, d);
}

// Gw.d[Ee]: fixed form for values whose magnitude shows within d digits, else E form.
std::string general_form(double x, bool single, const RealSpec& spec) {
    const int w = spec.w;
    const int d = (w == 0 && spec.d < 0) ? (single ? 9 : 17) : spec.d;
    const int n = w == 0 ? 0 : (spec.e > 0 ? spec.e + 2 : 4);
    const double ax = std::fabs(x);
    int s = 1;  // digits before the point in the fixed form
    if (ax != 0) {
        s = magnitude_of(ax, single, d);
        if (s < 0 && w > 0) return exponent_form(x, 'E', false, w, d, spec.e, spec.scale, spec.plus);
        if (s < 0) {
            // G0 keeps the zero before the point only within the width of the list form of
            // its kind; without a d a positive scale factor costs the exponent form one digit.
            const int limit = single ? 16 : 25;
            const int digits = (spec.d < 0 && spec.scale > 0) ? d - 1 : d;
            return exponent_form(x, 'E', false, 0, digits, kMinimalExponent, spec.scale, spec.plus, limit);
        }
    }
    if (w > 0 && w - n <= 0) return stars(w);
    const int decimals = ax == 0 ? (d > 0 ? d - 1 : 0) : d - s;
    std::string field = fixed_form(x, w == 0 ? 0 : w - n, decimals, 0, spec.plus, w == 0);
    if (field[0] == '*') return stars(w);
    return field + std::string(static_cast<std::size_t>(n), ' ');
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The characters of a numeric input field as the blank mode sees them: leading blanks
// dropped, other blanks dropped (BN) or read as zeros (BZ).
std::string numeric_field(std::string_view field, bool blank_zero) {
    std::string t;
    std::size_t i = 0;
    while (i < field.size() && is_blank(field[i])) ++i;
    for (; i < field.size(); ++i) {
        if (is_blank(field[i])) {
            if (blank_zero) t.push_back('0');
        } else {
            t.push_back(field[i]);
        }
    }
    return t;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// Infinity and not-a-number in the spellings that output produces, after an optional
// sign; NaN may carry a parenthesised payload.
bool special_input(std::string_view t, double& value) {
    std::string_view body = t;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (equals_nocase(body, "INF") || equals_nocase(body, "INFINITY")) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (equals_nocase(body.substr(0, 3), "NAN") &&
        (body.size() == 3 || (body[3] == '(' && body.back() == ')'))) {
        value = std::nan("");
        return true;
    }
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class IntParse { Ok, Bad, Overflow };

// [sign] digits, nothing else, into a 4-byte integer.
IntParse parse_integer(std::string_view t, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i >= t.size()) return IntParse::Bad;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return IntParse::Bad;
        v = v * 10 + (t[i] - '0');
        if (v > 2147483648LL) return IntParse::Overflow;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return IntParse::Overflow;
    value = static_cast<int>(v);
    return IntParse::Ok;
}

// An exponent of this many digits' worth is refused rather than turned into an infinity.
constexpr long kMaxInputExponent = 10000;

std::string canonical_text(bool negative, const std::string& digits, long power) {
    return std::string(negative ? "-" : "") + (digits.empty() ? "0" : digits) + "e" + std::to_string(power);
}

// A list-directed real: [sign] digits [. digits] [exponent], a digit required in the
// mantissa and in an exponent, no blanks; into a decimal text strtod rounds once.
bool parse_list_real(std::string_view t, std::string& canonical) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string digits;
    long fraction_digits = 0;
    bool point = false;
    bool any_digit = false;
    for (; i < t.size(); ++i) {
        if (is_digit(t[i])) {
            any_digit = true;
            if (!(digits.empty() && t[i] == '0')) digits.push_back(t[i]);
            if (point) ++fraction_digits;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return false;
    long exponent = 0;
    if (i < t.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return false;
        bool exp_negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
        if (i >= t.size()) return false;
        for (; i < t.size(); ++i) {
            if (!is_digit(t[i])) return false;
            exponent = std::min(exponent * 10 + (t[i] - '0'), kMaxInputExponent * 10);
        }
        if (exp_negative) exponent = -exponent;
    }
    canonical = canonical_text(negative, digits, exponent - fraction_digits);
    return true;
}

enum class FieldScan { Zero, Value, Special, Bad };

// A real input field as the classic runtime scans it: leading blanks and a sign; blanks
// inside ignored (BN) or read as zeros (BZ); a point; an exponent begun by a letter or by
// a sign alone, whose digits may follow blanks but must not be missing (an exponent of
// 10000 or more is refused too). Without a point the last d digits are decimals; without
// an exponent the scale factor divides the value. Blanks, or a sign alone, are zero.
FieldScan scan_real_field(std::string_view f, int d, int scale, Blanks blanks, std::string& canonical,
                          double& special) {
    const bool blank_zero = blanks == Blanks::Zero;
    const std::size_t n = f.size();
    std::size_t i = 0;
    const auto skip_spaces = [&] {
        while (i < n && f[i] == ' ') ++i;
    };
    skip_spaces();
    if (i == n) return FieldScan::Zero;
    bool negative = false;
    if (f[i] == '+' || f[i] == '-') negative = f[i++] == '-';
    skip_spaces();
    if (i == n) return FieldScan::Zero;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
    if (first == 'I' || first == 'N') {
        std::string_view rest = f.substr(i);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (!special_input(rest, special)) return FieldScan::Bad;
        if (negative) special = -special;
        return FieldScan::Special;
    }
    std::string digits;
    long fraction_digits = 0;
    bool point = false;
    bool exponent_follows = false;
    for (; i < n && !exponent_follows; ++i) {
        char c = f[i];
        if (c == '.') {
            if (point) return FieldScan::Bad;
            point = true;
            continue;
        }
        if (c == ' ') {
            if (!blank_zero) continue;
            c = '0';
        }
        if (is_digit(c)) {
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (point) ++fraction_digits;
            continue;
        }
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == '+' || c == '-') {
            exponent_follows = true;
            --i;  // the sign belongs to the exponent
        } else if (u == 'E' || u == 'D' || u == 'Q') {
            exponent_follows = true;
        } else {
            return FieldScan::Bad;
        }
    }
    long exponent = -static_cast<long>(scale);
    if (exponent_follows) {
        skip_spaces();
        bool exp_negative = false;
        if (i < n && (f[i] == '+' || f[i] == '-')) exp_negative = f[i++] == '-';
        if (i == n) return FieldScan::Bad;
        exponent = 0;
        bool any_digit = false;
        for (; i < n; ++i) {
            char c = f[i];
            if (c == ' ') {
                if (!blank_zero) continue;
                c = '0';
            }
            if (!is_digit(c)) return FieldScan::Bad;
            any_digit = true;
            exponent = exponent * 10 + (c - '0');
            if (exponent >= kMaxInputExponent) return FieldScan::Bad;
        }
        if (!any_digit) return FieldScan::Bad;
        if (exp_negative) exponent = -exponent;
    }
    if (!point) fraction_digits = d;
    canonical = canonical_text(negative, digits, exponent - fraction_digits);
    return FieldScan::Value;
}

double convert(const std::string& canonical, bool single) {
    // Rounded once, to the kind of the target: overflow gives an infinity, underflow 0.
    if (single) return static_cast<double>(std::strtof(canonical.c_str(), nullptr));
    return std::strtod(canonical.c_str(), nullptr);
}

}  // namespace

int write_real(double x, bool single, const RealSpec& spec, std::string& out, std::string& error) {
    if (!std::isfinite(x)) {
        out += special_value(x, spec.w, spec.plus);
        return 0;
    }
    switch (spec.letter) {
    case 'F':
        out += fixed_form(x, spec.w, spec.d, spec.scale, spec.plus, false);
        return 0;
    case 'S':
        out += exponent_form(x, 'E', true, spec.w, spec.d, spec.e, 0, spec.plus);
        return 0;
    case 'E':
    case 'D':
        if (!scale_fits(spec.d, spec.scale)) {
            error = kScaleError;
            return 1;
        }
        out += exponent_form(x, spec.letter, false, spec.w, spec.d, spec.e, spec.scale, spec.plus);
        return 0;
    default: {
        const int d = (spec.w == 0 && spec.d < 0) ? (single ? 9 : 17) : spec.d;
        if (!scale_fits(d, spec.scale)) {
            error = kScaleError;
            return 1;
        }
        out += general_form(x, single, spec);
        return 0;
    }
    }
}

// Iw.0 and Zw.0 show a zero as blanks only (one blank for the minimal width), unsigned.
std::string blank_zero_field(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), ' '); }

std::string write_integer(std::int64_t value, int w, int m, bool plus) {
    if (m == 0 && value == 0) return blank_zero_field(w);
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (m > 0 && static_cast<int>(digits.size()) < m) {
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    }
    const std::string text = sign_text(negative, plus) + digits;
    if (w == 0) return text;
    if (static_cast<int>(text.size()) > w) return stars(w);
    return pad_left(text, w);
}

std::string write_hex(std::uint64_t bits, int nbytes, int w, int m) {
    if (nbytes < 8) bits &= (std::uint64_t{1} << (8 * nbytes)) - 1;
    if (m == 0 && bits == 0) return blank_zero_field(w);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(bits));
    std::string digits = buf;
    if (m > 0 && static_cast<int>(digits.size()) < m) {
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    }
    if (w == 0) return digits;
    if (static_cast<int>(digits.size()) > w) return stars(w);
    return pad_left(digits, w);
}

std::string write_logical(bool value, int w) {
    return pad_left(std::string(1, value ? 'T' : 'F'), w);
}

std::string write_text(std::string_view text, int w) {
    if (w < 0) return std::string(text);
    if (static_cast<std::size_t>(w) <= text.size()) return std::string(text.substr(0, static_cast<std::size_t>(w)));
    return pad_left(std::string(text), w);
}

std::string list_integer(std::int64_t value) { return write_integer(value, 11, -1, false); }

namespace {

std::string list_real_general(double x, bool single) {
    const int d = single ? 9 : 17;
    const int width = single ? 16 : 25;
    const int trailing = single ? 4 : 5;
    if (!std::isfinite(x)) return special_value(x, width, false);
    const double ax = std::fabs(x);
    const std::string sign = std::signbit(x) ? "-" : "";
    int s = 1;
    if (ax != 0) {
        s = magnitude_of(ax, single, d);
        if (s < 0) {
            const Sci sci = sci_digits(ax, d);
            const int ex = sci.exp10 - 1;
            const std::string exp_part = std::string("E") + (ex < 0 ? '-' : '+') + zero_padded(ex < 0 ? -ex : ex, single ? 2 : 3);
            return pad_left(sign + sci.digits.substr(0, 1) + "." + sci.digits.substr(1) + exp_part, width);
        }
    }
    std::string ip;
    std::string fp;
    fixed_parts(ax, ax == 0 ? d - 1 : d - s, 0, ip, fp);
    if (ip.empty()) ip = "0";
    return pad_left(sign + ip + "." + fp, width - trailing) + std::string(static_cast<std::size_t>(trailing), ' ');
}

// The list form of a finite, non-zero 8-byte real into the 25 characters at field (blanks
// already): the 17 significant digits of one correctly rounded conversion laid out as
// list_real_general lays them out. general_magnitude's limits for 17 digits in 8-byte
// precision are 0.1 and the powers of ten themselves (1 - 0.5e-17 rounds to 1), and below
// 10^s a value never rounds up to it in 17 digits, so the fixed form's digits are these too.
// false (field untouched) in the one case this does not cover.
bool list_real_digits(double x, char* field) {
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    const double ax = std::fabs(x);
    int s = -1;  // digits before the point in the fixed form; -1 for the exponent form
    if (!(ax < 0.1) && !(0.5 >= 1e17 - ax)) {
        s = 0;
        while (ax >= powers[s]) ++s;
    }
    char sci[32];  // d.dddddddddddddddde+xxx
    const std::to_chars_result out = std::to_chars(sci, sci + sizeof sci, ax, std::chars_format::scientific, 16);
    if (out.ec != std::errc() || out.ptr - sci < 22 || sci[18] != 'e') return false;
    int ex = 0;
    (void)std::from_chars(sci + (sci[19] == '+' ? 20 : 19), out.ptr, ex);
    char body[32];
    std::size_t n = 0;
    if (std::signbit(x)) body[n++] = '-';
    if (s < 0) {
        body[n++] = sci[0];
        body[n++] = '.';
        std::memcpy(body + n, sci + 2, 16);
        n += 16;
        body[n++] = 'E';
        body[n++] = ex < 0 ? '-' : '+';
        const int e = ex < 0 ? -ex : ex;
        body[n++] = static_cast<char>('0' + e / 100);
        body[n++] = static_cast<char>('0' + e / 10 % 10);
        body[n++] = static_cast<char>('0' + e % 10);
        std::memcpy(field + 25 - n, body, n);
        return true;
    }
    if (ex != s - 1) return false;
    char digits[17];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 16);
    if (s == 0) body[n++] = '0';
    std::memcpy(body + n, digits, static_cast<std::size_t>(s));
    n += static_cast<std::size_t>(s);
    body[n++] = '.';
    std::memcpy(body + n, digits + s, static_cast<std::size_t>(17 - s));
    n += static_cast<std::size_t>(17 - s);
    std::memcpy(field + 20 - n, body, n);
    return true;
}

}  // namespace

void append_list_real(std::string& out, double x, bool single) {
    if (!single && std::isfinite(x) && x != 0) {
        const std::size_t at = out.size();
        out.append(25, ' ');
        if (list_real_digits(x, out.data() + at)) return;
        out.resize(at);
    }
    out += list_real_general(x, single);
}

std::string list_real(double x, bool single) {
    std::string text;
    append_list_real(text, x, single);
    return text;
}

int read_integer(std::string_view field, Blanks blanks, int& value, std::string& error) {
    // Leading blanks, a sign, then digits with blanks ignored or read as zeros; a blank
    // field is zero, a sign without a digit is not a value.
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size()) {
        value = 0;
        return 0;
    }
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') negative = field[i++] == '-';
    std::int64_t v = 0;
    bool any_digit = false;
    for (; i < field.size(); ++i) {
        char c = field[i];
        if (c == ' ') {
            if (blanks != Blanks::Zero) continue;
            c = '0';
        }
        if (!is_digit(c)) {
            error = "Bad value during integer read";
            return 1;
        }
        any_digit = true;
        v = v * 10 + (c - '0');
        if (v > (negative ? 2147483648LL : 2147483647LL)) {
            error = "Value overflowed during integer read";
            return 1;
        }
    }
    if (!any_digit) {
        error = "Bad value during integer read";
        return 1;
    }
    value = static_cast<int>(negative ? -v : v);
    return 0;
}

int read_real(std::string_view field, int d, int scale, Blanks blanks, bool single, double& value,
              std::string& error) {
    std::string canonical;
    double special = 0;
    switch (scan_real_field(field, d, scale, blanks, canonical, special)) {
    case FieldScan::Zero:
        value = 0;
        return 0;
    case FieldScan::Special:
        value = special;
        return 0;
    case FieldScan::Value:
        value = convert(canonical, single);
        return 0;
    case FieldScan::Bad:
        break;
    }
    error = "Bad value during floating point read";
    return 1;
}

int read_hex(std::string_view field, Blanks blanks, int& value, std::string& error) {
    const std::string t = numeric_field(field, blanks == Blanks::Zero);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (!std::isxdigit(c)) {
            error = "Bad value during hexadecimal read";
            return 1;
        }
        v = v * 16 + static_cast<std::uint64_t>(is_digit(t[i]) ? c - '0' : std::toupper(c) - 'A' + 10);
        if (v > 0xFFFFFFFFULL) {
            error = "Value overflowed during hexadecimal read";
            return 1;
        }
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(negative ? (~v + 1) : v);
    value = static_cast<int>(bits);
    return 0;
}

int read_logical(std::string_view field, bool& value, std::string& error) {
    std::size_t i = 0;
    while (i < field.size() && is_blank(field[i])) ++i;
    if (i < field.size() && field[i] == '.') ++i;
    const char c = i < field.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(field[i]))) : ' ';
    if (c != 'T' && c != 'F') {
        error = "Bad value on logical read";
        return 1;
    }
    value = c == 'T';
    return 0;
}

namespace {

// The longest text the plain route takes: an exponent that the canonical route would cap
// (parse_list_real) needs tens of thousands of digits to give a finite value.
constexpr std::size_t kPlainMost = 64;

bool other_exponent_letter(char c) { return c == 'D' || c == 'd' || c == 'Q' || c == 'q'; }

template <class T>
std::size_t plain_prefix(std::string_view t, T& value) {
    const std::size_t first = !t.empty() && t[0] == '-' ? 1 : 0;
    if (first >= t.size() || !(is_digit(t[first]) || t[first] == '.')) return 0;
    T v{};
    const char* end = t.data() + std::min(t.size(), kPlainMost + 1);
    const std::from_chars_result r = std::from_chars(t.data(), end, v);
    const auto used = static_cast<std::size_t>(r.ptr - t.data());
    if (r.ec != std::errc() || used > kPlainMost) return 0;
    value = v;
    return used;
}

// The whole text as a plain real, a plus sign and a D or Q exponent allowed.
template <class T>
bool plain_real(std::string_view t, T& value) {
    if (t.empty() || t.size() > kPlainMost) return false;
    if (t[0] == '+') {
        t.remove_prefix(1);
        if (t.empty() || t[0] == '-') return false;
    }
    char copy[kPlainMost];
    if (std::any_of(t.begin(), t.end(), other_exponent_letter)) {
        std::replace_copy_if(t.begin(), t.end(), copy, other_exponent_letter, 'E');
        t = std::string_view(copy, t.size());
    }
    return plain_prefix(t, value) == t.size();
}

}  // namespace

std::size_t plain_real_prefix(std::string_view text, double& value) { return plain_prefix(text, value); }

int read_list_real(std::string_view text, bool single, double& value) {
    if (single) {
        float f = 0;
        if (plain_real(text, f)) {
            value = static_cast<double>(f);
            return 0;
        }
    } else if (plain_real(text, value)) {
        return 0;
    }
    if (special_input(text, value)) return 0;
    std::string canonical;
    if (!parse_list_real(text, canonical)) return 1;
    value = convert(canonical, single);
    return 0;
}

int read_list_integer(std::string_view text, int& value, bool& overflow) {
    const IntParse result = parse_integer(text, value);
    overflow = result == IntParse::Overflow;
    return result == IntParse::Ok ? 0 : 1;
}

}  // namespace recio::edit
