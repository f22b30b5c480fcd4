// PICK's matrix and counts modes: the argument handling and the four cross-hair loops.
#include "draw/pick_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "devices/colour_level.h"
#include "devices/crosshair.h"
#include "devices/text_mode.h"
#include "draw/pick_support.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/data_reduction.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace pick {

namespace {

constexpr std::string_view matrix_routine = "PICK\\MATRIX";
constexpr std::string_view counts_routine = "PICK\\COUNTS";

// Lets a caller report an error and return the failure status in one statement.
int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// A field beyond the end of the line counts as not text, so callers get their "not entered"
// message without a separate length check.
bool is_text(int field) {
    return field < parseinputline.nfld && parseinputline.itype[static_cast<std::size_t>(field)] == 2;
}

// after is the index of the last field used. nfld includes the command, so with after = 4 a line
// of 5 fields is full and a sixth brings the warning.
void extra_fields(int after) {
    if (parseinputline.nfld > after + 1) warning_message(routine, "extra parameters will be ignored");
}

// A matrix with the positions of its columns (x) and rows (y).
struct Grid {
    std::int32_t at = 0;
    int nr = 0, nc = 0;
    std::vector<double> x, y;
    // j is the row and i the column, both from 1, with the data stored column by column and its
    // first element at at + 1. With nr = 3, cell(2, 4) reads at + 9 + 2. The 64-bit arithmetic
    // keeps the product from overflowing an int.
    double cell(int j, int i) const { return r8d(std::int64_t{at} + std::int64_t{i - 1} * nr + j); }
};

// The caller gets its own copy, which no longer depends on the pool. A length of zero or less
// gives an empty vector and the pool is not touched.
std::vector<double> copy_vector(std::int32_t at, int n) {
    return n > 0 ? std::vector<double>(r8_ptr(at), r8_ptr(at) + n) : std::vector<double>{};
}

// Default positions when none are typed: n = 3 gives 1, 2, 3.
std::vector<double> one_to(int n) {
    std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = k + 1;
    return v;
}

// The input of the extremes and matrix counts modes from field 1: a matrix, or xin, yin
// and the matrix. next is the first output field.
int read_matrix_input(Grid& m, int& next, std::string& echo) {
    ParseInputLine& p = parseinputline;
    const std::string text = dispcmd::typed_field(1);
    int ndim = 0, d1 = 0, d2 = 0, d3 = 0;
    double r8 = 0;
    std::int32_t at = 0;
    if (get_variable(text, ndim, r8, at, d1, d2, d3) != 0) return 1;
    // Scalars and tensors are turned away first, so past the matrix case below only a vector, ndim
    // 1, is left.
    if (ndim == 0) return fail(text + " is a scalar");
    if (ndim == 3) return fail(text + " is a tensor");
    echo += ' ' + text;
    // A lone matrix is placed by its own indices: columns at x = 1..nc and rows at y = 1..nr.
    if (ndim == 2) {
        m.at = at;
        m.nr = d1;
        m.nc = d2;
        m.x = one_to(m.nc);
        m.y = one_to(m.nr);
        next = 2;
        return 0;
    }
    // Field 1 was a vector, so it is xin, and yin and the matrix must follow in fields 2 and 3.
    m.x = copy_vector(at, d1);
    std::int32_t yat = 0;
    int ny = 0;
    if (get_vector(p.strings[2], p.lenst[2], p.itype[2], routine, "dependant variable", yat, ny) != 0) return 1;
    echo += ' ' + dispcmd::typed_field(2);
    m.y = copy_vector(yat, ny);
    if (get_matrix(p.strings[3], p.lenst[3], p.itype[3], routine, "matrix", m.at, m.nr, m.nc) != 0) return 1;
    echo += ' ' + dispcmd::typed_field(3);
    // The loops over the cells index x by column and y by row up to the matrix size, so a length
    // mismatch would read past the end of a vector.
    if (static_cast<int>(m.x.size()) != m.nc)
        return fail("length of independent variable different than the number of columns in the matrix");
    if (static_cast<int>(m.y.size()) != m.nr)
        return fail("length of dependent variable different than the number of rows in the matrix");
    next = 4;
    return 0;
}

float start_x(const Geometry& g) { return g.xlaxis + (g.xuaxis - g.xlaxis) * 0.5f; }
float start_y(const Geometry& g) { return g.ylaxis + (g.yuaxis - g.ylaxis) * 0.5f; }

// ---------------------------------------------------------------- grid

int pick_matrix(std::vector<double>& mx, std::vector<double>& my, int nr, int nc, const Geometry& g) {
    // Fills mx and my row by row on the screen, and returns the number of points picked so that
    // grid_mode can tell a full grid from one cut short.
    Markers markers;
    int nump = 0;
    float x0 = start_x(g), y0 = start_y(g);
    loop_menu();
    bool quit = false;
    for (int r = 1; r <= nr && !quit; ++r) {
        say_formatted("(' Choose ',I3,' points for row number ',I3)", {nc, r});
        say(r == 1 ? "Pick points starting at the bottom and from left to right" : "Pick points from left to right");
        // c moves on only after a position is stored, so a key handled by common_key does not use
        // up a column.
        for (int c = 1; c <= nc;) {
            const Read k = read_cursor(x0, y0);
            if (k.key == 'Q' || k.key == 'E') {
                quit = true;
                break;
            }
            if (common_key(k, g)) continue;
            // Picks arrive along a row but are stored by column, as store expects. With nr = 3,
            // row 2 and column 3 go to index 2 * 3 + 1 = 7.
            const std::size_t at = static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(nr) +
                                   static_cast<std::size_t>(r - 1);
            mx[at] = g.data_x(k.px);
            my[at] = g.data_y(k.py);
            markers.mark(k.px, k.py);
            ++nump;
            ++c;
        }
    }
    markers.erase();
    xvst_alpha();
    return nump;
}

// Checks the sizes and both output names before the cross-hair appears, so a mistyped line fails
// before any point has been picked.
int grid_mode(std::string& echo) {
    double value = 0;
    if (number_field(1, routine, "number of output rows", value, echo) != 0) return 1;
    const int nr = saturated_int(value);
    if (nr < 0) return fail("number of output rows < 0");
    if (nr == 0) return fail("number of output rows = 0");
    // Together with the column limit this keeps the grid to 10000 points at most.
    if (nr > 100) return fail("number of output rows > 100");
    if (number_field(2, routine, "number of output columns", value, echo) != 0) return 1;
    const int nc = saturated_int(value);
    if (nc < 0) return fail("number of output columns < 0");
    if (nc == 0) return fail("number of output columns = 0");
    if (nc > 100) return fail("number of output columns > 100");
    if (!is_text(3)) return fail("output x matrix not entered");
    if (!is_text(4)) return fail("output y matrix not entered");
    Target tx, ty;
    if (parse_target(3, tx, echo) != 0 || parse_target(4, ty, echo) != 0) return 1;
    extra_fields(4);
    const Geometry g = read_geometry();
    if (!g.usable() || !cursor_ready()) return 1;
    const std::size_t size = static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc);
    std::vector<double> mx(size, 0.0), my(size, 0.0);
    const int nump = pick_matrix(mx, my, nr, nc, g);
    // All or nothing: quitting after 5 points of a 2 by 3 grid stores neither matrix. That is only
    // a warning, and the command is still echoed and succeeds.
    if (static_cast<std::size_t>(nump) == size) {
        if (store(tx, mx, nr, nc, echo) != 0 || store(ty, my, nr, nc, echo) != 0) return 1;
    } else {
        warning_message(routine, "no output matrices made");
    }
    dispcmd::record_echo_line(echo);
    return 0;
}

