// Numbers as text (btd, dexp10, realch, convert_real_to_char) and text as numbers (chreal
// and its table-driven scanner). Called by the axes, the embedded text commands and the
// process-name utility.
#include "core/number_text.h"

#include "platform/int_conv.h"
#include "platform/number_spelling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// 10^k by binary powering (of 0.1 for negative k), as the scanner and dexp10 need it: the
// same steps give the same last bits every time.
double power_of_ten(int k) {
    double base = k >= 0 ? 10.0 : 0.1;
    long m = k >= 0 ? static_cast<long>(k) : -static_cast<long>(k);
    double result = 1.0;
    // Bits of m select the squares to multiply: for k = 5 the result takes 10 and then 10^4. A
    // large k runs to infinity, or to 0 when negative.
    while (m > 0) {
        if (m & 1) result *= base;
        base *= base;
        m >>= 1;
    }
    return result;
}

}  // namespace

// ---- btd ----------------------------------------------------------------------------------

int btd(std::int32_t numb, std::string& ch, int nch, int& nsig, char fill) {
    // The most negative integer has no positive counterpart in 32 bits, so 2147483647 stands in
    // for it and its last digit is corrected after the loop.
    const bool most_negative = numb == INT32_MIN;
    std::int32_t inumb = most_negative ? INT32_MAX : (numb < 0 ? -numb : numb);
    // Zero counts no digits, so with nch below 1 it gives an empty string, and with a wider field
    // nothing but fill.
    nsig = numb < 0 ? 1 : 0;
    for (std::int32_t t = inumb; t > 0; t /= 10) ++nsig;
    const int width = std::min(nch >= 1 ? nch : nsig, 12);
    ch.assign(static_cast<std::size_t>(width), fill);
    bool sign_placed = false;
    // Digits go in from the right and the sign takes the first place left of them: -42 in 5 blanks
    // gives three digits' worth of nsig and "  -42". A field too narrow loses its leading
    // characters, so 1234 in 2 places gives "34".
    for (int pos = width - 1; pos >= 0; --pos) {
        if (inumb > 0) {
            ch[static_cast<std::size_t>(pos)] = static_cast<char>('0' + inumb % 10);
            inumb /= 10;
        } else if (!sign_placed) {
            sign_placed = true;
            if (numb < 0) ch[static_cast<std::size_t>(pos)] = '-';
        }
    }
    // The magnitude of the most negative integer was taken one too small.
    if (most_negative && width > 0) ch[static_cast<std::size_t>(width - 1)] = '8';
    return nch > 12 ? 1 : 0;
}

// ---- dexp10 -------------------------------------------------------------------------------

double dexp10(double real, int ipow) {
    if (std::abs(ipow) <= 70) return real / power_of_ten(ipow);
    const int s = ipow >= 0 ? 1 : -1;
    // Dividing in steps keeps each power finite even where 10^|ipow| itself would overflow. For
    // ipow = -150 the divisors are 10^-70 twice, then 10^-10.
    int m = std::abs(ipow);
    while (m > 70) {
        real /= power_of_ten(70 * s);
        m -= 70;
    }
    return real / power_of_ten(s * m);
}

// ---- realch -------------------------------------------------------------------------------

namespace {

void fill_stars(std::string& ch, int npos) { ch.assign(static_cast<std::size_t>(npos), '*'); }

// The leading-zero and sign rules once the digits stand in the field (1-based positions).
void finish_realch(std::string& ch, int npos, bool negative) {
    auto at = [&ch](int pos) -> char& { return ch[static_cast<std::size_t>(pos - 1)]; };
    int first = 1;
    // realch fills the whole field with digits, so "00042" arrives here and leaves as "   42".
    while (first <= npos && at(first) == '0') {
        at(first) = ' ';
        ++first;
    }
    // Only a field without a point can be all zeros; its last one is put back so that zero still
    // shows.
    if (first > npos) {
        at(npos) = '0';
        first = npos;
    }
    if (!negative) {
        // A zero returns before a bare point when there is room: "00.50" becomes " 0.50", while a
        // field that begins with the point stays as it is.
        if (at(first) == '.' && first >= 2) at(first - 1) = '0';
        return;
    }
    // The digits reach the first position, leaving no place for the minus sign, so the field
    // becomes stars rather than losing the sign.
    if (first == 1) {
        fill_stars(ch, npos);
        return;
    }
    // Two free places give "-0.50"; with a single one the zero is given up for "-.50".
    if (at(first) == '.' && first > 2) {
        at(first - 1) = '0';
        at(first - 2) = '-';
    } else {
        at(first - 1) = '-';
    }
}

}  // namespace

