// The dispatcher's own commands for the page and the drawing file: CLEAR, the output
// reconfiguration after DEVICE, ERASEWINDOW, REPLOT, REFRESH and KIRN.
// Run by process_cmnd through the command table.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contour_state.h"
#include "core/attributes.h"
#include "core/sysutil.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "draw/delete_text.h"
#include "graph/device_command.h"
#include "graph/page_services.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"

using namespace dispcmd;

namespace {

// Plotter languages whose pen speed must be sent again on every new page.
void resend_pen_speed() {
    // The pen speed is handed over only for the codes listed below; with any other imonitor2,
    // including 0, this does nothing, so imonitor2 must still hold the plotter's code when this
    // runs.
    const int speed = miscellaneous.ipspd;
    switch (plotmonitor2.imonitor2) {
        case 5: hp_speed(speed); break;
        case 11: houston_speed(speed); break;
        case 20: rdgl_speed(speed); break;
        default: break;
    }
}

// A new page on every output, with the state that belongs to a fresh page.
void start_new_page() {
    clear_plot();
    reset_contour_plot();
    // Storing is set again from the xvst_replay setting for each new page, after the old page has
    // been cleared.
    xvst_rep.istorex = miscellaneous.xvst_replay ? 1 : 0;
    resend_pen_speed();
}

}  // namespace

// The three lambdas hold the steps the cases share, and the branches below choose among them. The
// device setup comes first on every path, because the clearing, windows and borders that follow
// work on the new outputs.
void reconfigure_outputs(Reconfiguration which) {
    using R = Reconfiguration;
    Miscellaneous& m = miscellaneous;
    const auto devices = [&] {
        // put_aside zeroes imonitor2 while iplotter keeps the plotter's code, so the larger of the
        // two brings it back: with imonitor2 0 and iplotter 5 the setup gets 5.
        const int second = std::max(plotmonitor2.imonitor2, m.iplotter);
        // The flag is saved here and put back after the call, so it comes out of the device setup
        // with the value it had before.
        const bool well = to_bit_or_not.well;
        (void)set_plot_devices(plotmonitor.imonitor, plotmonitor.ioutm, second, plotmonitor2.ioutm2,
                               bitmap_device.ibit, m.units.view(), m.mode.view(), m.ipages);
        to_bit_or_not.well = well;
    };
    const auto put_aside = [&] {
        if (m.iplotter > 0) plotmonitor2.imonitor2 = 0;
    };
    const auto windows = [] {
        reset_windows();
        set_window();
    };
    // Turning the mirror off sets the devices and windows up again but skips the clearing, colour
    // reset and border of the other cases.
    if (which == R::MirrorOff) {
        devices();
        put_aside();
        dwg_format(m.mode.view(), m.ipages);
        windows();
        m.transflag = true;
        return;
    }
    devices();
    clear_plot();
    reset_contour_plot();
    xvst_rep.istorex = m.xvst_replay ? 1 : 0;
    // The pen speed goes first: put_aside may zero imonitor2, and resend_pen_speed would then
    // match no case. PngOpen skips both, so imonitor2 stays as the setup left it.
    if (which != R::PngOpen) {
        resend_pen_speed();
        put_aside();
    }
    // Every case that gets here except Orientation returns to colour 1, and the setting, the value
    // given to setnam and the first replot colour must change together.
    if (which != R::Orientation) {
        m.colour = 1.0f;
        (void)setnam("COLOUR", m.colour);
        replot_common.colrs[0] = 1.0f;
    }
    windows();
    draw_border(4);
    if (which == R::PngOpen) {
        m.transflag = true;
        return;
    }
    dwg_format(m.mode.view(), m.ipages);
    if (m.miror) mirror();
    if (which != R::Monitor && which != R::PngSize) m.transflag = true;
}

