// Command-line input: get_cmnd delivers the next line to the main loop (from a running
// script, a USE file or the terminal), joins continuation lines, copies typed lines to the
// journal and stops the program after eleven failed reads in a row.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed_text.h"

// The script line most recently fetched (after parameter substitution); error_message
// quotes it once and then sets lenmacroline to 0.
struct MacroLine {
    std::int32_t lenmacroline = 0;
    FixedText<1024> macroline;
};
constinit inline MacroLine macro_line;

// Fetches the next command line into line (at most 1024 characters; empty for an empty
// line). Returns 0 when a line is delivered, -1 after a failed read or an interrupt.
[[nodiscard]] int get_cmnd(std::string& line);

// Reads one line with the line editor (history kept). Returns 0 with the line, -1 at end of
// input (after writing a newline), or 1 when the interrupt key abandoned the line (the
// editor ends the screen line; the flag stays set for the caller).
[[nodiscard]] int readline_wrapper(const std::string& prompt, std::string& line);
