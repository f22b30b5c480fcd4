// The PNG page image: a gd true-colour image recreated at every page start on the PNG
// device, drawn into by the rasteriser, written by HARDCOPY and loaded from a PNG file
// by the PNG command. The only code that touches gd, which is loaded on first use: it
// brings some fifty libraries with it, and a session that makes no PNG image should not
// wait for them before its first prompt. Choosing the PNG device starts the loading
// beside the session's other work, so that the first page waits only for what is left.
#include "devices/bitmap.h"

#include "devices/png_decoder.h"
#include "eval/worker_pool.h"
#include "platform/blocked_signals.h"
#include "platform/shared_library.h"

#include <gd.h>

#include <array>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The gd entry points this file calls, taken from the library when it is first needed.
struct GdLibrary {
    bool loaded = false;
    decltype(&gdImageCreateTrueColor) create_true_color = nullptr;
    decltype(&gdImageCreateFromPng) create_from_png = nullptr;
    decltype(&gdImageDestroy) destroy = nullptr;
    decltype(&gdImageFilledRectangle) filled_rectangle = nullptr;
    decltype(&gdImageColorAllocate) colour_allocate = nullptr;
    decltype(&gdImageColorResolve) colour_resolve = nullptr;
    decltype(&gdImageLine) line = nullptr;
    decltype(&gdImagePngPtr) png_ptr = nullptr;
    decltype(&gdImageCopy) copy = nullptr;
    decltype(&gdFree) free = nullptr;
};

// The library's entry points, or why there are none. It may run on a thread of its own, so
// it says nothing itself: the first use reports the failure.
struct GdLoad {
    GdLibrary library;
    std::string failure;
};

GdLoad open_gd() {
    GdLoad load;
    GdLibrary& g = load.library;
    SharedLibrary library = open_shared_library(ORVANDA_GD_LIBRARY);
    take_entry(library, "gdImageCreateTrueColor", g.create_true_color);
    take_entry(library, "gdImageCreateFromPng", g.create_from_png);
    take_entry(library, "gdImageDestroy", g.destroy);
    take_entry(library, "gdImageFilledRectangle", g.filled_rectangle);
    take_entry(library, "gdImageColorAllocate", g.colour_allocate);
    take_entry(library, "gdImageColorResolve", g.colour_resolve);
    take_entry(library, "gdImageLine", g.line);
    take_entry(library, "gdImagePngPtr", g.png_ptr);
    take_entry(library, "gdImageCopy", g.copy);
    take_entry(library, "gdFree", g.free);
    g.loaded = library.failure.empty();
    load.failure = library.failure;
    return load;
}

// The loading under way or done; only the program's main thread starts it or asks for it.
// A loading still under way when the program ends is waited for.
std::shared_future<GdLoad>& gd_loading() {
    static std::shared_future<GdLoad> loading;
    return loading;
}

// The library, loaded on the first call unless already loading; nullptr when it cannot be
// (said once on stderr). The entry points are kept in a copy of their own, which the page
// image's deleter can still use while the program ends.
const GdLibrary* gd() {
    static const GdLibrary library = [] {
        std::shared_future<GdLoad>& loading = gd_loading();
        if (!loading.valid()) loading = std::async(std::launch::deferred, open_gd).share();
        const GdLoad& load = loading.get();
        if (!load.library.loaded) std::fprintf(stderr, "PNG images are not available: %s\n", load.failure.c_str());
        return load.library;
    }();
    return library.loaded ? &library : nullptr;
}

struct ImageDeleter {
    void operator()(gdImagePtr image) const { gd()->destroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

struct GdPage {
    Image image;
    std::array<int, 12> colours{};  // handles of the colour numbers 0..11
    // The size of a fresh page asked for and not made yet: the image is made when it is
    // first needed, so that a page start does not wait for the library to load.
    int pending_width = 0, pending_height = 0;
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
        gd_page.colours[static_cast<std::size_t>(n)] = exact ? gd()->colour_allocate(gd_page.image.get(), c.r, c.g, c.b)
                                                             : gd()->colour_resolve(gd_page.image.get(), c.r, c.g, c.b);
    }
}

// The page image, made now when a fresh page is pending: white, with the colours
// allocated. nullptr when there is none.
gdImagePtr page_image() {
    GdPage& p = gd_page;
    if (p.pending_width > 0) {
        const int width = p.pending_width;
        const int height = p.pending_height;
        p.pending_width = p.pending_height = 0;
        if (gd() == nullptr) return nullptr;
        p.image.reset(gd()->create_true_color(width, height));
        if (p.image == nullptr) return nullptr;
        gd()->filled_rectangle(p.image.get(), 0, 0, width, height, 0xFFFFFF);
        resolve_colours(true);
    }
    return p.image.get();
}

// The decoded picture of a PNG file, or none after the probe's message or "unable to ...
// png file" on stderr. The probe refuses a header asking for too much memory before gd
// would allocate it.
Image read_png(const std::string& path) {
    int width = 0, height = 0;
    if (png_probe(path, width, height) != 0 || gd() == nullptr) return nullptr;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "unable to open png file %s\n", path.c_str());
        return nullptr;
    }
    Image picture(gd()->create_from_png(in));
    std::fclose(in);
    if (picture == nullptr) std::fprintf(stderr, "unable to read png file %s\n", path.c_str());
    return picture;
}

}  // namespace

void gd_preload() {
    std::shared_future<GdLoad>& loading = gd_loading();
    if (loading.valid()) return;
    // A thread cannot start while a library is being loaded: the evaluator's workers start
    // first, or the next vector expression would wait for the whole load.
    worker_pool::start();
    const BlockedSignals blocked;  // the loading thread never takes a signal
    try {
        loading = std::async(std::launch::async, open_gd).share();
    } catch (const std::system_error&) {
        // No thread to spare: the first use loads it.
    }
}

void gd_setup(int width, int height) {
    gd_free();
    if (width < 1 || height < 1) return;
    gd_page.pending_width = width;
    gd_page.pending_height = height;
}

void gd_free() {
    gd_page.image.reset();
    gd_page.pending_width = gd_page.pending_height = 0;
}

void gd_draw_line(int ix1, int iy1, int ix2, int iy2, int colour) {
    gdImagePtr image = page_image();
    if (image == nullptr || colour < 0 || colour > 11) return;
    gd()->line(image, ix1, iy1, ix2, iy2, gd_page.colours[static_cast<std::size_t>(colour)]);
}

int gd_write_png(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    int size = 0;
    // An image exists only when the library is loaded.
    gdImagePtr image = page_image();
    void* data = image == nullptr ? nullptr : gd()->png_ptr(image, &size);
    const std::unique_ptr<void, void (*)(void*)> owned(data, data == nullptr ? nullptr : gd()->free);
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
    gd_free();
    gd_page.image.reset(gd()->create_true_color(width, height));
    if (gd_page.image == nullptr) return;
    gd()->copy(gd_page.image.get(), picture.get(), 0, 0, 0, 0, width, height);
    resolve_colours(false);
}

void gd_image_size(int& width, int& height) {
    gdImagePtr image = page_image();
    width = image != nullptr ? gdImageSX(image) : 0;
    height = image != nullptr ? gdImageSY(image) : 0;
}
