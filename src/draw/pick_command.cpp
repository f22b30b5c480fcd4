// The PICK command: reads positions off the current graph with the graphics cross-hair into
// vectors, and reads stored REPLOT curves at the picked x; its qualifiers select the matrix
// and counts modes (pick_modes.cpp). The marks it draws go to the screen only. Called by
// the dispatcher.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/attributes.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "devices/crosshair.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/cross_hair.h"
#include "draw/cursor_readout.h"
#include "draw/dinter.h"
#include "draw/draw_commands.h"
#include "draw/pick_modes.h"
#include "draw/pick_support.h"
#include "graph/page_services.h"
#include "graph/replot_store.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace pick {

// Resolves an output field to the variable it names and leaves the name and indices in t. The name
// comes back through the shared getvariableerror record, not an argument, so it is copied before
// the next field is looked up. The field joins the echo only once it has been accepted.
int parse_target(int field, Target& t, std::string& echo) {
    int index = 0, ier = 0;
    get_output_variable(dispcmd::typed_field(field), index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    // The length is clamped to 0..32, so a negative or oversized lng cannot spoil the substring.
    t.name = std::string(
        getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(std::clamp(getvariableerror.lng, 0, 32))));
    echo += ' ' + dispcmd::typed_field(field);
    return 0;
}

// Copies a result list into pool space and passes it to put_variable. With cols 0 it becomes a
// vector of rows values; a positive cols makes a matrix, whose values must already lie column by
// column. The pool space is not released here: my_pick drops it after the mode returns.
int store(const Target& t, const std::vector<double>& values, int rows, int cols, const std::string& echo) {
    std::int32_t at = 0;
    // At least one 8-byte element is requested, even for an empty list.
    if (get_temp_space(at, std::max<std::int64_t>(static_cast<std::int64_t>(values.size()), 1), 8) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    std::copy(values.begin(), values.end(), r8_ptr(at));
    const int kind = cols > 0 ? kind_matrix : kind_vector;
    return put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, kind, 0.0, at, rows, cols, 0, echo, routine);
}

// value starts as the number the parser left for the field, and get_scalar then receives it
// together with the field's text and type. A failed field is not added to the echo.
int number_field(int field, std::string_view command, std::string_view what, double& value, std::string& echo) {
    ParseInputLine& p = parseinputline;
    bool given = false;
    value = p.reals[static_cast<std::size_t>(field)];
    if (get_scalar(p.strings[static_cast<std::size_t>(field)], p.lenst[static_cast<std::size_t>(field)], value,
                   p.itype[static_cast<std::size_t>(field)], command, what, given, false, 0.0) != 0)
        return 1;
    echo += ' ' + dispcmd::typed_field(field);
    return 0;
}

}  // namespace pick

