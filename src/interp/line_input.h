// Command-line input: get_cmnd delivers the next line to the main loop (from a running
// script, a USE file or the terminal), joins continuation lines, copies typed lines to the
// journal and stops the program after eleven failed reads in a row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/fixed_text.h"

// The script line most recently fetched (after parameter substitution); error_message
// quotes it once and then sets lenmacroline to 0.
// A line the kept lines of a loop ran (interp/kept_lines.h) is pending: it becomes the
// macro line only when a report quotes it.
struct MacroLine {
    std::int32_t lenmacroline = 0;
    FixedText<1024> macroline;
    const std::string* pending = nullptr;
};
constinit inline MacroLine macro_line;

// Makes a pending line the macro line.
inline void settle_macro_line() {
    MacroLine& m = macro_line;
    if (m.pending == nullptr) return;
    m.macroline = *m.pending;
    m.lenmacroline = static_cast<std::int32_t>(std::min<std::size_t>(m.pending->size(), 1024));
    m.pending = nullptr;
}

// Fetches the next command line into line (at most 1024 characters; empty for an empty
// line). Returns 0 when a line is delivered, -1 after a failed read or an interrupt.
[[nodiscard]] int get_cmnd(std::string& line);

// Reads one line with the line editor (history kept). Returns 0 with the line, -1 at end of
// input (after writing a newline), or 1 when the interrupt key abandoned the line (the
// editor ends the screen line; the flag stays set for the caller).
[[nodiscard]] int readline_wrapper(const std::string& prompt, std::string& line);

// What get_cmnd does before it takes a line, and the kept lines of a running script before
// they take the place of the fetch: the journal and the stack file flushed, the last
// command's temporary arrays freed, the interrupt flag cleared. 1 when the interrupt key came
// meanwhile (the flag is then left set, for the caller to end the script), else 0.
int fetch_without_reading();
