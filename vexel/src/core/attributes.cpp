// Graph attribute and label tables.
// Start-up minimum: the tables are still empty, so every name reads as unknown and
// setting one has no effect yet.
#include "core/attributes.h"

void vexeli() {}

int setnam(std::string_view, float) { return 0; }

float getnam(std::string_view) { return 9.99e-37f; }

int setlab(std::string_view, std::string_view) { return 0; }
