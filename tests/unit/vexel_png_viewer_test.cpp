// The PNG viewer's decoder and header probe on the fixture pictures: expansion to 8-bit
// RGB or RGBA, background colours, gamma, interlacing, the size limits and the refusals
// of hostile files, and the window title. The window itself is tested under Xvfb.
#include "recio_test_support.h"

#include "devices/bitmap.h"
#include "devices/png_decoder.h"
#include "devices/png_viewer.h"
#include "tests/x11/png_fixtures.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// One expected pixel; the alpha is compared only for four-channel pictures, so the three-channel
// cases leave it at 0.
struct Rgba {
    unsigned r, g, b, a;
};

class PngViewerTest : public recio_test::FileTest {
protected:
    // The base set-up comes first because the fixtures are written into its directory dir_; they
    // are written anew for every test, and a failed write ends the set-up.
    void SetUp() override {
        recio_test::FileTest::SetUp();
        ASSERT_TRUE(png_fixtures::write_all(dir_.string()));
    }
    // Decodes a fixture as the viewer does; the readpng_init result.
    int decode(const char* name, PngPixels& image) {
        PngFile file(std::fopen(path(name).c_str(), "rb"));
        if (file == nullptr) return -1;
        std::uint32_t w = 0, h = 0;
        const int status = readpng_init(file.get(), w, h);
        // The decoder holds the open picture between calls, so the order is init, image, cleanup,
        // with the file kept open throughout. If init refuses the file, get_image_status_ keeps
        // its former value, so callers check the returned status first.
        if (status == readpng_ok) get_image_status_ = readpng_get_image(2.2, image);
        readpng_cleanup();
        return status;
    }
    // The message of the probe on standard error, and its result.
    std::string probe(const std::string& file, int& status) {
        // Sizes start at -1 so that a refusal has to set both to 0: left untouched they would give
        // -1 * 1000 - 1 = -1001 and fail the check below.
        int w = -1, h = -1;
        testing::internal::CaptureStderr();
        status = png_probe(file, w, h);
        std::string said = testing::internal::GetCapturedStderr();
        if (status != 0) {
            EXPECT_EQ(w * 1000 + h, 0) << file;
        }
        return said;
    }
    int get_image_status_ = -1;
};

