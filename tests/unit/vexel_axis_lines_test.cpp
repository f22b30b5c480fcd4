// Linear and logarithmic axis lines: tic layout and values, virtual limits, unnumbered end
// tics, modulus and leading zeros, grid selections, number placement by labxy, decades,
// intermediate mantissas and power or decimal labels.
#include "core/axis_lines.h"

#include "core/nice_scales.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "vexel_axes_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using axes_test::near;
using axes_test::Pen;
using axes_test::Recording;

namespace {

// A horizontal axis from (1, 2), ten units long, tics standing up (long 0.5, short 0.25),
// numbers 1 unit below, upright, 0.3 high, whole numbers in 5 positions.
AxlineArgs horizontal_axis() {
    AxlineArgs a;
    a.x0 = 1;
    a.y0 = 2;
    a.slen = 10;
    a.theta = 0;
    a.vlo = a.vmin = 0;
    a.vhi = a.vmax = 10;
    a.lo = 0;
    a.hi = 10;
    a.nlinc = 5;
    a.nsinc = 2;
    a.marks.tic_long = 0.5f;
    a.marks.tic_short = 0.25f;
    a.marks.tic_angle = 90;
    a.marks.tic_type = 1;
    a.marks.ticlab = 1;
    a.marks.ticlab_angle = -90;
    a.marks.number_angle = 0;
    a.marks.height = 0.3f;
    a.marks.number_type = 2;
    a.npos = 5;
    a.ndec = -1;
    return a;
}

// The tic tops drawn: x of every draw ending tic_len above the axis at y0.
std::vector<float> tics_of_length(const std::vector<Pen>& pens, float y0, float tic_len) {
    std::vector<float> xs;
    for (const Pen& p : pens)
        if (p.ipen == 2 && near(p.y, y0 + tic_len)) xs.push_back(p.x);
    return xs;
}

struct Drawn {
    std::vector<Pen> pens;
    std::vector<TextCall> texts;
    std::vector<std::string> strings;
    int width = 0;
    int ipow = 0;
    AxisGrid grid;
    std::array<float, 20> gx{}, gy{};
};

Drawn run_axline(const AxlineArgs& a, int capacity = 0) {
    Recording rec;
    Drawn d;
    d.grid = AxisGrid{d.gx, d.gy, 0, capacity};
    EXPECT_EQ(axline(a, d.ipow, d.width, d.grid), 0);
    d.pens = rec.pens();
    d.texts = rec.texts;
    d.strings = rec.text_strings();
    return d;
}

}  // namespace

TEST(VexelAxisLines, LinearAxisDrawsEveryTicAndNumbersTheLongOnes) {
    const AxlineArgs a = horizontal_axis();
    const Drawn d = run_axline(a);
    ASSERT_GE(d.pens.size(), 2u);
    EXPECT_EQ(d.pens[0].ipen, 3);
    EXPECT_TRUE(near(d.pens[0].x, 1) && near(d.pens[0].y, 2));
    EXPECT_TRUE(near(d.pens[1].x, 11) && d.pens[1].ipen == 2);

    const std::vector<float> longs = tics_of_length(d.pens, 2, 0.5f);
    const std::vector<float> shorts = tics_of_length(d.pens, 2, 0.25f);
    ASSERT_EQ(longs.size(), 6u);
    EXPECT_EQ(shorts.size(), 5u);
    for (std::size_t i = 0; i < longs.size(); ++i) EXPECT_TRUE(near(longs[i], 1.0f + 2.0f * static_cast<float>(i)));
    EXPECT_EQ(longs.back(), 11.0f);  // the last tic exactly at vmax

    EXPECT_EQ(d.strings, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    EXPECT_EQ(d.width, 2);
    // Upright numbers hang centred under their tic with their top at the anchor.
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
        const TextCall& t = d.texts[i];
        const float len = psmlen(t.text, static_cast<int>(t.text.size()), 0.3f);
        EXPECT_TRUE(near(t.x, longs[i] - len / 2)) << t.text;
        EXPECT_TRUE(near(t.y, 2.0f - 1.0f - 0.3f)) << t.text;
        EXPECT_EQ(t.angle, 0.0f);
    }
    EXPECT_EQ(psym_hatching.nhatch[0], 0);
}

