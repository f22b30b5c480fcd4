// What the REPLOT store offers besides its curve table: the count of stored texts, emptying
// the store, and drawing a window again from it. Called by the interpreter's REPLOT and
// CLEAR branches.
#pragma once

#include <array>
#include <cstdint>

#include "graph/replot_store.h"
#include "platform/fixed_text.h"

// The texts kept for REPLOT next to the curves of replot_common (slots 1..ireplotxt; slot 0
// unused). The member order and types are those of the save file.
struct ReplotText {
    template <typename T>
    using Slots = std::array<T, max_replot + 1>;
    Slots<float> txtcolr_save{};  // COLOUR of the text
    Slots<float> cursor_save{};   // CURSOR to redraw with (never positive)
    Slots<float> xloc_save{}, yloc_save{};  // graph units with txtgr_save, else percent of the window
    Slots<float> txthit_save{};   // height
    Slots<float> txtang_save{};   // TXTANG
    Slots<float> ymin_save{}, ymax_save{};  // the y range when the text was drawn
    Slots<float> linthk_save{};
    Slots<std::int32_t> lentext_save{};
    Slots<std::int32_t> txtwind{};  // window number
    std::int32_t ireplotxt = 0;     // number of stored texts
    Slots<bool> txtgr_save{};       // position and height in graph and plot units
    Slots<FixedText<1024>> text_save;
};
inline ReplotText replot_text;

// Draws the store's curves of the current window, with axes (axes_code 4) or without (2),
// and its stored texts when texts is true.
void graph_replot(int axes_code, bool texts);
// Empties the REPLOT store and frees its curves.
void replot_clear();
