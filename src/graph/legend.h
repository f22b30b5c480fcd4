// Per-window legend settings (windows 0..100), set by LEGEND and WINDOW, reset at start-up
// and by DEFAULTS, kept in the save file.
#pragma once

#include <array>
#include <cstdint>

#include "graph/windows.h"
#include "platform/fixed_text.h"

struct GraphLegend {
    template <typename T>
    using PerWindow = std::array<T, max_window + 1>;
    PerWindow<float> xleglo{}, xlegup{}, yleglo{}, ylegup{};  // frame corners
    PerWindow<float> legend_title_height{};                   // percent of the window height
    PerWindow<float> hitmin{};                                // smallest label height so far
    PerWindow<std::int32_t> legend_numsym{};                  // plotting symbols in a sample
    PerWindow<std::int32_t> legend_entries{};                 // entries since the legend started
    PerWindow<std::int32_t> legend_title_len{};               // 0 = no title
    PerWindow<std::int32_t> legend_units{};                   // 0 graph, 1 percent of window, 2 plot units
    PerWindow<bool> legend_on{};
    PerWindow<bool> legend_blanking{};
    PerWindow<bool> frame_given{};
    PerWindow<bool> legend_frame_on{};
    PerWindow<bool> legend_label_auto{};
    PerWindow<FixedText<255>> legend_title;
};
constinit inline GraphLegend graph_legend;
