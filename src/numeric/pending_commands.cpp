// Stand-ins for the analysis command routines that are not built yet: each answers "not
// available yet" under its command's name and fails. Each is replaced by the real routine,
// under the same name and declaration (numeric/numeric_commands.h), when that is built.
#include <string_view>

#include "interp/messages.h"
#include "numeric/numeric_commands.h"

namespace {

int not_available(std::string_view command) {
    error_message(command, "not available yet");
    return 1;
}

}  // namespace

int orvanda_minuit() { return not_available("MINUIT"); }
