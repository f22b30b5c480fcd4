// Page start and flush of every output path. clear_plot is called at start-up, by CLEAR,
// DEVICE and EXIT\CLEAR and by every command that begins a new picture.
#pragma once

// Starts a new page on the screen (opening the X11 window when that is the screen), the
// second output and the bitmap.
void clear_plot();
// Writes out pending screen output.
void flush_plot();
