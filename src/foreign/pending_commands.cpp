// Stand-in for the foreign-format operation behind MAP\HBOOK while the readers are not
// built: it answers "not available yet" and fails. It is replaced by the real routine,
// under the same name and declaration (foreign/foreign_formats.h), when that is built.
#include <string_view>

#include "foreign/foreign_formats.h"
#include "interp/messages.h"

int map_hbook(std::string_view /*file_name*/) {
    error_message("MAP\\HBOOK", "not available yet");
    return 1;
}