TEST(VexelAxisLines, VirtualLimitsKeepTicPlacesAndTheLine) {
    AxlineArgs a = horizontal_axis();
    a.vlo = 2;
    a.vhi = 7;
    a.slen = 20;  // 0..10 over twice the line
    a.dx = 4;     // starting 0.4 line lengths early
    a.nsinc = 1;
    const Drawn d = run_axline(a);
    EXPECT_TRUE(near(d.pens[1].x, 11));  // the line still runs hi - lo from the start
    const std::vector<float> longs = tics_of_length(d.pens, 2, 0.5f);
    EXPECT_EQ(longs.size(), 3u);
    EXPECT_TRUE(near(longs[0], 1) && near(longs[1], 5) && near(longs[2], 9));
    EXPECT_EQ(d.strings, (std::vector<std::string>{"2", "4", "6"}));
}

TEST(VexelAxisLines, NegativeRequestedCountLeavesTheEndsUnnumbered) {
    AxlineArgs a = horizontal_axis();
    a.requested_long = -5;
    const Drawn d = run_axline(a);
    EXPECT_EQ(tics_of_length(d.pens, 2, 0.5f).size(), 6u);
    EXPECT_EQ(d.strings, (std::vector<std::string>{"2", "4", "6", "8"}));
}

// Huge counts draw at most one tick per device pixel (here the floor of a thousand, the
// maps being the identity); a huge long count is numbered only at round steps, about ten.
TEST(VexelAxisLines, HugeTickCountsAreCappedAtTheAxisPixels) {
    AxlineArgs a = horizontal_axis();
    a.nlinc = 5;
    a.nsinc = 2147483647;
    const Drawn many = run_axline(a);
    EXPECT_EQ(many.strings.size(), 6u);
    EXPECT_GT(many.pens.size(), 2000u);  // a thousand ticks of two moves each
    EXPECT_LT(many.pens.size(), 2200u);
    a.nlinc = 2147483647;
    const Drawn numbered = run_axline(a);
    EXPECT_EQ(numbered.strings,
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(tics_of_length(numbered.pens, 2, 0.5f).size(), 1001u);
}

// The tics an axis lays out: ordinary counts as asked and all numbered; huge ones capped at
// the pixels of the axis as far as the page (30 by 30 here) shows it, and numbered at a
// round step.
TEST(VexelAxisLines, TicCountsBoundedByThePage) {
    const Recording page;
    struct Case {
        float slen;
        int nlinc, nsinc;
        std::int64_t nl, ns, label_step;
    };
    const Case cases[] = {
        {10, 5, 2, 5, 2, 1},           {10, 0, -3, 1, 1, 1},         {10, 200, 1, 200, 1, 1},
        {10, 201, 1, 201, 1, 50},      {10, 300, 1, 300, 1, 50},     {10, 2147483647, 1, 1000, 1, 100},
        {1e30f, 5, 2147483647, 5, 200, 1}, {-1e30f, 2147483647, 1, 1000, 1, 100},
    };
    for (const Case& c : cases) {
        const LinearTics t = linear_tics(c.slen, 0, c.nlinc, c.nsinc);
        EXPECT_EQ(t.nl, c.nl) << c.slen << " " << c.nlinc;
        EXPECT_EQ(t.ns, c.ns) << c.slen << " " << c.nsinc;
        EXPECT_EQ(t.label_step, c.label_step) << c.nlinc;
    }
    // An axis far longer than the page, asked for a tic every unit of it: the tics drawn are
    // those of the page's own pixels.
    AxlineArgs a = horizontal_axis();
    a.slen = a.hi = 1e30f;
    a.vhi = a.vmax = 1e30f;
    a.nsinc = 2147483647;
    a.npos = 0;
    EXPECT_LT(run_axline(a).pens.size(), 2200u);
}

TEST(VexelAxisLines, ModulusOffsetAndLeadingZeros) {
    AxlineArgs a = horizontal_axis();
    a.vmin = a.vlo = -20;
    a.vmax = a.vhi = 380;
    a.nlinc = 20;
    a.nsinc = 1;
    a.modulus = 360;
    Drawn d = run_axline(a);
    ASSERT_EQ(d.strings.size(), 21u);
    EXPECT_EQ(d.strings[0], "340");
    EXPECT_EQ(d.strings[19], "0");
    EXPECT_EQ(d.strings[20], "20");
    a.modulus = -360;
    d = run_axline(a);
    EXPECT_EQ(d.strings[0], "-20");
    EXPECT_EQ(d.strings[20], "20");
    a.modulus = 0;
    a.offset = 1000;
    d = run_axline(a);
    EXPECT_EQ(d.strings[1], "1000");

    // -.5 always becomes -0.5; .5 gets its zero only when asked.
    AxlineArgs b = horizontal_axis();
    b.vmin = b.vlo = -0.5f;
    b.vmax = b.vhi = 0.5f;
    b.nlinc = 1;
    b.nsinc = 1;
    b.npos = 3;
    b.ndec = 1;
    d = run_axline(b);
    EXPECT_EQ(d.strings, (std::vector<std::string>{"-0.5", "0.5"}));
    EXPECT_EQ(d.width, 4);
    b.npos = 2;
    b.vmin = b.vlo = 0;
    d = run_axline(b);
    EXPECT_EQ(d.strings, (std::vector<std::string>{".0", ".5"}));
    b.leading_zero = 1;
    d = run_axline(b);
    EXPECT_EQ(d.strings, (std::vector<std::string>{"0.0", "0.5"}));
    EXPECT_EQ(d.width, 3);
}

// A hundred value ranges crossing zero, given nice limits, increment and number format as
// the autoscaler and the axis drawing give them (scale1, fnice with five digits), on plain
// and on virtual limits: the zero tic always reads as an unsigned zero. Most steps are not
// exact in binary, so the stepped zero lands a rounding away from 0.
TEST(VexelAxisLines, ZeroTicOfRangesCrossingZeroHasNoSign) {
    const auto is_zero = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0.", t[0] == '-' ? 1 : 0) == std::string::npos &&
               t.find('0') != std::string::npos;
    };
    std::vector<std::string> signed_zeros;
    int axes_with_zero = 0;
    for (int k = 0; k < 100; ++k) {
        float lo = -static_cast<float>((0.05 + 0.9 * ((k * 7) % 13) / 13.0) * std::pow(10.0, k % 5 - 2));
        float hi = static_cast<float>((0.1 + 0.9 * ((k * 11) % 17) / 17.0) * std::pow(10.0, (k / 5) % 4 - 2));
        float vmin = 0, vmax = 0, inc = 0;
        scale1(lo, hi, 5, vmin, vmax, inc);
        const int intervals = static_cast<int>(std::lround((vmax - vmin) / inc));
        int nwid = -5, ndec = -1, ipow = 0;
        fnice(vmin, vmax, (vmax - vmin) / static_cast<float>(intervals), nwid, ndec, ipow);
        for (const bool virtual_limits : {false, true}) {
            AxlineArgs a = horizontal_axis();
            a.vmin = vmin;
            a.vmax = vmax;
            a.vlo = virtual_limits ? lo : vmin;
            a.vhi = virtual_limits ? hi : vmax;
            a.nlinc = intervals;
            a.npos = nwid;
            a.ndec = ndec;
            int pow = ipow;
            Recording rec;
            int width = 0;
            AxisGrid grid{};
            ASSERT_EQ(axline(a, pow, width, grid), 0);
            bool zero = false;
            for (const std::string& t : rec.text_strings()) {
                if (!is_zero(t)) continue;
                zero = true;
                if (t[0] == '-') signed_zeros.push_back(t + " of " + std::to_string(vmin) + ".." + std::to_string(vmax));
            }
            axes_with_zero += zero ? 1 : 0;
        }
    }
    EXPECT_TRUE(signed_zeros.empty()) << ::testing::PrintToString(signed_zeros);
    EXPECT_EQ(axes_with_zero, 200);
}

