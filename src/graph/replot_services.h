// What the REPLOT store offers besides its curve table: the count of stored texts, emptying
// the store, and drawing a window again from it. Called by the interpreter's REPLOT and
// CLEAR branches.
#pragma once

#include <cstdint>

// The texts kept for REPLOT next to the curves of replot_common.
struct ReplotText {
    std::int32_t ireplotxt = 0;  // number of stored texts
};
inline ReplotText replot_text;

// Draws the store's curves of the current window, with axes (axes_code 4) or without (2),
// and its stored texts when texts is true.
void graph_replot(int axes_code, bool texts);
// Empties the REPLOT store and frees its curves.
void replot_clear();
