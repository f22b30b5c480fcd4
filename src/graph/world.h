// Plot units (world units) to graph units for one point, with the axis geometry kept
// between calls. Called by the LINE command's cursor read-out and the unit tests; WORLD
// (world_command.cpp) converts the other way.
#pragma once

// True when world_to_vexel must read the axis attributes again on its next call; true at
// start-up, set by LINE whenever it starts reading positions.
struct WorldToVexel {
    bool first = true;
};
constinit inline WorldToVexel worldtovexel;

// The graph-unit point at plot-unit point (xin, yin) through the axis attributes read at the
// last (re)load. Logarithmic limits are widened to whole exponents in its own copies only.
// With parallel axes or a zero axis box it gives the lower axis limits.
void world_to_vexel(float xin, float yin, float& xout, float& yout);
