// Triangulation and partial derivatives of scattered points for the triangle contour
// follower: a max-min angle triangulation built by adding the points in order of their
// distance from the closest pair, the closest points of every point, and first and second
// derivatives estimated from the normals of the triangles each point makes with its closest
// points. Everything lives in the caller's arrays; failures are reported under "CONTOUR".
// Point numbers and list entries are 1-based, as the caller's work arrays keep them.
#pragma once

#include <cstdint>
#include <span>

// Number of closest points kept per point, and the largest number a caller may ask for.
inline constexpr int contour_ncp = 5;
inline constexpr int contour_ncpmx = 25;

// 1 when the quadrilateral with the diagonal i3-i4 between the triangles (i1, i3, i4) and
// (i2, i4, i3) is better cut by the diagonal i1-i2 (its smallest angle grows), else 0.
// x and y are indexed by point number - 1.
[[nodiscard]] int idxchg(const double* x, const double* y, int i1, int i2, int i3, int i4);

// The scratch lists of idtang: border segments (6 * ndp), lines to test (18 * ndp), the
// point order (ndp) and its sort keys (ndp).
struct TangWork {
    std::span<std::int32_t> ipl;
    std::span<std::int32_t> iwl;
    std::span<std::int32_t> iwp;
    std::span<double> wk;
};

// Triangulates ndp points: nt triangles (three counterclockwise point numbers each) in ipt
// (room for 3 * (2 * ndp - 5)), nl border segments in w.ipl. nt = 0 after a reported
// failure; nt and nl untouched after an interrupt.
void idtang(int ndp, const double* xd, const double* yd, std::int32_t& nt, std::span<std::int32_t> ipt,
            std::int32_t& nl, const TangWork& w);

// The ncp closest points of every point into ipc (ncp * ndp entries); ipc[0] = 0 after a
// reported failure.
void idcldp(int ndp, const double* xd, const double* yd, int ncp, std::span<std::int32_t> ipc);

// The search of idcldp alone, for callers that run it beside other work: the table into ipc
// (ncp * ndp entries; 2 <= ndp, 1 <= ncp <= contour_ncpmx, ncp < ndp), no message, on at most
// most_threads threads (0: all). 0 done, 1 when every point lies on one line
// (report_collinear then says so), 2 when interrupted.
[[nodiscard]] int closest_points(int ndp, const double* xd, const double* yd, int ncp, std::span<std::int32_t> ipc,
                                 int most_threads = 0);
// The message of idcldp for points all on one line; ipc[0] = 0 after it.
void report_collinear(int ndp, int ncp, std::span<std::int32_t> ipc);

// zx, zy, zxx, zxy, zyy of every point into pd (5 * ndp), from the closest-point table.
void idpdrv(int ndp, const double* xd, const double* yd, const double* zd, int ncp,
            std::span<const std::int32_t> ipc, std::span<double> pd);

// How often idtang has run since the program started (a continued plot reuses its result).
struct ContourTriangulations {
    std::int64_t count = 0;
};
constinit inline ContourTriangulations contour_triangulations;
