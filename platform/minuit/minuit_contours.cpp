// The minimiser's two contour commands: MNCONTOUR, the points where the profile of two
// parameters rises by UP (the four MINOS extremes first, then each further point across the
// widest gap), printed as a plot and a list and drawn on the graphics device; and CONTOUR,
// the character map of the function over a grid around the minimum. Called by the command
// loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace minuit {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// MNCONTOUR minimises its profiles to half of MINOS's threshold.
constexpr double contour_tolerance = 0.025;

// The pair of CONTOUR and MNCONTOUR (1-based numbers in args[0..1], a fraction dropped, a
// missing one 0): a first 0 takes the two free parameters when there are exactly two.
enum class PairRead { Pair, None, Invalid, Unreadable };

PairRead read_pair(std::span<const std::string> args, int& k1, int& k2) {
    k1 = 0;
    k2 = 0;
    if ((!args.empty() && !to_whole(args[0], k1)) || (args.size() > 1 && !to_whole(args[1], k2)))
        return PairRead::Unreadable;
    if (k1 == 0) {
        std::vector<int> free;
        for (int k = 1; k <= minuit_state.npar; ++k)
            if (variable_number(k)) free.push_back(k);
        if (free.size() != 2) return PairRead::None;
        k1 = free[0];
        k2 = free[1];
    }
    return variable_number(k1) && variable_number(k2) && k1 != k2 ? PairRead::Pair : PairRead::Invalid;
}

// The number argument i (0 when missing); false when it is not a number.
bool optional_number(std::span<const std::string> args, std::size_t i, double& value) {
    value = 0.0;
    return i >= args.size() || (to_number(args[i], value) && std::abs(value) <= 1e9);
}

// ---- CONTOUR: the character map

struct MapRequest {
    int k1 = 0;
    int k2 = 0;
    double devs = 2.0;  // the grid reaches this many errors either side
    int columns = 25;   // cells along each axis
    int rows = 25;
};

// The most rows a grid typed in gets (the classic map sets no bound; this keeps a huge one
// from running for hours).
constexpr int most_rows = 1000;

// CONTOUR k1 k2 [devs [ngrid]]: devs not above 0 means 2. A grid n of 1 or more gives n
// columns (at most 114) and n rows; none, the page's: 25 columns and rows at most, the page
// width less 15 and its length less 7. Each at least 11.
bool read_map(std::span<const std::string> args, MapRequest& r) {
    double devs = 0.0;
    double cells = 0.0;
    if (args.size() > 4 || !optional_number(args, 2, devs) || !optional_number(args, 3, cells)) return false;
    r.devs = devs > 0.0 ? devs : 2.0;
    const MinuitPage& page = minuit_state.page;
    r.columns = cells >= 1.0 ? std::min(static_cast<int>(cells), 114) : std::min(page.width - 15, 25);
    r.rows = cells >= 1.0 ? std::min(static_cast<int>(cells), most_rows) : std::min(page.length - 7, 25);
    r.columns = std::max(r.columns, 11);
    r.rows = std::max(r.rows, 11);
    return true;
}

// The ends of one axis: value - devs errors to value + devs errors, within the limits.
std::pair<double, double> grid_ends(int k, double devs) {
    const MinuitParameter& p = parameter(k);
    double low = p.value - devs * working_error(k);
    double high = p.value + devs * working_error(k);
    if (p.limited) {
        low = std::max(low, p.lower);
        high = std::min(high, p.upper);
    }
    return {low, high};
}

// The grid lines of one axis: the low end and whole steps of a cell's width from it (the
// last can land a rounding beyond the high end: x up to a limit of 0 can end just above it).
Vector grid_line(int k, double devs, int cells) {
    const auto [low, high] = grid_ends(k, devs);
    const double width = (high - low) / cells;
    Vector v;
    for (int j = 0; j <= cells; ++j) v.push_back(low + j * width);
    return v;
}

// The cell between values[i] and values[i + 1] (increasing) that holds x; -1 when none does.
int cell_holding(const Vector& values, double x) {
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i] <= x && x < values[i + 1]) return static_cast<int>(i);
    return -1;
}

