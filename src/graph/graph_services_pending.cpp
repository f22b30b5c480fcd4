// The graph layer's REPLOT store operations, page operations and DEVICE routine.
// Minimum until the graph commands exist: nothing is ever stored for REPLOT and nothing is
// drawn, so there is nothing to draw again, erase or mirror; DEVICE says it is not there.
#include "graph/device_command.h"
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

int device(int& switch_only, bool& flip) {
    switch_only = 1;
    flip = false;
    error_message("DEVICE", "not available yet");
    return 1;
}