// ---------------------------------------------------------------- extremes

struct Placed {
    // Place in the output matrices, counted from 1; x and y are the position of the extreme cell
    // found, not of the picked centre.
    int row = 0, col = 0;
    double x = 0, y = 0;
};

// The circle of radius r around (xc, yc), graph units, drawn through the data drawing.
void draw_circle(double xc, double yc, double r) {
    std::int32_t xs = 0, ys = 0;
    // The circle is only a visual aid, so without space it is skipped and the pick goes on.
    if (get_temp_space(xs, 100, 8) != 0 || get_temp_space(ys, 100, 8) != 0) return;
    // A hundredth of a full turn in radians: 100 steps make 6.283186, or 2 pi.
    const float d = 0.06283186f;
    for (int k = 1; k <= 100; ++k) {
        // The first and last points keep exactly (1, 0), so the circle closes without a rounding
        // gap.
        float c = 1.0f, s = 0.0f;
        if (k > 1 && k < 100) {
            c = static_cast<float>(std::cos(static_cast<float>(k) * d));
            s = static_cast<float>(std::sin(static_cast<float>(k) * d));
        }
        r8d(std::int64_t{xs} + k) = xc + r * c;
        r8d(std::int64_t{ys} + k) = yc + r * s;
    }
    CurveArrays curve;
    curve.initx = xs;
    curve.inity = ys;
    curve.npt = 100;
    orvanda_vexel(curve, draw_curve_only);
    // Both arrays are given back at once, since a session may draw many circles.
    delete_one_temp_array(xs);
    delete_one_temp_array(ys);
}

