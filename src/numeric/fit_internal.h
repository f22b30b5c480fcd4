// What the two halves of FIT share: the qualifier settings of one FIT command and the
// outcome of a successful fit, which fit_outputs.cpp lists and stores as the FIT$ variables.
// Included by fit_command.cpp and fit_outputs.cpp only.
#pragma once

#include <string>
#include <string_view>

#include "numeric/dlqf.h"

namespace numeric::fit_detail {

inline constexpr std::string_view routine = "FIT";

// The qualifier flags, at their defaults for every FIT command.
struct FitOptions {
    bool weights = false;
    bool zeros = true;
    bool tolerance = false;
    bool poisson = false;
    bool marquardt = false;
    bool reset = false;
    bool itmax = false;
    bool corrmat = false;
    bool covmat = false;
    bool e1 = false;
    bool e2 = false;
    bool chisq = false;
    bool cl = false;
    bool varnames = false;
    bool update = false;
    bool messages = true;
    bool free = false;
};

struct FitOutcome {
    int np = 0;
    FitParameters p{};
    ErrorMatrix errmat{};
    DlqfArrays arrays;
    DlqfResults results;
};

// The "Creating new ..." line for a stored output, at the terminal or with echo on.
void announce(std::string_view prefix, std::string_view name);

// Element i (1-based) of FIT$VAR becomes the name of parameter i; i = 1 first deletes an
// older FIT$VAR, so that the variable is replaced whole. 0, or 1 after a report under command.
[[nodiscard]] int store_parameter_name(int i, std::string_view command = routine);

// Stores values (a temporary array of rows x columns 8-byte reals, columns 0 for a vector,
// or a scalar when dim is 0) as the whole variable name and announces it with prefix. 0, or
// 1 after the store's report under command.
[[nodiscard]] int store_numeric(std::string_view name, int dim, double scalar, const double* values, int rows,
                                int columns, std::string_view echo, std::string_view prefix, std::string_view command);

// The parameter table (with MESSAGES).
void write_parameter_table(const FitOutcome& outcome);

// FIT$CORR, FIT$COVM, FIT$E1, FIT$E2, FIT$CHISQ, FIT$CL and FIT$FREE, in this order, each
// when its qualifier is on; the matrices are listed too with MESSAGES. 0, or 1 after a
// report (what was stored before stays).
[[nodiscard]] int store_outputs(const FitOptions& options, const FitOutcome& outcome, std::string_view echo);

}  // namespace numeric::fit_detail
