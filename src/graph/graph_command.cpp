// The GRAPH command: one curve of y against x with optional error bars, per-point symbols
// from SET PCHAR, a legend entry, and histogram, polar, axes-only and no-axes variants.
// Fetches the operands, asks for automatic or commensurate axes, draws through the
// data-drawing entry, then stores the curve for REPLOT. Called by the dispatcher's front end.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "platform/interrupt.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/graph_commands.h"
#include "graph/legend.h"
#include "graph/legend_entries.h"
#include "graph/pchar.h"
#include "graph/replot_store.h"
#include "graph/scalers.h"
#include "graph/windows.h"
#include "interp/commands_support.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/evaluate.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

using namespace dispcmd;

namespace {

constexpr std::string_view routine = "GRAPH";

struct GraphChoices {
    bool polar = false;
    int histyp = -1;  // -1 as set
    bool store = false;
    int mode = draw_axes_then_curve;
    std::string echo = "GRAPH";
};

constexpr std::array<std::string_view, 10> graph_qualifiers{
    "ROW", "COLUMN", "POLAR", "NOPOLAR", "HISTOGRAM", "NOHISTOGRAM", "REPLOT", "NOREPLOT", "AXESONLY", "NOAXES"};
const QualifierRegistration graph_qualifiers_registered{"GRAPH", graph_qualifiers};

GraphChoices read_qualifiers() {
    GraphChoices c;
    c.store = miscellaneous.replot;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        const bool on = !q.negated;
        switch (match_keyword(q.bare, graph_qualifiers)) {
            case 0:
            case 1: break;
            case 2: c.polar = on; break;
            case 3: c.polar = !on; break;
            case 4: c.histyp = on ? 2 : 0; break;
            case 5: c.histyp = on ? 0 : 2; break;
            case 6: c.store = on; break;
            case 7: c.store = !on; break;
            case 8: c.mode = on ? draw_axes_only : draw_curve_only; break;
            case 9: c.mode = on ? draw_curve_only : draw_axes_only; break;
            default:
                warning_message(routine, std::string("unknown qualifier: " + q.typed).substr(0, 79));
                continue;
        }
        c.echo += "\\" + q.typed;
    }
    return c;
}

// An operand's data: a temporary array of 8-byte reals and its length.
struct Operand {
    std::int32_t at = 0;
    int n = 0;
    bool borrowed = false;  // the variable's own data: read, never written
};

int field_kind(int field) {
    const ParseInputLine& p = parseinputline;
    return field <= p.nfld ? p.itype[static_cast<std::size_t>(field - 1)] : field_empty;
}

// Field `field` (from 1, the command word) as typed.
std::string field_typed(int field) { return typed_field(field - 1); }

[[nodiscard]] int temp_filled(Operand& o, int n, double value) {
    o.n = n;
    if (get_temp_space(o.at, std::max(n, 1), 8) != 0) return 1;
    std::fill_n(r8_ptr(o.at), n, value);
    return 0;
}

// x = 1, 2, ..., n.
[[nodiscard]] int counting(Operand& o, int n) {
    if (temp_filled(o, n, 0.0) != 0) return 1;
    for (int i = 0; i < n; ++i) r8_ptr(o.at)[i] = i + 1;
    return 0;
}

// A number or a variable (expression) field: a scalar becomes a one-element array.
[[nodiscard]] int fetch_operand(int field, Operand& o) {
    ParseInputLine& p = parseinputline;
    const auto i = static_cast<std::size_t>(field - 1);
    if (p.itype[i] == field_number) {
        const std::string shortest = real8_to_char(p.reals[i]);
        p.strings[i].assign(shortest);
        p.lenst[i] = static_cast<int>(shortest.size());
        return temp_filled(o, 1, p.reals[i]);
    }
    const std::string text = field_typed(field);
    // A plainly named vector is drawn from its own data: a copy of a million points costs
    // more than drawing them.
    if (plain_vector_data(text, o.at, o.n)) {
        o.borrowed = true;
        return 0;
    }
    int ndim = 0, d1 = 0, d2 = 0, d3 = 0;
    double r8 = 0.0;
    std::int32_t iadr = 0;
    if (get_variable(text, ndim, r8, iadr, d1, d2, d3) != 0) return 1;
    switch (ndim) {
        case 0: return temp_filled(o, 1, r8);
        case 1:
            o.at = iadr;
            o.n = d1;
            return 0;
        case 2: error_message(routine, text + " is a matrix, expecting a vector or scalar"); return 1;
        default: error_message(routine, text + " is a tensor, expecting a vector or scalar"); return 1;
    }
}

