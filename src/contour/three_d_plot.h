// 3DPLOT with a key source of the caller's: three_d_plot (contour_commands.h) runs it on the
// terminal; the unit tests run it with scripted keys and answers.
#pragma once

#include "contour/three_d_keys.h"

// Reads the parsed line's operands, draws the cloud and runs the key loop on input.
// 0 after Q or the end of the key input, 1 after a reported failure.
[[nodiscard]] int three_d_plot_with(ThreeDInput& input);
