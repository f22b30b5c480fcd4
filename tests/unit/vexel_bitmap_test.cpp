// The page bitmap's rasteriser on the fixed, colour and PNG rasters, and the EPS file of a
// drawn page checked by Ghostscript when it is installed.
#include "recio_test_support.h"

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>
#include <string>

namespace {

class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_well_ = to_bit_or_not.well;
        saved_code_ = bitmap_device.ibit;
        saved_dims_ = graphics_bitmap;
        saved_range_ = hardcopyrange2;
        to_bit_or_not.well = true;
        bitmap_device.ibit = 2;
        plot_level.ilev = 0;
        raster_.assign(static_cast<std::size_t>(lines_ * bytes_), 0);
    }
    void TearDown() override {
        to_bit_or_not.well = saved_well_;
        bitmap_device.ibit = saved_code_;
        graphics_bitmap = saved_dims_;
        hardcopyrange2 = saved_range_;
        plot_level.ilev = 0;
        plot_colours = {};
        bitmap_free_vm();
        gd_free();
    }
    void line(int x1, int y1, int x2, int y2) {
        std::int32_t n1 = bytes_, n2 = lines_;
        plot_hardcopy(x1, y1, x2, y2, raster_.data(), bytes_, n1, n2);
    }
    bool ink(int x, int y) const {
        return (raster_[static_cast<std::size_t>(x * bytes_ + y / 8)] & (0x80 >> (y % 8))) != 0;
    }
    static constexpr int lines_ = 16, bytes_ = 2;
    std::vector<unsigned char> raster_;
    bool saved_well_ = false;
    int saved_code_ = 0;
    GraphicsBitmap saved_dims_;
    HardcopyRange2 saved_range_;
};

TEST_F(BitmapTest, SegmentWalkEdgesAndLevels) {
    line(0, 0, 3, 1);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(ink(x, y), (y == 0 && x < 2) || (y == 1 && x >= 2)) << x << "," << y;
    EXPECT_FALSE(bitmap_status.bitmap_empty);

    raster_.assign(raster_.size(), 0);
    line(5, 0, 5, 15);
    EXPECT_EQ(raster_[10], 0xFF);
    EXPECT_EQ(raster_[11], 0xFF);
    line(6, -1, 6, 16);  // off both ends of the line: only 0..15 are set
    EXPECT_EQ(raster_[12], 0xFF);
    EXPECT_EQ(raster_[13], 0xFF);
    EXPECT_EQ(raster_[14], 0);

    const std::vector<unsigned char> before = raster_;
    plot_level.ilev = 2;
    line(0, 3, 9, 12);
    line(0, 3, 9, 12);
    EXPECT_EQ(raster_, before);
    plot_level.ilev = 1;
    line(5, 0, 5, 15);
    EXPECT_EQ(raster_[10], 0);
    EXPECT_EQ(raster_[12], 0xFF);
}

namespace {

// The pixels of the line (x1, y1)-(x2, y2) that fall on a lines x bits raster, by the
// closed form of the integer walk: after i steps along the major axis (of a) the minor
// coordinate has moved by the least k with 2a k >= 2b i - a.
std::vector<std::pair<long long, long long>> walked_pixels(long long x1, long long y1, long long x2, long long y2,
                                                           long long lines, long long bits) {
    long long dx = x2 - x1, dy = y2 - y1, x = x1, y = y1;
    const bool steep = std::llabs(dx) < std::llabs(dy);
    if (steep) {
        std::swap(dx, dy);
        std::swap(x, y);
    }
    const long long a = std::llabs(dx), b = std::llabs(dy), sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    const long long major = steep ? bits : lines;
    std::vector<std::pair<long long, long long>> out;
    for (long long m = 0; m < major; ++m) {
        const long long i = (m - x) * sx;
        if (i < 0 || i > a) continue;
        const __int128 num = static_cast<__int128>(2) * b * i - a;
        __int128 k = num / (2 * a + (a == 0));
        if (k * 2 * a < num) ++k;
        const long long minor = y + sy * static_cast<long long>(k < 0 ? 0 : k);
        out.push_back(steep ? std::pair{minor, m} : std::pair{m, minor});
    }
    return out;
}

}  // namespace

