// LABEL sets the x-axis or y-axis label of the next axes; ZEROLINES draws the lines x = 0
// and y = 0 across the current graph. Called by the dispatcher through graph_commands.h.
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "graph/graph_commands.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"

using namespace dispcmd;

int labels() {
    constexpr std::string_view routine = "LABEL";
    std::string echo = "LABEL";
    std::string_view name;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, {"XAXIS", "YAXIS"})) {
            case 0: name = q.negated ? "YLABEL" : "XLABEL"; break;
            case 1: name = q.negated ? "XLABEL" : "YLABEL"; break;
            default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    if (name.empty()) return 1;
    std::string text = " ";
    const int kind = field_type(1);
    if (kind == field_text) {
        echo += " " + typed_field(1);
        if (fetch_text(1, text) != 0) return 1;
        if (text.empty()) text = " ";
    } else if (kind != field_empty) {
        error_message(routine, "expecting text string");
        return 1;
    }
    if (setlab(name, text) != 0) return 1;
    record_echo_line(echo);
    return 0;
}
