// The axes of a graph drawn from the attribute table (pending autoscaling, crossing axes,
// virtual limits, automatic power of ten in the numbers and the label, box sides and grid
// lines) and the number labels at data positions.
#include "core/axes.h"

#include "core/attributes.h"
#include "core/number_labels.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "vexel_axes_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using axes_test::near;
using axes_test::Pen;
using axes_test::Recording;

namespace {

void set_all(const std::vector<std::pair<const char*, float>>& values) {
    for (const auto& [name, value] : values) ASSERT_EQ(setnam(name, value), 0) << name;
}

// A 10 by 10 box from (2, 2) with both axes 0..10 in five long intervals, tics 0.5 long
// standing inside, numbers 1 unit outside, no box, no grid, fixed number format.
void plain_axes() {
    vexeli();
    set_all({{"XAUTO", 0},   {"YAUTO", 0},   {"BOX", 0},      {"ALIAS", 1},   {"XLAXIS", 2},
             {"XUAXIS", 12}, {"YLAXIS", 2},  {"YUAXIS", 12},  {"XMIN", 0},    {"XMAX", 10},
             {"YMIN", 0},    {"YMAX", 10},   {"XVMIN", 0},    {"XVMAX", 10},  {"YVMIN", 0},
             {"YVMAX", 10},  {"XLOG", 0},    {"YLOG", 0},     {"NLXINC", 5},  {"NSXINC", 1},
             {"NLYINC", 5},  {"NSYINC", 1},  {"XAXISA", 0},   {"YAXISA", 90}, {"XAXIS", 1},
             {"YAXIS", 1},   {"XCROSS", 0},  {"YCROSS", 0},   {"XTICL", 0.5}, {"XTICS", 0.25},
             {"YTICL", 0.5}, {"YTICS", 0.25}, {"XTICA", 90},  {"YTICA", -90}, {"XTICTP", 1},
             {"YTICTP", 1},  {"XITICL", 1},  {"XITICA", -90}, {"YITICL", 1},  {"YITICA", 90},
             {"XNUMA", 0},   {"YNUMA", -90}, {"XNUMSZ", 0.3}, {"YNUMSZ", 0.3}, {"NXDIG", 5},
             {"NYDIG", 5},   {"NXDEC", -1},  {"NYDEC", -1},   {"XPAUTO", 0},  {"YPAUTO", 0},
             {"XPOW", 0},    {"YPOW", 0},    {"XMOD", 0},     {"YMOD", 0},    {"XOFF", 0},
             {"YOFF", 0},    {"XLEADZ", 0},  {"YLEADZ", 0},   {"NXGRID", 0},  {"NYGRID", 0},
             {"XLABSZ", 0.4}, {"YLABSZ", 0.4}, {"BOTTIC", 1}, {"BOTNUM", 0},  {"TOPTIC", -1},
             {"TOPNUM", 0},  {"LEFTIC", 1},  {"LEFNUM", 0},   {"RITTIC", -1}, {"RITNUM", 0}});
    ASSERT_EQ(setlab("XLABEL", " "), 0);
    ASSERT_EQ(setlab("YLABEL", " "), 0);
    long_incs = {};
}

// The texts drawn at angle 0 well below the x axis line (the x numbers).
std::vector<std::string> x_numbers(const Recording& rec) {
    std::vector<std::string> out;
    for (const TextCall& t : rec.texts)
        if (t.justification == 0 && t.angle == 0.0f && t.y < 1.5f) out.push_back(t.text);
    return out;
}

const TextCall* label_call(const Recording& rec) {
    for (const TextCall& t : rec.texts)
        if (t.justification == 2 && t.angle == 0.0f) return &t;
    return nullptr;
}

}  // namespace

TEST(VexelAxes, NothingWhileAutoscalingIsPendingOrACrossingRangeIsEmpty) {
    plain_axes();
    set_all({{"XAUTO", 2}});
    {
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        EXPECT_TRUE(rec.pens().empty());
    }
    plain_axes();
    set_all({{"YCROSS", 1}, {"YMIN", 0}, {"YMAX", 0}});
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    EXPECT_TRUE(rec.pens().empty());
    EXPECT_TRUE(rec.texts.empty());
}

TEST(VexelAxes, CrossingMovesTheXAxisToTheZeroOfY) {
    struct Case { float ymin, ymax, start_y; };
    const Case cases[] = {{-5, 5, 7}, {1, 5, 2}};
    for (const Case& c : cases) {
        plain_axes();
        set_all({{"YCROSS", 1}, {"YMIN", c.ymin}, {"YMAX", c.ymax}, {"YVMIN", c.ymin}, {"YVMAX", c.ymax}});
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        const std::vector<Pen> pens = rec.pens();
        ASSERT_FALSE(pens.empty());
        EXPECT_TRUE(near(pens[0].x, 2) && near(pens[0].y, c.start_y)) << c.ymin;
        EXPECT_TRUE(near(pens[1].x, 12) && near(pens[1].y, c.start_y)) << c.ymin;
    }
}

