// The run of lines on the PNG page that the curve renderer opens: the one-pixel lines it
// skips never change the image.
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The same lines drawn with and without a run give the same image.
TEST(PngLineRun, LeavesThePageAsDrawnWithoutIt) {
    const bool saved_well = to_bit_or_not.well;
    const int saved_code = bitmap_device.ibit;
    const HardcopyRange2 saved_range = hardcopyrange2;
    to_bit_or_not.well = true;
    bitmap_device.ibit = 6;
    hardcopyrange2 = {0, 99, 0, 99};
    char tmpl[] = "/tmp/png_run_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const auto draw = [&](bool run, const std::string& path) {
        gd_setup(99, 99);
        if (run) png_line_run_begin();
        const auto in = [](int colour, int x1, int y1, int x2, int y2) {
            plot_colours.icolour_2 = colour;
            std::int32_t n1 = 0, n2 = 0;
            plot_hardcopy(x1, y1, x2, y2, nullptr, 0, n1, n2);
        };
        in(2, 10, 10, 20, 15);
        in(2, 20, 15, 20, 15);  // the end pixel again: skipped in a run
        in(3, 20, 15, 20, 15);  // another colour
        in(3, 20, 15, 20, 15);
        in(2, 30, 5, 30, 5);  // a pixel the last line did not end at
        in(2, 30, 5, 40, 5);
        gd_draw_line(40, 99 - 5, 40, 99 - 5, 4);  // the page changed outside the run
        if (run) png_line_run_forget();
        in(2, 40, 5, 40, 5);
        png_line_run_end();
        EXPECT_EQ(gd_write_png(path), 0);
    };
    const std::string plain = std::string(tmpl) + "/plain.png", in_run = std::string(tmpl) + "/run.png";
    draw(false, plain);
    draw(true, in_run);
    EXPECT_EQ(file_bytes(plain), file_bytes(in_run));
    std::filesystem::remove_all(tmpl);
    to_bit_or_not.well = saved_well;
    bitmap_device.ibit = saved_code;
    hardcopyrange2 = saved_range;
    plot_colours = {};
    gd_free();
}

// The threads of this process.
std::size_t thread_count() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// gd is linked in: the page start and the first drawing right after it start no thread (no
// loader, no worker pool), and the page is drawn, written and read back (also under
// ThreadSanitizer in ./test.sh, where this is the first page start of the process).
TEST(PngPageLoading, FirstDrawingRightAfterThePageStart) {
    const std::size_t threads = thread_count();
    gd_setup(50, 40);
    gd_draw_line(0, 0, 49, 39, 1);
    int w = 0, h = 0;
    gd_image_size(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
    char tmpl[] = "/tmp/png_load_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/p.png";
    EXPECT_EQ(gd_write_png(path), 0);
    gd_getdimensions(path, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(thread_count(), threads);
    std::filesystem::remove_all(tmpl);
    gd_free();
}

}  // namespace
