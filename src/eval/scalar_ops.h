// The scalar semantics of the expression language: the scalar operators (numbers 1 to 28 of
// the operator table) and the built-in functions of result kind 0. The numeric evaluator
// calls these once per element, with the operands on its value stack.
#pragma once

#include <span>

// Operator roles.
inline constexpr int OPROLE_PREFIX = 1;
inline constexpr int OPROLE_BINARY = 2;

// Value of scalar operator ioper (1..28) on the stack entries from index k (0-based): the
// left or only operand at k, the right one at k + 1. Any role other than OPROLE_BINARY is a
// prefix use; it matters only for plus and minus. Logical results are 1.0 and 0.0. Never
// fails (an unknown operator gives NaN).
double calcop(int ioper, int role, int k, std::span<const double> stack);

// Value of built-in function ifunc on the narg stack entries from index k (0-based). ier is
// set to 0, or to 1 when the function cannot be computed here (a whole-array function, a
// wrong argument count for CLEBSG or WIGN3J); the value
// is then meaningless and the caller fails the evaluation.
double calcfn(int narg, int ifunc, int k, std::span<const double> stack, int& ier);
