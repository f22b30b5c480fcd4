// The CALL command: runs one of the user subroutines SUB1 to SUB8 on the variables named.
// Called by the dispatcher's front end after the line is parsed and completed; reads the
// parsed line itself and returns 0, or 1 after reporting its failure.
#pragma once

[[nodiscard]] int call_sharable();  // CALL
