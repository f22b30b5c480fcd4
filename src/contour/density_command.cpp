// DENSITY: a matrix (alone, with its x and y vectors, or polar) or scattered points (gridded
// first) drawn as a density map inside the axis box: colour bands, random dots, dot
// patterns, error-diffused dots or boxes. The front end reads the qualifiers and operands,
// finds the extents, draws the frame (axes and the outline of the data region), hands the
// data to the renderer of the style and stores the dot-pattern style's output vectors.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/density_frame.h"
#include "contour/density_gridding.h"
#include "contour/density_renderers.h"
#include "contour/operand_fields.h"
#include "core/attributes.h"
#include "core/sysutil.h"
#include "devices/text_mode.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/scalers.h"
#include "interp/degree_trig.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "numeric/qualifier_matcher.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "DENSITY";

// Defaults describe a plain DENSITY command: axes, border, band lines and RESET on, linear
// scaling, everything else off. read_switches then changes single entries, and later code treats
// them as settled, apart from polar, which grid_scattered clears.
struct Switches {
    bool boxes = false, colour = false, axes = true, diffusion = false, deriv = false, random = false;
    bool legend = false, linear = true, partial = false, points = false, polar = false;
    // 0 draws no profile, 1 comes from XPROFILE, 2 from YPROFILE and 3 from PROFILES, which stands
    // for both; the tests in room_for_legend_and_profiles depend on this coding.
    int profile = 0;
    bool contours = false, equally_spaced = false, lines = true, areas = false, volumes = false;
    bool border = true, reset = true, dither = false, levels = false, log = false;
};

struct Operand : PlotOperand {
    std::string text;       // as typed
    bool borrowed = false;  // a matrix variable's own data, read where it lies
};

// Everything one DENSITY command works with.
struct Density {
    Switches sw;
    // Grows into the full command text as qualifiers and operands are read. It serves as the echo
    // line, as the history of the output vectors and as the line written to the stack.
    std::string echo = "DENSITY";
    // Number of the next operand field to read. add_field moves it on after a field has been
    // accepted, so the operands must be read in the order they are typed.
    int fld = 2;
    bool points_flag = false;
    // Counts pairs, not entries: the table at nskip holds 2 * nlevels integers.
    int nlevels = 0;
    std::int32_t nskip = 0;    // dot-step table
    // Stays -1 when no LEVELS vector is given, and render hands the renderer the same -1 in that
    // case.
    std::int32_t initlv = -1;  // level vector
    Operand x, y, z;
    bool scattered = false;
    int nrow = 0, ncol = 0, npts = 0;
    // These starting values are also the defaults that read_scalars offers for fields left out.
    double p1 = 0.0, p2 = 1.0, q1 = 0.0, q2 = 1.0, scale = 1.0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    // Filled in by matrix_extents for polar matrices, for outline to use. Angles are in degrees,
    // as cosd and sind take them.
    double radmin = 0.0, radmax = 0.0, angmin = 0.0, angmax = 0.0, delang = 0.0;
};

bool interrupted() { return density_interrupted(); }

// Must run while fld still points at the field just read, since it appends that field's text to
// the echo before stepping on.
void add_field(Density& d) {
    d.echo += " " + store_cmd::field(d.fld);
    ++d.fld;
}

// The end of every DENSITY: the axis box back (RESET), COLOUR back, temporary space freed.
class Ending {
public:
    Ending() = default;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    ~Ending() {
        if (saved_ && sw_ != nullptr && sw_->reset) {
            if (sw_->legend || sw_->profile > 0) (void)setnam("%XUAXIS", xuaxis_);
            if (sw_->profile > 0) (void)setnam("%YUAXIS", yuaxis_);
        }
        (void)setnam("COLOUR", miscellaneous.colour);
        delete_temp_space();
    }
    // Has to be called before room_for_legend_and_profiles changes the axis box. Both values are
    // percentages of the window, to match the "%" names they are later set through.
    void save(const Switches& sw, float xuaxis, float yuaxis) {
        sw_ = &sw;
        xuaxis_ = xuaxis;
        yuaxis_ = yuaxis;
        saved_ = true;
    }

private:
    const Switches* sw_ = nullptr;
    float xuaxis_ = 0.0f, yuaxis_ = 0.0f;
    bool saved_ = false;
};

