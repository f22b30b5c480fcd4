// Front ends of the dispatched commands from 3DPLOT to GRID: batch-mode guards, the
// template a bare command shows (chosen from its qualifiers where they change the
// parameters), the call of the command routine and the settings updated after it.
// Called by the dispatcher's command table.
#include <string>

#include "contour/contour_commands.h"
#include "devices/plot_devices.h"
#include "draw/draw_commands.h"
#include "eval/call_command.h"
#include "graph/graph_commands.h"
#include "graph/windows.h"
#include "interp/frontends.h"
#include "interp/frontends_support.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "numeric/numeric_commands.h"
#include "store/variable_commands.h"

namespace {

constexpr int x11_window_code = 18;  // screen device code of the X11 window
constexpr int border_draw = 4;       // draw_border: page outline and current window outline

// The text is what a bare command shows and the number is the field limit that goes with it.
// WEIGHTS puts one vector in front, so six fields become seven. The first match settles it, so the
// scan can stop there.
ParameterTemplate bestfit_template() {
    for (int j = 0; j < qualifier_count(); ++j)
        if (match_plain(qualifier_text(j), {"WEIGHTS"}) == 0)
            return {"weight pmin pmax pwait err matrix parms", 7};
    return {"pmin pmax pwait err matrix parms", 6};
}

// Builds the reply layout from three flags that start at the plain form "xin xbin xcount". Each
// qualifier overwrites its flag, so the last of a contradicting pair wins: EDGES followed by
// NOEDGES leaves edges off.
ParameterTemplate bin_template() {
    bool no_edges = true;
    bool no_weights = true;
    bool nbins = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        // The NO forms are keywords of their own and can be negated too, so each flag has two
        // cases with opposite senses. A negated NOEDGES therefore turns edges on, just as EDGES
        // does. The case numbers below are positions in this list, so the two must change
        // together.
        const KeywordMatch m = match_negatable(
            qualifier_text(j), {"EDGES", "NOEDGES", "WEIGHTS", "NOWEIGHTS", "NBINS", "NONBINS"});
        switch (m.keyword) {
            case 0: no_edges = m.negated; break;
            case 1: no_edges = !m.negated; break;
            case 2: no_weights = m.negated; break;
            case 3: no_weights = !m.negated; break;
            case 4: nbins = !m.negated; break;
            case 5: nbins = m.negated; break;
            default: break;
        }
    }
    const std::string weight = no_weights ? "" : "weight ";
    // The optional weight vector lengthens the text and the limit together; the two must stay in
    // step in each return below.
    const int extra = no_weights ? 0 : 1;
    // Edges are tested before nbins, so EDGES with NBINS still shows the edges form. Without
    // edges, WEIGHTS and NBINS give "weight xin xbin xcount nbins { xmin xmax }" and 6 + 1 = 7
    // fields; optional fields in braces count towards the limit.
    if (!no_edges) return {weight + "xin xedges xcount", 3 + extra};
    if (nbins) return {weight + "xin xbin xcount nbins { xmin xmax }", 6 + extra};
    return {weight + "xin xbin xcount", 3 + extra};
}

ParameterTemplate bin2d_template() {
    bool no_matrix = true;
    bool no_weights = true;
    for (int j = 0; j < qualifier_count(); ++j) {
        const KeywordMatch m =
            match_negatable(qualifier_text(j), {"MATRIX", "NOMATRIX", "WEIGHTS", "NOWEIGHTS"});
        switch (m.keyword) {
            case 0: no_matrix = m.negated; break;
            case 1: no_matrix = !m.negated; break;
            case 2: no_weights = m.negated; break;
            case 3: no_weights = !m.negated; break;
            default: break;
        }
    }
    // The matrix form has no place for a weight, so it is decided first and WEIGHTS has no effect
    // on it.
    if (!no_matrix) return {"mdata mx my mout", 4};
    if (no_weights) return {"xin yin xbin ybin matrix nbx nby { xmin xmax ymin ymax }", 11};
    return {"weight xin yin xbin ybin matrix nbx nby { xmin xmax ymin ymax }", 12};
}

