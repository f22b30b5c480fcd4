// The path GRID, DENSITY and VOLUME share for scattered points: the checks on the data (finite
// values, no two points at one place), the polar conversion, sorting and triangulating with
// work arrays in temporary space, and the smooth surface evaluated on a grid with the
// messages GRID and DENSITY give under their own names. The kernels themselves are in
// scattered_sort.h, triangulation.h and scattered_surface.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The arithmetic-exception guard around the numerical work, armed when the trap setting is
// on and disarmed on every way out; raised() tells whether arming reported an exception.
class TrapGuard {
public:
    TrapGuard();
    ~TrapGuard();
    TrapGuard(const TrapGuard&) = delete;
    TrapGuard& operator=(const TrapGuard&) = delete;
    [[nodiscard]] bool raised() const { return raised_; }

private:
    bool armed_ = false;
    bool raised_ = false;
};

// "<text> holds a value that is not a finite number" under routine when v holds a NaN or an
// infinity; 1 then, else 0.
[[nodiscard]] int check_finite(std::string_view routine, std::string_view text, std::span<const double> v);

// Coordinates the triangulation takes: 0, or sizes from 1E-100 to 1E100. Beyond them the
// products of the orientation tests overflow or underflow, and a point's location can walk
// round the boundary forever.
inline constexpr double smallest_coordinate = 1e-100;
inline constexpr double largest_coordinate = 1e100;

// "<text> holds a value too large or too small to triangulate" under routine when some value
// of v lies outside that range (NaN included); 1 then, else 0.
[[nodiscard]] int check_coordinate_size(std::string_view routine, std::string_view text, std::span<const double> v);

// x := r cosd(t), y := r sind(t), r the x value and t the y value in degrees.
void polar_to_cartesian(std::span<double> x, std::span<double> y);

// Two points at one place, by their input positions (1-based, i < j).
struct PointPair {
    int i = 0;
    int j = 0;
};

// The first pair of coincident points of a set sorted by x: ind(k) is the input position of
// sorted point k (reordr's permutation), origin (when not empty) maps an input position on to
// the position the user gave. The pair is the one a check of every i < j would meet first.
// {0, 0} when all points are distinct.
[[nodiscard]] PointPair coincident_points(std::span<const double> x, std::span<const double> y,
                                          std::span<const int> ind, std::span<const int> origin);
[[nodiscard]] std::string duplicate_points_text(PointPair p);

// Sorting and triangulating n = x.size() points (x, y, z sorted in place): iend and iadj are
// temporary space of n and max(6n - 9, 1) integers.
enum class MeshStatus {
    made,
    no_space,     // the store has reported the refusal
    coincident,   // pair holds the first two points at one place
    too_few,      // fewer than 3 points
    collinear,    // all points on one line
    interrupted,  // ctrlc: nothing reported
};
struct ScatteredMesh {
    MeshStatus status = MeshStatus::made;
    PointPair pair;
    std::span<int> iadj;
    std::span<int> iend;
};
[[nodiscard]] ScatteredMesh sort_and_triangulate(std::span<double> x, std::span<double> y, std::span<double> z,
                                                 std::span<const int> origin);

// GRID's and DENSITY's interpolation: sort, triangulate, global gradients (eps 0.001, at most
// 128 sweeps) and the surface at (px(i), py(j)) into zz(j + (i-1) * py.size()). Failures are
// reported under routine; made is the only outcome with a full zz.
enum class Gridding {
    made,
    failed,       // reported (duplicates, TRMESH, GRADG or the grid evaluation)
    no_space,     // the store has reported the refusal; the caller adds its own words
    trapped,      // the arithmetic-exception guard fired (reported)
    interrupted,  // ctrlc: nothing reported
};
[[nodiscard]] Gridding interpolate_onto_grid(std::string_view routine, std::span<double> x, std::span<double> y,
                                             std::span<double> z, std::span<const int> origin,
                                             std::span<const double> px, std::span<const double> py,
                                             std::span<double> zz);
