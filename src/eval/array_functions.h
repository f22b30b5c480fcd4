// The whole-array built-in functions the engine computes itself (extremes, shifts, folding,
// Fourier, calculus, matrix, lookup, smoothing, JOIN and BIN): the per-family size pre-passes
// and blocks that the engine dispatches to (array_functions.cpp), the argument readers they
// share, and the plain computations on arrays of 8-byte reals, which the unit tests call.
#pragma once

#include "eval/engine_internal.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- argument readers shared by the blocks (array_functions_arguments.cpp) ----------------
// The function's name as the table spells it (FFT, INTERP, ...).
[[nodiscard]] std::string array_function_name(int fn);
// The keyword at argument position (1-based): the default when the call has fewer arguments;
// otherwise a text of 1 to 15 characters, upper-cased, trailing blanks dropped. The messages
// name the position as `ordinal` ("2nd", "3rd", ...).
[[nodiscard]] int keyword_argument(const FunctionCall& call, int position, std::string_view ordinal,
                                   std::string_view fallback, std::string& keyword);
// A failure reported under "<NAME> function" with error_message; returns 1.
int report_failure(int fn, std::string_view text);
// The argument at position (1-based) as an operand; 1 after a failure.
[[nodiscard]] int argument_view(const FunctionCall& call, int position, OperandView& view);
// The result array of item w with room for count elements (nullptr and a failure when not).
[[nodiscard]] double* result_array(int w, std::int64_t count);
// While the loops only size their items, an operand that has not run yet has no value: a
// size check that fails then waits for the evaluation pass, and the item gets extents of 1
// in nd dimensions. Returns 0 then; otherwise 1, as the failing check must report.
[[nodiscard]] int provisional_shape(EngineItem& item, int nd);
// A size check that failed: the message to the error record, or the provisional shape.
[[nodiscard]] int size_refused(EngineItem& item, int nd, std::string_view message);
// A scalar argument truncated toward zero, saturated to the 32-bit range (NaN gives 0).
[[nodiscard]] int truncated_scalar(const OperandView& view);
// A vector's element count as the numerical routines take it (an int): 0, or 1 after the
// failure "NAME function vector is too long".
[[nodiscard]] int routine_length(const FunctionCall& call, std::int64_t count, int& n);
// The private work arrays of the blocks, zeroed.
using Work = std::vector<double>;
[[nodiscard]] inline Work work(std::int64_t n) { return Work(static_cast<std::size_t>(n > 0 ? n : 0), 0.0); }
// Work arrays made one at a time, the interrupt flag read between them (for millions of
// points each takes a while): false when it was set.
[[nodiscard]] bool make_work(std::initializer_list<std::pair<Work*, std::int64_t>> arrays);
// Work arrays of n reals each, their contents undefined (for routines that write before they
// read). 0, or 1 after the failure (the interrupt key, or no room).
[[nodiscard]] int make_scratch(std::initializer_list<ScratchReals*> arrays, std::int64_t n);
// A degree or count argument (the first value of the operand at position), plus offset, by
// the rule of count_fits: 0 with its whole part in n, or 1 with the message naming it in
// refusal.
[[nodiscard]] int count_argument(const FunctionCall& call, int position, const OperandView& view, int& n,
                                 std::string& refusal, double offset = 0.0);

// ---- FFT, IFFT and CONVOL (array_functions_fourier.cpp) --------------------------------
[[nodiscard]] int size_fourier(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_fourier(const FunctionCall& call, int w, EngineItem& item);
// ---- INTEGRAL, DERIV and INTERP (array_functions_calculus.cpp) ----------------------------
[[nodiscard]] int size_calculus(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_calculus(const FunctionCall& call, int w, EngineItem& item);
// ---- GAUSSJ, INVERSE, DET, IDENTITY and EIGEN (array_functions_matrix.cpp) ---------------
[[nodiscard]] int size_matrix(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_matrix(const FunctionCall& call, int w, EngineItem& item);
// ---- FIRST, LAST, ICLOSE, IEQUAL, AREA, SSUM, EXIST, PFACTORS (array_functions_lookup.cpp)
[[nodiscard]] int size_lookup(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_lookup(const FunctionCall& call, int w, EngineItem& item);
// The prime factors of |n| in ascending order into factors (at most limit); 1 when there are
// more than limit. |n| = 1 gives none.
[[nodiscard]] int prime_factors(std::int64_t n, double* factors, int limit, int& count);
// ---- SMOOTH, SAVGOL, SPLINTERP and SPLSMOOTH (array_functions_smoothing.cpp) -------------
[[nodiscard]] int size_smoothing(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_smoothing(const FunctionCall& call, int w, EngineItem& item);
// ---- JOIN and BIN (array_functions_join_bin.cpp) -------------------------------------------
[[nodiscard]] int size_join_bin(const FunctionCall& call, EngineItem& item);
[[nodiscard]] int run_join_bin(const FunctionCall& call, int w, EngineItem& item);
// The pairs (value, i, j) of equal elements by the scan the order flags select; positions
// 1-based into the three columns value[], ia[], ib[] (room for max(na, nb)). Returns the count.
[[nodiscard]] std::int64_t join_pairs(const double* a, std::int64_t na, int fa, const double* b, std::int64_t nb,
                                      int fb, double* value, double* ia, double* ib);
// Bin counts of x into nbins bins between xmin and xmax (xmax > xmin); discard drops values
// outside. NaN values are not counted.
void bin_counts(const double* x, std::int64_t n, int nbins, double xmin, double xmax, bool discard, double* counts);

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
// Elements first+1 .. first+count of that rotated column (first from 0) into out[0..count-1];
// s = 0 copies.
void roll_stretch(const double* x, std::int64_t n, double s, std::int64_t m, double f, std::int64_t first,
                  std::int64_t count, double* out);
void step_column(const double* x, std::int64_t n, double s, std::int64_t m, double f, double* out);
// The sequence x[0..n-1] shifted by m whole places (towards higher indices when s > 0), the
// vacated places set to 0 (WRAP).
void wrap_sequence(const double* x, std::int64_t n, double s, std::int64_t m, double* out);
