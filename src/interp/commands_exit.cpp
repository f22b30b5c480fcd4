// EXIT, STOP and QUIT (the program's normal end) and TRAP. Run by the dispatcher when the
// command word is typed whole (EXIT, STOP, QUIT) or as a leading part of TRAP.
#include <array>
#include <string>
#include <string_view>

#include "contour/contour_state.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "interp/commands_interp.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/startup.h"

namespace {

// A qualifier of the command word asks for a clear page: its rest after an optional "-"
// is a leading part of CLEAR.
constexpr std::array<std::string_view, 1> exit_qualifiers{"CLEAR"};
const QualifierRegistration exit_registered{"EXIT", exit_qualifiers};
const QualifierRegistration stop_registered{"STOP", exit_qualifiers};
const QualifierRegistration quit_registered{"QUIT", exit_qualifiers};

bool asks_for_clear(std::string_view qualifier) {
    if (!qualifier.empty() && qualifier.front() == '-') qualifier.remove_prefix(1);
    return exit_qualifiers[0].substr(0, qualifier.size()) == qualifier;
}

}  // namespace

int exit_command(std::string& line) {
    line = "QUIT";
    const ParseInputLine& p = parseinputline;
    for (int j = 0; j < p.nqual[0] && j < max_qualifiers; ++j) {
        const std::string_view q = p.qualifiers[0][j].view().substr(0, static_cast<std::size_t>(p.lenql[0][j]));
        if (!asks_for_clear(q)) continue;
        clear_plot();
        reset_contour_plot();
        transparent_mode(0);
        transparent_mode2(0);
        line += "\\CLEAR";
    }
    write_stack_line(line);
    orvanda_stop("unloading ORVANDA ...");
}

int trap_command(std::string& /*line*/) {
    warning_message("TRAP", "not implemented under UNIX");
    return 0;
}