TEST(VexelAxes, VirtualLimitsStartTheTicGridEarly) {
    plain_axes();
    set_all({{"YAXIS", 0}, {"XMIN", 2}, {"XMAX", 7}, {"XVMIN", 0}, {"XVMAX", 10}});
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    EXPECT_EQ(x_numbers(rec), (std::vector<std::string>{"2", "4", "6"}));
    std::vector<float> tics;
    for (const Pen& p : rec.pens())
        if (p.ipen == 2 && near(p.y, 2.5f)) tics.push_back(p.x);
    // 0..10 laid over twice the axis, starting 0.4 axis lengths before it.
    ASSERT_EQ(tics.size(), 3u);
    EXPECT_TRUE(near(tics[0], 2) && near(tics[1], 6) && near(tics[2], 10));
}

TEST(VexelAxes, AutomaticPowerGoesIntoTheNumbersAndTheLabel) {
    for (float pauto : {1.0f, 2.0f}) {
        plain_axes();
        set_all({{"YAXIS", 0}, {"XMAX", 100000}, {"XVMAX", 100000}, {"XPAUTO", pauto}, {"NXDIG", 5}});
        ASSERT_EQ(setlab("XLABEL", "Time"), 0);
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        EXPECT_EQ(x_numbers(rec), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
        EXPECT_EQ(getnam("XPOW"), 4.0f);
        EXPECT_EQ(getnam("NXDIG"), 2.0f);
        EXPECT_EQ(getnam("NXDEC"), -1.0f);
        const TextCall* label = label_call(rec);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, pauto == 1.0f ? std::string("Time  (x10\3+4\2)") : std::string("Time"));
        EXPECT_TRUE(near(label->x, 7));
        EXPECT_TRUE(near(label->y, 2.0f - (1.5f * 0.4f + 1.0f + 0.3f)));
        EXPECT_EQ(label->height, 0.4f);
    }
}

TEST(VexelAxes, LabelStaysOnThePage) {
    plain_axes();
    set_all({{"YLAXIS", 0.5}, {"YAXIS", 0}});
    ASSERT_EQ(setlab("XLABEL", "Low"), 0);
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    const TextCall* label = label_call(rec);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->y, hardcopyrange.yminhp);
}