// The position of a keyword is its index in the flag and value tables of read_switches, so an
// insertion or reordering here must be repeated in both tables, and in the 14..16 test for the
// profiles.
constexpr std::array<std::string_view, 37> density_qualifiers{
    "BOXES", "COLOUR", "NOCOLOUR", "AXES", "DIFFUSION", "NOAXES", "DERIV", "RANDOM", "LEGEND", "LINEAR",
    "HISTOGRAM", "PARTIAL", "POINTS", "POLAR", "PROFILES", "XPROFILE", "YPROFILE", "CONTOURS", "NOCONTOURS",
    "EQUALLY_SPACED", "NOEQUALLY_SPACED", "LINES", "NOLINES", "AREAS", "NOAREAS", "VOLUMES", "NOVOLUMES", "BORDER",
    "NOBORDER", "RESET", "NORESET", "DITHER", "NODITHER", "LEVELS", "NOLEVELS", "LOGARITHMIC", "NOLOGARITHMIC"};
const QualifierRegistration density_qualifiers_registered{"DENSITY", density_qualifiers};

void read_switches(Density& d) {
    Switches& s = d.sw;
    // Keyword k sets *flag[k] to value[k] (a leading "-" to the opposite); 14..16 choose profiles.
    const std::array<bool*, 37> flag{&s.boxes,  &s.colour,  &s.colour,  &s.axes,    &s.diffusion, &s.axes,
                                     &s.deriv,  &s.random,  &s.legend,  &s.linear,  &s.linear,    &s.partial,
                                     &s.points, &s.polar,   nullptr,    nullptr,    nullptr,      &s.contours,
                                     &s.contours, &s.equally_spaced, &s.equally_spaced, &s.lines, &s.lines,
                                     &s.areas,  &s.areas,   &s.volumes, &s.volumes, &s.border,    &s.border,
                                     &s.reset,  &s.reset,   &s.dither,  &s.dither,  &s.levels,    &s.levels,
                                     &s.log,    &s.log};
    constexpr std::array<bool, 37> value{true, true,  false, true,  true,  false, true,  true,  true,  true,
                                         false, true, true,  true,  true,  true,  true,  true,  false, true,
                                         false, true, false, true,  false, true,  false, true,  false, true,
                                         false, true, false, true,  false, true,  false};
    // A NO keyword shares its flag with the positive one and stores false. The minus sign inverts
    // the stored value, so "-AXES" turns the axes off and "-NOAXES" turns them on.
    numeric::read_qualifiers(routine, density_qualifiers, d.echo, [&](int k, bool negated) {
        const auto i = static_cast<std::size_t>(k);
        if (k >= 14 && k <= 16) {
            // Any negated profile keyword clears the whole choice: "-XPROFILE" gives 0 even if
            // PROFILES had set 3.
            s.profile = negated ? 0 : k == 14 ? 3 : k == 15 ? 1 : 2;
            return;
        }
        *flag[i] = negated ? !value[i] : value[i];
    });
}

// POINTS alone is not enough: BOXES, DIFFUSION or RANDOM takes the command to another renderer.
// run uses the same test to decide whether to read the dot tables, so tables and renderer stay in
// step.
bool dither_style(const Switches& s) { return s.points && !s.random && !s.boxes && !s.diffusion; }

// The style checks.
int check_style(Density& d) {
    const Switches& s = d.sw;
    // LEVELS and DITHER are accepted with POINTS as long as RANDOM is absent; otherwise the
    // command ends here, before any operand is read.
    if (!(s.points && !s.random)) {
        if (s.levels) {
            error_message(routine, "contour levels only apply to dithering type density plots");
            return 1;
        }
        if (s.dither) {
            error_message(routine, "dithering only applies to dithering type density plots");
            return 1;
        }
    }
    // Keeps the choice of random dots for render, which passes it on to pxdens.
    d.points_flag = s.random;
    return 0;
}

