// Front ends of the dispatched commands from HARDCOPY to ZEROLINES: the guards of LABEL
// and PEAK, the template a bare command shows (chosen from its qualifiers where they
// change the parameters), the choice of routine for INPUT and LIST, the call of the
// command routine and the settings updated after it. Called by the dispatcher's table.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "contour/contour_commands.h"
#include "datafiles/datafile_commands.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/draw_commands.h"
#include "graph/graph_commands.h"
#include "graph/windows.h"
#include "interp/commands_dispatcher.h"
#include "interp/frontends.h"
#include "interp/frontends_support.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "numeric/numeric_commands.h"
#include "store/variable_commands.h"

namespace {

constexpr int border_page_only = 1;  // draw_border: page outline without the window outline
constexpr int border_draw = 4;       // draw_border: page outline and current window outline
constexpr int png_bitmap = 6;        // bitmap device code of the PNG page
constexpr std::size_t warning_width = 79;

constexpr std::array<std::string_view, 1> input_qualifiers{"MATRIX"};
const QualifierRegistration input_registered{"INPUT", input_qualifiers};

// INPUT and LIST choose their routine from MATRIX (negatable; the last one wins), whether
// or not parameters were given. INPUT warns about any other qualifier; LIST lets the
// command routine deal with them.
bool wants_matrix(std::string_view command, bool warn_unknown) {
    bool matrix = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const std::string_view q = qualifier_text(j);
        const KeywordMatch m = match_negatable(q, input_qualifiers);
        if (m.keyword == 0) {
            matrix = !m.negated;
            continue;
        }
        if (!warn_unknown) continue;
        const std::string message = "unknown qualifier: " + std::string(q);
        warning_message(command, std::string_view(message).substr(0, std::min(message.size(), warning_width)));
    }
    return matrix;
}

// Some qualifier, compared whole (so a negated one never counts), is a leading part of keyword.
bool has_qualifier(std::string_view keyword) {
    for (int j = 0; j < qualifier_count(); ++j)
        if (first_keyword(qualifier_text(j), {keyword}) == 0) return true;
    return false;
}

// RESTORE's format is the last format keyword its qualifiers select, each qualifier taking
// the first keyword of RESTORE's table that it leads (so \ZU is ZUB, not ZUNO).
bool restore_reads_zuno() {
    bool zuno = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const int k = first_keyword(qualifier_text(j), {"ORVANDA", "QUAMB", "XQUAMB", "VORTA", "ZUB", "TITLE", "KWT",
                                                        "IKWT", "ZUNO", "YBOS", "HBOOK"});
        if (k >= 0 && k != 5) zuno = k == 8;
    }
    return zuno;
}

ParameterTemplate minuit_template() {
    for (int j = 0; j < qualifier_count(); ++j)
        if (match_plain(qualifier_text(j), {"WEIGHTS"}) == 0) return {"weight y = expression", 4};
    return {"y = expression", 3};
}

ParameterTemplate statistics_template() {
    ParameterTemplate t{"xdata { s1/keyword { s2/keyword  ... }}", 49};
    for (int j = 0; j < qualifier_count(); ++j) {
        switch (match_plain(qualifier_text(j), {"MOMENTS", "PEARSON", "WEIGHTS"})) {
            case 0: t = {"weight xdata moment_number { sout }", 4}; break;
            case 1: t = {"x y { rcof prob }", 4}; break;
            case 2: t = {"weight xdata { s1/keyword { s2/keyword  ... }}", 49}; break;
            default: break;
        }
    }
    return t;
}

int run_variable(std::string& line, int kind, const ParameterTemplate& parameters) {
    if (ask_if_bare(line, parameters) != 0) return 0;
    return variable(kind);
}

}  // namespace

std::string read_parameter_template() {
    static constexpr const char* bases[] = {
        "file{\\x} v1{\\c1} { v2{\\c2} ... }",  // vectors
        "file{\\n} s1{\\c1} { s2{\\c2} ... }",  // SCALARS
        "file{\\n} m nrow ncol",                // MATRIX
        "file{\\n} m ncol nrow",                // -FLIPPED
        "file{\\n} txt",                        // TEXT
    };
    int base = 0;
    bool format = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const int k = first_keyword(qualifier_text(j), {"SCALARS", "MATRIX", "-FLIPPED", "TEXT", "FORMAT"});
        if (k < 0) continue;
        if (k == 4) {
            format = true;
        } else {
            base = k + 1;
            format = false;  // the later choice of form decides
        }
    }
    std::string text = bases[base];
    if (!format) return text;
    // The format goes after the file and its optional qualifier, in place of the blank.
    const std::size_t brace = text.find('}');
    return text.substr(0, brace + 1) + " (format) " + text.substr(brace + 2);
}

