// Dash patterns of the styled-line generator.
// Start-up minimum: keeps the ten patterns so they can be set and read back; drawing
// dashed lines comes with the pen layer.
#include "core/dashed_lines.h"

#include <array>

namespace {
std::array<std::array<float, 3>, 10> line_table{};
}

void dlineset(int ltyp, float& p1, float& p2, float& p3) {
    if (ltyp >= 1 && ltyp <= 10) {
        line_table[static_cast<std::size_t>(ltyp - 1)] = {p1, p2, p3};
    } else if (ltyp <= -1 && ltyp >= -10) {
        const auto& p = line_table[static_cast<std::size_t>(-ltyp - 1)];
        p1 = p[0];
        p2 = p[1];
        p3 = p[2];
    }
}