// The radius picked around the centre, or false when the centre is dropped.
bool pick_radius(const Geometry& g, float cx, float cy, double xc, double yc, double& radius) {
    say("Choose radius");
    for (;;) {
        // The start position is reset to the centre before each read, so the cross-hair begins
        // there again after a key that common_key handled.
        float x0 = cx, y0 = cy;
        const Read k = read_cursor(x0, y0);
        if (k.key == 'Q' || k.key == 'E') {
            // Quitting here drops this centre only, not the whole session. Its cross is plotted
            // again at data level 1, and the level is then put back to 0 for the marks that
            // follow.
            plot_data_level(1);
            plot_x(cx, cy);
            plot_data_level(0);
            return false;
        }
        if (common_key(k, g)) continue;
        // The distance is taken in graph units, not on the screen: a point 3 away in x and 4 in y
        // gives radius 5. If the axes have different scales, the circle looks like an ellipse.
        radius = std::hypot(xc - g.data_x(k.px), yc - g.data_y(k.py));
        return true;
    }
}

// The extreme cell inside the circle: false when none is inside.
bool extreme_in_circle(const Grid& m, double xc, double yc, double radius, bool maxflg, int& bj, int& bi) {
    bool found = false;
    double best = 0;
    for (int j = 1; j <= m.nr; ++j) {
        for (int i = 1; i <= m.nc; ++i) {
            const double dx = xc - m.x[static_cast<std::size_t>(i - 1)], dy = yc - m.y[static_cast<std::size_t>(j - 1)];
            // Comparing squares avoids a square root for each cell. A cell exactly on the circle
            // counts as inside.
            if (dx * dx + dy * dy > radius * radius) continue;
            const double v = m.cell(j, i);
            // The first cell inside is taken whatever its value. The comparison is strict, so
            // among equal extremes the lowest row wins, then the lowest column.
            if (!found || (maxflg ? v > best : v < best)) {
                found = true;
                best = v;
                bj = j;
                bi = i;
            }
        }
    }
    return found;
}

