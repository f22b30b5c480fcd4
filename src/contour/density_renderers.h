// The renderers of DENSITY: a matrix on a regular grid drawn as colour bands or random dots
// (pxdens), as dot patterns per band (density_mono), by error diffusion (diffusion) or as
// boxes (box_dens). The DENSITY command chooses one by its style qualifiers and calls it
// once; each reports its own failures under DENSITY.
#pragma once

#include <cstdint>

// The surface a pixel renderer draws, as the command hands it over.
struct DensitySurface {
    const double* a = nullptr;  // n rows (y) by m columns (x), stored by columns
    int m = 0;                  // columns
    int n = 0;                  // rows
    double xmn = 0.0, xmx = 0.0, ymn = 0.0, ymx = 0.0;  // data extents, world units (cartesian)
    double fmini = 0.0, fmaxi = 1.0;                     // fractions of the value range the scale spans
    bool deriv = false;    // the gradient magnitude instead of the values
    bool partial = false;  // value range over the visible part only
    bool polar = false;    // x holds radii, y angles in degrees
    int profile = 0;       // 0 none, 1 column sums above, 2 row sums right, 3 both
    std::int32_t ixcol = 0;  // pool address of the x vector (m values used)
    int nx = 0;              // its length
    std::int32_t iyrow = 0;  // pool address of the y vector (n values used)
    int ny = 0;              // its length
};

// Colour bands (or, with points, random dots coloured by level when colr). Draws the colour
// bar with legend and colr. 0, or 1 after an error message.
[[nodiscard]] int pxdens(const DensitySurface& s, bool legend, bool linear, bool points, bool colr, bool logrthm);

// What the dot-pattern renderer is given and gives back.
struct DitherBands {
    std::int32_t initlv = -1;  // pool address of the given levels, -1: chosen by the renderer
    bool areas = false, volumes = false, lines = true;
    int nlevels = 0;           // bands (in and out)
    std::int32_t nskip = 0;    // pool address of the dot-step table, 2 x nlevels integers (in and out)
    std::int32_t bins1 = 0;    // out: pool address of the area shares (0: none made)
    std::int32_t bins2 = 0;    // out: pool address of the volume shares
    std::int32_t ilev = 0;     // out: pool address of the nlevels + 1 band boundaries
};
[[nodiscard]] int density_mono(const DensitySurface& s, bool legend, bool equally_spaced, bool logrthm,
                               DitherBands& bands);

// Error-diffused black and white dots.
[[nodiscard]] int diffusion(const DensitySurface& s);

// Boxes whose size follows the value: a matrix (data, nrow, ncol) over x and y, or nscat
// scattered points (data the z vector, nrow = nscat, ncol = 0; zs their z values).
struct DensityBoxes {
    std::int32_t data = 0;
    int nrow = 0, ncol = 0;
    std::int32_t ixcol = 0;
    int nx = 0;
    std::int32_t iyrow = 0;
    int ny = 0;
    const double* zs = nullptr;
    int nscat = 0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    double p1 = 0.0, p2 = 1.0, q1 = 0.0, q2 = 1.0, scale = 1.0;
    bool deriv = false, partial = false, polar = false;
    int profile = 0;
};
[[nodiscard]] int box_dens(const DensityBoxes& b);

// The uniform numbers of the random dots, in [0, 1): a generator of their own with a fixed
// seed, continuing from call to call (RAN and SET SEED do not touch it, nor it them).
double density_uniform();

// The level of one random dot: dij the normalised value, r a uniform number, top the highest
// level; a level below 2 draws nothing.
int random_dot_level(double dij, double r, int top);

// The colour-style level (1..levels-1) of a normalised value: the lowest band (and all at
// or below 0) is 1; values beyond 1 wrap round the scale.
int colour_band(double dij, int levels);
