// Terminal encodings on real bytes: Tektronix addresses (short and long forms, 4014
// codes, dots, repeated points), ReGIS, the 78-byte buffer and its flushes, page starts,
// CIT467 colours and levels. The monitor's unit is opened on a file.
#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/monitor_pen.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/terminal_buffer.h"
#include "platform/recio.h"
#include "vexel_unit_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<int>;

class TerminalBytes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(file_.unit(), 0);
        unit_ = file_.unit();
        saved_m1_ = plotmonitor;
        saved_m2_ = plotmonitor2;
        saved_doplot_ = plot_monitor_doplot.doplot;
    }
    void TearDown() override {
        plotmonitor = saved_m1_;
        plotmonitor2 = saved_m2_;
        plot_monitor_doplot.doplot = saved_doplot_;
        plot_buffer = PlotBuffer{};
        plot_buffer2 = PlotBuffer{};
        for (int which : {1, 2}) reset_slot(monitor_slot(which));
    }

    static void reset_slot(MonitorSlot& s) {
        s.first = true;
        s.point_plot = false;
        s.prev_x = s.prev_y = s.prev_pen = s.prev_level = 0;
        s.regis_prev_pen = 0;
        s.saved_colour = 0;
        s.cit_setup_done = false;
        s.cit = 0;
        s.tek = TekPrevious{};
        s.buffer = PlotBuffer{};
    }

    // Monitor 1 (or 2) of the code on the test unit, device units equal to plot units.
    void use(int code, int which = 1) {
        if (which == 1) {
            plotmonitor = {code, unit_};
            monitor_size = device_size_limits(code, 1);
            plot_to_monitor = AffineMap{};
        } else {
            plotmonitor2 = {code, unit_};
            monitor2_size = device_size_limits(code, 2);
            plot_to_monitor2 = AffineMap{};
        }
        reset_slot(monitor_slot(which));
    }

    static Bytes held(const PlotBuffer& b = plot_buffer) {
        return Bytes(b.buffer.begin(), b.buffer.begin() + b.index);
    }
    static std::string text_of(const PlotBuffer& b = plot_buffer) {
        return std::string(b.buffer.begin(), b.buffer.begin() + b.index);
    }
    std::string written() const { return file_.written(); }

    UnitFile file_;
    int unit_ = -1;
    PlotMonitor saved_m1_;
    PlotMonitor2 saved_m2_;
    bool saved_doplot_ = true;
};

constexpr int GS = 29, FS = 28, US = 31;
const std::string ESC = "\x1b";

}  // namespace

TEST_F(TerminalBytes, TektronixAddresses) {
    use(2);
    plot_monitor(0, 0, 3);
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64}));

    use(1);
    plot_monitor(639, 479, 3);
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 63, 94}));
    // (1021, 778) differs only in low x: one byte.
    plot_monitor(638, 479, 2);
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 63, 94, 93}));

    use(9);
    plot_monitor(639, 479, 3);
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 106, 63, 94}));
}

TEST_F(TerminalBytes, RepeatedPointsAreDroppedUnlessEveryPointMustGo) {
    use(2);
    plot_monitor_doplot.doplot = false;
    plot_monitor(10, 10, 2);
    const Bytes once = held();
    plot_monitor(10, 10, 2);
    EXPECT_EQ(held(), once);
    plot_monitor_doplot.doplot = true;
    plot_monitor(10, 10, 2);
    EXPECT_GT(held().size(), once.size());
}

TEST_F(TerminalBytes, Dots) {
    use(2);
    plot_monitor(0, 0, 20);
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64, 64}));

    use(1);
    plot_monitor(0, 0, 20);
    EXPECT_EQ(held(), (Bytes{FS, 32, 96, 32, 64}));
    plot_monitor(0.7f, 0, 20);  // still at most 6 bytes held: FS again
    EXPECT_EQ(held(), (Bytes{FS, 32, 96, 32, 64, FS, 65}));
    plot_monitor(1.3f, 0, 20);  // more than 6 held and still plotting points: no FS
    EXPECT_EQ(held().back(), 66);
    EXPECT_EQ(held().size(), 8u);
    plot_monitor(5, 5, 2);  // a draw leaves point-plot mode with US, GS and the last address
    const Bytes b = held();
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 14), (Bytes{US, GS, 32, 96, 32, 66}));
}