namespace {

using namespace pick;

// The plain mode's outputs: x, y and the curve read-outs, one list each.
struct Plain {
    // 0 means no fixed count: picking goes on until Q or E.
    std::int32_t nfixed = 0;
    bool polygon = false, display = true;
    // Stays false when no outputs were typed; points are then shown and marked but not stored.
    bool named = false;
    std::vector<Target> targets;
    std::vector<int> curves;  // curve number of each output from the third on
    // values[0] holds x, values[1] holds y, and values[k + 2] holds the read-out of curves[k]. The
    // 50 lists match the limit on targets in plain_mode.
    std::array<std::vector<double>, 50> values;
    int nump = 0;
};

constexpr std::string_view menu[] = {
    "            CONTROL CODES ",
    " D=digitize  R=record  M=marker  C=connect  Q=quit  /=alphanumeric clear",
    " ",
    " point #          graph units",
    " recorded        x            y",
    " ",
};

void write_menu() {
    transparent_mode(0);
    transparent_mode2(0);
    for (const std::string_view line : menu) (void)recio::write_record(plot_output_unit.iouts, line);
}

void show_point(int count, double x, double y) {
    transparent_mode(0);
    transparent_mode2(0);
    // The line is ended here: the next text starts on a line of its own.
    (void)recio::write_record(plot_output_unit.iouts, formatted("(6X,I3,7X,4(1P,D11.4,2X))", {count, x, y}));
}

// The curve number indexes the replot tables directly, so it must have passed the range and
// point-count checks in plain_mode.
double curve_value(int curve, double x) {
    const auto c = static_cast<std::size_t>(curve);
    const int n = replot_common.numrepl[c];
    double y = 0.0;
    dinter(r8_ptr(replot_common.inty[c]), &y, r8_ptr(replot_common.intx[c]), &x, n, 1);
    return y;
}

// Appends one value to each list in use, which keeps them all nump long. nump is raised first, so
// the first point is shown as number 1.
void record(Plain& s, const Geometry& g, const Read& r) {
    ++s.nump;
    const double x = g.data_x(r.px), y = g.data_y(r.py);
    s.values[0].push_back(x);
    s.values[1].push_back(y);
    if (s.display) show_point(s.nump, x, y);
    for (std::size_t k = 0; k < s.curves.size(); ++k) s.values[k + 2].push_back(curve_value(s.curves[k], x));
}

void pick_loop(Plain& s, const Geometry& g) {
    bool connect = false;
    if (s.display) write_menu();
    // The cross-hair starts in the middle of the axis box: limits of 2 and 10 give 6.
    float x0 = g.xlaxis + (g.xuaxis - g.xlaxis) * 0.5f, y0 = g.ylaxis + (g.yuaxis - g.ylaxis) * 0.5f;
    for (;;) {
        const Read r = read_cursor(x0, y0);
        if (r.key == 'Q' || r.key == 'E') break;
        switch (r.key) {
        case 'D':
            // D leaves nump alone, so the number shown is that of the last recorded point, or 0
            // before the first.
            if (s.display) show_point(s.nump, g.data_x(r.px), g.data_y(r.py));
            break;
        case 'R':
            record(s, g, r);
            plot_r(r.px, r.py, 3);
            connect = true;
            break;
        case 'M':
        case ' ':
            record(s, g, r);
            plot_x(r.px, r.py);
            connect = true;
            break;
        case 'C':
            record(s, g, r);
            // The first recorded point has nothing to join to, so it uses pen code 3, a move;
            // after any recorded point, C uses 2 and draws. The line comes before the mark, while
            // the pen is still at the earlier point.
            plot_r(r.px, r.py, connect ? 2 : 3);
            connect = true;
            plot_x(r.px, r.py);
            break;
        case 'O':
            write_menu();
            // O also turns the display on for the rest of the loop, even if NODISPLAY was given.
            s.display = true;
            break;
        case '/':
            transparent_mode(0);
            transparent_mode2(0);
            cltrans();
            break;
        default: say("*** undefined key ***"); break;
        }
        // Only recorded points count towards the limit. With a count of 3, any number of D keys
        // may be used and the loop ends after the third R, M, space or C.
        if (s.nfixed > 0 && s.nump >= s.nfixed) break;
    }
    if (s.polygon && s.nump > 0) {
        // Closing the polygon repeats the first entry in each list, read-outs included: four
        // picked corners give five values, and nump must follow because it becomes the stored
        // length.
        for (std::size_t k = 0; k < s.curves.size() + 2; ++k) s.values[k].push_back(s.values[k].front());
        ++s.nump;
    }
    xvst_alpha();
}

struct Flags {
    bool polygon = false, matrix = false, min = false, max = false, vector = true, counts = false, npts = false,
         display = true;
};

int plain_mode(Flags& f, std::string& echo) {
    const ParseInputLine& p = parseinputline;
    Plain s;
    if (f.polygon && f.npts) {
        warning_message("PICK\\POLYGON", "NPTS qualifier will be ignored");
        f.npts = false;
    }
    // Field 0 is the command itself, so parameters start at 1, or at 2 when NPTS takes field 1 as
    // its count.
    int next = 1;
    if (f.npts) {
        double value = 0;
        if (number_field(1, "PICK\\NPTS", "number of points", value, echo) != 0) return 1;
        const int n = saturated_int(value);
        if (n < 0) return error_message("PICK\\NPTS", "number of points < 0"), 1;
        if (n == 0) return error_message("PICK\\NPTS", "number of points = 0"), 1;
        s.nfixed = n;
        next = 2;
    }
    if (next < p.nfld && p.itype[static_cast<std::size_t>(next)] == 2) {
        s.targets.resize(2);
        if (parse_target(next, s.targets[0], echo) != 0 || parse_target(next + 1, s.targets[1], echo) != 0) return 1;
        s.named = true;
        next += 2;
        // The loop ends at the first field that is not text, when the default curve number would
        // pass the last stored curve, or when the 50 lists are used up.
        while (next < p.nfld && p.itype[static_cast<std::size_t>(next)] == 2 &&
               static_cast<int>(s.targets.size()) - 1 <= replot_common.ireplot && s.targets.size() < 50) {
            Target t;
            if (parse_target(next, t, echo) != 0) return 1;
            ++next;
            // The default follows the output's position: the third output reads curve 1, the
            // fourth curve 2. Any non-blank field after the name is taken as the curve number
            // instead, even a text one. In X Y A 3 B, A reads curve 3 and B, with nothing after
            // it, reads curve 2.
            int curve = static_cast<int>(s.targets.size()) - 1;
            if (next < p.nfld && p.itype[static_cast<std::size_t>(next)] != 0) {
                double value = 0;
                if (number_field(next, routine, "replot number", value, echo) != 0) return 1;
                curve = saturated_int(value);
                ++next;
            }
            if (curve > replot_common.ireplot) {
                warning_message(routine, "replot number too large");
            } else if (curve == 0) {
                warning_message(routine, "replot number = 0");
            } else if (curve < 0) {
                warning_message(routine, "replot number < 0");
            } else if (replot_common.numrepl[static_cast<std::size_t>(curve)] < 1) {
                warning_message(routine, "replot number " + std::to_string(curve) + " has no points");
            } else {
                // Both lists grow together, so targets[k + 2] always belongs to curves[k]. A
                // rejected curve only warns and drops its output.
                s.targets.push_back(t);
                s.curves.push_back(curve);
            }
        }
    }
    s.polygon = f.polygon;
    s.display = f.display;
    const Geometry g = read_geometry();
    if (!g.usable() || !cursor_ready()) return 1;
    pick_loop(s, g);
    // With no names or no points the command still succeeds, and no output variable is written.
    if (!s.named || s.nump < 1) return 0;
    for (std::size_t k = 0; k < s.targets.size(); ++k) {
        // A failure stops here, but outputs stored earlier in the loop stay stored.
        if (store(s.targets[k], s.values[k], s.nump, 0, echo) != 0) return 1;
    }
    return 0;
}

constexpr std::array<std::string_view, 15> pick_qualifiers{
    "POLYGON", "NOPOLYGON", "MATRIX", "NOMATRIX", "MIN", "NOMIN", "MAX", "NOMAX", "VECTOR", "COUNTS", "NOCOUNTS",
    "NPTS", "NONPTS", "DISPLAY", "NODISPLAY"};
const QualifierRegistration pick_qualifiers_registered{"PICK", pick_qualifiers};

int read_flags(Flags& f, std::string& echo) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const int k = dispcmd::match_keyword(q.bare, pick_qualifiers);
        if (k < 0) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        static constexpr std::array<bool Flags::*, 8> flag = {&Flags::polygon, &Flags::matrix, &Flags::min,
                                                              &Flags::max,     &Flags::vector, &Flags::counts,
                                                              &Flags::npts,    &Flags::display};
        // which and positive run parallel to pick_qualifiers, so a change to one list must be made
        // in all three. NOMIN, for example, is entry 5: which gives flag 2, min, and positive
        // gives false.
        static constexpr std::array<int, 15> which = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
        static constexpr std::array<bool, 15> positive = {true,  false, true,  false, true, false, true, false,
                                                          true,  true,  false, true,  false, true, false};
        // Negating a word flips its meaning, so a negated NOMIN sets min to true. The last
        // qualifier for a flag wins.
        f.*flag[static_cast<std::size_t>(which[static_cast<std::size_t>(k)])] =
            positive[static_cast<std::size_t>(k)] != q.negated;
        echo += '\\' + q.typed;
    }
    return 0;
}

}  // namespace