// The label of the first level FMIN + UP*I^2 (the lowest raised by a hundredth of UP) that
// the four corners of a cell straddle: 0 to 9, then A to J for levels 10 to 19 (contban);
// blank when none.
char level_digit(const std::array<double, 4>& corners) {
    const MinuitState& st = minuit_state;
    double low = infinity;
    double high = -infinity;
    for (const double f : corners) {
        if (!std::isfinite(f)) continue;
        low = std::min(low, f);
        high = std::max(high, f);
    }
    constexpr std::string_view labels = "0123456789ABCDEFGHIJ";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double level = st.fmin + st.up * (i == 0 ? four_byte(0.01) : static_cast<double>(i * i));
        if ((low < level && level <= high) || (low <= level && level < high)) return labels[i];
    }
    return ' ';
}

// The cell of the parameter's own value: (value - low) cells / (high - low), truncated, as
// the classic map computes it (at the low end of a range a limit cuts, the first: mncbad).
// On an even grid the value lies on the middle line and the rounding decides which cell it
// is (contsx: the seventh of 12; contlm: the sixth).
int centre_cell(int k, double devs, const Vector& values) {
    const auto [low, high] = grid_ends(k, devs);
    const int cells = static_cast<int>(values.size()) - 1;
    const double x = parameter(k).value;
    const double at = (x - low) * cells / (high - low);
    if (!(at >= 0.0 && at < cells)) return cell_holding(values, x);
    return static_cast<int>(at);
}

void contour_map(const MapRequest& r) {
    MinuitState& st = minuit_state;
    ensure_fmin();
    const int k1 = r.k1 - 1;
    const int k2 = r.k2 - 1;
    const Vector xs = grid_line(k1, r.devs, r.columns);
    Vector ys = grid_line(k2, r.devs, r.rows);
    std::reverse(ys.begin(), ys.end());  // rows from the top
    const auto n = static_cast<std::size_t>(r.columns) + 1;
    const auto lines = static_cast<std::size_t>(r.rows) + 1;
    Matrix f(lines * n, 0.0);
    Vector full = current_point();
    for (std::size_t i = 0; i < lines; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            full[static_cast<std::size_t>(k1)] = xs[j];
            full[static_cast<std::size_t>(k2)] = ys[i];
            f[i * n + j] = call_fcn(full);
        }
    // The minimum's row and column show "*", the zero lines ":" and "-", where no level does.
    const int min_column = centre_cell(k1, r.devs, xs);
    // The x axis is marked only where the grid crosses it, a value strictly above 0 right
    // after one strictly below (the last of those is its column): never where the range
    // starts or ends at 0, or where a value lands on it.
    int zero_column = -1;
    for (std::size_t j = 0; j + 1 < xs.size(); ++j)
        if (xs[j] < 0.0 && xs[j + 1] > 0.0) zero_column = static_cast<int>(j);
    const double y_min = parameter(k2).value;
    // The map is printed whatever the printout level, -1 included (only the command's echo
    // follows the level).
    write(" Y-AXIS: PARAMETER" + integer_field(r.k2, 4) + ": " + parameter(k2).name);
    if (zero_column >= 0) write(std::string(static_cast<std::size_t>(13 + zero_column), ' ') + "X=0");
    // Row labels: the rows' lower edges stepped down from the top, each raised by half a
    // row (contlm: 1.837 where the middle is 1.8375).
    const auto [y_low, y_high] = grid_ends(k2, r.devs);
    const double dy = (y_high - y_low) / r.rows;
    double row_top = y_high;
    for (int i = 0; i < r.rows; ++i) {
        const double row_bottom = row_top - dy;
        // The y axis: the row whose edges lie strictly either side of 0 (the repeated
        // subtraction can take a range starting at 0 just below it in its last row).
        const bool zero_row = row_top > 0.0 && row_bottom < 0.0;
        // The minimum's row: its edges either side of the minimum's y (on an even grid the
        // y lies on a row edge, and the rounding of the subtraction decides: contsx).
        const bool min_row = (row_top > y_min || (i == 0 && row_top == y_min)) && row_bottom <= y_min;
        row_top = row_bottom;
        std::string row = " " + real_field(row_bottom + 0.5 * dy, 'G', 12, 4) + " ";
        for (int j = 0; j < r.columns; ++j) {
            const auto ui = static_cast<std::size_t>(i);
            const auto uj = static_cast<std::size_t>(j);
            char c = level_digit({f[ui * n + uj], f[ui * n + uj + 1], f[(ui + 1) * n + uj], f[(ui + 1) * n + uj + 1]});
            // The zero line is drawn over the minimum's column (contlm), the minimum's row
            // over the zero column (contsx).
            if (c == ' ') {
                if (zero_row) c = j == zero_column ? '+' : '-';
                else if (min_row) c = '*';
                else if (j == min_column) c = '*';
                else if (j == zero_column) c = ':';
            }
            row += c;
        }
        write(row);
    }
    std::string marks(static_cast<std::size_t>(14 + r.columns), ' ');
    for (const int j : {0, std::max(min_column, 0), r.columns - 1}) marks[static_cast<std::size_t>(14 + j)] = 'I';
    write(marks);
    // The x scale: the grid's ends and the parameter's value under the marks, on one line
    // when the grid is wide enough for the three (more than 26 cells), else the value on a
    // line of its own.
    const std::string low = real_field(xs.front(), 'G', 12, 4);
    const std::string high = real_field(xs.back(), 'G', 12, 4);
    const std::string value = real_field(parameter(k1).value, 'G', 12, 4);
    const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(std::max(1, n)), ' '); };
    const int half = r.columns / 2;
    if (r.columns > 26) {
        write(std::string(8, ' ') + low + blanks(half - 12) + value + blanks(r.columns - half - 12) + high);
    } else {
        // A narrow grid keeps the three in the columns of 14 cells (contsx, 12 cells).
        const int span = std::max(r.columns, 14);
        write(std::string(8, ' ') + low + blanks(span - 12) + high);
        write(blanks(8 + span / 2) + value);
    }
    write("       X-AXIS: PARAMETER" + integer_field(r.k1, 3) + ": " + parameter(k1).name + "  ONE COLUMN=" +
               real_field((xs.back() - xs.front()) / r.columns, 'G', 12, 4));
    write(" FUNCTION VALUES: F(I)=" + real_field(st.fmin, 'G', 12, 4) + " +" + real_field(st.up, 'G', 12, 4) + " *I**2");
}

