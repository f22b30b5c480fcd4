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
