// CONTOUR: contour lines of a matrix (alone, with its x and y vectors, or polar) at
// automatic or given levels, with numbers in gaps of the lines, a colour per level, a legend
// with the percentage of area and volume beyond each level, and plots continued from one
// command to the next. Leaves the levels and the extent of each level's lines (CCONT,
// CXMIN ... CYMAX), the measures (CAREA, CVOLM) and on request every drawn point (XCNT,
// YCNT). Scattered data (three vectors) are triangulated and contoured level by level over a
// quintic surface on each triangle; a continued plot reuses the triangulation.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/contour_legend.h"
#include "contour/contour_state.h"
#include "contour/grid_tracer.h"
#include "contour/operand_fields.h"
#include "contour/scattered_work.h"
#include "contour/triangle_follower.h"
#include "core/attributes.h"
#include "core/number_labels.h"
#include "platform/interrupt.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "graph/attribute_guard.h"
#include "graph/curve_renderer.h"
#include "graph/data_drawing.h"
#include "graph/polyline.h"
#include "graph/scalers.h"
#include "interp/degree_trig.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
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

// Runs one plotting command from its typed fields to stored result vectors. contour() builds an
// Ending and a Contour and hands them to run(), which reads switches and operands in field order,
// draws the frame, picks levels, measures areas and traces each level in turn. The Contour record
// carries operands, history text and field position between the steps; Results holds what is
// gathered per level. State that outlives a command sits in orvanda_cntrs, contour_carry and
// contour_scattered_work, which is how a later CONTINUE joins the plot. Steps return 1 on failure,
// while run turns an interrupt into 0 with stop set.
constexpr std::string_view routine = "CONTOUR";

// The defaults here hold when a qualifier is not typed. The record is also changed after parsing:
// run drops the legend when LEGSIZ is not positive and the axes and border on a continued plot,
// and scattered_checks drops areas and volumes. Later steps should therefore test this record and
// not the typed line.
struct Switches {
    bool partial = false;
    bool polar = false;
    bool specific = false;
    bool legend = false;
    bool reset = true;
    bool axes = true;
    bool border = true;
    bool colours = false;
    bool coordinates = false;
    bool volumes = false;
    bool areas = false;
    bool interpsize = false;
    bool cont = false;
};

using Operand = PlotOperand;

// Everything one CONTOUR command works with.
struct Contour {
    Switches sw;
    std::string echo = "CONTOUR";
    int fld = 2;  // the next field to read (1-based)
    // Subdivision factors for the area and volume mesh; the tracing of lines does not read them.
    // Both are equal when typed with INTERPSIZE, else default_interpolation sets them by the
    // lengths of x and y.
    int intrpx = 0;
    int intrpy = 0;
    std::int32_t colours = 0;  // pool address of the colour list
    // Length of the colour list. It may differ from numc until run cuts numc to the shorter of the
    // two.
    int numcl = 0;
    Operand x, y, z;
    bool scattered = false;
    int nrow = 0, ncol = 0;
    // True when the matrix holds at least one value that is not finite; handed to the tracer
    // through ContourGrid.
    bool holes = false;
    // Sub-grid bounds, from 1 and inclusive: i runs over columns (x), j over rows (y). Scattered
    // data leave them unset.
    int i1 = 1, i2 = 1, j1 = 1, j2 = 1;
    int numc = 0;
    double zmins = 0.0, zincs = 0.0;
    bool min_typed = false;   // zmins is the typed minimum level, kept as it stands
    std::int32_t levels = 0;  // given levels (SPECIFIC) or the computed ones
    bool continued = false;   // CONTINUE meeting a plot in progress
    // Scattered data: the operand texts, the number of points used, the points in cartesian
    // units (copies with POLAR) and the mode of the next level's contouring.
    std::string xtext, ytext, ztext;
    int npts = 0;
    std::int32_t xs = 0, ys = 0;
    // contour_fresh makes the next tricp call start from new work arrays; trace_levels moves it to
    // contour_in_progress after the first level.
    int scatter_mode = 0;
};


ParseInputLine& line() { return parseinputline; }

// Replaces the text of field f, cut to field_width, and keeps lenst in step with it. Callers do
// this before add_field, which copies the field as it then stands into the history.
void set_field_text(int f, std::string_view text) {
    const std::size_t i = open_operand_field(f);
    const std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), field_width));
    line().strings[i] = cut;
    line().lenst[i] = static_cast<int>(cut.size());
}

// Appends the current field to the history and steps to the next one. Call it once per accepted
// operand; afterwards the text just read is at c.fld - 1, which read_operands relies on.
void add_field(Contour& c) {
    c.echo += " " + store_cmd::field(c.fld);
    ++c.fld;
}