// ---- MNCONTOUR

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// The plane of the two parameters: their numbers, the minimum, the spans of the MINOS
// points (the metric of the gaps) and the inverse of their error matrix (for a first guess).
struct Plane {
    int k1 = 0;
    int k2 = 0;
    Point2 centre;
    double span_x = 1.0;
    double span_y = 1.0;
    std::array<double, 4> inverse_covariance{};
    bool model = false;
    Vector base;
    double fmin = 0.0;
    int inner = 0;
    // The point the last profile reached (the others minimised there).
    mutable Vector last_profile;
};

// The profile's rise above the minimum at (u, v): the other free parameters minimised.
double rise_at(const Plane& pl, double u, double v) {
    Vector full = pl.base;
    full[static_cast<std::size_t>(pl.k1)] = u;
    full[static_cast<std::size_t>(pl.k2)] = v;
    const ProfilePoint p = profile_at(full, {pl.k1, pl.k2}, pl.inner, contour_tolerance);
    pl.last_profile = p.x;
    return p.f - minuit_state.fmin;
}

// The limits the further points' minimisations met: for each parameter the places (LOWER,
// UPPER) where one of them left it. Said once each at the end, in the order of the numbers,
// with those of the two parameters where the last search ended (round6 contlm: V3 on its
// upper limit 2.1; R, RB and RC after the X-AXIS line).
struct LimitsMet {
    std::vector<std::vector<LimitPlace>> places;

    // The places of every free parameter at point but k1 and k2 (-1: none left out).
    void note(const Vector& point, int k1, int k2) {
        const int npar = minuit_state.npar;
        places.resize(static_cast<std::size_t>(npar));
        for (int k = 0; k < npar && static_cast<std::size_t>(k) < point.size(); ++k) {
            if (!defined_number(k + 1) || parameter(k).fixed || k == k1 || k == k2) continue;
            const LimitPlace place = limit_place(k, point[static_cast<std::size_t>(k)]);
            auto& seen = places[static_cast<std::size_t>(k)];
            if (place != LimitPlace::Inside && std::find(seen.begin(), seen.end(), place) == seen.end())
                seen.push_back(place);
        }
    }
    void warn() const {
        for (std::size_t k = 0; k < places.size(); ++k)
            for (const LimitPlace place : places[k]) print_warning("MIGRAD  ", limit_message(static_cast<int>(k), place));
    }
};