TEST_F(TerminalBytes, Regis) {
    use(8);
    plot_monitor(5.4f, 470.6f, 3);
    EXPECT_EQ(text_of(), "P[005,008]");
    plot_monitor(100, 479, 2);
    EXPECT_EQ(text_of(), "P[005,008]V[]V[100,000]");
    plot_monitor(120, 479, 2);
    EXPECT_EQ(text_of(), "P[005,008]V[]V[100,000]V[120,000]");
}

TEST_F(TerminalBytes, BufferThresholdAndOverflow) {
    use(2);
    for (int i = 0; i < 64; ++i) pack_buffer('a');
    check_buffer();
    EXPECT_EQ(plot_buffer.index, 64);
    EXPECT_EQ(written(), "");
    pack_buffer('b');
    check_buffer();
    EXPECT_EQ(written(), " " + std::string(1, GS) + std::string(64, 'a') + "b" + std::string(1, US));
    EXPECT_EQ(plot_buffer.index, 5);  // GS and the last address

    plot_buffer.index = 0;
    for (int i = 0; i < 79; ++i) pack_buffer('c');
    EXPECT_EQ(plot_buffer.index, 78);
}

TEST_F(TerminalBytes, EmptyTektronixFlushWritesAndReprimes) {
    use(9);
    flush_buffer();
    const std::string expected = " " + std::string{char(GS), char(US)};
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(plot_buffer.index, 6);
    EXPECT_EQ(plot_buffer.buffer[0], GS);
}

TEST_F(TerminalBytes, RegisFlushRestartsAtTheLastPosition) {
    use(8);
    for (int i = 0; i < 3; ++i) plot_monitor(static_cast<float>(10 * i), 23, 3);
    plot_monitor(123, 23, 3);  // [123,456]
    ASSERT_EQ(plot_buffer.index, 40);
    flush_buffer();
    EXPECT_EQ(text_of(), "P[123,456]");
    EXPECT_EQ(written(), " " + ESC + "Pp\n " + std::string(1, GS) + "P[000,456]P[010,456]P[020,456]P[123,456]");
    plot_buffer.index = 0;
    pack_buffer('x');
    flush_buffer();
    EXPECT_EQ(plot_buffer.index, 0);
}

TEST_F(TerminalBytes, PageStartsByCode) {
    use(2);
    plot_clear_a.clearunc = true;
    plotmonitor2.imonitor2 = 0;
    (void)clear_plot();
    const std::string tk4010 = written();
    EXPECT_EQ(tk4010.substr(0, 4), " " + std::string(1, GS) + ESC + "\f");
    EXPECT_EQ(plot_buffer.index, 5);  // pen_up(0, 0) after the page start
}

TEST_F(TerminalBytes, Cit467ColoursAndLevels) {
    use(6);
    plot_color(9, 0);
    EXPECT_EQ(written().substr(0, 3), " " + ESC + "1");
    EXPECT_EQ(cit_colour.icitcol1, 0);
    EXPECT_EQ(plot_colours.icolour_1, 9);
    plot_color(5, 0);
    EXPECT_EQ(cit_colour.icitcol1, 5);
    EXPECT_NE(written().find(" " + ESC + "m"), std::string::npos);
    const std::size_t before = written().size();
    plot_data_level(1);
    const std::string erase = written().substr(before);
    EXPECT_NE(erase.find(" " + ESC + "1" + ESC + "O\n !VEC 0,0,0,0\n !BYE\n"), std::string::npos);
    EXPECT_EQ(erase.substr(erase.size() - 7), " " + ESC + "1" + ESC + "h" + ESC + "2");
    const std::size_t mid = written().size();
    plot_data_level(0);
    const std::string draw = written().substr(mid);
    EXPECT_EQ(draw.substr(draw.size() - 7), " " + ESC + "1" + ESC + "m" + ESC + "2");
    plot_data_level(3);
    EXPECT_EQ(plot_level.ilev, 0);
}

TEST_F(TerminalBytes, ColourOnMonitorTwoGoesToItsUnit) {
    plotmonitor = {0, 6};
    use(7, 2);
    plot_color(3, 4);
    // The flush before the colour writes the empty buffer under the TK4107 lead-in.
    EXPECT_EQ(written(), " " + ESC + "%!0\x1f " + ESC + "ML4\n");
    EXPECT_EQ(plot_colours.icolour_2, 4);
}
