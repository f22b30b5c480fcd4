// What the REPLOT store offers besides its records: emptying it, and drawing a window
// again from it. Called by the interpreter's REPLOT and CLEAR branches and by RESTORE.
#pragma once

#include "graph/replot_store.h"

// Draws the store's curves of the current window, with axes (axes_code 4) or without (2),
// and its stored texts when texts is true.
void graph_replot(int axes_code, bool texts);
// Empties the REPLOT store: frees its curves' arrays, puts the defaults of slot 0 back
// into the attribute table and zeroes the curve, text, label and legend-entry counts. A
// failed deletion is reported under "REPLOT_CLEAR routine" and stops the clearing there.
void replot_clear();
