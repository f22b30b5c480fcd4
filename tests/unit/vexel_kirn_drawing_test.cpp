// The kirn drawing files written through the pen primitive, dashed lines, texts and the
// frame routines, compared byte by byte with records spelled out here from the editor's
// layout (12-byte pen and header records, 148-byte text records, little-endian).
#include "vexel_font_test_support.h"
#include "vexel_test_support.h"

#include "core/dashed_lines.h"
#include "core/stroke_text.h"
#include "devices/colour_level.h"
#include "devices/kirn_drawing.h"
#include "platform/recio.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string le32(std::uint32_t b) {
    return {static_cast<char>(b & 0xFF), static_cast<char>((b >> 8) & 0xFF), static_cast<char>((b >> 16) & 0xFF),
            static_cast<char>(b >> 24)};
}
std::string real(float v) { return le32(std::bit_cast<std::uint32_t>(v)); }
std::string int16(int v) {
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
std::string pen(float x, float y, int code, int colour = 0, int ltype = 0) {
    return real(x) + real(y) + int16(code) + static_cast<char>(colour) + static_cast<char>(ltype);
}
std::string header(float x, float y, int first, int second) { return real(x) + real(y) + int16(first) + int16(second); }
// The first frame's header on the fixture's 10 x 10 page, one page, landscape.
std::string first_header(int frames = 0, int pages = 0) { return header(0, 0, 0, frames) + header(10, 10, pages, 1); }

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A drawing in a private folder on the recording fixture's page; every drawing record is
// put back afterwards.
class KirnDrawing : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvanda_kirn_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        kirn_att_set = {};
        mode.asis = false;
    }
    void TearDown() override {
        dwg_batch_close();
        cdwg = {};
        cdwgnam = {};
        dwg_multi = {};
        dwg_previous = {};
        kirn_att_set = {};
        std::filesystem::remove_all(dir_);
        RecordingFixture::TearDown();
    }
    std::string name(const char* n = "d") const { return (dir_ / n).string(); }
    void open(const char* n = "d") {
        int status = 1;
        dwg_batch(name(n), status);
        ASSERT_EQ(status, 0);
    }
    // The file after closing the drawing, from record first on.
    std::string dwg_from(int first = 3) {
        dwg_batch_close();
        return contents(name() + ".dwg").substr(static_cast<std::size_t>(first - 1) * 12);
    }
    std::string dwt_record(int rec) {
        dwg_batch_close();
        return contents(name() + ".dwt").substr(static_cast<std::size_t>(rec - 1) * 148, 148);
    }
    std::filesystem::path dir_;
};

TEST_F(KirnDrawing, OpeningWritesTheHeadersAndTheLineTypeTable) {
    for (int n = 1; n <= 10; ++n) {
        float a = static_cast<float>(n), b = a + 10, c = a + 20;
        dlineset(n, a, b, c);
    }
    open();
    EXPECT_TRUE(cdwg.dwgon);
    EXPECT_EQ(cdwg.irecg, 3);
    EXPECT_EQ(cdwg.irect, 2);
    float a = 0, b = 0, c = 0;
    dlineset(0, a, b, c);
    std::string table;
    for (int k = 0; k < 3; ++k)
        for (int n = 1; n <= 10; ++n) table += real(static_cast<float>(n + 10 * k));
    EXPECT_EQ(dwg_from(1), first_header());
    EXPECT_EQ(dwt_record(1), table + std::string(28, '\0'));
    EXPECT_EQ(contents(name() + ".dwt").size(), 148u);
}

TEST_F(KirnDrawing, PenMovesThroughTheCore) {
    kirn_att_set.icol_set = 5;
    open();
    plot_r(1, 1, 3);
    plot_r(5, 5, 3);  // two moves in a row: nothing
    plot_r(2, 1, 2);
    plot_r(2, 2, 2);
    plot_r(1, 2, 2);
    plot_r(3, 3, 3);
    plot_point(4, 4);
    plot_r(6, 6, 20);  // a dot is a point
    EXPECT_EQ(dwg_from(), pen(5, 5, 3) + pen(2, 1, 2, 5) + pen(2, 2, 2, 5) + pen(1, 2, 2, 5) + pen(4, 4, 3) +
                              pen(4, 4, 2, 5) + pen(6, 6, 3) + pen(6, 6, 2, 5));
}

