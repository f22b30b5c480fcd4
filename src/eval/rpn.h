// Reverse Polish conversion of a numeric substring into the work items of `wrktab`.
// Called by the compile pipeline (inner numeric substrings), by excalc, and by the commands
// that compile once and evaluate many times (FIT, FMIN, FZERO, MINUIT, TRANSFORM, ...).
#pragma once

// Converts substring istr (1 = the whole expression) in place; on success its token list is
// one code and `wrktab` holds the work items. 0, or 1 with experr.errmes set.
[[nodiscard]] int exrpn(int istr);