void realch(double real, int nreal, int& ipow, int npos, int ndec, std::string& ch) {
    if (npos <= 0) return;
    // Narrowing first makes the rounding below work on the 4-byte value and not on extra bits of
    // the argument.
    const double v = std::abs(nreal) == 1 ? static_cast<double>(static_cast<float>(real)) : real;
    if (!std::isfinite(v)) {
        fill_stars(ch, npos);
        return;
    }
    // ndec1 counts the point too, with -1 for none, while ndec2 is the plain number of decimals.
    // For 8 positions, 2 decimals leave 5 integer places and no point leaves all 8; a minus sign
    // takes one of them.
    const int ndec1 = std::max(ndec, -1);
    const int ndec2 = std::max(ndec, 0);
    int nint = npos - ndec1 - 1;
    if (v < 0) --nint;
    if (nint < 0 || ndec2 + nint <= 0) {
        fill_stars(ch, npos);
        return;
    }
    const double powdec = power_of_ten(ndec2);
    double a = std::abs(v);
    if (nreal < 0) {
        ipow = 0;
        if (a != 0.0) {
            // Picks the power that makes the integer part fill nint places. The 100 keeps the sum
            // positive down to 1e-100, so that cutting it off rounds downwards: 12345 with nint =
            // 3 gives 104 - 3 - 99 = 2, hence 123.45.
            ipow = saturated_int(std::log10(a) + 100.0) - nint - 99;
            a = dexp10(a, ipow);
            // Rounding may still carry into one digit too many: 999.7 in 3 places would print as
            // 1000, so it becomes 99.97 with ipow one higher.
            if (powdec * a + 0.5 >= power_of_ten(nint) * powdec) {
                ++ipow;
                a /= 10.0;
            }
        }
    } else {
        a = dexp10(a, ipow);
    }
    // r counts units of the last decimal, rounded half up. For 12.34 with 1 decimal it is 123.9,
    // and the loop writes 3, the point, 2, 1 and then zeros from right to left.
    double r = powdec * a + 0.5;
    ch.assign(static_cast<std::size_t>(npos), ' ');
    for (int i = 1; i <= npos; ++i) {
        char& c = ch[static_cast<std::size_t>(npos - i)];
        if (i == ndec2 + 1 && ndec1 >= 0) {
            c = '.';
            continue;
        }
        int k = saturated_int(std::fmod(r, 10.0)) + 1;
        if (k < 1 || k > 10) k = 1;
        c = static_cast<char>('0' + k - 1);
        r /= 10.0;
    }
    // Something is left after the last position, so the number is too long for the field.
    if (r >= 1.0) {
        fill_stars(ch, npos);
        return;
    }
    finish_realch(ch, npos, v < 0);
}

// ---- convert_real_to_char -------------------------------------------------------------------

namespace {

// The value in the 1PE(7+d).d edit: sign or blank, one digit, ".", d digits, "E", the
// exponent's sign and two digits, 7 + d characters.
std::string edit_1pe(float real, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d, static_cast<double>(real));
    const std::string text(buf);
    const std::size_t epos = text.find('e');
    const bool negative = text[0] == '-';
    std::string mantissa = text.substr(negative ? 1 : 0, epos - (negative ? 1 : 0));
    // With d = 0 the C format writes no point at all; removing and reinserting it gives one layout
    // for every d. For 1500 and d = 2 the result is " 1.50E+03".
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::atoi(text.c_str() + epos + 1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent) % 100);
    std::string s;
    s += negative ? '-' : ' ';
    s += mantissa[0];
    s += '.';
    s += mantissa.substr(1);
    s += 'E';
    s += exp_text;
    return s;
}

}  // namespace