// How far from (u, v) along (du, dv) both parameters stay within their limits.
double room_along(const Plane& pl, double u, double v, double du, double dv) {
    double room = infinity;
    const std::array<std::pair<int, std::pair<double, double>>, 2> axes{{{pl.k1, {u, du}}, {pl.k2, {v, dv}}}};
    for (const auto& [k, at] : axes) {
        const MinuitParameter& p = parameter(k);
        const auto [x, d] = at;
        if (!p.limited || d == 0.0) continue;
        room = std::min(room, std::max(0.0, d > 0.0 ? (p.upper - x) / d : (p.lower - x) / d));
    }
    return room;
}

// The point where the profile rises by UP on the line through start along d (unit length in
// the spans' metric, pointing out of the contour). From inside the contour the line is
// followed outwards, to a limit at most (where the point then stays); from outside, only a
// tenth of the chord inwards.
std::optional<Point2> cross_line(const Plane& pl, Point2 start, Point2 d, double chord) {
    const MinuitState& st = minuit_state;
    const double rise_at_start = rise_at(pl, start.x, start.y);
    if (!std::isfinite(rise_at_start)) return std::nullopt;
    LineSearch s;
    s.rise = [&](double a) { return rise_at(pl, start.x + a * d.x, start.y + a * d.y); };
    s.aim = st.up;
    s.rise_at_start = rise_at_start;
    auto at = [&](double a) { return Point2{start.x + a * d.x, start.y + a * d.y}; };
    if (rise_at_start < st.up) {
        s.limit = room_along(pl, start.x, start.y, d.x, d.y);
        s.max_step = 1.0;
        s.max_a = 10.0;
        s.first = 0.1 * chord;
        if (pl.model) {
            // The error matrix's ellipse says where the rise reaches UP.
            const double offset_x = start.x - pl.centre.x;
            const double offset_y = start.y - pl.centre.y;
            const auto& v = pl.inverse_covariance;
            const double quadratic = st.up * (v[0] * d.x * d.x + 2.0 * v[1] * d.x * d.y + v[3] * d.y * d.y);
            const double linear = 2.0 * st.up *
                                  (v[0] * d.x * offset_x + v[1] * (d.x * offset_y + d.y * offset_x) + v[3] * d.y * offset_y);
            const double discriminant = linear * linear - 4.0 * quadratic * (rise_at_start - st.up);
            const double guess =
                quadratic > 0.0 && discriminant >= 0.0 ? (-linear + std::sqrt(discriminant)) / (2.0 * quadratic) : 0.0;
            if (guess > 0.0 && std::isfinite(guess)) s.first = guess;
        }
        const Crossing c = find_crossing(s);
        if (c.kind == Crossing::Kind::Found) return at(c.a);
        // The contour lies beyond a limit here: the point stays on the limit.
        if (c.kind == Crossing::Kind::AtLimit) return at(c.a);
        return std::nullopt;
    }
    // Outside: steps of a sixteenth of the reach inwards until the rise falls below UP.
    const double reach = std::min(0.1 * chord, room_along(pl, start.x, start.y, -d.x, -d.y));
    double above = 0.0;
    double excess_above = rise_at_start - st.up;
    for (int i = 1; i <= 16; ++i) {
        const double a = -reach * i / 16.0;
        const double excess = s.rise(a) - st.up;
        if (std::isfinite(excess) && excess < 0.0) {
            const Crossing c = refine_crossing(s, a, excess, above, excess_above);
            if (c.kind == Crossing::Kind::Found) return at(c.a);
            return std::nullopt;
        }
        above = a;
        excess_above = excess;
    }
    return std::nullopt;
}

struct MncontourRequest {
    int k1 = 0;
    int k2 = 0;
    int points = 20;
};