// Picks centres and radii until Q; placed holds the picks with their grid places, and
// rows/cols the result size (rows 0 when the last row is not complete).
void pick_matrix_minmax(const Grid& m, bool maxflg, const Geometry& g, std::vector<Placed>& placed, int& rows,
                        int& cols) {
    // The guard must exist before the two setnam calls below, so that it holds the user's line
    // type and mask rather than the values set for drawing circles.
    AttributeGuard guard({"LINTYP", "MASK"});
    (void)setnam("LINTYP", 1.0f);
    (void)setnam("MASK", 0.0f);
    loop_menu();
    say("Pick points starting at the bottom and from left to right");
    // Row 0 means nothing is placed yet. The 10 columns are provisional until the end of the first
    // row fixes the real number.
    int row = 0, col = 0, ncols = 10;
    float previous_px = 0;
    float x0 = start_x(g), y0 = start_y(g);
    for (;;) {
        const Read k = read_cursor(x0, y0);
        if (k.key == 'Q' || k.key == 'E') break;
        if (common_key(k, g)) continue;
        plot_x(k.px, k.py);
        const double xc = g.data_x(k.px), yc = g.data_y(k.py);
        double radius = 0;
        // A dropped centre takes no place in the grid; neither does a circle with no cell inside,
        // further down.
        if (!pick_radius(g, k.px, k.py, xc, yc, radius)) continue;
        draw_circle(xc, yc, radius);
        int j = 0, i = 0;
        if (!extreme_in_circle(m, xc, yc, radius, maxflg, j, i)) {
            warning_message(routine, "no matrix cell inside the circle");
            continue;
        }
        if (row == 0) {
            row = 1;
            col = 1;
        } else if (row == 1) {
            // The first row ends when a centre lies left of the one before. With screen x of 2, 5,
            // 8 and then 3, ncols becomes 3 and the fourth pick opens row 2.
            if (k.px < previous_px) {
                ncols = col;
                row = 2;
                col = 1;
            } else if (++col > ncols) {
                // The first row may outgrow the provisional width, so the limit is doubled instead
                // of starting a new row.
                ncols *= 2;
            }
        } else if (++col > ncols) {
            ++row;
            col = 1;
        }
        // Only placed picks reach this line, so a rejected circle cannot affect where the first
        // row ends.
        previous_px = k.px;
        const double v = m.cell(j, i);
        const double xi = m.x[static_cast<std::size_t>(i - 1)], yj = m.y[static_cast<std::size_t>(j - 1)];
        (void)recio::write_list(plot_output_unit.iouts,
                                {maxflg ? " max = " : " min = ", v, " at row ", j, " column ", i});
        (void)recio::write_list(plot_output_unit.iouts, {"                 x = ", xi, " y = ", yj});
        placed.push_back({row, col, xi, yj});
    }
    // A grid is usable only if its last row is full: with ncols = 3, stopping at row 2, column 3
    // gives 2 rows, while stopping at row 2, column 2 gives 0.
    rows = row > 0 && col == ncols ? row : 0;
    cols = ncols;
    xvst_alpha();
}

// Looks for maxima if f.max is set and minima otherwise; matrix_modes has already made sure that
// exactly one of the two was asked for.
int extremes_mode(const ModeFlags& f, std::string& echo) {
    if (!is_text(1)) return fail("syntax: { xin yin } matrix mxout myout");
    Grid m;
    int next = 0;
    if (read_matrix_input(m, next, echo) != 0) return 1;
    // next is 2 after a lone matrix and 4 after xin, yin and matrix, so the output names are found
    // in either form.
    if (!is_text(next)) return fail("output x matrix not entered");
    if (!is_text(next + 1)) return fail("output y matrix not entered");
    Target tx, ty;
    if (parse_target(next, tx, echo) != 0 || parse_target(next + 1, ty, echo) != 0) return 1;
    extra_fields(next + 1);
    const Geometry g = read_geometry();
    if (!g.usable() || !cursor_ready()) return 1;
    std::vector<Placed> placed;
    int rows = 0, cols = 0;
    pick_matrix_minmax(m, f.max, g, placed, rows, cols);
    if (rows < 1 || cols < 1) {
        warning_message(routine, "no output matrices made");
    } else {
        const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        std::vector<double> mx(size, 0.0), my(size, 0.0);
        for (const Placed& p : placed) {
            // Keeps the index below within the two matrices.
            if (p.row > rows || p.col > cols) continue;
            // Column order again: with 2 rows, row 2 and column 3 go to index 2 * 2 + 1 = 5.
            const std::size_t at = static_cast<std::size_t>(p.col - 1) * static_cast<std::size_t>(rows) +
                                   static_cast<std::size_t>(p.row - 1);
            mx[at] = p.x;
            my[at] = p.y;
        }
        if (store(tx, mx, rows, cols, echo) != 0 || store(ty, my, rows, cols, echo) != 0) return 1;
    }
    dispcmd::record_echo_line(echo);
    return 0;
}

// ---------------------------------------------------------------- counts

void show_count(double count) { (void)recio::write_list(plot_output_unit.iouts, {" Number of counts = ", count}); }

