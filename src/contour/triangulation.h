// Delaunay triangulation of scattered points, held as adjacency lists (iadj, iend; layout in
// scattered_layout.h). Built incrementally: an initial triangle or fan, then one node at a
// time, located, connected, and made locally Delaunay by arc swaps. Called by GRID, DENSITY
// and VOLUME after the points are sorted by x; the interpolation and the volume read the
// lists. Coincident nodes are not allowed: the callers reject them first.
#pragma once

#include <span>

// Builds the triangulation of n nodes; iadj holds 6n-9 entries, iend n. Returns 0, 1 when
// n < 3, 2 when all nodes are collinear. With ctrlc set it returns 0 early: callers test it.
int trmesh(int n, std::span<const double> x, std::span<const double> y, std::span<int> iadj,
           std::span<int> iend);

// Adds node kk to the triangulation of nodes 1..kk-1; 1 when all nodes are collinear.
int adnode(int kk, std::span<const double> x, std::span<const double> y, std::span<int> iadj,
           std::span<int> iend);

// Where a point lies: inside triangle (i1, i2, i3) counterclockwise; outside or on a boundary
// arc: i3 = 0 and i1, i2 the ends of the visible boundary run (first-neighbour links lead from
// i2 to i1); all nodes collinear: all three 0.
struct Located {
    int i1 = 0, i2 = 0, i3 = 0;
};
Located trfind(int nst, double px, double py, std::span<const double> x, std::span<const double> y,
               std::span<const int> iadj, std::span<const int> iend);

void intadd(int kk, int i1, int i2, int i3, std::span<int> iadj, std::span<int> iend);
void bdyadd(int kk, int i1, int i2, std::span<int> iadj, std::span<int> iend);
bool swptst(int in1, int in2, int io1, int io2, std::span<const double> x, std::span<const double> y);
void swap(int nin1, int nin2, int nout1, int nout2, std::span<int> iadj, std::span<int> iend);
void shiftd(int nfrst, int nlast, int kk, std::span<int> iarr);
// Position of nabor in node nvertx's list; nabor must be there.
int index(int nvertx, int nabor, std::span<const int> iadj, std::span<const int> iend);