// MNCONTOUR k1 k2 [n]: n not above 0 means 20, above 101 is 101.
bool read_mncontour(std::span<const std::string> args, MncontourRequest& r) {
    double points = 0.0;
    if (args.size() > 3 || (args.size() > 2 && !to_number(args[2], points))) return false;
    r.points = points >= 1.0 ? static_cast<int>(std::min(points, 101.0)) : 20;  // 1E30 is 101 too
    return true;
}

// What MNCONTOUR leaves in the status block: SUCCESSFUL, INCOMPLETE, FAILED or USER ERROR.
void leave_contour_status(std::string_view status) {
    MinuitState& st = minuit_state;
    st.last_method = "MNContou";
    st.last_status = status;
    st.last_calls = st.command_calls;
}

void print_contour_points(const Plane& pl, const std::vector<Point2>& points) {
    const MinuitState& st = minuit_state;
    const auto n = points.size();
    say(1, "");
    say(1, integer_field(static_cast<int>(n), 5) + " POINTS ON CONTOUR.   FMIN=" + real_field(st.fmin, 'G', 13, 5) +
               "   ERRDEF=" + real_field(st.up, 'G', 11, 3));
    const std::string head = std::string(9, ' ') + parameter(pl.k1).name + "   " + parameter(pl.k2).name;
    say(1, head + std::string(9, ' ') + head);
    const std::size_t left = (n + 1) / 2;
    auto entry = [&](std::size_t i) {
        return integer_field(static_cast<int>(i + 1), 6) + real_field(points[i].x, 'G', 13, 5) +
               real_field(points[i].y, 'G', 13, 5);
    };
    for (std::size_t i = 0; i < left; ++i) say(1, entry(i) + (i + left < n ? std::string(9, ' ') + entry(i + left) : ""));
}

