// SURFACE: a matrix drawn as a surface net or a lego plot seen from any angle, with hidden
// lines removed and optionally coloured by height, on the current page inside the current
// window. Reads the operands, scales the heights to integers and hands them to hst2d.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "contour/contour_commands.h"
#include "contour/operand_fields.h"
#include "contour/surface_drawing.h"
#include "contour/surface_state.h"
#include "platform/interrupt.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "numeric/qualifier_matcher.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "SURFACE";
constexpr std::int64_t horizon_entries = 25088;

struct Options {
    bool colour = false;
    int type = surface_net;
    int direction = lines_both;
};

// The position of a name here is the case number in read_options, so a name that is inserted or
// moved needs the cases renumbered.
constexpr std::array<std::string_view, 9> surface_qualifiers{
    "COLOUR", "NOCOLOUR", "COLOR", "NOCOLOR", "NORMAL", "HISTOGRAM", "XZLINES", "XLINES", "ZLINES"};
const QualifierRegistration surface_qualifiers_registered{"SURFACE", surface_qualifiers};

void read_options(Options& o, std::string& echo) {
    // Each name also has a negated form. XLINES and ZLINES are each other's opposite, so a negated
    // XLINES draws lines along z only; the default case is the last name, ZLINES.
    numeric::read_qualifiers(routine, surface_qualifiers, echo, [&o](int k, bool negated) {
        switch (k) {
        case 0:
        case 2: o.colour = !negated; break;
        case 1:
        case 3: o.colour = negated; break;
        case 4: o.type = negated ? surface_lego : surface_net; break;
        case 5: o.type = negated ? surface_net : surface_lego; break;
        case 6: o.direction = negated ? lines_x : lines_both; break;
        case 7: o.direction = negated ? lines_z : lines_x; break;
        default: o.direction = negated ? lines_x : lines_z; break;
        }
    });
}

// A view operand of field f, with its default; the field text is added to the echo.
int read_view_scalar(int f, std::string_view what, double default_value, double& value, std::string& echo) {
    const std::size_t i = open_operand_field(f);
    ParseInputLine& p = parseinputline;
    bool given = false;
    value = p.reals[i];
    if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], routine, what, given, true, default_value) != 0)
        return 1;
    // Added only once the operand was read, so the echo lists the fields in command order.
    echo += " " + store_cmd::field(f);
    if (!std::isfinite(value)) {
        error_message(routine, std::string(what) + " is not a finite number");
        return 1;
    }
    return 0;
}

// The view defaults appear again in the read_view_scalar calls, which set the values actually
// used; change both together.
struct Operands {
    std::int32_t matrix = 0;
    int rows = 0, columns = 0;
    double theta = -40.0, phi = -40.0, vscale = 1.0, pedestal = 0.0;
};

int read_operands(Operands& o, std::string& echo) {
    const std::size_t i = open_operand_field(2);
    ParseInputLine& p = parseinputline;
    if (get_matrix(p.strings[i], p.lenst[i], p.itype[i], routine, "matrix to plot", o.matrix, o.rows, o.columns) !=
        0)
        return 1;
    const std::string text = store_cmd::field(2);
    echo += " " + text;
    // Widened before multiplying, so a large matrix cannot overflow an int.
    const auto cells = static_cast<std::size_t>(o.rows) * static_cast<std::size_t>(o.columns);
    const std::span<const double> heights(r8_ptr(o.matrix), cells);
    // One infinite cell would make the scale in scale_heights zero and flatten the whole surface,
    // so the matrix is refused before anything is allocated.
    for (const double a : heights) {
        if (!std::isfinite(a)) {
            error_message(routine, text + " holds a value that is not a finite number");
            return 1;
        }
    }
    if (read_view_scalar(3, "rotation angle about x-axis", -40.0, o.theta, echo) != 0) return 1;
    if (read_view_scalar(4, "rotation angle about z-axis", -40.0, o.phi, echo) != 0) return 1;
    if (read_view_scalar(5, "vertical scale factor", 1.0, o.vscale, echo) != 0) return 1;
    return read_view_scalar(6, "pedestal size scale factor", 0.0, o.pedestal, echo);
}

struct WorkArrays {
    std::int32_t mask = 0, heights = 0, xdata = 0, ydata = 0;
};

// Arrays already taken when a later request fails are not freed here; my_hist2d deletes all
// temporary space at the end.
int take_work_arrays(const Operands& o, std::int64_t ndata, WorkArrays& w) {
    const std::int64_t cells = std::int64_t{o.rows} * o.columns;
    if (get_temp_space(w.mask, horizon_entries, 4) != 0 || get_temp_space(w.heights, cells, 4) != 0 ||
        get_temp_space(w.xdata, ndata, 8) != 0 || get_temp_space(w.ydata, ndata, 8) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    return 0;
}

int surface() {
    Options opt;
    std::string echo = "SURFACE";
    read_options(opt, echo);
    Operands o;
    if (read_operands(o, echo) != 0) return 1;
    // Both must be set before hst2d runs: the pedestal enters the vertical scale and every height,
    // and hcolour decides whether the height range is found.
    hst2d_common.hcolour = opt.colour;
    hst2d_common.pdstl = o.pedestal;
    // The sign typed for this angle does not matter: 40 and -40 both become -40.
    const double theta = -std::fabs(o.theta);

    const std::int64_t longest = std::max(o.rows, o.columns);
    // One array length serves both directions, hence the longer side. A net needs one point per
    // cell, a staircase two per cell and two to close it: 30 rows by 20 columns take 30 or 62
    // elements.
    const std::int64_t ndata = opt.type == surface_lego ? 2 * longest + 2 : longest;
    WorkArrays w;
    if (take_work_arrays(o, ndata, w) != 0) return 1;
    const auto cells = static_cast<std::size_t>(std::int64_t{o.rows} * o.columns);
    const std::span<std::int32_t> heights(i4_ptr(w.heights), cells);
    // The scaled integers go into a work array; the user's matrix is left as it is.
    scale_heights(std::span<const double>(r8_ptr(o.matrix), cells), heights);
    const auto n = static_cast<std::size_t>(ndata);
    // Columns are passed as nx and rows as nz, so columns run along x and rows along z. The result
    // is nonzero only when a profile does not fit into xdata and ydata.
    if (hst2d(heights, o.columns, o.rows, o.vscale, theta, o.phi, opt.type, opt.direction,
              std::span<std::int32_t>(i4_ptr(w.mask), static_cast<std::size_t>(horizon_entries)),
              std::span<double>(r8_ptr(w.xdata), n), std::span<double>(r8_ptr(w.ydata), n)) != 0) {
        error_message(routine, "exceeded dimension in HST2D routine");
        return 1;
    }
    // hst2d returns 0 for an interrupted drawing as well, so the flag is looked at separately to
    // keep its echo from being written.
    if (ctrlc.ctrlc_called == 0) write_stack_line(echo);
    return 0;
}

}  // namespace

int my_hist2d() {
    const int status = surface();
    delete_temp_space();
    return status;
}
