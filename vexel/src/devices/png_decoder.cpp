// The PNG viewer's decoder over libpng and the header probe shared with the PNG page image.
// libpng reports errors by longjmp: every function that calls setjmp below is plain C in
// spirit (it owns no object with a destructor, and reads no local after the jump), so a
// jump never skips a destructor. Called by png_viewer.cpp and png_setup.cpp.
#include "devices/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <limits>
#include <new>

namespace {

// The file the decoder holds.
struct ReadpngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
};
// One shared decoder for the whole program: a second readpng_init drops the file held before.
// Between calls a non-null png means a header was accepted, which is what the getters test.
ReadpngState readpng;

// Where libpng jumps on an error.
std::jmp_buf& jump_buffer(png_structp png) { return *png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)); }

int read_header(png_structp png, png_infop info, std::FILE* file) {
    // setjmp gives 0 when first called and non-zero when libpng jumps back. Each helper sets its
    // own target, because a jump into a function that has already returned is undefined.
    if (setjmp(jump_buffer(png))) return 1;
    png_init_io(png, file);
    // readpng_init has already consumed the 8 signature bytes; without this call libpng would look
    // for the signature in the bytes after them.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, png_max_side, png_max_side);
    // Reads the chunks before the pixel data, so size, gamma, transparency and background are
    // known while no row has been decoded.
    png_read_info(png, info);
    return 0;
}

// Asks for 8-bit RGB or RGBA and gives the row size and channel count that follow.
int set_transforms(png_structp png, png_infop info, double display_exponent, std::size_t* rowbytes,
                   int* channels) {
    if (setjmp(jump_buffer(png))) return 1;
    const int bit_depth = png_get_bit_depth(png, info);
    const int color_type = png_get_color_type(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A tRNS chunk becomes a full alpha channel, which is how an RGB or palette file ends up with
    // 4 channels.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_expand(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    double file_gamma = 0.0;
    if (png_get_gAMA(png, info, &file_gamma) != 0) png_set_gamma(png, display_exponent, file_gamma);
    png_set_interlace_handling(png);
    // Applies the transformations requested above to info, so they must all come first. The row
    // size then describes the output: an opaque 8-bit palette image 100 pixels wide goes from 100
    // to 300 bytes a row.
    png_read_update_info(png, info);
    *rowbytes = png_get_rowbytes(png, info);
    *channels = png_get_channels(png, info);
    return 0;
}

int read_pixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(jump_buffer(png))) return 1;
    png_read_image(png, rows);
    // Reads on to the end of the file's chunks, so an error after the last row also fails the
    // decode.
    png_read_end(png, info);
    return 0;
}

// Scales a grey sample so that the largest value of its depth becomes 255: 3 * 85 for 2 bits, 15 *
// 17 for 4 bits. 16-bit samples keep their high byte.
unsigned char grey_to_8_bits(unsigned grey, int bit_depth) {
    switch (bit_depth) {
    case 1: return grey != 0 ? 255 : 0;
    case 2: return static_cast<unsigned char>(grey * 85);
    case 4: return static_cast<unsigned char>(grey * 17);
    case 16: return static_cast<unsigned char>(grey >> 8);
    default: return static_cast<unsigned char>(grey);
    }
}

}  // namespace

// The side checks come first: they keep height from being 0 in the division below. 8192 x 8192 is
// exactly the area limit and passes; 8193 x 8192 is refused.
bool png_size_acceptable(std::uint64_t width, std::uint64_t height, std::uint64_t rowbytes) {
    if (width < 1 || height < 1 || width > png_max_side || height > png_max_side) return false;
    if (width * height > png_max_pixels) return false;
    // Ensures that rowbytes * height, the later allocation size, fits in size_t.
    return rowbytes <= std::numeric_limits<std::size_t>::max() / height;
}

// May be called at any time, also with nothing held or with png made but info not; clearing both
// pointers makes a repeated call do nothing.
void readpng_cleanup() {
    if (readpng.png != nullptr) png_destroy_read_struct(&readpng.png, readpng.info != nullptr ? &readpng.info : nullptr, nullptr);
    readpng = {};
}

