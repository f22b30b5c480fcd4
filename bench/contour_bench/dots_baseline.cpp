// The work of a density map in dots done by a plain program, as the yardstick of the
// DENSITY\POINTS and \DIFFUSION benchmark: the same 500 x 500 matrix made (z = cos x . sin y
// on [0, 4 pi]^2), then COUNT "x y d" records written row by row across a raster of 2400
// pixels into an EPS file. With COUNT 0 only the matrix and the frame of the file: the
// start-up part, taken off both sides for the ratio of the work alone.
// Usage: dots_baseline COUNT FILE.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const long count = std::strtol(argv[1], nullptr, 10);
    constexpr int n = 500;
    std::vector<double> c(n), s(n), m(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        const double x = i * 4 * std::numbers::pi / (n - 1);
        c[static_cast<std::size_t>(i)] = std::cos(x);
        s[static_cast<std::size_t>(i)] = std::sin(x);
    }
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) m[j * n + i] = c[i] * s[j];
    double sum = 0.0;
    for (const double v : m) sum += v;
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr || count < 0) return 1;
    std::fprintf(f, "%%!PS-Adobe-2.0 EPSF-2.0\n%%%%BoundingBox: 0 0 612 792\n%%%% matrix sum %.3g\n%%%%EndProlog\n",
                 sum);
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