// SPECIFIC picks the tail of the reply, a vector of levels or a number of levels with optional min
// and incr, while INTERPSIZE and COLOUR each put a field in front. For each of the three the last
// setting wins.
ParameterTemplate contour_template() {
    bool specific = false;
    bool interpsize = false;
    bool colour = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const KeywordMatch m = match_negatable(
            qualifier_text(j),
            {"SPECIFIC", "NOSPECIFIC", "INTERPSIZE", "NOINTERPSIZE", "COLOUR", "NOCOLOUR"});
        switch (m.keyword) {
            case 0: specific = !m.negated; break;
            case 1: specific = m.negated; break;
            case 2: interpsize = !m.negated; break;
            case 3: interpsize = m.negated; break;
            case 4: colour = !m.negated; break;
            case 5: colour = m.negated; break;
            default: break;
        }
    }
    // Each optional leading parameter adds one field to the reply.
    std::string text;
    // n counts the leading fields. The tests below run in a fixed order, so ntrp comes before
    // colrs whichever qualifier was typed first. With COLOUR and SPECIFIC the result is "colrs { x
    // y } v lvls" and 1 + 4 = 5 fields.
    int n = 0;
    if (interpsize) {
        text += "ntrp ";
        ++n;
    }
    if (colour) {
        text += "colrs ";
        ++n;
    }
    if (specific) return {text + "{ x y } v lvls", n + 4};
    return {text + "{ x y } v num { min { incr }}", n + 6};
}

// DITHER and LEVELS can be combined, but BOXES excludes both, and the later choice clears the
// earlier one. For DITHER, BOXES, LEVELS in that order, BOXES drops dither and LEVELS then drops
// boxes, leaving the levels form with 6 fields.
ParameterTemplate density_template() {
    bool dither = false;
    bool levels = false;
    bool boxes = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const KeywordMatch m = match_negatable(qualifier_text(j), {"DITHER", "LEVELS", "BOXES"});
        switch (m.keyword) {
            case 0:
                dither = !m.negated;
                // Only a positive qualifier displaces the rival form; a negated one just clears
                // its own flag and does not bring back what an earlier qualifier cleared.
                if (!m.negated) boxes = false;
                break;
            case 1:
                levels = !m.negated;
                if (!m.negated) boxes = false;
                break;
            case 2:
                boxes = !m.negated;
                if (!m.negated) dither = levels = false;
                break;
            default: break;
        }
    }
    // The template offers two alternatives around a bar, and the limit covers one of them, not
    // their sum: x y z or x y m is three fields, and p1 p2 q1 q2 b makes eight.
    if (boxes) return {"x y z {p1 p2 {q1 q2 {b}}}  |  {x y} m {p1 p2 {q1 q2 {b}}}", 8};
    if (dither && levels) return {"d lvl x y z { p1 p2 }  |  d lvl { x y } m { p1 p2 }", 7};
    if (dither) return {"d x y z { p1 p2 }  |  d { x y } m { p1 p2 }", 6};
    if (levels) return {"lvl x y z { p1 p2 }  |  lvl { x y } m { p1 p2 }", 6};
    return {"x y z { p1 p2 }  |  { x y } m { p1 p2 }", 5};
}

// Without FIT the ellipse is drawn from given parameters; with FIT it is derived from the points
// xin and yin. The flags are only collected in the loop and the text is assembled afterwards, so
// the order of the qualifiers does not matter.
ParameterTemplate ellipse_template() {
    bool draw_mode = true;
    bool fraction = false;
    bool parameters = false;
    bool xyout = false;
    bool npts = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        switch (match_plain(qualifier_text(j), {"FIT", "FRACTION", "PARAMETERS", "XYOUT", "NPTS"})) {
            case 0: draw_mode = false; break;
            case 1: fraction = true; break;
            case 2: parameters = true; break;
            case 3: xyout = true; break;
            case 4: npts = true; break;
            default: break;
        }
    }
    ParameterTemplate t;
    if (draw_mode) {
        t = {"a b xc yc angle", 7};
    } else {
        t = {"xin yin", 2};
        // FRACTION and PARAMETERS add fields only in the fit form. The braces build a complete new
        // template from the old text and count before t is assigned, so reading t on the right is
        // sound.
        if (fraction) t = {t.text + " frac", t.n + 1};
        if (parameters) t = {t.text + " a b xc yc angle", t.n + 5};
    }
    // These two apply to both forms and are appended last, npts before the outputs. FIT with
    // PARAMETERS and NPTS gives "xin yin a b xc yc angle npts", 2 + 5 + 1 = 8 fields.
    if (npts) t = {t.text + " npts", t.n + 1};
    if (xyout) t = {t.text + " xout yout", t.n + 2};
    return t;
}