TEST(VexelAxisLines, GridSelectionsRecordTheChosenTics) {
    struct Case { int selection, capacity; std::vector<float> xs; };
    const Case cases[] = {
        {2, 20, {1, 6, 11}},           // 1st, 3rd and 5th long tic
        {3, 20, {3.5f, 11}},           // 2nd and 5th
        {-1, 20, {1, 2.25f, 3.5f, 4.75f, 6, 7.25f, 8.5f, 9.75f, 11}},
        {-1, 4, {1, 2.25f, 3.5f, 4.75f}},
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        AxlineArgs a = horizontal_axis();
        a.nlinc = 4;  // five long tics, one short between each
        a.marks.grid = c.selection;
        const Drawn d = run_axline(a, c.capacity);
        ASSERT_EQ(d.grid.count, static_cast<int>(c.xs.size())) << c.selection;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_TRUE(near(d.gx[i], c.xs[i])) << c.selection << " " << i;
            EXPECT_EQ(d.gy[i], 2.0f);
        }
    }
}

TEST(VexelAxisLines, CrossingTicsAndNoNumbers) {
    AxlineArgs a = horizontal_axis();
    a.marks.tic_type = 2;
    a.marks.height = 0;
    a.nlinc = 1;
    a.nsinc = 1;
    const Drawn d = run_axline(a);
    EXPECT_TRUE(d.strings.empty());
    EXPECT_EQ(d.width, 0);
    // Each tic from the point above the axis to the mirrored one below.
    ASSERT_EQ(d.pens.size(), 6u);
    EXPECT_TRUE(near(d.pens[2].y, 2.5f) && d.pens[2].ipen == 3);
    EXPECT_TRUE(near(d.pens[3].y, 1.5f) && d.pens[3].ipen == 2);
}

