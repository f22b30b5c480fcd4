// The page bitmap: the line rasteriser that the pen primitive calls for every pixel line
// on the bitmap path, into the fixed raster, the dynamic monochrome or three-plane colour
// raster, or the PNG page image; and obtaining and freeing the dynamic raster.
#include "devices/bitmap.h"

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "platform/io_error.h"
#include "platform/recio.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

struct Target {
    unsigned char* raster;
    long long lines;  // raster lines (for the colour raster: pixel lines, a third of them)
    long long bytes;  // bytes a line
    bool colour;
};

void set_mono(const Target& t, int x, int y, int level) {
    if (x < 0 || x >= t.lines || y < 0 || y / 8 >= t.bytes) return;
    unsigned char& byte = t.raster[static_cast<long long>(x) * t.bytes + y / 8];
    const auto m = static_cast<unsigned char>(0x80U >> (y % 8));
    if (level == 0) byte = static_cast<unsigned char>(byte | m);
    else if (level == 1) byte = static_cast<unsigned char>(byte & ~m);
    else if (level == 2) byte = static_cast<unsigned char>(byte ^ m);
}

void set_colour(const Target& t, int x, int y, int mask) {
    if (x < 0 || x >= t.lines || y < 0 || y / 8 >= t.bytes) return;
    const auto m = static_cast<unsigned char>(0x80U >> (y % 8));
    for (int plane = 0; plane < 3; ++plane) {
        unsigned char& byte = t.raster[(3LL * x + plane) * t.bytes + y / 8];
        if ((mask & (1 << plane)) != 0) byte = static_cast<unsigned char>(byte | m);
        else byte = static_cast<unsigned char>(byte & ~m);
    }
}

// Bits first..last (0 the highest bit of byte 0) of one raster line: set, cleared or
// flipped as the level says (0, 1, 2).
void bit_run(unsigned char* line, long long first, long long last, int level) {
    const auto apply = [level](unsigned char& byte, unsigned m) {
        if (level == 0) byte = static_cast<unsigned char>(byte | m);
        else if (level == 1) byte = static_cast<unsigned char>(byte & ~m);
        else if (level == 2) byte = static_cast<unsigned char>(byte ^ m);
    };
    const long long b1 = first / 8, b2 = last / 8;
    const unsigned head = 0xFFU >> (first % 8), tail = (0xFFU << (7 - last % 8)) & 0xFFU;
    if (b1 == b2) {
        apply(line[b1], head & tail);
        return;
    }
    apply(line[b1], head);
    apply(line[b2], tail);
    unsigned char* inner = line + b1 + 1;
    const auto count = static_cast<std::size_t>(b2 - b1 - 1);
    if (level == 0) std::memset(inner, 0xFF, count);
    else if (level == 1) std::memset(inner, 0, count);
    else if (level == 2)
        for (std::size_t k = 0; k < count; ++k) inner[k] = static_cast<unsigned char>(~inner[k]);
}

// The pixel line (ix1, iy1)-(ix2, iy2) of the classic integer walk, visited only where its
// major coordinate (x, or y for a steep line) lies in lo..hi: the pixels beyond cannot reach
// the raster, so a line far longer than the raster costs what the raster shows. The walk is
// entered at its first visited step with the minor coordinate and error term the whole walk
// would have there, so the pixels are those of the whole walk.
template <typename SetPixel>
void walk(int ix1, int iy1, int ix2, int iy2, long long xlo, long long xhi, long long ylo, long long yhi,
          SetPixel set) {
    long long dx = static_cast<long long>(ix2) - ix1;
    long long dy = static_cast<long long>(iy2) - iy1;
    long long x = ix1, y = iy1;
    const bool steep = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    if (steep) {
        std::swap(dx, dy);
        std::swap(x, y);
        std::swap(xlo, ylo);
        std::swap(xhi, yhi);
    }
    const long long sx = dx >= 0 ? 1 : -1;
    const long long sy = dy >= 0 ? 1 : -1;
    const long long a = dx < 0 ? -dx : dx;
    const long long b = dy < 0 ? -dy : dy;
    // Steps i = 0..a put the pixel at x + sx i; those within xlo..xhi are first..last.
    long long first = sx > 0 ? xlo - x : x - xhi;
    long long last = sx > 0 ? xhi - x : x - xlo;
    first = std::max(first, 0LL);
    last = std::min(last, a);
    if (first > last) return;
    // After i steps the walk has made q + (2r > a) minor steps, b i = q a + r (b i < 2^64),
    // and its error term is 2 (b + r) - a less 2a for that extra step.
    long long minor = 0, e = 2 * b - a;
    if (first > 0) {
        const unsigned long long bi = static_cast<unsigned long long>(b) * static_cast<unsigned long long>(first);
        const auto q = static_cast<long long>(bi / static_cast<unsigned long long>(a));
        const auto r = static_cast<long long>(bi % static_cast<unsigned long long>(a));
        const long long extra = 2 * r > a ? 1 : 0;
        minor = q + extra;
        e = 2 * (b + r) - a - 2 * a * extra;
    }
    x += sx * first;
    y += sy * minor;
    const auto put = [&] {
        if (steep) set(y, x);
        else set(x, y);
    };
    put();
    for (long long i = first; i < last; ++i) {
        if (e <= 0) {
            e += 2 * b;
        } else {
            y += sy;
            e += 2 * b - 2 * a;
        }
        x += sx;
        put();
    }
}

