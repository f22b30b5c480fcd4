// Stand-ins for the drawing, text and cursor command routines that are not built yet: each
// answers "not available yet" under its command's name and fails. Each is replaced by the
// real routine, under the same name and declaration (draw/draw_commands.h).
#include <string_view>

#include "draw/draw_commands.h"
#include "interp/messages.h"

namespace {

int not_available(std::string_view command) {
    error_message(command, "not available yet");
    return 1;
}

}  // namespace

int digitize() { return not_available("DIGITIZE"); }
int plot_line() { return not_available("LINE"); }
int my_pick() { return not_available("PICK"); }
