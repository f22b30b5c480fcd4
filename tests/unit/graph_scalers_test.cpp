// Axis scaling: nice limits of scale1d, the autoscaler on linear, virtual, logarithmic and
// restricted axes, the AUTOSCALE modes and the equal-scale box of commensurate.
#include "vexel_font_test_support.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "graph/scalers.h"
#include "interp/settings.h"
#include "platform/interrupt.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Runs the scalers on a fixed square page. The tests pass settings in through the attribute table
// and read the results from it. The page range and iauto are saved by hand, and vexeli() resets
// the attributes.
class Scalers : public TestFontFolder {
protected:
    void SetUp() override {
        TestFontFolder::SetUp();
        write_fonts(simple_test_font);
        saved_page_ = hardcopyrange;
        saved_iauto_ = miscellaneous.iauto;
        hardcopyrange = {0, 20, 0, 20, 1};  // a square page, window 0..100 %
        vexeli();
    }
    void TearDown() override {
        // The page range goes back before vexeli(), so that the attributes are set up again for
        // the restored page and not for the test's square one.
        hardcopyrange = saved_page_;
        miscellaneous.iauto = saved_iauto_;
        vexeli();
        TestFontFolder::TearDown();
    }
    static float at(const char* name) { return getnam(name); }
    // ASSERT_EQ needs a void function. When it fails it leaves only this helper, and the calling
    // test goes on.
    static void set(const char* name, float v) { ASSERT_EQ(setnam(name, v), 0) << name; }
    HardcopyRange saved_page_{};
    int saved_iauto_ = 0;
};

// One call of scale1d: the data range and the requested number of intervals, then the expected
// limits and step.
struct NiceCase {
    double xmin, xmax;
    int n;
    double lo, hi, inc;
};

TEST_F(Scalers, Scale1dNiceLimits) {
    // The number of intervals is only a request: -7..13 with 4 gives step 5 and limits -10..15,
    // which is five intervals. Equal limits are opened up first: 3 becomes 0..6, -2 becomes -4..0
    // and 0 becomes -1..1.
    const NiceCase cases[] = {
        {0, 10, 5, 0, 10, 2},     {3, 3, 5, 0, 6, 1},       {0, 0, 5, -1, 1, 0.5},   {-2, -2, 4, -4, 0, 1},
        {0.3, 97, 5, 0, 100, 20}, {-7, 13, 4, -10, 15, 5},  {-2, 4, 5, -2, 4, 1},    {0.001, 0.0093, 3, 0, 0.01, 0.002},
    };
    for (const NiceCase& c : cases) {
        double xmin = c.xmin, xmax = c.xmax, lo = 0, hi = 0, inc = 0;
        scale1d(xmin, xmax, c.n, lo, hi, inc);
        EXPECT_NEAR(lo, c.lo, 1e-12) << c.xmin << ".." << c.xmax;
        EXPECT_NEAR(hi, c.hi, 1e-12) << c.xmin << ".." << c.xmax;
        EXPECT_NEAR(inc, c.inc, 1e-12) << c.xmin << ".." << c.xmax;
    }
}

TEST_F(Scalers, Scale1dRefusesBadArgumentsWithOutputsUntouched) {
    struct Bad {
        double xmin, xmax;
        int n;
        const char* text;
    };
    const Bad cases[] = {{0, 10, 0, "requested number of intervals = 0"},
                         {0, 10, -3, "requested number of intervals < 0"},
                         {10, 0, 5, "minimum > maximum"}};
    for (const Bad& c : cases) {
        // The outputs start at 7, 8 and 9, values no case would produce, so any write before the
        // refusal shows.
        double xmin = c.xmin, xmax = c.xmax, lo = 7, hi = 8, inc = 9;
        testing::internal::CaptureStdout();
        scale1d(xmin, xmax, c.n, lo, hi, inc);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_EQ(lo, 7);
        EXPECT_EQ(hi, 8);
        EXPECT_EQ(inc, 9);
    }
    // A comparison with NaN is false, so a test for minimum > maximum alone would let this range
    // through.
    double xmin = std::numeric_limits<double>::quiet_NaN(), xmax = 1, lo = 7, hi = 8, inc = 9;
    scale1d(xmin, xmax, 5, lo, hi, inc);
    EXPECT_EQ(lo, 7);
}

TEST_F(Scalers, AutoscaleLinearAndVirtual) {
    const std::vector<double> x{0.3, 50, 97};
    const std::vector<double> y{1, 2, 3};
    set("XAUTO", 2);
    set("NLXINC", 0);
    // Mode 2 rounds the limits outward: 0.3..97 becomes 0..100 with step 20. NLXINC 0 leaves the
    // number of intervals to the scaler, which stores 5. XAUTO then drops to 0, so the next call
    // would take the axis as fixed.
    gauto_arrays(x.data(), y.data(), 3);
    EXPECT_EQ(at("XMIN"), 0);
    EXPECT_EQ(at("XMAX"), 100);
    EXPECT_EQ(at("NLXINC"), 5);
    EXPECT_EQ(at("XAUTO"), 0);

    set("XAUTO", 3);
    // Mode 3 keeps the data's own limits in XMIN and XMAX and puts the rounded ones, 0 and 100, in
    // XVMIN and XVMAX.
    gauto_arrays(x.data(), y.data(), 3);
    EXPECT_FLOAT_EQ(at("XMIN"), 0.3f);
    EXPECT_FLOAT_EQ(at("XMAX"), 97);
    EXPECT_EQ(at("XVMIN"), 0);
    EXPECT_EQ(at("XVMAX"), 100);
    EXPECT_EQ(at("XAUTO"), 0);
}

