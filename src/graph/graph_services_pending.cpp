// The graph layer's window redraw from the REPLOT store.
// Minimum until the redraw exists: nothing is drawn again.
#include "graph/replot_services.h"

void graph_replot(int, bool) {}