// The dot-step table and the level vector of the dot-pattern style.
int read_dither_tables(Density& d) {
    const Switches& s = d.sw;
    const std::string log_routine = std::string(routine) + "\\LOG";
    ParseInputLine& p = parseinputline;
    if (s.dither) {
        if (s.log) {
            error_message(log_routine, "dithering vector cannot be specified with LOG qualifier");
            return 1;
        }
        const std::size_t i = open_operand_field(d.fld);
        std::int32_t v = 0;
        int nv = 0;
        if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "dithering vector", v, nv) != 0) return 1;
        add_field(d);
        // The vector is read as pairs, so an odd last element is ignored: 7 elements give 3
        // levels, and a single element gives 0, which is refused below.
        d.nlevels = nv / 2;
        if (d.nlevels < 1 || get_temp_space(d.nskip, 2 * std::int64_t{d.nlevels}, 4) != 0) {
            if (d.nlevels < 1) error_message(routine, "dithering vector is too short");
            return 1;
        }
        for (int k = 0; k < 2 * d.nlevels; ++k) {
            const int step = saturated_int(r8_ptr(v)[k]);
            // A step of 0 is stored as 10000, the value that also fills the last pair of the
            // built-in table.
            i4_ptr(d.nskip)[k] = step == 0 ? 10000 : step;
        }
    } else {
        // Ten pairs, one per band, laid out like a dithering vector given by the user.
        static constexpr std::array<int, 20> pairs{1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 4, 3, 4, 4, 5, 5, 6, 6, 10000, 10000};
        d.nlevels = 10;
        if (get_temp_space(d.nskip, 20, 4) != 0) return 1;
        std::copy(pairs.begin(), pairs.end(), i4_ptr(d.nskip));
    }
    if (!s.levels) return 0;
    if (s.log) {
        error_message(log_routine, "contour levels cannot be specified with LOG qualifier");
        return 1;
    }
    const std::size_t i = open_operand_field(d.fld);
    int nlv = 0;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "contour levels vector", d.initlv, nlv) != 0)
        return 1;
    add_field(d);
    const double* lv = r8_ptr(d.initlv);
    for (int k = 1; k < nlv; ++k) {
        // Written as a negated "greater than" so that a NaN is refused as well as an equal or
        // falling level.
        if (!(lv[k] > lv[k - 1])) {
            error_message(routine, "contour level vector must be strictly monotonically increasing");
            return 1;
        }
    }
    if (s.dither) {
        // n levels separate n + 1 bands, so a dithering vector of 10 elements, which makes 5
        // bands, needs exactly 4 levels.
        if (nlv + 1 != d.nlevels) {
            error_message(routine, "number of contour levels does not match the dithering vector");
            return 1;
        }
        return 0;
    }
    if (nlv + 1 > 10) {
        // The built-in table has room for 10 pairs, that is 20 integers; more bands need a larger
        // one before anything is written past its end.
        if (get_more_space(d.nskip, 20, 2 * (std::int64_t{nlv} + 1), 4) != 0) return 1;
        // Here k counts pairs from 1, and the steps carry on from the 6, 6 of the ninth pair. With
        // 12 levels, pairs 10, 11 and 12 become 7, 8 and 9, and pair 13 is filled in below.
        for (int k = 10; k <= nlv; ++k) i4_ptr(d.nskip)[2 * k - 2] = i4_ptr(d.nskip)[2 * k - 1] = k - 3;
    }
    d.nlevels = nlv + 1;
    // The last band in use gets 10000 whatever the table held there. With 4 levels there are 5
    // bands, and the fifth pair changes from 3, 3 to 10000, 10000.
    i4_ptr(d.nskip)[2 * d.nlevels - 2] = i4_ptr(d.nskip)[2 * d.nlevels - 1] = 10000;
    return 0;
}

// A matrix or vector operand from the field, or asked for at the terminal.
int read_data(Density& d, std::string_view missing, std::string_view what, Operand& o) {
    std::string text;
    const std::size_t i = open_operand_field(d.fld);
    // A plainly named matrix is drawn from its own data, which the renderers only read.
    o.borrowed = borrow_named_matrix(d.fld, o, text);
    // The general reader runs only when borrowing did not succeed, and it fills the same operand
    // and text.
    if (!o.borrowed && read_plot_operand(routine, d.fld, missing, what, o, text) != 0) return 1;
    // The parsed line takes at most field_width characters, while the operand keeps the whole text
    // for later messages. The field is rewritten before add_field asks for its text.
    const std::string_view cut = std::string_view(text).substr(0, std::min<std::size_t>(text.size(), field_width));
    parseinputline.strings[i] = cut;
    parseinputline.lenst[i] = saturated_narrow<int>(cut.size());
    parseinputline.itype[i] = field_text;
    o.text = text;
    add_field(d);
    return 0;
}

