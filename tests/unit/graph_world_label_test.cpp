// WORLD (printed and stored results, vectors, errors, logarithmic axes), world_to_vexel
// (inverse of WORLD, limits left alone, parallel axes) and LABEL, on parsed lines with the
// attribute table set directly.
#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "graph/graph_commands.h"
#include "graph/world.h"
#include "interp/numconv.h"
#include "store_test_support.h"

namespace {

using store_test::run_line;

// Fixes an axis box whose mapping is easy to follow by hand: x = 50 lies halfway along 3..23, at
// 13, and y = 5 halfway along 2..12, at 7. Most expected values below come from this point.
class WorldTest : public store_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        saved_range_ = hardcopyrange;
        hardcopyrange.xminhp = hardcopyrange.yminhp = 0.0f;
        hardcopyrange.xmaxhp = 25.0f;
        hardcopyrange.ymaxhp = 19.0f;
        vexeli();
        // The axis box 3..23 by 2..12 plot units over 0..100 by 0..10.
        for (const auto& [name, value] : {std::pair<const char*, float>{"XLAXIS", 3}, {"XUAXIS", 23},
                                          {"YLAXIS", 2}, {"YUAXIS", 12}, {"XMIN", 0}, {"XMAX", 100},
                                          {"YMIN", 0}, {"YMAX", 10}, {"XLOG", 0}, {"YLOG", 0}})
            ASSERT_EQ(setnam(name, value), 0) << name;
        // world_to_vexel keeps its geometry between calls. Without the flag it could go on using
        // the box of an earlier test.
        worldtovexel.first = true;
    }
    HardcopyRange saved_range_;
    void TearDown() override {
        hardcopyrange = saved_range_;
        vexeli();
        StoreTest::TearDown();
    }
};

TEST_F(WorldTest, PrintsOrStoresThePoint) {
    EXPECT_NE(run_line("WORLD 50 5", world_orvanda).find("world units: xout = 13, yout = 7"), std::string::npos);
    // The percentage is taken over the window, from XLWIND to XUWIND, and not over the axis box.
    const double px = (13.0 - getnam("XLWIND")) / (getnam("XUWIND") - getnam("XLWIND")) * 100.0;
    const std::string pct = run_line("WORLD\\PERCENT 50 5", world_orvanda);
    EXPECT_NE(pct.find("percentage of the world units: xout = " + real8_to_char(px)), std::string::npos) << pct;
    // With output names given, nothing is printed and the point goes into the variables A and B.
    EXPECT_EQ(run_line("WORLD 50 5 a b", world_orvanda), "");
    EXPECT_DOUBLE_EQ(scalar_value(store_test::var("A").data), 13.0);
    EXPECT_DOUBLE_EQ(scalar_value(store_test::var("B").data), 7.0);
}

TEST_F(WorldTest, VectorsUseTheShorterLength) {
    ASSERT_EQ(store_test::put_vector("X", {0, 50, 100, 25, 75}), 0);
    ASSERT_EQ(store_test::put_vector("Y", {0, 5, 10}), 0);
    // Five x and three y values give three points, so the x values 25 and 75 are not used. The
    // difference in length is reported, but the command still succeeds.
    const std::string out = run_line("WORLD x y xo yo", world_orvanda);
    EXPECT_NE(out.find("x and y vectors have different lengths, using minimum"), std::string::npos) << out;
    EXPECT_EQ(store_test::data("XO"), (std::vector<double>{3, 13, 23}));
    EXPECT_EQ(store_test::data("YO"), (std::vector<double>{2, 7, 12}));
}

