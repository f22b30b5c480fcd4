// The arithmetic of GAUSSJ's held-back elimination (src/numeric/gauss_jordan.cpp): held-back
// steps applied to the rows of one column or of four, and a column's best pivot candidate found
// in the pass that applies them. Built for the base x86-64 instruction set, for AVX2 and for
// AVX-512F, in gauss_jordan_kernels.cpp; the widest the processor runs is used unless a test
// asks for another. Every build gives the same bits: each element sees a multiply and then a
// separate subtract, step after step (no contraction: -ffp-contract=off), and candidates are
// found by comparisons alone.
#pragma once

#include <cmath>
#include <cstddef>

// The best pivot candidate of a column: the largest |value| over its live rows, on ties the
// last logical row; row -1 when every candidate is not a number (value -1 then).
struct ColumnBest {
    // A row not looked for yet: the pass that found the value leaves it to last_row_of, which
    // the caller runs only when it needs the row, over the same rows with the same labels.
    static constexpr int row_unknown = -2;
    double value = -1.0;
    int row = -1;
    // The two largest and the two smallest values (with their signs) over the same rows, NaN
    // passed over; each pair may repeat the first when an element is not a number.
    double high[2] = {-HUGE_VAL, -HUGE_VAL};
    double low[2] = {HUGE_VAL, HUGE_VAL};
    bool ranged = false;  // high, low and row were found
};

// The held-back steps a column takes over some rows: col[s] -= p[k] * m[k * n + s] for
// k = k[0] .. k[count-1], in that order.
struct StepList {
    const double* p;
    const double* m;
    std::size_t n;
    const int* k;
    int count;
};

struct GaussJordanKernels {
    // Storage rows [0, m) of col brought up to date by steps and their best candidate, its
    // row unknown (value -1, row -1 when every element is not a number).
    ColumnBest (*steps_and_best)(double* col, int m, const StepList* steps);
    // The same with the range of the values and the row; logical_rows[s] is storage row s's
    // logical row as a double.
    ColumnBest (*steps_and_range)(double* col, int m, const StepList* steps, const double* logical_rows);
    // The largest logical row among storage rows [0, m) with |col[s]| == value; -1 if none.
    int (*last_row_of)(const double* col, int m, double value, const double* logical_rows);
    // col[s] -= p[k] * m[k * n + s] for k = ks[0] .. ks[count-1] in that order, over storage
    // rows [lo, hi) of one column, or of four columns col[0..3] with their own p[0..3].
    void (*subtract_steps_1)(double* col, const double* p, const double* m, std::size_t n, const int* ks, int count,
                             int lo, int hi);
    void (*subtract_steps_4)(double* const* col, const double* const* p, const double* m, std::size_t n,
                             const int* ks, int count, int lo, int hi);
};

enum class KernelBuild { base, avx2, avx512 };

// The kernels in use: the widest build the processor runs, or the one a test chose.
[[nodiscard]] const GaussJordanKernels& gauss_jordan_kernels();
// Makes the elimination use the given build; false, nothing changed, when the processor cannot
// run it (or the program was built without it).
[[nodiscard]] bool use_gauss_jordan_kernels(KernelBuild build);
// Back to the widest build the processor runs.
void use_widest_gauss_jordan_kernels();
