// The assignment statement: "target = expression" creates or replaces a numeric or text
// variable (or the elements the target addresses), "= expression" shows a value, and
// "target =" repeats the right-hand side last assigned to that target.
// Called by the command dispatcher for every line whose second field is "=" or IFF.
#pragma once

#include "eval/engine.h"
#include "platform/fixed_text.h"
#include "store/numeric_table.h"

#include <array>
#include <cstdint>
#include <string>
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

// A statement that assigns a scalar expression to a plain scalar name, kept with its compiled
// codes, so that a script loop may run it again without reading and compiling it
// (interp/kept_lines.h): each run does what evaluate_expression does with the same line.
struct KeptAssignment {
    KeptScalarCodes codes;
    std::string statement;     // the statement: its history line
    std::string target;        // field 1 as typed
    std::string rhs;           // the right-hand side as remembered for the target
    std::string name;          // the target's name
    int slot = 0;              // its numeric slot; 0: nothing kept
    std::uint64_t memory = 0;  // the memory of right-hand sides as the statement left it
    KeptHistory history;       // what the target's history is known to hold
};

// Runs the statement in line, whose fields the parser has left in the parsed-line record
// (field 1 the target, field 2 "=", field 3 the right-hand side). 0, or 1 after the
// failure has been reported. With keep given, a statement that can be kept is kept there
// (keep->slot > 0 afterwards); its codes stand for the names of the moment it ran.
[[nodiscard]] int evaluate_expression(std::string_view line, KeptAssignment* keep = nullptr);

// Runs a kept statement again, as evaluate_expression runs its line: the caller has made
// sure (kept_assignment_stands) that it still means what it meant, that commands run and are
// not only recorded and that no stack file records them.
// 0, or 1 after the failure has been reported (the error exit follows).
[[nodiscard]] int run_kept_assignment(KeptAssignment& kept);

// Whether the kept statement would compile to the same codes now: every name it read still
// names, in its slot, a scalar that is no loop dummy, and its target is still a scalar in its
// slot. (Built-in function names are reserved: no new variable can take one, so names that
// appeared since cannot change what the statement reads.)
[[nodiscard]] bool kept_assignment_stands(const KeptAssignment& kept);

// Stores chlen characters at pool byte address chaddr into the text target as typed: the
// whole text, one element of a text array, the listed character positions, or positions
// within the listed elements. Failures are reported under routine. 0 or 1.
[[nodiscard]] int store_text_target(std::string_view target_text, std::int32_t chaddr, int chlen,
                                    std::string_view routine);
