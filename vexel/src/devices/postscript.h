// The PostScript output on monitor 2: colour choice set by start-up and DEVICE, and the
// driver entries the pen output, the page start and the colour change call.
#pragma once

struct PostscriptColour {
    bool pscolour = true;  // colour PostScript
};
inline PostscriptColour postscriptcolour;

struct PostscriptGrey {
    bool psgrey = false;  // grey-scale PostScript
};
inline PostscriptGrey postscriptgrey;

// Page header into the work file open on unit.
void postscript_plot_init(int unit);
// One pen move in PostScript device units (pen 2, 3 or 20).
void postscript_plot(float xm, float ym, int ipen);
void postscript_colour(int colour);
// Line width command, 1..9999 (anything else gives 2).
void postscript_setlinewidth(int width);
