// The smooth surface through scattered data on a triangulation (triangulation.h): gradient
// estimates at the nodes, local (least squares on the nearest nodes) and global (a block
// Gauss-Seidel iteration over the whole mesh); the Clough-Tocher value on a triangle, with
// extension outside the mesh; evaluation on a grid; and the volume under the piecewise
// linear surface. Used by GRID, DENSITY and VOLUME. Arrays are 1-based (scattered_layout.h);
// routines that poll ctrlc return at once when it is set, leaving their status untouched.
#pragma once

#include <span>

// ---- local gradient at one node ----
// ier >= 1 the nodes used (node k included), -1 bad arguments, -2 ill-conditioned fit;
// dx, dy written only when ier > 0. iend's signs are flipped and restored during the call.
void gradl(int n, int k, std::span<const double> x, std::span<const double> y, std::span<const double> z,
           std::span<const int> iadj, std::span<int> iend, double& dx, double& dy, int& ier);
// Given the l-1 nodes nearest to npts(1) in npts(1..l-1), the l-th into npts(l); 1 when l < 2.
int getnp(std::span<const double> x, std::span<const double> y, std::span<const int> iadj, std::span<int> iend,
          int l, std::span<int> npts, double& ds);
void setup(double xk, double yk, double zk, double xi, double yi, double zi, double s1, double s2, double r,
           std::span<double, 6> row);
void givens(double& a, double& b, double& c, double& s);
void rotate(int n, double c, double s, std::span<double> x, std::span<double> y);

// ---- global gradients and interpolation ----
// ier 0 converged (nit: sweeps used), 1 not within nit sweeps, 2 n < 3, eps < 0 or nit < 0.
void gradg(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
           std::span<const int> iadj, std::span<const int> iend, double eps, int& nit, std::span<double> zxzy,
           int& ier);
// Clough-Tocher value (and with iflag 1 its partial derivatives); returns 1 for a triangle
// with collinear vertices (w = 0), else 0.
struct TvalResult {
    double w = 0.0, wx = 0.0, wy = 0.0;
    int ier = 0;
};
TvalResult tval(double x, double y, double x1, double x2, double x3, double y1, double y2, double y3, double z1,
                double z2, double z3, double zx1, double zx2, double zx3, double zy1, double zy2, double zy3,
                int iflag);
// Value at one point: ier 0 inside, 1 extrapolated, -1 bad arguments, -2 collinear nodes or
// a degenerate triangle (or a failed local estimate in mode 0).
void intrc1(int n, double px, double py, std::span<const double> x, std::span<const double> y,
            std::span<const double> z, std::span<const int> iadj, std::span<int> iend, int iflag,
            std::span<const double> zxzy, int& ist, double& pz, int& ier);
// The surface at (px(i), py(j)) into zz(j + (i-1)*nrow); ier >= 0 the points extrapolated,
// -1 bad arguments, -2 failure.
void unif(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
          std::span<const int> iadj, std::span<int> iend, int nrow, int nx, int ny, std::span<const double> px,
          std::span<const double> py, int iflag, std::span<double> zxzy, std::span<double> zz, int& ier);

// ---- volume ----
double volume(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
              std::span<const int> iadj, std::span<const int> iend);
double trvol(double x1, double x2, double x3, double y1, double y2, double y3, double z1, double z2, double z3);
