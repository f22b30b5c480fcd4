// The script loader: reads a script file whole into the line store of a level, checks its
// labels, block IFs and DO blocks, and asks for parameters that the script uses but the
// call did not give. Called by execute (scripts.cpp) only.
#pragma once

#include <string>
#include <string_view>

// Loads the file open on unit into the store of level (whose parameters are already set).
// stack_record, when given, receives the answers to parameter questions. Returns 0, or 1
// with the store released and failure holding the message for EXECUTE (empty when nothing
// more is to be reported, as after an abandoned parameter question).
[[nodiscard]] int load_script(int unit, int level, std::string_view file_name, std::string* stack_record,
                              std::string& failure);

// Sets parameter number (0..100) of level from a parsed field: type 0 empty, 1 a number
// (value), 2 a text, 3 "=".
void set_script_parameter(int level, int number, int type, double value, std::string_view text);

// Stored line n (1-based) of level, as loaded.
std::string stored_line(int level, int n);
