// SAVE: the whole working state into a new version 2.3 save file. The file is written
// without a name in the same folder and given its name only when complete, so a failed or
// killed SAVE leaves no file behind and never replaces one; where the file system has no
// unnamed files, a temporary name stands in (a killed SAVE may then leave it). Called by
// the dispatcher.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "datafiles/datafile_commands.h"
#include "datafiles/save_state.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/interrupt.h"
#include "platform/recio.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view routine = "SAVE";

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// Opens a new file without a name (temporary left empty), or else a new temporary file
// beside name, on a free unit; -1 when none can be made.
int open_temporary(const std::string& name, std::string& temporary) {
    const int unit = recio::find_unit();
    if (unit < 0) return -1;
    temporary.clear();
    if (recio::open_unit_unnamed(unit, name) == 0) return unit;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = name + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(attempt);
        if (recio::open_unit(unit, temporary, recio::Status::New, recio::Form::Unformatted) == 0) return unit;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void discard(int unit, const std::string& temporary) {
    recio::close_unit(unit);
    if (!temporary.empty()) (void)recio::remove_file(temporary);
}

// Gives the complete file its name. 0, or 1 (nothing left behind).
int give_name(int unit, const std::string& temporary, const std::string& name) {
    if (temporary.empty()) {
        const int failed = recio::link_unit(unit, name);
        recio::close_unit(unit);
        return failed;
    }
    recio::close_unit(unit);
    if (recio::rename_no_replace(temporary, name) == 0) return 0;
    (void)recio::remove_file(temporary);
    return 1;
}

}  // namespace

int save_file_name(std::string_view command, std::string& echo, std::string& name) {
    std::string typed;
    if (dispcmd::field_type(1) == field_text) {
        typed = dispcmd::typed_field(1);
    } else {
        if (miscellaneous.batch_mode || miscellaneous.no_prompt) {
            error_message(command, "no filename entered");
            return 1;
        }
        if (!read_answer("filename", typed) || typed.empty()) return 1;
    }
    echo += ' ' + typed;
    int length = 0;
    return get_text_variable(typed, -static_cast<int>(typed.size()), name, length);
}

int save() {
    std::string echo(routine);
    dispcmd::set_echo_line(echo);
    std::string name;
    if (save_file_name(routine, echo, name) != 0) return 1;
    auto state = capture_records();
    if (capture_state(*state, routine) != 0) return 1;
    dispcmd::record_echo_line(echo);
    if (recio::file_exists(name)) return fail("error opening file");
    std::string temporary;
    const int unit = open_temporary(name, temporary);
    if (unit < 0) return fail("error opening file");
    if (write_save_file(unit, *state) != 0 || recio::flush_unit(unit) != 0) {
        if (interrupt_pending()) {
            // The interrupt key stopped the writing: the unnamed file goes, nothing is left.
            discard(unit, temporary);
            warning_message(routine, "interrupted, " + name + " not written");
            return 0;
        }
        put_formsg();
        discard(unit, temporary);
        error_message(routine, "error writing to file");
        return fail(name + " not made: the incomplete file is removed");
    }
    if (give_name(unit, temporary, name) != 0) return fail("error opening file");
    return 0;
}
