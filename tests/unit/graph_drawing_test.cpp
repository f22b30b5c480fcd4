// The data-drawing entry and the window redraw on the recording device: the automatic
// increment marker comes back on every return, an invalid mode draws nothing, and a redraw
// gives back only its own temporary arrays.
#include "vexel_test_support.h"

#include "core/attributes.h"
#include "core/axes.h"
#include "graph/data_drawing.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/settings.h"
#include "store_test_support.h"

#include <vector>

namespace {

using store_test::output_of;
using store_test::temp_reals;

// Runs small curves through orvanda_vexel and graph_replot, then judges them by the settings read
// back with getnam and by the calls recorded for monitor1. SetUp fixes the axes and empties the
// window count and the replot store. TearDown drops the stored curves before the temporary arrays
// that the tests allocated.
class DataDrawing : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        vexeli();
        // Saved before the first ASSERT: if a setting is refused, GoogleTest skips the test body
        // but still runs TearDown, which copies this back.
        saved_settings_ = miscellaneous;
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9}, {"XAUTO", 2}, {"YAUTO", 2},
                 {"XLOG", 0}, {"YLOG", 0}, {"MASK", 0}, {"HISTYP", 0}, {"ERRBAR", 0}})
            ASSERT_EQ(setnam(name, value), 0) << name;
        orvanda_window.numwindow = 0;
        replot_clear();
    }
    void TearDown() override {
        replot_clear();
        delete_temp_space();
        miscellaneous = saved_settings_;
        vexeli();
        RecordingFixture::TearDown();
    }
    // x and y must have equal lengths, since npt is taken from x alone.
    static CurveArrays curve(const std::vector<double>& x, const std::vector<double>& y) {
        CurveArrays c;
        c.initx = temp_reals(x);
        c.inity = temp_reals(y);
        c.npt = static_cast<std::int32_t>(x.size());
        return c;
    }
    Miscellaneous saved_settings_;
};

TEST_F(DataDrawing, AutomaticIncrementMarkerComesBackOnEveryReturn) {
    ASSERT_EQ(setnam("NLXINC", -1000), 0);
    ASSERT_EQ(setnam("NLYINC", -5), 0);
    orvanda_vexel(curve({0.3, 97}, {1, 2}), draw_curve_only);
    EXPECT_EQ(long_incs.nxs, -1000);
    EXPECT_EQ(long_incs.nys, -5);
    EXPECT_EQ(getnam("NLXINC"), -1000.0f);
    EXPECT_EQ(getnam("NLYINC"), 5.0f);  // a negative count lasts one drawing
    // The largest x is 97, and automatic scaling rounds the axis end up to 100.
    EXPECT_EQ(getnam("XMAX"), 100.0f);
    EXPECT_FALSE(monitor1().empty());

    // One point is allocated but npt is 0, so this covers the return for an empty curve.
    CurveArrays none = curve({1}, {1});
    none.npt = 0;
    orvanda_vexel(none, draw_curve_only);
    EXPECT_EQ(getnam("NLXINC"), -1000.0f);
}

TEST_F(DataDrawing, InvalidModeDrawsNothing) {
    ASSERT_EQ(setnam("NLXINC", -1000), 0);
    for (int mode : {0, 5}) {
        // Each mode needs an empty log, or calls recorded earlier would count against it.
        clear_log();
        const std::string out = output_of([&] { orvanda_vexel(curve({1, 2}, {1, 2}), mode); });
        EXPECT_EQ(out, " *** VEXEL ERROR: IAXIS is invalid\n") << mode;
        EXPECT_TRUE(monitor1().empty()) << mode;
        EXPECT_EQ(getnam("NLXINC"), -1000.0f);
    }
}

TEST_F(DataDrawing, RedrawGivesBackOnlyItsOwnTemporaryArrays) {
    miscellaneous.iauto = 1;
    ReplotArrays a;
    a.x = temp_reals({0, 1});
    a.y = temp_reals({0, 1});
    ASSERT_EQ(replot_store("GRAPH", 0, 0, 0, 0, a, 2), 0);
    a.x = temp_reals({0, 10});
    a.y = temp_reals({0, 10});
    ASSERT_EQ(replot_store("GRAPH", 0, 0, 0, 0, a, 2), 0);
    // Counted after both curves are stored, so an array left behind by the redraw would raise it.
    const int listed = orvanda_temp_space.isave;
    const std::int32_t callers = a.x;
    graph_replot(2, false);
    EXPECT_EQ(orvanda_temp_space.isave, listed);
    // x was allocated just before y, so it is second from the end: with four arrays listed, slot
    // 2.
    EXPECT_EQ(orvanda_temp_space.iad[static_cast<std::size_t>(listed - 2)], callers);
    // Both curves drawn on scales covering them both.
    EXPECT_EQ(getnam("XMAX"), 10.0f);
    EXPECT_EQ(getnam("YMAX"), 10.0f);
    EXPECT_FALSE(monitor1().empty());
}

}  // namespace
