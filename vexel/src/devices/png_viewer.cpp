// The PNG viewer window: decodes a file (png_decoder.cpp), opens a window of the image's
// size on the graphics window's display, converts the pixels into a client-side image and
// waits for the right button. The window has no background of its own, so a page clear
// of the X11 monitor, drawing into it as the graphics window, keeps the picture.
// Called by the PNG command (rpng_main, rpng_x_display_image, rpng_x_cleanup).
#include "devices/png_viewer.h"

#include "devices/png_decoder.h"
#include "platform/recio.h"

#include <bit>
#include <cstdio>
#include <new>
#include <vector>

#include "devices/x11_internal.h"

namespace {

// Shows one PNG picture at a time, with rpng_main running the sequence: old viewer down, header
// and background read, pixels decoded, window made, picture drawn, click awaited, picture drawn
// again. The steps share state through rpng_image (the decoded pixels), rpng_x (the X resources)
// and rpng_window (the window's id and size). On the display side choose_visual has to come first,
// because the depth, masks and shifts it stores steer the window, the image layout and
// pixel_value. A step that fails halfway leaves what it made recorded in rpng_x, and rpng_main
// then has rpng_x_cleanup release it.
constexpr std::string_view app_name = "Orvanda PNG viewer";
constexpr const char* icon_name = "Orvanda";
constexpr std::size_t title_buffer = 1024;
// Monitor exponent 2.2 times lookup-table exponent 1.0.
constexpr double display_exponent = 2.2;

// The decoded picture, kept for repainting, and the background from the last bKGD chunk
// seen (black until one is).
struct RpngImage {
    PngPixels pixels;
    unsigned char bg_red = 0, bg_green = 0, bg_blue = 0;
};
RpngImage rpng_image;

// What the viewer made on the display; the cleanup takes down what exists.
struct RpngX {
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long red_mask = 0, green_mask = 0, blue_mask = 0;
    // Left shifts at depth 24 and 32 but right shifts at depth 16; pixel_value applies them
    // accordingly.
    int red_shift = 0, green_shift = 0, blue_shift = 0;
    Colormap colormap = 0;
    XVisualInfo* visual_list = nullptr;  // non-null when a non-default visual is used
    GC gc = nullptr;
    XImage* ximage = nullptr;
    std::vector<char> ximage_data;  // the client-side image's memory, owned here
    // Set only once the server has given out the id, so that the cleanup never destroys something
    // that was not made. The window's id itself is kept in rpng_window.
    bool have_window = false, have_colormap = false;
};
RpngX rpng_x;

// Bit number of the top set bit: 0xF800 gives 15, and an empty mask gives -1.
int highest_bit(unsigned long mask) { return mask == 0 ? -1 : static_cast<int>(std::bit_width(mask)) - 1; }

// The visual: the default one when it is true colour of depth 16, 24 or 32, else any
// true-colour visual of depth 24 with a colour map of its own.
int choose_visual() {
    Display* dpy = xvst_window.dpy;
    RpngX& x = rpng_x;
    const int screen = DefaultScreen(dpy);
    const int depth = DefaultDepth(dpy, screen);
    Visual* default_visual = DefaultVisual(dpy, screen);
    if ((depth == 16 || depth == 24 || depth == 32) && default_visual->c_class == TrueColor) {
        x.visual = default_visual;
        x.depth = depth;
    } else {
        XVisualInfo wanted{};
        wanted.screen = screen;
        wanted.depth = 24;
        wanted.c_class = TrueColor;
        int found = 0;
        x.visual_list = xlib().XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &found);
        if (x.visual_list == nullptr || found < 1) {
            std::fprintf(stderr, "default screen depth %d not supported, and no 24-bit visuals found\n", depth);
            return 1;
        }
        x.visual = x.visual_list[0].visual;
        x.depth = x.visual_list[0].depth;
        // The server accepts only AllocNone for a true-colour visual, whose colour cells are
        // fixed.
        x.colormap = xlib().XCreateColormap(dpy, RootWindow(dpy, screen), x.visual, AllocNone);
        if (x.colormap == 0) {
            std::fputs("xlib().XCreateColormap() failed\n", stderr);
            return 1;
        }
        x.have_colormap = true;
    }
    x.red_mask = x.visual->red_mask;
    x.green_mask = x.visual->green_mask;
    x.blue_mask = x.visual->blue_mask;
    const bool sixteen = x.depth == 15 || x.depth == 16;
    // At depth 16 a sample is first raised to bits 8 to 15 and then moved right: a green mask of
    // 0x07E0 has top bit 10, so its shift is 5. At the other depths an 8-bit sample moves left
    // until its top bit meets the mask's: 0xFF0000 has top bit 23, so its shift is 16.
    auto shift = [&](unsigned long mask) { return sixteen ? 15 - highest_bit(mask) : highest_bit(mask) - 7; };
    x.red_shift = shift(x.red_mask);
    x.green_shift = shift(x.green_mask);
    x.blue_shift = shift(x.blue_mask);
    // An empty mask at depth 24 gives -1 - 7 = -8, and shifting by a negative count is undefined,
    // so such a visual is refused here, before pixel_value can use it.
    if (x.red_shift < 0 || x.green_shift < 0 || x.blue_shift < 0) {
        std::fputs("rpng internal logic error:  negative X shift(s)!\n", stderr);
        return 1;
    }
    return 0;
}