void convert_real_to_char(float real, int maxlen, bool plus, std::string& sout, int& lens) {
    if (!std::isfinite(real)) {
        sout = non_finite_spelling(real);
        lens = static_cast<int>(sout.size());
        return;
    }
    const int maxl = std::clamp(maxlen, 7, 15);
    // Sign, first digit, point and the four exponent characters take 7 places; the rest are
    // decimals.
    const int d = maxl - 7;
    std::string s = edit_1pe(real, d);
    // Fixed positions from here on: 1 sign, 2 first digit, 3 point, 4 to d + 3 decimals, d + 4 the
    // letter E, d + 5 to d + 7 the exponent.
    s.resize(15, ' ');
    // 1-based view of s, as the edit rules count positions.
    auto at = [&s](int pos) { return s[static_cast<std::size_t>(pos - 1)]; };
    auto part = [&s](int from, int to) {
        return to < from ? std::string() : s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    };
    int istart = 1;
    if (at(1) == ' ') {
        if (plus) {
            s[0] = '+';
        } else {
            istart = 2;
        }
    }
    // The exponent is read back from the edited text, so it already includes a carry from
    // rounding, as when 9.99 becomes 1.0E+01.
    float exponent = 0.0f;
    (void)chreal(part(d + 5, d + 7), exponent);
    const int p = saturated_int(exponent);
    // l becomes the last mantissa position worth keeping; it stops at the point, so the first
    // digit is never stripped.
    int l = d + 3;
    while (l > 3 && at(l) == '0') --l;
    const int sign_room = istart == 1 ? 1 : 0;
    const std::string exponent_form = part(istart, l) + part(d + 4, d + 7);
    std::string text;
    if (p == 0) {
        text = part(istart, l);
        if (!text.empty() && text.back() == '.') text.pop_back();
    } else if (p < 0) {
        // The left side is the length of the plain form: for 0.0015, l = 4, p = -3 and istart = 2
        // give 6 characters, made of "0.", two zeros and the digits 1 and 5.
        if (maxl < l - p - istart + 1) {
            text = exponent_form;
        } else {
            text = istart == 1 ? std::string(1, at(1)) + "0." : std::string("0.");
            text += std::string(static_cast<std::size_t>(-p - 1), '0');
            text += at(2);
            text += part(4, l);
        }
    } else {
        // Compares the room for the sign and the p + 1 integer digits; a longer number goes out
        // with its exponent.
        if (maxl < sign_room + p + 1) {
            text = exponent_form;
        } else {
            // Digits without their point, padded with zeros up to the units: 1500 is "15" plus two
            // zeros. For 12.5 no zeros are needed, and q = 2 puts the point back inside "125".
            text = part(istart, 2) + part(4, l);
            if (p - l + 3 > 0) text += std::string(static_cast<std::size_t>(p - l + 3), '0');
            const int q = sign_room + p + 1;
            if (q < static_cast<int>(text.size())) text.insert(static_cast<std::size_t>(q), ".");
        }
    }
    sout = text.substr(0, 15);
    lens = static_cast<int>(sout.size());
}

// ---- chreal --------------------------------------------------------------------------------