// The decoder keeps using file without owning it, so the caller must leave it open until the image
// is read or readpng_cleanup has run.
int readpng_init(std::FILE* file, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    readpng_cleanup();
    unsigned char signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        return readpng_not_png;
    readpng.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (readpng.png == nullptr) return readpng_no_memory;
    readpng.info = png_create_info_struct(readpng.png);
    if (readpng.info == nullptr) {
        readpng_cleanup();
        return readpng_no_memory;
    }
    const int failed = read_header(readpng.png, readpng.info, file);
    // libpng stores the size before it checks it, so a refused header still tells it.
    width = png_get_image_width(readpng.png, readpng.info);
    height = png_get_image_height(readpng.png, readpng.info);
    // Worked out from the copied sizes, since readpng_cleanup frees the info they came from.
    const bool oversized = width > png_max_side || height > png_max_side;
    if (failed != 0) {
        readpng_cleanup();
        // Tells a refusal for size from a damaged header: 40000 x 10 gives readpng_too_large, a
        // zero width gives readpng_libpng_error.
        return width > 0 && height > 0 && oversized ? readpng_too_large : readpng_libpng_error;
    }
    // Catches images whose sides pass but whose area does not, such as 10000 x 7000. The row size
    // is still that of the file's own format.
    if (!png_size_acceptable(width, height, png_get_rowbytes(readpng.png, readpng.info))) {
        readpng_cleanup();
        return readpng_too_large;
    }
    return readpng_ok;
}

// Must run before readpng_get_image, whose transformations change the depth and colour type read
// here. The three outputs are left untouched unless 0 is returned.
int readpng_get_bgcolor(unsigned char& red, unsigned char& green, unsigned char& blue) {
    if (readpng.png == nullptr) return 2;
    png_color_16p background = nullptr;
    if (png_get_bKGD(readpng.png, readpng.info, &background) == 0 || background == nullptr) return 1;
    const int bit_depth = png_get_bit_depth(readpng.png, readpng.info);
    const int color_type = png_get_color_type(readpng.png, readpng.info);
    // The colour bit is also set for palette images, for which libpng fills in red, green and blue
    // from the palette entry.
    if ((color_type & PNG_COLOR_MASK_COLOR) != 0) {
        const int shift = bit_depth == 16 ? 8 : 0;
        red = static_cast<unsigned char>(background->red >> shift);
        green = static_cast<unsigned char>(background->green >> shift);
        blue = static_cast<unsigned char>(background->blue >> shift);
        return 0;
    }
    red = green = blue = grey_to_8_bits(background->gray, bit_depth);
    return 0;
}

// Works once per readpng_init, since decoding consumes the file's stream.
int readpng_get_image(double display_exponent, PngPixels& image) {
    image = {};
    if (readpng.png == nullptr) return 1;
    std::size_t rowbytes = 0;
    int channels = 0;
    if (set_transforms(readpng.png, readpng.info, display_exponent, &rowbytes, &channels) != 0) return 1;
    const std::uint32_t width = png_get_image_width(readpng.png, readpng.info);
    const std::uint32_t height = png_get_image_height(readpng.png, readpng.info);
    // Checked again because expansion can make rows much longer than those readpng_init measured.
    if (!png_size_acceptable(width, height, rowbytes) || (channels != 3 && channels != 4)) return 1;
    std::vector<png_bytep> rows;
    try {
        // The vectors live here and not in read_pixels, so a libpng jump does not pass over their
        // destructors.
        image.data.resize(rowbytes * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        image = {};
        return 1;
    }
    // libpng writes through these pointers straight into the one block: with 300-byte rows, row 2
    // starts at byte 600.
    for (std::size_t row = 0; row < height; ++row) rows[row] = image.data.data() + row * rowbytes;
    // Rows decoded before an error are discarded, so the caller never gets a partial picture.
    if (read_pixels(readpng.png, readpng.info, rows.data()) != 0) {
        image = {};
        return 1;
    }
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.rowbytes = rowbytes;
    return 0;
}

int png_open_header(const std::string& path, PngFile& file, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    file.reset(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        std::fprintf(stderr, ": can't open PNG file [%s]\n", path.c_str());
        return 1;
    }
    const int status = readpng_init(file.get(), width, height);
    if (status == readpng_ok) return 0;
    switch (status) {
    case readpng_not_png: std::fprintf(stderr, ": [%s] is not a PNG file: incorrect signature\n", path.c_str()); break;
    case readpng_libpng_error: std::fprintf(stderr, ": [%s] has bad IHDR (libpng longjmp)\n", path.c_str()); break;
    case readpng_too_large:
        std::fprintf(stderr, ": [%s] is too large (%u x %u)\n", path.c_str(), static_cast<unsigned>(width),
                     static_cast<unsigned>(height));
        break;
    case readpng_no_memory: std::fprintf(stderr, ": insufficient memory\n"); break;
    default: std::fprintf(stderr, ": unknown readpng_init() error\n"); break;
    }
    // readpng_init has released the decoder on each failure, so nothing still refers to the file
    // when it is closed.
    file.reset();
    return 1;
}

int png_probe(const std::string& path, int& width, int& height) {
    width = height = 0;
    PngFile file;
    std::uint32_t w = 0, h = 0;
    const int status = png_open_header(path, file, w, h);
    // Releases the decoder before file closes on return. A probe therefore also ends any decode
    // that was in progress.
    readpng_cleanup();
    if (status != 0) return 1;
    // The casts cannot overflow, as accepted sides are at most png_max_side.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return 0;
}
