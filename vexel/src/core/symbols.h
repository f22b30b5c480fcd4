// Plotting symbols: the geometric markers 1..18 of vexel_symbol (squares, crosses,
// diamonds, triangles, circles, stars, a dot, arrows; filled forms by nested outlines)
// and the small built-in stroke alphabet of symbol with its decoder cils2. Called by the
// GRAPH drawing, 3DPLOT and the embedded text commands.
#pragma once

#include <string_view>

// Marker n centred at (x, y), size its full width, turned by the angle of (cosang,
// sinang); filled markers draw nfill nested outlines. Other marker numbers draw nothing.
void vexel_symbol(float x, float y, float size, float cosang, float sinang, int nfill, int n);
// n > 0: the first n characters of text (cut to its length) from (x, y) at the given
// height and angle in degrees; n < 0: centred symbol -n (1..7, below -7 counts as 1).
void symbol(float x, float y, float size, std::string_view text, float angle, int n);
// The grid point at an odd position of the stroke table.
void cils2(int ipa, float& xp, float& yp);
