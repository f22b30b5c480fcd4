// BIN2D: the two-dimensional histogram of points over a grid of equal bins with nice default
// ranges (the counts as a matrix, y bins as rows), or (\MATRIX) the sums of a data matrix's
// elements over a grid of quadrilaterals. Called by the dispatcher's front end.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "graph/scale2.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/data_reduction.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/pool.h"

#include <array>
#include <climits>
#include <cmath>
#include <string>

namespace {

using namespace numeric::reduce;

constexpr std::string_view routine = "BIN2D";
constexpr std::string_view matrix_routine = "BIN2D\\MATRIX";

struct Options {
    bool weights = false;
    bool empty = false;
    bool matrix = false;
    bool xdisc = false;
    bool ydisc = false;
};

// The callback in read_bin2d_qualifiers switches on a position in this array, so the order here
// and the case numbers there must change together.
constexpr std::array<std::string_view, 9> bin2d_qualifiers{
    "WEIGHTS", "NOWEIGHTS", "EMPTY", "NOEMPTY", "MATRIX", "NOMATRIX", "XDISCARD", "YDISCARD", "DISCARD"};
const QualifierRegistration bin2d_qualifiers_registered{"BIN2D", bin2d_qualifiers};

// Each NO form stores the inverse of `on`, so a keyword and its NO twin set one field. The last
// position, DISCARD, is taken by the default case and sets both axes at once.
void read_bin2d_qualifiers(Options& o, std::string& echo) {
    numeric::read_qualifiers(routine, bin2d_qualifiers, echo, [&](int k, bool negated) {
        const bool on = !negated;
        switch (k) {
            case 0: o.weights = on; break;
            case 1: o.weights = !on; break;
            case 2: o.empty = on; break;
            case 3: o.empty = !on; break;
            case 4: o.matrix = on; break;
            case 5: o.matrix = !on; break;
            case 6: o.xdisc = on; break;
            case 7: o.ydisc = on; break;
            default: o.xdisc = on; o.ydisc = on; break;
        }
    });
}

// Checks that field k is text, parses it into t and adds it to the echo. An empty or numeric field
// fails with the caller's message in `missing`.
int output_target(int k, std::string_view missing, Target& t, std::string& echo) {
    if (field_kind(k) != field_text) return fail(routine, missing);
    if (parse_target(routine, k, t) != 0) return 1;
    echo += " " + field_string(k);
    return 0;
}

// One axis of the grid: its bin count (a negative request turns discarding on), range and
// width.
struct Axis {
    int nbins = 0;
    double lo = 0.0;
    double hi = 0.0;
    double width = 0.0;
};

// Reads a required bin count from field k. Zero is refused because the count later divides the
// range. The sign carries a second meaning: -10 asks for 10 bins and turns discarding on.
// `discard` is only ever set here, never cleared, so a positive count leaves an XDISCARD or
// YDISCARD qualifier in force.
int read_count(int k, std::string_view what, int& nbins, bool& discard, std::string& echo) {
    double v = 0.0;
    bool given = false;
    if (fetch_scalar(routine, k, what, v, given, false, 0.0, echo) != 0) return 1;
    if (v == 0.0) return fail(routine, std::string(what) + " = 0");
    if (v > 0.0) {
        nbins = rounded_count(v);
    } else {
        // Taking off a half before the conversion rounds a negative request to the nearest whole
        // number.
        nbins = saturated_int(v - 0.5);
        if (nbins < 0) {
            discard = true;
            // INT_MIN has no positive counterpart in an int, so negating it would overflow;
            // INT_MAX stands in for it.
            nbins = nbins == INT_MIN ? INT_MAX : -nbins;
        }
    }
    return 0;
}

// scale2's nice limits around the data (NaN left out) as the defaults.
int default_range(const double* v, int n, int nbins, double& lo, double& hi) {
    double a = 0.0;
    double b = 0.0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(v[i])) continue;
        // `any` makes the first value that is not NaN set both ends, so the starting zeros never
        // count as data. With no such value, a and b both reach scale2 as 0.
        if (!any || v[i] < a) a = v[i];
        if (!any || v[i] > b) b = v[i];
        any = true;
    }
    double dist = 0.0;
    return graph::scale2(a, b, nbins, lo, hi, dist, nullptr, 0);
}

// Reads the minimum from field k and the maximum from field k + 1. The axis must already hold its
// bin count and default range: lo and hi are passed both as the defaults and as the places to
// fill.
int read_range(int k, std::string_view name, Axis& axis, std::string& echo) {
    bool given = false;
    if (fetch_scalar(routine, k, std::string(name) + " bin minimum", axis.lo, given, true, axis.lo, echo) != 0) return 1;
    if (fetch_scalar(routine, k + 1, std::string(name) + " bin maximum", axis.hi, given, true, axis.hi, echo) != 0)
        return 1;
    // Equal limits would give a width of zero, which axis_bin divides by. Otherwise 0 to 10 in 5
    // bins gives a width of 2.
    if (axis.lo == axis.hi) return fail(routine, std::string(name) + " bin minimum = " + std::string(name) + " bin maximum");
    axis.width = (axis.hi - axis.lo) / axis.nbins;
    return 0;
}

