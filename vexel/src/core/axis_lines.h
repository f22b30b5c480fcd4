// The two axis-line routines and the number placement they share: axline draws a linear
// axis or box side, axlog a logarithmic one, each with its tics, numbers and the grid
// positions of chosen tics; labxy places a number clear of its tic. Called by gaxis only,
// which reads the attribute table and passes the values (scaled for box sides).
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Where an axis routine records the page positions of the tics chosen for grid lines.
struct AxisGrid {
    std::span<float> x;  // grid x, grid y
    std::span<float> y;
    int count = 0;       // out
    int capacity = 0;    // never more than the spans hold
};

// Tic marks and number placement common to both routines (lengths in plot units, angles in
// degrees relative to the axis unless said otherwise).
struct AxisMarks {
    float tic_long = 0, tic_short = 0, tic_angle = 0;
    int tic_type = 0;            // 2: the tics cross the axis
    float ticlab = 0, ticlab_angle = 0;  // anchor vector from a tic point to its number
    float number_angle = 0;      // relative to the axis for number type 2 or -2, else to the page
    float height = 0;            // number height; 0 or less: no numbers
    int number_type = 2;
    int grid = 0;                // grid selection
};

struct AxlineArgs {
    float x0 = 0, y0 = 0;
    float slen = 0;              // length over which vmin..vmax is laid out
    float theta = 0;             // axis angle
    float vlo = 0, vhi = 0;      // the values that get tics (either order)
    int nlinc = 1, nsinc = 1;    // long intervals, short intervals per long one
    AxisMarks marks;
    int npos = 0, ndec = -1;     // number width and decimals
    float modulus = 0, offset = 0, leading_zero = 0;
    int requested_long = 0;      // negative: the first and last tic get no number
    float vmin = 0, vmax = 0;    // values at the first and last tic of the grid
    float lo = 0, hi = 0;        // the axis line is hi - lo long
    float dx = 0, dy = 0;        // the tic grid starts at (x0 - dx cos, y0 - dy sin)
};

struct AxlogArgs {
    float base = 10;             // negative: decimal labels
    float x0 = 0, y0 = 0, slen = 0, theta = 0;
    float emin = 0, emax = 0;    // the range as exponents of the base
    int nlinc = 0;               // labelled decades, 0 for all
    int nsinc = 0;               // intermediate tics
    AxisMarks marks;
};

// The tics a linear axis draws for the counts asked, its tic grid slen plot units long at
// angle theta (degrees): at most one tic per device pixel of the axis as far as the page can
// show it (a huge count takes the largest 1, 2 or 5 times a power of ten that fits); and on an
// axis of more long intervals than a page can number, numbers only at every label_step-th
// long tic, a round step that leaves about ten numbered intervals. Ordinary counts come back
// as asked (below 1 counted as 1) with every long tic numbered. axline draws by it, and the
// number format of the axis and the slices of SLICES follow it.
struct LinearTics {
    std::int64_t nl = 1;          // long intervals
    std::int64_t ns = 1;          // short intervals per long one
    std::int64_t label_step = 1;  // long intervals from one number to the next
};
[[nodiscard]] LinearTics linear_tics(float slen, float theta, int nlinc, int nsinc);

// The smallest of 1, 2, 5, 10, 20, ... not below n (1 for n below 1).
[[nodiscard]] std::int64_t round_step_at_least(std::int64_t n);

// Both return 1 when the interrupt flag stopped the drawing (text state then left as it
// was), else 0. ipow is in/out (chosen here for a negative number type); width_out is the
// most characters of any number drawn.
[[nodiscard]] int axline(const AxlineArgs& args, int& ipow, int& width_out, AxisGrid& grid);
[[nodiscard]] int axlog(const AxlogArgs& args, int& width_out, AxisGrid& grid);

// Frame offset (xlab, ylab) from a tic point to the start of a number's base line.
void labxy(float xa, float ya, float gamma, float cosg, float sing, float h, float length,
           float ylim, float& xlab, float& ylab);

// ---- shared by the two routines -------------------------------------------------------

// The axis frame: a along the axis, b to its left, turned onto the page.
struct AxisFrame {
    float x0, y0, cost, sint;
    float page_x(float a, float b) const { return x0 + a * cost - b * sint; }
    float page_y(float a, float b) const { return y0 + a * sint + b * cost; }
};

// Everything a number needs besides its text and tic point, worked out once per call.
struct NumberPlacer {
    float cost = 1, sint = 0;     // axis direction
    float gamma = 0, cosg = 1, sing = 0;
    float xa = 0, ya = 0;         // anchor vector in the frame
    float ylim = 0;
    float height = 0;
    float theta = 0;
};

NumberPlacer make_number_placer(float theta, float cost, float sint, const AxisMarks& marks);
// Draws text (already trimmed) against the tic point (px, py), moved onto the page whole
// where it would run off it; nothing for a tic point beyond the page.
void place_number(const NumberPlacer& placer, float px, float py, const std::string& text);
