// Opening a shared library on first use and taking its entry points (shared_library.h).
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

// Loading failures are gathered in the record's failure text, so a caller can open, take its
// entries in a row and ask once at the end.
SharedLibrary open_shared_library(const char* soname) {
    SharedLibrary library;
    library.soname = soname;
    library.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        // dlerror may give null, which a std::string must not be built from.
        const char* why = dlerror();
        library.failure = why != nullptr ? why : std::string(soname) + ": cannot be opened";
    }
    return library;
}

void* shared_library_symbol(SharedLibrary& library, const char* name) {
    if (!library.failure.empty()) return nullptr;
    void* entry = dlsym(library.handle, name);
    // The first missing name stays as the reason, because the test above turns later calls away.
    if (entry == nullptr) library.failure = std::string(library.soname) + " lacks " + name;
    return entry;
}

bool shared_library_usable(const SharedLibrary& library, const char* unavailable) {
    if (library.failure.empty()) return true;
    std::fprintf(stderr, "%s: %s\n", unavailable, library.failure.c_str());
    return false;
}
