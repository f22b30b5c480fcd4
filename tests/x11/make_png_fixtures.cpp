// Writes the PNG viewer's test pictures (png_fixtures.h) into the folder named on the
// command line. Run by tests/x11/png_viewer_test.sh.
#include "png_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_png_fixtures FOLDER\n");
        return 2;
    }
    return png_fixtures::write_all(argv[1]) ? 0 : 1;
}
