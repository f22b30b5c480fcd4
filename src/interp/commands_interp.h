// Command routines the dispatcher runs itself: EXIT, STOP and QUIT, and TRAP.
// (ALIAS and DEALIAS are declared with the alias table in interp/aliases.h.)
// Each takes the command line, which it may rewrite for the stack file.
#pragma once

#include <string>

// EXIT, STOP and QUIT: \CLEAR clears the page first; the stack file records the line;
// then the program stops. Never returns.
int exit_command(std::string& line);
// TRAP: interrupts cannot be trapped this way here; it only warns.
int trap_command(std::string& line);