// The shape of the first operand decides the form of the command. A matrix stands alone and gets
// counting vectors for x and y; otherwise y and z must follow, and a z with one dimension means
// scattered points.
int read_operands(Density& d) {
    if (read_data(d, "no matrix or independent vector", "matrix or independent variable", d.x) != 0) return 1;
    if (d.x.nd == 2) {
        // The matrix was read into x, so it moves to z, taking its borrowed mark along, and x is
        // cleared before it receives the counting vector.
        d.z = d.x;
        d.nrow = d.z.n1;
        d.ncol = d.z.n2;
        d.x = Operand{};
        // x runs along the columns and y along the rows: a matrix of 3 rows and 5 columns gets an
        // x of 5 elements and a y of 3.
        return counting_vector(d.ncol, d.x) != 0 || counting_vector(d.nrow, d.y) != 0 ? 1 : 0;
    }
    ParseInputLine& p = parseinputline;
    const std::size_t i = open_operand_field(d.fld);
    d.y.nd = 1;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "dependant variable", d.y.address, d.y.n1) != 0)
        return 1;
    d.y.text = store_cmd::field(d.fld);
    add_field(d);
    if (read_data(d, "no matrix or z-variable", "matrix or z-vector", d.z) != 0) return 1;
    d.scattered = d.z.nd == 1;
    if (d.scattered && d.sw.profile > 0) warning_message(routine, "profiles are not drawn with scatter plots");
    if (!d.scattered) {
        d.nrow = d.z.n1;
        d.ncol = d.z.n2;
    }
    return 0;
}

int read_scalars(Density& d) {
    ParseInputLine& p = parseinputline;
    const std::array<std::pair<std::string_view, double*>, 5> fields{{{"p1", &d.p1},
                                                                     {"p2", &d.p2},
                                                                     {"q1", &d.q1},
                                                                     {"q2", &d.q2},
                                                                     {"box size scale factor", &d.scale}}};
    for (const auto& [what, value] : fields) {
        const std::size_t i = open_operand_field(d.fld);
        bool given = false;
        // The default has to be saved first, because the next step overwrites the variable with
        // the number from the parsed field.
        const double fallback = *value;
        *value = p.reals[i];
        if (get_scalar(p.strings[i], p.lenst[i], *value, p.itype[i], routine, what, given, true, fallback) != 0)
            return 1;
        add_field(d);
    }
    return 0;
}

