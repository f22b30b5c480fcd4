// raster_decode FRAMING KIND FILE: prints the records of a raster printer file (its
// commands, rows as "#", runs of rows counted) and one summary line per page of ink, so
// that session tests can show that two files carry the same picture.
// FRAMING: text, blank or unf; KIND: pcl, sixel or px.
#include "tests/tools/raster_decode.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    using namespace raster_decode;
    if (argc != 4) {
        std::cerr << "usage: raster_decode text|blank|unf pcl|sixel|px FILE\n";
        return 2;
    }
    const std::string framing_name = argv[1], kind = argv[2];
    const Framing framing = framing_name == "unf" ? Framing::Unformatted
                            : framing_name == "blank" ? Framing::Blank
                                                      : Framing::Text;
    std::ifstream file(argv[3], std::ios::binary);
    if (!file) {
        std::cerr << "raster_decode: cannot open " << argv[3] << "\n";
        return 2;
    }
    std::stringstream content;
    content << file.rdbuf();
    try {
        const Decoded d = kind == "sixel" ? decode_sixel(content.str())
                          : kind == "px"  ? decode_px(content.str(), framing)
                                          : decode_pcl(content.str(), framing);
        for (std::size_t i = 0; i < d.trace.size();) {
            std::size_t n = 1;
            while (i + n < d.trace.size() && d.trace[i + n] == d.trace[i]) ++n;
            std::cout << d.trace[i] << (n > 1 ? " x" + std::to_string(n) : std::string()) << "\n";
            i += n;
        }
        for (std::size_t p = 0; p < d.pages.size(); ++p)
            std::cout << "page " << p + 1 << ": " << summary(d.pages[p]) << "\n";
    } catch (const std::exception& e) {
        std::cout << "raster_decode: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