// Lines of every slope and direction, from pixels near the raster and from the ends of the
// 4-byte range, ink exactly the pixels of the whole walk that lie on the raster; the long
// ones at the cost of the raster, not of their length.
TEST_F(BitmapTest, LinesInkThePixelsOfTheWholeWalk) {
    constexpr int far = 2147483647;
    const std::vector<std::array<int, 4>> lines = {
        {-5, -3, 20, 18}, {20, 18, -5, -3}, {3, -10, 9, 30}, {9, 30, 3, -10}, {-7, 4, 40, 4},  {8, 40, 8, -9},
        {15, -2, -1, 13}, {-3, 11, 19, 6},  {2, 3, 2, 3},    {0, far, 12, 0}, {-far, 9, far, 3}, {far, -far, -far, far},
        {-far, -far, 7, 9}, {5, -far, 6, far}};
    for (const auto& l : lines) {
        raster_.assign(raster_.size(), 0);
        line(l[0], l[1], l[2], l[3]);
        std::vector<unsigned char> expected(raster_.size(), 0);
        for (const auto& [x, y] : walked_pixels(l[0], l[1], l[2], l[3], lines_, 8 * bytes_)) {
            if (x < 0 || x >= lines_ || y < 0 || y >= 8 * bytes_) continue;
            expected[static_cast<std::size_t>(x * bytes_ + y / 8)] |= static_cast<unsigned char>(0x80 >> (y % 8));
        }
        EXPECT_EQ(raster_, expected) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
}

TEST_F(BitmapTest, ColourRasterTakesThePlanesOfTheMask) {
    bitmap_device.ibit = 5;
    graphics_bitmap.nxdim = 2;
    graphics_bitmap.nydim = 3 * 4;
    ASSERT_EQ(bitmap_get_vm(), 1);
    plot_colours.icolour_1 = 7;
    line(1, 9, 1, 9);
    plot_colours.icolour_1 = 2;  // mask 4: third plane only, the others cleared
    line(1, 9, 1, 9);
    const unsigned char* r = bitmap_raster.block.get();
    const int bit = 0x80 >> 1;
    EXPECT_EQ(r[3 * 2 + 1] & bit, 0);
    EXPECT_EQ(r[4 * 2 + 1] & bit, 0);
    EXPECT_EQ(r[5 * 2 + 1] & bit, bit);
    plot_level.ilev = 1;
    line(1, 9, 1, 9);
    EXPECT_EQ(r[5 * 2 + 1] & bit, 0);
}

TEST_F(BitmapTest, PngPageIsOneLessThanItsSizeAndUpsideDown) {
    bitmap_device.ibit = 6;
    hardcopyrange2 = {0, 399, 0, 399};
    gd_setup(399, 399);
    int w = 0, h = 0;
    gd_image_size(w, h);
    EXPECT_EQ(w, 399);
    EXPECT_EQ(h, 399);
    plot_colours.icolour_2 = 2;
    line(10, 1, 20, 1);  // page row 1 is image row 398

    char tmpl[] = "/tmp/bitmap_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/p.png";
    ASSERT_EQ(gd_write_png(path), 0);
    gd_getdimensions(path, w, h);
    EXPECT_EQ(w, 399);
    EXPECT_EQ(h, 399);
    EXPECT_EQ(gd_write_png(std::string(tmpl) + "/missing/p.png"), 1);
    std::filesystem::remove_all(tmpl);
}

class EpsTest : public recio_test::FileTest {};

TEST_F(EpsTest, DrawnPageParsesAndStaysInsideItsBox) {
    if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript not installed";
    const MonitorRange saved = monitor2range;
    monitor2range.xmaxm = 3000;
    ASSERT_EQ(recio::open_unit(41, path("work"), recio::Status::New, recio::Form::Formatted), 0);
    postscript_plot_init(41);
    postscript_plot(300, 300, 3);
    postscript_plot(2000, 300, 2);
    postscript_colour(2);
    postscript_plot(2000, 2500, 2);
    postscript_plot(300, 300, 2);
    postscript_plot(1000, 1000, 20);
    ASSERT_EQ(recio::open_unit(42, path("d.eps"), recio::Status::New, recio::Form::Formatted), 0);
    ASSERT_EQ(write_plot_postscript(41, 42), 0);
    recio::close_unit(42);
    monitor2range = saved;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + path("d.eps") + " > " +
                                path("bbox") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string eps = contents(path("d.eps"));
    EXPECT_NE(eps.find("%%BoundingBox:    71  306  601  715"), std::string::npos) << eps;
    // Ghostscript's box of what is drawn, round caps included, lies within the declared one,
    // which is widened by half the line width (Ghostscript rounds its own box outward by up to
    // a point).
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const std::string bbox = contents(path("bbox"));
    ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %d %d %d %d", &x1, &y1, &x2, &y2), 4) << bbox;
    EXPECT_GE(x1, 71 - 1);
    EXPECT_GE(y1, 306 - 1);
    EXPECT_LE(x2, 601 + 1);
    EXPECT_LE(y2, 715 + 1);
}

}  // namespace