// The 0-based bin of v on the axis, clamped as a double first; -1 for a NaN quotient.
int axis_bin(const Axis& a, double v) {
    const double q = (v - a.lo) / a.width;
    if (std::isnan(q)) return -1;
    // With lo 0, width 2 and 5 bins, top is 4: the value 3 gives 1.5 and bin 1, the upper limit 10
    // gives 5 and is held to bin 4, and -3 is held to bin 0. Infinite quotients end in the outer
    // bins in the same way.
    const double top = a.nbins - 1;
    return saturated_int(q < 0.0 ? 0.0 : (q > top ? top : q));
}

// Fills a new pool array with the bin centres; lo 0, width 2 and 5 bins give 1, 3, 5, 7, 9.
int centres(const Axis& a, std::int32_t& addr) {
    if (zeroed_array(routine, a.nbins, addr) != 0) return 1;
    double* b = r8_ptr(addr);
    for (int i = 0; i < a.nbins; ++i) b[i] = a.lo + (i + 0.5) * a.width;
    return 0;
}

int point_form(const Options& opt, std::string& echo) {
    // A copy, because a negative bin count may still turn discarding on for an axis.
    Options o = opt;
    int k = 2;
    const double* w = nullptr;
    const double* x = nullptr;
    const double* y = nullptr;
    int nw = 0;
    int nx = 0;
    int ny = 0;
    // k moves on only when weights are wanted, as && skips the fetch otherwise. The weight vector
    // therefore shifts all later fields by one.
    if (o.weights && fetch_vector_readonly(routine, k++, "weight vector", w, nw, echo) != 0) return 1;
    if (fetch_vector_readonly(routine, k++, "x vector", x, nx, echo) != 0) return 1;
    if (fetch_vector_readonly(routine, k++, "y vector", y, ny, echo) != 0) return 1;
    if (o.weights && nw != nx) return fail(routine, "weight vector length must be equal to data vector length");
    if (nx != ny) return fail(routine, "x vector length must be equal to y vector length");
    Target xt;
    Target yt;
    Target ct;
    if (output_target(k++, "no output x bin vector", xt, echo) != 0) return 1;
    if (output_target(k++, "no output y bin vector", yt, echo) != 0) return 1;
    if (output_target(k++, "no output counts matrix", ct, echo) != 0) return 1;
    Axis ax;
    Axis ay;
    if (read_count(k++, "number of x bins", ax.nbins, o.xdisc, echo) != 0) return 1;
    if (read_count(k++, "number of y bins", ay.nbins, o.ydisc, echo) != 0) return 1;
    // The order matters: default_range needs the data and the bin count, and read_range then
    // replaces the defaults with whatever limits the user gave.
    if (default_range(x, nx, ax.nbins, ax.lo, ax.hi) != 0) return 1;
    if (default_range(y, ny, ay.nbins, ay.lo, ay.hi) != 0) return 1;
    if (read_range(k, "x", ax, echo) != 0) return 1;
    if (read_range(k + 2, "y", ay, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    std::int32_t caddr = 0;
    // The product is formed in 64 bits, since two valid int counts can overflow an int when
    // multiplied.
    if (zeroed_array(routine, std::int64_t{ax.nbins} * ay.nbins, caddr) != 0) return 1;
    double* c = r8_ptr(caddr);
    std::int32_t xbaddr = 0;
    std::int32_t ybaddr = 0;
    if (centres(ax, xbaddr) != 0) return 1;
    // An interrupt ends the command with status 0 before any output is stored.
    if (interrupted()) return 0;
    if (centres(ay, ybaddr) != 0) return 1;
    if (interrupted()) return 0;
    for (int i = 0; i < nx; ++i) {
        if (interrupted()) return 0;
        // Both limits belong to the range. The negated test also drops a NaN, for which each
        // comparison is false. Without discarding, a value outside is counted in the nearest outer
        // bin by axis_bin.
        if (o.xdisc && !(ax.lo <= x[i] && x[i] <= ax.hi)) continue;
        if (o.ydisc && !(ay.lo <= y[i] && y[i] <= ay.hi)) continue;
        const int j = axis_bin(ax, x[i]);
        const int kk = axis_bin(ay, y[i]);
        if (j < 0 || kk < 0) continue;
        // Each x bin owns a run of ay.nbins consecutive cells, which makes the y bins the rows of
        // the stored matrix. With 4 y bins, j = 2 and kk = 1 is cell 9.
        double& cell = c[std::int64_t{j} * ay.nbins + kk];
        const double wi = w != nullptr ? w[i] : 1.0;
        // With EMPTY a cell takes a weight only while it is still zero, so the first nonzero
        // weight stays and later points leave it alone; without weights the cells end as 0 or 1.
        if (!o.empty || cell == 0.0) cell += wi;
    }
    if (store_vector(routine, xt, xbaddr, ax.nbins, 1, echo) != 0) return 1;
    if (store_vector(routine, yt, ybaddr, ay.nbins, 1, echo) != 0) return 1;
    if (store_matrix(routine, ct, caddr, ay.nbins, ax.nbins, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

// Element [a, b] (1-based) of a matrix read as R runs of C stored values.
double run_element(const double* m, int c, int a, int b) { return m[std::int64_t{a - 1} * c + (b - 1)]; }

int matrix_form(std::string& echo) {
    std::int32_t daddr = 0;
    std::int32_t xaddr = 0;
    std::int32_t yaddr = 0;
    int nrxy = 0;
    int ncxy = 0;
    int nrx = 0;
    int ncx = 0;
    int nry = 0;
    int ncy = 0;
    if (fetch_matrix(routine, 2, "data matrix", daddr, nrxy, ncxy, echo) != 0) return 1;
    if (fetch_matrix(routine, 3, "x matrix", xaddr, nrx, ncx, echo) != 0) return 1;
    if (fetch_matrix(routine, 4, "y matrix", yaddr, nry, ncy, echo) != 0) return 1;
    // The two matrices hold the x and y coordinates of the same grid nodes, so one pair of indices
    // must be valid in both.
    if (nrx != nry || ncx != ncy) return fail(routine, "input x and y matrices must be the same size");
    if (field_kind(5) != field_text) return fail(matrix_routine, "no output matrix");
    Target t;
    if (parse_target(routine, 5, t) != 0) return 1;
    echo += " " + field_string(5);
    store_cmd::set_echo_line(echo);
    // Neighbouring nodes enclose the quadrilaterals, so there is one fewer than the nodes in each
    // direction: 4 by 6 nodes give 3 by 5 cells. Fewer than 2 nodes either way leave no cell and
    // fail below.
    const int nrout = nrx - 1;
    const int ncout = ncx - 1;
    std::int32_t oaddr = 0;
    if (nrout < 1 || ncout < 1) return fail(routine, "allocating dynamic array space");
    if (zeroed_array(routine, std::int64_t{nrout} * ncout, oaddr) != 0) return 1;
    const double* d = r8_ptr(daddr);
    const double* xm = r8_ptr(xaddr);
    const double* ym = r8_ptr(yaddr);
    double* out = r8_ptr(oaddr);
    const std::int64_t cells = std::int64_t{nrout} * ncout;
    // Kept from one element to the next, so each search starts at the quadrilateral that took the
    // last hit; neighbouring elements often fall in the same one or close by.
    std::int64_t cell = 0;
    for (int j = 1; j <= nrxy; ++j)
        for (int i = 1; i <= ncxy; ++i) {
            // At most one lap over the cells. An element inside none of them adds nothing, and
            // `cell` is then back where it started.
            for (std::int64_t tried = 0; tried < cells; ++tried) {
                // Turns the running index into 1-based node indices: with ncout = 4, cell 6 is kr
                // 2, kc 3.
                const int kr = static_cast<int>(cell / ncout) + 1;
                const int kc = static_cast<int>(cell % ncout) + 1;
                // The corners go round the outline, not row by row, and `by` must list them in the
                // same order.
                const std::array<double, 4> bx{run_element(xm, ncx, kr, kc), run_element(xm, ncx, kr, kc + 1),
                                               run_element(xm, ncx, kr + 1, kc + 1), run_element(xm, ncx, kr + 1, kc)};
                const std::array<double, 4> by{run_element(ym, ncx, kr, kc), run_element(ym, ncx, kr, kc + 1),
                                               run_element(ym, ncx, kr + 1, kc + 1), run_element(ym, ncx, kr + 1, kc)};
                // The element's own 1-based indices are its coordinates, i as x and j as y. An
                // edge shared by two quadrilaterals counts as inside both; the break gives the
                // element to the first one found, so it is summed once.
                if (numeric::inside_box(i, j, bx.data(), by.data())) {
                    out[cell] += run_element(d, ncxy, j, i);
                    break;
                }
                cell = cell + 1 == cells ? 0 : cell + 1;
            }
        }
    if (store_matrix(matrix_routine, t, oaddr, nrout, ncout, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

}  // namespace

int bin2d() {
    TempSpaceGuard guard;
    Options o;
    std::string echo = "BIN2D";
    read_bin2d_qualifiers(o, echo);
    store_cmd::set_echo_line(echo);
    // matrix_form gets no options, so the weight, EMPTY and discard qualifiers have no effect with
    // MATRIX.
    return o.matrix ? matrix_form(echo) : point_form(o, echo);
}
