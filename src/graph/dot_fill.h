// Dot fills of the curve renderer: a polygon in plot units filled with dots every xstep
// device columns and ystep rows, in the background colour when erase is true.
#pragma once

void draw_dot_fill(const float* xpol, const float* ypol, int nvert, int xstep, int ystep, bool erase);