// The fields of the filter the qualifiers choose, read as FILTER reads them: the width of
// the median and the mean, the data coefficients c of the non-recursive filter, and c and
// the output coefficients d of the recursive one.
ParameterTemplate filter_template() {
    const ParameterTemplate width{"xin xout npt", 3};
    const ParameterTemplate nonrecursive{"xin xout c", 3};
    const ParameterTemplate recursive{"xin xout c d", 4};
    ParameterTemplate t = width;
    for (int j = 0; j < qualifier_count(); ++j) {
        // The tests below depend on the order of filter_qualifiers: 0 and 1 are the two width
        // filters, 2 the non-recursive and 3 the recursive one. Reordering that list means
        // changing these numbers.
        const KeywordMatch m = match_negatable(qualifier_text(j), filter_qualifiers);
        if (m.keyword == 0 || m.keyword == 1) t = width;
        // Negating one of the two coefficient filters selects the other. A qualifier that matches
        // nothing leaves the earlier choice in place.
        if (m.keyword == 2) t = m.negated ? recursive : nonrecursive;
        if (m.keyword == 3) t = m.negated ? nonrecursive : recursive;
    }
    return t;
}

ParameterTemplate fit_template() {
    // The limit counts the equals sign as a field of its own: y, = and expression make three.
    ParameterTemplate t{"y = expression", 3};
    for (int j = 0; j < qualifier_count(); ++j) {
        const int k = match_plain(qualifier_text(j), {"WEIGHTS", "UPDATE"});
        if (k == 0) t = {"weight y = expression", 4};
        // UPDATE replaces the whole template, since only the output vector is asked for. The loop
        // goes on, so a later WEIGHTS would replace it again.
        if (k == 1) t = {"yout", 1};
    }
    return t;
}

ParameterTemplate generate_template() {
    for (int j = 0; j < qualifier_count(); ++j)
        if (match_plain(qualifier_text(j), {"RANDOM"}) == 0) return {"x min max npts", 4};
    // An empty field between two commas counts, so "x min inc,,npts" and "x min,,max npts" are
    // both five fields. The limit is that of the longest alternative.
    return {"x min inc,,npts | x min inc max | x min,,max npts", 5};
}

// Each flag is only ever moved away from its default, so qualifiers accumulate and their order has
// no effect.
ParameterTemplate grid_template() {
    bool interpolate = true;
    bool indices = false;
    bool xyout = false;
    bool bounds = false;
    bool size = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        switch (first_keyword(qualifier_text(j), {"NOINTERPOLATE", "INDICES", "XYOUT", "BOUNDS", "SIZE"})) {
            case 0: interpolate = false; break;
            case 1: indices = true; break;
            case 2: xyout = true; break;
            case 3: bounds = true; break;
            case 4: size = true; break;
            default: break;
        }
    }
    // Indices, or no interpolation, take neither a size nor bounds.
    if (indices || !interpolate) {
        if (xyout) return {"x y z matrix xout yout", 6};
        return {"x y z matrix", 4};
    }
    // The size goes in front, the outputs and then the bounds go behind. With SIZE, XYOUT and
    // BOUNDS the limit is 4 + 1 + 2 + 4 = 11.
    ParameterTemplate t{"x y z matrix", 4};
    if (size) t = {"size " + t.text, t.n + 1};
    if (xyout) t = {t.text + " xout yout", t.n + 2};
    if (bounds) t = {t.text + " xmin xmax ymin ymax", t.n + 4};
    return t;
}

bool asks_for_axes_only() {
    for (int j = 0; j < qualifier_count(); ++j)
        if (first_keyword(qualifier_text(j), {"AXESONLY"}) == 0) return true;
    return false;
}

}  // namespace

int three_d_plot_front_end(std::string& line) {
    // The guard comes before the prompt, so a batch run is never asked for parameters. It returns
    // 0 because a 1 would lead to the error exit and unwind the running script.
    if (miscellaneous.batch_mode) {
        warning_message("3DPLOT", "cannot be done in batch mode");
        return 0;
    }
    // A nonzero result means the prompt was not answered, which counts as giving up the command,
    // not as a failure.
    if (ask_if_bare(line, {"x y z ipen { colr }", 5}) != 0) return 0;
    if (three_d_plot() != 0) return 1;
    // The border and the drawn note follow only a successful plot; a failure has already returned
    // 1 above.
    draw_border(border_draw);
    note_screen_drawn();
    return 0;
}