namespace {

// The window number in field 2: 0 with the window, or 1 after the error.
int defined_window(std::string_view routine, int& n) {
    double value = 0.0;
    if (fetch_scalar(1, routine, "window number", value) != 0) return 1;
    const OrvandaWindow& w = orvanda_window;
    // The range is tested before the table search, so a number that fails to convert or lies
    // outside 0 to max_window goes straight to the error.
    if (checked_int(value, n) == 0 && n >= 0 && n <= max_window) {
        // nummax is the last index in use, not a count: with nummax 2, entries 0, 1 and 2 are
        // compared.
        for (int i = 0; i <= w.nummax && i <= max_window; ++i)
            if (w.nums[static_cast<std::size_t>(i)] == n) return 0;
    }
    error_message(routine, "undefined window number");
    return 1;
}

void make_window_current(int n) {
    OrvandaWindow& w = orvanda_window;
    // This call has to come before numwindow changes, while the old window is still the current
    // one. Callers draw the new border themselves with draw_border(4).
    if (w.border) draw_border(0);
    w.numwindow = n;
    set_window();
}

void replot_all_windows(int axes, bool texts) {
    OrvandaWindow& w = orvanda_window;
    if (w.border) draw_border(0);
    // The loop overwrites numwindow, so the user's window is kept here and made current again
    // before the border is drawn.
    const int current = w.numwindow;
    for (int i = 0; i <= w.nummax && i <= max_window; ++i) {
        w.numwindow = i;
        set_window();
        graph_replot(axes, texts);
    }
    w.numwindow = current;
    set_window();
    draw_border(4);
}

// KIRN OPEN { file }: 0, or 1 after the error.
int kirn_open() {
    std::string echo = "KIRN OPEN";
    switch (field_type(2)) {
        case field_empty:
            dwg();
            // Without a name there is no file to hand on, so a later KIRN EDIT starts the editor
            // with no file arguments.
            dispatcher_files.lkirn = 0;
            break;
        case field_text: {
            std::string name;
            if (fetch_text(2, name) != 0) return 1;
            echo += " " + name;
            int status = 0;
            dwg_batch(name, status);
            // On failure the function leaves before kirnfile and lkirn are touched, so the name
            // from an earlier KIRN OPEN stays remembered.
            if (status != 0) {
                error_message("KIRN OPEN", "opening file: " + name);
                return 1;
            }
            dispatcher_files.kirnfile = name;
            // The length is measured on the stored copy, not on name, so it agrees with what the
            // fixed-size text really holds.
            dispatcher_files.lkirn = static_cast<std::int32_t>(dispatcher_files.kirnfile.lensig());
            break;
        }
        default:
            error_message("KIRN OPEN", "expecting filename");
            return 1;
    }
    dwg_format(miscellaneous.mode.view(), miscellaneous.ipages);
    record_echo_line(echo);
    return 0;
}

// KIRN EDIT: the graph editor on the drawing last opened by name, or on a new one.
int kirn_edit() {
    dwg_close();
    std::vector<std::string> argv{"kirn"};
    // After KIRN OPEN plot the arguments are "kirn old plot"; with lkirn 0 they are just "kirn".
    if (dispatcher_files.lkirn > 0) {
        argv.emplace_back("old");
        argv.push_back(dispatcher_files.kirnfile.str());
    }
    miscellaneous.transflag = true;
    if (run_program("KIRN EDIT", argv) != 0) return 1;
    record_echo_line("KIRN EDIT");
    return 0;
}

}  // namespace

// The position of each word is its case number in clear_command, so reordering the list means
// renumbering the switch.
constexpr std::array<std::string_view, 4> clear_qualifiers{"TOGGLE", "ALPHANUMERIC", "REPLOTONLY", "NOREPLOT"};
const QualifierRegistration clear_qualifiers_registered{"CLEAR", clear_qualifiers};

int clear_command(std::string& /*line*/) {
    std::string echo = "CLEAR";
    bool toggle = false;
    bool alphanumeric = false;
    // 0 clears the page and the replot store, 1 only the store, -1 only the page. The last
    // qualifier wins, and a negated NOREPLOT counts as REPLOTONLY.
    int replot_mode = 0;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, clear_qualifiers)) {
            case 0: toggle = !q.negated; break;
            case 1: alphanumeric = !q.negated; break;
            case 2: replot_mode = q.negated ? -1 : 1; break;
            case 3: replot_mode = q.negated ? 1 : -1; break;
            default:
                warning_message("CLEAR", "unknown qualifier: " + q.typed);
                // An unknown word is left out of the echo line, but the command still runs with
                // the others.
                continue;
        }
        echo += "\\" + q.typed;
    }
    Miscellaneous& m = miscellaneous;
    // The modes are tested in a fixed order and each returns, so CLEAR\TOGGLE\REPLOTONLY only
    // toggles the graphics and leaves the store alone.
    if (toggle) {
        m.graphics_off = !m.graphics_off;
        record_echo_line(echo);
        video_off(m.graphics_off);
        m.transflag = true;
        return 0;
    }
    if (alphanumeric) {
        cltrans();
        record_echo_line(echo);
        return 0;
    }
    if (replot_mode == 1) {
        replot_clear();
        record_echo_line(echo);
        return 0;
    }
    start_new_page();
    if (replot_mode != -1) {
        delete_text.ndtxt = 0;
        replot_clear();
        m.ncurves = 0;
    }
    draw_border(4);
    record_echo_line(echo);
    m.transflag = true;
    dwg_next();
    dwg_format(m.mode.view(), m.ipages);
    return 0;
}