// Packs 8-bit samples into the visual's pixel. At depth 16 the mask cuts off the low bits that do
// not fit: with masks F800, 07E0 and 001F, the samples 255, 128 and 64 become F800, 0400 and 0008,
// together FC08. The final 0 is not reached with a depth that choose_visual accepts.
unsigned long pixel_value(unsigned red, unsigned green, unsigned blue) {
    const RpngX& x = rpng_x;
    if (x.depth == 24 || x.depth == 32)
        return (static_cast<unsigned long>(red) << x.red_shift) | (static_cast<unsigned long>(green) << x.green_shift) |
               (static_cast<unsigned long>(blue) << x.blue_shift);
    if (x.depth == 16)
        return ((static_cast<unsigned long>(red) << 8 >> x.red_shift) & x.red_mask) |
               ((static_cast<unsigned long>(green) << 8 >> x.green_shift) & x.green_mask) |
               ((static_cast<unsigned long>(blue) << 8 >> x.blue_shift) & x.blue_mask);
    return 0;
}

// A sample of alpha over the background, rounded as (t + t/256) / 256 rounds t / 255.
unsigned compose(unsigned sample, unsigned alpha, unsigned background) {
    if (alpha == 255) return sample;
    if (alpha == 0) return background;
    // The 128 is the half that turns truncation into rounding. Sample 200 at alpha 128 over
    // background 50 gives t = 25600 + 6350 + 128 = 32078, then (32078 + 125) / 256 = 125, as 31950
    // / 255 = 125.3 rounds.
    const unsigned t = alpha * sample + (255 - alpha) * background + 128;
    return (t + t / 256) / 256;
}

// Called before the window is mapped, so that the window manager finds the hints when it first
// places the window. Equal minimum and maximum sizes ask it to keep the window at the image's
// size, since the drawing code does no scaling.
void set_window_properties(Window window, const std::string& title, int width, int height) {
    Display* dpy = xvst_window.dpy;
    xlib().XStoreName(dpy, window, title.c_str());
    xlib().XSetIconName(dpy, window, icon_name);
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    xlib().XSetWMNormalHints(dpy, window, &size);
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    xlib().XSetWMHints(dpy, window, &wm);
}

void wait_for_exposure(Window window) {
    for (;;) {
        XEvent e;
        xlib().XNextEvent(xvst_window.dpy, &e);
        // A single exposure can arrive as several events, and count tells how many are still to
        // follow; 0 marks the last one.
        if (e.type == Expose && e.xexpose.window == window && e.xexpose.count == 0) return;
    }
}

