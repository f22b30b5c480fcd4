// SLICES: scattered x, y, z drawn as a waterfall of small x-y graphs along a slanted z axis.
#include "contour/contour_commands.h"

int plot_slices() { return 1; }
