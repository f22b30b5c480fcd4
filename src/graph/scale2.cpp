// Lewart's nice-limits scaling with a fixed number of intervals. Called by BIN2D for its
// default ranges and by the graph autoscaler.
#include "graph/scale2.h"

#include "interp/messages.h"
#include "platform/int_conv.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace graph {

namespace {

constexpr std::array<double, 10> nice_values{1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
constexpr double tolerance = 0.00002;

}  // namespace

int scale2(double xmin, double xmax, int n, double& xmins, double& xmaxs, double& dist, const double* sval, int nval) {
    if (xmin > xmax) {
        error_message("SCALE2 routine", "xmin > xmax");
        return 1;
    }
    if (n < 1) {
        error_message("SCALE2 routine", "n < 1");
        return 1;
    }
    // A caller's table has to rise, since the search takes the first entry not below the scaled
    // step.
    const double* table = nval > 0 ? sval : nice_values.data();
    const int count = nval > 0 ? nval : static_cast<int>(nice_values.size());
    double top = xmax;
    // Equal limits get a span of n times their size (5 with n 4 runs to 25); zero gets n.
    if (xmin == xmax) {
        top = n * std::fabs(xmin) + xmin;
        if (xmin == top) top = xmin + n;
    }
    const double a = (top - xmin) / n;
    int nal = saturated_int(std::log10(a));
    // Truncation rounds negative logarithms up, so fractions need one decade less: 0.03 gives -2
    // and b = 3.
    if (a < 1.0) --nal;
    const double b = a / std::pow(10.0, nal);
    int i = 0;
    while (i < count && table[i] + tolerance < b) ++i;
    if (i == count) {
        i = 0;
        ++nal;
    }
    double lo = 0.0;
    double hi = 0.0;
    int mmin = 0;
    int mmax = 0;
    double d = 0.0;
    for (int guard = 0; guard < 10000; ++guard) {
        d = table[i] * std::pow(10.0, nal);
        const double q1 = xmin / d;
        mmin = saturated_int(q1);
        // Floor for negatives; the next line undoes it on a near-exact multiple, so -2 stays -2.
        if (q1 < 0.0) --mmin;
        if (tolerance >= std::fabs(mmin + 1 - q1)) ++mmin;
        lo = mmin * d;
        const double q2 = top / d;
        mmax = saturated_int(q2);
        if (q2 > 0.0) ++mmax;
        if (tolerance >= std::fabs(mmax - 1 - q2)) --mmax;
        hi = mmax * d;
        // Too many intervals: the next larger step is tried. For 11..29 with n 5, step 4 needs 6,
        // step 5 needs 4.
        if (static_cast<long long>(mmax) - mmin <= n) break;
        if (++i == count) {
            i = 0;
            ++nal;
        }
    }
    // Half the spare intervals go below, an odd one on top: 11..29 ends as 10..35.
    const int nd = static_cast<int>((static_cast<long long>(n) - (static_cast<long long>(mmax) - mmin)) / 2);
    lo -= nd * d;
    if (xmin >= 0.0 && lo < 0.0) lo = 0.0;
    hi = lo + n * d;
    if (top <= 0.0 && hi > 0.0) hi = 0.0;
    // Measured back from hi, so a cap at zero keeps n steps.
    lo = hi - n * d;
    // The tolerance can leave a limit just inside the data.
    if (lo > xmin) lo = xmin;
    if (hi < top) hi = top;
    xmins = lo;
    xmaxs = hi;
    dist = d;
    return 0;
}

}  // namespace graph
