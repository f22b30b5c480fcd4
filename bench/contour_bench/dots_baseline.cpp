// The file work of a density map in dots done by a plain program, as the yardstick of the
// DENSITY\POINTS and \DIFFUSION benchmark: COUNT "x y d" records, row by row across a raster
// of 2400 pixels, written into an EPS file. Usage: dots_baseline COUNT FILE.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const long count = std::strtol(argv[1], nullptr, 10);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr || count < 0) return 1;
    std::fputs("%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 612 792\n%%EndProlog\n", f);
    std::vector<char> buf(1 << 16);
    std::size_t used = 0;
    for (long k = 0; k < count; ++k) {
        if (buf.size() - used < 32) {
            std::fwrite(buf.data(), 1, used, f);
            used = 0;
        }
        char* p = buf.data() + used;
        char* e = buf.data() + buf.size();
        p = std::to_chars(p, e, 387 + k % 2400).ptr;
        *p++ = ' ';
        p = std::to_chars(p, e, 2889 - k / 2400).ptr;
        std::memcpy(p, " d\n", 3);
        used = static_cast<std::size_t>(p + 3 - buf.data());
    }
    std::fwrite(buf.data(), 1, used, f);
    std::fputs("showpage\n%%Trailer\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
