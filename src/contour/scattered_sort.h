// Sorting scattered points into increasing x before they are triangulated: an index sort
// (quicksort with insertion for short stretches) and an in-place permutation that carries
// y and z along. Called first by GRID, DENSITY and VOLUME on scattered data. Arrays are
// 1-based as in scattered_layout.h; the routines return at once when ctrlc is set.
#pragma once

#include <span>

// ind becomes the permutation listing x in increasing order; x is not moved.
void qsort_acm(int n, std::span<const double> x, std::span<int> ind);

// New a(k) = old a(ip(k)); ip is unchanged on return (unless interrupted).
void permut(int n, std::span<int> ip, std::span<double> a);

// Sorts a; iflag >= 2 also carries b, >= 3 also c; iflag <= 0 only fills ind.
// ind(k) is the position, before sorting, of the k-th smallest value.
void reordr(int n, int iflag, std::span<double> a, std::span<double> b, std::span<double> c,
            std::span<int> ind);