std::string write_parameter_template() {
    static constexpr const char* bases[] = {
        "file v1 { v2 ... }",  // vectors
        "file s1 { s2 ... }",  // SCALARS
        "file m1 { m2 ... }",  // MATRIX
        "file txt",            // TEXT
    };
    int base = 0;
    bool format = false;
    for (int j = 0; j < qualifier_count(); ++j) {
        const int k = first_keyword(qualifier_text(j), {"SCALARS", "MATRIX", "TEXT", "FORMAT"});
        if (k < 0) continue;
        if (k == 3) {
            format = true;
        } else {
            base = k + 1;
            format = false;
        }
    }
    const std::string text = bases[base];
    if (!format) return text;
    return "file format " + text.substr(5);
}

int hardcopy_front_end(std::string& /*line*/) {
    // A failed hardcopy must not abandon a running script: its result is not acted on.
    (void)hardcopy();
    return 0;
}

int input_front_end(std::string& line) {
    const bool matrix = wants_matrix("INPUT", true);
    if (matrix) {
        if (ask_if_bare(line, {"matrix  nrow  ncolumn", 3}) != 0) return 0;
        return input_matrix();
    }
    if (ask_if_bare(line, {"x1 { x2 ... x8 }", 8}) != 0) return 0;
    return input_vector();
}

int inquire_front_end(std::string& line) {
    if (ask_if_bare(line, {"{ `prompt string' } p1 { p2 ... }", 49}) != 0) return 0;
    return my_inquire();
}

int label_front_end(std::string& /*line*/) {
    if (qualifier_count() == 0) {
        warning_message("LABEL", "expecting either \\XAXIS or \\YAXIS qualifier");
        return 0;
    }
    return labels();
}

