// GRID: points given as three vectors x, y, z made into a matrix of heights (rows for y,
// columns for x), by the smooth interpolation of scattered data on an n x n grid, by taking x
// and y as column and row numbers (INDICES), or by straightening a complete rectangular scan
// (PATTERN); optionally with the column and row coordinates as vectors. Called by the
// dispatcher's front end; the interpolation is scattered_gridding.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/operand_fields.h"
#include "contour/scattered_gridding.h"
#include "platform/interrupt.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

using numeric::reduce::Target;

constexpr std::string_view routine = "GRID";
constexpr std::string_view no_matrix = "NO MATRIX HAS BEEN MADE";

struct Switches {
    bool polar = false;
    bool interp = true;
    bool indices = false;
    bool check = false;
    bool size = false;
    bool xyout = false;
    bool bounds = false;
};

// Everything one GRID command works with. x, y and z are the command's own copies in
// temporary space; npts counts the points in use.
struct Grid {
    Switches sw;
    std::string echo = "GRID";
    int fld = 2;  // the next field to read (1-based)
    double size = 0.0;
    std::span<double> x, y, z;
    int npts = 0;
    std::vector<int> origin;  // input position of each point after CHECKDUP removed some
    Target m, xout, yout;
    std::string xtext, ytext;  // the x and y operands as typed
};

// The result: nrow x ncol by columns, and the column and row coordinates.
struct Result {
    int nrow = 0;
    int ncol = 0;
    std::int32_t matrix = 0;
    std::int32_t xv = 0;
    std::int32_t yv = 0;
};

class GridExit {
public:
    GridExit() = default;
    GridExit(const GridExit&) = delete;
    GridExit& operator=(const GridExit&) = delete;
    ~GridExit() { delete_temp_space(); }
};

bool stopped() { return ctrlc.ctrlc_called != 0; }

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// A refusal of the store (already reported) ends the command without a matrix.
int no_matrix_made() {
    rite(no_matrix);
    return 1;
}

int read_vector(Grid& g, std::string_view what, std::span<double>& v) {
    if (g.fld > max_fields) return fail(std::string(what) + " not entered");
    ParseInputLine& p = parseinputline;
    const std::size_t i = open_operand_field(g.fld);
    std::int32_t address = 0;
    int n = 0;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, what, address, n) != 0) return 1;
    v = {r8_ptr(address), static_cast<std::size_t>(std::max(n, 0))};
    g.echo += " " + store_cmd::field(g.fld++);
    return 0;
}

int read_scalar(Grid& g, std::string_view what, double& value) {
    if (g.fld > max_fields) return fail(std::string(what) + " not entered");
    ParseInputLine& p = parseinputline;
    const std::size_t i = open_operand_field(g.fld);
    value = p.reals[i];
    bool given = false;
    if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], routine, what, given, false, 0.0) != 0) return 1;
    g.echo += " " + store_cmd::field(g.fld++);
    return 0;
}

int read_target(Grid& g, std::string_view missing, Target& t) {
    if (store_cmd::field_type(g.fld) != field_text) return fail(missing);
    if (numeric::reduce::parse_target(routine, g.fld, t) != 0) return 1;
    g.echo += " " + store_cmd::field(g.fld++);
    return 0;
}

int read_xyout_targets(Grid& g) {
    if (!g.sw.xyout) return 0;
    if (read_target(g, "expecting xout vector", g.xout) != 0) return 1;
    return read_target(g, "expecting yout vector", g.yout);
}

void warn_extra_fields(const Grid& g) {
    if (parseinputline.nfld >= g.fld) warning_message(routine, "extra parameters ignored");
}

constexpr std::array<numeric::SwitchKeyword<Switches>, 15> grid_switches{{
    {"POLAR", &Switches::polar, true},
    {"NOPOLAR", &Switches::polar, false},
    {"INTERPOLATE", &Switches::interp, true},
    {"NOINTERPOLATE", &Switches::interp, false},
    {"PATTERN", &Switches::interp, false},
    {"INDICES", &Switches::indices, true},
    {"NOINDICES", &Switches::indices, false},
    {"SIZE", &Switches::size, true},
    {"NOSIZE", &Switches::size, false},
    {"XYOUT", &Switches::xyout, true},
    {"NOXYOUT", &Switches::xyout, false},
    {"BOUNDS", &Switches::bounds, true},
    {"NOBOUNDS", &Switches::bounds, false},
    {"CHECKDUP", &Switches::check, true},
    {"NOCHECKDUP", &Switches::check, false},
}};
const QualifierRegistration grid_switches_registered{"GRID", grid_switches};

void read_qualifiers(Grid& g) {
    Switches& s = g.sw;
    numeric::read_switch_qualifiers(routine, grid_switches, s, g.echo);
}