TEST_F(KirnDrawing, DashedLineIsOneDrawWithItsType) {
    open();
    plot_r(0, 0, 3);
    dline(9, 0, 3, 0);
    dline(9, 9, 0, 1);  // outside 1..10: type 1
    plot_r(0, 9, 2);    // the dashes drawn above left no draw behind
    EXPECT_EQ(dwg_from(), pen(0, 0, 3) + pen(9, 0, 2, 0, 3) + pen(9, 9, 2, 0, 1) + pen(0, 9, 2));
    EXPECT_FALSE(cdwg.dwgtxt);
}

TEST_F(KirnDrawing, PausedRecordingAndStrokeMode) {
    open();
    dwg_output("off");
    plot_r(1, 1, 3);
    plot_r(2, 2, 2);
    dwg_output("ONE");  // not ON
    plot_r(1, 1, 3);
    dwg_output("on");
    plot_r(2, 2, 3);
    cdwg.stroke = true;
    dline(8, 2, 5, 1);  // recorded by the pen primitive as plain strokes
    EXPECT_EQ(dwg_from(), pen(2, 2, 3) + pen(8, 2, 2));
    dwg_output("ON");  // nothing without a drawing
    EXPECT_FALSE(cdwg.dwgon);
}

TEST_F(KirnDrawing, TextsSkipTheReservedRecordsAndStopAtTheLimit) {
    kirn_att_set.icol_set = 2;
    kirn_att_set.ifont_set = 7;
    open();
    psym_dwg(1, 2, 0.0f, "none", 0, 4);  // no height: nothing
    psym_dwg(1, 2, 0.5f, "ab", 30, 2);
    plot_r(3, 3, 2);  // a draw after a text starts with a move (to the last move offered)
    cdwg.irect = 998;
    mode.asis = true;
    for (const char* t : {"p", "q", "r"}) psym_dwg(4, 4, 1, t, 0, 1);
    mode.asis = false;
    EXPECT_EQ(cdwg.irect, 1003);
    const std::string longest(140, 'z');
    psym_dwg(5, 5, 1, longest, 0, 140);
    EXPECT_EQ(dwt_record(2), real(0.5f) + real(30) + int16(2) + int16(7) + "ab" + std::string(134, '\0'));
    EXPECT_EQ(dwt_record(998), real(1) + real(0) + int16(1) + int16(-7) + "p" + std::string(135, '\0'));
    EXPECT_EQ(dwt_record(999), std::string(148, '\0'));
    EXPECT_EQ(dwt_record(1000).substr(12, 1), "q");
    EXPECT_EQ(dwt_record(1001), std::string(148, '\0'));
    EXPECT_EQ(dwt_record(1002).substr(12, 1), "r");
    EXPECT_EQ(dwt_record(1003), real(1) + real(0) + int16(132) + int16(7) + std::string(132, 'z') + std::string(4, '\0'));
    EXPECT_EQ(dwg_from(), pen(1, 2, -2, 2) + pen(0, 0, 3) + pen(3, 3, 2, 2) + pen(4, 4, -998, 2) + pen(4, 4, -1000, 2) +
                              pen(4, 4, -1002, 2) + pen(5, 5, -1003, 2));

    open();
    cdwg.irect = kDwtMaxRecord;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) psym_dwg(1, 1, 1, "t", 0, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " PSYM_DWG: too many texts: maximum is       32767\n");
    EXPECT_EQ(dwg_from(), pen(1, 1, -32767, 2));
}

