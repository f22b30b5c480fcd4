// The grid contour tracer: draws every line of one level of a matrix given on a rectangular
// (or polar) grid, open lines from the boundary and closed ones inside, cell by cell with
// the value at the cell centre deciding ambiguous cells, breaks the lines for number labels,
// appends the drawn points to the coordinate store and widens the level's extent record.
// Called by CONTOUR once per level.
#pragma once

#include <cstdint>
#include <vector>

// Extent of the points drawn for one level; the caller sets it empty before each level.
struct Tour1b {
    float xmin = 1e27f;
    float xmax = -1e27f;
    float ymin = 1e27f;
    float ymax = -1e27f;
};
constinit inline Tour1b tour1b;

inline void clear_tour_extent() { tour1b = Tour1b{}; }

// The label writer: vexel_number, or a test's spy.
using ContourNumberWriter = void (*)(float x, float y, float height, float value, float angle, int ndec);
struct ContourLabelWriter {
    ContourNumberWriter write = nullptr;  // nullptr: vexel_number
};
constinit inline ContourLabelWriter contour_label_writer;

// The boxes (plot units) of the labels written so far in the plot, and the extents of the
// closed lines drawn whole without a label: a gap for a new label starts only where its
// number cannot overlap one of them. CONTOUR empties both for every fresh plot.
struct ContourLabelBox {
    float x0, y0, x1, y1;
};
struct ContourLabels {
    std::vector<ContourLabelBox> boxes;
    std::vector<ContourLabelBox> rings;
};
constinit inline ContourLabels contour_labels;

// One grid: nx columns at x(1..nx), ny rows at y(1..ny); z by columns with idimx rows. With
// polar, x holds radii and y angles in degrees. holes: z has non-finite values somewhere;
// a cell with a non-finite corner is then a hole in which lines end.
struct ContourGrid {
    const double* x = nullptr;
    int nx = 0;
    const double* y = nullptr;
    int ny = 0;
    const double* z = nullptr;
    std::int64_t idimx = 0;
    bool polar = false;
    bool holes = false;
};

// Traces one level, its lines labelled with label (as a whole number when it has one to six
// integer digits, else the level's three leading digits). Reads CNTSEP and LABSIZ from the
// settings block and the window and axis attributes. 0, also after an interrupt; 1 when the
// bit array of visited edges or a point of the coordinate store cannot be had (reported).
[[nodiscard]] int cntour(const ContourGrid& grid, double level, double label);
