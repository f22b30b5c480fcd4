// PNG files for the viewer's tests: well-formed ones written with libpng (palette, 16-bit
// grey, RGBA with and without bKGD, gAMA, interlaced) and hostile ones built chunk by chunk
// (huge or zero-width header, truncated IDAT, bad CRC, no signature). Included by the unit
// tests and by make_png_fixtures, which writes them for the X11 tests.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace png_fixtures {

// 80 x 60 unless a fixture says otherwise.
constexpr int width = 80, height = 60;

struct Picture {
    int width = png_fixtures::width, height = png_fixtures::height;
    int bit_depth = 8, color_type = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::optional<png_color_16> background;
    std::optional<double> gamma;
    // The samples of pixel (x, y), one value per channel, at the picture's bit depth.
    std::function<std::vector<unsigned>(int, int)> samples;
};

inline int channels_of(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

// Packs one row at the picture's bit depth (big-endian samples, as PNG stores them).
inline std::vector<png_byte> pack_row(const Picture& p, int y) {
    const int per_pixel = channels_of(p.color_type);
    std::vector<png_byte> row(static_cast<std::size_t>((p.width * per_pixel * p.bit_depth + 7) / 8), 0);
    std::size_t bit = 0;
    for (int x = 0; x < p.width; ++x)
        for (unsigned v : p.samples(x, y)) {
            if (p.bit_depth == 16) {
                row[bit / 8] = static_cast<png_byte>(v >> 8);
                row[bit / 8 + 1] = static_cast<png_byte>(v);
            } else {
                row[bit / 8] |= static_cast<png_byte>(v << (8 - p.bit_depth - bit % 8));
            }
            bit += static_cast<std::size_t>(p.bit_depth);
        }
    return row;
}

inline bool write_picture(const std::string& path, const Picture& p) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < p.height; ++y) rows.push_back(pack_row(p, y));
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), p.bit_depth,
                 p.color_type, p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, const_cast<png_colorp>(p.palette.data()), static_cast<int>(p.palette.size()));
    if (p.background) png_set_bKGD(png, info, &*p.background);
    if (p.gamma) png_set_gAMA(png, info, *p.gamma);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Chunk by chunk.
inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}
inline std::string signature() { return "\x89PNG\r\n\x1a\n"; }
inline std::string ihdr(std::uint32_t w, std::uint32_t h) {
    return chunk("IHDR", be32(w) + be32(h) + std::string{8, 2, 0, 0, 0});  // 8-bit RGB
}
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline bool write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// The pictures and the 8-bit RGB each shows (before any background or gamma).
inline Picture palette_picture() {  // 2-bit palette, four quadrants
    Picture p;
    p.bit_depth = 2;
    p.color_type = PNG_COLOR_TYPE_PALETTE;
    p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    p.samples = [](int x, int y) { return std::vector<unsigned>{static_cast<unsigned>(x / 40 + 2 * (y / 30))}; };
    return p;
}
inline Picture grey16_picture() {  // high byte x + 2y, low byte 0xAB
    Picture p;
    p.bit_depth = 16;
    p.color_type = PNG_COLOR_TYPE_GRAY;
    p.samples = [](int x, int y) { return std::vector<unsigned>{static_cast<unsigned>((x + 2 * y) << 8 | 0xAB)}; };
    return p;
}
// Colour (200, 100, 50): opaque in the left third, transparent in the middle, alpha 128
// on the right.
inline Picture rgba_picture(bool with_background) {
    Picture p;
    p.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    if (with_background) p.background = png_color_16{0, 10, 200, 30, 0};
    p.samples = [](int x, int) {
        return std::vector<unsigned>{200, 100, 50, x < 27 ? 255u : x < 54 ? 0u : 128u};
    };
    return p;
}
inline Picture gamma_picture() {  // a grey ramp in a linear file
    Picture p;
    p.gamma = 1.0;
    p.samples = [](int x, int) {
        const auto v = static_cast<unsigned>(x * 3);
        return std::vector<unsigned>{v, v, v};
    };
    return p;
}
inline Picture rgb_picture(bool interlaced) {
    Picture p;
    p.interlaced = interlaced;
    p.samples = [](int x, int y) {
        return std::vector<unsigned>{static_cast<unsigned>(x * 3), static_cast<unsigned>(y * 4),
                                     static_cast<unsigned>(255 - x)};
    };
    return p;
}

// A 500 x 400 white page for digitizing: black axes along row 300 (columns 100 to 400) and
// column 100 (rows 50 to 300), and a red line from (100, 300) to (400, 50).
inline Picture graph_picture() {
    Picture p;
    p.width = 500;
    p.height = 400;
    p.samples = [](int x, int y) {
        const bool axis = (y == 300 && x >= 100 && x <= 400) || (x == 100 && y >= 50 && y <= 300);
        const int line_row = 300 - (x - 100) * 250 / 300;
        if (axis) return std::vector<unsigned>{0, 0, 0};
        if (x >= 100 && x <= 400 && y >= line_row - 1 && y <= line_row + 1) return std::vector<unsigned>{220, 0, 0};
        return std::vector<unsigned>{255, 255, 255};
    };
    return p;
}

// Writes every fixture into dir; false when one cannot be written.
inline bool write_all(const std::string& dir) {
    const std::string d = dir + "/";
    bool ok = write_picture(d + "palette.png", palette_picture()) && write_picture(d + "grey16.png", grey16_picture()) &&
              write_picture(d + "rgba.png", rgba_picture(false)) &&
              write_picture(d + "rgba_bkgd.png", rgba_picture(true)) &&
              write_picture(d + "gamma.png", gamma_picture()) && write_picture(d + "rgb.png", rgb_picture(false)) &&
              write_picture(d + "interlaced.png", rgb_picture(true)) && write_picture(d + "graph.png", graph_picture());
    if (!ok) return false;
    const std::string iend = chunk("IEND", "");
    const std::string idat_empty = chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    ok = write_bytes(d + "huge.png", signature() + ihdr(100000, 100000) + idat_empty + iend) &&
         write_bytes(d + "area.png", signature() + ihdr(32767, 32767) + idat_empty + iend) &&
         write_bytes(d + "zero_width.png", signature() + ihdr(0, 16) + idat_empty + iend) &&
         write_bytes(d + "notpng.png", "this is a text, not a picture\n");
    if (!ok) return false;
    // rgb.png is signature, IHDR (33 bytes), then its IDAT: cut the IDAT in the middle, and
    // spoil the IDAT's CRC (the 4 bytes before IEND's 12).
    const std::string good = read_bytes(d + "rgb.png");
    if (good.size() < 100) return false;
    std::string bad_crc = good;
    bad_crc[bad_crc.size() - 13] = static_cast<char>(bad_crc[bad_crc.size() - 13] ^ 0x55);
    return write_bytes(d + "truncated.png", good.substr(0, 33 + (good.size() - 33 - 12) / 2)) &&
           write_bytes(d + "bad_crc.png", bad_crc);
}

}  // namespace png_fixtures
