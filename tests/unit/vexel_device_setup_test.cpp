// Device configuration: set_plot_devices (start-up case, refusals that store nothing,
// PaintJet pages, PNG page, inches) and the range routines' clamping and refusals.
#include "core/device_ranges.h"
#include "devices/plot_devices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class DeviceSetup : public ::testing::Test {
protected:
    struct Saved {
        PlotMonitor m1;
        PlotMonitor2 m2;
        BitmapDevice bit;
        ToBitOrNot well;
        HardcopyRange page;
        HardcopyRange2 pixels;
        MonitorRange r1, r2;
        MonitorRangeArgs a1, a2;
        MonitorSize s1, s2;
        AffineMap hp, mh, pm, mp, mh2, pm2, mp2;
        GraphicsBitmap raster;
    };
    static Saved snapshot() {
        return {plotmonitor,      plotmonitor2,   bitmap_device,   to_bit_or_not,   hardcopyrange,       hardcopyrange2,
                monitorrange,     monitor2range,  monitor_range2,  monitor2_range2, monitor_size,        monitor2_size,
                plot_to_hardcopy, hardcopy_to_monitor, plot_to_monitor, monitor_to_plot, hardcopy_to_monitor2,
                plot_to_monitor2, monitor2_to_plot, graphics_bitmap};
    }
    static void restore(const Saved& s) {
        plotmonitor = s.m1;
        plotmonitor2 = s.m2;
        bitmap_device = s.bit;
        to_bit_or_not = s.well;
        hardcopyrange = s.page;
        hardcopyrange2 = s.pixels;
        monitorrange = s.r1;
        monitor2range = s.r2;
        monitor_range2 = s.a1;
        monitor2_range2 = s.a2;
        monitor_size = s.s1;
        monitor2_size = s.s2;
        plot_to_hardcopy = s.hp;
        hardcopy_to_monitor = s.mh;
        plot_to_monitor = s.pm;
        monitor_to_plot = s.mp;
        hardcopy_to_monitor2 = s.mh2;
        plot_to_monitor2 = s.pm2;
        monitor2_to_plot = s.mp2;
        graphics_bitmap = s.raster;
    }
    void SetUp() override { saved_ = snapshot(); }
    void TearDown() override { restore(saved_); }

    // Runs set_plot_devices with the current bitmap code unless one is given, so that no
    // page start is triggered; returns the status and keeps what it wrote.
    int configure(int imon1, int imon2, std::string_view units, std::string_view mode, int ibit = -1, int npages = 1) {
        testing::internal::CaptureStdout();
        const int status = set_plot_devices(imon1, 6, imon2, 7, ibit < 0 ? bitmap_device.ibit : ibit, units, mode, npages);
        output = testing::internal::GetCapturedStdout();
        return status;
    }

    std::string output;
    Saved saved_{};
};

}  // namespace

TEST_F(DeviceSetup, StartUpCaseVt640AndPostScript) {
    ASSERT_EQ(configure(1, 14, "CM", "L"), 0);
    EXPECT_EQ(output, "");
    EXPECT_FLOAT_EQ(hardcopyrange.xmaxhp, 25.0f);  // landscape: the page's long side along x
    EXPECT_FLOAT_EQ(hardcopyrange.ymaxhp, 19.0f);
    EXPECT_EQ(monitorrange.xminm, 4.0f);
    EXPECT_EQ(monitorrange.xmaxm, 634.0f);
    EXPECT_EQ(monitorrange.yminm, 0.0f);
    EXPECT_EQ(monitorrange.ymaxm, 479.0f);
    EXPECT_EQ(monitor2range.xminm, 150.0f);
    EXPECT_EQ(monitor2range.xmaxm, 3102.0f);
    EXPECT_EQ(monitor2range.yminm, 150.0f);
    EXPECT_EQ(monitor2range.ymaxm, 2394.0f);
    EXPECT_EQ(plotmonitor.imonitor, 1);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);
    // The page corners land on the screen range; the clip range is a little wider.
    EXPECT_NEAR(plot_to_monitor.x_of(25, 19), 634.0f, 1e-3);
    EXPECT_NEAR(plot_to_monitor.y_of(25, 19), 479.0f, 1e-3);
    EXPECT_LT(monitorrange.xminmp, 0.0f);
    EXPECT_GT(monitorrange.xmaxmp, 25.0f);
}

