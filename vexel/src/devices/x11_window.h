// State of the X11 graphics window shared with the rest of the program.
#pragma once

#include <cstdint>

// 1 while drawing in the X11 window is recorded for replay (zoom, refresh).
struct XvstRep {
    std::int32_t istorex = 1;
};
inline XvstRep xvst_rep;