// Numbers of small ranges, wider than the room left of the axis, and numbers hanging below
// the page's edge are moved onto the page whole: cut at the edge, -0.00000010 would read as
// 000010, and its neighbour 0.00000010 alike.
TEST(VexelAxes, NumbersRunningOffThePageAreKeptWholeOnIt) {
    struct Case {
        float range;
        std::vector<std::string> numbers;
    };
    const std::vector<Case> cases = {
        {1e-4f, {"-0.00010", "-0.00005", "0.00000", "0.00005", "0.00010"}},
        {1e-5f, {"-0.000010", "-0.000005", "0.000000", "0.000005", "0.000010"}},
        {1e-6f, {"-0.0000010", "-0.0000005", "0.0000000", "0.0000005", "0.0000010"}},
        {1e-7f, {"-0.00000010", "-0.00000005", "0.00000000", "0.00000005", "0.00000010"}},
    };
    for (const Case& c : cases) {
        plain_axes();
        set_all({{"XLAXIS", 0.5}, {"YLAXIS", 0.5}, {"YMIN", -c.range}, {"YMAX", c.range}, {"YVMIN", -c.range},
                 {"YVMAX", c.range}, {"NLYINC", 4}, {"YPAUTO", 1}, {"NYDIG", 10}, {"NYDEC", -1}});
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        std::vector<std::string> y_numbers, x_numbers;
        for (const TextCall& t : rec.texts) {
            const float length = psmlen(t.text, static_cast<int>(t.text.size()), t.height);
            EXPECT_GE(t.x, 0.0f) << t.text;
            EXPECT_GE(t.y, 0.0f) << t.text;
            EXPECT_LE(t.x + length, 30.0f) << t.text;
            (t.text.find('.') == std::string::npos ? x_numbers : y_numbers).push_back(t.text);
        }
        EXPECT_EQ(y_numbers, c.numbers) << c.range;
        EXPECT_EQ(x_numbers, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    }
}

// Axes laid out past the page's edge (30) number only the tics on the page: a number moved
// onto the page from a tic beyond it would stand where no tic is, on top of its neighbours.
TEST(VexelAxes, TicsBeyondThePageGetNoNumbers) {
    struct Case {
        std::vector<std::pair<const char*, float>> settings;
        std::vector<std::string> numbers;  // along the x axis
    };
    const std::vector<Case> cases = {
        {{{"XUAXIS", 52}}, {"0", "2", "4"}},  // tics at 2, 12, 22, 32, 42, 52
        {{{"XUAXIS", 52}, {"XLOG", 10}, {"XMIN", 0}, {"XMAX", 5}}, {"10\t0", "10\t1", "10\t2"}},
        {{{"XLAXIS", -20}, {"XUAXIS", 30}}, {"4", "6", "8", "10"}},  // tics at -20 ... 30
    };
    for (const Case& c : cases) {
        plain_axes();
        set_all(c.settings);
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        std::vector<std::string> along_x;
        for (const TextCall& t : rec.texts) {
            EXPECT_GE(t.x, 0.0f) << t.text;
            EXPECT_LE(t.x + psmlen(t.text, static_cast<int>(t.text.size()), t.height), 30.0f) << t.text;
            if (t.angle == 0.0f && t.y < 1.5f) along_x.push_back(t.text);
        }
        EXPECT_EQ(along_x, c.numbers) << c.settings.front().first << " " << c.settings.front().second;
    }
}

// NSXINC and NSYINC 0 count as 1 on logarithmic axes too: one tic at mantissa 5 in each
// decade of base 10, the same axes as 1 draws (also where ALIAS 0 cuts the tic grid).
TEST(VexelAxes, LogarithmicShortCountZeroIsOne) {
    const auto drawn = [](float ns, float alias) {
        plain_axes();
        set_all({{"XLOG", 10}, {"YLOG", 10}, {"XMAX", 3}, {"YMAX", 3}, {"NLXINC", 3}, {"NLYINC", 3},
                 {"NSXINC", ns}, {"NSYINC", ns}, {"ALIAS", alias}});
        Recording rec;
        EXPECT_EQ(gaxis(), 0);
        std::vector<std::array<float, 3>> out;
        for (const Pen& p : rec.pens()) out.push_back({p.x, p.y, static_cast<float>(p.ipen)});
        return out;
    };
    for (const float alias : {1.0f, 0.0f}) {
        const auto one = drawn(1, alias);
        EXPECT_EQ(drawn(0, alias), one) << alias;
        EXPECT_NE(drawn(-2, alias), one) << alias;  // a digit list: mantissa 2 alone
    }
}

TEST(VexelAxes, BoxGridJoinsBottomAndTopTics) {
    plain_axes();
    set_all({{"BOX", 1}, {"NXGRID", 1}});
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    EXPECT_EQ(grid_store.vertical, 6);
    const std::vector<Pen> pens = rec.pens();
    ASSERT_GE(pens.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        const Pen& from = pens[pens.size() - 12 + 2 * static_cast<std::size_t>(i)];
        const Pen& to = pens[pens.size() - 11 + 2 * static_cast<std::size_t>(i)];
        const float x = 2.0f + 2.0f * static_cast<float>(i);
        EXPECT_TRUE(from.ipen == 3 && near(from.x, x) && near(from.y, 2)) << i;
        EXPECT_TRUE(to.ipen == 2 && near(to.x, x) && near(to.y, 12)) << i;
    }

    // Without the box the grid is collected but never drawn.
    plain_axes();
    set_all({{"NXGRID", 1}});
    Recording plain;
    EXPECT_EQ(gaxis(), 0);
    for (const Pen& p : plain.pens()) EXPECT_FALSE(p.ipen == 2 && near(p.y, 12) && p.x > 3 && p.x < 11) << p.x;
}

TEST(VexelAxes, LogarithmicBottomSideCarriesTheNumbers) {
    plain_axes();
    // The x axis itself is off, so the bottom side is drawn, numbered through BOTNUM; a
    // logarithmic axis never gets the power-of-ten factor.
    set_all({{"XAXIS", 0}, {"YAXIS", 0}, {"BOX", 1}, {"BOTNUM", 1}, {"XLOG", 10}, {"XMIN", 0}, {"XMAX", 3},
             {"XPOW", 5}});
    ASSERT_EQ(setlab("XLABEL", "E"), 0);
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    EXPECT_EQ(x_numbers(rec), (std::vector<std::string>{"10\t0", "10\t1", "10\t2", "10\t3"}));
    const TextCall* label = label_call(rec);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "E");
}

