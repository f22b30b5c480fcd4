// Stand-ins for the legend entries until legends are built: no window's legend can be
// switched on yet, so neither is ever reached with anything to draw.
#include "graph/legend_entries.h"

int plot_legend(bool&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::string_view) {
    return 0;
}

void replot_legend() {}
