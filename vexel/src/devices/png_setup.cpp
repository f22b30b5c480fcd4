// The PNG page image: a gd true-colour image renewed at every page start on the PNG device
// (made at its first use), drawn into by the rasteriser, written by HARDCOPY and loaded from a PNG file
// by the PNG command. The only code that touches gd, which is loaded when first wanted: it
// brings some fifty libraries with it (tens of milliseconds of dynamic linking), and a
// session that makes no PNG image should not wait for them before its first prompt. A page
// start on the PNG device begins loading it on a thread of its own, so that the first
// drawing, usually some commands later, finds it ready.
#include "devices/bitmap.h"

#include "devices/png_decoder.h"
#include "eval/worker_pool.h"
#include "platform/shared_library.h"

#include <gd.h>
#include <pthread.h>

#include <csignal>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The gd entry points this file calls, taken from the library when it is first needed.
struct GdLibrary {
    SharedLibrary library;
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

GdLibrary open_gd() {
    GdLibrary g;
    SharedLibrary& library = g.library;
    library = open_shared_library(ORVANDA_GD_LIBRARY);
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
    return g;
}

// The library as loaded by whichever thread asked first (a second one waits for it).
const GdLibrary& loaded_gd() {
    static const GdLibrary library = open_gd();
    return library;
}

// The thread loading the library ahead of its first use; joined when the process ends.
struct GdLoader {
    std::once_flag started;
    std::thread thread;
    ~GdLoader() {
        if (thread.joinable()) thread.join();
    }
};
GdLoader gd_loader;

// Starts loading the library on its own thread. No thread can start, and no thread can set
// up its thread-local records, while a library is being linked in; so the evaluator's worker
// threads, which the commands before the first drawing usually want, are started before it,
// and this thread's own records for the evaluator's runs are made. The loading thread blocks every signal, so
// that Ctrl-C reaches the thread that polls for it.
void load_gd_ahead() {
    std::call_once(gd_loader.started, [] {
        worker_pool::start_all();
        sigset_t all;
        sigset_t old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            gd_loader.thread = std::thread([] { (void)loaded_gd(); });
        } catch (const std::system_error&) {
            // No thread to spare: the first use loads the library itself.
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    });
}

// The library, loaded by the first call unless the loading thread has done so; nullptr when
// it cannot be (said once on stderr, at the first use).
const GdLibrary* gd() {
    static const bool usable = shared_library_usable(loaded_gd().library, "PNG images are not available");
    return usable ? &loaded_gd() : nullptr;
}

struct ImageDeleter {
    void operator()(gdImagePtr image) const { gd()->destroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

// The image of a page is made at the first drawing into it (or its first write or size
// query), at the size of the last page start: a page start followed by a change of the page
// size (DEVICE PNG, then SET PNG) makes one image, not two, and a session that never draws
// never loads gd.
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
        gd_page.colours[static_cast<std::size_t>(n)] = exact ? gd()->colour_allocate(gd_page.image.get(), c.r, c.g, c.b)
                                                             : gd()->colour_resolve(gd_page.image.get(), c.r, c.g, c.b);
    }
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

// Makes the blank page image that the last page start asked for, white, with its colours.
void make_pending_page() {
    if (!gd_page.pending) return;
    gd_page.pending = false;
    const int width = gd_page.pending_width;
    const int height = gd_page.pending_height;
    if (gd() == nullptr) return;
    gd_page.image.reset(gd()->create_true_color(width, height));
    if (gd_page.image == nullptr) return;
    gd()->filled_rectangle(gd_page.image.get(), 0, 0, width, height, 0xFFFFFF);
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
    load_gd_ahead();
}

void gd_free() {
    gd_page.image.reset();
    gd_page.pending = false;
}

void gd_draw_line(int ix1, int iy1, int ix2, int iy2, int colour) {
    make_pending_page();
    if (gd_page.image == nullptr || colour < 0 || colour > 11) return;
    gd()->line(gd_page.image.get(), ix1, iy1, ix2, iy2, gd_page.colours[static_cast<std::size_t>(colour)]);
}

bool gd_page_blank() { return gd_page.pending; }

int gd_write_png(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    int size = 0;
    make_pending_page();
    // An image exists only when the library is loaded.
    void* data = gd_page.image == nullptr ? nullptr : gd()->png_ptr(gd_page.image.get(), &size);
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
    gd_page.pending = false;
    gd_page.image.reset(gd()->create_true_color(width, height));
    if (gd_page.image == nullptr) return;
    gd()->copy(gd_page.image.get(), picture.get(), 0, 0, 0, 0, width, height);
    resolve_colours(false);
}

void gd_image_size(int& width, int& height) {
    make_pending_page();
    width = gd_page.image ? gdImageSX(gd_page.image.get()) : 0;
    height = gd_page.image ? gdImageSY(gd_page.image.get()) : 0;
}
