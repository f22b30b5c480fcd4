// The pen-plotter drivers (HP-GL, RD-GL, Houston) and their plotter files, the imPRESS
// driver and file, the LN03+ and GKS files: work-file lines from device points, the
// writers' wrapping byte for byte, and their read, write and lost-line failures.
#include "recio_test_support.h"

#include "devices/plot_devices.h"
#include "devices/plot_work_copy.h"
#include "devices/plotters.h"
#include "devices/screen_services.h"

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Splits at line feeds and drops them. A closing line feed adds no empty line, and a tail without
// one still counts: "a\nb" gives a and b, while an empty text gives no lines.
Lines lines_of(const std::string& text) {
    Lines out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// Takes ints because values such as 230 would be a narrowing error in a list of char where char is
// signed. Building the string byte by byte also keeps zeros, at which a plain literal would end.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// The opening expected from both the HP-GL and the RD-GL writer; the Houston writer has its own.
// It ends with a line feed, so the first work-file line follows directly.
const std::string hp_head = "\x1b.(\x1b.J\x1b.@;2:\x1b.I80;;17:\x1b.N;19:\nIN;SP1;PU;\n";

// Gives each test a fresh formatted work file on kWork, which the drivers fill and the writers
// copy to kOut. The drivers keep their pending points and units in globals that outlive a test, so
// a test starts its driver with the plots or init call, or sets those globals by hand.
class PlotterTest : public recio_test::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // Saved before the assertion below: TearDown runs even when SetUp fails, and must then
        // have a proper value to put back.
        saved_size_ = plotter_size;
        plotter_size.pltrsize = 0;
        ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::New, recio::Form::Formatted), 0);
    }
    void TearDown() override {
        plotter_size = saved_size_;
        FileTest::TearDown();
    }
    // Flushes the unit, not the driver: points that a driver still holds do not appear here, and
    // several tests rely on that to see when a line is written.
    Lines work_lines() {
        EXPECT_EQ(recio::flush_unit(kWork), 0);
        return lines_of(contents(path("work")));
    }
    // The writer's file, or its messages when it fails.
    std::string written(int (*writer)(int, int), const char* name = "out.plt") {
        // Status Unknown lets a test write the same file name twice, which New would refuse.
        EXPECT_EQ(recio::open_unit(kOut, path(name), recio::Status::Unknown, recio::Form::Formatted), 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = writer(kWork, kOut);
        messages_ = testing::internal::GetCapturedStdout();
        (void)testing::internal::GetCapturedStderr();
        // Closed before the file is read, so that everything still buffered for the unit is in it.
        recio::close_unit(kOut);
        return result == 0 ? contents(path(name)) : "failed";
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture anything.
    static std::string captured(void (*step)()) {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }
    static constexpr int kWork = 40, kOut = 41;
    PlotterSize saved_size_;
    std::string messages_;
};

// One unit is 401 plotter steps, and 0.5 gives 200. Six points fill a line, so the seventh stays
// in the driver until the pen goes up. In a run of pen-up points only the last matters, hence a
// single PU line at 1203 for the two moves and the dot.
TEST_F(PlotterTest, HpglBuffersSixPointsAndKeepsTheLastOfAMoveRun) {
    hp_plots(kWork);
    for (int i = 1; i <= 7; ++i) hp_plot(static_cast<float>(i), static_cast<float>(i + 1), 2);
    EXPECT_EQ(work_lines(), (Lines{"PU;", "SP1;", "PD   401   802   802  1203  1203  1604  1604  2005  2005  2406  2406  2807;"}));
    hp_plot(1, 1, 3);
    hp_plot(2, 2, 3);
    hp_plot(3, 3, 20);  // a dot is a pen-up point
    hp_plot(0.5f, 4, 2);
    hp_flush();
    const Lines lines = work_lines();
    // Skips the three lines already compared above.
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()), (Lines{"PD  2807  3208;", "PU  1203  1203;", "PD   200  1604;"}));
}

