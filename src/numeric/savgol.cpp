// Savitzky-Golay filter: the window's moment matrix is solved by its own Crout LU
// decomposition with implicit pivoting (the one place here that reports a singular matrix
// itself). Called through savgol.h by the evaluator's SAVGOL block.
#include "numeric/savgol.h"

#include "interp/messages.h"

#include <algorithm>
#include <cmath>

namespace {

// Degree m has m + 1 unknown coefficients, so 6 gives 7 by 7 matrices and vectors of 7 on the
// stack. savgol turns away a larger m before anything is indexed.
constexpr int max_degree = 6;
constexpr int dim = max_degree + 1;

using Matrix = double[dim][dim];  // [row][column], 0-based

// Leaves both factors in a: the upper one on and above the diagonal, the lower one below it with
// its unit diagonal implied. indx[j] is the row exchanged with row j at step j, which lubksb_svg
// must replay in the same order.
int ludcmp_svg(Matrix& a, int n, int* indx, double& d) {
    double vv[dim] = {};
    d = 1.0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
        if (big == 0.0) {
            error_message("SAVGOL function", "error occured in LUDCMP_SVG: singular matrix");
            return 1;
        }
        vv[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double dum = vv[i] * std::fabs(sum);
            // Candidates are compared relative to the largest entry of their original row, so a
            // row of large numbers gains no advantage. On a tie the later row wins.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 0; k < n; ++k) std::swap(a[imax][k], a[j][k]);
            d = -d;
            // A one-way copy is enough: row j is settled now, and later columns look at the scales
            // of rows below j.
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = 1.0e-20;
        if (j != n - 1) {
            const double dum = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i) a[i][j] *= dum;
        }
    }
    return 0;
}

// Overwrites b with the solution. The forward pass undoes the row exchanges as it goes and skips
// the leading zeros of b, which pays off for the unit vector savgol passes.
void lubksb_svg(const Matrix& a, int n, const int* indx, double* b) {
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int ip = indx[i];
        double sum = b[ip];
        b[ip] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// k^p in 4-byte real arithmetic by repeated squaring, as the moments are formed.
float power_single(float k, int p) {
    float result = 1.0f;
    float base = k;
    // For p = 5 (binary 101) the result takes k, skips k^2, then takes k^4. For p = 0 the loop is
    // not entered and 1 is returned.
    while (p > 0) {
        if (p & 1) result *= base;
        base *= base;
        p >>= 1;
    }
    return result;
}

// Coefficient for the offset k in the wrap-around order.
double coefficient(const double* c, int np, int k) { return c[((np - k) % np + np) % np]; }

}  // namespace

int savgol(double* c, int np, int nl, int nr, int ld, int m) {
    if (np < nl + nr + 1 || nl < 0 || nr < 0 || m < ld || m > max_degree || nl + nr < m) return 1;
    Matrix a = {};
    for (int ipj = 0; ipj <= 2 * m; ++ipj) {
        double sum = ipj == 0 ? 1.0 : 0.0;
        for (int k = 1; k <= nr; ++k) sum += power_single(static_cast<float>(k), ipj);
        for (int k = 1; k <= nl; ++k) sum += power_single(static_cast<float>(-k), ipj);
        // An entry depends on row plus column alone, so one sum fills a whole antidiagonal. With m
        // = 2 and ipj = 2, imj runs -2, 0, 2 and fills [0][2], [1][1] and [2][0].
        const int mm = std::min(ipj, 2 * m - ipj);
        for (int imj = -mm; imj <= mm; imj += 2) a[(ipj + imj) / 2][(ipj - imj) / 2] = sum;
    }
    int indx[dim] = {};
    double d = 0.0;
    if (ludcmp_svg(a, m + 1, indx, d) != 0) return 1;
    double b[dim] = {};
    // The unit vector picks column ld of the inverse matrix. Its entries are the coefficients of a
    // polynomial in k whose value at k is the filter weight of that offset.
    b[ld] = 1.0;
    lubksb_svg(a, m + 1, indx, b);
    for (int k = 0; k < np; ++k) c[k] = 0.0;
    for (int k = -nl; k <= nr; ++k) {
        double sum = b[0];
        double fac = 1.0;
        for (int mm = 1; mm <= m; ++mm) {
            fac *= k;
            sum += b[mm] * fac;
        }
        c[((np - k) % np + np) % np] = sum;
    }
    return 0;
}

// yin and yout must not overlap, because later windows read points whose smoothed values are
// already written. c is refilled for each end point and once for the interior.
int savgolx(const double* yin, double* yout, int npts, int m, double* c, int np) {
    if (np < 1 || npts < np) return 1;
    // An even np has its extra point on the left: np = 4 gives 2 left and 1 right.
    const int half = np / 2;
    // Left end: the first np points, the point i (1-based) at offset i - 1 from the start.
    for (int i = 1; i <= half; ++i) {
        if (savgol(c, np, i - 1, np - i, 0, m) != 0) return 2;
        double sum = 0.0;
        for (int j = 1; j <= np; ++j) sum += coefficient(c, np, j - i) * yin[j - 1];
        yout[i - 1] = sum;
    }
    const int nl = half;
    const int nr = np - half - 1;
    if (savgol(c, np, nl, nr, 0, m) != 0) return 2;
    for (int i = half + 1; i <= npts - (np - 1) / 2; ++i) {
        double sum = 0.0;
        for (int k = -nl; k <= nr; ++k) sum += coefficient(c, np, k) * yin[i + k - 1];
        yout[i - 1] = sum;
    }
    // The window stays on the last np points while the target moves through it. With npts = 10 and
    // np = 5, point 9 has 3 points to its left and 1 to its right, point 10 has 4 and 0.
    for (int i = npts - (np - 1) / 2 + 1; i <= npts; ++i) {
        const int right = npts - i;
        if (savgol(c, np, np - 1 - right, right, 0, m) != 0) return 2;
        double sum = 0.0;
        for (int j = 1; j <= np; ++j) sum += coefficient(c, np, j + npts - np - i) * yin[j + npts - np - 1];
        yout[i - 1] = sum;
    }
    return 0;
}
