// Interim cross-hair pick: no cursor can be read yet, so every pick ends as a quit and the
// calling command restores its outputs and stops.
#include "draw/cross_hair.h"

#include "interp/messages.h"

int pd_cross_hair(float&, float&, bool, bool, std::string_view, bool, float, float, std::string&) {
    rite("cross-hair pick: not available yet");
    return 1;
}