int make_client_image(unsigned width, unsigned height) {
    RpngX& x = rpng_x;
    // Depth 24 is expected in 4-byte pixels, the top byte unused; a display that packs it into 3
    // bytes fails the bits_per_pixel test below.
    const int bytes = x.depth == 16 ? 2 : 4;
    try {
        // Widened to size_t before multiplying: 40000 by 40000 pixels of 4 bytes is 6.4 thousand
        // million bytes, more than 32 bits hold. The XImage keeps a bare pointer into this vector,
        // so the vector must not be resized while the image exists.
        x.ximage_data.assign(std::size_t{width} * height * static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        std::fputs("unable to allocate image memory\n", stderr);
        return 1;
    }
    x.ximage = xlib().XCreateImage(xvst_window.dpy, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, x.ximage_data.data(),
                            width, height, bytes * 8, 0);
    // The conversion writes whole pixels of that many bytes: any other layout is refused.
    if (x.ximage == nullptr || x.ximage->bits_per_pixel != bytes * 8) {
        std::fputs("xlib().XCreateImage() failed\n", stderr);
        return 1;
    }
    // Has to agree with rpng_x_display_image, which stores the high byte of a pixel first; Xlib
    // swaps the bytes when the server wants the other order.
    x.ximage->byte_order = MSBFirst;
    return 0;
}

// Returns 1 at the first step that fails and releases nothing itself; the caller has to run
// rpng_x_cleanup.
int rpng_x_create_window(const std::string& title) {
    Display* dpy = xvst_window.dpy;
    RpngX& x = rpng_x;
    const unsigned width = rpng_image.pixels.width, height = rpng_image.pixels.height;
    if (choose_visual() != 0) return 1;
    XSetWindowAttributes a{};
    unsigned long mask = CWBackingStore | CWEventMask;
    a.backing_store = Always;
    // Both waits depend on this mask: without ExposureMask wait_for_exposure would not return, and
    // without ButtonPressMask clicks in this window would not be reported.
    a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask;
    // A window whose visual differs from its parent's cannot inherit the parent's colour map or
    // border, and the server rejects it with a match error unless both are given.
    if (x.have_colormap) {
        a.colormap = x.colormap;
        a.background_pixel = 0;
        a.border_pixel = 1;
        mask |= CWColormap | CWBackPixel | CWBorderPixel;
    }
    const Window window = xlib().XCreateWindow(dpy, RootWindow(dpy, DefaultScreen(dpy)), 0, 0, width, height, 0, x.depth,
                                        InputOutput, x.visual, mask, &a);
    if (window == 0) {
        std::fputs("xlib().XCreateWindow() failed\n", stderr);
        return 1;
    }
    x.have_window = true;
    // Recorded straight after creation, because the cleanup takes the id of the window to destroy
    // from here.
    rpng_window = {window, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    set_window_properties(window, title, static_cast<int>(width), static_cast<int>(height));
    xlib().XMapWindow(dpy, window);
    // Made from the window rather than the root, since a GC works only with drawables of its own
    // depth and the chosen visual may differ from the root's.
    x.gc = xlib().XCreateGC(dpy, window, 0, nullptr);
    xlib().XSetForeground(dpy, x.gc, pixel_value(rpng_image.bg_red, rpng_image.bg_green, rpng_image.bg_blue));
    xlib().XFillRectangle(dpy, window, x.gc, 0, 0, width, height);
    wait_for_exposure(window);
    xlib().XFlush(dpy);
    return make_client_image(width, height);
}

// Other events, exposures included, are read and discarded, so nothing is repainted until the
// caller draws again.
void wait_for_right_button() {
    for (;;) {
        XEvent e;
        xlib().XNextEvent(xvst_window.dpy, &e);
        if (e.type == ButtonPress && e.xbutton.button == Button3) return;
    }
}

}  // namespace

std::string png_viewer_title(std::string_view filename) {
    if (filename.size() + app_name.size() + 3 <= title_buffer - 1)
        return std::string(app_name) + ":  " + std::string(filename);
    const std::string_view lead = "  ...";
    // A name reaches this point only when longer than 1002 characters (1023 - 18 - 3), and keep is
    // 1024 - 2 - 18 - 5 = 999, so the subtraction in substr cannot go below zero. The title then
    // has 18 + 5 + 999 = 1022 characters.
    const std::size_t keep = title_buffer - 2 - app_name.size() - lead.size();
    return std::string(app_name) + std::string(lead) + std::string(filename.substr(filename.size() - keep));
}

// Converts the kept pixels afresh on each call, so it can be repeated until the cleanup drops
// them. Samples are read as red, green, blue and an optional alpha, which needs at least three
// channels per pixel.
int rpng_x_display_image() {
    const RpngX& x = rpng_x;
    const PngPixels& p = rpng_image.pixels;
    if (x.ximage == nullptr || !x.have_window || p.data.empty()) return 0;
    const int bytes = x.ximage->bits_per_pixel / 8;
    const RpngImage& im = rpng_image;
    for (std::size_t row = 0; row < p.height; ++row) {
        const unsigned char* src = p.data.data() + row * p.rowbytes;
        // Source and target rows are stepped by their own strides, as either may be wider than its
        // pixels.
        auto* dst = reinterpret_cast<unsigned char*>(x.ximage->data) + row * static_cast<std::size_t>(x.ximage->bytes_per_line);
        for (std::size_t col = 0; col < p.width; ++col, src += p.channels) {
            unsigned red = src[0], green = src[1], blue = src[2];
            if (p.channels == 4) {
                red = compose(red, src[3], im.bg_red);
                green = compose(green, src[3], im.bg_green);
                blue = compose(blue, src[3], im.bg_blue);
            }
            const unsigned long value = pixel_value(red, green, blue);
            // High byte first whatever the host's byte order: a 2-byte pixel FC08 is stored as FC,
            // then 08.
            for (int k = bytes - 1; k >= 0; --k) *dst++ = static_cast<unsigned char>(value >> (8 * k));
        }
    }
    xlib().XPutImage(xvst_window.dpy, rpng_window.png_window, x.gc, x.ximage, 0, 0, 0, 0, p.width, p.height);
    xlib().XFlush(xvst_window.dpy);
    return 0;
}

// Can be called at any stage and more than once, because each resource is tested before it is
// released and its record is cleared afterwards.
void rpng_x_cleanup() {
    RpngX& x = rpng_x;
    Display* dpy = xvst_window.dpy;
    // Only the pixels go. The background colours stay and serve a later file that brings none.
    rpng_image.pixels = {};
    if (x.ximage != nullptr) {
        // XDestroyImage would otherwise free the data pointer, which belongs to the vector.
        x.ximage->data = nullptr;  // the memory is ours, not Xlib's
        XDestroyImage(x.ximage);
        x.ximage = nullptr;
    }
    // Assigning an empty vector gives the memory back, where clear() would keep the capacity.
    x.ximage_data = std::vector<char>();
    if (dpy == nullptr) return;
    if (x.gc != nullptr) xlib().XFreeGC(dpy, x.gc);
    x.gc = nullptr;
    if (x.have_window) xlib().XDestroyWindow(dpy, rpng_window.png_window);
    x.have_window = false;
    rpng_window = {};
    if (x.have_colormap) xlib().XFreeColormap(dpy, x.colormap);
    x.have_colormap = false;
    x.colormap = 0;
    if (x.visual_list != nullptr) xlib().XFree(x.visual_list);
    x.visual_list = nullptr;
    x.visual = nullptr;
    xlib().XFlush(dpy);
}

// Returns the codes given in the header. A viewer already on show is taken down first, even if the
// new file then proves unreadable.
int rpng_main(const std::string& filename) {
    rpng_x_cleanup();
    PngFile file;
    std::uint32_t width = 0, height = 0;
    if (png_open_header(filename, file, width, height) != 0) return 1;
    const std::string title = png_viewer_title(filename);
    unsigned char red = 0, green = 0, blue = 0;
    const int background = readpng_get_bgcolor(red, green, blue);
    if (background == 2) {
        readpng_cleanup();
        std::fputs(":  libpng error while checking for background color\n", stderr);
        return 2;
    }
    // Any result other than 0 and 2 leaves the earlier background colours in place.
    if (background == 0) {
        rpng_image.bg_red = red;
        rpng_image.bg_green = green;
        rpng_image.bg_blue = blue;
    }
    // The viewer shares the graphics window's connection, which only the X11 monitor opens.
    if (xvst_window.dpy == nullptr) {
        readpng_cleanup();
        std::fputs(": no X11 display is open\n", stderr);
        return 2;
    }
    // Decoded before the window is made, so that a file that fails leaves no window.
    const int decoded = readpng_get_image(display_exponent, rpng_image.pixels);
    // Runs before the result is looked at, so the decoder and the file are let go on success and
    // failure alike.
    readpng_cleanup();
    file.reset();
    if (decoded != 0) {
        std::fputs(":  unable to decode PNG image\n", stderr);
        return 3;
    }
    if (rpng_x_create_window(title) != 0) {
        rpng_x_cleanup();
        return 2;
    }
    (void)rpng_x_display_image();
    (void)recio::write_record(recio::kStdout, "click right mouse button in window to refresh");
    (void)recio::flush_unit(recio::kStdout);
    // Exposures go unanswered during this wait, so the second drawing restores whatever was
    // covered or lost meanwhile.
    wait_for_right_button();
    (void)rpng_x_display_image();
    // True also discards the events still queued, so leftover clicks and exposures do not reach
    // the next reader of this shared connection.
    xlib().XSync(xvst_window.dpy, True);
    return 0;
}