TEST_F(Scalers, AutoscaleWithRequestedIntervalsUsesScale2) {
    const std::vector<double> x{0, 10};
    const std::vector<double> y{0, 1};
    set("XAUTO", 1);
    set("NLXINC", 4);
    // A nonzero NLXINC is kept as given: 0..10 is cut into 4 intervals of 2.5.
    gauto_arrays(x.data(), y.data(), 2);
    EXPECT_EQ(at("XMIN"), 0);
    EXPECT_EQ(at("XMAX"), 10);
    EXPECT_EQ(at("NLXINC"), 4);
}

TEST_F(Scalers, AutoscaleLogarithmicAxis) {
    const std::vector<double> x{0.05, 3, 3000};
    const std::vector<double> y{1, 2, 3};
    set("XLOG", 10);
    set("XAUTO", 2);
    // Limits of a logarithmic axis are exponents, rounded outward to whole ones. The logarithm of
    // 0.05 is about -1.3, giving -2, and that of 3000 is about 3.48, giving 4.
    gauto_arrays(x.data(), y.data(), 3);
    EXPECT_EQ(at("XMIN"), -2);
    EXPECT_EQ(at("XMAX"), 4);
    EXPECT_EQ(at("NXDIG"), 4);
    EXPECT_EQ(at("XAUTO"), 0);
}

TEST_F(Scalers, FixedOtherAxisRestrictsThePoints) {
    const std::vector<double> x{1, 5, 9, 100};
    const std::vector<double> y{5, 15, 12, 30};  // only x 5 and 9 have y in 10..20
    set("YAUTO", 0);
    set("YMIN", 20);  // either order
    set("YMAX", 10);
    set("XAUTO", 2);
    gauto_arrays(x.data(), y.data(), 4);
    EXPECT_EQ(at("XMIN"), 5);
    EXPECT_EQ(at("XMAX"), 9);

    const std::vector<double> far{50, 60};
    set("XAUTO", 2);
    set("XMIN", 3);
    // Both y values lie outside 10..20, so no point is left to scale by. The axis falls back to
    // 0..1 with one interval, replacing the XMIN of 3 set above.
    gauto_arrays(x.data(), far.data(), 2);
    EXPECT_EQ(at("XMIN"), 0);
    EXPECT_EQ(at("XMAX"), 1);
    EXPECT_EQ(at("NLXINC"), 1);
}

TEST_F(Scalers, ZeroPullAndNonFinitePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x{5, nan, 9, 1e300, 7};
    const std::vector<double> y{1, 2, inf, 4, 5};
    set("XAUTO", 2);
    set("XZERO", 1);
    set("YAUTO", 2);
    // A point counts only if both its values are usable: x = 9 is dropped for its infinite y. That
    // leaves x 5 and 7 with y 1 and 5. XZERO then pulls the lower x limit to 0 and is itself
    // reset.
    gauto_arrays(x.data(), y.data(), 5);
    EXPECT_EQ(at("XMIN"), 0);
    EXPECT_EQ(at("XMAX"), 7);  // 0..7: points with NaN, inf or beyond 4-byte range are ignored
    EXPECT_EQ(at("XZERO"), 0);
    EXPECT_EQ(at("YMIN"), 1);
    EXPECT_EQ(at("YMAX"), 5);

    const std::vector<double> bad{nan, inf};
    set("XAUTO", 2);
    set("YAUTO", 2);
    // With no usable point at all, both axes get 0..1 and their automatic modes are still switched
    // off.
    gauto_arrays(bad.data(), bad.data(), 2);
    EXPECT_EQ(at("XMIN"), 0);
    EXPECT_EQ(at("XMAX"), 1);
    EXPECT_EQ(at("YMAX"), 1);
    EXPECT_EQ(at("XAUTO"), 0);
    EXPECT_EQ(at("YAUTO"), 0);
}

