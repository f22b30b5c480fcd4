// Terminal encodings on real bytes: Tektronix addresses (short and long forms, 4014
// codes, dots, repeated points), ReGIS, the 78-byte buffer and its flushes, page starts,
// CIT467 colours and levels, the SEIKO driver, and the decoders of the terminals' cursor
// reports. The monitor's unit is opened on a file.
#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/monitor_pen.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/seiko.h"
#include "devices/terminal_cursor.h"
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

// Each test picks a terminal code with use(), calls the drawing routines, and looks at two places:
// held() for the bytes still in the buffer and written() for what has reached the file. The
// drivers keep their state in globals, so TearDown restores the monitors and empties buffers and
// slots; without that, a last point left by one test would shorten the bytes of the next.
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
        seikoplot = SeikoPlot{};
        seikoplot2 = SeikoPlot{};
        for (int which : {1, 2}) reset_slot(monitor_slot(which));
    }

    // Forgets the previous point, pen, level, colour and address of a monitor. The encoders leave
    // out what has not changed since then, so the full forms expected at the start of a test
    // depend on this.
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
        // The size limits must follow the code, because they belong to the device chosen. The slot
        // is reset last, so a test can change terminals halfway and start again with an empty
        // buffer.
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

// On a Tektronix terminal GS starts vectors, FS starts point plotting and US returns to text.
constexpr int GS = 29, FS = 28, US = 31;
const std::string ESC = "\x1b";

}  // namespace

TEST_F(TerminalBytes, TektronixAddresses) {
    use(2);
    plot_monitor(0, 0, 3);
    // An address is high y, low y, high x, low x, five bits each on top of 32, 96, 32 and 64, so
    // the origin shows the bare offsets.
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64}));

    use(1);
    plot_monitor(639, 479, 3);
    // The point becomes (1022, 778) on the terminal's grid: 778 = 24 * 32 + 10 gives 56 and 106,
    // and 1022 = 31 * 32 + 30 gives 63 and 94.
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 63, 94}));
    // (1021, 778) differs only in low x: one byte.
    plot_monitor(638, 479, 2);
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 63, 94, 93}));

    use(9);
    plot_monitor(639, 479, 3);
    // The long form puts an extra byte before low y, with the two lowest bits of y and x: 106 - 96
    // = 10 is y bits 2 and x bits 2. The address is thus (4 * 1022 + 2, 4 * 778 + 2) = (4090,
    // 3114).
    EXPECT_EQ(held(), (Bytes{GS, 56, 106, 106, 63, 94}));
}

TEST_F(TerminalBytes, RepeatedPointsAreDroppedUnlessEveryPointMustGo) {
    use(2);
    // With doplot off, a second draw to the same point adds nothing; with it on, the same call
    // must add bytes.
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
    // Without a point mode the dot is a move followed by a draw to the same place, for which low x
    // is repeated.
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64, 64}));

    use(1);
    plot_monitor(0, 0, 20);
    // This terminal has a point mode, so FS replaces GS and the address alone makes the dot.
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
    // The first draw after a move sends an empty V[] to start the line at the current position;
    // the next draw leaves it out.
    EXPECT_EQ(text_of(), "P[005,008]V[]V[100,000]");
    plot_monitor(120, 479, 2);
    EXPECT_EQ(text_of(), "P[005,008]V[]V[100,000]V[120,000]");
}

TEST_F(TerminalBytes, BufferThresholdAndOverflow) {
    use(2);
    // 64 bytes are the most check_buffer leaves alone; the 65th makes it write. The record gets a
    // blank and GS in front and US behind.
    for (int i = 0; i < 64; ++i) pack_buffer('a');
    check_buffer();
    EXPECT_EQ(plot_buffer.index, 64);
    EXPECT_EQ(written(), "");
    pack_buffer('b');
    check_buffer();
    EXPECT_EQ(written(), " " + std::string(1, GS) + std::string(64, 'a') + "b" + std::string(1, US));
    EXPECT_EQ(plot_buffer.index, 5);  // GS and the last address

    plot_buffer.index = 0;
    // The buffer holds 78 bytes: the 79th is dropped and the index stays where it is.
    for (int i = 0; i < 79; ++i) pack_buffer('c');
    EXPECT_EQ(plot_buffer.index, 78);
}

TEST_F(TerminalBytes, EmptyTektronixFlushWritesAndReprimes) {
    use(9);
    flush_buffer();
    // Even with nothing held, a Tektronix flush writes its GS and US. The new buffer then has GS
    // and the five bytes of a long address, six in all.
    const std::string expected = " " + std::string{char(GS), char(US)};
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(plot_buffer.index, 6);
    EXPECT_EQ(plot_buffer.buffer[0], GS);
}

