// The graph layer's REPLOT store operations and page operations.
// Minimum until the graph commands exist: nothing is ever stored for REPLOT and nothing is
// drawn, so there is nothing to draw again, erase or mirror.
#include "graph/page_services.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "interp/messages.h"

void graph_replot(int, bool) {}

void replot_clear() {
    replot_common.ireplot = 0;
    replot_text.ireplotxt = 0;
}

void erase_rectangle(float, float, float, float, bool) {}

void mirror() {}
