// The axes of a graph, drawn entirely from the attribute and label tables: gaxis. Called
// by the data-drawing entry of the graph commands (and so by REPLOT) before or after a
// curve, or alone for an axes-only graph.
#pragma once

#include <array>
#include <cstdint>

// The long-interval counts NLXINC and NLYINC as the user set them, stored by the
// data-drawing entry before it replaces an automatic or negative count: a negative one
// leaves the end tics of a linear axis unnumbered.
struct LongIncs {
    std::int32_t nxs = 0;
    std::int32_t nys = 0;
};
constinit inline LongIncs long_incs;

// Tic points collected for grid lines, kept from call to call: column 0 the x axis or
// bottom side, 1 the top side, 2 the y axis or left side, 3 the right side.
struct GridStore {
    static constexpr int capacity = 200;
    std::array<std::array<float, capacity>, 4> xticarr{};
    std::array<std::array<float, capacity>, 4> yticarr{};
    int vertical = 0;    // lines from column 0 to column 1
    int horizontal = 0;  // lines from column 2 to column 3
};
constinit inline GridStore grid_store;

// The short intervals of a long one, from NSXINC or NSYINC: 0 counts as 1, on a logarithmic
// axis too (one tic at mantissa 5 in each decade of base 10, as 1 gives).
inline int short_interval_count(int nsinc) { return nsinc == 0 ? 1 : nsinc; }

// Draws both axes, the box, the grid lines and the axis labels. Returns 1 when the
// interrupt flag was set or became set (or a label could not be drawn): the caller then
// skips the rest of the plot. Returns 0 otherwise, also when nothing is drawn because
// autoscaling is still pending or a crossing axis has an empty range.
[[nodiscard]] int gaxis();
