// USE files: the USE command opens a text file on its own unit and makes it the input of
// the terminal's command lines; end_use_mode (called by the line input at the file's end)
// closes it and gives the input back. Called by the dispatcher and get_cmnd.
#include "interp/use_files.h"

#include <algorithm>

#include "core/plot_units.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/prompting.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "platform/recio.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view use_routine = "USE";

std::string field_two() {
    const ParseInputLine& p = parseinputline;
    return std::string(p.strings[1].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[1], 0, field_width))));
}

}  // namespace

int use_command(std::string& line) {
    ParseInputLine& p = parseinputline;
    if (p.nfld < 2) {
        line = "filename";
        p.nfld = 1;
        if (read_command_line(line) != 0) return 0;  // nothing given: the command ends quietly
    }
    return use_file();
}

int use_file() {
    // A USE file cannot hand over to another: only one input unit is kept to return to.
    if (miscellaneous.nunit != 1 || use_common.use_mode) {
        error_message(use_routine, "can only be used in interactive mode");
        return 1;
    }
    const ParseInputLine& p = parseinputline;
    if (p.nfld < 2 || p.itype[1] != field_text) {
        error_message(use_routine, "expecting filename");
        return 1;
    }
    const std::string typed = field_two();
    std::string value;
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), value, length) != 0) return 1;
    value.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(value.size()))));
    const std::string name = command_file_name(value);
    if (name.empty()) {
        error_message(use_routine, "filename is blank");
        return 1;
    }
    const std::string path = find_command_file(name);
    const int unit = path.empty() ? -1 : recio::find_unit();
    if (unit < 0 || recio::open_unit(unit, path, recio::Status::Input, recio::Form::Formatted) != 0) {
        error_message(use_routine, "opening file " + name);
        return 0;
    }
    write_stack_line("USE " + typed);
    miscellaneous.batch_mode = true;
    use_common.use_mode = true;
    use_common.use_unit = plot_input_unit.iins;
    plot_input_unit.iins = unit;
    return 0;
}

void end_use_mode() {
    const int unit = plot_input_unit.iins;
    plot_input_unit.iins = use_common.use_unit > 0 ? use_common.use_unit : recio::kStdin;
    use_common.use_unit = 0;
    use_common.use_mode = false;
    miscellaneous.batch_mode = false;
    if (unit != plot_input_unit.iins && unit != recio::kStdin) recio::close_unit(unit);
}