// There is no template here: the command is passed on even when typed bare.
int autoscale_front_end(std::string& /*line*/) { return orvanda_auto_scale(); }

int bestfit_front_end(std::string& line) {
    // The template depends on the qualifiers, so it is built only once the command is known to be
    // bare; with parameters present the && skips both the scan and the prompt. Commands with one
    // fixed template use ask_if_bare instead.
    if (typed_bare() && ask_parameters(line, bestfit_template()) != 0) return 0;
    return best_fit();
}

int bin_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, bin_template()) != 0) return 0;
    return bin();
}

int bin2d_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, bin2d_template()) != 0) return 0;
    return bin2d();
}

int call_front_end(std::string& line) {
    // Sixteen fields are the optional SUBn and up to fifteen arguments.
    if (ask_if_bare(line, {"{ SUBn }  arg1 { ... arg15 }", 16}) != 0) return 0;
    return call_sharable();
}

int contour_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, contour_template()) != 0) return 0;
    if (contour() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int copy_front_end(std::string& line) {
    // The lists of names are open-ended, so the limit is a fixed 49 and not a count of the fields
    // shown.
    if (ask_if_bare(line, {"xin1 { xin2 ... } xout1 { xout2 ... } { IFF expression }", 49}) != 0) return 0;
    return copy();
}

int density_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, density_template()) != 0) return 0;
    if (density_plot() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int destroy_front_end(std::string& line) {
    if (ask_if_bare(line, {"x1 { x2 ... } { IFF expression }", 49}) != 0) return 0;
    if (destroy() != 0) return 1;
    note_replot_count();
    return 0;
}

int digitize_front_end(std::string& line) {
    if (miscellaneous.batch_mode) {
        warning_message("DIGITIZE", "digitizing cannot be done in batch mode");
        return 0;
    }
    // The flag is kept by the PNG command; this routine only reads it.
    if (!png_viewer.png_file_open) {
        warning_message("DIGITIZE", "there is no png drawing open at this time");
        return 0;
    }
    if (ask_if_bare(line, {"{ xout  yout { codes }}", 3}) != 0) return 0;
    if (plotmonitor.imonitor != x11_window_code) {
        warning_message("DIGITIZE", "only enabled for X window");
        return 0;
    }
    return digitize();
}

int display_front_end(std::string& /*line*/) {
    // A bare DISPLAY lists its forms and ends without a prompt. Nothing has been drawn at that
    // point, so it returns before the screen is noted as drawn.
    if (typed_bare()) {
        rite("DISPLAY `message'          displays a message");
        rite("DISPLAY HATCH               draws the hatch fill patterns");
        rite("DISPLAY LINES               draws the line types");
        rite("DISPLAY PCHAR               draws the plotting characters");
        rite("DISPLAY FONT { fontname }   draws a font table");
        rite("DISPLAY SPECIAL             draws special reserved name characters");
        rite("DISPLAY MENU keyword        displays various menus");
        return 0;
    }
    if (display() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int ellipse_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, ellipse_template()) != 0) return 0;
    if (ellipse() != 0) return 1;
    note_replot_count();
    note_screen_drawn();
    return 0;
}

int filter_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, filter_template()) != 0) return 0;
    return filter();
}

int figure_front_end(std::string& /*line*/) {
    if (figure() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int fit_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, fit_template()) != 0) return 0;
    return fit();
}

int fmin_front_end(std::string& line) {
    if (ask_if_bare(line, {"x y xlo xhi expression", 5}) != 0) return 0;
    return fmin();
}

int fzero_front_end(std::string& line) {
    if (ask_if_bare(line, {"x expression", 2}) != 0) return 0;
    return fzero();
}

int graph_front_end(std::string& line) {
    // GRAPH\AXESONLY draws only the axes, so it needs no vectors.
    if (typed_bare() && !asks_for_axes_only() &&
        ask_parameters(line, {"x y { ye1 { xe1 { ye2 { xe2 }}}}", 6}) != 0)
        return 0;
    // Reached with parameters, after an answered prompt, or bare with AXESONLY, so the routine
    // must cope with having no vectors in that last case.
    if (graph_vectors() != 0) return 1;
    note_replot_count();
    note_screen_drawn();
    return 0;
}

int generate_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, generate_template()) != 0) return 0;
    return generate_vector();
}

int get_front_end(std::string& /*line*/) { return orvanda_get(); }

int grid_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, grid_template()) != 0) return 0;
    return grid();
}
