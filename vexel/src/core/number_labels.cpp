// vexel_number: draws a real number as stroke characters at a world position, one
// character at a time with its own digit arithmetic (4-byte reals throughout, as the
// labels always were). The axis attributes are cached per contour plot because this runs
// once for every label. Called by the contour labelling routines.
#include "core/number_labels.h"

#include "core/attributes.h"
#include "core/stroke_text.h"
#include "core/plot_units.h"
#include "core/text_probe.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Filled by refill_cache and then only read, by xpl, ypl and vexel_number. The logarithms mean
// something only while the matching base, xlog or ylog, is above 1.
struct NumberCache {
    float yuwind = 0, ylwind = 0, xaxisa = 0, yaxisa = 0, xlaxis = 0, ylaxis = 0, xuaxis = 0, yuaxis = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    float xlog = 0, ylog = 0, alogx = 0, alogy = 0;
    float cosx = 1, sinx = 0, cosy = 0, siny = 1;
    float ax = 0, bx = 0, ay = 0, by = 0;
};
NumberCache cache;

// The cosine of 90 degrees comes out of 4-byte arithmetic as a few hundred-millionths; taken as 0,
// it keeps an upright axis from shifting labels sideways.
float snapped(float v) { return std::fabs(v) <= 1e-7f ? 0.0f : v; }

void refill_cache() {
    NumberCache& c = cache;
    c.yuwind = getnam("YUWIND");
    c.ylwind = getnam("YLWIND");
    c.xaxisa = getnam("XAXISA");
    c.yaxisa = getnam("YAXISA");
    c.xlaxis = getnam("XLAXIS");
    c.ylaxis = getnam("YLAXIS");
    c.xuaxis = getnam("XUAXIS");
    c.yuaxis = getnam("YUAXIS");
    c.xmin = getnam("XMIN");
    c.xmax = getnam("XMAX");
    c.ymin = getnam("YMIN");
    c.ymax = getnam("YMAX");
    c.xlog = std::fabs(getnam("XLOG"));
    c.ylog = std::fabs(getnam("YLOG"));
    // A base of 1 or less marks a linear axis: the old logarithm then stays, unread, because
    // vexel_number makes the same test.
    if (c.xlog > 1.0f) c.alogx = std::log(c.xlog);
    if (c.ylog > 1.0f) c.alogy = std::log(c.ylog);
    constexpr float dtor = 0.017453292f;
    c.cosx = snapped(std::cos(c.xaxisa * dtor));
    c.sinx = snapped(std::sin(c.xaxisa * dtor));
    c.cosy = snapped(std::cos(c.yaxisa * dtor));
    c.siny = snapped(std::sin(c.yaxisa * dtor));
    // ax * x + bx is the distance along the axis from its lower end. With an axis from 50 to 150
    // for values 10 to 20, ax is 10, bx is -100, and 15 lies 50 along. An empty range divides by
    // zero here, which vexel_number checks before drawing.
    c.ax = (c.xuaxis - c.xlaxis) / (c.xmax - c.xmin);
    c.bx = -c.ax * c.xmin;
    c.ay = (c.yuaxis - c.ylaxis) / (c.ymax - c.ymin);
    c.by = -c.ay * c.ymin;
}

// Both axis distances are projected, so slanted axes work; at 0 and 90 degrees the y term
// vanishes.
float xpl(float x, float y) {
    const NumberCache& c = cache;
    return (c.ax * x + c.bx) * c.cosx + c.xlaxis + (c.ay * y + c.by) * c.cosy;
}
float ypl(float x, float y) {
    const NumberCache& c = cache;
    return (c.ax * x + c.bx) * c.sinx + c.ylaxis + (c.ay * y + c.by) * c.siny;
}

// Draws characters one call each, moving along the writing direction; stops for good at
// the first failure of the text drawer.
struct CharPen {
    float x0, y0, dx, dy, size, angle;
    bool failed = false;

    // The position advances one step per call, not per character, so a longer string may only be
    // the last one drawn.
    void draw(std::string_view chars) {
        if (failed) return;
        note_text(x0, y0, size, angle, chars);
        if (psym(x0, y0, size, chars, angle, static_cast<int>(chars.size()))) {
            failed = true;
            transparent_mode(0);
            transparent_mode2(0);
            (void)recio::write_list_text(plot_output_unit.iouts, "*** Error return from PSYM in VEXEL_NUMBER");
            return;
        }
        x0 += dx;
        y0 += dy;
    }
    void digit(int k) {
        // Rounding in the 4-byte remainders can push k just outside 0..9; the clamp keeps the
        // character a digit.
        const char ch = static_cast<char>('0' + std::clamp(k, 0, 9));
        draw(std::string_view(&ch, 1));
    }
};

}  // namespace

void vexel_number(float x, float y, float height, float value, float angle, int ndec) {
    static constexpr char zero_point[] = "0.";
    // Attributes changed after this refill are not seen until the flag is set again.
    if (vexel_number_first.first) {
        vexel_number_first.first = false;
        refill_cache();
    }
    const NumberCache& c = cache;
    if (!std::isfinite(value) || !std::isfinite(x) || !std::isfinite(y)) return;
    if (!std::isfinite(c.ax) || !std::isfinite(c.ay) || c.xmax == c.xmin || c.ymax == c.ymin) return;

    // The axis limits are compared with the logarithm. A value of 0 or less becomes 1e-36, or -36
    // in base 10, which the range test drops on ordinary axes.
    if (c.xlog > 1.0f) x = std::log(x <= 0.0f ? 1e-36f : x) / c.alogx;
    if (c.ylog > 1.0f) y = std::log(y <= 0.0f ? 1e-36f : y) / c.alogy;
    // The product is negative only outside the limits, whichever of them is larger; a point on the
    // border is kept.
    if ((c.xmax - x) * (x - c.xmin) < 0.0f || (c.ymax - y) * (y - c.ymin) < 0.0f) return;

    const float s = (c.yuwind - c.ylwind) * height / 100.0f;
    const float a = angle * 0.0174533f;
    CharPen pen{xpl(x, y), ypl(x, y) - s / 2.0f, s * 0.857143f * std::cos(a), s * 0.857143f * std::sin(a), s, angle};

    float v = std::fabs(value);
    if (v <= 0.0f) {
        pen.draw(std::string_view(zero_point, ndec >= 1 ? 2 : 1));
        return;
    }
    // Half a unit of the last place is added once, since the digits below are cut off: 2.718 with
    // 2 decimals becomes 2.723 and draws 2.72.
    v += ndec >= 1 ? 0.5f * std::pow(10.0f, static_cast<float>(-ndec)) : 0.5f;
    if (value < 0.0f) pen.draw("-");

    int j = 0;
    float am = 0.1f;
    // Counts the integer digits after rounding, so that a carry such as 9.7 to 10.2 gets its extra
    // digit. For 123.5, j ends at 3 and am at 100.
    for (float t = v; t - 1.0f >= 0.0f; t /= 10.0f) {
        ++j;
        am *= 10.0f;
    }
    if (j < 1) {
        pen.digit(0);
    } else {
        for (int i = 0; i < j; ++i) {
            const int k = saturated_int(v / am);
            pen.digit(k);
            v -= static_cast<float>(k) * am;
            am /= 10.0f;
        }
    }
    if (ndec < 0) return;
    pen.draw(".");
    // v now holds just the fraction: 0.723 yields 7, then 0.23 yields 2.
    for (int i = 0; i < ndec && !pen.failed; ++i) {
        const int k = saturated_int(v * 10.0f);
        pen.digit(k);
        v = v * 10.0f - static_cast<float>(k);
    }
}