// Pens 1 to 15 and speeds 1 to 80 are accepted; a refused value prints its message and adds
// nothing to the file. The held move must be written before SP12, otherwise it would be carried
// out under the new pen.
TEST_F(PlotterTest, HpglPensAndSpeedsAreCheckedAndFlushFirst) {
    hp_plots(kWork);
    hp_plot(1, 1, 3);
    hp_newpen(12);
    EXPECT_EQ(captured([] { hp_newpen(16); }), " Warning from HP_NEWPEN: pen number > 15\n");
    EXPECT_EQ(captured([] { hp_newpen(0); }), " Warning from HP_NEWPEN: pen number <= 0\n");
    EXPECT_EQ(captured([] { hp_speed(0); }), " Error in HP_SPEED: speed < 1\n");
    EXPECT_EQ(captured([] { hp_speed(81); }), " Error in HP_SPEED: speed > 80\n");
    hp_speed(5);
    hp_speed(80);
    EXPECT_EQ(work_lines(), (Lines{"PU;", "SP1;", "PU   401   401;", "PU;", "SP12;", "VS5;", "VS80;"}));
}

// One unit is 400 steps, added to an offset that depends on the paper: (1, 1) gives -4988 + 400 =
// -4588. The offset is applied when a point arrives, not when its line is written, so one PD line
// can hold points of two paper sizes.
TEST_F(PlotterTest, RdglFieldsCarryThePaperOffsetsAndPensHaveOneDigit) {
    rdgl_plots(kWork);
    rdgl_plot(0, 0, 3);
    rdgl_plot(1, 1, 2);
    plotter_size.pltrsize = 4;
    rdgl_plot(0, 0, 2);
    rdgl_newpen(10);  // ignored, like -1
    rdgl_newpen(-1);
    rdgl_newpen(0);
    rdgl_speed(81);
    rdgl_speed(5);
    EXPECT_EQ(work_lines(), (Lines{"PU;", "SP1;", "PU  -4988  -3238;", "PD  -4588  -2838 -21272 -16672;", "PU;",
                                   "SP0;", "VS 5;"}));
}

TEST_F(PlotterTest, HoustonDropsOutOfRangePointsAndWritesSixPerLine) {
    houston_plots(kWork);
    houston_plot(250.0f, 1, 2);  // x = 100000
    houston_plot(1, -0.01f, 2);
    for (int i = 1; i <= 7; ++i) houston_plot(static_cast<float>(i), 0.25f, i == 1 ? 3 : 2);
    EXPECT_EQ(work_lines(), (Lines{"U00400,00100,D00800,00100,D01200,00100,D01600,00100,D02000,00100,D02400,00100,"}));
    houston_newpen(3);
    houston_newpen(9);
    houston_newpen(15);
    houston_newpen(0);
    houston_speed(4);
    houston_speed(5);
    houston_speed(41);
    const Lines lines = work_lines();
    // The seventh point comes out before the pen command. Speeds 4 and 41 leave no line, and 5 is
    // written with two digits.
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), (Lines{"D02800,00100,", "P3,", "P2+,", "V05,"}));
}

TEST_F(PlotterTest, WritersWrapTheWorkFile) {
    hp_plots(kWork);
    hp_plot(1, 1, 3);
    hp_plot(2, 2, 2);
    // There is no hp_flush before this call: the writer itself brings out the point the driver
    // still holds, here the draw to 802.
    EXPECT_EQ(written(write_plot_hpp),
              hp_head + "PU;\nSP1;\nPU   401   401;\nPD   802   802;\nPU0,0;SP;AF;\n");
    // The file is read from its start every time, and drawing goes on after it.
    hp_plot(3, 3, 2);
    EXPECT_EQ(written(write_plot_hpp),
              hp_head + "PU;\nSP1;\nPU   401   401;\nPD   802   802;\nPD  1203  1203;\nPU0,0;SP;AF;\n");

    recio::close_unit(kWork);
    // The blanks after VS20; test that these writers drop trailing blanks.
    put(path("work"), "VS20;   \nPU   401   401;\n");
    ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Old, recio::Form::Formatted), 0);
    // The file was made by hand, so the drivers are pointed at its unit and their buffers marked
    // empty; points left by an earlier test would otherwise be written into it.
    houstonplot.lunh = rdgl_unit.iiunit = kWork;
    rdgl_pen.icount = -1;
    houstonplot.nhb = 0;
    EXPECT_EQ(written(write_plot_rdgl), hp_head + "VS20;\nPU   401   401;\nPU0,0;SP;\n");
    EXPECT_EQ(written(write_plot_houston), "Z\n;:HOAECNP1,\nVS20;\nPU   401   401;\nP0,H@\n");
}

