// The file work of a dot-filled 10 cm square at 300 dots per inch done by a plain program,
// as the yardstick of the dot-fill benchmark: one "x y d" record for every device pixel of
// the square (about 1.4 million) written into an EPS file. Usage: baseline FILE.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) return 1;
    std::fputs("%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 612 792\n%%EndProlog\n", f);
    // 10 cm at 300 dots per inch: 1181 pixels a side.
    const int n = static_cast<int>(10.0 / 2.54 * 300.0);
    std::vector<char> buf(1 << 16);
    std::size_t used = 0;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            if (buf.size() - used < 32) {
                std::fwrite(buf.data(), 1, used, f);
                used = 0;
            }
            char* p = buf.data() + used;
            char* e = buf.data() + buf.size();
            p = std::to_chars(p, e, 387 + col).ptr;
            *p++ = ' ';
            p = std::to_chars(p, e, 2889 - row).ptr;
            std::memcpy(p, " d\n", 3);
            used = static_cast<std::size_t>(p + 3 - buf.data());
        }
    }
    std::fwrite(buf.data(), 1, used, f);
    std::fputs("showpage\n%%Trailer\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
