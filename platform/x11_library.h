// The Xlib entry points the X11 window and the PNG viewer call, taken from libX11 when
// the first window is opened: linked, it would bring libxcb and four more libraries into
// every session, most of which never open a window. Called by the x11_*.cpp files,
// png_viewer.cpp and the image digitizing window (through x11_internal.h). Include it after
// every other project header (Xlib defines macros such as Status and None).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct X11Library {
    decltype(&::XAllocNamedColor) XAllocNamedColor = nullptr;
    decltype(&::XBell) XBell = nullptr;
    decltype(&::XClearWindow) XClearWindow = nullptr;
    decltype(&::XCreateColormap) XCreateColormap = nullptr;
    decltype(&::XCreateFontCursor) XCreateFontCursor = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XCreateImage) XCreateImage = nullptr;
    decltype(&::XCreateWindow) XCreateWindow = nullptr;
    decltype(&::XDefineCursor) XDefineCursor = nullptr;
    decltype(&::XDestroyWindow) XDestroyWindow = nullptr;
    decltype(&::XDrawImageString) XDrawImageString = nullptr;
    decltype(&::XDrawLine) XDrawLine = nullptr;
    decltype(&::XDrawLines) XDrawLines = nullptr;
    decltype(&::XDrawPoint) XDrawPoint = nullptr;
    decltype(&::XDrawPoints) XDrawPoints = nullptr;
    decltype(&::XDrawRectangle) XDrawRectangle = nullptr;
    decltype(&::XFetchName) XFetchName = nullptr;
    decltype(&::XFillRectangle) XFillRectangle = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XFree) XFree = nullptr;
    decltype(&::XFreeColormap) XFreeColormap = nullptr;
    decltype(&::XFreeCursor) XFreeCursor = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XGetClassHint) XGetClassHint = nullptr;
    decltype(&::XGetDefault) XGetDefault = nullptr;
    decltype(&::XGetErrorText) XGetErrorText = nullptr;
    decltype(&::XGetGeometry) XGetGeometry = nullptr;
    decltype(&::XGetInputFocus) XGetInputFocus = nullptr;
    decltype(&::XGetVisualInfo) XGetVisualInfo = nullptr;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes = nullptr;
    decltype(&::XGrabPointer) XGrabPointer = nullptr;
    decltype(&::XLookupString) XLookupString = nullptr;
    decltype(&::XMapRaised) XMapRaised = nullptr;
    decltype(&::XMapWindow) XMapWindow = nullptr;
    decltype(&::XNextEvent) XNextEvent = nullptr;
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XParseGeometry) XParseGeometry = nullptr;
    decltype(&::XPeekEvent) XPeekEvent = nullptr;
    decltype(&::XPending) XPending = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XRaiseWindow) XRaiseWindow = nullptr;
    decltype(&::XResizeWindow) XResizeWindow = nullptr;
    decltype(&::XSelectInput) XSelectInput = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSetForeground) XSetForeground = nullptr;
    decltype(&::XSetIconName) XSetIconName = nullptr;
    decltype(&::XSetInputFocus) XSetInputFocus = nullptr;
    decltype(&::XSetWMHints) XSetWMHints = nullptr;
    decltype(&::XSetWMNormalHints) XSetWMNormalHints = nullptr;
    decltype(&::XStoreName) XStoreName = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XUndefineCursor) XUndefineCursor = nullptr;
    decltype(&::XUngrabPointer) XUngrabPointer = nullptr;
    decltype(&::XUnmapWindow) XUnmapWindow = nullptr;
    decltype(&::XWindowEvent) XWindowEvent = nullptr;
};

// The entry points, loaded on the first call; nullptr when the library or one of them is
// missing (said once on stderr).
const X11Library* x11_library();
