// USE files: a text file that stands in for the terminal's command lines until its end.
// The USE command is run by the dispatcher; the line input ends USE mode at the file's end.
#pragma once

#include <string>

// The USE command: asks for the file name when none was typed, then use_file. 0, or 1 for
// the error exit.
int use_command(std::string& line);

// Makes the file named in field 2 of the parsed line the source of command lines. 0 (also
// after an open failure, which is reported), or 1 after a message.
[[nodiscard]] int use_file();

// Ends USE mode: the file's unit is closed and the terminal's input unit is current again.
void end_use_mode();