// A failure to write names the output unit, 41, and a failure to read names the work unit, 40.
TEST_F(PlotterTest, WriterFailuresNameTheFileAndTheUnit) {
    hp_plots(kWork);
    hp_plot(1, 1, 3);
    // On Linux every write to /dev/full fails for lack of space, though opening it succeeds.
    EXPECT_EQ(written(write_plot_hpp, "/dev/full"), "failed");
    EXPECT_NE(messages_.find(" Error writing HPP plot file on unit          41"), std::string::npos) << messages_;
    // The failed copy leaves the page whole for the next one.
    hp_plot(2, 2, 2);
    EXPECT_EQ(written(write_plot_hpp), hp_head + "PU;\nSP1;\nPU   401   401;\nPD   802   802;\nPU0,0;SP;AF;\n");

    recio::close_unit(kWork);
    // Opened as unformatted, so the formatted reads of the writers fail although the file exists.
    ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Old, recio::Form::Unformatted), 0);
    const struct {
        int (*writer)(int, int);
        const char* text;
    } reads[] = {{write_plot_hpp, " Error reading HPP work file on unit          40"},
                 {write_plot_houston, " Error reading Houston plotter work file on unit          40"},
                 {write_plot_rdgl, " Error reading RD-GLII work file on unit          40"},
                 {write_plot_impress, " Error reading imPRESS work file on unit          40"},
                 {write_plot_ln03, " Error reading LN03 work file on unit          40"},
                 {write_plot_gks, " Error reading GKS metafile on unit          40"}};
    for (const auto& r : reads) {
        // Unit 99 is not the work unit, so no driver counts as the owner of kWork and the writers
        // go straight to reading it.
        hpunit.iiunit = houstonplot.lunh = rdgl_unit.iiunit = impressplot.imlun = 99;
        work_file_started(kWork);
        EXPECT_EQ(written(r.writer), "failed");
        EXPECT_EQ(messages_, std::string(r.text) + "\n");
    }
}

