// What FIT keeps between commands: the equation memory (the last ten left-hand sides with
// their right-hand sides, so that "FIT y" repeats a fit) and the right-hand side of the last
// fit that FIT\UPDATE evaluates. Written and read by FIT only (fit_command.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "platform/fixed_text.h"

inline constexpr int fit_equations = 10;

// Entries 1..ileft are in use; element 0 is unused. An entry with lexpr 0 has a left-hand
// side but no right-hand side yet. last_use orders the entries by their latest FIT, so
// that a new left-hand side replaces the least recently used entry whole.
struct FitEquations {
    std::array<FixedText<1024>, fit_equations + 1> lhs_save;
    std::array<FixedText<1024>, fit_equations + 1> rhs_save;
    std::array<std::int32_t, fit_equations + 1> lexpr{};
    std::array<std::int64_t, fit_equations + 1> last_use{};
    std::int32_t ileft = 0;
    std::int64_t use_clock = 0;
};
constinit inline FitEquations fit_equations_memory;

// The right-hand side of the last FIT that got as far as compiling; lenr 0 before any.
struct FitUpdate {
    std::int32_t lenr = 0;
    FixedText<1024> rhs;
};
constinit inline FitUpdate fit_update;
