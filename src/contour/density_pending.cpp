// Stand-ins for the density renderers still to come (dot patterns, error diffusion, boxes):
// DENSITY refuses their styles before it reads its operands, so these are not reached;
// each is replaced by the real renderer under the same declaration (density_renderers.h).
#include "contour/density_renderers.h"
#include "interp/messages.h"

int density_mono(const DensitySurface&, bool, bool, bool, DitherBands&) {
    error_message("DENSITY", "POINTS not available yet");
    return 1;
}

int diffusion(const DensitySurface&) {
    error_message("DENSITY", "DIFFUSION not available yet");
    return 1;
}

int box_dens(const DensityBoxes&) {
    error_message("DENSITY", "BOXES not available yet");
    return 1;
}