void widen(double v, double& lo, double& hi) {
    // NaN and infinite values do not count. If no value is finite, lo and hi keep their starting
    // HUGE_VAL and -HUGE_VAL, which equal_extents then refuses.
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

int equal_extents(double xlo, double xhi, double ylo, double yhi) {
    // True for equal bounds, and also for bounds left in their inverted starting state because no
    // finite value was found.
    if (!(xhi > xlo)) {
        error_message(routine, "minimum = maximum for independent variable");
        return 1;
    }
    if (!(yhi > ylo)) {
        error_message(routine, "minimum = maximum for dependent variable");
        return 1;
    }
    return 0;
}

// The sizes and extents of matrix data. 0, 1 after a message; stop on an interrupt.
int matrix_extents(Density& d, bool& stop) {
    // Longer vectors are accepted; only the first ncol elements of x and the first nrow of y count
    // towards the extents.
    if (d.x.n1 < d.ncol) {
        error_message(routine, d.x.text + " has fewer elements than " + std::to_string(d.ncol) +
                                   ": the number of columns in the matrix");
        return 1;
    }
    if (d.y.n1 < d.nrow) {
        error_message(routine, d.y.text + " has fewer elements than " + std::to_string(d.nrow) +
                                   ": the number of rows in the matrix");
        return 1;
    }
    const double* x = r8_ptr(d.x.address);
    const double* y = r8_ptr(d.y.address);
    double xlo = HUGE_VAL, xhi = -HUGE_VAL, ylo = HUGE_VAL, yhi = -HUGE_VAL;
    for (int i = 0; i < d.ncol; ++i) widen(x[i], xlo, xhi);
    for (int j = 0; j < d.nrow; ++j) widen(y[j], ylo, yhi);
    // In polar mode this tests the radii and angles themselves, before the Cartesian extents are
    // worked out and tested in turn.
    if (equal_extents(xlo, xhi, ylo, yhi) != 0) return 1;
    if (!d.sw.polar) {
        d.xmin = xlo;
        d.xmax = xhi;
        d.ymin = ylo;
        d.ymax = yhi;
        return 0;
    }
    // These are the first and last elements, not the smallest and largest, so the outline follows
    // the order in which the radii and angles are stored.
    d.radmin = x[0];
    d.radmax = x[d.ncol - 1];
    d.angmin = y[0];
    d.angmax = y[d.nrow - 1];
    d.delang = d.angmax - d.angmin;
    if (d.radmin < 0.0) {
        error_message(routine, "negative first radius in polar mode");
        return 1;
    }
    d.xmin = d.ymin = HUGE_VAL;
    d.xmax = d.ymax = -HUGE_VAL;
    for (int i = 0; i < d.ncol; ++i) {
        if (interrupted()) {
            stop = true;
            return 0;
        }
        for (int j = 0; j < d.nrow; ++j) {
            // x holds radii and y angles. Radii 1 to 2 with angles 0, 45 and 90 give extents of 0
            // to 2 in both directions.
            widen(x[i] * cosd(y[j]), d.xmin, d.xmax);
            widen(x[i] * sind(y[j]), d.ymin, d.ymax);
        }
    }
    return equal_extents(d.xmin, d.xmax, d.ymin, d.ymax);
}

// Scattered points onto a grid, which becomes the working matrix.
int grid_scattered(Density& d, bool& stop) {
    // The shortest of the three vectors sets the number of points; surplus elements of the others
    // are ignored.
    d.npts = std::min({d.x.n1, d.y.n1, d.z.n1});
    DensityGrid grid;
    // The gridding fails without a message when interrupted: the command then stops quietly.
    if (density_gridding(r8_ptr(d.x.address), r8_ptr(d.y.address), r8_ptr(d.z.address), d.npts, d.sw.polar, grid) !=
        0) {
        stop = interrupted();
        return stop ? 0 : 1;
    }
    // From here on the grid is handled as a rectangular matrix, so the outline becomes a rectangle
    // and the renderer is told the data is not polar.
    d.sw.polar = false;
    d.xmin = d.ymin = HUGE_VAL;
    d.xmax = d.ymax = -HUGE_VAL;
    for (int k = 0; k < d.npts; ++k) {
        widen(r8_ptr(d.x.address)[k], d.xmin, d.xmax);
        widen(r8_ptr(d.y.address)[k], d.ymin, d.ymax);
    }
    // The grid is square. These sizes replace the zeros that read_operands left for scattered
    // data, and take_logarithms and surface_of need them.
    d.nrow = d.ncol = grid.n;
    d.z.address = grid.z;
    return 0;
}

// The extents of scattered points drawn as boxes (polar: over every pair of a radius and
// an angle). 0; stop on an interrupt.
int box_extents(Density& d, bool& stop) {
    d.npts = std::min({d.x.n1, d.y.n1, d.z.n1});
    const double* x = r8_ptr(d.x.address);
    const double* y = r8_ptr(d.y.address);
    d.xmin = d.ymin = HUGE_VAL;
    d.xmax = d.ymax = -HUGE_VAL;
    for (int i = 0; i < d.npts; ++i) {
        if (interrupted()) {
            stop = true;
            return 0;
        }
        if (!d.sw.polar) {
            widen(x[i], d.xmin, d.xmax);
            widen(y[i], d.ymin, d.ymax);
            continue;
        }
        // Each radius is combined with each angle, so the work grows with the square of npts; this
        // is why the outer loop looks for an interrupt on every pass.
        for (int j = 0; j < d.npts; ++j) {
            widen(x[i] * cosd(y[j]), d.xmin, d.xmax);
            widen(x[i] * sind(y[j]), d.ymin, d.ymax);
        }
    }
    return 0;
}

void room_for_legend_and_profiles(const Switches& s) {
    if (s.legend) (void)setnam("%XUAXIS", 75.0f);
    // Overrides the legend's setting. The right-hand axis goes to 75 percent of the window for a
    // legend alone, 85 for this profile alone and 65 for both.
    if (s.profile == 2 || s.profile == 3) (void)setnam("%XUAXIS", s.legend ? 65.0f : 85.0f);
    if (s.profile == 1 || s.profile == 3) (void)setnam("%YUAXIS", 80.0f);
}

// The outline of the data region: its points and, for two circles, where the inner begins.
void outline(const Density& d, std::vector<double>& ox, std::vector<double>& oy, std::size_t& inner) {
    const auto add = [&](double r, double t) {
        ox.push_back(r * cosd(t));
        oy.push_back(r * sind(t));
    };
    inner = 0;
    // Scattered points drawn as boxes may still be polar here, but they get a plain rectangle
    // around their extents, since radmin, radmax and the angles are set for matrices only.
    if (!d.sw.polar || d.scattered) {
        // Five points, with the first repeated at the end to close the rectangle.
        ox = {d.xmin, d.xmax, d.xmax, d.xmin, d.xmin};
        oy = {d.ymax, d.ymax, d.ymin, d.ymin, d.ymax};
        return;
    }
    const double* y = r8_ptr(d.y.address);
    const bool full = d.delang >= 360.0;
    // With no inner radius the region is a pie slice that starts and ends at the origin, or, from
    // 360 degrees up, just the outer circle.
    if (d.radmin == 0.0) {
        if (!full) {
            ox.push_back(0.0);
            oy.push_back(0.0);
        }
        for (int j = 0; j < d.nrow; ++j) add(d.radmax, y[j]);
        if (!full) {
            ox.push_back(0.0);
            oy.push_back(0.0);
        }
        return;
    }
    // A ring sector is one closed line: out from the inner radius at angmin, along the outer arc,
    // in at angmax and back along the inner arc.
    if (!full) add(d.radmin, d.angmin);
    for (int j = 0; j < d.nrow; ++j) add(d.radmax, y[j]);
    // Marks where the second circle starts. The value is above zero only for a full ring, which is
    // how draw_frame knows that there are two curves.
    if (full) inner = ox.size();
    if (!full) add(d.radmin, d.angmax);
    // A sector walks the inner arc backwards to close its line; a full ring has a separate inner
    // circle, so its index is turned round to run forwards again.
    for (int j = d.nrow - 1; j >= 0; --j) add(d.radmin, y[full ? d.nrow - 1 - j : j]);
}

// The curve drawing takes pool addresses instead of pointers, so the outline has to be copied into
// temporary pool space first.
int to_pool(const std::vector<double>& v, std::size_t first, std::size_t count, std::int32_t& address) {
    if (get_temp_space(address, static_cast<std::int64_t>(count), 8) != 0) return 1;
    std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(first), count, r8_ptr(address));
    return 0;
}

