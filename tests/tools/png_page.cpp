// png_page: reads a PNG page back for the tests. The page-term reports number columns and
// rows from 1 at the page origin (the lower left corner), so that session tests can check
// where dots and lines fell; the background is the colour of the most pixels.
//
//   png_page FILE size                      width and height
//   png_page FILE dots C1 R1 C2 R2          inside columns C1..C2 and rows R1..R2: the count
//                                           of lit pixels, the residues mod 2 of their columns
//                                           and rows, and their colours (rrggbb)
//   png_page FILE columns R1 R2 MIN         columns lit on at least MIN of the rows R1..R2
//   png_page FILE pixels X Y [X Y ...]      the colour name of each pixel, X and Y from 0 at
//                                           the top left, on one line
//   png_page FILE colours                   every colour with its pixel count, by name
//   png_page FILE palette                   the distinct colours, one "r g b" line each
//
// Colours are named after the PNG page's table (white, black, red, ...), else written r,g,b.
// Exit status 2 when the file cannot be read as a PNG image or the request is not understood.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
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
    std::fprintf(stderr,
                 "usage: png_page FILE size | dots C1 R1 C2 R2 | columns R1 R2 MIN | pixels X Y ... | "
                 "colours | palette\n");
    return 2;
}

// The colours of the PNG page's table by name, else "r,g,b".
std::string colour_name(unsigned rgb) {
    static const std::map<unsigned, const char*> names{
        {0xffffff, "white"},  {0x000000, "black"},      {0xff0000, "red"},        {0x00ff00, "green"},
        {0x0000ff, "blue"},   {0xffff00, "yellow"},     {0x66ffff, "cyan"},       {0xee82ee, "magenta"},
        {0xffa500, "orange"}, {0xff3300, "orange-red"}, {0x66c899, "green-cyan"}, {0x00a5ff, "blue-cyan"}};
    if (const auto it = names.find(rgb); it != names.end()) return it->second;
    return std::to_string(rgb >> 16) + "," + std::to_string((rgb >> 8) & 255) + "," + std::to_string(rgb & 255);
}

int print_pixels(const Page& page, int argc, char** argv) {
    std::string line;
    for (int k = 3; k + 1 < argc; k += 2) {
        const int x = std::atoi(argv[k]), y = std::atoi(argv[k + 1]);
        if (x < 0 || x >= page.width || y < 0 || y >= page.height) return usage();
        if (!line.empty()) line += ' ';
        line += colour_name(page.at(x + 1, page.height - y));
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

void print_colours(const Page& page) {
    std::map<unsigned, long> counts;
    for (unsigned c : page.rgb) ++counts[c];
    std::vector<std::pair<std::string, long>> named;
    for (const auto& [c, n] : counts) named.emplace_back(colour_name(c), n);
    std::sort(named.begin(), named.end());
    for (const auto& [name, n] : named) std::printf("%s %ld\n", name.c_str(), n);
}

void print_palette(const Page& page) {
    const std::set<unsigned> colours(page.rgb.begin(), page.rgb.end());
    for (unsigned c : colours) std::printf("%u %u %u\n", c >> 16, (c >> 8) & 255, c & 255);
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
    if (what == "pixels" && argc >= 5 && argc % 2 == 1) return print_pixels(page, argc, argv);
    if (what == "colours" && argc == 3) {
        print_colours(page);
        return 0;
    }
    if (what == "palette" && argc == 3) {
        print_palette(page);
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