// Sets up the marker size and screen-only output, runs one of the three modes, and undoes the size
// and temporary space whatever status comes back.
int my_pick() {
    const float marker_size = plot_x_size.size_plot_x;
    plot_x_size.size_plot_x = getnam("CHARSZ") / 2.0f;
    std::string echo = "PICK";
    Flags f;
    (void)read_flags(f, echo);
    // vector is true by default and counts_modes tests it first, so it must be cleared for COUNTS
    // with MATRIX to reach the matrix counts.
    if (f.counts && f.matrix) f.vector = false;
    if (plotmonitor.imonitor == 18) {
        take_cross_hair_snapshot();
        set_cursor_readout();
    }
    int status = 0;
    {
        const OutputSwitches switches;
        switches.screen_only();
        // Marks the current level of temporary space, so that one call after the mode releases
        // what it took, including on its early error returns.
        const int mark = orvanda_temp_space.isave;
        // The values are positional and must keep the order of the members of ModeFlags.
        ModeFlags m{f.polygon, f.npts, f.min, f.max, f.vector, f.matrix};
        // COUNTS is tested before MATRIX because the two may be combined, and counts_modes then
        // handles both.
        if (f.counts) status = counts_modes(m, echo);
        else if (f.matrix) status = matrix_modes(m, echo);
        else status = plain_mode(f, echo);
        delete_temp_space_from(mark);
    }
    plot_x_size.size_plot_x = marker_size;
    return status;
}