void trace_contour(const MncontourRequest& r) {
    MinuitState& st = minuit_state;
    const int calls_before = ensure_minimum_and_matrix("MNContou", 0.5 * 0.1, true);
    Plane pl;
    pl.k1 = r.k1 - 1;
    pl.k2 = r.k2 - 1;
    pl.centre = {parameter(pl.k1).value, parameter(pl.k2).value};
    pl.base = current_point();
    pl.fmin = st.fmin;
    const int free = free_subspace().size();
    pl.inner = default_maxcalls(free - 2);
    say(0, " START MNCONTOUR CALCULATION OF" + integer_field(r.points, 4) + " POINTS ON CONTOUR.");
    if (free == 3) {
        for (int k = 0; k < st.npar; ++k)
            if (k != pl.k1 && k != pl.k2 && defined_number(k + 1) && !parameter(k).fixed)
                say(0, " EACH POINT IS A MINIMUM WITH RESPECT TO PARAMETER" + integer_field(k + 1, 4) + "  " +
                           parameter(k).name);
    } else if (free > 3) {
        say(0, " EACH POINT IS A MINIMUM WITH RESPECT TO THE OTHER" + integer_field(free - 2, 3) + " VARIABLE PARAMETERS.");
    }
    // The four MINOS extremes: X-, Y-, X+, Y+ around the contour; they become the MINOS
    // errors of the two parameters.
    const int per_side = 4 * default_maxcalls(free);
    std::array<MinosSide, 4> ends;
    auto slot = [&](int k, int side) { return static_cast<std::size_t>((k == pl.k2 ? 1 : 0) + (side > 0 ? 2 : 0)); };
    // Where the last crossing search ended: the two parameters are let go from there at the end.
    Vector last_search_end;
    for (const int k : {pl.k1, pl.k2}) {
        LetGo let_go(k);
        int squeezed_here = 0;
        bool found_both = true;
        for (const int side : {1, -1}) {
            bool new_minimum = false;
            MinosSide m = minos_with_printout(k, side, per_side, contour_tolerance, new_minimum);
            if (new_minimum) {
                // A lower point met: its value stays the minimum's, with no error matrix and
                // the fit to be minimised again; the values shown go back to the minimum, but
                // the next minimisation starts from the lower point (mncbad). The others keep
                // the errors of the minimisation that met it (U2 0.70710, its own curvature).
                say(0, " MNCONT UNABLE TO FIND FOUR POINTS.");
                st.resume_point = current_point();
                for (int i = 0; i < st.npar; ++i) parameter(i).value = pl.base[static_cast<std::size_t>(i)];
                const MigradResult& inner = m.point.last;
                if (inner.kind != MatrixKind::None && !inner.metric.empty())
                    commit_matrix(m.point.space, inner.metric, inner.kind, inner.metric_change);
                st.has_matrix = false;
                st.minimised = false;
                st.edm = -1.0;
                st.fmin_known = true;
                leave_contour_status("FAILED");
                return;
            }
            let_go.after(side, m);
            if (m.crossing.kind == Crossing::Kind::NotFound || m.point.x.size() != pl.base.size()) {
                found_both = false;
                continue;
            }
            keep_minos_error(k, side, m);
            ends[slot(k, side)] = m;
            if (m.crossing.kind == Crossing::Kind::AtLimit) ++squeezed_here;
        }
        print_restored(k, 2);
        let_go.warn();
        last_search_end = let_go.point();
        if (!found_both) {
            // A side not found, after both sides of the parameter: no contour, the state that
            // of the minimum (the sides found keep their MINOS errors), the parameters back at
            // it, the calls counted from before the minimisation the command began with (W,
            // flat in WC: both of WC's sides, then this).
            say(0, " MNCONT UNABLE TO FIND FOUR POINTS.");
            for (int i = 0; i < st.npar; ++i) parameter(i).value = pl.base[static_cast<std::size_t>(i)];
            st.fmin = pl.fmin;
            st.fmin_known = true;
            st.command_calls += calls_before;
            leave_contour_status("FAILED");
            return;
        }
        // Said for each extreme a limit cuts, once the parameter's two sides are done.
        for (int i = 0; i < squeezed_here; ++i) print_warning("MNContour ", "Contour squeezed by parameter limits.");
    }
    std::vector<Point2> points;
    for (const MinosSide& m : ends)
        points.push_back({m.point.x[static_cast<std::size_t>(pl.k1)], m.point.x[static_cast<std::size_t>(pl.k2)]});
    pl.span_x = points[2].x - points[0].x;
    pl.span_y = points[3].y - points[1].y;
    if (!(pl.span_x > 0.0)) pl.span_x = 1.0;
    if (!(pl.span_y > 0.0)) pl.span_y = 1.0;
    const Matrix v = external_covariance();
    const auto np = static_cast<std::size_t>(st.npar);
    const double v11 = v[static_cast<std::size_t>(pl.k1) * np + static_cast<std::size_t>(pl.k1)];
    const double v12 = v[static_cast<std::size_t>(pl.k1) * np + static_cast<std::size_t>(pl.k2)];
    const double v22 = v[static_cast<std::size_t>(pl.k2) * np + static_cast<std::size_t>(pl.k2)];
    const double det = v11 * v22 - v12 * v12;
    pl.model = det > 0.0 && std::isfinite(det);
    if (pl.model) pl.inverse_covariance = {v22 / det, -v12 / det, -v12 / det, v11 / det};

    // Each further point goes across the widest gap between neighbours (the last and the
    // first are neighbours), searched on the perpendicular through its middle; failing
    // that, through the point a quarter of the way along it. A middle missed is said only
    // when the search stops short of the points asked for (rosen); where it goes on to
    // find them all, as the classic library may not, nothing is said (contban).
    int missed_middles = 0;
    bool complete = true;
    LimitsMet limits_met;
    while (static_cast<int>(points.size()) < r.points) {
        const std::size_t n = points.size();
        std::size_t widest = 0;
        double widest_gap = -1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point2& a = points[i];
            const Point2& b = points[(i + 1) % n];
            const double gap = std::hypot((b.x - a.x) / pl.span_x, (b.y - a.y) / pl.span_y);
            if (gap > widest_gap) {
                widest_gap = gap;
                widest = i;
            }
        }
        const Point2 a = points[widest];
        const Point2 b = points[(widest + 1) % n];
        Point2 d{b.y - a.y, a.x - b.x};  // the right of a->b: outwards, the points going round anticlockwise
        const double norm = std::hypot(d.x / pl.span_x, d.y / pl.span_y);
        if (!(norm > 0.0) || !std::isfinite(norm)) break;
        d = {d.x / norm, d.y / norm};
        std::optional<Point2> found = cross_line(pl, {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}, d, widest_gap);
        if (!found) {
            ++missed_middles;
            found = cross_line(pl, {0.75 * a.x + 0.25 * b.x, 0.75 * a.y + 0.25 * b.y}, d, widest_gap);
        }
        if (!found) {
            complete = false;
            for (int i = 0; i < missed_middles; ++i) print_warning("MNContour ", "Cannot find midpoint, try closer.");
            say(0, " MNCONT CANNOT FIND NEXT POINT ON CONTOUR.  ONLY" + integer_field(static_cast<int>(n), 4) +
                       " POINTS FOUND.");
            break;
        }
        last_search_end = pl.last_profile;
        limits_met.note(pl.last_profile, pl.k1, pl.k2);
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(widest + 1), *found);
    }

    std::vector<PlotPoint> marks;
    for (const Point2& p : points) marks.push_back({p.x, p.y, 'X'});
    const PlotPoint centre{pl.centre.x, pl.centre.y, ' '};
    say(0, " Y-AXIS: PARAMETER" + integer_field(r.k2, 4) + "  " + parameter(pl.k2).name);
    for (const std::string& line : line_printer_plot(marks, centre, true, true)) say(0, line);
    say(0, std::string(25, ' ') + "X-AXIS: PARAMETER" + integer_field(r.k1, 4) + "  " + parameter(pl.k1).name);
    print_contour_points(pl, points);
    print_restored(pl.k2, 2);
    print_restored(pl.k1, 2);
    // Both let go where the last crossing search ended.
    limits_met.note(last_search_end, -1, -1);
    limits_met.warn();
    if (st.plotter && points.size() >= 2) {
        Vector px;
        Vector py;
        for (const Point2& p : points) {
            px.push_back(p.x);
            py.push_back(p.y);
        }
        px.push_back(px.front());
        py.push_back(py.front());
        st.plotter(px, py, parameter(pl.k1).name, parameter(pl.k2).name);
    }
    leave_contour_status(complete ? "SUCCESSFUL" : "INCOMPLETE");
}

}  // namespace

