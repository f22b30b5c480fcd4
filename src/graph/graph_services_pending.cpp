// The graph layer's window redraw and page operations.
// Minimum until they exist: nothing is drawn again, erased or mirrored.
#include "graph/page_services.h"
#include "graph/replot_services.h"

void graph_replot(int, bool) {}

void erase_rectangle(float, float, float, float, bool) {}

void mirror() {}
