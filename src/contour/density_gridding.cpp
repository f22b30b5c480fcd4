// Stand-in until scattered gridding is built: DENSITY of scattered points fails here.
#include "contour/density_gridding.h"

#include "interp/messages.h"

int density_gridding(double*, double*, double*, int, bool, DensityGrid&) {
    error_message("DENSITY", "grid interpolation not available yet");
    return 1;
}
