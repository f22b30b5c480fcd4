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

int bin() { return not_available("BIN"); }
int bin2d() { return not_available("BIN2D"); }
int generate_vector() { return not_available("GENERATE"); }
int orvanda_minuit() { return not_available("MINUIT"); }
int orvanda_statistics() { return not_available("STATISTICS"); }
int peak() { return not_available("PEAK"); }
int polygon() { return not_available("POLYGON"); }
int rebin() { return not_available("REBIN"); }
int sort() { return not_available("SORT"); }
