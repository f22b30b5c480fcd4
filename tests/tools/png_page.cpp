// png_page: reads a PNG page written by the program and reports its pixels in page terms,
// columns and rows numbered from 1 at the page origin (the lower left corner), so that
// session tests can check where dots and lines fell. The background is the colour of the
// most pixels.
//
//   png_page FILE size                      width and height
//   png_page FILE dots C1 R1 C2 R2          inside columns C1..C2 and rows R1..R2: the count
//                                           of lit pixels, the residues mod 2 of their columns
//                                           and rows, and their colours (rrggbb)
//   png_page FILE columns R1 R2 MIN         columns lit on at least MIN of the rows R1..R2
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Page {
    int width = 0, height = 0;
    std::vector<unsigned> rgb;  // top row first, as stored
    unsigned background = 0;
    // Pixel (column, row) from the lower left, both from 1.
    unsigned at(int column, int row) const {
        return rgb[static_cast<std::size_t>(height - row) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column - 1)];
    }
    bool inside(int column, int row) const { return column >= 1 && column <= width && row >= 1 && row <= height; }
};

bool read_page(const char* name, Page& page) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, name) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
    page.width = static_cast<int>(image.width);
    page.height = static_cast<int>(image.height);
    page.rgb.resize(bytes.size() / 3);
    std::map<unsigned, long> counts;
    for (std::size_t i = 0; i < page.rgb.size(); ++i) {
        page.rgb[i] = (unsigned{bytes[3 * i]} << 16) | (unsigned{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
        ++counts[page.rgb[i]];
    }
    long most = -1;
    for (const auto& [colour, n] : counts) {
        if (n > most) {
            most = n;
            page.background = colour;
        }
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: png_page FILE size | dots C1 R1 C2 R2 | columns R1 R2 MIN\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    Page page;
    if (!read_page(argv[1], page)) {
        std::fprintf(stderr, "png_page: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string what = argv[2];
    const auto arg = [&](int k) { return std::atoi(argv[k]); };
    if (what == "size" && argc == 3) {
        std::printf("%d %d\n", page.width, page.height);
        return 0;
    }
    if (what == "dots" && argc == 7) {
        long lit = 0;
        std::set<int> columns, rows;
        std::set<unsigned> colours;
        for (int r = arg(4); r <= arg(6); ++r) {
            for (int c = arg(3); c <= arg(5); ++c) {
                if (!page.inside(c, r) || page.at(c, r) == page.background) continue;
                ++lit;
                columns.insert(c % 2);
                rows.insert(r % 2);
                colours.insert(page.at(c, r));
            }
        }
        std::printf("lit %ld\ncolumns mod 2:", lit);
        for (int m : columns) std::printf(" %d", m);
        std::printf("\nrows mod 2:");
        for (int m : rows) std::printf(" %d", m);
        std::printf("\ncolours:");
        for (unsigned c : colours) std::printf(" %06x", c);
        std::printf("\n");
        return 0;
    }
    if (what == "columns" && argc == 6) {
        for (int c = 1; c <= page.width; ++c) {
            int n = 0;
            for (int r = arg(3); r <= arg(4); ++r)
                if (page.inside(c, r) && page.at(c, r) != page.background) ++n;
            if (n >= arg(5)) std::printf("%d\n", c);
        }
        return 0;
    }
    return usage();
}
