// Decoding of PNG files with libpng for the PNG viewer window, and the header probe that
// the viewer and the PNG page image (gd_getdimensions, gd_copyfile) share, so that a file
// whose pixels would need too much memory is refused after its header, before anything
// is allocated for them. Called by png_viewer.cpp and png_setup.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The largest image side and area decoded: 2^26 pixels of 4 bytes are 256 MiB.
inline constexpr std::uint32_t png_max_side = 32767;
inline constexpr std::uint64_t png_max_pixels = std::uint64_t{1} << 26;

// Results of readpng_init.
enum ReadpngStatus : int {
    readpng_ok = 0,
    readpng_not_png = 1,       // the first 8 bytes are not the PNG signature
    readpng_libpng_error = 2,  // libpng refused the header
    readpng_too_large = 3,     // the header asks for more than the limits above
    readpng_no_memory = 4,
};

// Decoded pixels: rows rowbytes apart, 8 bits a sample, 3 channels (RGB) or 4 (RGBA).
struct PngPixels {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::size_t rowbytes = 0;
    std::vector<unsigned char> data;
};

// The decoder holds one file at a time. readpng_init checks the signature and reads the
// header (width and height are set whenever the header was read, also when refused);
// readpng_get_bgcolor gives the bKGD colour in 8 bits (0 found, 1 none, 2 no decoder);
// readpng_get_image decodes the whole image, expanded to 8-bit RGB or RGBA with the file's
// gamma corrected to display_exponent (0, or 1 with image emptied); readpng_cleanup
// releases the decoder.
[[nodiscard]] int readpng_init(std::FILE* file, std::uint32_t& width, std::uint32_t& height);
[[nodiscard]] int readpng_get_bgcolor(unsigned char& red, unsigned char& green, unsigned char& blue);
[[nodiscard]] int readpng_get_image(double display_exponent, PngPixels& image);
void readpng_cleanup();

// true when an image of this size, rows of rowbytes bytes, may be decoded.
bool png_size_acceptable(std::uint64_t width, std::uint64_t height, std::uint64_t rowbytes);

struct PngFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PngFile = std::unique_ptr<std::FILE, PngFileCloser>;

// Opens path and reads its header through readpng_init: 0 with the open file and the
// decoder holding it, else 1 after the message on standard error (decoder released).
[[nodiscard]] int png_open_header(const std::string& path, PngFile& file, std::uint32_t& width,
                                  std::uint32_t& height);
// The probe: 0 with the image's size, or 1 after the message.
[[nodiscard]] int png_probe(const std::string& path, int& width, int& height);
