// Script files: EXECUTE (and "@") loads a script into a new level, read_exec_file hands its
// lines to the command fetch one by one and remake_input_line puts the parameters into them.
// Called by the dispatcher (EXECUTE, POP), the start-up, the line input, the two-way question
// and the unwinding of the script levels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Runs a script. mode -1: the start-up script (ORVANDA_INIT, else ./.orvandarc, else
// $HOME/.orvandarc; line not used); mode 0: the script named in field 2 of line, with the
// fields after it as parameters. Returns 0, or 1 after the failure has been reported and
// every script level has been closed.
[[nodiscard]] int execute(std::string_view line, int mode);

// The next executable line of the current script level: 0 with the line, or 1 when the
// level has ended (it is then closed) or no script runs.
[[nodiscard]] int read_exec_file(std::string& line);

// Replaces the parameter references ("?" and a number, or a bare "?") outside quotes by the
// current level's parameters. Returns 0, or 1 (reported) when the result would exceed 1024
// characters or name a parameter above 100.
[[nodiscard]] int remake_input_line(std::string& line);

// Releases the line store and the DO-range copies of one level and clears its counters.
// Returns 0, or 1 when a store could not be released (nothing reported).
[[nodiscard]] int close_script_level(int level);

// The EXECUTE command: refused during a TERMINAL pause; otherwise runs execute (line, 0).
// 0, or 1 for the error exit.
int execute_command(std::string& line);

// The file name a typed text stands for: the value of the environment variable the text
// names, when that is set and not blank, else the text itself; blanks trimmed at both ends.
std::string command_file_name(std::string_view text);

// The first existing file among name, name + "." + the default extension and, for a name
// without "/", the same two in the $ORVANDA_LIB directory; empty when there is none.
// Scripts and USE files are looked for this way.
std::string find_command_file(const std::string& name);

// Position of the THEN that stands as a field of its own in an upper-case line (outside
// quotes and brackets, between separators), or npos. "IF ATHENS THEN" finds the second.
std::size_t find_then_field(std::string_view upper_line);

// A start-up file in the current directory runs only when it belongs to the user and
// others cannot write it: a directory received from someone else must not run commands.
bool startup_file_trusted(const std::string& path);
