/*
 * Keeps one answer per process: changing ORVANDA_PLAIN after the first call has no effect.
 */
#include "plain_path.h"

#include <cstdlib>
#include <cstring>

bool plain_path() {
    static const bool plain = [] {
        const char* value = std::getenv("ORVANDA_PLAIN");
        return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
    }();
    return plain;
}