TEST_F(PngViewerTest, PicturesExpandToEightBitRgbOrRgba) {
    struct Case {
        const char* name;
        int channels;
        std::function<Rgba(int, int)> expected;
    };
    // The picture is 80 x 60, split into quarters of 40 x 30, left to right and then down: pixel
    // (50, 40) takes index 1 + 2 * 1 = 3, yellow.
    const Rgba quadrant[4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 0, 0}};
    const auto rgb = [](int x, int y) {
        // Over 80 x 60 pixels the samples stay within 8 bits: red up to 237, green up to 236, blue
        // from 255 down to 176. The interlaced picture shares this function, so it must decode to
        // the same pixels.
        return Rgba{static_cast<unsigned>(x * 3), static_cast<unsigned>(y * 4), static_cast<unsigned>(255 - x), 0};
    };
    const Case cases[] = {
        {"palette.png", 3, [&](int x, int y) { return quadrant[x / 40 + 2 * (y / 30)]; }},
        {"grey16.png", 3, [](int x, int y) { const auto v = static_cast<unsigned>(x + 2 * y); return Rgba{v, v, v, 0}; }},
        {"rgba.png", 4, [](int x, int) { return Rgba{200, 100, 50, x < 27 ? 255u : x < 54 ? 0u : 128u}; }},
        {"rgb.png", 3, rgb},
        {"interlaced.png", 3, rgb},
    };
    for (const Case& c : cases) {
        PngPixels image;
        ASSERT_EQ(decode(c.name, image), readpng_ok) << c.name;
        ASSERT_EQ(get_image_status_, 0) << c.name;
        ASSERT_EQ(image.width, 80u);
        ASSERT_EQ(image.height, 60u);
        ASSERT_EQ(image.channels, c.channels) << c.name;
        // A row may be longer than its pixels, so the loop below steps by rowbytes and not by
        // width times channels.
        ASSERT_GE(image.rowbytes, 80u * static_cast<unsigned>(c.channels));
        // Mismatches are counted, so a bad picture gives one failure and not up to 4800.
        int wrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const unsigned char* p = image.data.data() + static_cast<std::size_t>(y) * image.rowbytes +
                                         static_cast<std::size_t>(x * c.channels);
                const Rgba e = c.expected(x, y);
                if (p[0] != e.r || p[1] != e.g || p[2] != e.b || (c.channels == 4 && p[3] != e.a)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(PngViewerTest, FileGammaIsCorrectedToTheDisplay) {
    PngPixels image;
    ASSERT_EQ(decode("gamma.png", image), readpng_ok);
    ASSERT_EQ(get_image_status_, 0);
    // The samples of the first row are taken as linear light, x * 3, and must come out raised to 1
    // / 2.2: at x = 10, 30 / 255 becomes about 96. The index x * 3 relies on three channels; the
    // tolerance of 1 allows for rounding.
    for (int x : {0, 10, 43, 79}) {
        const double linear = x * 3 / 255.0;
        const double expected = 255 * std::pow(linear, 1 / 2.2);
        EXPECT_NEAR(image.data[static_cast<std::size_t>(x * 3)], expected, 1.0) << x;
    }
}

TEST_F(PngViewerTest, BackgroundColourInEightBits) {
    struct Case {
        int color_type, bit_depth;
        png_color_16 background;
        unsigned char r, g, b;
    };
    // Shallow greys are scaled to the full range: 2 of 3 gives 170, 3 of 15 gives 51. Sixteen-bit
    // values keep their high byte, 0x1234 giving 0x12. The background's fields are palette index,
    // red, green, blue and grey.
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, {0, 0, 0, 0, 1}, 255, 255, 255},
        {PNG_COLOR_TYPE_GRAY, 2, {0, 0, 0, 0, 2}, 170, 170, 170},
        {PNG_COLOR_TYPE_GRAY, 4, {0, 0, 0, 0, 3}, 51, 51, 51},
        {PNG_COLOR_TYPE_GRAY, 8, {0, 0, 0, 0, 77}, 77, 77, 77},
        {PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0, 0, 0x1234}, 0x12, 0x12, 0x12},
        {PNG_COLOR_TYPE_RGB, 8, {0, 10, 200, 30, 0}, 10, 200, 30},
        {PNG_COLOR_TYPE_RGB, 16, {0, 0x1234, 0x5678, 0x9abc, 0}, 0x12, 0x56, 0x9a},
    };
    for (const Case& c : cases) {
        png_fixtures::Picture p;
        p.width = p.height = 4;
        p.color_type = c.color_type;
        p.bit_depth = c.bit_depth;
        p.background = c.background;
        p.samples = [&](int, int) {
            return std::vector<unsigned>(c.color_type == PNG_COLOR_TYPE_RGB ? 3 : 1, 0);
        };
        ASSERT_TRUE(png_fixtures::write_picture(path("bg.png"), p));
        PngFile file(std::fopen(path("bg.png").c_str(), "rb"));
        std::uint32_t w = 0, h = 0;
        ASSERT_EQ(readpng_init(file.get(), w, h), readpng_ok);
        // No expected component is 1, so a colour left unwritten fails the comparison.
        unsigned char r = 1, g = 1, b = 1;
        EXPECT_EQ(readpng_get_bgcolor(r, g, b), 0);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.r, c.g, c.b})) << c.bit_depth;
        readpng_cleanup();
    }
    // The result tells the cases apart: 0 with a background colour, 1 for an open picture without
    // one, and 2 once cleanup has closed the picture.
    PngFile file(std::fopen(path("rgba.png").c_str(), "rb"));
    std::uint32_t w = 0, h = 0;
    ASSERT_EQ(readpng_init(file.get(), w, h), readpng_ok);
    unsigned char r = 0, g = 0, b = 0;
    EXPECT_EQ(readpng_get_bgcolor(r, g, b), 1);
    readpng_cleanup();
    EXPECT_EQ(readpng_get_bgcolor(r, g, b), 2);
}

