// The pieces of the black-and-white density renderers that work on plain numbers: the dot
// pattern of a band, the band of a value, the legend band heights, the boundary dots of a
// band map, the pixel value of the frame, the error diffusion of one grid and the box of
// one value. density_mono, diffusion and box_dens draw with them.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "contour/density_frame.h"

// Bands are numbered from 1 in a map of 16-bit signed values; more are refused.
inline constexpr int max_dither_bands = 32766;

// Whether the pattern of row step r and column step c has a dot at row counter i and column
// counter j (both from 1): a positive step asks for a multiple, a negative one for a
// non-multiple of its size, a zero step never dots.
bool dither_dot(int r, int c, int i, int j);

// The band (1..nlevels) of v among the nlevels + 1 increasing boundaries ilev: v in
// (ilev[b-1], ilev[b]] is band b, at or below ilev[0] band 1, above ilev[nlevels] the top.
// 0 for a value that is not finite.
int dither_band(const double* ilev, int nlevels, double v);

// The heights in pixels of the nlevels legend bands in a strip npixv pixels high: equal, or
// each in proportion to its share of ilev[0]..ilev[nlevels] (truncated).
std::vector<int> legend_heights(const double* ilev, int nlevels, int npixv, bool equally_spaced);

// The band boundaries of a map of nrows by ncols bands (row by row, negative: a dotted
// pixel, 0: no value): dot(i, j) for every pixel off the border whose band differs from the
// pixel below it (a column sweep) and then from the pixel to its left (a row sweep).
template <class Dot>
void boundary_dots(const std::int16_t* map, int nrows, int ncols, Dot&& dot) {
    if (nrows < 3 || ncols < 3) return;
    const auto at = [&](int i, int j) { return map + std::int64_t{i - 1} * ncols + (j - 1); };
    const auto band = [](std::int16_t v) { return v < 0 ? -v : v; };
    // Only pixels off the border are marked, so each one's predecessor in a sweep is its
    // neighbour below (columns outer) or on its left (rows outer). The column sweep's marks
    // are found row by row, where the map lies in memory: counted per column first, then
    // put in column order (rows rising within a column) and drawn in that order.
    const auto columns = static_cast<std::size_t>(ncols);
    std::vector<std::int64_t> start(columns + 1, 0);
    for (int i = 2; i < nrows; ++i) {
        const std::int16_t* row = at(i, 1);
        const std::int16_t* below = at(i - 1, 1);
        for (int j = 2; j < ncols; ++j) {
            const int b = band(row[j - 1]);
            start[static_cast<std::size_t>(j)] += b != 0 && b != band(below[j - 1]);
        }
    }
    for (std::size_t j = 1; j <= columns; ++j) start[j] += start[j - 1];
    std::vector<int> rows(static_cast<std::size_t>(start[columns]));
    std::vector<std::int64_t> next(start.begin(), start.end() - 1);
    for (int i = 2; i < nrows; ++i) {
        const std::int16_t* row = at(i, 1);
        const std::int16_t* below = at(i - 1, 1);
        for (int j = 2; j < ncols; ++j) {
            const int b = band(row[j - 1]);
            if (b != 0 && b != band(below[j - 1])) rows[static_cast<std::size_t>(next[static_cast<std::size_t>(j - 1)]++)] = i;
        }
    }
    for (int j = 2; j < ncols; ++j)
        for (std::int64_t k = start[static_cast<std::size_t>(j - 1)]; k < start[static_cast<std::size_t>(j)]; ++k)
            dot(rows[static_cast<std::size_t>(k)], j);
    for (int i = 2; i < nrows; ++i) {
        const std::int16_t* row = at(i, 1);
        for (int j = 2; j < ncols; ++j) {
            const int b = band(row[j - 1]);
            if (b != 0 && b != band(row[j - 2])) dot(i, j);
        }
    }
}

// The value at pixel row i and column j of a grid of nrows by ncols pixels (frame step 13).
// False when the pixel has no value (outside a polar sector, or not finite).
bool density_pixel_value(const DensityFrame& f, int i, int j, int nrows, int ncols, double& v);

