// The PNG viewer window: PNG OPEN shows a PNG file in an X11 window of its own, which then
// becomes the graphics window (change_window_to_png) so that the user can draw over the
// picture and digitize it. Called by the PNG command; the X11 driver reads the window's
// record. No Xlib type appears here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The viewer window (0 when none is shown) and its size in pixels, the image's.
struct RpngWindow {
    unsigned long png_window = 0;
    std::int32_t png_width = 0, png_height = 0;
};
constinit inline RpngWindow rpng_window;

// The window title for a file name: at most 1022 characters, the name's end kept.
std::string png_viewer_title(std::string_view filename);

// Decodes the file, opens the viewer window on the X11 display the graphics window uses,
// shows the image and waits for a right-button press. 0 shown; 1 the file cannot be opened
// or is not a readable PNG; 2 no display or no window; 3 the image cannot be decoded.
// Failures are reported on standard error and leave no window.
int rpng_main(const std::string& filename);
// Draws the kept image into the viewer window again (nothing when none is shown); 0.
int rpng_x_display_image();
// Takes the viewer down: image, window and everything made for it.
void rpng_x_cleanup();