TEST_F(WorldTest, Errors) {
    ASSERT_EQ(store_test::put_matrix("M", 2, 2, {1, 2, 3, 4}), 0);
    struct Case {
        const char* line;
        const char* message;
    };
    for (const Case& c : {Case{"WORLD 50 5 a", "expecting yout"}, Case{"WORLD m 1", "m is a matrix"}}) {
        const std::string out = run_line(c.line, world_orvanda, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.line << ": " << out;
    }
    // XMIN is 0 as well, so the scaling would divide by zero. The command must stop before it
    // prints a result.
    ASSERT_EQ(setnam("XMAX", 0.0f), 0);
    const std::string out = run_line("WORLD 50 5", world_orvanda, 1);
    EXPECT_NE(out.find("zero axis range"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
}

TEST_F(WorldTest, LogarithmicAxisBothWays) {
    ASSERT_EQ(setnam("XLOG", 10.0f), 0);
    // With XLOG 10 the limits are exponents, so 0..2 stands for 1..100. The value 10 has exponent
    // 1, halfway along, and lands on 13 again.
    ASSERT_EQ(setnam("XMAX", 2.0f), 0);
    EXPECT_NE(run_line("WORLD 10 5", world_orvanda).find("world units: xout = 13, yout = 7"), std::string::npos);
    float x = 0.0f, y = 0.0f;
    world_to_vexel(13.0f, 7.0f, x, y);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    // Limits that are not whole exponents: world_to_vexel widens only its own copies.
    ASSERT_EQ(setnam("XMIN", 0.3f), 0);
    // Exponent 1 is also the middle of 0.3..1.7, and of 0..2 after widening. So 10 maps to 13 and
    // back, although WORLD and world_to_vexel use different limits.
    ASSERT_EQ(setnam("XMAX", 1.7f), 0);
    worldtovexel.first = true;
    (void)run_line("WORLD 10 5 a b", world_orvanda);
    EXPECT_NEAR(scalar_value(store_test::var("A").data), 13.0, 1e-5);
    world_to_vexel(13.0f, 7.0f, x, y);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    EXPECT_NEAR(y, 5.0f, 1e-5);
    EXPECT_FLOAT_EQ(getnam("XMIN"), 0.3f);
    EXPECT_FLOAT_EQ(getnam("XMAX"), 1.7f);
    // The geometry is kept until the flag asks for a reload.
    ASSERT_EQ(setnam("XLOG", 0.0f), 0);
    world_to_vexel(13.0f, 7.0f, x, y);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    worldtovexel.first = true;
    world_to_vexel(13.0f, 7.0f, x, y);
    EXPECT_NEAR(x, 0.3f + 0.5f * 1.4f, 1e-5);
}

TEST_F(WorldTest, ParallelAxesGiveTheLowerLimits) {
    // At angle 0 the y axis runs along the x axis, so a plot position no longer fixes one pair of
    // values. The lower limits are returned instead.
    ASSERT_EQ(setnam("YAXISA", 0.0f), 0);
    ASSERT_EQ(setnam("XMIN", 4.0f), 0);
    ASSERT_EQ(setnam("YMIN", -2.0f), 0);
    float x = 0.0f, y = 0.0f;
    world_to_vexel(13.0f, 7.0f, x, y);
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(y, -2.0f);
}

TEST_F(WorldTest, LabelSetsTheAxisLabels) {
    // The old text is there so that the later command without a string can be seen to blank the
    // label.
    ASSERT_EQ(setlab("YLABEL", "old"), 0);
    (void)run_line("LABEL\\XAXIS `Time (s)'", labels);
    EXPECT_EQ(getlab("XLABEL"), "Time (s)");
    (void)run_line("LABEL\\YAXIS", labels);
    EXPECT_EQ(getlab("YLABEL"), "");
    (void)run_line("LABEL\\-XAXIS `neg'", labels);
    // The minus sign turns the choice round: \-XAXIS sets the y label and leaves the x label as it
    // was.
    EXPECT_EQ(getlab("YLABEL"), "neg");
    EXPECT_NE(run_line("LABEL\\XAXIS 5", labels, 1).find("expecting text string"), std::string::npos);
    // Without an axis the command does nothing and fails quietly; an unknown qualifier only warns.
    EXPECT_EQ(run_line("LABEL", labels, 1), "");
    const std::string unknown = run_line("LABEL\\FOO `abc'", labels, 1);
    EXPECT_NE(unknown.find("unknown qualifier: FOO"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("expecting"), std::string::npos) << unknown;
    // Neither the number given as text nor the unknown qualifier has changed the label set at the
    // start.
    EXPECT_EQ(getlab("XLABEL"), "Time (s)");
}

}  // namespace
