// Dot fills of the curve renderer, drawn by the dot-pattern filler dither.
#include "graph/dot_fill.h"

void draw_dot_fill(const float*, const float*, int, int, int, bool) {}
