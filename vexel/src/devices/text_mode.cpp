// Returning the graphics terminals to text mode.
// Start-up minimum: no terminal has been put into graphics mode yet, so nothing to undo.
#include "devices/text_mode.h"

void transparent_mode(int) {}

void transparent_mode2(int) {}
