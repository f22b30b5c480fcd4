// The scene of 3DPLOT: the point cloud, its box frame with ticks and six end labels, the
// view (rotations applied in place, perspective projection onto the hardcopy page) and the
// drawing of one picture. The command (three_d_plot.cpp) builds it once; the key loop
// (three_d_keys.cpp) turns, zooms and redraws it.
//
// Work arrays (temporary space of the command, 1-based pool addresses, taken once):
//   px, py, pz    npt  8-byte reals   the points, centred and turned (the current view)
//   fx, fy, fz    nxyz 8-byte reals   the frame points, centred and turned
//   fpen          nxyz 4-byte ints    pen code of each frame point (3 move, 2 draw)
//   lx, ly, lz    6    8-byte reals   the label anchors, centred and turned
// nxyz = 2 * (nl of x + nl of y + nl of z) + 12: three edges and (nl + 1) ticks per axis,
// each a move and a draw.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One axis of the box: data extremes turned into nice limits and the box around them.
struct ThreeDAxis {
    double min = 0.0, max = 0.0;  // the data extremes, then the nice limits
    double inc = 0.0;             // nice tick increment
    int nl = 0;                   // tick intervals between the nice limits
    double mn = 0.0, mx = 0.0;    // the box limits: nice range widened by 10 % at each end
    double c = 0.0;               // centre of the box
};

struct ThreeDScene {
    // Operands (pool addresses of 8-byte reals); c holds npt or npt - 1 colours.
    int npt = 0;
    std::int32_t x = 0, y = 0, z = 0, p = 0, c = 0;
    ThreeDAxis ax, ay, az;

    // The view.
    double de = 100.0;    // eye-to-object distance, data units
    double ds = 15.0;     // zoom distance
    double s = 2.0;       // half-width of the projection window mapped onto the page
    double par = 7.5;     // projection scale ds / s
    double ainc = 5.0;    // angle increment, degrees
    double xangl = 90.0;  // starting turn about the horizontal axis
    double yangl = 30.0;  // starting turn about the vertical axis

    // Drawing settings.
    float colr = 1.0f;  // COLOUR at the start: restored at the end
    float size = 0.0f;  // marker size (CHARSZ at the start)
    float h = 0.0f;     // label height (XNUMSZ at the start)
    std::array<std::string, 6> sout;  // labels: zmax, zmin, ymin, ymax, xmin, xmax
    std::array<float, 6> fl{};        // 1.1 times each label's drawn length at height h

    // Work arrays (see the table above).
    int nxyz = 0;
    std::int32_t px = 0, py = 0, pz = 0;
    std::int32_t fx = 0, fy = 0, fz = 0, fpen = 0;
    std::int32_t lx = 0, ly = 0, lz = 0;
};

// Ranges, nice limits, label texts and offsets, the start view and the work arrays. An axis
// whose nice limits cannot be worked out in finite numbers is reported under "3DPLOT".
// 0, or 1 after a message.
[[nodiscard]] int three_d_build(ThreeDScene& scene);
// Label anchors and frame filled again, the points copied from the operands and centred,
// par recomputed and the starting orientation applied (the view's turns undone).
void three_d_rebuild(ThreeDScene& scene);
// Recomputes the label offsets fl for the current label height.
void three_d_label_offsets(ThreeDScene& scene);
// Turns every point, frame point and anchor about the vertical axis (mixing X and Z) or
// about the horizontal axis (mixing Y and Z) by degrees.
void three_d_turn_vertical(ThreeDScene& scene, double degrees);
void three_d_turn_horizontal(ThreeDScene& scene, double degrees);
// Draws the picture on a new page: points (pen values and colours), frame, labels; flushed
// unless flush is false (inside a full-turn animation).
void three_d_draw(const ThreeDScene& scene, bool flush);