// A long curve is scanned in blocks on the worker threads: the extremes are found in any
// block, past the points that are not finite or lie outside the fixed other axis.
TEST_F(Scalers, LongCurveExtremesOverBlocks) {
    // Five stretches of 65536 points and a remainder of 17, so that the work does not divide
    // evenly.
    const int n = 5 * 65536 + 17;
    std::vector<double> x(n), y(n, 5.0);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::sin(i * 0.001);
    for (int i = 0; i < n; i += 997) x[static_cast<std::size_t>(i)] = std::numeric_limits<double>::quiet_NaN();
    // The sine stays within -1..1, so these two planted values are the true extremes. They are
    // written after the NaN loop, which could otherwise overwrite them.
    x[4 * 65536 + 3] = -7.5;
    x[2 * 65536 + 100] = 8.25;
    x[70000] = 100;  // outside the fixed y range
    y[70000] = 50;
    // The lowest x of all sits on the very last point, but its infinite y must rule it out.
    x[n - 1] = -50;
    y[n - 1] = std::numeric_limits<double>::infinity();
    set("YAUTO", 0);
    set("YMIN", 0);
    set("YMAX", 10);
    set("XAUTO", 3);
    gauto_arrays(x.data(), y.data(), n);
    EXPECT_EQ(at("XMIN"), -7.5f);
    EXPECT_EQ(at("XMAX"), 8.25f);
    // With the interrupt key pressed the scan stops and the axes are left as they were.
    set("XAUTO", 3);
    set("YAUTO", 2);
    // The modes stay at 3 and 2 after a stopped scan, so a later call would still autoscale both
    // axes.
    ctrlc.ctrlc_called = 1;
    gauto_arrays(x.data(), y.data(), n);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(at("XAUTO"), 3);
    EXPECT_EQ(at("YAUTO"), 2);
    EXPECT_EQ(at("XMIN"), -7.5f);
    EXPECT_EQ(at("YMAX"), 10);
}

TEST_F(Scalers, FixedAxisChoosesTicsAndVirtualLimits) {
    const std::vector<double> v{1, 2};
    set("XAUTO", 0);
    set("YAUTO", 0);
    set("XMIN", 0.3f);
    set("XMAX", 97);
    set("NLXINC", 0);
    set("YMIN", 1);
    set("YMAX", 2);
    set("NLYINC", 3);
    // With both modes 0 the limits are not touched. NLXINC 0 still asks for a number of intervals,
    // 5 for 0.3..97, while the NLYINC of 3 is kept.
    gauto_arrays(v.data(), v.data(), 2);
    EXPECT_FLOAT_EQ(at("XMIN"), 0.3f);
    EXPECT_EQ(at("NLXINC"), 5);
    EXPECT_EQ(at("XVMIN"), 0);
    EXPECT_EQ(at("XVMAX"), 100);
    EXPECT_EQ(at("NLYINC"), 3);
}

TEST_F(Scalers, AutoAxesModes) {
    struct Mode {
        int iauto;
        float xauto, yauto;
    };
    // Modes 1 to 3 scale both axes, x only or y only with mode 2; modes 4 to 6 do the same with
    // mode 3. Both attributes start at 7, so a 0 must really have been written.
    const Mode modes[] = {{1, 2, 2}, {2, 2, 0}, {3, 0, 2}, {4, 3, 3}, {5, 3, 0}, {6, 0, 3}};
    for (const Mode& m : modes) {
        set("XAUTO", 7);
        set("YAUTO", 7);
        miscellaneous.iauto = m.iauto;
        auto_axes();
        EXPECT_EQ(at("XAUTO"), m.xauto) << m.iauto;
        EXPECT_EQ(at("YAUTO"), m.yauto) << m.iauto;
    }
    set("XAUTO", 1);
    // A value outside the table leaves the attributes alone.
    miscellaneous.iauto = -1;
    auto_axes();
    EXPECT_EQ(at("XAUTO"), 1);
}

TEST_F(Scalers, CommensurateBoxInASquareWindow) {
    const std::vector<double> x{0, 10};
    const std::vector<double> y{0, 5};
    set("XAUTO", 2);
    // x gets 0..10 with step 2 and y 0..5 with step 1, five intervals each. The x axis spans
    // 15..90 %, so the y axis gets 37.5 %, from 31.25 to 68.75 %.
    commensurate_arrays(x.data(), y.data(), 2);
    EXPECT_EQ(at("XAUTO"), 0);
    EXPECT_EQ(at("NLXINC"), 5);
    EXPECT_EQ(at("NLYINC"), 5);
    EXPECT_EQ(at("XMAX"), 10);
    EXPECT_EQ(at("YMAX"), 5);
    EXPECT_FLOAT_EQ(at("%XLAXIS"), 15);
    EXPECT_FLOAT_EQ(at("%XUAXIS"), 90);
    // y axis half as long as x (75 % / 2), centred in the window
    EXPECT_FLOAT_EQ(at("%YUAXIS") - at("%YLAXIS"), 37.5f);
    EXPECT_FLOAT_EQ(at("%YLAXIS") + at("%YUAXIS"), 100);

    // With the flag false scales_commensurate changes nothing, so the 12 stays. Once the flag is
    // true the box is worked out again from these limits and the axis returns to 15.
    scales_comm = {0, 10, 0, 5, false};
    set("%XLAXIS", 12);
    scales_commensurate();
    EXPECT_EQ(at("%XLAXIS"), 12);
    scales_comm.commensurate = true;
    scales_commensurate();
    EXPECT_FLOAT_EQ(at("%XLAXIS"), 15);
    // scales_comm is global and TearDown does not reset it.
    scales_comm = {};
}

}  // namespace
