// Stand-ins for the readers RESTORE hands other programs' files to, while they are not
// built: each answers "not available yet" under RESTORE\<format> and fails. Each is replaced
// by the real routine, under the same name and declaration (foreign/foreign_readers.h).
#include <string>
#include <string_view>

#include "foreign/foreign_readers.h"
#include "interp/messages.h"

namespace {

int not_available(std::string_view format) {
    error_message("RESTORE\\" + std::string(format), "not available yet");
    return 1;
}

}  // namespace

int restore_hbook(int, std::string_view, bool, std::string_view, bool, bool, bool, bool, int) {
    return not_available("HBOOK");
}
