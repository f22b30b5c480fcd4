// Gauss-Jordan elimination with full pivoting for one right-hand side, as GAUSSJ runs it.
// Called by the evaluator's matrix functions (src/eval/array_functions_matrix.cpp).
#pragma once

// Solves a x = b. a: n by n by columns, used as work space (it holds no result on return);
// x holds b on entry and the solution on return. The pivot of each step is the largest
// |a(j, k)| over the rows and columns not pivoted yet, on ties the last in row order (row j,
// then column k); every element sees the same operations in the same order as the plain
// elimination (but for steps with a zero multiplier that would leave it as it is, the signs of
// its zeros included), so the solution is the same to the last bit, zeros' signs too. Returns
// 0; 1 when there is no pivot (every candidate not a number); 2 at a zero pivot; 3 when the
// interrupt key was pressed (the flag is read every interrupt_poll_work operations). On 1 and
// 2, x is as the plain elimination leaves it at that step.
// The updates held back (the fast path) or the elimination step by step (ORVANDA_PLAIN), as
// plain_path() says.
[[nodiscard]] int gauss_jordan(double* a, int n, double* x);
// The two ways, the same bits.
[[nodiscard]] int gauss_jordan_held(double* a, int n, double* x);
[[nodiscard]] int gauss_jordan_plain(double* a, int n, double* x);
