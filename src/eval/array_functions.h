// The whole-array built-in functions MAX, MIN, ROLL, STEP, WRAP, FOLD and UNFOLD: the
// per-family size pre-passes and blocks that the engine dispatches to (array_functions.cpp),
// and the plain computations on arrays of 8-byte reals, which the unit tests call directly.
#pragma once

#include "eval/engine_internal.h"

#include <cstdint>

// MAX and MIN (array_functions_extremes.cpp).
[[nodiscard]] int size_extremes(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_extremes(const FunctionCall& call, int w, EngineItem& item);
// The pairwise choice: MAX gives a when a >= b, else b; MIN a when a <= b, else b. A NaN on
// either side makes the comparison false, so b is taken.
[[nodiscard]] double extreme_pair(bool max, double a, double b);
// The reduction of x[0..n-1] (n >= 1): a later element replaces the current value only when
// it is strictly larger (MAX) or smaller (MIN); a NaN never replaces it.
[[nodiscard]] double extreme_reduce(bool max, const double* x, std::int64_t n);

// ROLL, STEP, WRAP, FOLD and UNFOLD (array_functions_shifts.cpp).
[[nodiscard]] int size_shift_or_fold(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_shift_or_fold(const FunctionCall& call, EngineItem& item);
// The whole part m and fraction f of |s|; 1 when |s| has no whole part that fits 64 bits
// (huge or not a number).
[[nodiscard]] int split_shift(double s, std::int64_t& m, double& f);
// One column x[0..n-1] rotated (ROLL) or shifted with its edge repeated (STEP) by s places
// (s = m + f in magnitude, positive towards higher indices) into out[0..n-1].
void roll_column(const double* x, std::int64_t n, double s, std::int64_t m, double f, double* out);
void step_column(const double* x, std::int64_t n, double s, std::int64_t m, double f, double* out);
// The sequence x[0..n-1] shifted by m whole places (towards higher indices when s > 0), the
// vacated places set to 0 (WRAP).
void wrap_sequence(const double* x, std::int64_t n, double s, std::int64_t m, double* out);