// The frame: the axes (scaled as AUTOSCALE asks) and the outline of the data region.
int draw_frame(const Density& d) {
    std::vector<double> ox, oy;
    std::size_t inner = 0;
    outline(d, ox, oy, inner);
    const std::size_t outer = inner > 0 ? inner : ox.size();
    std::int32_t bx = 0, by = 0;
    if (to_pool(ox, 0, outer, bx) != 0 || to_pool(oy, 0, outer, by) != 0) return 1;
    const AttributeGuard guard{"MASK"};
    (void)setnam("MASK", 0.0f);
    const int npl = saturated_narrow<int>(outer);
    if (d.sw.axes) {
        // Scaling has to be settled before the curve is drawn. Mode -1 scales from the outer
        // outline's points, 0 and positive modes use their own routines, and any other negative
        // mode leaves the scales alone.
        const int mode = miscellaneous.iauto;
        if (mode > 0)
            auto_axes();
        else if (mode == -1)
            commensurate(bx, by, npl);
        else if (mode == 0)
            scales_commensurate();
    }
    CurveArrays curve;
    curve.initx = bx;
    curve.inity = by;
    curve.npt = npl;
    // The last choice, axes without a curve, relies on run calling this function only when axes or
    // border is wanted.
    orvanda_vexel(curve, d.sw.axes && d.sw.border ? draw_axes_then_curve : d.sw.border ? draw_curve_only : draw_axes_only);
    // The inner circle is drawn as a curve of its own, so that no line joins it to the outer one.
    if (inner > 0 && d.sw.border) {
        const std::size_t count = ox.size() - inner;
        if (to_pool(ox, inner, count, curve.initx) != 0 || to_pool(oy, inner, count, curve.inity) != 0) return 1;
        curve.npt = saturated_narrow<int>(count);
        orvanda_vexel(curve, draw_curve_only);
    }
    return 0;
}

