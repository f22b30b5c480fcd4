// Page operations of the graph layer that the interpreter's branches call directly:
// erasing a rectangle and mirroring the page. Called by ERASEWINDOW and DEVICE.
#pragma once

// Erases a rectangle of the page; with percent false the corners are in plot units.
void erase_rectangle(float x1, float y1, float x2, float y2, bool percent);
// Mirrors the page left to right.
void mirror();
