// PEAK on a stored curve, driven by the scripted cursor and drawn on the recording device:
// the scans and their arrows, the fits and their refusals, recording, curve choice and the
// checks before the dialogue. The axis box runs from 1 to 9 plot units over x 0..10 and
// y 0..25, so data point (x, y) sits at (1 + 0.8 x, 1 + 0.32 y).
#include "graph_test_support.h"
#include "store_test_support.h"
#include "vexel_test_support.h"

#include <deque>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "devices/crosshair.h"
#include "draw/cursor_readout.h"
#include "graph/replot_store.h"
#include "numeric/numeric_commands.h"

namespace {

using store_test::data;
using store_test::run_line;

class Peak : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        start({{"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9}, {"XMIN", 0}, {"XMAX", 10},
               {"YMIN", 0}, {"YMAX", 25}, {"XAUTO", 0}, {"YAUTO", 0}, {"XLOG", 0}, {"YLOG", 0},
               {"XLWIND", 0}, {"XUWIND", 10}, {"YLWIND", 0}, {"YUWIND", 10}, {"XLOC", 1}, {"YLOC", 1}});
        std::vector<double> x, y;
        for (int k = 0; k <= 10; ++k) {
            x.push_back(k);
            y.push_back((k - 5.0) * (k - 5.0));
        }
        store_curve(1, x, y);
        std::vector<double> line_y(x);  // curve 2: y = x
        store_curve(2, x, line_y);
        replot_common.ireplot = 1;
    }
    void TearDown() override {
        replot_common.ireplot = 0;
        GraphCommandFixture::TearDown();
    }
    static void store_curve(int slot, const std::vector<double>& x, const std::vector<double>& y) {
        const auto s = static_cast<std::size_t>(slot);
        replot_common.intx[s] = store_test::temp_reals(x);
        replot_common.inty[s] = store_test::temp_reals(y);
        replot_common.numrepl[s] = static_cast<std::int32_t>(x.size());
    }
    // Runs PEAK with the keys (each at the given cursor position); E ends it.
    std::string run(const std::string& line, const std::string& keys, int status = 0) {
        events_.clear();
        for (const char k : keys) events_.push_back({5, 5, k});
        cursor_script.events = &events_;
        clear_log();
        return run_line(line, peak, status);
    }
    std::deque<CursorEvent> events_;
};

TEST_F(Peak, RightScanFindsTheMinimumWithAnUpArrowThenNoMaximum) {
    const std::string out = run("PEAK px py", ">R+>RE");
    EXPECT_NE(out.find("  <   leftscan      >   rightscan\n"), std::string::npos);
    EXPECT_NE(out.find(" searching for maxima"), std::string::npos);
    EXPECT_NE(out.find(" no peak found"), std::string::npos);
    // Minima mode: the arrow comes from below, its tip at the point (5, 0) = (5, 1).
    const Log m = monitor1();
    ASSERT_GE(m.size(), 5u);
    EXPECT_EQ(m[0], "m1 3 5 0.6");
    EXPECT_EQ(m[1], "m1 2 5 1");
    EXPECT_EQ(data("PX"), (std::vector<double>{5, 5}));
    EXPECT_EQ(data("PY"), (std::vector<double>{0, 0}));
    EXPECT_NE(out.find("   X-cursor    Y-cursor   # saved\n    5.000D+00   0.000D+00       2\n"), std::string::npos) << out;
}

TEST_F(Peak, LeftScanFromTheStartFindsNothing) {
    const std::string out = run("PEAK px py", "<E");
    EXPECT_NE(out.find(" no peak found"), std::string::npos);
    EXPECT_EQ(find_numeric_variable("PX"), 0);  // nothing recorded, nothing stored
}

TEST_F(Peak, ParabolaFits) {
    // F0 is refused; F1 around the start (x = 0) fits y = (x-5)^2 exactly: minimum at 5.
    std::string out = run("PEAK px py", "F0F1RE");
    EXPECT_NE(out.find(" n<0 not allowed, use Pn to set n>0"), std::string::npos);
    EXPECT_NE(out.find(" successful fit, minimum found"), std::string::npos);
    ASSERT_EQ(data("PX").size(), 1u);
    EXPECT_NEAR(data("PX")[0], 5.0, 1e-5);
    // F3 with only 5 points fits what there is and says so.
    replot_common.numrepl[1] = 5;
    out = run("PEAK qx qy", "F3E");
    EXPECT_NE(out.find(" Fewer than 2*n+1 data points available"), std::string::npos);
    // A straight line has no quadratic term: PEAK ends with 1 and stores nothing.
    replot_common.ireplot = 2;
    out = run("PEAK\\PNUM rx ry 2", "RF1E", 1);
    EXPECT_NE(out.find(" quadratic term zero, no peak fit found"), std::string::npos);
    EXPECT_EQ(find_numeric_variable("RX"), 0);
}

TEST_F(Peak, CurveChoice) {
    replot_common.ireplot = 2;
    std::string out = run("PEAK px py", "C0C2E");
    EXPECT_NE(out.find(" invalid curve number entered"), std::string::npos);
    EXPECT_NE(out.find("  Using curve # 2"), std::string::npos);
    out = run("PEAK\\PNUM px py 2.7", "F1E", 1);  // curve 2 (y = x): no quadratic term
    EXPECT_NE(out.find("quadratic term zero"), std::string::npos);
    out = run("PEAK px py", "C!E");
    EXPECT_NE(out.find(" *** invalid numeric cursor code"), std::string::npos);
}

TEST_F(Peak, X11ReadOutInWindowPercent) {
    const CursorReadout kept = cursor_readout;
    miscellaneous.crsrdout = 1;
    plotmonitor.imonitor = 18;
    (void)run("PEAK px py", "E");
    plotmonitor.imonitor = 1;
    EXPECT_FLOAT_EQ(cursor_readout.xcroff, 0.0f);  // page 0..10 = window 0..10
    EXPECT_FLOAT_EQ(cursor_readout.xcrscale, 100.0f);
    EXPECT_FLOAT_EQ(cursor_readout.ycrscale, 100.0f / 0.75f);
    cursor_readout = kept;
}

TEST_F(Peak, RefusalsBeforeTheDialogue) {
    EXPECT_NE(run("PEAK\\PNUM px py 0", "E", 1).find("plot number = 0"), std::string::npos);
    EXPECT_NE(run("PEAK\\PNUM px py 3", "E", 1).find("plot number > maximum plot number"), std::string::npos);
    cursor_script = {};
    plotmonitor.imonitor = 0;
    EXPECT_NE(run_line("PEAK px py", peak, 1).find("the screen device has no graphics cursor"), std::string::npos);
    replot_common.ireplot = 0;
    EXPECT_NE(run_line("PEAK px py", peak, 0).find("there are no plots on the screen"), std::string::npos);
}

}  // namespace
