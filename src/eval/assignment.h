// The assignment statement: "target = expression" creates or replaces a numeric or text
// variable (or the elements the target addresses), "= expression" shows a value, and
// "target =" repeats the right-hand side last assigned to that target.
// Called by the command dispatcher for every line whose second field is "=" or IFF.
#pragma once

#include "platform/fixed_text.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int saved_statements = 20;

// The right-hand sides last assigned to the 20 most recent targets (slots 1..ileft, the
// oldest first); they last for the whole run.
struct AssignmentMemory {
    std::array<FixedText<1024>, saved_statements + 1> lhs_save;  // targets as typed
    std::array<FixedText<1024>, saved_statements + 1> rhs_save;  // their right-hand sides
    std::array<std::int32_t, saved_statements + 1> lexpr{};      // lengths; 0 when none
    int ileft = 0;                                               // slots in use
};
constinit inline AssignmentMemory assignment_memory;

// Runs the statement in line, whose fields the parser has left in the parsed-line record
// (field 1 the target, field 2 "=", field 3 the right-hand side). 0, or 1 after the
// failure has been reported.
[[nodiscard]] int evaluate_expression(std::string_view line);

// Stores chlen characters at pool byte address chaddr into the text target as typed: the
// whole text, one element of a text array, the listed character positions, or positions
// within the listed elements. Failures are reported under routine. 0 or 1.
[[nodiscard]] int store_text_target(std::string_view target_text, std::int32_t chaddr, int chlen,
                                    std::string_view routine);