// The logarithms in place of the values; a matrix variable's own data is copied first.
int take_logarithms(Density& d) {
    const std::int64_t size = std::int64_t{d.nrow} * d.ncol;
    // The transform below writes in place, so without this copy the user's own matrix would be
    // turned into logarithms.
    if (d.z.borrowed) {
        std::int32_t copy = 0;
        if (get_temp_space(copy, size, 8) != 0) return 1;
        std::copy_n(r8_ptr(d.z.address), size, r8_ptr(copy));
        d.z.address = copy;
        d.z.borrowed = false;
    }
    double* z = r8_ptr(d.z.address);
    // All values are tested before the first is changed, so a refused matrix is left as it was. A
    // NaN passes this test and stays NaN.
    if (std::any_of(z, z + size, [](double v) { return v <= 0.0; })) {
        error_message("density", "attempt to take logarithm of non-positive value");
        return 1;
    }
    std::transform(z, z + size, z, [](double v) { return std::log10(v); });
    return 0;
}

int put_output(std::string_view name, std::int32_t address, int count, const std::string& history) {
    const IndexSpec none;
    return put_variable(name, 0, none, none, none, 1, 0.0, address, count, 0, 0, history, routine);
}

// The dot-pattern style's vectors, from what its renderer gave back.
int store_dither_outputs(const Density& d, const DitherBands& b) {
    std::vector<std::string_view> made;
    if (d.sw.areas && b.bins1 != 0) {
        if (put_output("DENS$AREA", b.bins1, b.nlevels, d.echo) != 0) return 1;
        made.push_back("DENS$AREA");
    }
    if (d.sw.volumes && b.bins2 != 0) {
        if (put_output("DENS$VOLM", b.bins2, b.nlevels, d.echo) != 0) return 1;
        made.push_back("DENS$VOLM");
    }
    if (d.sw.contours && b.ilev != 0) {
        // One entry longer than the area and volume vectors: 10 bands give 11 entries here.
        if (put_output("DENS$CONT", b.ilev, b.nlevels + 1, d.echo) != 0) return 1;
        // Stored last but put at the front, so that the message names it first.
        made.insert(made.begin(), "DENS$CONT");
    }
    if (!made.empty() && (miscellaneous.nunit == 1 || miscellaneous.echo)) {
        transparent_mode(0);
        transparent_mode2(0);
        rite("Creating new vectors:");
        for (const std::string_view name : made) rite(name);
    }
    return 0;
}

// Must be called after take_logarithms, which may move z to a new address; a surface built earlier
// would still point at the unconverted values.
DensitySurface surface_of(const Density& d) {
    DensitySurface s;
    s.a = r8_ptr(d.z.address);
    s.m = d.ncol;
    s.n = d.nrow;
    s.xmn = d.xmin;
    s.xmx = d.xmax;
    s.ymn = d.ymin;
    s.ymx = d.ymax;
    s.fmini = d.p1;
    s.fmaxi = d.p2;
    s.deriv = d.sw.deriv;
    s.partial = d.sw.partial;
    s.polar = d.sw.polar;
    s.profile = d.scattered ? 0 : d.sw.profile;
    s.ixcol = d.x.address;
    // For a matrix this is the full length of x, which can exceed the number of columns; for
    // scattered points it is the common count npts.
    s.nx = d.scattered ? d.npts : d.x.n1;
    s.iyrow = d.y.address;
    s.ny = d.scattered ? d.npts : d.y.n1;
    return s;
}

