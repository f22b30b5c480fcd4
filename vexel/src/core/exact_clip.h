// The clipping of a segment to a rectangle taken exactly: which parts of the segment lie
// inside is decided by exact signs of 8-byte products, and the points where it enters and
// leaves are placed to the precision of the rectangle, however far its ends lie. The 4-byte
// clipping of window_clip strays where a segment is far longer than the rectangle; there
// its result is checked against this one, and replaced where it strays. Called by
// window_clip, the world-coordinate polyline and the dash generator.
#pragma once

#include <array>

// What window_clip hands back, in 8-byte reals: ndraw 0 nothing inside; 1 draw to point 0;
// 2 move to point 0 and draw to point 1 (both the same where the segment only touches).
struct ExactClip {
    int ndraw = 0;
    std::array<double, 2> x{}, y{};
};

// The segment (xp, yp)-(x, y) clipped to the rectangle (bounds in either order, borders
// inside), with window_clip's outcomes. A segment with an end that is not finite has no
// direction: nothing is drawn.
ExactClip clip_exactly(double xp, double yp, double x, double y, double xmin, double xmax, double ymin, double ymax);

// Whether the 4-byte clipping of this segment may stray from the exact one: the segment is
// more than 16 times as long as the rectangle is wide and high together. Shorter segments
// are clipped within rounding of the rectangle by it, and never checked.
bool clip_may_stray(double xp, double yp, double x, double y, double xmin, double xmax, double ymin, double ymax);

// Whether a 4-byte clipping result (ndraw, points xd, yd measured from (x0, y0)) agrees with
// the exact one: the same outcome, and each point within a few hundred-thousandths of the
// rectangle's size and place (xmin..ymax as the 4-byte clipping had them) of the exact point.
bool clip_agrees(const ExactClip& exact, int ndraw, const std::array<float, 2>& xd, const std::array<float, 2>& yd,
                 double x0, double y0, double xmin, double xmax, double ymin, double ymax);
