// The output targets of the assignment statement: a variable name, optionally with one or
// two index groups (X, X[3], X[2:8], M[1,2], T[4][1:3]). Parses and checks the target,
// evaluates its index groups into index specs, and turns its error codes into messages.
// Called by evaluate_expression (eval/assignment.cpp); the variable store's general target
// parsers take its place once they exist (same codes, same index specs).
#pragma once

#include "store/index_spec.h"

#include <string>
#include <string_view>

// What a parsed target names.
struct AssignmentTarget {
    std::string name;  // the bare name, upper case
    std::string text;  // the whole target as parsed, upper case
    int index = 0;     // table slot (numeric) or entry (text) of the existing variable; 0 none
    int ngroups = 0;   // index groups: 0, 1 or 2
    IndexSpec spec1;
    IndexSpec spec2;
    IndexSpec spec3;   // always zeros: no third group exists
};

// Reference-error codes given here besides 0 (see target_error_message).
inline constexpr int target_reported = -100;     // the failure has been reported already
inline constexpr int target_text_variable = -200;  // numeric target: a text variable with one group
inline constexpr int target_text_index = 39;       // a text array element below 1

// A plain name of the given length (not trimmed): the name ends at a blank, an opening
// bracket or the end. Returns the error code (0 when the name is acceptable).
[[nodiscard]] int check_target_name(std::string_view text, AssignmentTarget& target);
// A numeric target (trailing blanks ignored): look-up and index groups. Returns the code.
[[nodiscard]] int parse_numeric_target(std::string_view text, AssignmentTarget& target);
// A text target: look-up in the text table, groups written as T[elements][characters].
[[nodiscard]] int parse_text_target(std::string_view text, AssignmentTarget& target);

// The message of an error code; empty for the codes that write nothing (0, -100, -200).
std::string target_error_message(int code, const AssignmentTarget& target);
// Writes that message under routine (nothing for an empty one).
void report_target_error(std::string_view routine, int code, const AssignmentTarget& target);