int read_size(Grid& g) {
    if (!g.sw.size) return 0;
    if (g.sw.indices) return fail("SIZE incompatible with INDICES");
    if (!g.sw.interp) return fail("SIZE incompatible with PATTERN");
    if (read_scalar(g, "matrix output size", g.size) != 0) return 1;
    if (std::isnan(g.size)) return fail("output matrix size is not a number");
    if (g.size < 0.0) return fail("output matrix size < 0");
    if (g.size < 1.0) return fail("output matrix size = 0");
    return 0;
}

bool interpolating(const Grid& g) { return !g.sw.indices && g.sw.interp; }

// x, y, z, the point count and the output matrix name.
int read_points(Grid& g) {
    if (read_vector(g, "x vector", g.x) != 0 || read_vector(g, "y vector", g.y) != 0 ||
        read_vector(g, "z vector", g.z) != 0)
        return 1;
    const std::string xtext = store_cmd::field(g.fld - 3);
    const std::string ytext = store_cmd::field(g.fld - 2);
    const std::string ztext = store_cmd::field(g.fld - 1);
    std::size_t n = g.x.size();
    if (g.y.size() != n) {
        warning_message(routine, "x and y vectors have different lengths, using minimum");
        n = std::min(n, g.y.size());
    }
    if (g.z.size() != n) {
        warning_message(routine, "x and z vectors have different lengths, using minimum");
        n = std::min(n, g.z.size());
    }
    g.x = g.x.first(n);
    g.y = g.y.first(n);
    g.z = g.z.first(n);
    g.npts = static_cast<int>(n);
    if (interpolating(g) && g.npts < 4) return fail("grid interpolation requires at least 4 points");
    if (read_target(g, "expecting output matrix", g.m) != 0) return 1;
    // Every mode places points by x and y; only the interpolation computes with z, the other
    // modes carry a NaN in z into the matrix as data.
    if (check_finite(routine, xtext, g.x) != 0 || check_finite(routine, ytext, g.y) != 0) return 1;
    if (interpolating(g) && check_finite(routine, ztext, g.z) != 0) return 1;
    g.xtext = xtext;
    g.ytext = ytext;
    return 0;
}

// Frees the CHECKDUP marks on every way out.
class Marks {
public:
    explicit Marks(int n) : n_(n) {
        if (chsize(address_, 0, std::max(n, 1), 1) != 0) return;
        made_ = true;
        std::fill(l1_ptr(address_), l1_ptr(address_) + std::max(n, 1), char{0});
    }
    ~Marks() {
        if (made_) (void)chsize(address_, std::max(n_, 1), 0, 1);
    }
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;
    [[nodiscard]] bool made() const { return made_; }
    char& operator[](int i) { return l1_ptr(address_)[i]; }

private:
    int n_;
    std::int32_t address_ = 0;
    bool made_ = false;
};

enum class Outcome { done, failed, interrupted };

// Warns about every pair of points at one place and keeps the first of each, in order.
Outcome remove_duplicates(Grid& g) {
    Marks marked(g.npts);
    if (!marked.made()) return Outcome::failed;
    int pairs = 0;
    for (int i = 0; i + 1 < g.npts; ++i) {
        const auto si = static_cast<std::size_t>(i);
        for (int j = i + 1; j < g.npts; ++j) {
            if (stopped()) return Outcome::interrupted;
            const auto sj = static_cast<std::size_t>(j);
            if (g.x[si] != g.x[sj] || g.y[si] != g.y[sj]) continue;
            warning_message(routine, duplicate_points_text({i + 1, j + 1}));
            marked[j] = 1;
            ++pairs;
        }
    }
    if (pairs == 0) return Outcome::done;
    rite(std::string(15, ' ') + integer_to_char(pairs) + " duplicate points found");
    // One pass keeps the unmarked points in order: removing by input position one at a time
    // would shift the later positions under the marks.
    std::size_t kept = 0;
    for (int i = 0; i < g.npts; ++i) {
        if (stopped()) return Outcome::interrupted;
        if (marked[i] != 0) continue;
        const auto si = static_cast<std::size_t>(i);
        g.x[kept] = g.x[si];
        g.y[kept] = g.y[si];
        g.z[kept] = g.z[si];
        g.origin.push_back(i + 1);
        ++kept;
    }
    g.npts = static_cast<int>(kept);
    g.x = g.x.first(kept);
    g.y = g.y.first(kept);
    g.z = g.z.first(kept);
    return Outcome::done;
}

// rows x columns in 64 bits, saturated far above what the pool gives.
std::int64_t cell_count(std::int64_t rows, std::int64_t cols) {
    constexpr std::int64_t cap = std::int64_t{1} << 60;
    if (rows <= 0 || cols <= 0) return 0;
    return rows > cap / cols ? cap : rows * cols;
}