// A data field that must be there: empty and "=" fields fail with their messages.
[[nodiscard]] int fetch_required(int field, Operand& o, std::string_view missing, std::string_view equal_sign) {
    const int kind = field_kind(field);
    if (kind == field_empty) {
        error_message(routine, missing);
        return 1;
    }
    if (kind == field_equal) {
        error_message(routine, equal_sign);
        return 1;
    }
    return fetch_operand(field, o);
}

void warn_different(const Operand& x, const Operand& y) {
    if (x.n != y.n) warning_message(routine, "input vectors have different lengths, using minimum");
}

// The per-point arrays of n points from the SET PCHAR settings, and the mask they ask for.
struct PointArrays {
    std::int32_t symbols = 0, sizes = 0, colours = 0, angles = 0;
    bool has_sizes = false, has_colours = false, has_angles = false;
    bool symbols_zero = false;  // the symbol codes were made as zeros
    int mask = -1;
};

// A per-point array of n elements of `bytes` (1: signed codes, 4: 4-byte reals): SET
// PCHAR's stored array when it gave one (stored_count > 0), else a temporary array filled
// with its single value.
[[nodiscard]] int per_point(std::int32_t& at, std::int32_t stored_count, std::int32_t stored_at, int n, int bytes,
                            double value, bool* zeros = nullptr) {
    if (stored_count > 0) {
        at = stored_at;
        return 0;
    }
    // Zeros (the usual blank symbol code) are the pool's fresh pages as they stand.
    const bool zero = bytes == 1 ? static_cast<char>(saturated_int(value)) == 0
                                 : std::bit_cast<std::uint32_t>(static_cast<float>(value)) == 0;
    if (zeros != nullptr) *zeros = zero;
    if (zero) return get_zeroed_temp_space(at, std::max(n, 1), bytes);
    if (get_temp_space(at, std::max(n, 1), bytes) != 0) return 1;
    for (int i = 1; i <= n; ++i) {
        if (bytes == 1) {
            l1d(std::int64_t{at} + i) = static_cast<char>(saturated_int(value));
        } else {
            r4d(std::int64_t{at} + i) = static_cast<float>(value);
        }
    }
    return 0;
}

// The number of points the stored per-point arrays can serve: never read past one of them.
int served_points(int n) {
    const PcharC& pc = pchar_c;
    if (pc.numpchar > 0) n = std::min(n, pc.numpchar);
    if (pc.ntold > 0) n = std::min(n, pc.ntold);
    if (pc.szflg && pc.nsold > 0) n = std::min(n, pc.nsold);
    if (pc.clflg && pc.ncold > 0) n = std::min(n, pc.ncold);
    if (pc.agflg && pc.naold > 0) n = std::min(n, pc.naold);
    return n;
}

[[nodiscard]] int point_arrays(int n, PointArrays& a) {
    const PcharC& pc = pchar_c;
    if (per_point(a.symbols, pc.ntold, pc.initpchar, n, 1, pc.ipchar, &a.symbols_zero) != 0) return 1;
    a.has_sizes = pc.szflg;
    a.has_colours = pc.clflg;
    a.has_angles = pc.agflg;
    if (a.has_sizes && per_point(a.sizes, pc.nsold, pc.initpcsz, n, 4, pc.pcsz) != 0) return 1;
    if (a.has_colours && per_point(a.colours, pc.ncold, pc.initpccol, n, 1, pc.ipcol) != 0) return 1;
    if (a.has_angles && per_point(a.angles, pc.naold, pc.initpcang, n, 4, pc.pcang) != 0) return 1;
    // The last kind given wins; SET PCHAR keeps them nested.
    a.mask = a.has_angles ? -4 : a.has_colours ? -3 : a.has_sizes ? -2 : -1;
    return 0;
}