// The renderer of the style. 0, or 1 after a message.
int render(Density& d) {
    const Switches& s = d.sw;
    const DensitySurface surface = surface_of(d);
    if (s.boxes) {
        DensityBoxes b;
        b.data = d.z.address;
        // Scattered boxes are described by npts, a column count of 0 and nscat; for a matrix nscat
        // is 0 instead.
        b.nrow = d.scattered ? d.npts : d.nrow;
        b.ncol = d.scattered ? 0 : d.ncol;
        b.ixcol = surface.ixcol;
        b.nx = surface.nx;
        b.iyrow = surface.iyrow;
        b.ny = surface.ny;
        b.zs = r8_ptr(d.z.address);
        b.nscat = d.scattered ? d.npts : 0;
        b.xmin = d.xmin, b.xmax = d.xmax, b.ymin = d.ymin, b.ymax = d.ymax;
        b.p1 = d.p1, b.p2 = d.p2, b.q1 = d.q1, b.q2 = d.q2, b.scale = d.scale;
        b.deriv = s.deriv, b.partial = s.partial, b.polar = s.polar, b.profile = surface.profile;
        return box_dens(b);
    }
    if (s.diffusion) return diffusion(surface);
    if (dither_style(s)) {
        DitherBands bands;
        bands.initlv = s.levels ? d.initlv : -1;
        bands.areas = s.areas;
        bands.volumes = s.volumes;
        bands.lines = s.lines;
        bands.nlevels = d.nlevels;
        bands.nskip = d.nskip;
        if (density_mono(surface, s.legend, s.equally_spaced, s.log, bands) != 0) return 1;
        // An interrupted drawing stores no output vectors. The 0 is not an error, and run looks
        // for the interrupt again before it writes the stack line.
        if (interrupted()) return 0;
        return store_dither_outputs(d, bands);
    }
    // Colour is the normal case and is dropped only for RANDOM without COLOUR.
    const bool colr = !d.points_flag || s.colour;
    return pxdens(surface, s.legend, s.linear, d.points_flag, colr, s.log);
}

// Returns 1 after a failure and 0 otherwise; an interrupt it notices also gives 0, with stop set.
// The operands are read in full before anything is drawn, so a mistyped command leaves the picture
// untouched.
int run(Density& d, Ending& ending, bool& stop) {
    read_switches(d);
    if (check_style(d) != 0) return 1;
    const float xlwind = getnam("XLWIND"), xuwind = getnam("XUWIND");
    const float ylwind = getnam("YLWIND"), yuwind = getnam("YUWIND");
    // Turns the axis position into a percentage of the window width: with a window from 0 to 20
    // and the axis at 15, the result is 75.
    const float xuaxis = std::fabs(getnam("XUAXIS") - xlwind) / std::fabs(xuwind - xlwind) * 100.0f;
    const float yuaxis = std::fabs(getnam("YUAXIS") - ylwind) / std::fabs(yuwind - ylwind) * 100.0f;
    ending.save(d.sw, xuaxis, yuaxis);
    if (dither_style(d.sw)) {
        if (read_dither_tables(d) != 0) return 1;
    }
    if (read_operands(d) != 0) return 1;
    if (read_scalars(d) != 0) return 1;
    store_cmd::set_echo_line(d.echo);
    if (d.scattered) {
        if (d.sw.boxes ? box_extents(d, stop) != 0 : grid_scattered(d, stop) != 0) return 1;
        if (stop) return 0;
    } else {
        if (matrix_extents(d, stop) != 0) return 1;
        if (stop) return 0;
    }
    room_for_legend_and_profiles(d.sw);
    // With NOAXES and NOBORDER there is no frame at all, and the scales are left as they are.
    if (d.sw.axes || d.sw.border) {
        if (draw_frame(d) != 0) return 1;
    }
    if (interrupted()) {
        stop = true;
        return 0;
    }
    transparent_mode(0);
    transparent_mode2(0);
    if (d.sw.log && take_logarithms(d) != 0) return 1;
    if (render(d) != 0) return 1;
    if (interrupted()) {
        stop = true;
        return 0;
    }
    // Reached only when the drawing is complete, so a failed or interrupted command is not written
    // to the stack.
    write_stack_line(d.echo);
    return 0;
}

}  // namespace

int density_plot() {
    Ending ending;
    Density d;
    bool stop = false;
    return run(d, ending, stop) != 0 ? 1 : 0;
}
