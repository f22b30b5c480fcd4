// Nice scales: scale1 rounds a data range to readable axis limits (after the SCALE1
// procedure of the Collected Algorithms of the ACM, no. 463), fnice chooses the width,
// decimals and power of ten of an axis's numbers, auto_scale resets that choice.
// The scaler works in 4-byte reals, as the axes that use the results are; fnice scales
// the ends of an axis far from zero in 8-byte reals, so that they keep their digits.
#include "core/nice_scales.h"

#include "core/attributes.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<float, 4> vint{1.0f, 2.0f, 5.0f, 10.0f};
constexpr std::array<float, 3> sor{1.414214f, 3.162278f, 7.071068f};
constexpr float del = 0.00002f;

bool finite(float v) { return std::isfinite(v); }

// Widens an empty range so that the rounding below has something to divide.
void widen_empty_range(float& xmin, float& xmax) {
    const float v = xmin;
    if (v == 0.0f) {
        xmin = -1.0f;
        xmax = 1.0f;
    } else if (v < 0.0f) {
        xmin = 2.0f * v;
        xmax = 0.0f;
    } else {
        xmin = 0.0f;
        xmax = 2.0f * v;
    }
}

// Whole part of a rounded end, its digit count and the width it needs.
struct EndWidth {
    int digits;
    int width;
};

template <typename Real>
EndWidth end_width(Real scaled, float incoming, int ndec) {
    const Real rounded = std::trunc(scaled + Real{0.5});
    // A 4-byte real has at most 39 whole digits; the cap keeps the sums below in range.
    const int s = rounded < Real{1} ? 1 : std::min(saturated_int(std::log10(rounded) + Real{1}), 39);
    int w;
    if (ndec > s)
        w = ndec + 1;
    else if (ndec > 0)
        w = s + 1;
    else
        w = s - ndec + 1;
    if (incoming < 0.0f) ++w;
    return {s, w};
}

template <typename Real>
bool whole_multiple_of_ten(Real v) {
    return std::fmod(std::trunc(v + Real{0.5}), Real{10}) == Real{0};
}

// The format of fnice with the ends scaled in Real: 8-byte reals for an axis far from zero,
// whose ends, scaled to whole units of the increment, have more digits than a 4-byte real
// holds.
template <typename Real>
void nice_format(float xmin, float xmax, float xinc, int& nwid, int& ndec, int& ipow) {
    Real ymin = std::fabs(static_cast<Real>(xmin));
    Real ymax = std::fabs(static_cast<Real>(xmax));
    Real yinc = std::fabs(static_cast<Real>(xinc));
    if (yinc == Real{0}) yinc = Real{1};
    const int w0 = nwid;
    const int d0 = ndec;
    ndec = 0;
    ipow = 0;

    while (yinc < Real{10}) {
        ymin *= Real{10};
        ymax *= Real{10};
        yinc *= Real{10};
        ++ndec;
    }
    do {
        while (yinc >= Real{100}) {
            ymin /= Real{10};
            ymax /= Real{10};
            yinc /= Real{10};
            --ndec;
        }
        yinc = std::trunc(yinc + Real{0.5});
    } while (yinc >= Real{100});

    if (std::fmod(yinc, Real{10}) == Real{0} && whole_multiple_of_ten(ymin) && whole_multiple_of_ten(ymax)) {
        ymin /= Real{10};
        ymax /= Real{10};
        yinc /= Real{10};
        --ndec;
    }

    EndWidth lower = end_width(ymin, xmin, ndec);
    EndWidth upper = end_width(ymax, xmax, ndec);
    nwid = std::max(lower.width, upper.width);
    if (d0 < 0 && ndec <= 0) --nwid;

    if (w0 < 0 && nwid > -static_cast<std::int64_t>(w0)) {
        if (xmin < 0.0f) ++lower.digits;
        if (xmax < 0.0f) ++upper.digits;
        const int t = std::max(lower.digits, upper.digits);
        if (nwid > t) {
            nwid = t;
            ipow = -ndec;
            ndec = -1;
            return;
        }
    }
    if (ndec <= 0) ndec = d0 < 0 ? -1 : 0;
}

}  // namespace

float power_of_ten(int n) {
    // Binary powering with the reciprocal taken last, so that 10**(-n) is 1/(10**n).
    std::int64_t m = n < 0 ? -static_cast<std::int64_t>(n) : n;
    float result = 1.0f;
    float base = 10.0f;
    while (m > 0) {
        if (m & 1) result *= base;
        m >>= 1;
        if (m > 0) base *= base;
    }
    return n < 0 ? 1.0f / result : result;
}

void scale1(float& xmin, float& xmax, int n, float& xminp, float& xmaxp, float& xinc) {
    if (!finite(xmin) || !finite(xmax)) return;
    if (!(xmax > xmin && n >= 1)) {
        if (n <= 0) {
            (void)recio::write_record(6, " *** SCALE1 *** Requested number of intervals <= 0.");
            return;
        }
        if (xmin > xmax) {
            (void)recio::write_record(6, " *** SCALE1 *** Minimum > maximum");
            return;
        }
        widen_empty_range(xmin, xmax);
    }
    const float a = (xmax - xmin) / static_cast<float>(n);
    int nal = saturated_int(std::log10(a));
    if (a < 1.0f) --nal;
    const float b = a / power_of_ten(nal);
    std::size_t i = 0;
    while (i < sor.size() && !(sor[i] > b)) ++i;
    xinc = vint[i] * power_of_ten(nal);

    // Whole multiples are kept as 4-byte reals: the quotient may exceed the 32-bit range.
    const float fm1 = xmin / xinc;
    float m1 = std::trunc(fm1);
    if (fm1 < 0.0f) m1 -= 1.0f;
    if (std::fabs(m1 + 1.0f - fm1) < del) m1 += 1.0f;
    xminp = m1 * xinc;

    const float fm2 = xmax / xinc;
    float m2 = std::trunc(fm2 + 1.0f);
    if (fm2 < -1.0f) m2 -= 1.0f;
    if (std::fabs(fm2 + 1.0f - m2) < del) m2 -= 1.0f;
    xmaxp = m2 * xinc;

    if (xminp > xmin) xminp = xmin;
    if (xmax > xmaxp) xmaxp = xmax;
}

bool far_from_zero(float lo, float hi) {
    const double range = std::abs(static_cast<double>(hi) - lo);
    return std::abs(static_cast<double>(lo)) > 1000.0 * range;
}

void fnice(float xmin, float xmax, float xinc, int& nwid, int& ndec, int& ipow) {
    // An infinite increment would never come below 100 again.
    if (!finite(xmin) || !finite(xmax) || !finite(xinc)) return;
    if (far_from_zero(xmin, xmax))
        nice_format<double>(xmin, xmax, xinc, nwid, ndec, ipow);
    else
        nice_format<float>(xmin, xmax, xinc, nwid, ndec, ipow);
}

void auto_scale(std::string_view axis) {
    const std::string_view head = axis.substr(0, 5);
    char prefix;
    if (head == "XAXIS")
        prefix = 'X';
    else if (head == "YAXIS")
        prefix = 'Y';
    else
        return;
    const std::string p(1, prefix);
    (void)setnam("N" + p + "DIG", 0.0f);
    (void)setnam("N" + p + "DEC", -1.0f);
    (void)setnam(p + "POW", 0.0f);
    (void)setnam(p + "PAUTO", 1.0f);
}