ReplotArrays with_points(ReplotArrays r, const PointArrays& a) {
    r.symbols = true;
    r.symbols_at = a.symbols;
    r.symbols_zero = a.symbols_zero;
    r.sizes = a.has_sizes;
    r.sizes_at = a.sizes;
    r.colours = a.has_colours;
    r.colours_at = a.colours;
    r.angles = a.has_angles;
    r.angles_at = a.angles;
    return r;
}

// The error arrays given in the four error fields and the error-bar mode they make.
struct ErrorFields {
    std::array<Operand, 4> e{};  // ye1, xe1, ye2, xe2
    std::array<bool, 4> given{};
};

int error_mode(ErrorFields& f) {
    const auto& g = f.given;
    const int key = (g[0] ? 1 : 0) | (g[1] ? 2 : 0) | (g[2] ? 4 : 0) | (g[3] ? 8 : 0);
    switch (key) {
        case 2: return 1;
        case 1: return 2;
        case 3: return 3;
        case 10: return 4;
        case 5: return 5;
        case 15: return 6;
        case 7: f.e[3] = f.e[1]; return 6;  // upper x error as the lower one
        case 11: f.e[2] = f.e[0]; return 6;  // upper y error as the lower one
        default: return 0;
    }
}

[[nodiscard]] int fetch_errors(int first, ErrorFields& f, std::string& echo) {
    static constexpr std::array<std::string_view, 4> equal_sign{
        "equal sign encountered, expecting y error variable", "equal sign encountered, expecting x error variable",
        "equal sign encountered, expecting second y error variable",
        "equal sign encountered, expecting second x error variable"};
    const int nfld = parseinputline.nfld;
    for (int k = 0; k < 4 && first + k <= nfld; ++k) {
        const int field = first + k;
        const auto kind = field_kind(field);
        if (kind == field_empty) {
            echo += " ,,";
            continue;
        }
        if (kind == field_equal) {
            error_message(routine, equal_sign[static_cast<std::size_t>(k)]);
            return 1;
        }
        if (fetch_operand(field, f.e[static_cast<std::size_t>(k)]) != 0) return 1;
        f.given[static_cast<std::size_t>(k)] = true;
        echo += " " + field_typed(field);
    }
    return 0;
}

[[nodiscard]] bool interrupted() { return ctrlc.ctrlc_called != 0; }

// r, theta (degrees) -> x, y; the cosine and sine as 4-byte reals. False when interrupted.
// A borrowed operand becomes a temporary copy of its first n elements, to be written.
[[nodiscard]] int own_copy(Operand& o, int n) {
    if (!o.borrowed) return 0;
    const std::int32_t from = o.at;
    if (temp_filled(o, n, 0.0) != 0) return 1;
    std::copy_n(r8_ptr(from), n, r8_ptr(o.at));
    o.borrowed = false;
    return 0;
}

bool to_polar(const Operand& x, const Operand& y, int n) {
    for (int i = 1; i <= n; ++i) {
        if (interrupted()) return false;
        double& r = r8d(std::int64_t{x.at} + i);
        double& theta = r8d(std::int64_t{y.at} + i);
        const float c = static_cast<float>(cosd(theta));
        const float s = static_cast<float>(sind(theta));
        const double radius = r;
        r = radius * static_cast<double>(c);
        theta = radius * static_cast<double>(s);
    }
    return true;
}

void ask_for_axes() {
    if (miscellaneous.iauto > 0) auto_axes();
}

