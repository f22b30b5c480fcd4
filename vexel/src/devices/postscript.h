// Colour choice of the PostScript hardcopy output, set by start-up and DEVICE.
#pragma once

struct PostscriptColour {
    bool pscolour = true;  // colour PostScript
};
inline PostscriptColour postscriptcolour;

struct PostscriptGrey {
    bool psgrey = false;  // grey-scale PostScript
};
inline PostscriptGrey postscriptgrey;