// density_pixel_value over one grid, with the column quantities found once for the grid
// and the row quantities once a row (the same values, faster).
class PixelSampler {
public:
    PixelSampler(const DensityFrame& f, int nrows, int ncols);
    void row(int i);                       // pixel row i from now
    // As density_pixel_value(f, i, j, nrows, ncols, v).
    bool value(int j, double& v) const {
        if (!plain_) return density_pixel_value(f_, i_, j, nrows_, ncols_, v);
        const auto k = static_cast<std::size_t>(j - 1);
        const auto jl = static_cast<std::size_t>(jl_[k]);
        v = density_blend_corners(fi_, fj_[k], hi_[jl + 1], lo_[jl + 1], hi_[jl], lo_[jl]);
        return std::isfinite(v);
    }

private:
    const DensityFrame& f_;
    int nrows_, ncols_, i_ = 1;
    bool plain_;  // not polar, and a matrix of at least 2 x 2
    std::vector<int> jl_;
    std::vector<double> fj_;
    int il_ = 1;
    double fi_ = 0.0;
    // The matrix rows il_ + 1 (hi_) and il_ (lo_) across its columns (from 1), side by side:
    // the matrix keeps a row's values a column apart.
    std::vector<double> hi_, lo_;
    int gathered_ = 0;  // the il_ they hold
};

// The three error rows of the diffusion, in the dynamic array space; deleted when the object
// goes, whatever the exit.
class DiffusionRows {
public:
    DiffusionRows() = default;
    DiffusionRows(const DiffusionRows&) = delete;
    DiffusionRows& operator=(const DiffusionRows&) = delete;
    ~DiffusionRows();
    // Rows of ncols + 4 elements, cleared (made afresh). 0, or 1 after "modifying dynamic
    // array space".
    [[nodiscard]] int prepare(int ncols);
    // Deletes the rows. 0, or 1 after "modifying dynamic array space".
    [[nodiscard]] int release();
    double* row(int k) const;  // 0: this row, 1: the next, 2: the one after
    std::int64_t length() const { return length_; }
    std::int32_t address(int k) const { return address_[k]; }
    void advance();

private:
    std::int32_t address_[3] = {0, 0, 0};
    std::int64_t made_[3] = {0, 0, 0};  // each row's length in the pool (0: none)
    std::int64_t length_ = 0;
};

// What a pixel of the diffusion holds.
enum class DiffusionPixel { outside, value, value_without_dot };

// One pixel row of the error diffusion: its values, then its dots.
class DiffusionRow {
public:
    explicit DiffusionRow(int ncols);
    // Row i's values from value(i, j, v) (see diffuse_grid), clamped to 0..1.
    template <class Value>
    void sample(int i, Value&& value) {
        for (std::size_t k = 0; k < values_.size(); ++k) {
            double v = 0.0;
            kinds_[k] = value(i, static_cast<int>(k) + 1, v);
            values_[k] = std::clamp(v, 0.0, 1.0);
        }
    }
    // Diffuses the row sampled last with the error rows (its own first), which then move on
    // by one; the columns of its dots, from 1 and rising, into dotted (room for every
    // column). Their count.
    std::size_t diffuse(DiffusionRows& rows, int* dotted) const;
    // The same with the error rows d1 (its own), d2 and d3 given, left where they are.
    std::size_t diffuse(const double* d1, double* d2, double* d3, int* dotted) const;
    // Two rows in turn, first and then second, diffused side by side with the error rows
    // errors[0..2] of the first and errors[1..3] of the second (ncols + 4 elements each), which
    // then move on by two; the same as diffusing them one after the other. The counts of
    // their dots, put into dotted1 and dotted2.
    static std::pair<std::size_t, std::size_t> diffuse_pair(const DiffusionRow& first, const DiffusionRow& second,
                                                            std::array<double*, 4>& errors, int* dotted1, int* dotted2);

private:
    std::vector<double> values_;
    std::vector<DiffusionPixel> kinds_;
};

