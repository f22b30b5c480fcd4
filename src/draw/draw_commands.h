// The command routines of the drawing, text and cursor commands (FIGURE, ELLIPSE, LINE,
// TEXT, PLOTTEXT, TILE, PICK, DIGITIZE). Called by the dispatcher's front ends after the
// line is parsed and completed; each reads the parsed line itself and returns 0, or 1.
#pragma once

[[nodiscard]] int digitize();   // DIGITIZE
[[nodiscard]] int ellipse();    // ELLIPSE
[[nodiscard]] int figure();     // FIGURE
[[nodiscard]] int plot_line();  // LINE
[[nodiscard]] int plottext();   // PLOTTEXT
[[nodiscard]] int text();       // TEXT
[[nodiscard]] int tile();       // TILE
[[nodiscard]] int my_pick();    // PICK; may add curves to the REPLOT store