TEST_F(DeviceSetup, RefusalsStoreNothing) {
    ASSERT_EQ(configure(1, 14, "CM", "L"), 0);
    const Saved before = snapshot();
    struct Case { int imon1, imon2; const char* units; const char* mode; int ibit; int status; const char* text; };
    const Case cases[] = {
        {0, 0, "MM", "L", 0, 5, " *** ERROR SET_PLOT_DEVICES: Invalid units\n"},
        {0, 18, "CM", "L", 0, 3, " *** ERROR in SET_PLOT_DEVICES: invalid second monitor\n"},
        {0, 0, "CM", "L", 42, 4, " *** ERROR SET_PLOT_DEVICES: Invalid bitmap device\n"},
        {0, 0, "CM", "L", 7, 4, " *** ERROR in SET_PLOT_DEVICES: invalid bitmap device\n"},
        {0, 0, "CM", "X", 0, 1, " *** ERROR in SET_PLOT_DEVICES: invalid mode\n"},
        {5, 0, "CM", "L", 0, 2, " *** ERROR in SET_PLOT_DEVICES: invalid first monitor\n"},
        {17, 0, "CM", "L", 0, 2,
         " *** ERROR in terminal characteristics file\n  \n KELVOR_GENTERM on line     1\n"
         " *** ERROR in SET_PLOT_DEVICES: generic terminal\n"},
    };
    // The generic terminal's characteristics file begins with a blank line.
    char genterm[] = "/tmp/orvanda_gentermXXXXXX";
    const int fd = ::mkstemp(genterm);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\nRANGE\n", 7), 7);
    ::close(fd);
    ::setenv("KELVOR_GENTERM", genterm, 1);
    for (const Case& c : cases) {
        EXPECT_EQ(configure(c.imon1, c.imon2, c.units, c.mode, c.ibit), c.status) << c.text;
        EXPECT_EQ(output, c.text);
        const Saved after = snapshot();
        EXPECT_EQ(after.m1.imonitor, before.m1.imonitor);
        EXPECT_EQ(after.m2.imonitor2, before.m2.imonitor2);
        EXPECT_EQ(after.bit.ibit, before.bit.ibit);
        EXPECT_EQ(after.page.xmaxhp, before.page.xmaxhp);
        EXPECT_EQ(after.r1.xminm, before.r1.xminm);
    }
    ::unsetenv("KELVOR_GENTERM");
    std::remove(genterm);
}

TEST_F(DeviceSetup, PaintJetPagesAndInches) {
    ASSERT_EQ(configure(0, 14, "CM", "L", 5, 12), 0);
    EXPECT_EQ(hardcopyrange2.xmaxh2, 9899.0f);  // 0..19799 asked, the ink-jet raster is clamped
    EXPECT_EQ(plotmonitor2.imonitor2, 0);
    EXPECT_EQ(graphics_bitmap.nydim, 3 * 9900);
    ASSERT_EQ(configure(0, 14, "in", "L", 5, 1), 0);
    EXPECT_FLOAT_EQ(hardcopyrange.xminhp, 0.25f);
    EXPECT_FLOAT_EQ(hardcopyrange.xmaxhp, 10.75f);
    EXPECT_FLOAT_EQ(hardcopyrange.yminhp, 0.25f);
    EXPECT_FLOAT_EQ(hardcopyrange.ymaxhp, 7.75f);
    EXPECT_EQ(hardcopyrange2.xminh2, 45.0f);
    EXPECT_EQ(hardcopyrange2.xmaxh2, 1934.0f);
}

TEST_F(DeviceSetup, PngPage) {
    for (const char* mode : {"L", "P"}) {
        ASSERT_EQ(configure(0, 0, "CM", mode, 6), 0);
        EXPECT_EQ(hardcopyrange2.xmaxh2, 399.0f);
        EXPECT_EQ(hardcopyrange2.ymaxh2, 399.0f);
        EXPECT_EQ(hardcopyrange.iorienth, 1) << mode;
        EXPECT_TRUE(to_bit_or_not.well);
    }
}

TEST_F(DeviceSetup, RangeRoutinesClampAndRefuse) {
    bitmap_device.ibit = 6;
    ASSERT_EQ(hardcopy_range(0, 0, 0, 10, 0, 1, 0, 1, 5), 0);
    EXPECT_EQ(hardcopyrange2.xmaxh2, 1.0f);  // PNG of width 0 is one pixel wide
    EXPECT_EQ(hardcopyrange.iorienth, 1);
    bitmap_device.ibit = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(hardcopy_range(0, 10, 0, 10, 3, 3, 0, 1, 1), 1);
    float x0 = 0, x1 = 0, y0 = 0, y1 = 479;
    EXPECT_EQ(monitor_range(1, 6, 0, 10, 0, 10, x0, x1, y0, y1, 1), 1);
    EXPECT_EQ(monitor2_range(21, 7, 0, 10, 0, 10, 0, 1, 0, 1, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ***Error*** in HARDCOPY_RANGE: XMINHP = XMAXHP.\n"
              "  ***Error*** in MONITOR_RANGE: XMINM = XMAXM\n"
              " ***Error*** in MONITOR2_RANGE: Invalid monitor type:    21\n");
}

TEST_F(DeviceSetup, RotatedHardcopyKeepsTheMonitorUpright) {
    bitmap_device.ibit = 0;
    ASSERT_EQ(hardcopy_range(0, 400, 0, 587, 0, 25, 0, 19, -1), 0);
    float x0 = 0, x1 = 639, y0 = 0, y1 = 479;
    ASSERT_EQ(monitor_range(1, 6, 0, 400, 0, 587, x0, x1, y0, y1, -1), 0);
    // The page's x runs along the bitmap's y...
    EXPECT_NEAR(plot_to_hardcopy.x_of(0, 0), 400.0f, 1e-3);
    EXPECT_NEAR(plot_to_hardcopy.y_of(25, 0), 587.0f, 1e-3);
    // ...but on the monitor the page's corners are its corners.
    EXPECT_NEAR(plot_to_monitor.x_of(0, 0), 0.0f, 1e-3);
    EXPECT_NEAR(plot_to_monitor.y_of(0, 0), 0.0f, 1e-3);
    EXPECT_NEAR(plot_to_monitor.x_of(25, 19), 639.0f, 1e-2);
    EXPECT_NEAR(plot_to_monitor.y_of(25, 19), 479.0f, 1e-2);
    EXPECT_NEAR(monitor_to_plot.x_of(639, 479), 25.0f, 1e-4);
}