TEST(VexelAxisLines, LabxyPlacesTheNumberClearOfItsTic) {
    const float h = 1, len = 2;
    struct Case { float xa, ya, gamma, ylim, xlab, ylab; };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        // horizontal axis, numbers below, upright: centred under, top at the anchor
        {0, -1, 0, 0, -1, -2},
        // vertical axis, anchor to its left, text at -90 to the axis: ends at the anchor
        {0, 1, -90, 0, -0.5f, 3},
        // 45 degrees lies on the border and takes quadrant 2: the text end at the anchor
        {0, -1, 45, 0, -r * len + r * h, -1 - r * len - r * h},
    };
    for (const Case& c : cases) {
        float xlab = 0, ylab = 0;
        const float rad = c.gamma * 0.017453292f;
        labxy(c.xa, c.ya, c.gamma, std::cos(rad), std::sin(rad), h, len, c.ylim, xlab, ylab);
        EXPECT_TRUE(near(xlab, c.xlab)) << c.gamma << ": " << xlab;
        EXPECT_TRUE(near(ylab, c.ylab)) << c.gamma << ": " << ylab;
    }
}

TEST(VexelAxisLines, TicLoopStopsOnInterrupt) {
    AxlineArgs a = horizontal_axis();
    ctrlc.ctrlc_called = 1;
    int ipow = 0, width = 0;
    AxisGrid grid;
    EXPECT_EQ(axline(a, ipow, width, grid), 1);
    AxlogArgs l;
    l.slen = 3;
    l.emax = 3;
    EXPECT_EQ(axlog(l, width, grid), 1);
    ctrlc.ctrlc_called = 0;
}

// ---- logarithmic axes ---------------------------------------------------------------

namespace {

// Base 10 from (1, 2), one unit per decade.
AxlogArgs log_axis(float emin, float emax) {
    AxlogArgs a;
    a.base = 10;
    a.x0 = 1;
    a.y0 = 2;
    a.slen = emax - emin;
    a.theta = 0;
    a.emin = emin;
    a.emax = emax;
    a.marks.tic_long = 0.5f;
    a.marks.tic_short = 0.25f;
    a.marks.tic_angle = 90;
    a.marks.tic_type = 1;
    a.marks.ticlab = 1;
    a.marks.ticlab_angle = -90;
    a.marks.height = 0.3f;
    return a;
}

struct LogDrawn {
    std::vector<std::string> labels;
    std::vector<float> long_at;   // exponents of the long tics
    std::vector<float> short_at;  // exponents of the intermediate tics
    int width = 0;
    float end_x = 0;
};

LogDrawn run_axlog(const AxlogArgs& a) {
    Recording rec;
    // A page holding the whole axis, so that every tic can be numbered.
    const float right = std::max(30.0f, a.x0 + a.slen + 1.0f);
    hardcopyrange = {0, right, 0, 30, 1};
    monitorrange = {0, right, 0, 30, 0, right, 0, 30};
    LogDrawn d;
    AxisGrid grid;
    EXPECT_EQ(axlog(a, d.width, grid), 0);
    const std::vector<Pen> pens = rec.pens();
    const float pfact = a.slen / (a.emax - a.emin);
    for (float x : tics_of_length(pens, 2, 0.5f)) d.long_at.push_back((x - 1) / pfact + a.emin);
    for (float x : tics_of_length(pens, 2, 0.25f)) d.short_at.push_back((x - 1) / pfact + a.emin);
    d.labels = rec.text_strings();
    d.end_x = pens.back().x - 1;
    return d;
}

// Exponents k + log10(m) for the mantissas in each decade k.
std::vector<float> at_mantissas(const std::vector<int>& decades, const std::vector<int>& mantissas, float base = 10) {
    std::vector<float> out;
    for (int k : decades)
        for (int m : mantissas) out.push_back(static_cast<float>(k) + std::log(static_cast<float>(m)) / std::log(base));
    return out;
}

void expect_exponents(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near(got[i], want[i], 2e-4f)) << i << ": " << got[i];
}