// Ends the command: the saved attributes back, COLOUR to the settings block's colour,
// temporary space freed, and the continuation mode as the outcome asks.
class Ending {
public:
    Ending() = default;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    // Runs on every way out of contour(), so run can return from any step without cleaning up. The
    // temporary arrays go here, which is why outputs must be stored before run returns. A failure
    // resets the plot even if keep_plot was called.
    ~Ending() {
        if (xuaxis_saved_) (void)setnam("%XUAXIS", xuaxis_);
        if (font_saved_) (void)setlab("FONT", font_);
        (void)setnam("COLOUR", miscellaneous.colour);
        orvanda_cntrs.stcor = false;
        delete_temp_space();
        if (failed_ || !keep_plot_) reset_contour_plot();
    }
    // The value passed in is what gets put back, not the attribute's present one, so a caller can
    // hand over a value read before the attribute was changed.
    void save_xuaxis(float percent) {
        xuaxis_ = percent;
        xuaxis_saved_ = true;
    }
    void save_font() {
        font_ = getlab("FONT").substr(0, 20);
        font_saved_ = true;
    }
    // Puts the font back early, before the plot is flushed. The destructor sets it again, which
    // does no harm as the saved text is kept.
    void restore_font() const {
        if (font_saved_) (void)setlab("FONT", font_);
    }
    void keep_plot() { keep_plot_ = true; }
    int fail() {
        failed_ = true;
        return 1;
    }

private:
    float xuaxis_ = 0.0f;
    bool xuaxis_saved_ = false;
    std::string font_;
    bool font_saved_ = false;
    bool keep_plot_ = false;
    bool failed_ = false;
};

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// Each keyword and its NO form set the same member to opposite values, and the COLORS spellings
// share the member of COLOURS. The array size must follow the list: a larger number than there are
// entries would leave blank keywords at the end.
constexpr std::array<numeric::SwitchKeyword<Switches>, 28> contour_switches{{
    {"PARTIAL", &Switches::partial, true},         {"NOPARTIAL", &Switches::partial, false},
    {"POLAR", &Switches::polar, true},             {"NOPOLAR", &Switches::polar, false},
    {"SPECIFIC", &Switches::specific, true},       {"NOSPECIFIC", &Switches::specific, false},
    {"LEGEND", &Switches::legend, true},           {"NOLEGEND", &Switches::legend, false},
    {"RESET", &Switches::reset, true},             {"NORESET", &Switches::reset, false},
    {"AXES", &Switches::axes, true},               {"NOAXES", &Switches::axes, false},
    {"BORDER", &Switches::border, true},           {"NOBORDER", &Switches::border, false},
    {"COLOURS", &Switches::colours, true},         {"NOCOLOURS", &Switches::colours, false},
    {"COLORS", &Switches::colours, true},          {"NOCOLORS", &Switches::colours, false},
    {"COORDINATES", &Switches::coordinates, true}, {"NOCOORDINATES", &Switches::coordinates, false},
    {"VOLUMES", &Switches::volumes, true},         {"NOVOLUMES", &Switches::volumes, false},
    {"AREAS", &Switches::areas, true},             {"NOAREAS", &Switches::areas, false},
    {"INTERPSIZE", &Switches::interpsize, true},   {"NOINTERPSIZE", &Switches::interpsize, false},
    {"CONTINUE", &Switches::cont, true},           {"NOCONTINUE", &Switches::cont, false},
}};
// Built during static initialisation. The table it refers to is constexpr, so it is complete by
// then whatever the order of initialisation between source files.
const QualifierRegistration contour_switches_registered{"CONTOUR", contour_switches};

void read_switches(Contour& c) {
    Switches& s = c.sw;
    numeric::read_switch_qualifiers(routine, contour_switches, s, c.echo);
}

// A scalar operand through get_scalar (no default); the field is added to the history.
int read_scalar(Contour& c, std::string_view what, double& value) {
    const std::size_t i = open_operand_field(c.fld);
    ParseInputLine& p = line();
    bool given = false;
    value = p.reals[i];
    if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], routine, what, given, false, 0.0) != 0) return 1;
    add_field(c);
    return 0;
}

// Takes one whole number for both directions. The range is tested after the conversion, so a value
// too large for an int gets its own message and is not wrapped into a plausible size.
int read_interpsize(Contour& c) {
    double v = 0.0;
    if (read_scalar(c, "interpolation size", v) != 0) return 1;
    int n = 0;
    if (checked_int(v, n) != 0) {
        error_message(routine, "interpolation size too large");
        return 1;
    }
    if (n == 0) {
        error_message(routine, "interpolation size = 0");
        return 1;
    }
    if (n < 0) {
        error_message(routine, "interpolation size < 0");
        return 1;
    }
    c.intrpx = c.intrpy = n;
    return 0;
}

// A number, or a name or expression giving a scalar or a vector (colours, given levels):
// its values in a temporary array. empty and wrong_kind are the messages of those cases.
int read_list(Contour& c, std::string_view empty, std::string_view wrong_kind, std::int32_t& address, int& count) {
    const std::size_t i = open_operand_field(c.fld);
    ParseInputLine& p = line();
    if (p.itype[i] == field_number) {
        const double v = p.reals[i];
        // The number is written back as text because the history is built from field texts.
        set_field_text(c.fld, real8_to_char(v));
        if (get_temp_space(address, 1, 8) != 0) return 1;
        *r8_ptr(address) = v;
        count = 1;
    } else if (p.itype[i] == field_text) {
        Operand o;
        int n3 = 0;
        if (get_variable(store_cmd::field(c.fld), o.nd, o.scalar, o.address, o.n1, o.n2, n3) != 0) return 1;
        if (o.nd == 0) {
            if (get_temp_space(address, 1, 8) != 0) return 1;
            *r8_ptr(address) = o.scalar;
            count = 1;
        } else if (o.nd == 1) {
            address = o.address;
            count = o.n1;
        } else {
            error_message(routine, wrong_kind);
            return 1;
        }
    } else {
        error_message(routine, empty);
        return 1;
    }
    add_field(c);
    return 0;
}

// A matrix or vector operand evaluated from the field, or asked for at the terminal.
int read_data(Contour& c, std::string_view missing, std::string_view what, Operand& o) {
    std::string text;
    // A plainly named matrix is contoured from its own data, which the command only reads.
    if (!borrow_named_matrix(c.fld, o, text) && read_plot_operand(routine, c.fld, missing, what, o, text) != 0) return 1;
    // The text that was evaluated, perhaps typed at the prompt, replaces the field before
    // add_field copies it, so the history shows what was really used.
    set_field_text(c.fld, text);
    line().itype[open_operand_field(c.fld)] = field_text;
    add_field(c);
    return 0;
}

