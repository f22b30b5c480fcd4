// The PNG page image: a gd true-colour image renewed at every page start on the PNG device
// (made at its first use), drawn into by the rasteriser, written by HARDCOPY and loaded from a PNG file
// by the PNG command. The only code that touches gd, which is linked from its static archive
// with libpng and zlib (CMakeLists.txt), so that the page starts without loading anything.
#include "devices/bitmap.h"

#include "devices/png_decoder.h"

#include <gd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct ImageDeleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

// The image of a page is made at the first drawing into it (or its first write or size
// query), at the size of the last page start: a page start followed by a change of the page
// size (DEVICE PNG, then SET PNG) makes one image, not two, and a session that never draws
// makes none.
struct GdPage {
    Image image;
    std::array<int, 12> colours{};  // handles of the colour numbers 0..11
    bool pending = false;           // a blank page of pending_width x pending_height is due
    int pending_width = 0;
    int pending_height = 0;
};
GdPage gd_page;

struct Rgb {
    int r, g, b;
};
// By colour number: white, black, red, green, blue, yellow, cyan, magenta, orange,
// orange-red, green-cyan, blue-cyan.
constexpr std::array<Rgb, 12> rgb{{{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                   {255, 255, 0}, {102, 255, 255}, {238, 130, 238}, {255, 165, 0},
                                   {255, 51, 0}, {102, 200, 153}, {0, 165, 255}}};
// The order in which the colours are allocated: black, white, red, blue, green, cyan,
// magenta, yellow, then the four mixtures.
constexpr std::array<int, 12> allocation_order{1, 0, 2, 4, 3, 6, 7, 5, 8, 9, 10, 11};

void resolve_colours(bool exact) {
    for (int n : allocation_order) {
        const Rgb& c = rgb[static_cast<std::size_t>(n)];
        gd_page.colours[static_cast<std::size_t>(n)] = exact ? gdImageColorAllocate(gd_page.image.get(), c.r, c.g, c.b)
                                                             : gdImageColorResolve(gd_page.image.get(), c.r, c.g, c.b);
    }
}

// The decoded picture of a PNG file, or none after the probe's message or "unable to ...
// png file" on stderr. The probe refuses a header asking for too much memory before gd
// would allocate it.
Image read_png(const std::string& path) {
    int width = 0, height = 0;
    if (png_probe(path, width, height) != 0) return nullptr;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "unable to open png file %s\n", path.c_str());
        return nullptr;
    }
    Image picture(gdImageCreateFromPng(in));
    std::fclose(in);
    if (picture == nullptr) std::fprintf(stderr, "unable to read png file %s\n", path.c_str());
    return picture;
}

// Paints the whole image white: what a filled rectangle over the image in the opaque colour
// 0xFFFFFF leaves, without gd's blend of every pixel.
void fill_white(gdImage& image) {
    for (int y = 0; y < image.sy; ++y) std::fill_n(image.tpixels[y], image.sx, 0xFFFFFF);
}

// Makes the blank page image that the last page start asked for, white, with its colours.
void make_pending_page() {
    if (!gd_page.pending) return;
    gd_page.pending = false;
    const int width = gd_page.pending_width;
    const int height = gd_page.pending_height;
    gd_page.image.reset(gdImageCreateTrueColor(width, height));
    if (gd_page.image == nullptr) return;
    fill_white(*gd_page.image);
    resolve_colours(true);
}

}  // namespace

void gd_setup(int width, int height) {
    gd_free();
    if (width < 1 || height < 1) return;
    if (static_cast<long long>(width) * height > png_page_max_pixels) return;
    gd_page.pending = true;
    gd_page.pending_width = width;
    gd_page.pending_height = height;
}

void gd_free() {
    gd_page.image.reset();
    gd_page.pending = false;
}

void gd_draw_line(int ix1, int iy1, int ix2, int iy2, int colour) {
    make_pending_page();
    if (gd_page.image == nullptr || colour < 0 || colour > 11) return;
    gdImageLine(gd_page.image.get(), ix1, iy1, ix2, iy2, gd_page.colours[static_cast<std::size_t>(colour)]);
}

bool gd_page_blank() { return gd_page.pending; }

int gd_write_png(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    int size = 0;
    make_pending_page();
    void* data = gd_page.image == nullptr ? nullptr : gdImagePngPtr(gd_page.image.get(), &size);
    const std::unique_ptr<void, void (*)(void*)> owned(data, gdFree);
    const bool written =
        data != nullptr && std::fwrite(data, 1, static_cast<std::size_t>(size), out) == static_cast<std::size_t>(size);
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 0 : 2;
}

void gd_getdimensions(const std::string& path, int& width, int& height) {
    width = 0;
    height = 0;
    const Image picture = read_png(path);
    if (picture == nullptr) return;
    width = gdImageSX(picture.get());
    height = gdImageSY(picture.get());
}

void gd_copyfile(const std::string& path, int width, int height) {
    Image picture = read_png(path);
    if (picture == nullptr || width < 1 || height < 1) return;
    gd_page.pending = false;
    gd_page.image.reset(gdImageCreateTrueColor(width, height));
    if (gd_page.image == nullptr) return;
    gdImageCopy(gd_page.image.get(), picture.get(), 0, 0, 0, 0, width, height);
    resolve_colours(false);
}

void gd_image_size(int& width, int& height) {
    make_pending_page();
    width = gd_page.image ? gdImageSX(gd_page.image.get()) : 0;
    height = gd_page.image ? gdImageSY(gd_page.image.get()) : 0;
}
