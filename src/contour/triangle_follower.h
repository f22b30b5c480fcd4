// Contour lines of scattered points, one level per call: the points are triangulated and
// given first and second derivatives (contour_triangles.h), the surface on each triangle is
// the quintic of triangle_quintic.h, and the level is followed through every triangle from
// one crossing of its edges to another by predictor-corrector steps. Lines go through the
// data-drawing pen and the contour coordinate store; labels through label_contour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Sizes of the work arrays for nd points.
inline constexpr std::int64_t contour_iwk_per_point = 31;
inline constexpr std::int64_t contour_wk_per_point = 5;

// Contours level c of the nd points (xd, yd, zd), the labels showing pc. iwk (31 nd) and wk
// (5 nd) hold the triangulation, closest points and derivatives between the levels of one
// plot; mode 1 reuses the triangulation, 2 also the closest points, 3 everything, any other
// value prepares all anew. 1 when the coordinate store cannot grow (reported), else 0, also
// after an interrupt or a reported failure of the preparation (then nothing is drawn).
[[nodiscard]] int tricp(const double* xd, const double* yd, const double* zd, int nd, double c, double pc,
                        std::span<double> wk, std::span<std::int32_t> iwk, int mode);

// Contours level cn over the nt triangles of ipt with the derivatives pdd.
[[nodiscard]] int trp00(const double* xd, const double* yd, const double* zd, double cn, double pc,
                        const std::int32_t* ipt, const double* pdd, std::int32_t nt);

// What every level of a plot shares on one triangle: the mean of its vertex values and the
// least and greatest values its edge quintics take at the ends of their monotone pieces. A
// level outside that range crosses none of its edges, so the later levels pass the triangle
// by. Kept by tricp from the first level of a plot for the next ones, per triangle number.
struct TriangleLevelRange {
    double zs = 0.0, lo = 0.0, hi = 0.0;
    bool known = false;
};
struct ContourTriangleRanges {
    std::vector<TriangleLevelRange> triangles;
};
constinit inline ContourTriangleRanges contour_triangle_ranges;
// Forgets the ranges: tricp does when it prepares anew, and the CONTOUR command before each
// plot (a continued plot keeps the derivatives but may bring other values).
void forget_triangle_ranges();
