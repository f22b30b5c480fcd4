// The kirn drawing layer.
// Minimum until the drawing-file writer exists: no drawing can be opened, so opening says so
// and the frame operations have no open drawing to act on.
#include "devices/kirn_drawing.h"

#include "interp/messages.h"

void dwg() { error_message("KIRN OPEN", "drawing files are not available yet"); }

void dwg_batch(std::string_view, int& status) {
    error_message("KIRN OPEN", "drawing files are not available yet");
    status = 1;
}

void dwg_close() {}

void dwg_format(std::string_view, int) {}

void dwg_next() {}

// No drawing can be open, so recording has nothing to switch.
void dwg_output(std::string_view) {}

// No drawing can be open, so there is nothing to record into.
int put_dwg(float, float, int, int) { return 0; }
