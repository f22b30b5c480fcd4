// The graph layer's page operations.
// Minimum until they exist: nothing is erased or mirrored.
#include "graph/page_services.h"

void erase_rectangle(float, float, float, float, bool) {}

void mirror() {}