// Tells the three forms of data apart by dimension. A matrix in the first operand stands alone;
// otherwise x and y follow, and a third operand that is a vector means scattered points while a
// matrix means a grid. nrow and ncol stay 0 for scattered data.
int read_operands(Contour& c) {
    if (read_data(c, "no matrix or independent variable", "matrix or independent variable", c.x) != 0) return 1;
    c.xtext = store_cmd::field(c.fld - 1);
    // The operand read as x turns out to be the matrix, so it moves to z and the axes get counting
    // vectors: a matrix of 4 rows and 6 columns needs 6 x values and 4 y values.
    if (c.x.nd == 2) {
        c.z = c.x;
        c.nrow = c.z.n1;
        c.ncol = c.z.n2;
        c.x = Operand{};
        if (counting_vector(c.ncol, c.x) != 0 || counting_vector(c.nrow, c.y) != 0) return 1;
        return 0;
    }
    const std::size_t i = open_operand_field(c.fld);
    ParseInputLine& p = line();
    c.y.nd = 1;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, "dependent vector", c.y.address, c.y.n1) != 0)
        return 1;
    c.ytext = store_cmd::field(c.fld);
    add_field(c);
    if (read_data(c, "no matrix or z-vector", "matrix or z-vector", c.z) != 0) return 1;
    c.ztext = store_cmd::field(c.fld - 1);
    c.scattered = c.z.nd == 1;
    if (c.scattered) return 0;
    c.nrow = c.z.n1;
    c.ncol = c.z.n2;
    const int numx = c.x.n1;
    const int numy = c.y.n1;
    // x goes with the columns and y with the rows, and the lengths must match exactly, since the
    // tracer takes nx and ny from the matrix. Of several faults the first in this order is
    // reported.
    const char* fault = numx < c.ncol   ? "independent vector length < number of columns of matrix"
                        : numx > c.ncol ? "independent vector length > number of columns of matrix"
                        : numy < c.nrow ? "dependent vector length < number of rows of matrix"
                        : numy > c.nrow ? "dependent vector length > number of rows of matrix"
                                        : nullptr;
    if (fault != nullptr) {
        error_message(routine, fault);
        return 1;
    }
    return 0;
}

// Scattered points: the checks and warnings of the data; N is the shortest length.
int scattered_checks(Contour& c) {
    if (c.sw.areas) warning_message(routine, "area calculations not done for scattered data");
    if (c.sw.volumes) warning_message(routine, "volume calculations not done for scattered data");
    // With both off, run skips the mesh sums and the totals stay 0, so a legend line gets
    // percentages of 0.
    c.sw.areas = c.sw.volumes = false;
    if (c.sw.interpsize) warning_message(routine, "mesh interpolation size will be ignored");
    if (c.x.n1 != c.y.n1 || c.x.n1 != c.z.n1)
        warning_message(routine, "input vectors have different lengths, using minimum");
    // Later loops run to npts and not to the operands' own lengths, so a longer vector's tail is
    // ignored. Lengths 10, 12 and 9 use 9 points.
    c.npts = std::min({c.x.n1, c.y.n1, c.z.n1});
    if (c.npts < 1) {
        error_message(routine, "no data points");
        return 1;
    }
    const std::array<std::pair<const Operand*, const std::string*>, 3> operands{
        {{&c.x, &c.xtext}, {&c.y, &c.ytext}, {&c.z, &c.ztext}}};
    for (const auto& [o, text] : operands) {
        const double* v = r8_ptr(o->address);
        // Just the points in use are tested. One bad value ends the command here, unlike a matrix,
        // where such values count as holes.
        if (!std::all_of(v, v + c.npts, [](double e) { return std::isfinite(e); })) {
            error_message(routine, *text + " holds a value that is not a finite number");
            return 1;
        }
    }
    return 0;
}