// GRAPH\AXESONLY: the axes for the data (or the present scales), no curve.
[[nodiscard]] int axes_only(GraphChoices& c) {
    const int nfld = parseinputline.nfld;
    Operand x, y;
    if (nfld <= 1) {
        (void)setnam("XAUTO", 0.0f);
        (void)setnam("YAUTO", 0.0f);
        if (temp_filled(x, 1, 0.0) != 0 || temp_filled(y, 1, 0.0) != 0) return 1;
    } else {
        ParseInputLine& p = parseinputline;
        const int yfield = nfld == 2 ? 2 : 3;
        if (nfld >= 3) {
            if (get_vector(p.strings[1], p.lenst[1], p.itype[1], routine, "independent variable", x.at, x.n) != 0)
                return 1;
            c.echo += " " + field_typed(2);
        }
        const auto yi = static_cast<std::size_t>(yfield - 1);
        if (get_vector(p.strings[yi], p.lenst[yi], p.itype[yi], routine, "dependent variable", y.at, y.n) != 0)
            return 1;
        c.echo += " " + field_typed(yfield);
        if (nfld == 2) {
            if (counting(x, y.n) != 0) return 1;
        } else {
            warn_different(x, y);
        }
    }
    const int n = std::min(x.n, y.n);
    if (c.polar && nfld > 1 && !to_polar(x, y, n)) return 0;
    (void)setnam("ERRBAR", 0.0f);
    if (nfld > 1) {
        ask_for_axes();
        if (miscellaneous.iauto == -1) commensurate(x.at, y.at, n);
    }
    CurveArrays curve;
    curve.initx = x.at;
    curve.inity = y.at;
    curve.npt = n;
    orvanda_vexel(curve, draw_axes_only);
    if (interrupted()) return 0;
    if (c.store && n >= 1) {
        ReplotArrays r;
        r.x = x.at;
        r.y = y.at;
        if (replot_store(routine, 0, 0, 0, 0, r, 1) != 0) return 1;
    }
    record_echo_line(c.echo);
    return 0;
}

// The legend label of field 2, if there is one; cursor becomes the last field used.
[[nodiscard]] int read_label(bool legend_on, std::string& label, int& cursor) {
    const ParseInputLine& p = parseinputline;
    const bool text = p.nfld >= 2 && field_kind(2) == field_text;
    if (legend_on && !text) {
        error_message(routine, "expecting legend label");
        return 1;
    }
    if (!text) return 0;
    const std::string name = field_typed(2);
    int lens = 0;
    if (legend_on) {
        if (get_text_variable(name, static_cast<int>(name.size()), label, lens, 1024) != 0) return 1;
        cursor = 2;
        return 0;
    }
    if (p.nfld == 3) return 0;
    std::string quiet;
    if (get_text_variable(name, -static_cast<int>(name.size()), quiet, lens, 1024) == 0 &&
        !gettextvar.getxtvarerr) {
        label = quiet;
        cursor = 2;
    }
    return 0;
}

// GRAPH\NOAXES 'label' with the legend on: only a legend entry.
[[nodiscard]] int legend_only(GraphChoices& c, const std::string& label) {
    const auto w = static_cast<std::size_t>(orvanda_window.numwindow);
    int n = served_points(graph_legend.legend_numsym[w]);
    n = std::max(n, 0);
    PointArrays a;
    if (point_arrays(n, a) != 0) return 1;
    (void)setnam("MASK", static_cast<float>(a.mask));
    bool store = c.store;
    if (store) {
        ReplotArrays r = with_points(ReplotArrays{}, a);
        r.held = n;
        if (replot_store(routine, a.mask, saturated_int(static_cast<double>(getnam("HISTYP"))), 0, 0, r, 0) != 0)
            return 1;
    }
    if (plot_legend(store, replot_common.ireplot, a.symbols, a.sizes, a.colours, a.angles, n, label) != 0) return 1;
    record_echo_line(c.echo + " " + field_typed(2));
    return 0;
}

