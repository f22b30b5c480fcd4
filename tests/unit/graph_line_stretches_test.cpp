// A plain curve's line drawn in stretches on the worker threads against the same curve drawn
// point by point: the same PostScript work file, the same PNG page and the same pen state
// afterwards, for lines that are clipped to the axes, leave the page or the PostScript
// range, hold non-finite points, break on a logarithmic axis, repeat points, or lie far
// from zero; with stretches of a few points (every stretch starts from a guess) and of the
// usual size over several hundred thousand points. Run under ThreadSanitizer by ./test.sh.
#include "recio_test_support.h"
#include "graph_test_support.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/sysutil.h"
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "eval/worker_pool.h"
#include "graph/curve_renderer.h"
#include "graph/line_stretches.h"
#include "graph/polyline.h"
#include "store/temp_space.h"

namespace {

// What a drawing leaves: the work file, the page image and the pen's state.
struct Drawn {
    std::string work, png;
    PostscriptPlot plot;
    PostscriptCurrent current;
    PlotPrevious previous;
    float xlast = 0, ylast = 0;
};

class LineStretchesTest : public recio_test::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        saved_ = Saved{plotmonitor,   plotmonitor2,     hardcopyrange,    hardcopyrange2, monitor2range,
                       monitor2_size, plot_to_monitor2, plot_to_hardcopy, to_bit_or_not,  bitmap_device,
                       plot_clear,    plot_clear_a,     plot_colours,     line_stretches};
        worker_pool::follow_load = false;  // every core in every run, so that the stretches race
        prepare();
    }
    // The page, the paths and the axes every case starts from.
    void prepare() {
        delete_temp_space();
        plotmonitor = {0, 6};
        plotmonitor2 = {14, kWork};
        hardcopyrange = {0, 10, 0, 10, 1};
        monitor2range = {0, 10, 0, 10, 0, 3000, 0, 3000};
        monitor2_size = {0, 3000, 0, 3000};
        plot_to_monitor2 = AffineMap{{300, 0, 0, 300}, {0, 0}};
        hardcopyrange2 = {0, 99, 0, 79};
        plot_to_hardcopy = AffineMap{{9.9f, 0, 0, 7.9f}, {0, 0}};
        to_bit_or_not.well = true;
        bitmap_device.ibit = 6;
        plot_clear.clear = false;
        plot_clear_a = {true, true, true, true};
        plot_colours = {1, 1};
        postscript_linewidth.pwidth = 2;
        vexeli();
        ASSERT_NO_FATAL_FAILURE(graph_test::set_plain_axes());
    }
    void TearDown() override {
        worker_pool::follow_load = true;
        delete_temp_space();
        vexeli();
        gd_free();
        plotmonitor = saved_.m1;
        plotmonitor2 = saved_.m2;
        hardcopyrange = saved_.page;
        hardcopyrange2 = saved_.page2;
        monitor2range = saved_.r2;
        monitor2_size = saved_.size2;
        plot_to_monitor2 = saved_.to_m2;
        plot_to_hardcopy = saved_.to_page;
        to_bit_or_not = saved_.well;
        bitmap_device = saved_.bitmap;
        plot_clear = saved_.clear;
        plot_clear_a = saved_.clear_a;
        plot_colours = saved_.colours;
        line_stretches = saved_.stretches;
        plot_previous = {};
        FileTest::TearDown();
    }

    // The curve drawn on a fresh page after a stroke of the axes' kind, in stretches of per
    // points (0: point by point).
    Drawn draw(const CurveArrays& curve, std::int64_t per) {
        static int run = 0;
        const std::string name = "work" + std::to_string(++run);
        recio::close_unit(kWork);
        EXPECT_EQ(recio::open_unit(kWork, path(name.c_str()), recio::Status::New, recio::Form::Formatted), 0);
        line_stretches = per > 0 ? LineStretches{1, per} : LineStretches{LLONG_MAX, 512};
        gd_setup(100, 80);
        postscript_plot_init(kWork);
        plot_previous = {};
        plothardcopy.xlast = plothardcopy.ylast = 0;
        plot_r(0.5f, 0.5f, 3);
        plot_r(9.5f, 0.5f, 2);
        vexel_r_first.first = true;
        EXPECT_EQ(orvanda_vxlt(curve), 0);
        Drawn d;
        d.plot = postscriptplot;
        d.current = postscript_current;
        d.previous = plot_previous;
        d.xlast = plothardcopy.xlast;
        d.ylast = plothardcopy.ylast;
        EXPECT_EQ(recio::flush_unit(kWork), 0);
        d.work = contents(path(name.c_str()));
        const std::string png = path((name + ".png").c_str());
        EXPECT_EQ(gd_write_png(png), 0);
        d.png = contents(png);
        return d;
    }

    // The curve drawn point by point and in stretches of each size given.
    void expect_same(const CurveArrays& curve, std::initializer_list<std::int64_t> sizes, const char* what) {
        const Drawn one = draw(curve, 0);
        ASSERT_GT(one.work.size(), 1000u) << what;
        for (const std::int64_t per : sizes) {
            const Drawn d = draw(curve, per);
            EXPECT_TRUE(d.work == one.work) << what << ", stretches of " << per << ": work files differ";
            EXPECT_TRUE(d.png == one.png) << what << ", stretches of " << per << ": pages differ";
            const PostscriptPlot& a = one.plot;
            const PostscriptPlot& b = d.plot;
            EXPECT_EQ((std::vector<int>{a.new_box, a.ixll, a.iyll, a.ixur, a.iyur, a.npath, a.widest,
                                        one.current.icx, one.current.icy, one.previous.ipenp}),
                      (std::vector<int>{b.new_box, b.ixll, b.iyll, b.ixur, b.iyur, b.npath, b.widest,
                                        d.current.icx, d.current.icy, d.previous.ipenp}))
                << what << ", stretches of " << per;
            EXPECT_EQ((std::vector<float>{one.previous.xp, one.previous.yp, one.xlast, one.ylast}),
                      (std::vector<float>{d.previous.xp, d.previous.yp, d.xlast, d.ylast}))
                << what << ", stretches of " << per;
        }
    }

    static constexpr int kWork = 41;

