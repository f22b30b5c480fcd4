// Stand-ins for the data-file command routines and READ readers that are not built yet: each
// answers "not available yet" under its command's name and fails. Each is replaced by the
// real routine, under the same name and declaration (datafile_commands.h, read_settings.h),
// when that is built.
#include <string_view>

#include "datafiles/datafile_commands.h"
#include "datafiles/read_settings.h"
#include "interp/messages.h"

namespace {

int not_available(std::string_view command) {
    error_message(command, "not available yet");
    return 1;
}

}  // namespace

int save() { return not_available("SAVE"); }
int restore() { return not_available("RESTORE"); }