int device_command(std::string& /*line*/) {
    int switch_only = 1;
    bool flip = false;
    if (device(switch_only, flip) != 0) return 1;
    miscellaneous.transflag = true;
    // A nonzero switch_only after the call ends the command here, with the page and devflip
    // unchanged.
    if (switch_only != 0) return 0;
    device_flip.devflip = flip;
    reconfigure_outputs(Reconfiguration::Device);
    return 0;
}

int erasewindow_command(std::string& /*line*/) {
    std::string echo = "ERASEWINDOW";
    OrvandaWindow& w = orvanda_window;
    // With no field the current window is erased.
    int n = w.numwindow;
    if (parseinputline.nfld > 1) {
        if (defined_window("ERASEWINDOW", n) != 0) return 1;
        echo += " " + typed_field(1);
    }
    record_echo_line(echo);
    make_window_current(n);
    const auto k = static_cast<std::size_t>(n);
    // Copies: the erase hands the corners back ordered, and the table keeps its own order.
    float x1 = w.xlw[k], y1 = w.ylw[k], x2 = w.xuw[k], y2 = w.yuw[k];
    erase_rectangle(x1, y1, x2, y2, false);
    draw_border(4);
    miscellaneous.transflag = true;
    return 0;
}

// As with CLEAR, the order of the words fixes the case numbers in replot_command.
constexpr std::array<std::string_view, 5> replot_qualifiers{"AXES", "NOAXES", "ALLWINDOWS", "TEXT", "NOTEXT"};
const QualifierRegistration replot_qualifiers_registered{"REPLOT", replot_qualifiers};

int replot_command(std::string& /*line*/) {
    if (replot_common.ireplot == 0 && replot_text.ireplotxt == 0) {
        warning_message("REPLOT", "there is nothing to replot");
        return 0;
    }
    std::string echo = "REPLOT";
    // graph_replot gets 4 to draw the axes and 2 to leave them out, so a negated AXES and a plain
    // NOAXES both give 2.
    int axes = 4;
    bool all_windows = false;
    bool texts = true;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, replot_qualifiers)) {
            case 0: axes = q.negated ? 2 : 4; break;
            case 1: axes = q.negated ? 4 : 2; break;
            case 2: all_windows = !q.negated; break;
            case 3: texts = !q.negated; break;
            case 4: texts = q.negated; break;
            default:
                warning_message("REPLOT", "unknown qualifier: " + q.typed);
                continue;
        }
        echo += "\\" + q.typed;
    }
    Miscellaneous& m = miscellaneous;
    const bool window_given = parseinputline.nfld >= 2;
    if (window_given) {
        if (all_windows) {
            error_message("REPLOT", "window number inconsistent with \\ALLWINDOWS");
            return 1;
        }
        int n = 0;
        if (defined_window("REPLOT", n) != 0) return 1;
        echo += " " + typed_field(1);
        make_window_current(n);
        draw_border(4);
    }
    if (all_windows) {
        replot_all_windows(axes, texts);
    } else {
        // Only a replot with neither a window number nor ALLWINDOWS starts a new page and drawing
        // frame; the other two forms draw without calling start_new_page.
        if (!window_given) {
            start_new_page();
            draw_border(4);
            dwg_next();
            dwg_format(m.mode.view(), m.ipages);
        }
        graph_replot(axes, texts);
    }
    // The curve count is taken from the store again, since start_new_page and the replay leave it
    // unset here.
    m.ncurves = replot_common.ireplot;
    m.transflag = true;
    record_echo_line(echo);
    return 0;
}

int refresh_command(std::string& /*line*/) {
    (void)xvst_refresh();
    return 0;
}

int kirn_command(std::string& line) {
    if (parseinputline.nfld <= 1 &&
        prompt_parameters(line, "OPEN { file }  |  EDIT  |  CLOSE  |  FRAME", 2) != 0)
        return 0;
    const std::string word = upper_case(field_type(1) == field_empty ? std::string() : typed_field(1));
    // The case numbers follow this list, not the order shown in the prompt. The typed word is put
    // in capitals first so that small letters match too.
    switch (match_keyword(word, {"EDIT", "OPEN", "FRAME", "CLOSE"})) {
        case 0: return kirn_edit();
        case 1: return kirn_open();
        case 2:
            dwg_next();
            dwg_format(miscellaneous.mode.view(), miscellaneous.ipages);
            record_echo_line("KIRN FRAME");
            return 0;
        case 3:
            dwg_close();
            record_echo_line("KIRN CLOSE");
            return 0;
        default:
            error_message("KIRN", "expecting  OPEN | EDIT | CLOSE | FRAME");
            return 1;
    }
}
