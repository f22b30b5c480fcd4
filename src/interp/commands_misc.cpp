// The dispatcher's own commands MAP, NEWS, TERMINAL and WAIT: global sections that this
// system cannot map, the news file shown by the pager, the pause of a running script that
// hands the keyboard to the user, and a pause of whole seconds.
#include <array>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/sysutil.h"
#include "foreign/map_hbook.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/pause.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/recio.h"

using namespace dispcmd;

namespace {

// MAP\HBOOK file: 0, or 1 for the error exit.
int map_hbook_file() {
    const std::string typed = field_type(1) == field_empty ? std::string() : typed_field(1);
    std::string name;
    if (fetch_text(1, name) != 0) return 1;
    if (map_hbook(upper_case(name)) != 0) return 1;
    write_stack_line("MAP\\HBOOK " + typed);
    return 0;
}

}  // namespace

constexpr std::array<std::string_view, 5> map_qualifiers{"ZUNO", "QUAMB", "QUAMBBIG", "YBOS", "HBOOK"};
const QualifierRegistration map_qualifiers_registered{"MAP", map_qualifiers};

int map_command(std::string& /*line*/) {
    for (int j = 0; j < qualifier_count(0); ++j) {
        // Negation has no meaning here: "-ZUNO" matches nothing.
        const std::string q(qualifier_text(0, j));
        switch (match_keyword(q, map_qualifiers)) {
            case 0: warning_message("MAP\\ZUNO", "implemented only under VMS"); break;
            case 1: warning_message("MAP\\QUAMB", "implemented only under VMS"); break;
            case 2: warning_message("MAP\\QUAMBBIG", "implemented only under VMS"); break;
            case 3: warning_message("MAP\\YBOS", "implemented only under OSF"); break;
            case 4:
                if (map_hbook_file() != 0) return 1;
                break;
            default: warning_message("MAP", ("unknown qualifier: " + q).substr(0, 79)); break;
        }
    }
    return 0;
}

int news_command(std::string& /*line*/) {
    const char* value = std::getenv("ORVANDA_DIR");
    std::string dir = value == nullptr ? std::string() : std::string(value).substr(0, 1024);
    dir.resize(static_cast<std::size_t>(lensig(dir)));
    if (dir.empty() || dir.find_first_not_of(' ') == std::string::npos) {
        error_message("NEWS", "unknown environment variable: ORVANDA_DIR");
        return 0;
    }
    const std::string path = dir + "/orvanda.new";
    // The pager's own complaint about a missing file would be easy to miss.
    if (!recio::file_exists(path) || ::access(path.c_str(), R_OK) != 0) {
        error_message("NEWS", "cannot read the news file " + path);
        return 0;
    }
    (void)run_program("NEWS", {"more", path});
    return 0;
}

int terminal_command(std::string& /*line*/) {
    Miscellaneous& m = miscellaneous;
    if (m.pause_flag) return 0;
    std::string message;
    switch (field_type(1)) {
        case field_text:
            if (fetch_text(1, message) != 0) return 1;
            break;
        case field_equal: message = "="; break;
        case field_number: message = real8_to_char(parseinputline.reals[1]); break;
        default: message = "Type the <RETURN> key to continue"; break;
    }
    if (message.find_first_not_of(' ') != std::string::npos) rite(message);
    m.pause_flag = true;
    m.nunit_save = m.nunit;
    m.nunit = 1;
    write_stack_line("TERMINAL " + message);
    return 0;
}

int wait_command(std::string& line) {
    if (parseinputline.nfld <= 1 && prompt_parameters(line, "{ nsec }", 1) != 0) return 0;
    double value = 0.0;
    if (fetch_scalar(1, "WAIT", "number of seconds", value) != 0) return 1;
    // The count is a 4-byte real: a huge value is kept within its range, a NaN sleeps not at all.
    float seconds = 0.0f;
    if (std::abs(value) < 3.0e38) seconds = static_cast<float>(value);
    else if (value > 0) seconds = 3.0e38f;
    write_stack_line("WAIT " + typed_field(1));
    sleep2(seconds);
    return 0;
}