int run_contour(std::string_view command, std::span<const std::string> args) {
    MapRequest r;
    if (!read_map(args, r)) return refuse("expected: CONTOUR k1 k2 [devs [ngrid]]");
    MinuitState& st = minuit_state;
    switch (read_pair(args, r.k1, r.k2)) {
        case PairRead::Unreadable: return refuse("expected: CONTOUR k1 k2 [devs [ngrid]]");
        case PairRead::None: {
            std::string word(command);
            word.resize(20, ' ');
            write(word + ":  NO PARAMETERS REQUESTED ");
            st.command_refused = true;
            return 0;
        }
        case PairRead::Invalid:
            write(" INVALID PARAMETER NUMBER(S) REQUESTED.  IGNORED.");
            write("");
            st.command_refused = true;
            return 0;
        case PairRead::Pair: break;
    }
    st.last_method = "CONtour";
    st.last_calls = 0;
    // Without an error matrix HESSE makes one first, and the status block names it (contsx).
    if (!st.has_matrix && free_subspace().size() > 0) {
        ensure_fmin();
        const HesseResult h = take_hesse(free_subspace());
        st.last_method = "HESSE";
        st.last_status = h.kind == MatrixKind::Approximate ? "FAILED" : h.kind == MatrixKind::Forced ? "NOT POSDEF" : "OK";
        st.last_calls = st.command_calls;
    }
    // The grid's calls are not counted.
    const int total = st.total_calls;
    const int calls = st.command_calls;
    contour_map(r);
    st.total_calls = total;
    st.command_calls = calls;
    return 0;
}

int run_mncontour(std::string_view /*command*/, std::span<const std::string> args) {
    MncontourRequest r;
    const PairRead pair = read_pair(args, r.k1, r.k2);
    if (pair == PairRead::Unreadable || !read_mncontour(args, r)) return refuse("expected: MNCONTOUR k1 k2 [n]");
    if (pair != PairRead::Pair || r.points < 4) {
        write(pair != PairRead::Pair ? " INVALID PARAMETER NUMBERS." : " LESS THAN FOUR POINTS REQUESTED.");
        leave_contour_status("USER ERROR");
        minuit_state.last_calls = calls_never_set;
        minuit_state.command_refused = true;
        return 0;
    }
    trace_contour(r);
    return 0;
}

}  // namespace minuit
