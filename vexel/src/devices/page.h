// Page start and flush of every output path, and the private directory of the plot work
// files. clear_plot is called by the pen primitive (lazily), start-up, CLEAR, DEVICE,
// EXIT\CLEAR and every command that begins a new picture.
#pragma once

#include <string>

// Starts a new page on the screen, the second output and the bitmap. Returns 0.
int clear_plot();
// Runs a pending page start and writes out what the monitors still hold.
void flush_plot();

// The private work-file directory (made at the first need, 0700, removed at the normal
// end of the program); 0 and its path, or 1 when it cannot be made.
int plot_work_directory(std::string& directory);
// The work file of a plot-file code: directory, process id and device name ("" when the
// code has none or no directory could be made).
std::string plot_work_file_name(int code);
