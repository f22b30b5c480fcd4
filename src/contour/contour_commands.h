// The command routines of the contour, density and surface commands (CONTOUR, DENSITY,
// GRID, SURFACE, SLICES, 3DPLOT). Called by the dispatcher's front ends after the line is
// parsed and completed; each reads the parsed line itself and returns 0, or 1 on failure.
#pragma once

[[nodiscard]] int three_d_plot();  // 3DPLOT
[[nodiscard]] int contour();       // CONTOUR
[[nodiscard]] int density_plot();  // DENSITY
[[nodiscard]] int grid();          // GRID
[[nodiscard]] int my_hist2d();     // SURFACE
[[nodiscard]] int plot_slices();   // SLICES
