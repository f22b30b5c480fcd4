// The file work of a 1e6-point GRAPH done by a plain program, as the yardstick of the
// graph benchmark: 1e6 path lines written into an EPS file, or 1e6 gd line segments drawn
// on a page image written as PNG. Usage: baseline eps|png FILE [npoints [width height]]
// (the PNG page is 400 x 400 unless given).
#include <gd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int write_eps(const char* name, long n) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) return 1;
    std::fputs("%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 612 792\n%%EndProlog\n", f);
    std::vector<char> buf(1 << 16);
    std::size_t used = 0;
    for (long i = 1; i <= n; ++i) {
        const int x = static_cast<int>(3000.0 * static_cast<double>(i) / static_cast<double>(n));
        const int y = static_cast<int>(1000.0 + 900.0 * std::sin(static_cast<double>(i) / 5000.0));
        if (buf.size() - used < 32) {
            std::fwrite(buf.data(), 1, used, f);
            used = 0;
        }
        char* p = buf.data() + used;
        char* e = buf.data() + buf.size();
        p = std::to_chars(p, e, x).ptr;
        *p++ = ' ';
        p = std::to_chars(p, e, y).ptr;
        std::memcpy(p, (i == 1 ? " m\n" : " l\n"), 3);
        used = static_cast<std::size_t>(p + 3 - buf.data());
    }
    std::fwrite(buf.data(), 1, used, f);
    std::fputs("s\nshowpage\n%%Trailer\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}

int write_png(const char* name, long n, int width, int height) {
    // The page's pixel range is 0 .. size - 1, as the program's page image.
    const int w = width - 1, h = height - 1;
    gdImagePtr im = gdImageCreateTrueColor(w, h);
    const int white = gdImageColorAllocate(im, 255, 255, 255);
    const int black = gdImageColorAllocate(im, 0, 0, 0);
    gdImageFilledRectangle(im, 0, 0, w - 1, h - 1, white);
    int px = 0, py = h / 2;
    for (long i = 1; i <= n; ++i) {
        const int x = static_cast<int>((w - 1) * static_cast<double>(i) / static_cast<double>(n));
        const int y = static_cast<int>(h / 2 - 0.45 * h * std::sin(static_cast<double>(i) / 5000.0));
        gdImageLine(im, px, py, x, y, black);
        px = x;
        py = y;
    }
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) return 1;
    gdImagePng(im, f);
    gdImageDestroy(im);
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const long n = argc > 3 ? std::atol(argv[3]) : 1000000;
    const int width = argc > 5 ? std::atoi(argv[4]) : 400;
    const int height = argc > 5 ? std::atoi(argv[5]) : 400;
    return std::string(argv[1]) == "eps" ? write_eps(argv[2], n) : write_png(argv[2], n, width, height);
}
