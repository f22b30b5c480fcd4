// The two-way question: the user chooses one of two answers (YES or NO and the like).
// Inside a script the script's next line answers it. Called by commands that confirm.
#pragma once

#include <string_view>

// Asks message + " (" + option1 + " or " + option2 + ") ". Any leading part of an option,
// in any case, chooses it; an empty answer chooses option 1. Returns 1 or 2 for the option,
// or 3 when no answer can be had (end of input, or an invalid answer from a USE file).
[[nodiscard]] int question(std::string_view message, std::string_view option1, std::string_view option2);
