// The DEVICE command routine: chooses the screen, hardcopy and bitmap devices. The
// dispatcher's DEVICE branch calls it and then reconfigures the outputs.
#pragma once

// Returns 0 or 1 (after its own message). switch_only is set to 1 when it only switched
// output paths on or off and to 0 when it chose a new device; flip to the page flip asked
// for with \FLIP.
int device(int& switch_only, bool& flip);
