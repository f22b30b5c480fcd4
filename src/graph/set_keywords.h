// The SET keywords with machinery of their own (PCHAR, HATCH, LINES, FONT, UNITS, AUTOSCALE,
// PNG, CUNITS, LEGFRMT, EXTENSION, COMMENT, SHELLCHAR): what they show before asking, how
// they read, check and store their values, and the stack-file line each writes. Called by
// the SET command routine (set_command.cpp) with the keyword's value fields in the parsed line.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// One keyword being set: its upper-cased name and whether it came from SET's name loop
// (its stack line then starts " KEYWORD" instead of "SET KEYWORD").
struct SetRequest {
    std::string keyword;
    bool in_loop = false;
    bool* png_changed = nullptr;
};

// Keywords SET only shows at the terminal (their values are the program's own).
inline constexpr std::array<std::string_view, 2> shown_only_keywords{"VERSION", "VERSIONDATE"};

// Every keyword SET takes, once each, sorted: the keywords above, the numeric settings and
// the graph attributes (a "%" form is the same keyword held in percent and not listed apart).
[[nodiscard]] std::vector<std::string> set_keyword_names();

// True for the twelve keywords above.
[[nodiscard]] bool has_own_handling(std::string_view keyword);

// Shows the keyword's current setting (at the terminal) and gives its prompt.
[[nodiscard]] std::string own_prompt(std::string_view keyword);

// Reads, checks and stores the keyword's value. 0 when SET ends normally (also after a
// warning), 1 after an error.
[[nodiscard]] int set_own_keyword(const SetRequest& request);

// Writes "SET KEYWORD rest" (" KEYWORD rest" in the name loop) to the stack file.
void write_set_stack_line(const SetRequest& request, std::string_view rest);
