// The ellipse that describes a cloud of x, y points: centred on the centroid, its first
// axis along the principal axis, its axis ratio that of the root-mean-square spreads across
// and along that axis, and its size chosen so that a given fraction of the points lies
// inside or on it. Used by ELLIPSE\FIT.
#pragma once

#include <span>

// The least-squares straight line through the points. Orthogonal (orthogonal true): the
// line a x + b y + c = 0 with a*a + b*b = 1, a >= 0, through the centroid; otherwise the
// regression line y = a x + b (c untouched; a = 0 when all x are equal).
struct FittedLine {
    double a = 0, b = 0, c = 0;
    double xcm = 0, ycm = 0;  // centroid
};
[[nodiscard]] FittedLine lqline(std::span<const double> x, std::span<const double> y, bool orthogonal);

struct FittedEllipse {
    double xcentr = 0, ycentr = 0;
    double a = 0, b = 0;  // radius along the first axis, across it
    double angle = 0;     // direction of the first axis, degrees in [0, 180)
};
// x and y hold N >= 2 points (same length); 0 < frac <= 1 and N frac >= 0.5. 0 success,
// 1 no usable spread along or across the axis, 2 work arrays not available.
[[nodiscard]] int ellfit(std::span<const double> x, std::span<const double> y, double frac, FittedEllipse& e);