// A whole number from a finite value, saturated at 2^60 (a size no pool gives).
std::int64_t truncated_count(double v) {
    constexpr double cap = 1152921504606846976.0;  // 2^60
    return v >= cap ? std::int64_t{1} << 60 : static_cast<std::int64_t>(v);
}

// A temporary array of rows x cols 8-byte reals; on success both counts fit 32 bits.
bool take_matrix(std::int64_t rows, std::int64_t cols, Result& r) {
    if (get_temp_space(r.matrix, std::max<std::int64_t>(cell_count(rows, cols), 1), 8) != 0) return false;
    r.nrow = static_cast<int>(rows);
    r.ncol = static_cast<int>(cols);
    return true;
}

bool take_vector(int n, std::int32_t& address) { return get_temp_space(address, std::max(n, 1), 8) == 0; }

void fill_counting(std::int32_t address, int n) {
    double* v = r8_ptr(address);
    for (int i = 0; i < n; ++i) v[i] = i + 1;
}

int store(const Grid& g, const Result& r) {
    using numeric::reduce::store_matrix;
    using numeric::reduce::store_vector;
    if (g.sw.xyout && (store_vector(routine, g.xout, r.xv, r.ncol, 0, g.echo) != 0 ||
                       store_vector(routine, g.yout, r.yv, r.nrow, 0, g.echo) != 0))
        return 1;
    if (store_matrix(routine, g.m, r.matrix, r.nrow, r.ncol, g.echo) != 0) return 1;
    store_cmd::set_echo_line(g.echo);
    write_stack_line(g.echo);
    return 0;
}

int indices_mode(Grid& g) {
    if (g.npts < 1) return fail("indices must be at least 1");
    const auto cell = [](double v) { return truncated_count(v); };
    std::int64_t ncol = cell(g.x[0]);
    std::int64_t nrow = cell(g.y[0]);
    for (int i = 0; i < g.npts; ++i) {
        const auto si = static_cast<std::size_t>(i);
        // A value below 1 names no cell.
        if (!(g.x[si] >= 1.0 && g.y[si] >= 1.0)) return fail("indices must be at least 1");
        ncol = std::max(ncol, cell(g.x[si]));
        nrow = std::max(nrow, cell(g.y[si]));
    }
    if (read_xyout_targets(g) != 0) return 1;
    warn_extra_fields(g);
    Result r;
    if (!take_matrix(nrow, ncol, r)) return no_matrix_made();
    double* m = r8_ptr(r.matrix);
    std::fill(m, m + cell_count(nrow, ncol), 0.0);
    for (int i = 0; i < g.npts; ++i) {
        const auto si = static_cast<std::size_t>(i);
        m[(cell(g.y[si]) - 1) + nrow * (cell(g.x[si]) - 1)] = g.z[si];
    }
    if (g.sw.xyout) {
        if (!take_vector(r.ncol, r.xv) || !take_vector(r.nrow, r.yv)) return no_matrix_made();
        fill_counting(r.xv, r.ncol);
        fill_counting(r.yv, r.nrow);
    }
    return store(g, r);
}

// Leading points whose value equals the first one's, compared only inside the array.
int leading_run(std::span<const double> v, int npts) {
    int run = 1;
    while (run < npts && v[static_cast<std::size_t>(run)] == v[0]) ++run;
    return run;
}

// A scan in which `fast` varies fastest: `lines` lines of `along` points each. Each line is
// turned to increasing `fast` order (z with it), the first line's coordinates too; the
// coordinates of the lines are the slow value at each line's first point.
void straighten(std::span<const double> fast, std::span<const double> slow, std::span<double> z, int lines,
                int along, double* fast_out, double* slow_out) {
    const auto a = static_cast<std::size_t>(along);
    for (int l = 0; l < lines; ++l) {
        const std::size_t start = static_cast<std::size_t>(l) * a;
        slow_out[l] = slow[start];
        const bool reversed = along > 1 && fast[start] > fast[start + 1];
        if (reversed) std::reverse(z.begin() + static_cast<std::ptrdiff_t>(start),
                                   z.begin() + static_cast<std::ptrdiff_t>(start + a));
        if (l == 0) {
            std::copy(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(a), fast_out);
            if (reversed) std::reverse(fast_out, fast_out + along);
        }
    }
}