// A line lost while drawing must not lead to a plot with a gap: the writer refuses the whole page
// and reports the work file as not found, even though its unit is open.
TEST_F(PlotterTest, ALostDriverLineMakesTheWriterRefuseThePage) {
    recio::close_unit(kWork);
    ASSERT_EQ(recio::open_unit(kWork, "/dev/full", recio::Status::Unknown, recio::Form::Formatted), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    hp_plots(kWork);
    // More lines than a stream buffer holds, so that a write fails while the driver draws.
    for (int i = 0; i < 20000; ++i) hp_plot(static_cast<float>(i % 50), 1, 2);
    hp_flush();
    const std::string out = testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
    // One report, not one per line.
    EXPECT_EQ(out, " Error in HP_PLOT: writing to HP plot file\n");
    EXPECT_EQ(written(write_plot_hpp), "failed");
    EXPECT_EQ(messages_, " HPP work file not found on unit          40\n");

    // Starting another driver on the same failing unit does not make it usable again.
    impress_plot_init(kWork);
    EXPECT_EQ(written(write_plot_impress), "failed");
    EXPECT_EQ(messages_, " imPRESS work file not found on unit          40\n");
}

// Each vertex is y then x, two bytes each with the high one first, so (300, 7) becomes 0 7 1 44,
// as 300 = 256 + 44. The point with y = 40000 is dropped like the negative one, which leaves five
// vertices.
TEST_F(PlotterTest, ImpressPathsSwapTheAxesAndSplitAtTwentyVertices) {
    impress_plot_init(kWork);
    impress_plot(9, 9, 3);  // the page start's move is dropped, and so is this one
    impress_plot(1, 2, 3);
    impress_plot(-1, 5, 2);  // outside: ignored
    impress_plot(5, 40000, 2);
    impress_plot(3, 4, 2);
    impress_plot(5, 6, 2);
    impress_plot(300, 7, 2);
    impress_plot(8, 513, 2);
    // Nothing reaches the file while a path is open; the move below ends the path and writes it.
    EXPECT_EQ(work_lines(), Lines{});
    impress_plot(0, 0, 3);
    // Read whole instead of through work_lines, since a byte 10 may be part of a coordinate and is
    // no line end there.
    ASSERT_EQ(recio::flush_unit(kWork), 0);
    const std::string five = bytes({230, 0, 5, 0, 2, 0, 1, 0, 4, 0, 3, 0, 6, 0, 5, 0, 7, 1, 44, 2, 1, 0, 8,
                                    234, 15, 225, 0, 10});
    EXPECT_EQ(contents(path("work")), five);

    for (int i = 1; i <= 24; ++i) impress_plot(static_cast<float>(i), 0, 2);
    impress_draw();
    ASSERT_EQ(recio::flush_unit(kWork), 0);
    const std::string all = contents(path("work"));
    // The move to (0, 0) and 24 draws make 25 vertices, written as 20 and 5 with four bytes each.
    // The size is asserted first because the cuts below rely on it.
    ASSERT_EQ(all.size(), five.size() + (3 + 80 + 2 + 1) + (3 + 20 + 4 + 1));
    const std::string full = all.substr(five.size(), 86);
    EXPECT_EQ(full.substr(0, 3), bytes({230, 0, 20}));
    EXPECT_EQ(full.substr(3, 8), bytes({0, 0, 0, 0, 0, 0, 0, 1}));  // (0, 0), then (1, 0) turned
    EXPECT_EQ(full.substr(83), bytes({225, 1, 10}));
    // The second piece goes on with vertex 20 and does not repeat 19.
    EXPECT_EQ(all.substr(five.size() + 86), bytes({230, 0, 5, 0, 0, 0, 20, 0, 0, 0, 21, 0, 0, 0, 22, 0, 0, 0, 23,
                                                   0, 0, 0, 24, 234, 15, 225, 0, 10}));
}

// 3338 is 13 * 256 + 10, so this coordinate looks like a line end. A copy made line by line could
// lose the 13 or split the path there.
TEST_F(PlotterTest, ImpressFileCopiesEveryByteOfThePaths) {
    impress_plot_init(kWork);
    impress_plot(1, 3338, 3);  // x' = 0x0D0A: a carriage return before a line feed
    impress_plot(2, 2, 2);
    EXPECT_EQ(written(write_plot_impress),
              bytes({232, 3, 10, 230, 0, 2, 13, 10, 0, 1, 0, 2, 0, 2, 234, 15, 225, 0, 10, 219, 255, 10}));
    EXPECT_FALSE(recio::unit_is_open(kOut));
}

TEST_F(PlotterTest, Ln03AndGksFilesCopyTheStreamWhole) {
    recio::close_unit(kWork);
    // The zero byte is joined on separately because a literal would stop at it. The blanks at both
    // ends and the missing final line feed must survive, unlike in the pen-plotter files; the LN03
    // writer then adds a line feed of its own before its closing sequence.
    put(path("work"), std::string(" \x1b[?38h\x1d\x20\x60\x20\x40\x20") + std::string(1, '\0') + "\x1f\x20");
    ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Old, recio::Form::Formatted), 0);
    EXPECT_EQ(written(write_plot_ln03),
              std::string(" \x1b[?38h\x1d\x20\x60\x20\x40\x20") + std::string(1, '\0') + "\x1f\x20\n \x1b[?38l\n");

    recio::close_unit(kWork);
    put(path("work"), "");
    ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Old, recio::Form::Formatted), 0);
    // An empty stream is no failure: the result is an empty file.
    EXPECT_EQ(written(write_plot_gks), "");
    EXPECT_FALSE(recio::unit_is_open(kOut));
}

TEST_F(PlotterTest, GksLayerReportsTheMissingLibraryOnlyOnce) {
    testing::internal::CaptureStdout();
    gks_open(kWork);
    gks_close();
    gks_open(kWork);
    const std::string out = testing::internal::GetCapturedStdout();
    // Both outcomes pass, so the test runs with or without the library; the message may appear
    // once, not twice, over the two openings.
    EXPECT_TRUE(out == " GKS library is not installed\n" || out.empty()) << out;
    EXPECT_TRUE(gksplot.gksmopen);
    // More points than a small buffer would hold, with a dot at every third, must pass through
    // whether or not the library is there.
    for (int i = 0; i < 250; ++i) gks_plot(static_cast<float>(i), 1, i % 3 == 0 ? 20 : 2);
    gks_flush();
    gks_close();
    EXPECT_FALSE(gksplot.gksmopen);
    EXPECT_EQ(captured([] { gks_open(40); }), "");
    gks_close();
}

}  // namespace