TEST_F(KirnDrawing, FramesUpToFiveHundred) {
    open();
    dwg_next();  // the first frame is still empty
    EXPECT_EQ(cdwg.irecg, 3);
    plot_r(1, 1, 2);
    dwg_next();
    dwg_next();  // the second frame is still empty
    plot_r(2, 2, 2);
    EXPECT_EQ(dwg_from(1), header(0, 0, 0, 2) + header(10, 10, 0, 1) + pen(0, 0, 3) + pen(1, 1, 2) + pen(0, 0, 99) +
                               header(0, 0, 0, 0) + header(10, 10, 0, 0) + pen(2, 2, 2));

    open();
    for (int i = 0; i < 499; ++i) {
        plot_r(1, 1, 2);
        dwg_next();
    }
    EXPECT_EQ(dwg_multi.nframe, 500);
    plot_r(1, 1, 2);
    const int before = cdwg.irecg;
    testing::internal::CaptureStdout();
    dwg_next();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " DWG_NEXT: too many frames: maximum is         500\n");
    EXPECT_EQ(cdwg.irecg, before);
    EXPECT_EQ(dwg_from(1).substr(0, 12), header(0, 0, 0, 500));
}

TEST_F(KirnDrawing, FormatWritesTheCurrentFramesHeader) {
    open();
    hardcopyrange = {1, 8, 2, 9, 1};
    dwg_format("portrait", 3);
    EXPECT_EQ(dwg_from(1), header(1, 2, 1, 0) + header(8, 9, 3, 1));

    open();
    plot_r(1, 1, 2);
    dwg_next();
    dwg_format("SQUARE", 4);
    dwg_format("LANDSCAPE", 2);  // only the current frame's header changes
    dwg_format("SQUARE", 6);
    EXPECT_EQ(dwg_from(1).substr(0, 24), header(1, 2, 0, 2) + header(8, 9, 0, 1));
    EXPECT_EQ(dwg_from(6), header(1, 2, 2, 0) + header(8, 9, 0, 0));
}

TEST_F(KirnDrawing, OpeningAgainKeepsBackupsAndFailuresKeepTheOldDrawing) {
    open();
    plot_r(1, 1, 2);
    open();
    EXPECT_EQ(contents(name() + ".dwg~"), first_header() + pen(0, 0, 3) + pen(1, 1, 2));
    EXPECT_EQ(contents(name() + ".dwt~").size(), 148u);
    EXPECT_EQ(dwg_from(1), first_header());

    // A backup name taken by a folder: the rename fails and the old drawing stays whole.
    std::filesystem::remove(name() + ".dwg~");
    std::filesystem::create_directories(name() + ".dwg~/keep");
    int status = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dwg_batch(name(), status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error opening " + name() + ".dwg\n");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(cdwgnam.dwgopen);
    EXPECT_EQ(contents(name() + ".dwg"), first_header());
    EXPECT_EQ(contents(name() + ".dwt").size(), 148u);

    // A .dwt that cannot be made: the new .dwg goes again.
    std::filesystem::create_directories(name("e") + ".dwt");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dwg_batch(name("e"), status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error opening " + name("e") + ".dwt\n");
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(name("e") + ".dwg"));
    EXPECT_FALSE(cdwg.dwgon);

    // A name the drawing record cannot hold is refused rather than cut.
    testing::internal::CaptureStdout();
    dwg_batch(std::string(81, 'n'), status);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("longer than 80 characters"), std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(std::string(81, 'n') + ".dwg"));
}

// The test font's folder, made and removed around one test.
struct FontFolder : TestFontFolder {
    FontFolder() {
        SetUp();
        write_fonts(simple_test_font);
    }
    ~FontFolder() override { TearDown(); }
    void TestBody() override {}
};

TEST_F(KirnDrawing, TextsThroughTheTextRoutinesAreRecordedWhole) {
    const FontFolder fonts;
    wide_page();
    open();
    plot_r(0, 0, 3);
    EXPECT_FALSE(psym(1, 1, 2.1f, "x2", 0, 2));
    EXPECT_FALSE(psymbold(3, 3, 2.1f, "A", 90, 1));
    EXPECT_FALSE(cdwg.dwgtxt);
    EXPECT_FALSE(log().empty());  // drawn all the same
    EXPECT_EQ(dwt_record(3), real(2.1f) + real(90) + int16(1) + int16(1) + "A" + std::string(135, '\0'));
    EXPECT_EQ(dwg_from(), pen(1, 1, -2) + pen(3, 3, -3));
}

}  // namespace
