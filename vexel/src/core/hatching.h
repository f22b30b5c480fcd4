// The ten hatch patterns that fill closed areas: each the number of line spacings (held
// as a real), ten spacings in plot units and the angle in degrees.
#pragma once

#include <array>

struct HatchSpace {
    // [pattern 0..9][0] count, [1..10] spacings, [11] angle.
    std::array<std::array<float, 12>, 10> space{};
};
inline HatchSpace hatch_space;