// Each pair of picks gives one sum of the y values whose x lies between them, and the result has
// one entry per completed pair.
std::vector<double> pick_counts_vector(const std::vector<double>& x, const std::vector<double>& y,
                                       const Geometry& g) {
    Markers markers;
    std::vector<double> counts;
    float x0 = start_x(g), y0 = start_y(g);
    loop_menu();
    for (bool quit = false; !quit;) {
        say("Choose 2 points starting with the left most point");
        std::array<float, 2> bound{};
        for (int got = 0; got < 2;) {
            const Read k = read_cursor(x0, y0);
            if (k.key == 'Q' || k.key == 'E') {
                quit = true;
                break;
            }
            if (common_key(k, g)) continue;
            // Only the x of a pick matters. got is raised here, so a key handled by common_key
            // does not count as a bound.
            bound[static_cast<std::size_t>(got++)] = static_cast<float>(g.data_x(k.px));
            markers.mark(k.px, k.py);
        }
        // Quitting after the first point of a pair discards that half pair but keeps the sums
        // already made.
        if (quit) break;
        double count = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Both ends are included, and the left bound must come first for any x to match. With
            // x = 1..5, y = 2, 4, 6, 8, 10 and bounds 1.5 and 4.2, the count is 4 + 6 + 8 = 18.
            if (bound[0] <= x[i] && x[i] <= bound[1]) count += y[i];
        }
        counts.push_back(count);
        show_count(count);
    }
    markers.erase();
    xvst_alpha();
    return counts;
}

// Works like pick_counts_vector, but each sum covers the matrix cells inside a four-cornered
// region picked as a bottom pair and a top pair.
std::vector<double> pick_counts_matrix(const Grid& m, const Geometry& g) {
    Markers markers;
    std::vector<double> counts;
    float x0 = start_x(g), y0 = start_y(g);
    loop_menu();
    for (bool quit = false; !quit;) {
        std::array<double, 4> px{}, py{};  // B1, B2, T1, T2
        for (int row = 1; row <= 2 && !quit; ++row) {
            say_formatted("(' Choose 2 points (left,right) for row number ',I3)", {row});
            say(row == 1 ? "First pick the bottom points" : "Now pick the top points");
            for (int got = 0; got < 2;) {
                const Read k = read_cursor(x0, y0);
                if (k.key == 'Q' || k.key == 'E') {
                    quit = true;
                    break;
                }
                if (common_key(k, g)) continue;
                // The bottom row fills entries 0 and 1, the top row 2 and 3.
                const auto at = static_cast<std::size_t>(2 * (row - 1) + got++);
                px[at] = static_cast<float>(g.data_x(k.px));
                py[at] = static_cast<float>(g.data_y(k.py));
                markers.mark(k.px, k.py);
            }
        }
        if (quit) break;
        // The top pair is swapped so that the corners run round the outline: bottom left, bottom
        // right, top right, top left. In the order picked, two sides would cross and the region
        // would become a bow tie.
        const std::array<double, 4> qx = {px[0], px[1], px[3], px[2]}, qy = {py[0], py[1], py[3], py[2]};
        double count = 0;
        for (int i = 1; i <= m.nc; ++i) {
            for (int j = 1; j <= m.nr; ++j) {
                // A cell is added whole or not at all, according to its x and y position; no share
                // is taken of cells cut by the edge.
                if (numeric::inside_polygon(m.x[static_cast<std::size_t>(i - 1)], m.y[static_cast<std::size_t>(j - 1)],
                                   qx.data(), qy.data(), 4))
                    count += m.cell(j, i);
            }
        }
        counts.push_back(count);
        show_count(count);
    }
    markers.erase();
    xvst_alpha();
    return counts;
}

// Shared by both counts modes; the counts vector must be the last parameter, so anything after it
// draws the extra-parameter warning.
int counts_output(int field, Target& t, std::string& echo) {
    if (!is_text(field)) return fail("expecting output counts vector");
    if (parse_target(field, t, echo) != 0) return 1;
    extra_fields(field);
    return 0;
}