TEST(VexelAxes, EmptyLinearRangeDrawsTheLineOnly) {
    plain_axes();
    set_all({{"XMIN", 3}, {"XMAX", 3}, {"XVMIN", 3}, {"XVMAX", 3}});
    Recording rec;
    EXPECT_EQ(gaxis(), 0);
    const std::vector<Pen> pens = rec.pens();
    ASSERT_GE(pens.size(), 3u);
    EXPECT_TRUE(near(pens[0].x, 2) && near(pens[1].x, 12) && pens[1].ipen == 2);
    EXPECT_TRUE(pens[2].ipen == 3 && near(pens[2].x, 2) && near(pens[2].y, 2));  // the y axis goes on
    EXPECT_TRUE(x_numbers(rec).empty());
}

TEST(VexelAxes, InterruptStopsThePlot) {
    plain_axes();
    ctrlc.ctrlc_called = 1;
    Recording rec;
    EXPECT_EQ(gaxis(), 1);
    EXPECT_TRUE(rec.pens().empty());
    ctrlc.ctrlc_called = 0;
}

// ---- number labels at data positions ------------------------------------------------

namespace {

// The window 20 high; both axes 0..10 over 10 units from (2, 2).
void number_axes() {
    vexeli();
    set_all({{"YLWIND", 0}, {"YUWIND", 20}, {"XAXISA", 0}, {"YAXISA", 90}, {"XLAXIS", 2}, {"YLAXIS", 2},
             {"XUAXIS", 12}, {"YUAXIS", 12}, {"XMIN", 0}, {"XMAX", 10}, {"YMIN", 0}, {"YMAX", 10},
             {"XLOG", 0}, {"YLOG", 0}});
    vexel_number_first.first = true;
}

std::string joined(const Recording& rec) {
    std::string s;
    for (const TextCall& t : rec.texts) s += t.text;
    return s;
}

}  // namespace

TEST(VexelNumberLabels, DigitsDecimalsAndSign) {
    number_axes();
    struct Case { float value; int ndec; const char* text; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.3f, -1, "0"}, {2.5f, -1, "3"}, {-12.7f, -1, "-13"}, {-0.3f, -1, "-0"},
        {0.3f, 2, "0.30"}, {0, 2, "0."}, {5, 0, "5."}, {0, 0, "0"}, {1234.5f, 1, "1234.5"},
        {nan, -1, ""}, {std::numeric_limits<float>::infinity(), 2, ""},
    };
    for (const Case& c : cases) {
        Recording rec;
        vexel_number(5, 5, 1, c.value, 0, c.ndec);
        EXPECT_EQ(joined(rec), c.text) << c.value << " " << c.ndec;
    }
}

TEST(VexelNumberLabels, PositionRangeAndCachedAttributes) {
    number_axes();
    {
        Recording rec;
        vexel_number(5, 5, 1, 42, 0, -1);
        ASSERT_EQ(rec.texts.size(), 2u);
        EXPECT_TRUE(near(rec.texts[0].x, 7) && near(rec.texts[0].y, 6.9f));  // centred on the point
        EXPECT_TRUE(near(rec.texts[1].x, 7 + 0.2f * 0.857143f));
        EXPECT_TRUE(near(rec.texts[0].height, 0.2f));
    }
    {
        Recording rec;
        vexel_number(-0.01f, 5, 1, 1, 0, -1);
        EXPECT_TRUE(rec.texts.empty());
        vexel_number(0, 10, 1, 1, 0, -1);  // exactly on the limits
        EXPECT_EQ(joined(rec), "1");
    }
    // Changed attributes count only once the contour command raises the flag again.
    set_all({{"XLAXIS", 4}});
    {
        Recording rec;
        vexel_number(5, 5, 1, 1, 0, -1);
        EXPECT_TRUE(near(rec.texts[0].x, 7));
        vexel_number_first.first = true;
        vexel_number(5, 5, 1, 1, 0, -1);
        EXPECT_TRUE(near(rec.texts[1].x, 8));
    }
    // A logarithmic x axis maps 100 as 2; an empty axis range draws nothing.
    number_axes();
    set_all({{"XLOG", 10}, {"XMIN", 0}, {"XMAX", 3}});
    {
        Recording rec;
        vexel_number(100, 5, 1, 1, 0, -1);
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_TRUE(near(rec.texts[0].x, 2 + 2 * 10.0f / 3.0f, 1e-3f));
    }
    number_axes();
    set_all({{"YMAX", 0}});
    vexel_number_first.first = true;
    Recording rec;
    vexel_number(5, 0, 1, 1, 0, -1);
    EXPECT_TRUE(rec.texts.empty());
}
