// Opening a shared library on first use and taking its entry points by name. A library a
// session may never need (X11) is loaded this way, so that the program starts without it.
// Called by platform/x11_library.cpp.
#pragma once

#include <string>

// A library being opened: its handle (never closed: the process keeps what it loaded) and
// why it cannot be used, empty while it can.
struct SharedLibrary {
    const char* soname = nullptr;
    void* handle = nullptr;
    std::string failure;
};

// Opens `soname` (RTLD_NOW | RTLD_LOCAL); on failure the record says why.
SharedLibrary open_shared_library(const char* soname);

// The address of the library's function `name`, or nullptr: once the library has failed,
// or when the name is missing, which then becomes the failure.
void* shared_library_symbol(SharedLibrary& library, const char* name);

// Sets `entry` to the library's function `name`; a missing one is recorded as the failure.
// Nothing is taken once the library has failed.
template <class F>
void take_entry(SharedLibrary& library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(shared_library_symbol(library, name));
}

// True when the library opened with every entry point taken; otherwise false after
// "<unavailable>: <why>" on stderr.
bool shared_library_usable(const SharedLibrary& library, const char* unavailable);
