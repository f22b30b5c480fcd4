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

int pie_graph() { return not_available("PIEGRAPH"); }