std::string power(const std::string& base, int k) { return base + '\t' + std::to_string(k); }

}  // namespace

TEST(VexelAxisLog, DecadesLabelsAndIntermediateTics) {
    AxlogArgs a = log_axis(0, 3);
    a.nsinc = 3;
    LogDrawn d = run_axlog(a);
    EXPECT_EQ(d.labels, (std::vector<std::string>{power("10", 0), power("10", 1), power("10", 2), power("10", 3)}));
    EXPECT_EQ(d.width, 4);
    expect_exponents(d.long_at, {0, 1, 2, 3});
    expect_exponents(d.short_at, at_mantissas({0, 1, 2}, {2, 4, 7}));
    EXPECT_TRUE(near(d.end_x, 3));

    a.nlinc = 1;
    a.nsinc = -25;
    d = run_axlog(a);
    EXPECT_EQ(d.labels, (std::vector<std::string>{power("10", 0), power("10", 3)}));
    expect_exponents(d.short_at, at_mantissas({0, 1, 2}, {2, 5}));

    a = log_axis(0, 5);
    a.nlinc = 2;
    a.nsinc = 0;
    d = run_axlog(a);
    EXPECT_EQ(d.labels, (std::vector<std::string>{power("10", 0), power("10", 2), power("10", 4), power("10", 5)}));
    EXPECT_TRUE(d.short_at.empty());
}

