// Table interpolation for PICK's curve read-outs.
#include "draw/dinter.h"

namespace {

double straight(const double* y, const double* x, int a, int b, double xi) {
    return y[a] + (y[b] - y[a]) / (x[b] - x[a]) * (xi - x[a]);
}

}  // namespace

void dinter(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout) {
    if (nin < 1) return;
    const int np = nin >= 5 ? 5 : 3;
    const int h = np == 5 ? 1 : 0;
    int nlow = 0;
    for (int i = 0; i < nout; ++i) {
        const double xi = xout[i];
        if (nin == 1) {
            yout[i] = yin[0];
            continue;
        }
        if (nin == 2) {
            yout[i] = straight(yin, xin, 0, 1, xi);
            continue;
        }
        // 0-based: points h, h+1 and nin-h-2, nin-h-1.
        const double rlow = (xin[h] + xin[h + 1]) / 2.0;
        const double rupr = (xin[nin - h - 2] + xin[nin - h - 1]) / 2.0;
        if (!(xi < rupr)) {
            nlow = nin - np;
        } else if (xi > rlow) {
            // The window slides at most nin steps and stays inside the table, so a table
            // whose x values do not increase cannot keep it moving.
            for (int step = 0; step < nin; ++step) {
                const int c = nlow + h + 1;  // the centre point, 0-based
                const double rbl = (xin[c - 1] + xin[c]) / 2.0;
                const double rbu = (xin[c] + xin[c + 1]) / 2.0;
                if (xi > rbu && nlow < nin - np) ++nlow;
                else if (xi < rbl && nlow > 0) --nlow;
                else break;
            }
        } else {
            nlow = 0;
        }
        double sum = 0.0;
        for (int j = 0; j < np; ++j) {
            double term = yin[nlow + j];
            for (int l = 0; l < np; ++l) {
                if (l != j) term *= (xi - xin[nlow + l]) / (xin[nlow + j] - xin[nlow + l]);
            }
            sum += term;
        }
        if (xi < xin[0]) sum = straight(yin, xin, 0, 1, xi);
        if (xi > xin[nin - 1]) sum = straight(yin, xin, nin - 2, nin - 1, xi);
        yout[i] = sum;
    }
}
