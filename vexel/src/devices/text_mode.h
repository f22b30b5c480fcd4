// Returning the graphics terminals to text mode, clearing the text screen and switching
// the graphics display. Called by the line input before each fetch after drawing, by
// start-up, EXIT\CLEAR, the commands that write text and the graphics library's messages.
#pragma once

// A nonzero flag starts a new page first; then the terminal on monitor 1 (monitor 2)
// leaves graphics mode.
void transparent_mode(int flag);
void transparent_mode2(int flag);
// Clears the text screen of monitor 1 and homes the cursor.
void cltrans();
// Switches the graphics display of the screen terminal off (true) or on (false), on the
// terminals that can; nothing elsewhere.
void video_off(bool off);
void cit_video_off(bool off);