int legend_front_end(std::string& /*line*/) {
    if (glegend() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int line_front_end(std::string& /*line*/) {
    if (plot_line() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int list_front_end(std::string& line) {
    const bool matrix = wants_matrix("LIST", false);
    if (matrix) {
        if (ask_if_bare(line, {"matrix", 1}) != 0) return 0;
        return list_matrix();
    }
    if (ask_if_bare(line, {"x1 { x2 ... x5 } { n1 { n2 { n3 }}}", 8}) != 0) return 0;
    return list_vectors();
}

int minuit_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, minuit_template()) != 0) return 0;
    return orvanda_minuit();
}

int show_front_end(std::string& /*line*/) { return show(); }

int peak_front_end(std::string& line) {
    if (miscellaneous.batch_mode) {
        warning_message("PEAK", "peak finding cannot be done in batch mode");
        return 0;
    }
    if (typed_bare()) {
        const ParameterTemplate t = has_qualifier("PNUM") ? ParameterTemplate{"x y np", 3} : ParameterTemplate{"x y", 2};
        if (ask_parameters(line, t) != 0) return 0;
    }
    if (peak() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int plottext_front_end(std::string& line) {
    if (ask_if_bare(line, {"filename", 1}) != 0) return 0;
    if (plottext() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int polygon_front_end(std::string& line) {
    if (ask_if_bare(line, {"xpoly ypoly xdata ydata xindex", 5}) != 0) return 0;
    return polygon();
}

int pick_front_end(std::string& /*line*/) {
    if (my_pick() != 0) return 1;
    note_replot_count();
    note_screen_drawn();
    return 0;
}

int piegraph_front_end(std::string& line) {
    if (ask_if_bare(line, {"val exp fill colr ocolr  radius { cx cy { angle }}", 9}) != 0) return 0;
    if (pie_graph() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int read_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, {read_parameter_template(), 49}) != 0) return 0;
    return read_orvanda();
}

int rebin_front_end(std::string& line) {
    if (ask_if_bare(line, {"vin vout n | min mout nr nc", 4}) != 0) return 0;
    return rebin();
}

int rename_front_end(std::string& /*line*/) { return rename_var(); }

int resize_front_end(std::string& /*line*/) {
    // As HARDCOPY: a failed resize must not abandon a running script.
    (void)resize();
    return 0;
}

int restore_front_end(std::string& line) {
    // The zuno source is not a file, so RESTORE\ZUNO asks for no file name.
    if (typed_bare() && !restore_reads_zuno() && ask_parameters(line, {"filename", 1}) != 0) return 0;
    if (restore() != 0) return 1;
    note_replot_count();
    note_screen_drawn();
    return 0;
}

int save_front_end(std::string& line) {
    // Where nobody can be asked, SAVE reports the missing name itself.
    const bool can_ask = !miscellaneous.batch_mode && !miscellaneous.no_prompt;
    if (can_ask && ask_if_bare(line, {"filename", 1}) != 0) return 0;
    return save();
}

int scales_front_end(std::string& /*line*/) { return scales(); }

int set_front_end(std::string& /*line*/) {
    bool png_size_changed = false;
    if (orvanda_set(png_size_changed) != 0) return 1;
    if (png_size_changed && bitmap_device.ibit == png_bitmap) reconfigure_outputs(Reconfiguration::PngSize);
    return 0;
}

int slices_front_end(std::string& line) {
    if (ask_if_bare(line, {"n  x  y  z  { angle }", 5}) != 0) return 0;
    if (plot_slices() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int sort_front_end(std::string& line) {
    if (ask_if_bare(line, {"x1 { x2  x3 ... }", 3}) != 0) return 0;
    return sort();
}

int statistics_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, statistics_template()) != 0) return 0;
    return orvanda_statistics();
}

int surface_front_end(std::string& line) {
    if (ask_if_bare(line, {"matrix { theta { phi { vsf { pdstl }}}}", 5}) != 0) return 0;
    if (my_hist2d() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int text_front_end(std::string& /*line*/) {
    if (text() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int tile_front_end(std::string& line) {
    if (ask_if_bare(line, {"filename", 1}) != 0) return 0;
    if (tile() != 0) return 1;
    note_screen_drawn();
    return 0;
}

int tlen_front_end(std::string& line) {
    if (ask_if_bare(line, {"array_text_variable scalar_output", 2}) != 0) return 0;
    return tlen();
}

int teqs_front_end(std::string& line) {
    if (ask_if_bare(line, {"array_text_variable string vector_output", 3}) != 0) return 0;
    return teqs();
}

int transform_front_end(std::string& line) {
    if (ask_if_bare(line, {"x p f(x,p) xout", 4}) != 0) return 0;
    return transform();
}

int unique_front_end(std::string& line) {
    if (typed_bare()) {
        const ParameterTemplate t = has_qualifier("INDICES")
                                        ? ParameterTemplate{"x y idx { (index_expression) }", 4}
                                        : ParameterTemplate{"x y xout yout", 4};
        if (ask_parameters(line, t) != 0) return 0;
    }
    return unique();
}

int volume_front_end(std::string& line) {
    if (ask_if_bare(line, {"x y z  |  { x y } matrix", 3}) != 0) return 0;
    return volumecalc();
}

int write_front_end(std::string& line) {
    if (typed_bare() && ask_parameters(line, {write_parameter_template(), 49}) != 0) return 0;
    return write_orvanda();
}

int window_front_end(std::string& /*line*/) {
    if (orvanda_window.border) draw_border(border_page_only);
    // The routine may list the window table, so both terminals must show text.
    transparent_mode(0);
    transparent_mode2(0);
    if (window() != 0) return 1;
    draw_border(border_draw);
    note_screen_drawn();
    return 0;
}

int scalar_front_end(std::string& line) { return run_variable(line, 0, {"s1 { s2 ... }", 49}); }

int vector_front_end(std::string& line) { return run_variable(line, 1, {"x1 { x2 ... } length", 49}); }

int matrix_front_end(std::string& line) { return run_variable(line, 2, {"m1 { m2 ... } nrows ncolms", 49}); }

int world_front_end(std::string& line) {
    if (ask_if_bare(line, {"xin yin { xout yout }", 4}) != 0) return 0;
    return world_orvanda();
}

int zerolines_front_end(std::string& /*line*/) {
    if (zero_lines() != 0) return 1;
    note_screen_drawn();
    return 0;
}