int pattern_mode(Grid& g) {
    if (g.npts < 1) return fail("non-interpolated matrix is not possible with this data");
    const bool x_fastest = leading_run(g.x, g.npts) == 1;
    const int along = x_fastest ? leading_run(g.y, g.npts) : leading_run(g.x, g.npts);
    const int lines = g.npts / along;
    if (lines * along != g.npts) return fail("non-interpolated matrix is not possible with this data");
    if (read_xyout_targets(g) != 0) return 1;
    warn_extra_fields(g);
    Result r;
    r.nrow = x_fastest ? lines : along;
    r.ncol = x_fastest ? along : lines;
    if (!take_vector(r.ncol, r.xv) || !take_vector(r.nrow, r.yv) || !take_matrix(r.nrow, r.ncol, r))
        return no_matrix_made();
    double* xv = r8_ptr(r.xv);
    double* yv = r8_ptr(r.yv);
    double* m = r8_ptr(r.matrix);
    if (x_fastest) {
        straighten(g.x, g.y, g.z, lines, along, xv, yv);
        for (int i = 0; i < r.nrow; ++i)
            for (int j = 0; j < r.ncol; ++j)
                m[i + std::int64_t{r.nrow} * j] = g.z[static_cast<std::size_t>(i) * static_cast<std::size_t>(along) +
                                                      static_cast<std::size_t>(j)];
    } else {
        straighten(g.y, g.x, g.z, lines, along, yv, xv);
        std::copy(g.z.begin(), g.z.end(), m);
    }
    return store(g, r);
}

// The grid lines from lo to hi: equal steps, the last line exactly at hi.
void grid_lines(double lo, double hi, int n, double* v) {
    const double step = n > 1 ? (hi - lo) / (n - 1) : 0.0;
    for (int i = 0; i + 1 < n; ++i) v[i] = lo + i * step;
    v[n - 1] = hi;
}

struct Bounds {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
};

int read_bounds(Grid& g, Bounds& b) {
    if (!g.sw.bounds) {
        const auto [xlo, xhi] = std::minmax_element(g.x.begin(), g.x.end());
        const auto [ylo, yhi] = std::minmax_element(g.y.begin(), g.y.end());
        b = {*xlo, *xhi, *ylo, *yhi};
        return 0;
    }
    const std::array<std::pair<std::string_view, double*>, 4> fields{
        {{"xmin", &b.xmin}, {"xmax", &b.xmax}, {"ymin", &b.ymin}, {"ymax", &b.ymax}}};
    for (const auto& [what, value] : fields) {
        if (read_scalar(g, what, *value) != 0) return 1;
        if (!std::isfinite(*value)) return fail(std::string(what) + " is not a finite number");
    }
    return 0;
}

int interpolation_mode(Grid& g) {
    // After the polar conversion, which can make a coordinate small.
    if (check_coordinate_size(routine, g.xtext, g.x) != 0 || check_coordinate_size(routine, g.ytext, g.y) != 0)
        return 1;
    const std::int64_t n64 =
        g.sw.size ? truncated_count(g.size) : static_cast<std::int64_t>(5.0 * std::sqrt(static_cast<double>(g.npts)));
    if (stopped()) return 0;
    Result r;
    if (!take_matrix(n64, n64, r)) return no_matrix_made();
    const int n = r.nrow;
    if (read_xyout_targets(g) != 0) return 1;
    Bounds b;
    if (read_bounds(g, b) != 0) return 1;
    if (!take_vector(n, r.xv) || !take_vector(n, r.yv)) return no_matrix_made();
    grid_lines(b.xmin, b.xmax, n, r8_ptr(r.xv));
    grid_lines(b.ymin, b.ymax, n, r8_ptr(r.yv));
    const auto nn = static_cast<std::size_t>(n);
    const Gridding outcome =
        interpolate_onto_grid(routine, g.x, g.y, g.z, g.origin, {r8_ptr(r.xv), nn}, {r8_ptr(r.yv), nn},
                              {r8_ptr(r.matrix), nn * nn});
    switch (outcome) {
        case Gridding::made: break;
        case Gridding::interrupted: return 0;
        case Gridding::trapped: return 1;
        case Gridding::failed:
        case Gridding::no_space: return no_matrix_made();
    }
    if (store(g, r) != 0) return 1;
    if (miscellaneous.nunit == 1 || miscellaneous.echo) {
        rite("GRID completed successfully");
        rite("matrix " + g.m.name + " has " + integer_to_char(n) + " rows and " + integer_to_char(n) + " columns");
    }
    return 0;
}

}  // namespace

int grid() {
    const GridExit exit_guard;
    Grid g;
    read_qualifiers(g);
    if (read_size(g) != 0) return 1;
    if (read_points(g) != 0) return 1;
    if (g.sw.check) {
        const Outcome o = remove_duplicates(g);
        if (o == Outcome::interrupted) return 0;
        if (o == Outcome::failed) return 1;
    }
    if (g.sw.polar) polar_to_cartesian(g.x, g.y);
    if (g.sw.indices) return indices_mode(g);
    if (g.sw.interp) return interpolation_mode(g);
    return pattern_mode(g);
}
