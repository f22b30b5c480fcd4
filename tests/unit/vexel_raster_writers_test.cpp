// Tests of the raster printer writers: PCL rows, headers and modes against bytes written by
// hand, the PaintJet, LA100 and Printronix records, reading only inside the raster, and
// every writer's file read back (tests/tools/raster_decode.h) to the raster's ink.
#include "core/device_ranges.h"
#include "devices/bitmap.h"
#include "devices/raster_writers.h"
#include "platform/recio.h"
#include "tests/tools/raster_decode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using raster_decode::Dots;
using raster_decode::Framing;
using Bytes = std::vector<unsigned char>;

const std::string E = "\x1b";

// Frames each record the way sequential unformatted output stores it: the byte count in four
// bytes, low byte first, both before and after the data. A record of 300 bytes (0x12C) gets 2C 01
// 00 00 on each side.
std::string unf(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        std::string len(4, '\0');
        for (int i = 0; i < 4; ++i) len[static_cast<std::size_t>(i)] = static_cast<char>((r.size() >> (8 * i)) & 0xFF);
        out += len + r + len;
    }
    return out;
}

// Builds the expected text of formatted output. The lead goes before each record: the tests pass a
// blank for hpjetc and LA100, and nothing for HP300C, PaintJet and Printronix.
std::string lines(const std::vector<std::string>& records, const std::string& lead = "") {
    std::string out;
    for (const std::string& r : records) out += lead + r + "\n";
    return out;
}

// One PCL raster transfer. The count comes in as text so that its zero padding is compared too; it
// is not derived from data, so a caller must keep the two in step.
std::string row(const std::string& count, const Bytes& data, char end = 'W') {
    return E + "*b" + count + end + std::string(data.begin(), data.end());
}