namespace {

// Rows in order: 1 start, 2 after the sign, 3 integer digits, 4 leading point, 5 after the
// exponent letter, 6 fraction, 7 exponent digits, 8 after the exponent sign. Blanks alone end in
// row 1 and so read as 0 with success.
constexpr int chreal_states = 8;

// Next state by state (rows) and class (columns: end, other, blank, letter, digit, point,
// sign, separator); 0 error, -1 number ended before this character, -2 ended with it.
constexpr std::int16_t chreal_chip[chreal_states * 8] = {
    -1, 0, 1,  0, 3, 4, 2, -2,  //
    0,  0, 0,  0, 3, 4, 0, 0,   //
    -1, 0, -1, 5, 3, 6, 0, -2,  //
    0,  0, 0,  0, 6, 0, 0, 0,   //
    0,  0, 0,  0, 7, 0, 8, 0,   //
    -1, 0, -1, 5, 6, 0, 0, -2,  //
    -1, 0, -1, 0, 7, 0, 0, -2,  //
    0,  0, 0,  0, 7, 0, 0, 0,   //
};

// Odd entries name an action (a + 1) / 2: 1 integer digit, 2 sign, 3 fraction digit,
// 4 exponent digit, 5 exponent sign.
constexpr std::int16_t chreal_action[chreal_states * 8] = {
    0, 0, 0, 0, 1, 0, 3, 0,  //
    0, 0, 0, 0, 1, 0, 0, 0,  //
    0, 0, 0, 0, 1, 0, 0, 0,  //
    0, 0, 0, 0, 5, 0, 0, 0,  //
    0, 0, 0, 0, 7, 0, 9, 0,  //
    0, 0, 0, 0, 5, 0, 0, 0,  //
    0, 0, 0, 0, 7, 0, 0, 0,  //
    0, 0, 0, 0, 7, 0, 0, 0,  //
};

// An exponent this large already gives infinity or zero; capping it keeps the accumulator
// from overflowing on a long run of exponent digits.
constexpr int exponent_cap = 100000;

const ChrealClassTable& class_table() {
    // Built on the first call and shared by later ones; it must stay constant.
    static const ChrealClassTable table = [] {
        ChrealClassTable t{};
        chreal_table(t);
        return t;
    }();
    return table;
}

// The nearest 4-byte real; beyond its range the value saturates to infinity.
float to_real4(double value) {
    // The test comes before the conversion because casting a double beyond the 4-byte range is
    // undefined in C++.
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The end position is dropped, so callers are not told about text after the number: "12,5" reads
// as 12.
int scan_number(std::string_view ch, double& result) {
    int ilast = 0;
    int istate = 0;
    return chreal_scan(ch, 1, ilast, istate, class_table(), chreal_chip, chreal_action, chreal_states, result);
}

}  // namespace

void chreal_table(ChrealClassTable& ctable) {
    // Everything starts as class 2, which the scanner's table rejects in every state; the lines
    // below carve out the accepted characters. Both D and E introduce an exponent.
    ctable.fill(2);
    ctable[' '] = 3;
    for (char c : {'D', 'E', 'd', 'e'}) ctable[static_cast<std::size_t>(c)] = 4;
    for (char c = '0'; c <= '9'; ++c) ctable[static_cast<std::size_t>(c)] = 5;
    ctable['.'] = 6;
    ctable['+'] = 7;
    ctable['-'] = 7;
    ctable['\t'] = 8;
    ctable[','] = 8;
}

int chreal_scan(std::string_view input, int ifirst, int& ilast, int& istate, const ChrealClassTable& ctable,
                const std::int16_t* stable, const std::int16_t* action, int nstate, double& result) {
    double value = 0.0;
    double div = 1.0;
    int exp = 0;
    int sign = 1;
    int expsgn = 1;
    bool exprd = false;
    result = 0.0;
    // The loop steps ilast before reading, so it starts one short of ifirst.
    ilast = ifirst - 1;
    int state = 1;
    const int ninput = static_cast<int>(input.size());
    while (state > 0 && state <= nstate) {
        ++ilast;
        // Past the end the class is 1, for which no row of chreal_chip names a further state, so
        // the loop stops at most one position beyond the text.
        int cls = 1;
        char c = ' ';
        if (ilast <= ninput) {
            c = input[static_cast<std::size_t>(ilast - 1)];
            const auto code = static_cast<unsigned char>(c);
            cls = code < 128 ? ctable[code] : 2;
        }
        const std::size_t cell = static_cast<std::size_t>((state - 1) * 8 + (cls - 1));
        const int a = action[cell];
        const int d = c - '0';
        // The action belongs to the state before the character; the state may only be advanced
        // after it has run.
        if (a % 2 == 1) {
            switch ((a + 1) / 2) {
            case 1: value = value * 10.0 + d; break;
            case 2: if (c == '-') sign = -1; break;
            // div is the weight of the current place: for 2.5 it drops to 0.1 and adds 0.5 to the
            // 2.
            case 3: div *= 0.1; value += d * div; break;
            case 4: exp = std::min(exp * 10 + d, exponent_cap); exprd = true; break;
            case 5: if (c == '-') expsgn = -1; exprd = true; break;
            default: break;
            }
        }
        state = stable[cell];
    }
    if (state == 0) {
        istate = 0;
        result = 0.0;
        return 1;
    }
    // A blank or the end of text is handed back, whereas after -2 the separator counts as consumed
    // and a following scan can start at ilast + 1.
    if (state == -1) --ilast;
    // The signs are applied last, because the digits are gathered as magnitudes: -2.5E3 is -2.5
    // times 10^3.
    result = exprd ? (sign * value) * power_of_ten(expsgn * exp) : sign * value;
    istate = state;
    return 0;
}

int chreal(std::string_view ch, float& real) {
    double value = 0.0;
    if (scan_number(ch, value) != 0) return 1;
    // Digits are gathered in 8-byte reals and narrowed once here, after the scan has succeeded.
    real = to_real4(value);
    return 0;
}

int chreal(std::string_view ch, double& real) {
    double value = 0.0;
    if (scan_number(ch, value) != 0) return 1;
    real = value;
    return 0;
}