[[nodiscard]] int graph_curve(GraphChoices& c) {
    const auto w = static_cast<std::size_t>(orvanda_window.numwindow);
    const bool legend_on = graph_legend.legend_on[w];
    std::string label;
    int cursor = 1;
    if (read_label(legend_on, label, cursor) != 0) return 1;
    if (cursor == 2) c.echo += " " + field_typed(2);
    if (legend_on && parseinputline.nfld < 3 && c.mode == draw_curve_only) return legend_only(c, label);

    Operand x, y;
    int yfield = cursor + 1;
    if (yfield < parseinputline.nfld) {
        if (fetch_required(yfield, x, "independent variable not entered",
                           "equal sign encountered, expecting independent variable") != 0)
            return 1;
        c.echo += " " + field_typed(yfield);
        ++yfield;
    }
    if (fetch_required(yfield, y, "dependent variable not entered",
                       "equal sign encountered; expecting dependent variable") != 0)
        return 1;
    c.echo += " " + field_typed(yfield);
    if (x.at == 0) {
        if (counting(x, y.n) != 0) return 1;
    } else {
        warn_different(x, y);
    }
    int n = std::min(x.n, y.n);
    ErrorFields errors;
    if (fetch_errors(yfield + 1, errors, c.echo) != 0) return 1;
    for (int k = 0; k < 4; ++k)
        if (errors.given[static_cast<std::size_t>(k)]) n = std::min(n, errors.e[static_cast<std::size_t>(k)].n);
    n = served_points(n);
    if (c.polar && (own_copy(x, n) != 0 || own_copy(y, n) != 0)) return 1;
    if (c.polar && !to_polar(x, y, n)) return 0;

    const int mode = error_mode(errors);
    (void)setnam("NERROR", static_cast<float>(mode));
    if (c.mode == draw_axes_then_curve) ask_for_axes();
    PointArrays a;
    if (point_arrays(n, a) != 0) return 1;
    (void)setnam("MASK", static_cast<float>(a.mask));
    if (miscellaneous.iauto == -1 && c.mode == draw_axes_then_curve) commensurate(x.at, y.at, n);

    const bool x1 = mode == 1 || mode == 3 || mode == 4 || mode == 6;
    const bool y1 = mode == 2 || mode == 3 || mode == 5 || mode == 6;
    const bool x2 = mode == 4 || mode == 6;
    const bool y2 = mode == 5 || mode == 6;
    CurveArrays curve{x.at,      x1 ? errors.e[1].at : 0, x2 ? errors.e[3].at : 0,
                      y.at,      y1 ? errors.e[0].at : 0, y2 ? errors.e[2].at : 0,
                      n,         a.symbols,
                      a.sizes,   a.colours,
                      a.angles};
    orvanda_vexel(curve, c.mode);

    const int histyp = saturated_int(static_cast<double>(getnam("HISTYP")));
    if (interrupted()) return 0;
    bool store = c.store && n >= 1;
    if (store) {
        ReplotArrays r;
        r.x = x.at;
        r.y = y.at;
        r.xe1 = x1, r.xe1_at = curve.initxe1;
        r.xe2 = x2, r.xe2_at = curve.initxe2;
        r.ye1 = y1, r.ye1_at = curve.initye1;
        r.ye2 = y2, r.ye2_at = curve.initye2;
        if (replot_store(routine, a.mask, histyp, mode, 0, with_points(r, a), n) != 0) return 1;
    }
    if (legend_on &&
        plot_legend(store, replot_common.ireplot, a.symbols, a.sizes, a.colours, a.angles, n, label) != 0)
        return 1;
    record_echo_line(c.echo);
    return 0;
}

}  // namespace

int graph_vectors() {
    GraphChoices c = read_qualifiers();
    AttributeGuard guard({"HISTYP", "MASK"});
    guard.set_on_exit("ERRBAR", 0.0f);
    const int mark = orvanda_temp_space.isave;
    if (c.histyp >= 0) (void)setnam("HISTYP", static_cast<float>(c.histyp));
    const int status = c.mode == draw_axes_only ? axes_only(c) : graph_curve(c);
    delete_temp_space_from(mark);
    return status;
}
