// The contour drawing state that outlives one command. Reset by every command that starts a
// new page (CLEAR, DEVICE, REPLOT, EXIT\CLEAR).
#pragma once

struct OrvandaCntrs {
    float cmode = 0.0f;  // contour mode
};
constinit inline OrvandaCntrs orvanda_cntrs;