TEST_F(PngViewerTest, HostileHeadersAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char* name;
        std::string said;
    };
    // The second picture has sides within the limit of 32767 and is refused for its area alone;
    // the zero width is caught by libpng itself, whose error jump must end as an ordinary refusal.
    const Case cases[] = {
        {"huge.png", "is too large (100000 x 100000)\n"},
        {"area.png", "is too large (32767 x 32767)\n"},
        {"zero_width.png", "has bad IHDR (libpng longjmp)\n"},
        {"notpng.png", "is not a PNG file: incorrect signature\n"},
    };
    for (const Case& c : cases) {
        int status = 0;
        const std::string said = probe(path(c.name), status);
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_NE(said.find(": [" + path(c.name) + "] " + c.said), std::string::npos) << said;
    }
    int status = 0;
    EXPECT_EQ(probe(path("missing.png"), status), ": can't open PNG file [" + path("missing.png") + "]\n");
    // The same probe stands before gd: the page image is refused too.
    int w = -1, h = -1;
    // A refused file must set both sizes to 0, and the good file read next must replace them: 80 *
    // 1000 + 60.
    testing::internal::CaptureStderr();
    gd_getdimensions(path("huge.png"), w, h);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is too large (100000 x 100000)"), std::string::npos);
    EXPECT_EQ(w * 1000 + h, 0);
    gd_getdimensions(path("rgb.png"), w, h);
    EXPECT_EQ(w * 1000 + h, 80 * 1000 + 60);
}

TEST_F(PngViewerTest, SizeLimits) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t w, h, rowbytes;
        bool ok;
    };
    // A side may reach 32767 and the area 8192 * 8192 = 67108864 pixels; one more row is too many.
    // In the last case two rows of 2^63 bytes make 2^64, which wraps to 0 in 64 bits, so a plain
    // product would look small.
    const Case cases[] = {
        {1, 1, 3, true},          {32767, 2048, 98301, true}, {8192, 8192, 32768, true},
        {8192, 8193, 32768, false}, {32768, 1, 98304, false}, {1, 32768, 3, false},
        {0, 16, 0, false},        {16, 0, 48, false},         {2, 2, most / 2 + 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(png_size_acceptable(c.w, c.h, c.rowbytes), c.ok) << c.w << " x " << c.h;
}

TEST_F(PngViewerTest, DamagedImageDataGivesNoImage) {
    for (const char* name : {"truncated.png", "bad_crc.png"}) {
        PngPixels image;
        // The header is intact, so init succeeds and only the image step fails, leaving no pixels
        // behind. The capture must be ended in each round, as only one can be active at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(decode(name, image), readpng_ok) << name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(get_image_status_, 1) << name;
        EXPECT_TRUE(image.data.empty());
    }
}

TEST_F(PngViewerTest, ViewerWithoutDisplayOrWithABadFileOpensNothing) {
    struct Case {
        const char* name;
        int result;
        std::string said;
    };
    // The bad file gives 1 although no display is open either, so the file is checked before the
    // display.
    const Case cases[] = {
        {"rgb.png", 2, ": no X11 display is open\n"},
        {"notpng.png", 1, ": [" + path("notpng.png") + "] is not a PNG file: incorrect signature\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(rpng_main(path(c.name)), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(rpng_window.png_window, 0u);
    }
}

TEST(PngViewerTitle, LongNamesKeepTheirEnd) {
    EXPECT_EQ(png_viewer_title("pic.png"), "Orvanda PNG viewer:  pic.png");
    // The letters cycle so that a tail cut at the wrong place shows: a shortened title is 23
    // characters of prefix and the last 999 of the name, 1022 in all.
    std::string name;
    for (int i = 0; i < 1100; ++i) name += static_cast<char>('a' + i % 26);
    const std::string title = png_viewer_title(name);
    EXPECT_EQ(title.size(), 1022u);
    EXPECT_EQ(title.substr(0, 23), "Orvanda PNG viewer  ...");
    EXPECT_EQ(title.substr(23), name.substr(1100 - 999));
    // The plain prefix has 21 characters, so 1002 more make 1023; one further character switches
    // to the shortened form, which is a character shorter.
    EXPECT_EQ(png_viewer_title(std::string(1002, 'x')).size(), 1023u);  // the longest plain title
    EXPECT_EQ(png_viewer_title(std::string(1003, 'x')).size(), 1022u);
}

}  // namespace
