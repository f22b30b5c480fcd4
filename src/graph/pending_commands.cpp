// Stand-ins for the graph command routines that are not built yet: each answers "not
// available yet" under its command's name and fails. Each is replaced by the real routine,
// under the same name and declaration (graph/graph_commands.h), when that is built.
#include <string_view>

#include "graph/graph_commands.h"
#include "interp/messages.h"

namespace {

int not_available(std::string_view command) {
    error_message(command, "not available yet");
    return 1;
}

}  // namespace

int display() { return not_available("DISPLAY"); }
int orvanda_get() { return not_available("GET"); }
int pie_graph() { return not_available("PIEGRAPH"); }
int resize() { return not_available("RESIZE"); }

int orvanda_set(bool& png_size_changed) {
    png_size_changed = false;
    return not_available("SET");
}
