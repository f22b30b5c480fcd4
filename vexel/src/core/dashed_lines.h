// Dash patterns of the styled-line generator: ten patterns of three lengths (dash, gap,
// second dash). Set at start-up and by SET; read back with a negative line type.
#pragma once

// ltyp 1..10: sets that pattern to p1, p2, p3; -10..-1: returns pattern -ltyp in p1..p3.
void dlineset(int ltyp, float& p1, float& p2, float& p3);
