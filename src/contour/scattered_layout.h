// The packed layouts shared by the scattered-data kernels: the sort, the triangulation, the
// gradient estimates, the interpolation and the volume. Every array belongs to the caller and
// is addressed from 1, as the routines' descriptions number it; these helpers turn a 1-based
// position into an element and assert in debug builds that it lies inside the array.
//
//   iadj  the neighbour lists of nodes 1..N one after the other, counterclockwise; a boundary
//         node's list ends in a 0.  Node k's list is iadj(iend(k-1)+1 .. iend(k)), iend(0) = 0.
//   iend  N list ends.
//   zxzy  2 x N: zxzy(1,k) = dz/dx and zxzy(2,k) = dz/dy of node k, next to each other.
#pragma once

#include <cassert>
#include <cstddef>
#include <span>

template <class T>
[[nodiscard]] inline T& at1(std::span<T> a, int i) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= a.size());
    return a[static_cast<std::size_t>(i - 1)];
}

// Position in iadj of the first entry of node k's list.
[[nodiscard]] inline int list_start(std::span<const int> iend, int k) {
    return k == 1 ? 1 : at1(iend, k - 1) + 1;
}

[[nodiscard]] inline double& zx_of(std::span<double> zxzy, int k) { return at1(zxzy, 2 * k - 1); }
[[nodiscard]] inline double& zy_of(std::span<double> zxzy, int k) { return at1(zxzy, 2 * k); }
[[nodiscard]] inline double zx_of(std::span<const double> zxzy, int k) { return at1(zxzy, 2 * k - 1); }
[[nodiscard]] inline double zy_of(std::span<const double> zxzy, int k) { return at1(zxzy, 2 * k); }
