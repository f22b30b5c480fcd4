// The variable commands of the store: SCALAR, VECTOR, MATRIX, SHOW, COPY, DESTROY, RENAME,
// TEQS and TLEN. Called by the dispatcher's front ends after the line is parsed and
// completed; each reads the parsed line itself and returns 0, or 1 on failure.
#pragma once

// SCALAR (kind 0), VECTOR (kind 1) and MATRIX (kind 2).
[[nodiscard]] int variable(int kind);
[[nodiscard]] int show();        // SHOW
[[nodiscard]] int copy();        // COPY
[[nodiscard]] int destroy();     // DESTROY
[[nodiscard]] int rename_var();  // RENAME
[[nodiscard]] int teqs();        // TEQS
[[nodiscard]] int tlen();        // TLEN
