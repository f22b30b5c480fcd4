// The records of the surface and lego drawing and its hidden-line engine: the view rotation
// and raster limits, the rotation in force, the colouring range, SURFACE's pedestal and
// colour switch, the virtual page mapped onto the window, the pending pen point, the end
// points of the profiles for the frame, and the engine's own state between profiles. They
// keep their values from one drawing to the next.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

// The view rotation and the raster: page point (X, Y) = (a11 x + a13 z, a21 x + a22 h + a23 z)
// plus the offsets; pipi raster units per drawing unit; the coordinate modes of the profile
// in hand (1 start-and-step, 2 array); nypi the nominal top row of the raster (the horizons
// are not held below it, so tall boxes hide what is behind them); limitx the columns.
struct Pl3d {
    double a11 = 0.0, a13 = 0.0, a21 = 0.0, a23 = 0.0, a22 = 0.0;
    double pipi = 400.0;
    std::int32_t indx = 0, indy = 0, indz = 0;
    std::int32_t nypi = 4360;
    std::int32_t limitx = 0;
};
constinit inline Pl3d pl3d;

// The rotation in force, by its angles in degrees (no angle takes the start value).
struct Pl3db {
    double sphi = -1.0e38;
    double stheta = -1.0e38;
};
constinit inline Pl3db pl3db;

// Colouring by height: the range of the drawn heights, the height of the profile point being
// drawn, the first-call flag of the pen routine and the flag of a flat (one-colour) drawing.
struct Pl3dc {
    double armin = 0.0, armax = 0.0;
    double ydatanew = 0.0;
    bool first = false;
    bool flat = false;
};
constinit inline Pl3dc pl3dc;

// Set by SURFACE: the pedestal height (drawing units) and colouring by height.
struct Hst2dCommon {
    double pdstl = 0.0;
    bool hcolour = false;
};
constinit inline Hst2dCommon hst2d_common;

// The virtual page and its mapping onto the current window (read again when first is set).
struct HplotFirst {
    double xlen = 15.748031732574699 * 1023.0 / 780.0;
    double ylen = 15.748031732574699;
    bool first = true;
    float xlwind = 0.0f, ylwind = 0.0f;  // window corner, plot units
    float sx = 1.0f, sy = 1.0f;          // plot units per page unit
};
constinit inline HplotFirst hplot_first;

// The pending raster point of the pen routine and its pen (2 draw, 3 move).
struct Jxplt {
    std::int32_t jxold = 0, jyold = 0, ipnold = 3;
};
constinit inline Jxplt jxplt;

// Projected profile end points (page units), slots 1..16 as pairs: V1 3..4 V2, 5..6 V3,
// 7..8 V4 at their drawn height, slots 9..16 the same points at height zero.
struct SurfaceVertex {
    std::array<double, 16> v{};
    double& slot(int s) { return v[static_cast<std::size_t>(s - 1)]; }
};
constinit inline SurfaceVertex surface_vertex;

// A horizon value that no raster row takes: rows are saturated above it.
inline constexpr std::int32_t horizon_unset = INT_MIN;

// The hidden-line engine between profiles: the value a new horizon starts with, the last
// profile code and its record flag, the traversal direction and index.
struct Plot3dState {
    std::int32_t horizon_start = horizon_unset;
    std::int32_t last_code = -1;
    bool record = false;
    std::int32_t direction = -1;
    std::int32_t index = 0;
};
constinit inline Plot3dState plot3d_state;

// Colouring of the pen routine: level floors, level step, the pending run's start point and
// its start and end heights.
struct PenColourState {
    std::array<double, 6> alev{};
    double step = 0.0;
    double h1 = 0.0, h2 = 0.0;
    std::int32_t run_x = 0, run_y = 0;
};
constinit inline PenColourState pen_colour_state;
