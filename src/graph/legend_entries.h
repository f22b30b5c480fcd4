// Legend entries of the curves GRAPH draws and the legend redraw of REPLOT. Called by
// GRAPH (plot_legend, after the curve is drawn and stored) and by the window redraw
// (replot_legend, last); RESTORE (legend_positions_reset).
#pragma once

#include <cstdint>
#include <string_view>

// One entry for the curve in REPLOT slot `slot`: the label and a sample of the curve with
// npt of its per-point symbols (pool addresses; 0 where absent). record is the drawing's
// REPLOT choice and is cleared when the label store is full. 0, or 1 after a message.
[[nodiscard]] int plot_legend(bool& record, std::int32_t slot, std::int32_t symbols, std::int32_t sizes,
                              std::int32_t colours, std::int32_t angles, std::int32_t npt, std::string_view label);
// Draws the legend of the current window again from the legend-label store: all its labels
// evenly spaced in the frame at one common height.
void replot_legend();
// Forgets where each window's next entry goes, so that it starts at its frame top
// (RESTORE, after reading the legend settings).
void legend_positions_reset();
