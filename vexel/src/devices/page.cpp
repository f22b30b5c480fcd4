// Page start and flush of the output paths.
// Start-up minimum: nothing is drawn yet, so there is no page to start or flush.
#include "devices/page.h"

void clear_plot() {}

void flush_plot() {}