// The writers depend on global records for the page, density, bitmap size and spool form, so SetUp
// saves or presets these and TearDown leaves them in a known state for the next test. A test sets
// the page, builds a raster, runs a writer through written() and compares the file it left.
class RasterWriters : public ::testing::Test {
protected:
    void SetUp() override {
        saved_range_ = hardcopyrange2;
        saved_dens_ = bit_dens;
        saved_bitmap_ = graphics_bitmap;
        // The process id keeps test processes that run at the same time from sharing one file.
        path_ = testing::TempDir() + std::to_string(::getpid()) + "_raster_writer.plt";
        bit_dens.auto_density = true;
        spool.fmted = false;
        writebitmaphppaint.transparency = false;
    }
    void TearDown() override {
        hardcopyrange2 = saved_range_;
        bit_dens = saved_dens_;
        graphics_bitmap = saved_bitmap_;
        bitmap_free_vm();
        spool.fmted = true;
        writebitmaphppaint.transparency = false;
        std::remove(path_.c_str());
    }
    // A page of the given lines and dots along a line.
    static void page(int lines, int dots) { hardcopyrange2 = {0, static_cast<float>(lines - 1), 0, static_cast<float>(dots - 1)}; }
    // A fixed-layout raster of 188-byte lines.
    static Bytes raster(int lines) { return Bytes(static_cast<std::size_t>(lines) * 188, 0); }
    // The high bit of a byte is its leftmost dot: dot 9 sets 0x40 in byte 1 of the line. The bit
    // is or-ed in, so inking a dot twice does no harm.
    static void ink(Bytes& r, int line, int dot, int nd1 = 188) {
        r[static_cast<std::size_t>(line * nd1 + dot / 8)] |= static_cast<unsigned char>(0x80U >> (dot % 8));
    }
    // Runs a writer on a fresh unit and gives back the file's bytes.
    std::string written(recio::Form form, const std::function<int(int)>& writer, int expected = 0) {
        const int unit = recio::find_unit();
        EXPECT_EQ(recio::open_unit(unit, path_, recio::Status::Unknown, form), 0);
        EXPECT_EQ(writer(unit), expected);
        // Closing comes before the read so that the file is complete when it is compared.
        recio::close_unit(unit);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The line count of 2048 is larger than the rasters passed in these tests, so the calls also
    // rely on the writer stopping at the end of r or of the page.
    std::string hpjet(const Bytes& r, int mode) {
        return written(recio::Form::Unformatted, [&](int u) { return write_hpjet(u, r, 188, 188, 2048, 1, mode); });
    }
    std::string hpjetc(const Bytes& r, int mode) {
        return written(recio::Form::Formatted, [&](int u) { return write_hpjetc(u, r, 188, 188, 2048, 1, mode); });
    }
    // A dynamic raster of the given size, filled by fill.
    static void dynamic(int nxdim, int nydim, const std::function<void(unsigned char*)>& fill) {
        // The first size is bytes a line, the second is lines. A failed allocation returns before
        // fill can touch the block. The PaintJet test passes an empty fill and expects blank
        // planes, so it relies on a new block being zero.
        graphics_bitmap = {nxdim, nydim};
        ASSERT_EQ(bitmap_get_vm(), 1);
        fill(bitmap_raster.block.get());
    }

    std::string path_;

private:
    HardcopyRange2 saved_range_;
    BitDens saved_dens_;
    GraphicsBitmap saved_bitmap_;
};

// Reset, 100 dots an inch, cursor to column 4, then start raster graphics at the cursor.
const std::string job100 = E + "E" + E + "*t100R" + E + "&a4C" + E + "*r1A";
const std::string end = E + "*rB";

TEST_F(RasterWriters, PclRowsAndModesMatchTheirLayouts) {
    page(985, 749);  // the 100-dpi LaserJet page: 94 bytes a row
    Bytes first = raster(3);
    ink(first, 0, 0);
    // Trailing blanks are dropped in both directions: of three lines of 188 bytes only the one
    // byte with ink goes out, and the two blank lines after it send no row.
    EXPECT_EQ(hpjet(first, pcl_job), unf({job100, row("001", {0x80}), end}));

    Bytes third = raster(1);
    third[2] = 0x21;
    // Leading zero bytes stay, since they hold the ink at its place in the line.
    EXPECT_EQ(hpjet(third, pcl_job), unf({job100, row("003", {0, 0, 0x21}), end}));
    // Mode 1 sends pairs of repeat count less one and byte: 00 00 21 becomes (1, 00) and (0, 21),
    // four bytes. The mode is switched on in the same record as the job start and off again before
    // the raster ends.
    EXPECT_EQ(hpjetc(third, pcl_job),
              lines({job100 + E + "*b1M", row("004", {1, 0, 0, 0x21}), E + "*b0M", end}, " "));

    Bytes gap = raster(3);
    gap[0] = 0x40;
    gap[2 * 188] = 0x01;
    // A blank line between inked ones still needs a row, or the ink below would move up.
    // Uncompressed it is a row of no bytes.
    EXPECT_EQ(hpjet(gap, pcl_job), unf({job100, row("001", {0x40}), row("000", {}), row("001", {0x01}), end}));
    // Compressed, the blank line is one run of a single zero byte instead of an empty row.
    EXPECT_EQ(hpjetc(gap, pcl_job), lines({job100 + E + "*b1M", row("002", {0, 0x40}), row("002", {0, 0}),
                                           row("002", {0, 0x01}), E + "*b0M", end},
                                          " "));

    const std::string res = E + "*t100R" + E + "*r1A";
    // Appending starts with a form feed in place of the reset, so the page goes on within a
    // running job.
    EXPECT_EQ(hpjet(first, pcl_append), unf({"\f" + E + "*t100R" + E + "&a4C" + E + "*r1A", row("001", {0x80}), end}));
    // The TeX mode sends neither reset nor column, and ends the raster twice.
    EXPECT_EQ(hpjet(first, pcl_tex), unf({res, row("001", {0x80}), end, end}));
    // Cut to the ink: rows from line 5, bytes from the fourth.
    Bytes cut = raster(9);
    cut[5 * 188 + 3] = 0x11;
    cut[7 * 188 + 4] = 0x22;
    EXPECT_EQ(hpjet(cut, pcl_tex_cut), unf({res, row("001", {0x11}), row("000", {}), row("002", {0, 0x22}), end, end}));
}

TEST_F(RasterWriters, ThinkJetWidthAndResolutionFollowThePage) {
    Bytes r = raster(1);
    r[0] = 0x01;
    const std::string think = E + "E" + E + "*r640S" + E + "*rA";
    page(853, 640);
    EXPECT_EQ(hpjet(r, pcl_thinkjet), unf({think, row("001", {0x01}), end}));
    // One dot more than 640 is enough to switch to the 1280-dot width; the row itself does not
    // change.
    page(853, 641);
    EXPECT_EQ(hpjet(r, pcl_thinkjet), unf({E + "E" + E + "*r1280S" + E + "*rA", row("001", {0x01}), end}));

    struct Case {
        int dots;
        const char* setting;
        const char* sent;
    } cases[] = {{750, "AUT", "100"}, {751, "AUT", "150"}, {1122, "AUT", "150"}, {1126, "AUT", "300"},
                 {1122, "100", "100"}, {749, "300", "300"}, {749, "200", "300"}};
    // The automatic choice fits a width of 7.5 inches: 750 dots at 100 an inch, 1125 at 150, and
    // 300 beyond that. A fixed setting overrides the page width, and 200 is sent as 300.
    for (const Case& c : cases) {
        page(10, c.dots);
        FixedText<3> text(c.setting);
        hpjet_density(text);
        const std::string file = hpjet(r, pcl_tex);
        // The first four bytes are the record length. The TeX mode has no reset in front, so the
        // seven characters of the resolution command follow at once.
        EXPECT_EQ(file.substr(4, 7), E + "*t" + c.sent + "R") << c.dots << " " << c.setting;
    }
    // The last case set 200 through hpjet_density; the inquiry through hpjetc_density gives 300,
    // so both work on one setting and report the resolution in effect.
    FixedText<3> inquiry("INQ");
    hpjetc_density(inquiry);
    EXPECT_EQ(inquiry, "300");
    inquiry = "AUT";
    hpjet_density(inquiry);
    inquiry = "INQ";
    hpjet_density(inquiry);
    EXPECT_EQ(inquiry, "AUT");
}

TEST_F(RasterWriters, LongRunsSplitAt256) {
    page(1, 2256);  // 282 bytes a row
    dynamic(282, 1, [](unsigned char* b) { std::fill(b, b + 282, 0x5A); });
    const std::string head = E + "E" + E + "*t300R" + E + "&a4C" + E + "*r1A" + E + "*b1M";
    // A count byte reaches 255, which means 256 repeats, so 282 equal bytes split into 256 and 26:
    // (255, 5A) and (25, 5A).
    EXPECT_EQ(written(recio::Form::Formatted, [](int u) { return write_hp300c(u, pcl_job); }),
              lines({head, row("004", {255, 0x5A, 25, 0x5A}), E + "*b0M", end}));

    struct Case {
        std::size_t n;
        Bytes pairs;
    } cases[] = {{256, {255, 7}}, {257, {255, 7, 0, 7}}, {512, {255, 7, 255, 7}}, {513, {255, 7, 255, 7, 0, 7}}};
    // Exact multiples of 256 must not leave an empty pair behind, and one byte more must open a
    // new pair with count 0.
    for (const Case& c : cases) {
        std::string out;
        raster_rows::append_runs(out, Bytes(c.n, 7));
        EXPECT_EQ(out, std::string(c.pairs.begin(), c.pairs.end())) << c.n;
    }
}

TEST_F(RasterWriters, ReadOnlyInsideTheRaster) {
    // The page and the counts claim far more than the two lines of 188 bytes there are.
    page(2048, 3000);
    Bytes r = raster(2);
    r[188 + 50] = 0x80;
    r[188 + 131] = 0x01;
    r[188 + 187] = 0x01;
    Bytes second(r.begin() + 188, r.end());
    // The width of 500 and the 4096 lines are cut to the vector: a blank first line, then a full
    // row of 188 bytes because its last byte has ink.
    EXPECT_EQ(written(recio::Form::Unformatted, [&](int u) { return write_hpjet(u, r, 188, 500, 4096, 1, pcl_job); }),
              unf({E + "E" + E + "*t300R" + E + "&a4C" + E + "*r1A", row("000", {}), row("188", second), end}));
    const std::string px = written(recio::Form::Unformatted, [&](int u) { return write_px(u, r, 188, 188, 4096, 1); });
    // The ink lies at dots 400, 1055 (131 * 8 + 7) and 1503. Only the first is within the width of
    // a Printronix line.
    EXPECT_EQ(raster_decode::decode_px(px, Framing::Unformatted).pages, (std::vector<Dots>{{{1, 400}}}));
    const std::string la = written(recio::Form::Formatted, [&](int u) { return write_la100(u, r, 188, 0, 0, 0); });
    // The sixel line reaches dot 1055 but not 1503.
    EXPECT_EQ(raster_decode::decode_sixel(la).pages, (std::vector<Dots>{{{1, 400}, {1, 1055}}}));
}

TEST_F(RasterWriters, PaintJetRecords) {
    page(1, 1440);
    dynamic(180, 3, [](unsigned char*) {});
    const std::vector<std::string> setup{"%8",   "*t180R", "*r3U", "*v90A", "*v88B", "*v85C", "*v0I",
                                         "*v4A", "*v4B",   "*v6C", "*v7I",  "*r0A",  "*b1M"};
    std::vector<std::string> expected;
    for (const std::string& s : setup) expected.push_back(E + s);
    // One pixel line is three plane rows. V sends a plane and stays on the line, W sends the last
    // one and moves down. The 180 zero bytes of a plane make a single run, (179, 0).
    const std::string zero = row("002", {179, 0}, 'V');
    const std::vector<std::string> planes{zero, zero, row("002", {179, 0}, 'W')};
    expected.insert(expected.end(), planes.begin(), planes.end());
    expected.insert(expected.end(), {end, E + "%@"});
    int unit = -1;
    EXPECT_EQ(written(recio::Form::Formatted, [&](int u) { unit = u; return write_hppaint(u); }), lines(expected));
    EXPECT_FALSE(recio::unit_is_open(unit));

    writebitmaphppaint.transparency = true;
    // Transparency adds one command after the 13 setup records and one just before the raster
    // ends, so these positions depend on the length of setup.
    expected.insert(expected.begin() + 13, E + "&k3W");
    expected.insert(expected.end() - 2, E + "&k1W");
    EXPECT_EQ(written(recio::Form::Formatted, write_hppaint), lines(expected));
}

TEST_F(RasterWriters, La100AndPrintronixRecords) {
    page(433, 1056);
    Bytes r = raster(2);
    ink(r, 0, 0);
    const std::string sixel = written(recio::Form::Formatted, [&](int u) { return write_la100(u, r, 188, 0, 0, 0); });
    // A sixel character is 63 plus six vertical dots with the top dot lowest, so the inked corner
    // is '@' (64) and an empty column '?' (63).
    std::vector<std::string> expected{E + "P1q", "@" + std::string(130, '?')};
    // The 1056 columns are cut into records of 131 characters: eight full ones, the first
    // included, and 8 characters left over. Two raster lines fit in one sixel band, so there is
    // just one.
    for (int i = 0; i < 7; ++i) expected.push_back(std::string(131, '?'));
    expected.insert(expected.end(), {std::string(8, '?'), "$-", E + "\\\f"});
    EXPECT_EQ(sixel, lines(expected, " "));

    page(700, 785);
    Bytes px = raster(4);
    px[188] = 0x80;
    // Six set dots come out as '?' (63), not as 64 + 63 = 127, which is the DEL code.
    px[2 * 188] = 0xFC;
    px[3 * 188 + 98] = 0x01;  // the last byte in use: 33 groups, ENQ takes the last character
    const std::string last = std::string(131, '@') + "\x05";
    // Three bytes become four characters of six dots, the first dot lowest: 0x80 gives 'A' and an
    // empty character is '@'. ENQ follows the last group with ink, a blank line is ENQ alone, and
    // on a full line of 132 characters ENQ takes the place of the last.
    EXPECT_EQ(written(recio::Form::Unformatted, [&](int u) { return write_px(u, px, 188, 188, 2048, 1); }),
              unf({"\x05", "A@@@\x05", "?@@@\x05", last}));
    spool.fmted = true;
    // With fmted on, the records are text lines, and the line count of 2 stops the output after
    // the second of the four raster lines.
    EXPECT_EQ(written(recio::Form::Formatted, [&](int u) { return write_px(u, px, 188, 188, 2, 1); }),
              lines({"\x05", "A@@@\x05"}));
}

// Every dot of the raster inside the page, as (line, dot).
Dots raster_dots(const unsigned char* r, int nd1, int lines, int dots) {
    Dots out;
    for (int x = 0; x < lines; ++x)
        for (int y = 0; y < dots; ++y)
            if ((r[x * nd1 + y / 8] & (0x80U >> (y % 8))) != 0) out.insert({x, y});
    return out;
}

Dots shifted(const Dots& d, int lines, int dots) {
    Dots out;
    for (const auto& p : d) out.insert({p.first + lines, p.second + dots});
    return out;
}

TEST_F(RasterWriters, EveryWriterCarriesTheRastersInk) {
    // A scattered picture with full lines, on a page that ends inside a byte.
    const int lines = 300, dots = 1001;
    page(lines, dots);
    Bytes r = raster(400);
    // A fixed seed gives the same picture on each run; the unsigned arithmetic wraps by
    // definition.
    unsigned state = 12345;
    for (int x = 20; x < lines; ++x) {
        for (int y = 40; y < dots; y += 1 + static_cast<int>((state >> 16) % 97)) {
            state = state * 1103515245U + 12345U;
            ink(r, x, y);
        }
        // Full lines give the compressing writers long runs beside the scattered dots.
        if (x % 50 == 0)
            for (int y = 40; y < dots; ++y) ink(r, x, y);
    }
    ink(r, lines, 0);  // beyond the page: never sent
    const Dots want = raster_dots(r.data(), 188, lines, dots);
    using raster_decode::decode_pcl;
    EXPECT_EQ(decode_pcl(hpjet(r, pcl_job), Framing::Unformatted).pages, std::vector<Dots>{want});
    EXPECT_EQ(decode_pcl(hpjetc(r, pcl_job), Framing::Blank).pages, std::vector<Dots>{want});
    // Cut to the ink: from line 20 and byte 5 (dot 40) on.
    EXPECT_EQ(decode_pcl(hpjet(r, pcl_tex_cut), Framing::Unformatted).pages, std::vector<Dots>{shifted(want, -20, -40)});
    dynamic(188, 400, [&](unsigned char* b) { std::copy(r.begin(), r.end(), b); });
    const std::string hp300 = written(recio::Form::Formatted, [](int u) { return write_hp300(u, pcl_append); });
    EXPECT_EQ(decode_pcl(hp300, Framing::Text).pages, std::vector<Dots>{want});

    // Printronix lines hold 99 bytes, less the six dots of the character ENQ replaces.
    const std::string px = written(recio::Form::Unformatted, [&](int u) { return write_px(u, r, 188, 188, 2048, 1); });
    EXPECT_EQ(raster_decode::decode_px(px, Framing::Unformatted).pages, std::vector<Dots>{raster_dots(r.data(), 188, lines, 786)});
    const std::string la = written(recio::Form::Formatted, [&](int u) { return write_la100(u, r, 188, 0, 0, 0); });
    EXPECT_EQ(raster_decode::decode_sixel(la).pages, std::vector<Dots>{want});

    // PaintJet: three plane lines a pixel line, read back as the pixels with any colour.
    bitmap_free_vm();
    dynamic(126, 3 * lines, [&](unsigned char* b) {
        for (int x = 0; x < lines; ++x)
            for (int i = 0; i < 126; ++i) b[(3 * x + (x + i) % 3) * 126 + i] = r[static_cast<std::size_t>(x * 188 + i)];
    });
    const Dots colour = raster_dots(r.data(), 188, lines, 126 * 8);
    EXPECT_EQ(decode_pcl(written(recio::Form::Formatted, write_hppaint), Framing::Text).pages, std::vector<Dots>{colour});
}

}  // namespace
