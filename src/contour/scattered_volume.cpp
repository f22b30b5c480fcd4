// Volume under the piecewise linear surface of scattered data over its triangulation (the
// convex hull of the points), each triangle counted once at its lowest-numbered vertex;
// parts below z = 0 count negative. Called by VOLUME (see scattered_surface.h).
#include "contour/scattered_layout.h"
#include "contour/scattered_surface.h"

double trvol(double x1, double x2, double x3, double y1, double y2, double y3, double z1, double z2, double z3) {
    const double t1 = x2 * y3 - x3 * y2;
    const double t2 = x3 * y1 - x1 * y3;
    const double t3 = x1 * y2 - x2 * y1;
    double area2 = t1 + t2 + t3;
    if (area2 < 0.0) area2 = 0.0;
    return area2 * (z1 + z2 + z3) / 6.0;
}

double volume(int n, std::span<const double> x, std::span<const double> y, std::span<const double> z,
              std::span<const int> iadj, std::span<const int> iend) {
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (int n1 = 1; n1 <= n - 2; ++n1) {
        const int first = list_start(iend, n1);
        const int last = at1(iend, n1);
        for (int p = first; p <= last; ++p) {
            const int n2 = at1(iadj, p);
            const int n3 = p == last ? at1(iadj, first) : at1(iadj, p + 1);
            if (n2 <= n1 || n3 <= n1) continue;
            sum += trvol(at1(x, n1), at1(x, n2), at1(x, n3), at1(y, n1), at1(y, n2), at1(y, n3), at1(z, n1),
                         at1(z, n2), at1(z, n3));
        }
    }
    return sum;
}
