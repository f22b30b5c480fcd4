// Loading libX11 on first use (x11_library.h). The soname comes from the build.
#include "platform/x11_library.h"

#include "platform/shared_library.h"

#include <optional>

namespace {

// Fills a table of Xlib function pointers from a library opened at run time and hands out one
// shared copy of it. load_x11 opens the library, takes the entries one after another and tests the
// outcome once, because a failure is remembered in the SharedLibrary record and later takes then
// just set null. x11_library keeps the result for the life of the process, so callers test one
// pointer instead of each entry.
std::optional<X11Library> load_x11() {
    SharedLibrary library = open_shared_library(ORVANDA_X11_LIBRARY);
    X11Library x;
    // Each name is spelled twice, as the string looked up and as the field set. The compiler
    // cannot check that the two agree: a mismatch would call one function through another's type.
    take_entry(library, "XAllocNamedColor", x.XAllocNamedColor);
    take_entry(library, "XBell", x.XBell);
    take_entry(library, "XClearWindow", x.XClearWindow);
    take_entry(library, "XCreateColormap", x.XCreateColormap);
    take_entry(library, "XCreateFontCursor", x.XCreateFontCursor);
    take_entry(library, "XCreateGC", x.XCreateGC);
    take_entry(library, "XCreateImage", x.XCreateImage);
    take_entry(library, "XCreateWindow", x.XCreateWindow);
    take_entry(library, "XDefineCursor", x.XDefineCursor);
    take_entry(library, "XDestroyWindow", x.XDestroyWindow);
    take_entry(library, "XDrawImageString", x.XDrawImageString);
    take_entry(library, "XDrawLine", x.XDrawLine);
    take_entry(library, "XDrawLines", x.XDrawLines);
    take_entry(library, "XDrawPoint", x.XDrawPoint);
    take_entry(library, "XDrawPoints", x.XDrawPoints);
    take_entry(library, "XDrawRectangle", x.XDrawRectangle);
    take_entry(library, "XFetchName", x.XFetchName);
    take_entry(library, "XFillRectangle", x.XFillRectangle);
    take_entry(library, "XFlush", x.XFlush);
    take_entry(library, "XFree", x.XFree);
    take_entry(library, "XFreeColormap", x.XFreeColormap);
    take_entry(library, "XFreeCursor", x.XFreeCursor);
    take_entry(library, "XFreeGC", x.XFreeGC);
    take_entry(library, "XGetClassHint", x.XGetClassHint);
    take_entry(library, "XGetDefault", x.XGetDefault);
    take_entry(library, "XGetErrorText", x.XGetErrorText);
    take_entry(library, "XGetGeometry", x.XGetGeometry);
    take_entry(library, "XGetInputFocus", x.XGetInputFocus);
    take_entry(library, "XGetVisualInfo", x.XGetVisualInfo);
    take_entry(library, "XGetWindowAttributes", x.XGetWindowAttributes);
    take_entry(library, "XGrabPointer", x.XGrabPointer);
    take_entry(library, "XLookupString", x.XLookupString);
    take_entry(library, "XMapRaised", x.XMapRaised);
    take_entry(library, "XMapWindow", x.XMapWindow);
    take_entry(library, "XNextEvent", x.XNextEvent);
    take_entry(library, "XOpenDisplay", x.XOpenDisplay);
    take_entry(library, "XParseGeometry", x.XParseGeometry);
    take_entry(library, "XPeekEvent", x.XPeekEvent);
    take_entry(library, "XPending", x.XPending);
    take_entry(library, "XPutImage", x.XPutImage);
    take_entry(library, "XRaiseWindow", x.XRaiseWindow);
    take_entry(library, "XResizeWindow", x.XResizeWindow);
    take_entry(library, "XSelectInput", x.XSelectInput);
    take_entry(library, "XSetErrorHandler", x.XSetErrorHandler);
    take_entry(library, "XSetForeground", x.XSetForeground);
    take_entry(library, "XSetIconName", x.XSetIconName);
    take_entry(library, "XSetInputFocus", x.XSetInputFocus);
    take_entry(library, "XSetWMHints", x.XSetWMHints);
    take_entry(library, "XSetWMNormalHints", x.XSetWMNormalHints);
    take_entry(library, "XStoreName", x.XStoreName);
    take_entry(library, "XSync", x.XSync);
    take_entry(library, "XUndefineCursor", x.XUndefineCursor);
    take_entry(library, "XUngrabPointer", x.XUngrabPointer);
    take_entry(library, "XUnmapWindow", x.XUnmapWindow);
    take_entry(library, "XWindowEvent", x.XWindowEvent);
    // One missing entry rejects the whole table, so a holder of an X11Library can call its fields
    // without null tests. A new field needs its own take_entry line above, or it stays null
    // unnoticed.
    if (!shared_library_usable(library, "X11 windows are not available")) return std::nullopt;
    return x;
}

}  // namespace

const X11Library* x11_library() {
    // The local static runs load_x11 on the first call, and once even when threads race. An empty
    // result is kept too, so a failed load is not tried again.
    static const std::optional<X11Library> library = load_x11();
    return library ? &*library : nullptr;
}