// Error diffusion of one grid of nrows by ncols pixels, rows from the first, each left to
// right: value(i, j, v) gives the normalised value (0..1) of a pixel and returns its
// DiffusionPixel; dot(i, j) draws one, a row's dots when the row is done.
// A pixel outside passes no error on; one that may not be dotted counts as 0. False when
// interrupted (checked before each row).
template <class Value, class Dot>
bool diffuse_grid(DiffusionRows& rows, int nrows, int ncols, Value&& value, Dot&& dot) {
    DiffusionRow row(ncols);
    std::vector<int> dotted(static_cast<std::size_t>(std::max(ncols, 0)));
    for (int i = 1; i <= nrows; ++i) {
        if (density_interrupted()) return false;
        row.sample(i, value);
        const std::size_t n = row.diffuse(rows, dotted.data());
        for (std::size_t k = 0; k < n; ++k) dot(i, dotted[k]);
    }
    return true;
}

// The rows of a diffusion sampled and diffused on a thread of their own, a few rows ahead
// of the caller, which takes their dots in turn (diffuse_grid_ahead).
class DiffusionAhead {
public:
    DiffusionAhead(int nrows, int ncols);
    DiffusionAhead(const DiffusionAhead&) = delete;
    DiffusionAhead& operator=(const DiffusionAhead&) = delete;
    ~DiffusionAhead();  // stops the thread and waits for it
    // Starts the thread on rows: sample(i, row) gives row i's values. False when no thread
    // could be started (nothing done then).
    bool start(DiffusionRows& rows, std::function<void(int, DiffusionRow&)> sample);
    // The columns of row i's dots (rows taken in turn from 1), when the thread has them.
    std::pair<const int*, std::size_t> dots(int i);
    // Row i's dots are drawn: its room may take a later row.
    void taken(int i);

private:
    static constexpr int depth = 16;  // rows in hand at most
    void work();
    void diffuse_rows();
    void stop();
    int nrows_;
    std::size_t width_;
    DiffusionRow row_, second_;  // rows are diffused two at a time
    std::vector<double> fourth_;  // the error row of the second beside the three
    std::vector<int> dotted_;                  // depth rows of dot columns
    std::array<std::size_t, depth> counts_{};  // and their counts
    std::atomic<int> made_{0}, taken_{0};      // rows diffused; rows drawn
    std::atomic<bool> quit_{false};
    DiffusionRows* rows_ = nullptr;
    std::function<void(int, DiffusionRow&)> sample_;
    std::exception_ptr error_;  // what stopped the thread, set before made_ tells
    std::thread thread_;
};

// diffuse_grid, with the values and the error passes on another thread a few rows ahead of
// the dots, which are drawn on the calling thread, where the interrupt is checked: the same
// dots in the same order. value must only read what nothing changes meanwhile. Row by row
// on this thread when no other can be had.
template <class Value, class Dot>
bool diffuse_grid_ahead(DiffusionRows& rows, int nrows, int ncols, Value&& value, Dot&& dot) {
    DiffusionAhead ahead(nrows, ncols);
    if (!ahead.start(rows, [&](int i, DiffusionRow& row) { row.sample(i, value); }))
        return diffuse_grid(rows, nrows, ncols, value, dot);
    for (int i = 1; i <= nrows; ++i) {
        if (density_interrupted()) return false;
        const auto [dotted, n] = ahead.dots(i);
        for (std::size_t k = 0; k < n; ++k) dot(i, dotted[k]);
        ahead.taken(i);
    }
    return true;
}

// One box of the box style: where it goes and how its value is scaled and filled.
struct DensBoxStyle {
    double amin = 0.0, da = 1.0;    // fraction = (value - amin) / da
    double fmin = 0.0, fmax = 1.0;  // fractions drawn
    double xside = 0.0, yside = 0.0;
    float xlaxis = 0.0f, xuaxis = 0.0f, ylaxis = 0.0f, yuaxis = 0.0f;  // the box is cut here
    bool fill = false, dith = false, erase = false;
    int ipfilla = 0, idx = 0, idy = 0;
};

// The fill of SET FILL: hatch pattern 1..10, dots (tens the column step, units the row
// step; a zero step draws outlines only), erased when negative, 0 none.
void dens_box_fill(int ipfill, DensBoxStyle& st);

// Draws the box of avalue centred on (xa, ya) (plot units), or nothing when its fraction is
// outside fmin..fmax or not a number.
void draw_dens_box(double xa, double ya, double avalue, const DensBoxStyle& st);
