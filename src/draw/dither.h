// The dot-pattern fill of a polygon: single dots on the pixel grid of each output path, on
// every column that is a multiple of a column step and every row that is a multiple of a
// row step. Called by bold and filled text, and by the fills of curves and figures.
#pragma once

// Fills the polygon of nvert vertices (plot units) with dots; steps are taken within 1..9.
// With erase the dots are drawn at the erase level. The output switches, the drawing
// level and drawing-file recording are as before on return.
void dither(const float* xpol, const float* ypol, int nvert, int ix, int iy, bool erase);
