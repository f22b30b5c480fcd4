// The command dispatcher: runs one command line (shell escape, "@", parsing, assignment,
// alias expansion, the command table) and the error exit that follows a failure.
// Called by the main loop after get_cmnd, and by the script runner.
#pragma once

#include <string>
#include <string_view>

// Runs one command line of at most 1024 characters. The preamble may rewrite the line
// (the "@" form, an alias). Failures are reported and end in the error exit.
void process_cmnd(std::string& line);

// The error exit: frees the temporary space and unwinds every running script level.
void command_error_exit();

// Closes every script level from the current one down to 2 and returns to the terminal.
// Returns 0, or 1 after reporting that a level's store could not be released.
[[nodiscard]] int unwind_script_levels();

// The command table: index of the first command that accepts word (upper case, at most 20
// characters), or -1 when none does.
int match_command(std::string_view word);
// The keyword of table entry index (0-based), for messages and tests.
std::string_view command_keyword(int index);
// Number of commands in the table.
int command_count();

// Writes one record (a blank and the line) to the stack file, when the stack file is on.
void write_stack_line(std::string_view line);

// A command routine as the dispatcher calls it: the line may be rewritten (it is what the
// stack file records); 0 for success, 1 for failure (the error exit follows).
using CommandRoutine = int (*)(std::string& line);
