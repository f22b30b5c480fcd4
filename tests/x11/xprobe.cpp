// Test helper of the X11 window tests: finds a top-level window by its name and reports
// its geometry, counts or fingerprints its pixels, clears it, or writes it as a PNG, so
// that the shell tests can see what the program drew. Run by tests/x11/*.sh only.
//
//   xprobe geometry NAME          x y width height (exit 1 when no such mapped window)
//   xprobe events NAME            the events all clients select on the window, hexadecimal
//   xprobe count NAME [X Y W H]   pixels that differ from the window's corner pixel
//   xprobe ink NAME [X Y W H]     pixels that differ from the background, the pixel at (2, 2)
//   xprobe inner NAME             the same inside a two-pixel frame, against its first pixel
//   xprobe hash NAME              a fingerprint of every pixel
//   xprobe pixel NAME X Y         the pixel value, hexadecimal
//   xprobe clear NAME             clears the window to its background
//   xprobe expose NAME            clears it and sends its clients an exposure, as uncovering does
//   xprobe resize NAME W H        gives the window a new size from outside the program
//   xprobe fill NAME X Y W H      fills a rectangle of the window in white
//   xprobe png NAME FILE          writes the window (or the screen, NAME "root") as a PNG
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* dpy = nullptr;

Window find(Window parent, const char* name) {
    Window root_return = 0, parent_return = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, parent, &root_return, &parent_return, &children, &n) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes a;
        if (XFetchName(dpy, children[i], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0 && XGetWindowAttributes(dpy, children[i], &a) != 0 &&
                a.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

Window target(const char* name) {
    if (std::strcmp(name, "root") == 0) return DefaultRootWindow(dpy);
    return find(DefaultRootWindow(dpy), name);
}

struct Image {
    XImage* image = nullptr;
    int width = 0, height = 0;
    ~Image() {
        if (image != nullptr) XDestroyImage(image);
    }
};

bool grab(Window w, Image& out, int x = 0, int y = 0, int width = 0, int height = 0) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a) == 0) return false;
    out.width = width > 0 ? width : a.width;
    out.height = height > 0 ? height : a.height;
    out.image = XGetImage(dpy, w, x, y, static_cast<unsigned>(out.width), static_cast<unsigned>(out.height), AllPlanes,
                          ZPixmap);
    return out.image != nullptr;
}

int write_png(const Image& img, const char* file) {
    FILE* f = std::fopen(file, "wb");
    if (f == nullptr) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(img.width) * 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const unsigned long p = XGetPixel(img.image, x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>((p & img.image->red_mask) >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((p & img.image->green_mask) >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p & img.image->blue_mask);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xprobe geometry|events|count|ink|inner|hash|pixel|clear|expose|resize|fill|png NAME ...\n");
        return 2;
    }
    dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    const std::string what = argv[1];
    const Window w = target(argv[2]);
    if (w == 0) return 1;
    if (what == "geometry") {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, w, &a);
        std::printf("%d %d %d %d\n", a.x, a.y, a.width, a.height);
        return 0;
    }
    if (what == "events") {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, w, &a);
        std::printf("%lx\n", a.all_event_masks);
        return 0;
    }
    if (what == "clear") {
        XClearWindow(dpy, w);
        XSync(dpy, False);
        return 0;
    }
    if (what == "resize" && argc == 5) {
        // As a window manager does: the program learns it from the events of its window.
        XResizeWindow(dpy, w, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
        XSync(dpy, False);
        return 0;
    }
    if (what == "expose") {
        // As when a covering window goes away: the server clears the window and tells its
        // clients to draw it again.
        XClearArea(dpy, w, 0, 0, 0, 0, True);
        XSync(dpy, False);
        return 0;
    }
    if (what == "fill" && argc == 7) {
        const GC gc = XCreateGC(dpy, w, 0, nullptr);
        XSetForeground(dpy, gc, WhitePixel(dpy, DefaultScreen(dpy)));
        XFillRectangle(dpy, w, gc, std::atoi(argv[3]), std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])),
                       static_cast<unsigned>(std::atoi(argv[6])));
        XFreeGC(dpy, gc);
        XSync(dpy, False);
        return 0;
    }
    Image img;
    if ((what == "count" || what == "ink") && argc == 7) {
        if (!grab(w, img, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]))) return 1;
    } else if (!grab(w, img)) {
        return 1;
    }
    if (what == "png") return argc > 3 ? write_png(img, argv[3]) : 2;
    if (what == "pixel" && argc == 5) {
        std::printf("%06lx\n", XGetPixel(img.image, std::atoi(argv[3]), std::atoi(argv[4])));
        return 0;
    }
    // The window's background is its top-left corner pixel, which no drawing reaches here.
    Image corner;
    unsigned long back = XGetPixel(img.image, 0, 0);
    if (what == "count" && argc == 7 && grab(w, corner, 0, 0, 1, 1)) back = XGetPixel(corner.image, 0, 0);
    std::uint64_t count = 0, hash = 1469598103934665603ULL;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const unsigned long p = XGetPixel(img.image, x, y);
            if (p != back) ++count;
            hash = (hash ^ p) * 1099511628211ULL;
        }
    // inner: the pixels inside a frame of two pixels (where the page outline runs) that differ
    // from the first pixel inside it.
    if (what == "inner") {
        std::uint64_t inner = 0;
        const unsigned long inside = XGetPixel(img.image, 2, 2);
        for (int y = 2; y < img.height - 2; ++y)
            for (int x = 2; x < img.width - 2; ++x)
                if (XGetPixel(img.image, x, y) != inside) ++inner;
        std::printf("%llu\n", static_cast<unsigned long long>(inner));
        return 0;
    }
    if (what == "ink") {
        // Pixels that differ from the background, read at (2, 2), inside the page outline
        // that runs along the window's edges.
        Image inside;
        if (!grab(w, inside, 2, 2, 1, 1)) return 1;
        const unsigned long background = XGetPixel(inside.image, 0, 0);
        std::uint64_t ink = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (XGetPixel(img.image, x, y) != background) ++ink;
        std::printf("%llu\n", static_cast<unsigned long long>(ink));
        return 0;
    }
    if (what == "count") std::printf("%llu\n", static_cast<unsigned long long>(count));
    else if (what == "hash") std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    else return 2;
    return 0;
}
