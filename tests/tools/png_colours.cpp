// png_colours FILE.png: the distinct colours of a PNG image, one "r g b" line each in
// increasing order, for the session tests that check which colours a picture uses.
// Exit status 1 when the file cannot be read as a PNG image.
#include <png.h>

#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_colours FILE.png\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "png_colours: %s\n", image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "png_colours: %s\n", image.message);
        return 1;
    }
    std::set<std::tuple<int, int, int>> colours;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) colours.emplace(pixels[i], pixels[i + 1], pixels[i + 2]);
    for (const auto& [r, g, b] : colours) std::printf("%d %d %d\n", r, g, b);
    return 0;
}