TEST(VexelAxisLog, PartialDecadesAtBothEnds) {
    AxlogArgs a = log_axis(0.5f, 2.5f);
    a.nsinc = 5;
    const LogDrawn d = run_axlog(a);
    std::vector<float> want = at_mantissas({0}, {4, 5, 6, 7, 8, 9});
    const std::vector<float> middle = at_mantissas({1}, {2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<float> top = at_mantissas({2}, {2, 3});
    want.insert(want.end(), middle.begin(), middle.end());
    want.insert(want.end(), top.begin(), top.end());
    expect_exponents(d.short_at, want);
    expect_exponents(d.long_at, {1, 2});
}

TEST(VexelAxisLog, DecimalLabelsAndOtherBases) {
    AxlogArgs a = log_axis(0, 2);
    a.base = -10;
    LogDrawn d = run_axlog(a);
    EXPECT_EQ(d.labels, (std::vector<std::string>{"1", "10", "100"}));
    EXPECT_EQ(d.width, 3);
    a = log_axis(-6, -5);
    a.base = -10;
    EXPECT_EQ(run_axlog(a).labels, (std::vector<std::string>{"0.000001", "0.00001"}));
    a = log_axis(6, 7);
    a.base = -10;
    EXPECT_EQ(run_axlog(a).labels, (std::vector<std::string>{"1000000", power("10", 7)}));
    a = log_axis(-9, -8);
    a.base = -10;
    EXPECT_EQ(run_axlog(a).labels, (std::vector<std::string>{power("10", -9), power("10", -8)}));
    // 10 to the -7 is 1 over 10 to the 7: exactly the 4-byte 0.0000001, still a decimal label.
    a = log_axis(-8, -6);
    a.base = -10;
    EXPECT_EQ(run_axlog(a).labels, (std::vector<std::string>{power("10", -8), "0.0000001", "0.000001"}));
    // Bases whose powers are not exact round them as the multiplication does.
    a = log_axis(-3, 3);
    a.base = -2.5f;
    EXPECT_EQ(run_axlog(a).labels,
              (std::vector<std::string>{"0.064", "0.16", "0.4", "1", "2.5", "6.25", "15.625"}));
    a = log_axis(0, 1);
    a.base = -2.7182817f;
    EXPECT_EQ(run_axlog(a).labels, (std::vector<std::string>{power("e", 0), power("e", 1)}));

    struct Case { float base; int nsinc; std::vector<int> mantissas; };
    const Case cases[] = {{5, 2, {2, 4}}, {5, 4, {2, 3, 4}}, {5, -25, {2}}, {2, 5, {}}, {16, 0, {2}}};
    for (const Case& c : cases) {
        a = log_axis(0, 2);
        a.base = c.base;
        a.nsinc = c.nsinc;
        d = run_axlog(a);
        expect_exponents(d.short_at, at_mantissas({0, 1}, c.mantissas, c.base));
    }
}

// Ranges beyond what an axis can show tic by tic: a bounded number of decade tics and
// labels, and of intermediate tics in a decade of a huge base.
TEST(VexelAxisLog, HugeRangesAndBasesAreThinned) {
    AxlogArgs a = log_axis(-100000, 1);
    LogDrawn d = run_axlog(a);
    EXPECT_LE(d.labels.size(), 21u);  // twenty steps and the last exponent
    EXPECT_GE(d.labels.size(), 2u);
    EXPECT_EQ(d.labels.front(), power("10", -100000));
    EXPECT_EQ(d.labels.back(), power("10", 0));  // 10 to the 1 would crowd it
    EXPECT_LE(d.long_at.size(), 201u);
    EXPECT_TRUE(d.short_at.size() < 20u);  // only the partial decades' own
    a = log_axis(0, 1);
    a.base = 1e9f;
    a.nsinc = 2147483647;
    d = run_axlog(a);
    EXPECT_LE(d.short_at.size(), 100u);
    EXPECT_GE(d.short_at.size(), 90u);
}

// Thinned labels fall on round steps of exponents (1, 2 or 5 times a power of ten); the ends
// are labelled only where they keep a label's room from the round label next to them.
TEST(VexelAxisLog, ThinnedLabelsOnRoundSteps) {
    AxlogArgs a = log_axis(-150, 150);
    a.base = 2;
    a.slen = 7.5f;  // room for four labels of six characters 0.3 high
    LogDrawn d = run_axlog(a);
    EXPECT_EQ(d.labels, (std::vector<std::string>{power("2", -100), power("2", 0), power("2", 100)}));
    EXPECT_LE(d.long_at.size(), 201u);

    a = log_axis(-159, 159);
    a.base = 2;
    a.slen = 36;
    d = run_axlog(a);
    std::vector<std::string> want{power("2", -159)};
    for (int k = -140; k <= 140; k += 20) want.push_back(power("2", k));
    want.push_back(power("2", 159));
    EXPECT_EQ(d.labels, want);
    for (float k : d.long_at) {
        const auto whole = static_cast<int>(std::lround(k));
        EXPECT_TRUE(whole % 2 == 0 || whole == -159 || whole == 159) << k;
    }
}

TEST(VexelAxisLog, RangesWithoutAWholeExponentOrEmpty) {
    AxlogArgs a = log_axis(0.2f, 0.8f);
    a.nsinc = 5;
    LogDrawn d = run_axlog(a);
    EXPECT_TRUE(d.labels.empty());
    expect_exponents(d.short_at, at_mantissas({0}, {2, 3, 4, 5, 6}));
    EXPECT_TRUE(near(d.end_x, 0.6f));

    a = log_axis(1, 1);
    a.slen = 4;
    {
        Recording rec;
        int width = 0;
        AxisGrid grid;
        EXPECT_EQ(axlog(a, width, grid), 0);
        const std::vector<Pen> pens = rec.pens();
        ASSERT_EQ(pens.size(), 2u);  // the line only
        EXPECT_TRUE(near(pens[1].x, 5));
        EXPECT_TRUE(rec.texts.empty());
    }
}