// The run of lines on the PNG page: whether one is open, and the last line drawn in it.
struct PngLineRun {
    bool open = false;
    PngLineState last;
};
PngLineRun png_run;

void png_line(int x1, int y1, int x2, int y2, int colour) {
    if (png_line_kept(png_run.last, png_run.open, x1, y1, x2, y2, colour)) gd_draw_line(x1, y1, x2, y2, colour);
}

// The raster a pixel line goes into: the printer's own colour raster (three planes a pixel
// line), its monochrome raster, or the caller's page bitmap.
Target raster_target(unsigned char* bitmap, int nbytes, std::int32_t n1, std::int32_t n2) {
    const BitmapRaster& dyn = bitmap_raster;
    const int code = bitmap_device.ibit;
    if (dyn.nbytes <= 0) return {bitmap, n2, std::min(n1, nbytes), false};
    const bool colour = code != 32 && code != 132;
    const std::int32_t lines = colour ? graphics_bitmap.nydim / 3 : graphics_bitmap.nydim;
    return {dyn.block.get(), lines, graphics_bitmap.nxdim, colour};
}

// The planes a colour pixel sets: the pen's colour, none when erasing.
int colour_mask() {
    static constexpr int masks[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    return plot_level.ilev == 1 ? 0 : masks[std::clamp(plot_colours.icolour_1, 0, 7)];
}

int pixel(long long v) { return v < -2147483647LL ? -2147483647 : v > 2147483647LL ? 2147483647 : static_cast<int>(v); }

}  // namespace

void plot_hardcopy(int ix1, int iy1, int ix2, int iy2, unsigned char* bitmap, int nbytes, std::int32_t& n1,
                   std::int32_t& n2) {
    if (!to_bit_or_not.well) return;
    if (bitmap_device.ibit == 6) {
        const int top = png_page_top();
        png_line(ix1, top - iy1, ix2, top - iy2, plot_level.ilev == 1 ? png_background : plot_colours.icolour_2);
        return;
    }
    bitmap_status.bitmap_empty = false;
    const Target t = raster_target(bitmap, nbytes, n1, n2);
    if (t.colour) {
        const int mask = colour_mask();
        walk(ix1, iy1, ix2, iy2, 0, t.lines - 1, 0, t.bytes * 8 - 1,
             [&](long long x, long long y) { set_colour(t, pixel(x), pixel(y), mask); });
        return;
    }
    const int level = plot_level.ilev;
    walk(ix1, iy1, ix2, iy2, 0, t.lines - 1, 0, t.bytes * 8 - 1,
         [&](long long x, long long y) { set_mono(t, pixel(x), pixel(y), level); });
}

void plot_hardcopy_column(int ix, int iy1, int iy2, unsigned char* bitmap, int nbytes, std::int32_t& n1,
                          std::int32_t& n2) {
    if (!to_bit_or_not.well) return;
    if (bitmap_device.ibit == 6) {
        plot_hardcopy(ix, iy1, ix, iy2, bitmap, nbytes, n1, n2);
        return;
    }
    bitmap_status.bitmap_empty = false;
    const Target t = raster_target(bitmap, nbytes, n1, n2);
    const long long first = std::max<long long>(std::min(iy1, iy2), 0);
    const long long last = std::min<long long>(std::max(iy1, iy2), t.bytes * 8 - 1);
    if (ix < 0 || ix >= t.lines || first > last) return;
    if (!t.colour) {
        bit_run(t.raster + static_cast<long long>(ix) * t.bytes, first, last, plot_level.ilev);
        return;
    }
    const int mask = colour_mask();
    for (int plane = 0; plane < 3; ++plane)
        bit_run(t.raster + (3LL * ix + plane) * t.bytes, first, last, (mask & (1 << plane)) != 0 ? 0 : 1);
}

bool png_line_kept(PngLineState& r, bool open, int x1, int y1, int x2, int y2, int colour) {
    if (r.known && x1 == x2 && y1 == y2 && x2 == r.x && y2 == r.y && colour == r.colour) return false;
    if (open) r = {true, x2, y2, colour};
    return true;
}

int png_page_top() { return saturated_int(hardcopyrange2.ymaxh2); }

void png_line_run_begin() { png_run = PngLineRun{true, {}}; }

void png_line_run_end() { png_run = PngLineRun{}; }

void png_line_run_forget() { png_run.last.known = false; }

bool png_line_run_open() { return png_run.open; }

PngLineState png_line_run_last() { return png_run.last; }

void png_line_run_set_last(const PngLineState& last) { png_run.last = last; }

int bitmap_get_vm() {
    BitmapRaster& dyn = bitmap_raster;
    const long long bytes = static_cast<long long>(graphics_bitmap.nxdim) * graphics_bitmap.nydim;
    dyn.block.reset();
    dyn.nbytes = 0;
    if (bytes > 0 && bytes <= 0x7fffffffLL) dyn.block.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]());
    if (dyn.block == nullptr) {
        transparent_mode(0);
        (void)recio::write_list_text(recio::kStdout, "Error allocating space for bitmap");
        recio::set_last_error(ENOMEM);
        put_formsg();
        return 0;
    }
    dyn.nbytes = static_cast<std::int32_t>(bytes);
    return 1;
}

void bitmap_free_vm() {
    bitmap_raster.block.reset();
    bitmap_raster.nbytes = 0;
}
