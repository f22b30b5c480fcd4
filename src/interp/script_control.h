// The script language's control statements: GOTO, CONTINUE, RETURN, POP, IF (block and
// one-line), ENDIF, DO and ENDDO. The dispatcher runs them for the exact command words;
// each reads the parsed line and returns 0, or 1 for the error exit.
#pragma once

#include <string>

int goto_command(std::string& line);
int continue_command(std::string& line);
int return_command(std::string& line);
int pop_command(std::string& line);
int if_command(std::string& line);
int endif_command(std::string& line);
int do_command(std::string& line);
int enddo_command(std::string& line);

// For the kept lines of a loop (interp/kept_lines.h). The slot of the variable of the loop
// running at level's current DO depth, 0 when none runs or the variable is not a scalar.
[[nodiscard]] int running_loop_variable(int level);
// The ENDDO at line n of level, when the running loop has another element and its variable
// is the scalar in slot (running_loop_variable's answer, while no name has changed since): the
// loop's next pass starts as enddo_command starts it (true). Otherwise nothing is done (false).
[[nodiscard]] bool start_next_pass(int level, int n, int slot);