TEST_F(TerminalBytes, RegisFlushRestartsAtTheLastPosition) {
    use(8);
    for (int i = 0; i < 3; ++i) plot_monitor(static_cast<float>(10 * i), 23, 3);
    plot_monitor(123, 23, 3);  // [123,456]
    // Four moves of ten characters each, with y sent as 479 - 23 = 456.
    ASSERT_EQ(plot_buffer.index, 40);
    flush_buffer();
    EXPECT_EQ(text_of(), "P[123,456]");
    EXPECT_EQ(written(), " " + ESC + "Pp\n " + std::string(1, GS) + "P[000,456]P[010,456]P[020,456]P[123,456]");
    // With a single byte held, the flush leaves the buffer empty instead of adding a restart
    // position.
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
    // GS, then ESC and form feed, the Tektronix command that erases the screen.
    EXPECT_EQ(tk4010.substr(0, 4), " " + std::string(1, GS) + ESC + "\f");
    EXPECT_EQ(plot_buffer.index, 5);  // pen_up(0, 0) after the page start
}

TEST_F(TerminalBytes, Cit467ColoursAndLevels) {
    use(6);
    plot_color(9, 0);
    EXPECT_EQ(written().substr(0, 3), " " + ESC + "1");
    // The colour asked for is kept as 9 in plot_colours, while the terminal's own colour becomes
    // 0.
    EXPECT_EQ(cit_colour.icitcol1, 0);
    EXPECT_EQ(plot_colours.icolour_1, 9);
    plot_color(5, 0);
    EXPECT_EQ(cit_colour.icitcol1, 5);
    EXPECT_NE(written().find(" " + ESC + "m"), std::string::npos);
    // The file only grows, so the size before a call marks where its output begins.
    const std::size_t before = written().size();
    plot_data_level(1);
    const std::string erase = written().substr(before);
    EXPECT_NE(erase.find(" " + ESC + "1" + ESC + "O\n !VEC 0,0,0,0\n !BYE\n"), std::string::npos);
    // The colour letter is 'h' plus the number. Level 1 erases by drawing in colour 0, hence 'h';
    // level 0 below goes back to colour 5, hence 'm'.
    EXPECT_EQ(erase.substr(erase.size() - 7), " " + ESC + "1" + ESC + "h" + ESC + "2");
    const std::size_t mid = written().size();
    plot_data_level(0);
    const std::string draw = written().substr(mid);
    EXPECT_EQ(draw.substr(draw.size() - 7), " " + ESC + "1" + ESC + "m" + ESC + "2");
    // A level of 3 is not kept: the stored level is 0 afterwards.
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

namespace {

// Skips the five prefix bytes that open each buffer; ncb is the number of bytes held, prefix
// included. Setting ncb to 5 in the tests thus empties the buffer but keeps the prefix.
Bytes seiko_held(const SeikoPlot& s = seikoplot) {
    return Bytes(s.buffer.begin() + 5, s.buffer.begin() + s.ncb);
}

}  // namespace

TEST_F(TerminalBytes, SeikoCoordinateBytes) {
    const std::array<int, 3> x = seiko_coordinate_bytes(-2048), y = seiko_coordinate_bytes(-1560);
    // A coordinate is 15 bits in two's complement, cut into fives on top of 96, 64 and 32. -2048
    // is 30720 = 30 * 1024, so 126, 64, 32; -1560 is 31208 = 30 * 1024 + 15 * 32 + 8, so 126, 79,
    // 40.
    EXPECT_EQ(x, (std::array<int, 3>{126, 64, 32}));
    EXPECT_EQ(y, (std::array<int, 3>{126, 79, 40}));
    EXPECT_EQ(seiko_coordinate_value(y[0], y[1], y[2]), -1560);
    // Values on both sides of the five-bit borders, and the two ends of the 15-bit range.
    for (const int c : {0, 1, 31, 32, 1023, 2047, 16383, -1, -16384}) {
        const std::array<int, 3> b = seiko_coordinate_bytes(c);
        EXPECT_EQ(seiko_coordinate_value(b[0], b[1], b[2]), c) << c;
    }
}

TEST_F(TerminalBytes, SeikoVectorsRepeatOnlyChangedBytes) {
    use(12);
    seiko_clear();
    EXPECT_EQ(written(), " " + ESC + "K " + ESC + "#\n");
    // The first page start re-sends the last point, all zero bytes at first.
    EXPECT_EQ(seiko_held(), Bytes(6, 0));
    seikoplot.ncb = 5;
    seiko_plot(0, 0, 3);
    EXPECT_EQ(seiko_held(), (Bytes{27, 'A', 96, 64, 32, 96, 64, 32}));
    seiko_plot(31, 0, 2);
    // Only low x changed, 32 + 31 = 63. Low y follows although it is the same; the unchanged high
    // and middle bytes are left out.
    EXPECT_EQ(seiko_held(), (Bytes{27, 'A', 96, 64, 32, 96, 64, 32, 63, 32}));
    // Halves round away from zero: -0.5 is -1, all five bits set in every byte.
    seiko_plot(-0.5f, 0.4f, 2);
    const Bytes held = seiko_held();
    ASSERT_EQ(held.size(), 14U);
    EXPECT_EQ(Bytes(held.end() - 4, held.end()), (Bytes{127, 95, 63, 32}));
}

TEST_F(TerminalBytes, SeikoFlushAndFullBuffer) {
    use(12);
    seiko_clear();
    const std::size_t after_clear = written().size();
    // The bare prefix is not written, but the last point is appended for the next record.
    seikoplot.ncb = 5;
    seiko_flush();
    EXPECT_EQ(written().size(), after_clear);
    EXPECT_EQ(seiko_held(), Bytes(6, 0));
    seikoplot.ncb = 5;
    seiko_plot(100, 200, 3);
    seiko_flush();
    // 100 = 3 * 32 + 4 and 200 = 6 * 32 + 8. The same six bytes stay in the buffer after the
    // flush, so that the next record starts from this point.
    const Bytes point{96, 67, 36, 96, 70, 40};
    Bytes record{' ', 27, 'K', ' ', 27, 'A', 27, 'A'};
    record.insert(record.end(), point.begin(), point.end());
    record.insert(record.end(), {27, '\n'});
    const std::string out = written().substr(after_clear);
    EXPECT_EQ(Bytes(out.begin(), out.end()), record);
    EXPECT_EQ(seiko_held(), point);
    // Records never pass 78 bytes of prefix and vectors: a long line is cut at 70.
    for (int i = 0; i < 40; ++i) seiko_plot(static_cast<float>(i % 2 == 0 ? 0 : 1000), static_cast<float>(i), 2);
    const std::string all = written().substr(after_clear + out.size());
    std::size_t start = 0;
    int records = 0;
    for (std::size_t nl = all.find('\n'); nl != std::string::npos; nl = all.find('\n', start)) {
        // One blank comes before the 78 bytes. What is still held after the last newline is not
        // looked at here.
        EXPECT_LE(nl - start, 1U + 78U);
        EXPECT_EQ(all.substr(start, 6), " " + ESC + "K " + ESC + "A");
        start = nl + 1;
        ++records;
    }
    EXPECT_GE(records, 2);
}

TEST_F(TerminalBytes, SeikoMonitorsKeepTheirOwnState) {
    use(12, 2);
    seiko_clear2();
    seikoplot2.ncb = 5;
    seiko_plot2(31, 0, 3);
    EXPECT_EQ(seiko_held(seikoplot2), (Bytes{27, 'A', 96, 64, 63, 96, 64, 32}));
    // Drawing on monitor 2 must leave the count of monitor 1 at its starting 0.
    EXPECT_EQ(seikoplot.ncb, 0);
    EXPECT_EQ(written(), " " + ESC + "K " + ESC + "#\n");
}

TEST(CursorReports, TektronixCoordinates) {
    // The value is (high - 32) * 32 + low - 32, held within 0 to 1023: (32, 31) would be -1 and
    // gives 0, (64, 40) would be 1032 and gives 1023.
    EXPECT_EQ(tek_report_coordinate(32, 33), 1);
    EXPECT_EQ(tek_report_coordinate(32, 31), 0);
    EXPECT_EQ(tek_report_coordinate(63, 63), 1023);
    EXPECT_EQ(tek_report_coordinate(64, 40), 1023);
    EXPECT_EQ(tek_report_coordinate(56, 106), 778 + 64);  // the low y byte is not checked
}

TEST(CursorReports, RegisPoints) {
    struct Case {
        const char* report;
        bool ok;
        int x, y;
    };
    // Text before the bracket is skipped and the closing return may be missing, but both numbers,
    // both brackets and the comma are required. Other text after the bracket or a number of seven
    // digits is refused.
    const Case cases[] = {
        {"[320,240]\r", true, 320, 240}, {"[0,479]", true, 0, 479},   {"xy[12,3]\r", true, 12, 3},
        {"[320,240", false, 0, 0},       {"[320;240]\r", false, 0, 0}, {"[,240]\r", false, 0, 0},
        {"[320,]\r", false, 0, 0},      {"320,240]\r", false, 0, 0},  {"[1,2]x\r", false, 0, 0},
        {"[1234567,1]\r", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(regis_report_point(c.report, x, y), c.ok) << c.report;
        // The coordinates are compared only for accepted reports, so nothing is laid down about
        // their values after a refusal.
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.report;
            EXPECT_EQ(y, c.y) << c.report;
        }
    }
}

TEST(CursorReports, SeikoKeys) {
    char key = 0;
    // The key arrives as two hexadecimal digits, in either case: 4 and 1 make 0x41, 'A'. A
    // character that is no such digit is refused.
    EXPECT_TRUE(seiko_report_key('4', '1', key));
    EXPECT_EQ(key, 'A');
    EXPECT_TRUE(seiko_report_key('7', 'a', key));
    EXPECT_EQ(key, 'z');
    EXPECT_FALSE(seiko_report_key('4', 'G', key));
    EXPECT_FALSE(seiko_report_key(' ', '1', key));
}
