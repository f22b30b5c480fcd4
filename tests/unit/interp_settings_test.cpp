// The settings block: its name tables agree with their length tables, and
// initialize_orvanda resets what DEFAULTS resets and leaves the rest alone.
#include "interp/settings.h"

#include "core/hatching.h"
#include "core/sysutil.h"
#include "graph/legend.h"
#include "graph/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The tables are read from a freshly built Miscellaneous, so changes that other tests make to the
// global block cannot upset the comparison.
TEST(InterpSettings, NameTablesAgreeWithTheirLengths) {
    const Miscellaneous m;
    for (std::size_t i = 0; i < m.device_names.size(); ++i)
        EXPECT_EQ(lensig(m.device_names[i].view()), m.ldev[i]) << m.device_names[i].view();
    // A bitmap device name is spread over two neighbouring entries, 2k and 2k+1, and lbit[k] holds
    // the length of the joined pair. For k = 4 that means entries 8 and 9.
    for (std::size_t k = 0; k < m.lbit.size(); ++k) {
        const std::string name = std::string(m.bitmap_devicename[2 * k].view()) +
                                 std::string(m.bitmap_devicename[2 * k + 1].view());
        EXPECT_EQ(lensig(name), m.lbit[k]) << name;
    }
    EXPECT_EQ(m.bitmap_devicename[8].str() + m.bitmap_devicename[9].str(), "HPPAINTJET");
    EXPECT_EQ(m.device_size[4].view(), "E:  86.36 x 111.76 cm");
    EXPECT_EQ(m.nunit, 1);
    EXPECT_EQ(m.iwidth, 80);
    EXPECT_TRUE(m.trap && m.execomm && m.history_flag && m.confirm && m.transflag);
    EXPECT_TRUE(tt_active.active);
}

// Values unlike the defaults go in first, so that each expectation after the call can tell a reset
// from a setting left alone. Only the miscellaneous block is saved and put back; the other globals
// keep what the reset gave them.
TEST(InterpSettings, DefaultsResetTheSettingsAndTheWindows) {
    const Miscellaneous saved = miscellaneous;
    comentc.coment = '#';
    comentc.ignore_coment = true;
    shellc.shellchar = '$';
    miscellaneous.defext = "mac";
    miscellaneous.echo = true;
    miscellaneous.iwidth = 100;
    miscellaneous.stack = true;
    miscellaneous.legsiz = 9.0f;
    miscellaneous.history_max = 50;
    // Window 20 lies beyond the 11 default windows. The reset must therefore shrink the count and
    // also clear the entries past it: nums[11] becomes 11 and nums[20] becomes 0.
    orvanda_window.nummax = 30;
    orvanda_window.xl[9] = 33.0f;
    orvanda_window.nums[20] = 20;
    graph_legend.legend_on[3] = true;

    initialize_orvanda(2);

    EXPECT_EQ(comentc.coment, '!');
    EXPECT_FALSE(comentc.ignore_coment);
    EXPECT_EQ(shellc.shellchar, '%');
    // view() gives the full blank-padded width, so the expected text is padded to 20 as well.
    EXPECT_EQ(miscellaneous.defext.view(), FixedText<20>("ocm").view());
    EXPECT_EQ(miscellaneous.ldefext, 3);
    EXPECT_FALSE(miscellaneous.echo);
    EXPECT_FLOAT_EQ(miscellaneous.legsiz, 1.6f);
    EXPECT_EQ(miscellaneous.history_max, 5);
    EXPECT_EQ(miscellaneous.lgfrmt.str(), "1PE10.3");
    EXPECT_TRUE(miscellaneous.replot);
    EXPECT_EQ(miscellaneous.iwidth, 100);  // not a default
    EXPECT_TRUE(miscellaneous.stack);      // not a default
    EXPECT_EQ(orvanda_window.nummax, 11);
    EXPECT_FLOAT_EQ(orvanda_window.xl[9], 10.0f);
    EXPECT_FLOAT_EQ(orvanda_window.yu[10], 100.0f);
    EXPECT_EQ(orvanda_window.nums[11], 11);
    EXPECT_EQ(orvanda_window.nums[20], 0);
    EXPECT_FALSE(graph_legend.legend_on[3]);
    EXPECT_FLOAT_EQ(graph_legend.yleglo[3], 22.5f);
    EXPECT_FLOAT_EQ(hatch_space.space[8][0], 2.0f);
    EXPECT_FLOAT_EQ(hatch_space.space[9][11], -45.0f);
    // The checks above are EXPECT, not ASSERT, so this restore is reached even when one of them
    // fails.
    miscellaneous = saved;
}

// Argument 1 resets without touching the windows. A count of 14 differs from the default 11, so an
// unwanted window reset would show.
TEST(InterpSettings, DefaultsWithoutWindowsKeepTheWindowTable) {
    orvanda_window.nummax = 14;
    orvanda_window.xl[12] = 5.0f;
    initialize_orvanda(1);
    EXPECT_EQ(orvanda_window.nummax, 14);
    EXPECT_FLOAT_EQ(orvanda_window.xl[12], 5.0f);
    // The window table is shared by the whole test program, so argument 2 brings its defaults back
    // for later tests.
    initialize_orvanda(2);
}

// Argument 0 must also seed std::rand with plseed. The first draw after it has to equal the first
// draw after srand(12345), so both the seed and the absence of draws since seeding are checked.
TEST(InterpSettings, StartUpSeedsTheRandomGenerator) {
    initialize_orvanda(0);
    EXPECT_EQ(miscellaneous.plseed, 12345);
    const int first = std::rand();
    std::srand(12345);
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(miscellaneous.mode.str(), "LANDSCAPE");
    EXPECT_EQ(miscellaneous.units.str(), "CM");
}
