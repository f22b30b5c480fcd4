// Returning the graphics terminals to text mode. Called by the line input before each
// fetch after drawing, by start-up, EXIT\CLEAR and the commands that write text.
#pragma once

// With 0: the screen terminal (monitor 1) leaves graphics mode.
void transparent_mode(int flag);
// With 0: the terminal on the second output (monitor 2) leaves graphics mode.
void transparent_mode2(int flag);
