// The arithmetic of DIGITIZE, apart from any window: the affine map from image pixels to
// graph coordinates through three reference points, and the axis box and ranges those
// points give the graph. Called by the image digitizing window and by DIGITIZE.
#pragma once

#include <array>
#include <cstdint>

// Three reference points: pixel column and row (row counted down from the top edge) and
// the graph coordinates typed for each.
struct ReferencePoints {
    std::array<double, 3> px{}, py{}, gx{}, gy{};
};

// graph x = a + b * column + c * row, graph y = d + e * column + f * row.
struct PixelMap {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    [[nodiscard]] double x(double column, double row) const { return a + b * column + c * row; }
    [[nodiscard]] double y(double column, double row) const { return d + e * column + f * row; }
};

// Solves the map exactly through the three points (Cramer's rule). 0 when the three pixel
// positions lie on one line (the map is then left as it was), 1 otherwise.
[[nodiscard]] int coordinate_transform(const ReferencePoints& refs, PixelMap& map);

// The axis box in percent of the window and the axis ranges set from the reference points
// on an image of width by height pixels.
struct ReferenceFrame {
    float xlaxis = 0, xuaxis = 0, ylaxis = 0, yuaxis = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The leftmost and rightmost point give the x side of the box and the x range, the lowest
// and highest the y side; on a tie the lower-numbered point is taken.
[[nodiscard]] ReferenceFrame reference_frame(const ReferencePoints& refs, std::int32_t width, std::int32_t height);