// The points in cartesian units (copies with POLAR), with fresh extents unless the plot is
// continued, and the work arrays: those of the plot in progress when they were made for
// the same points, else new ones. 0, or 1 after a message.
int scattered_points(Contour& c) {
    const int n = c.npts;
    c.xs = c.x.address;
    c.ys = c.y.address;
    // x is the radius and y the angle in degrees: radius 2 at 90 degrees becomes x about 0 and y
    // 2. The results go into new arrays, so the operands stay as they were. The cosine and sine
    // are cut to float as in matrix_extents; keep the two alike so that both forms of data round
    // the same way.
    if (c.sw.polar) {
        if (get_temp_space(c.xs, n, 8) != 0 || get_temp_space(c.ys, n, 8) != 0) return 1;
        const double* r = r8_ptr(c.x.address);
        const double* a = r8_ptr(c.y.address);
        for (int i = 0; i < n; ++i) {
            r8_ptr(c.xs)[i] = r[i] * static_cast<float>(cosd(a[i]));
            r8_ptr(c.ys)[i] = r[i] * static_cast<float>(sind(a[i]));
        }
    }
    const double* x = r8_ptr(c.xs);
    const double* y = r8_ptr(c.ys);
    // A continued plot keeps the extents stored by its first command, because its lines must fit
    // the frame already drawn. scattered_range reads its value range from the same record.
    if (!c.continued) {
        ContourCarry& k = contour_carry;
        k.xmin = *std::min_element(x, x + n);
        k.xmax = *std::max_element(x, x + n);
        k.ymin = *std::min_element(y, y + n);
        k.ymax = *std::max_element(y, y + n);
        const double* z = r8_ptr(c.z.address);
        k.zmin = *std::min_element(z, z + n);
        k.zmax = *std::max_element(z, z + n);
    }
    // The match is made on the cartesian points, so the copies above must exist first. Matching
    // points let tricp carry on with the arrays it has already filled.
    if (c.continued && contour_work_matches(x, y, n)) {
        c.scatter_mode = contour_in_progress;
        return 0;
    }
    c.scatter_mode = contour_fresh;
    if (take_contour_work(x, y, n) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    return 0;
}

// Element in column i and row j, both from 1, of a matrix stored column by column. With 4 rows, i
// = 3 and j = 2 give index 1 + 4 * 2 = 9. The 64-bit product keeps a large matrix from overflowing
// int.
double z_at(const Contour& c, int i, int j) { return r8_ptr(c.z.address)[(j - 1) + std::int64_t{c.nrow} * (i - 1)]; }

// Values that are not finite leave the range alone. Callers start from lo = HUGE_VAL and hi =
// -HUGE_VAL, so lo > hi afterwards means that no finite value was seen.
void widen(double v, double& lo, double& hi) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

// The extents of the matrix data in cartesian units, and whether the matrix has holes.
int matrix_extents(Contour& c) {
    ContourCarry& k = contour_carry;
    const double* x = r8_ptr(c.x.address);
    const double* y = r8_ptr(c.y.address);
    k.xmin = k.ymin = HUGE_VAL;
    k.xmax = k.ymax = -HUGE_VAL;
    if (!c.sw.polar) {
        for (int i = 0; i < c.ncol; ++i) widen(x[i], k.xmin, k.xmax);
        for (int j = 0; j < c.nrow; ++j) widen(y[j], k.ymin, k.ymax);
    } else {
        for (int i = 0; i < c.ncol; ++i) {
            // Returns success with the extents half done; run tests the flag again before it uses
            // them.
            if (interrupted()) return 0;
            for (int j = 0; j < c.nrow; ++j) {
                widen(x[i] * static_cast<float>(cosd(y[j])), k.xmin, k.xmax);
                widen(x[i] * static_cast<float>(sind(y[j])), k.ymin, k.ymax);
            }
        }
    }
    // Written as a negation so that it also catches the untouched start values, where xmax is
    // still below xmin. An extent of zero width would later be divided by in sub_grid.
    if (!(k.xmax > k.xmin)) {
        error_message(routine, "minimum = maximum for independent variable");
        return 1;
    }
    if (!(k.ymax > k.ymin)) {
        error_message(routine, "minimum = maximum for dependent variable");
        return 1;
    }
    const double* z = r8_ptr(c.z.address);
    const std::int64_t size = std::int64_t{c.nrow} * c.ncol;
    bool any = false;
    // The scan covers the whole matrix, not a PARTIAL sub-grid, and does not stop early because it
    // answers two questions: whether any value is finite and whether any is not.
    for (std::int64_t e = 0; e < size; ++e) {
        if (std::isfinite(z[e]))
            any = true;
        else
            c.holes = true;
    }
    if (!any) {
        error_message(routine, "no finite values in the matrix");
        return 1;
    }
    return 0;
}

// An equal-scale box that reaches past the legend's edge xr is shrunk about its centre,
// keeping its shape, until its right side is at xr.
void keep_left_of_legend(float xr) {
    const float xl = getnam("XLAXIS"), xu = getnam("XUAXIS");
    const float yl = getnam("YLAXIS"), yu = getnam("YUAXIS");
    // Nothing to do when the box already ends left of the edge, and nothing possible when it
    // starts at or beyond it, where the factor below would be zero or negative.
    if (!(xu > xr) || !(xr > xl)) return;
    // With x from 10 to 90, y from 20 to 80 and the edge at 50, the factor is 40 / 80 = 0.5; the
    // height of 60 becomes 30 about the centre 50, so y runs from 35 to 65.
    const float f = (xr - xl) / (xu - xl);
    const float ym = (yl + yu) / 2.0f, half = (yu - yl) * f / 2.0f;
    (void)setnam("XUAXIS", xr);
    (void)setnam("YLAXIS", ym - half);
    (void)setnam("YUAXIS", ym + half);
}

// The frame: axes scaled as AUTOSCALE asks, and the rectangle of the data extents; with a
// legend (its edge xr > 0) the box stays left of it.
int draw_frame(const Contour& c, float xr) {
    const ContourCarry& k = contour_carry;
    std::int32_t bx = 0;
    std::int32_t by = 0;
    if (get_temp_space(bx, 5, 8) != 0 || get_temp_space(by, 5, 8) != 0) return 1;
    // Five points close the rectangle: it starts at the upper left corner, goes round and ends
    // where it began.
    const std::array<double, 5> xs{k.xmin, k.xmax, k.xmax, k.xmin, k.xmin};
    const std::array<double, 5> ys{k.ymax, k.ymax, k.ymin, k.ymin, k.ymax};
    std::copy(xs.begin(), xs.end(), r8_ptr(bx));
    std::copy(ys.begin(), ys.end(), r8_ptr(by));
    AttributeGuard guard{"MASK"};
    (void)setnam("MASK", 0.0f);
    // Positive scales the axes freely, -1 fits them to this rectangle at equal scales, 0 takes
    // equal scales from the present limits, and a value below -1 changes nothing. A box of equal
    // scales may run into the legend, hence the test after it.
    const int mode = miscellaneous.iauto;
    if (mode > 0)
        auto_axes();
    else if (mode == -1)
        commensurate(bx, by, 5);
    else if (mode == 0)
        scales_commensurate();
    if (c.sw.legend && mode <= 0) keep_left_of_legend(xr);
    CurveArrays curve;
    curve.initx = bx;
    curve.inity = by;
    curve.npt = 5;
    // Without a border the rectangle still goes along with the call, but just the axes are asked
    // for.
    orvanda_vexel(curve, c.sw.border ? draw_axes_then_curve : draw_axes_only);
    return 0;
}

// The sub-grid of PARTIAL, limited to the matrix.
int sub_grid(Contour& c) {
    c.i1 = 1;
    c.i2 = c.ncol;
    c.j1 = 1;
    c.j2 = c.nrow;
    if (!c.sw.partial) return 0;
    const ContourCarry& k = contour_carry;
    // Turns an axis limit into a grid index by its place between the extents: a limit of 5 on an
    // extent of 0 to 10 with 11 columns gives 0.5 * 10 = 5, so column 6. Clamping comes before the
    // + 1, so the result lies in 1 to n.
    const auto index = [](double lim, double lo, double hi, int n) {
        return std::clamp(saturated_int((lim - lo) / (hi - lo) * (n - 1)), 0, n - 1) + 1;
    };
    const double xlo = getnam("XMIN");
    const double xhi = getnam("XMAX");
    const double ylo = getnam("YMIN");
    const double yhi = getnam("YMAX");
    c.i1 = index(xlo, k.xmin, k.xmax, c.ncol);
    c.i2 = index(xhi, k.xmin, k.xmax, c.ncol);
    c.j1 = index(ylo, k.ymin, k.ymax, c.nrow);
    c.j2 = index(yhi, k.ymin, k.ymax, c.nrow);
    // Clamping would turn limits that lie wholly beside the data into a valid edge column, so that
    // case is tested on the limits themselves. Reversed limits show up as i1 > i2 or j1 > j2.
    const bool outside = xhi < k.xmin || xlo > k.xmax || yhi < k.ymin || ylo > k.ymax;
    if (outside || c.i1 > c.i2 || c.j1 > c.j2) {
        error_message(routine, "no data inside the axis limits");
        return 1;
    }
    return 0;
}

// The value range of scattered points: all of them, or with PARTIAL those inside the axis
// limits. 0, 1 after a message.
int scattered_range(const Contour& c, double& zmin, double& zmax) {
    if (!c.sw.partial) {
        zmin = contour_carry.zmin;
        zmax = contour_carry.zmax;
        return 0;
    }
    const double xlo = getnam("XMIN");
    const double xhi = getnam("XMAX");
    const double ylo = getnam("YMIN");
    const double yhi = getnam("YMAX");
    // Start values that cross over: if no point passes the test below, zmin stays above zmax and
    // the range is reported as empty. Points exactly on a limit count as inside.
    zmin = 1e30;
    zmax = -1e30;
    const double* x = r8_ptr(c.xs);
    const double* y = r8_ptr(c.ys);
    const double* z = r8_ptr(c.z.address);
    for (int i = 0; i < c.npts; ++i) {
        if (x[i] < xlo || x[i] > xhi || y[i] < ylo || y[i] > yhi) continue;
        zmin = std::min(zmin, z[i]);
        zmax = std::max(zmax, z[i]);
    }
    if (zmin > zmax) {
        error_message(routine, "no data inside the axis limits");
        return 1;
    }
    return 0;
}

// The value range of the sub-grid (finite values only). 0, 1 after a message; stop on an
// interrupt.
int value_range(Contour& c, double& zmin, double& zmax, bool& stop) {
    // Scattered data have no grid indices, so their range is taken point by point.
    if (c.scattered) return scattered_range(c, zmin, zmax);
    zmin = HUGE_VAL;
    zmax = -HUGE_VAL;
    for (int i = c.i1; i <= c.i2; ++i) {
        if (interrupted()) {
            stop = true;
            return 0;
        }
        for (int j = c.j1; j <= c.j2; ++j) widen(z_at(c, i, j), zmin, zmax);
    }
    // A sub-grid can consist of holes alone although matrix_extents found a finite value
    // elsewhere.
    if (zmin > zmax) {
        error_message(routine, "no finite values in the matrix");
        return 1;
    }
    contour_carry.zmin = zmin;
    contour_carry.zmax = zmax;
    return 0;
}

// int(q) for a quotient of levels, where a q within 1e-9 (relative) below the next whole
// number counts as that number: 3.9999999999 levels of rounding are 4.
int whole_quotient(double q, int& n) {
    const double next = std::floor(q) + 1.0;
    // An exact q of 4 has next = 5, a distance of 1, and is left alone; the margin grows with q
    // because rounding errors do.
    if (next - q <= 1e-9 * std::max(1.0, std::fabs(q))) q = next;
    return checked_int(q, n);
}

// The level choice: given levels (SPECIFIC), or n [min [inc]].
int choose_levels(Contour& c, bool& stop) {
    if (c.sw.specific) {
        // Kept for the message below, as read_list moves c.fld on.
        const std::string typed = store_cmd::field(c.fld);
        if (read_list(c, "expecting contour level(s)", "expecting contour levels (scalar or vector)", c.levels, c.numc) !=
            0)
            return 1;
        const double* given = r8_ptr(c.levels);
        if (!std::all_of(given, given + c.numc, [](double v) { return std::isfinite(v); })) {
            error_message(routine, typed + (c.numc == 1 ? " is not a finite number" : " holds a value that is not a finite number"));
            return 1;
        }
        store_cmd::set_echo_line(c.echo);
        write_stack_line(c.echo);
        return 0;
    }
    double n = 0.0;
    if (read_scalar(c, "number of contours", n) != 0) return 1;
    int nsigned = 0;
    if (checked_int(n, nsigned) != 0) {
        error_message(routine, "number of contours requested is too large");
        return 1;
    }
    // Widened before the sign is changed, since -2147483648 has no positive int. It becomes
    // 2147483648 here and the test against INT32_MAX turns it away.
    const std::int64_t count = nsigned < 0 ? -std::int64_t{nsigned} : nsigned;
    if (count == 0) {
        error_message(routine, "number of contours requested = 0");
        return 1;
    }
    if (count == 1) {
        error_message(routine, "number of contours requested < 2");
        return 1;
    }
    if (count > INT32_MAX) {
        error_message(routine, "number of contours requested is too large");
        return 1;
    }
    c.numc = static_cast<int>(count);
    bool has_min = false;
    bool has_inc = false;
    double vmin = 0.0;
    double inc = 0.0;
    // The minimum and increment are optional, but an increment can be typed only after a minimum.
    if (line().nfld >= c.fld) {
        if (read_scalar(c, "minimum contour level", vmin) != 0) return 1;
        has_min = true;
        if (line().nfld >= c.fld) {
            // Read here and not through read_scalar, which would add the field to the history
            // before the test for zero.
            const std::size_t i = open_operand_field(c.fld);
            ParseInputLine& p = line();
            bool given = false;
            inc = p.reals[i];
            if (get_scalar(p.strings[i], p.lenst[i], inc, p.itype[i], routine, "contour level increment", given,
                           false, 0.0) != 0)
                return 1;
            if (inc == 0.0) {
                error_message(routine, "contour increment = 0");
                return 1;
            }
            add_field(c);
            has_inc = true;
        }
    }
    store_cmd::set_echo_line(c.echo);
    write_stack_line(c.echo);
    // With both typed the data are not searched and the levels may lie outside them: count 5,
    // minimum 10 and increment 2.5 give 10, 12.5, 15, 17.5 and 20. A negative increment gives
    // falling levels.
    if (has_min && has_inc) {
        c.zmins = vmin;
        c.zincs = inc;
        c.min_typed = true;
        return 0;
    }
    double zmin = 0.0;
    double zmax = 0.0;
    if (value_range(c, zmin, zmax, stop) != 0) return 1;
    if (stop) return 0;
    // A negative count asks for exactly that many levels, not rounded to neat values. For -4 on
    // data from 0 to 10 the step is 10 / 5 = 2 and the levels are 2, 4, 6 and 8, clear of both
    // ends.
    if (nsigned < 0) {
        if (has_min) {
            c.zmins = vmin;
            c.zincs = (zmax - c.zmins) / (c.numc + 1.0);
            c.min_typed = true;
        } else {
            c.zincs = (zmax - zmin) / (c.numc + 1.0);
            c.zmins = zmin + c.zincs;
        }
        return 0;
    }
    if (has_min) zmin = vmin;
    double zmaxs = 0.0;
    double zincs = 0.0;
    double zmins = 0.0;
    scale1d(zmin, zmax, c.numc, zmins, zmaxs, zincs);
    // Guards the division and the loops below: a step that is zero, negative or not a number would
    // leave them without progress.
    if (!(zincs > 0.0) || !std::isfinite(zmins) || !std::isfinite(zmaxs)) {
        if (zmin <= zmax) error_message(routine, "no contour levels inside the data range");
        return 1;
    }
    int steps = 0;
    // INT32_MAX itself is refused because one is added to it next.
    if (whole_quotient((zmaxs - zmins) / zincs, steps) != 0 || steps == INT32_MAX) {
        error_message(routine, "number of contours requested is too large");
        return 1;
    }
    int numc = steps + 1;
    // Levels at or beyond the ends of the range are dropped. If scale1d gives 0 to 10 by 2 for
    // data from 0.5 to 9, there are 6 levels; 0 and 10 go, leaving 2, 4, 6 and 8. The count drawn
    // can thus differ from the count typed.
    while (numc > 0 && zmins <= zmin) {
        zmins += zincs;
        --numc;
    }
    while (numc > 0 && zmaxs >= zmax) {
        zmaxs -= zincs;
        --numc;
    }
    if (numc <= 0) {
        error_message(routine, "no contour levels inside the data range");
        return 1;
    }
    c.numc = numc;
    c.zmins = zmins;
    c.zincs = zincs;
    return 0;
}

// The value of level k, from 1. It is worked out afresh from the minimum each time, so rounding
// does not build up from level to level. With -0.3 and a step of 0.1, level 4 comes out near
// 5.6e-17 and is returned as 0, which matters for its label. A typed minimum is returned
// untouched.
double level_of(const Contour& c, int k) {
    if (c.sw.specific) return r8_ptr(c.levels)[k - 1];
    if (k == 1 && c.min_typed) return c.zmins;
    const double level = c.zmins + (k - 1) * c.zincs;
    // A computed level that should be zero often misses it by a rounding step.
    if (std::fabs(level) < 1e-9 * std::fabs(c.zincs)) return 0.0;
    return level;
}

// The coarser the data, the finer the subdivision. From 50 to 99 points the directions differ: a
// matrix of 60 by 60 gets 3 in x and 5 in y. A typed size is left as it is.
void default_interpolation(Contour& c) {
    if (c.sw.interpsize) return;
    const auto factor = [](int n, bool y) {
        if (n < 20) return 10;
        if (n < 50) return 5;
        if (n < 100) return y ? 5 : 3;
        return 2;
    };
    c.intrpx = factor(c.x.n1, false);
    c.intrpy = factor(c.y.n1, true);
}

// Per-level result vectors in temporary space.
struct Results {
    // Pool addresses, one value per level, with level k at index k - 1. counts and sums are the
    // raw mesh totals from which area and volume are worked out as percentages.
    std::int32_t area = 0, volume = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::int32_t counts = 0, sums = 0;
    std::int32_t xc = 0, yc = 0;  // coordinate matrices
    int nr = 0;                   // their rows: the longest column's
    struct Column {
        std::vector<double> x, y;
    };
    std::vector<Column> columns;  // the levels' points until the matrices are made
};

// Call this after numc has its final value, as it sizes the arrays. With SPECIFIC, levels already
// points to the given list and must not be replaced; otherwise trace_levels fills the new array.
int take_results(Contour& c, Results& r) {
    const std::int64_t n = c.numc;
    for (std::int32_t* a : {&r.area, &r.volume, &r.xmin, &r.xmax, &r.ymin, &r.ymax, &r.counts, &r.sums})
        if (get_temp_space(*a, n, 8) != 0) return 1;
    if (!c.sw.specific && get_temp_space(c.levels, n, 8) != 0) return 1;
    return 0;
}

// Column k of the coordinate matrices from the store: kept apart until every level is
// traced, so that the matrices are made once, at their final size.
void store_column(const Contour& c, Results& r, int k) {
    const OrvandaCntrs& s = orvanda_cntrs;
    if (r.columns.empty()) r.columns.resize(static_cast<std::size_t>(c.numc));
    Results::Column& col = r.columns[static_cast<std::size_t>(k - 1)];
    col.x.assign(r8_ptr(s.ivx), r8_ptr(s.ivx) + s.npltd);
    col.y.assign(r8_ptr(s.ivy), r8_ptr(s.ivy) + s.npltd);
    // One row more than the points, for the count at the head of the column: 7 points need 8 rows.
    r.nr = std::max(r.nr, s.npltd + 1);
}

// The coordinate matrices: column k holds the count of level k's points, its points, then
// zeros up to the longest column's rows. 0, 1 after a message, 2 when interrupted.
int make_coordinate_matrices(const Contour& c, Results& r) {
    // With no points at all there is still one row, which holds the counts of 0.
    r.nr = std::max(r.nr, 1);
    const std::int64_t size = std::int64_t{r.nr} * c.numc;
    if (get_temp_space(r.xc, size, 8) != 0 || get_temp_space(r.yc, size, 8) != 0) return 1;
    r.columns.resize(static_cast<std::size_t>(c.numc));
    for (int k = 0; k < c.numc; ++k) {
        if (interrupted()) return 2;
        Results::Column& col = r.columns[static_cast<std::size_t>(k)];
        const std::int64_t first = std::int64_t{k} * r.nr;
        for (const auto& [address, values] : {std::pair{r.xc, &col.x}, std::pair{r.yc, &col.y}}) {
            double* out = r8_ptr(address) + first;
            // With 5 rows, a level of 2 points fills its column with 2, the two values, 0 and 0.
            // The count lets a reader tell the filling from real zeros.
            out[0] = static_cast<double>(values->size());
            std::copy(values->begin(), values->end(), out + 1);
            std::fill(out + 1 + values->size(), out + r.nr, 0.0);
        }
        col = {};  // given back at once
    }
    return 0;
}

int put_output(std::string_view name, std::int32_t address, int rows, int columns, int dim,
               std::string_view history) {
    const IndexSpec none;
    return put_variable(name, 0, none, none, none, dim, 0.0, address, rows, dim == 1 ? 0 : columns, 0, history,
                        routine);
}

// Stops at the first variable that cannot be stored; those before it remain. Given levels are not
// stored again as CCONT, and scattered data end after it because no extent is gathered for their
// lines.
int store_outputs(const Contour& c, const Results& r) {
    const std::string& h = c.echo;
    if (c.sw.coordinates) {
        if (put_output("XCNT", r.xc, r.nr, c.numc, 2, h) != 0) return 1;
        if (put_output("YCNT", r.yc, r.nr, c.numc, 2, h) != 0) return 1;
    }
    if (!c.sw.specific && put_output("CCONT", c.levels, c.numc, 0, 1, h) != 0) return 1;
    if (c.scattered) return 0;
    if (c.sw.areas && put_output("CAREA", r.area, c.numc, 0, 1, h) != 0) return 1;
    if (c.sw.volumes && put_output("CVOLM", r.volume, c.numc, 0, 1, h) != 0) return 1;
    if (put_output("CXMIN", r.xmin, c.numc, 0, 1, h) != 0) return 1;
    if (put_output("CXMAX", r.xmax, c.numc, 0, 1, h) != 0) return 1;
    if (put_output("CYMIN", r.ymin, c.numc, 0, 1, h) != 0) return 1;
    return put_output("CYMAX", r.ymax, c.numc, 0, 1, h);
}

// One level of scattered data on the plot's work arrays.
int contour_scattered(const Contour& c, double level, double label) {
    const ContourScatteredWork& w = contour_scattered_work;
    // The spans are measured by the point count the work arrays were made for, which
    // scattered_points has matched to npts. A change to either per-point constant must go with the
    // allocation in take_contour_work.
    const auto n = static_cast<std::size_t>(w.n);
    return tricp(r8_ptr(c.xs), r8_ptr(c.ys), r8_ptr(c.z.address), c.npts, level, label,
                 std::span<double>(r8_ptr(w.wk), n * contour_wk_per_point),
                 std::span<std::int32_t>(i4_ptr(w.iwk), n * contour_iwk_per_point), c.scatter_mode);
}

// The level loop. 0 when done, 1 on failure; stop on an interrupt.
int trace_levels(Contour& c, Results& r, bool& stop, double totarea, double totvolm) {
    OrvandaCntrs& s = orvanda_cntrs;
    // The grid is the whole matrix even with PARTIAL; the sub-grid bounds serve the value range
    // and the mesh sums. The row count is also idimx, the distance between neighbouring columns in
    // z.
    ContourGrid grid;
    grid.x = r8_ptr(c.x.address);
    grid.nx = c.ncol;
    grid.y = r8_ptr(c.y.address);
    grid.ny = c.nrow;
    grid.z = r8_ptr(c.z.address);
    grid.idimx = c.nrow;
    grid.polar = c.sw.polar;
    grid.holes = c.holes;
    if (c.scattered) forget_triangle_ranges();
    // With a legend, lines are labelled by running number, and a continued plot counts on: after a
    // last label of 5 the next levels are 6, 7 and so on. Without one, the level itself is the
    // label.
    const double first_label = std::trunc(contour_carry.last_label);
    double label = 0.0;
    for (int k = 1; k <= c.numc; ++k) {
        const double level = level_of(c, k);
        if (!c.sw.specific) r8_ptr(c.levels)[k - 1] = level;
        // The index stays inside the list because run has cut numc to the number of colours.
        // Ending puts the colour back.
        if (c.sw.colours) (void)setnam("COLOUR", static_cast<float>(r8_ptr(c.colours)[k - 1]));
        double& area = r8_ptr(r.area)[k - 1];
        double& volume = r8_ptr(r.volume)[k - 1];
        // A count of 25 in a total of 200 gives 12.5 percent. A total of 0, as when the measures
        // were not asked for, gives 0 and avoids the division.
        area = totarea > 0 ? r8_ptr(r.counts)[k - 1] * 100.0 / totarea : 0.0;
        volume = totvolm > 0 ? r8_ptr(r.sums)[k - 1] * 100.0 / totvolm : 0.0;
        label = level;
        if (c.sw.legend) {
            label = first_label + k;
            if (contour_legend_line(saturated_int(label), level, area, volume, c.sw.areas, c.sw.volumes) != 0)
                return 1;
        }
        // The store is emptied for each level, so that store_column finds the points of this level
        // alone.
        s.npltd = 0;
        if (c.sw.coordinates) {
            std::fill_n(r8_ptr(s.ivx), s.mxplt, 0.0);
            std::fill_n(r8_ptr(s.ivy), s.mxplt, 0.0);
        }
        if (c.scattered) {
            if (contour_scattered(c, level, label) != 0) return 1;
            if (interrupted()) {
                stop = true;
                return 0;
            }
            // Set after a level has ended without failure or interrupt. From then on the next
            // level, or a later CONTINUE, treats the plot and the prepared work arrays as usable.
            s.cmode = contour_in_progress;
            c.scatter_mode = contour_in_progress;
            contour_scattered_work.prepared = true;
            if (c.sw.coordinates) store_column(c, r, k);
            continue;
        }
        // tour1b gathers the extent of the lines as they are traced, so it must be cleared before
        // each level or it would include the earlier ones.
        clear_tour_extent();
        if (cntour(grid, level, label) != 0) return 1;
        if (interrupted()) {
            stop = true;
            return 0;
        }
        r8_ptr(r.xmin)[k - 1] = tour1b.xmin;
        r8_ptr(r.xmax)[k - 1] = tour1b.xmax;
        r8_ptr(r.ymin)[k - 1] = tour1b.ymin;
        r8_ptr(r.ymax)[k - 1] = tour1b.ymax;
        s.cmode = contour_in_progress;
        if (c.sw.coordinates) store_column(c, r, k);
    }
    // Kept for the numbering of the next CONTINUE.
    if (c.sw.cont) contour_carry.last_label = label;
    return 0;
}

// The order of the reads is the order of the typed fields: interpolation size, colours, data, then
// levels. Each read moves c.fld, so moving one of them changes what the others take. The frame
// comes before the levels because PARTIAL needs the axis limits it leaves behind.
int run(Contour& c, Ending& ending, bool& stop) {
    OrvandaCntrs& s = orvanda_cntrs;
    read_switches(c);
    s.stcor = false;
    if (c.sw.legend && miscellaneous.legsiz <= 0.0f) {
        warning_message(routine, "legend is on, but LEGSIZ = 0, legend will be turned off");
        c.sw.legend = false;
    }
    // CONTINUE with no plot in progress starts a new one, frame included. A true continuation
    // switches axes and border off, since they are already on the page.
    c.continued = c.sw.cont && s.cmode == contour_in_progress;
    if (c.continued) c.sw.axes = c.sw.border = false;
    if (c.sw.legend || c.sw.cont) ending.save_font();
    vexel_r_first.first = true;
    vexel_number_first.first = true;
    if (c.sw.interpsize && read_interpsize(c) != 0) return 1;
    if (c.sw.colours && read_list(c, "expecting colour(s)", "expecting colour(s) scalar or vector", c.colours, c.numcl) != 0)
        return 1;
    if (read_operands(c) != 0) return 1;
    if (c.scattered && scattered_checks(c) != 0) return 1;
    if (!c.continued) {
        if ((c.scattered ? scattered_points(c) : matrix_extents(c)) != 0) return 1;
        if (interrupted()) {
            stop = true;
            return 0;
        }
        float xr = 0.0f;
        if (c.sw.legend) {
            // Making room for the legend changes the axis box. With RESET the returned value is
            // put back at the end; with NORESET the changed box stays for later commands.
            const float saved = contour_legend_frame(xr);
            if (c.sw.reset) ending.save_xuaxis(saved);
        }
        if (c.sw.axes) {
            if (draw_frame(c, xr) != 0) return 1;
            if (interrupted()) {
                stop = true;
                return 0;
            }
        }
        if (c.sw.legend) contour_legend_heading(xr, c.sw.areas, c.sw.volumes);
        transparent_mode(0);
        // Remembered after the legend and axes have settled the box, so that a continued plot can
        // draw into the same one.
        contour_carry.frame_xuaxis = getnam("%XUAXIS");
    } else {
        // The lines go into the axis box of the plot's frame, which a legend's RESET has
        // widened again since; the box is given back at the end.
        ending.save_xuaxis(getnam("%XUAXIS"));
        (void)setnam("%XUAXIS", contour_carry.frame_xuaxis);
        if (c.scattered) {
            if (scattered_points(c) != 0) return 1;
        } else {
            // matrix_extents is not run for a continued plot, as it would replace the stored
            // extents, so the holes are looked for here.
            const double* z = r8_ptr(c.z.address);
            const std::int64_t size = std::int64_t{c.nrow} * c.ncol;
            c.holes = std::any_of(z, z + size, [](double v) { return !std::isfinite(v); });
        }
    }
    if (!c.scattered && sub_grid(c) != 0) return 1;
    if (choose_levels(c, stop) != 0) return 1;
    if (stop) return 0;
    if (c.sw.colours && c.numcl != c.numc) {
        warning_message(routine, c.sw.specific ? "lengths of contour vector and colour vector not equal, using minimum length"
                                               : "number of contour levels and colour vector not equal, using minimum");
        // Must come before take_results and the mesh sums, which size their work by numc: 8 levels
        // with 5 colours become the first 5 levels.
        c.numc = std::min(c.numc, c.numcl);
    }
    Results r;
    if (take_results(c, r) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    default_interpolation(c);
    double totarea = 0.0;
    double totvolm = 0.0;
    // Measured before tracing because each legend line prints its percentages as its level is
    // drawn. The levels are computed here by level_of, since the stored array is not filled until
    // trace_levels runs.
    if (c.sw.areas || c.sw.volumes) {
        std::vector<double> levels(static_cast<std::size_t>(c.numc));
        for (int k = 1; k <= c.numc; ++k) levels[static_cast<std::size_t>(k - 1)] = level_of(c, k);
        ContourMesh mesh{r8_ptr(c.z.address), c.nrow, c.i1, c.i2, c.j1, c.j2, c.intrpx, c.intrpy};
        const auto n = static_cast<std::size_t>(c.numc);
        if (!contour_mesh_sums(mesh, levels, std::span<double>(r8_ptr(r.counts), n), std::span<double>(r8_ptr(r.sums), n),
                               totarea, totvolm)) {
            // A false result is taken as an interrupt, so no message is given.
            stop = true;
            return 0;
        }
    }
    if (c.sw.coordinates) {
        // Starting room for 64 points per level. stcor, which switches the collecting on, is set
        // after both arrays exist.
        s.mxplt = 64;
        s.npltd = 0;
        if (get_temp_space(s.ivx, s.mxplt, 8) != 0 || get_temp_space(s.ivy, s.mxplt, 8) != 0) {
            error_message(routine, "allocating dynamic array space");
            return 1;
        }
        s.stcor = true;
    }
    if (c.continued) (void)setlab("FONT", "STANDARD");
    // A fresh plot forgets the label boxes and rings of earlier ones; a continued plot keeps them
    // along with its numbering.
    if (s.cmode == contour_fresh) {
        contour_carry.last_label = 0.0;
        contour_labels.boxes.clear();
        contour_labels.rings.clear();
    }
    if (trace_levels(c, r, stop, totarea, totvolm) != 0) return 1;
    if (stop) return 0;
    // Collecting is switched off before the final output, which is not part of any level.
    s.stcor = false;
    if (c.sw.cont) ending.restore_font();
    flush_plot();
    if (c.sw.coordinates) {
        const int status = make_coordinate_matrices(c, r);
        // Status 2 is an interrupt and ends the command without failure, but before any variable
        // is stored.
        stop = status == 2;
        if (status != 0) return stop ? 0 : 1;
    }
    return store_outputs(c, r);
}

}  // namespace

int contour() {
    // Declared first and so destroyed last, after the Contour record that refers to the temporary
    // arrays it frees.
    Ending ending;
    Contour c;
    bool stop = false;
    const int rc = run(c, ending, stop);
    // With CONTINUE the plot is kept even after an interrupt, but not after a failure, because
    // fail() below outweighs it.
    if (c.sw.cont) ending.keep_plot();
    if (rc != 0) return ending.fail();
    return 0;
}