// An empty list means the user quit before finishing a region: the output variable is not written,
// but the command is still echoed and succeeds. Column count 0 makes the result a vector.
int store_counts(const Target& t, const std::vector<double>& counts, std::string_view none, std::string& echo) {
    if (counts.empty()) {
        warning_message(routine, none);
    } else if (store(t, counts, saturated_narrow<int>(counts.size()), 0, echo) != 0) {
        return 1;
    }
    dispcmd::record_echo_line(echo);
    return 0;
}

int matrix_counts_mode(std::string& echo) {
    if (!is_text(1)) return fail("syntax: { xin yin } matrix counts");
    Grid m;
    int next = 0;
    if (read_matrix_input(m, next, echo) != 0) return 1;
    Target t;
    if (counts_output(next, t, echo) != 0) return 1;
    const Geometry g = read_geometry();
    if (!g.usable() || !cursor_ready()) return 1;
    return store_counts(t, pick_counts_matrix(m, g), "no output vector made", echo);
}

int vector_counts_mode(std::string& echo) {
    ParseInputLine& p = parseinputline;
    if (!is_text(1)) return fail("syntax: { xin } yin counts");
    std::vector<double> x, y;
    int yfield = 1;
    // The command, xin, yin and counts make four fields; with fewer, field 1 is taken as yin.
    if (p.nfld > 3) {
        std::int32_t at = 0;
        int n = 0;
        if (get_vector(p.strings[1], p.lenst[1], p.itype[1], routine, "xin vector", at, n) != 0) return 1;
        echo += ' ' + dispcmd::typed_field(1);
        x = copy_vector(at, n);
        yfield = 2;
    }
    std::int32_t at = 0;
    int n = 0;
    const auto yf = static_cast<std::size_t>(yfield);
    if (get_vector(p.strings[yf], p.lenst[yf], p.itype[yf], routine, "yin vector", at, n) != 0) return 1;
    echo += ' ' + dispcmd::typed_field(yfield);
    y = copy_vector(at, n);
    // Without xin the values are placed at 1..n, so the bounds are picked in terms of element
    // numbers.
    if (yfield == 1) x = one_to(n);
    // The summing loop runs over x and reads y at the same index, so the lengths must agree.
    if (x.size() != y.size()) return fail("input x vector length must = y vector length");
    Target t;
    if (counts_output(yfield + 1, t, echo) != 0) return 1;
    const Geometry g = read_geometry();
    if (!g.usable() || !cursor_ready()) return 1;
    return store_counts(t, pick_counts_vector(x, y, g), "no output counts vector made", echo);
}

}  // namespace

// The qualifiers that do not apply only bring warnings. VECTOR is tested before MATRIX, which
// relies on my_pick having cleared it when both COUNTS and MATRIX were given.
int counts_modes(const ModeFlags& f, std::string& echo) {
    if (f.npts) warning_message(counts_routine, "NPTS qualifier will be ignored");
    if (f.polygon) warning_message(counts_routine, "POLYGON qualifier will be ignored");
    if (f.max) warning_message(counts_routine, "MAX qualifier will be ignored");
    if (f.min) warning_message(counts_routine, "MIN qualifier will be ignored");
    if (f.vector) return vector_counts_mode(echo);
    if (f.matrix) return matrix_counts_mode(echo);
    // Reached only when VECTOR was negated and MATRIX not given: no points are picked, and the
    // line is just echoed.
    dispcmd::record_echo_line(echo);
    return 0;
}

int matrix_modes(const ModeFlags& f, std::string& echo) {
    if (f.npts) warning_message(matrix_routine, "NPTS qualifier will be ignored");
    if (f.polygon) warning_message(matrix_routine, "POLYGON qualifier will be ignored");
    // extremes_mode looks at max alone, so a request for both has to be refused here or MIN would
    // be silently lost.
    if (f.max && f.min) {
        error_message(matrix_routine, "MAX and MIN qualifiers both used");
        return 1;
    }
    // Either extreme searches an existing matrix; with neither, the picked points themselves
    // become the output matrices.
    if (f.max || f.min) return extremes_mode(f, echo);
    return grid_mode(echo);
}

}  // namespace pick
