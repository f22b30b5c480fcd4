// Polygons against the page's reach (the page and a page's size around it): whether a polygon
// lies within it, and the polygon clipped to it. The dot fill and the hatching of a figure far
// larger than the page fill the clipped polygon, which holds the part of the page the figure
// covers. Called by hatch and the figure primitives.
#pragma once

#include <vector>

// Whether the first n points all lie within the page's reach (or no page is set up).
bool within_page_reach(const float* x, const float* y, int n);
// The closed polygon of the first n points clipped to the page's reach (all of it while no
// page is set up), as 4-byte points; empty when a point is not finite.
void clip_to_page_reach(const float* x, const float* y, int n, std::vector<float>& xo, std::vector<float>& yo);
