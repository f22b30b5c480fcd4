// Stand-ins for the contour, density and surface command routines that are not built yet:
// each answers "not available yet" under its command's name and fails. Each is replaced by
// the real routine, under the same name and declaration (contour/contour_commands.h).
#include <string_view>

#include "contour/contour_commands.h"
#include "interp/messages.h"

namespace {

int not_available(std::string_view command) {
    error_message(command, "not available yet");
    return 1;
}

}  // namespace

int three_d_plot() { return not_available("3DPLOT"); }
int grid() { return not_available("GRID"); }
int my_hist2d() { return not_available("SURFACE"); }
int plot_slices() { return not_available("SLICES"); }
