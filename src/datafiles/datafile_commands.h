// The command routines of the data-file commands (READ, WRITE, INPUT, INQUIRE, LIST, SAVE,
// RESTORE). Called by the dispatcher's front ends after the line is parsed and completed;
// each reads the parsed line itself and returns 0, or 1 after reporting its failure.
#pragma once

[[nodiscard]] int read_orvanda();   // READ
[[nodiscard]] int write_orvanda();  // WRITE
[[nodiscard]] int input_vector();   // INPUT
[[nodiscard]] int input_matrix();   // INPUT\MATRIX
[[nodiscard]] int list_vectors();   // LIST
[[nodiscard]] int list_matrix();    // LIST\MATRIX
[[nodiscard]] int my_inquire();     // INQUIRE
[[nodiscard]] int save();           // SAVE
[[nodiscard]] int restore();        // RESTORE; may put new curves into the REPLOT store