private:
    struct Saved {
        PlotMonitor m1;
        PlotMonitor2 m2;
        HardcopyRange page;
        HardcopyRange2 page2;
        MonitorRange r2;
        MonitorSize size2;
        AffineMap to_m2, to_page;
        ToBitOrNot well;
        BitmapDevice bitmap;
        PlotClear clear;
        PlotClearA clear_a;
        PlotColours colours;
        LineStretches stretches;
    };
    Saved saved_{};
};

CurveArrays curve_from(int n, const std::function<double(int)>& x, const std::function<double(int)>& y) {
    std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        xs[static_cast<std::size_t>(i)] = x(i);
        ys[static_cast<std::size_t>(i)] = y(i);
    }
    return graph_test::curve_of(xs, ys);
}

TEST_F(LineStretchesTest, SameOutputAsPointByPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto along = [](int n) { return [n](int i) { return 8.0 * i / n; }; };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, float>> attributes;
        std::function<void()> setup;
        std::function<double(int)> y;
        bool repeated_x;  // x in steps of 1/64: many points on one pixel
    };
    const std::vector<Case> cases{
        {"inside the axes", {}, [] {}, [](int i) { return 4.0 + 3.5 * std::sin(i / 500.0); }, false},
        {"crossing the axis box", {}, [] {}, [](int i) { return 4.0 + 7.0 * std::sin(i * 0.37); }, false},
        {"axes beyond the page", {{"XLAXIS", -3}, {"XUAXIS", 14}, {"YUAXIS", 12}}, [] {},
         [](int i) { return 4.0 + 4.5 * std::sin(i / 50.0); }, false},
        {"PostScript range inside the page", {}, [] { monitor2range = {2, 8, 1.5f, 7.5f, 0, 3000, 0, 3000}; },
         [](int i) { return 4.0 + 4.0 * std::sin(i / 40.0); }, false},
        {"non-finite points", {}, [] {},
         [nan, inf](int i) { return i % 97 == 5 ? nan : i % 101 == 7 ? inf : i % 89 == 0 ? -inf : 4.0 + std::sin(i / 9.0); },
         false},
        {"logarithmic axis with values it cannot show", {{"YLOG", 10}, {"YMIN", -2}, {"YMAX", 1}}, [] {},
         [](int i) { return i % 53 < 3 ? -1.0 : i % 61 == 0 ? 0.0 : 1.0 + std::cos(i / 30.0); }, false},
        {"repeated points", {}, [] {}, [](int i) { return std::floor(4.0 + 3.0 * std::sin(i / 300.0)); }, true},
        {"clipping off", {{"CLIP", 0}}, [] {}, [](int i) { return 4.0 + 9.0 * std::sin(i * 0.05); }, false},
        {"axes far from zero", {{"XMIN", 1.0e6f}, {"XMAX", 1.0e6f + 8}}, [] {},
         [](int i) { return 4.0 + 3.0 * std::sin(i / 70.0); }, false},
    };
    for (const Case& c : cases) {
        prepare();
        for (const auto& [name, value] : c.attributes) ASSERT_EQ(setnam(name, value), 0) << name;
        c.setup();
        const int n = 6000;
        const float x0 = getnam("XMIN");
        const CurveArrays curve = curve_from(
            n, [&](int i) { return x0 + (c.repeated_x ? std::floor(along(n)(i) * 64.0) / 64.0 : along(n)(i)); }, c.y);
        expect_same(curve, {1, 7, 1000}, c.what);
    }
}

TEST_F(LineStretchesTest, LongLineInStretchesOfTheUsualSize) {
    const int n = 300000;
    const CurveArrays curve = curve_from(
        n, [n](int i) { return 8.0 * (i + 1) / n; }, [](int i) { return 4.0 + 3.8 * std::sin((i + 1) / 5000.0); });
    ASSERT_EQ(setnam("MASK", -1), 0);  // per-point symbol codes, all blank
    CurveArrays with_codes = curve;
    with_codes.ichar = graph_test::temp_codes(std::vector<signed char>(static_cast<std::size_t>(n), 0));
    expect_same(with_codes, {512}, "a long line");  // several rounds of stretches
}

}  // namespace
