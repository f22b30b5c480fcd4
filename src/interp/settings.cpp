// initialize_orvanda: the defaults of the settings block and of the records of other
// subsystems (devices, attribute tables, windows, legends, REPLOT store, dash and hatch
// patterns). Called at start-up (option 0) and by DEFAULTS (options 1 and 2).
#include "interp/settings.h"

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "devices/monitor_pen.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "devices/text_mode.h"
#include "devices/x11_window.h"
#include "eval/function_table.h"
#include "eval/user_hooks.h"
#include "graph/legend.h"
#include "graph/pchar.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/messages.h"
#include "interp/script_state.h"
#include "interp/startup.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/store_init.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Puts the program's shared settings records back to their defaults. initialize_orvanda runs the
// helpers in a fixed order: start-up work for option 0, constants and windows for options 0 and 2,
// and the remaining groups for every option. The order matters, because the variable tables must
// exist before PI and E are stored, the window table sets the range the legend defaults run over,
// and the REPLOT defaults copy attributes set shortly before. The helpers write straight into
// global records and return no status; a pool failure they cannot continue from stops the program.
constexpr double pi_value = 3.141592653589793;
constexpr double e_value = 2.718281828459045;
constexpr std::string_view routine = "INITIALIZE_ORVANDA routine";

// The first variable tables with PI and E. A failure here leaves the program unable to
// hold any variable, so it stops.
[[noreturn]] void stop_on_pool_failure() {
    error_message(routine, "initializing CHSIZE");
    orvanda_stop("");
}

void make_first_tables() {
    if (create_first_tables() != 0) stop_on_pool_failure();
}

// PI and E get their standard values again (DEFAULTS keeps every other variable); a
// failure is reported by the store and the other defaults still follow.
void redefine_constants() {
    const IndexSpec none;
    constexpr std::string_view history = "pre-defined constant";
    (void)put_variable("PI", 0, none, none, none, 0, pi_value, 0, 0, 0, 0, history, routine);
    (void)put_variable("E", 0, none, none, none, 0, e_value, 0, 0, 0, 0, history, routine);
}

// Called at start-up only, so DEFAULTS leaves the chosen devices, page units and orientation as
// they are.
void device_defaults() {
    png_common.png_xmax = 400;
    png_common.png_ymax = 400;
    miscellaneous.xvst_replay = true;
    miscellaneous.bitmap = false;
    to_bit_or_not.well = false;
    plotmonitor2.imonitor2 = 14;  // PostScript on unit 7
    plotmonitor2.ioutm2 = 7;
    miscellaneous.iplotter = 0;
    plotter_size.pltrsize = 0;
    postscriptcolour.pscolour = true;
    miscellaneous.units = "CM";
    miscellaneous.miror = false;
    miscellaneous.graphics_off = false;
    miscellaneous.ipages = 1;
    miscellaneous.mode = "LANDSCAPE";
    xvst_rep.istorex = 1;
    plot_monitor_doplot.doplot = true;
}

void startup_only_defaults() {
    make_first_tables();
    device_defaults();
    calcad.firstl = false;  // no CALL subroutine loaded
    replot_common.colrs[0] = 1.0f;
    miscellaneous.plseed = 12345;
    // The fixed seed makes rand give the same sequence in every run until another seed is set.
    // DEFAULTS does not seed again.
    std::srand(static_cast<unsigned>(miscellaneous.plseed));
    transparent_mode(0);
    transparent_mode2(0);
    rite("Default graphics hardcopy device: PostScript: colour, paper size A");
    // The DO counter is cleared for the current script level, the in-a-DO flags for all levels.
    do_loops.ido[static_cast<std::size_t>(miscellaneous.nunit)] = 0;
    for (auto& level : do_loops.in_a_do) level.fill(false);
    exfnx();
    exopx();
}

struct WindowCorners {
    float xl, yl, xu, yu;
};

// Corners on a scale of 0 to 100, lower pair first. The index is the window number: window 5 spans
// 0 to 50 in x and 50 to 100 in y.
constexpr WindowCorners default_windows[12] = {
    {0, 0, 100, 100}, {0, 0, 50, 100},  {50, 0, 100, 100}, {0, 50, 100, 100},
    {0, 0, 100, 50},  {0, 50, 50, 100}, {0, 0, 50, 50},    {50, 50, 100, 100},
    {50, 0, 100, 50}, {10, 10, 90, 90}, {25, 50, 75, 100}, {25, 0, 75, 50},
};

void reset_window_table() {
    OrvandaWindow& w = orvanda_window;
    for (int i = 0; i <= max_window; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The test keeps the index inside the 12 table rows. Higher slots are zeroed, so windows
        // defined by the user disappear.
        const WindowCorners c = i < 12 ? default_windows[i] : WindowCorners{0, 0, 0, 0};
        w.nums[k] = i < 12 ? i : 0;
        w.xl[k] = c.xl;
        w.yl[k] = c.yl;
        w.xu[k] = c.xu;
        w.yu[k] = c.yu;
        w.xlw[k] = w.ylw[k] = w.xuw[k] = w.yuw[k] = 0.0f;
    }
    // The highest window number in use, not the count; it must follow the size of default_windows,
    // and legend_defaults loops up to it.
    w.nummax = 11;
    reset_windows();
    w.numwindow = 0;
    set_window();
    draw_border(4);
}

void dash_defaults() {
    static constexpr float dashes[10][3] = {
        {0, 0, 0},       {0.07f, 0, 0},    {0.5f, 0.3f, 0},  {0.5f, 0.3f, 0.1f}, {0.3f, 0.3f, 0},
        {0.3f, 0.3f, 0.1f}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 0.05f}, {0.05f, 0.2f, 0}, {0.05f, 0.3f, 0},
    };
    for (int t = 0; t < 10; ++t) {
        float p1 = dashes[t][0], p2 = dashes[t][1], p3 = dashes[t][2];
        // Line types count from 1, so row 0 of the table becomes type 1.
        dlineset(t + 1, p1, p2, p3);
    }
}

// Spacings beyond the count keep whatever was stored before.
void hatch_defaults() {
    struct Hatch {
        int count;
        float s1, s2, angle;
    };
    static constexpr Hatch hatches[10] = {
        {1, 0.01f, 0, 0},  {1, 0.01f, 0, 90}, {1, 0.05f, 0, 0},    {1, 0.05f, 0, 90},
        {1, 0.1f, 0, 0},   {1, 0.1f, 0, 90},  {1, 0.2f, 0, 45},    {1, 0.2f, 0, -45},
        {2, 0.2f, 0.1f, 45}, {2, 0.2f, 0.1f, -45},
    };
    for (std::size_t p = 0; p < 10; ++p) {
        // Slot 0 holds the count, the spacings start at slot 1 and the angle is in slot 11. The
        // ninth row writes 2, 0.2, 0.1 and 45; the first row has a count of 1 and leaves slot 2
        // alone.
        auto& pattern = hatch_space.space[p];
        pattern[0] = static_cast<float>(hatches[p].count);
        pattern[1] = hatches[p].s1;
        if (hatches[p].count > 1) pattern[2] = hatches[p].s2;
        pattern[11] = hatches[p].angle;
    }
}

void attribute_defaults() {
    setnam("NLXINC", 2);
    setnam("NSXINC", 1);
    setnam("NLYINC", 2);
    setnam("NSYINC", 1);
    setnam("%XLAXIS", 15);
    setnam("%XUAXIS", 95);
    setnam("%YLAXIS", 15);
    setnam("%YUAXIS", 90);
    setnam("%XNUMSZ", 3);
    setnam("%YNUMSZ", 3);
    setnam("PMODE", 1);
    setnam("MASK", -4);
    setlab("HEXCHR", "0001");
    setlab("XLABEL", " ");
    setlab("YLABEL", " ");
    // The length is given because a view built from the bare literal would end at the first null
    // character and be empty.
    setlab("CHAR", std::string_view("\0\0", 2));
}

// Gives a per-point array back to the pool; the program cannot go on without its pool.
void release_pool_array(std::int32_t& address, std::int32_t count, int element_size) {
    // A count of 0 means that nothing is held, so chsize is skipped. count and element_size must
    // match the allocation being given back.
    if (count > 0 && chsize(address, count, 0, element_size) != 0) stop_on_pool_failure();
    address = 0;
}

// The SET PCHAR arrays are released and the single values come back.
void pchar_defaults() {
    PcharC& p = pchar_c;
    release_pool_array(p.initpchar, p.ntold, 1);
    release_pool_array(p.initpcsz, p.nsold, 4);
    release_pool_array(p.initpccol, p.ncold, 1);
    release_pool_array(p.initpcang, p.naold, 4);
    // Cleared after the releases, which need the old counts; zeroing them first would leave the
    // arrays allocated with their addresses lost.
    p.numpchar = p.ntold = p.nsold = p.ncold = p.naold = 0;
    p.oldpchar = "0";
    p.oldpcsz.clear();
    p.oldpccol.clear();
    p.oldpcang.clear();
}

void replot_defaults() {
    ReplotCommon& r = replot_common;
    // Slot 0 repeats the HEXCHR, PMODE and MASK defaults from attribute_defaults, so a change
    // there has to be made here as well.
    r.hexchar[0] = "0001";
    r.pmode[0] = 1.0f;
    r.mask[0] = -4.0f;
    // These copy what the attributes hold at this moment, which ties the call to its place after
    // the attribute settings.
    r.lintyp[0] = getnam("LINTYP");
    r.linthk[0] = getnam("LINTHK");
    r.histyp[0] = getnam("HISTYP");
    r.charsz[0] = getnam("CHARSZ");
    r.error[0] = getnam("NERROR");
    r.autopl[0] = 0.0f;
}

void legend_defaults() {
    GraphLegend& g = graph_legend;
    // With options 0 and 2 nummax is 11 by now. With option 1 the windows were kept, so those
    // added by the user get legend defaults too.
    for (int i = 0; i <= orvanda_window.nummax && i <= max_window; ++i) {
        const auto k = static_cast<std::size_t>(i);
        g.xleglo[k] = 55.0f;
        g.xlegup[k] = 78.0f;
        g.yleglo[k] = 22.5f;
        g.ylegup[k] = 45.0f;
        g.legend_title_height[k] = 3.0f;
        g.hitmin[k] = 0.0f;
        g.legend_numsym[k] = 1;
        g.legend_entries[k] = 0;
        g.legend_title_len[k] = 0;
        g.legend_units[k] = 1;
        g.legend_on[k] = false;
        g.legend_blanking[k] = false;
        g.frame_given[k] = false;
        g.legend_frame_on[k] = true;
        g.legend_label_auto[k] = true;
        g.legend_title[k].clear();
    }
}

void interpreter_defaults() {
    Miscellaneous& m = miscellaneous;
    m.cntsep = 50.0f;
    m.labsiz = 1.5f;
    m.legsiz = 1.6f;
    m.lgfrmt = "1PE10.3";
    // Length of lgfrmt, kept by hand: "1PE10.3" has 7 characters. ldefext belongs to defext in the
    // same way.
    m.nlgfrmt = 7;
    m.errfill = 0.0f;
    m.sptens = 1.0e-5;
    m.ipspd = 20;
    m.postres = 180;
    m.arrowid = 0.15f;
    m.arrolen = 0.2f;
    m.arrotyp = 0.0f;
    m.history_show = 1;
    m.history_max = 5;
    m.history_wrap = 0;
    m.ipfill = 0;
    setlab("FONT", "KLAR");
    m.defext = "ocm";
    m.ldefext = 3;
    // The script loader cuts comments at this character, so scripts loaded after DEFAULTS use "!"
    // again.
    comentc.coment = '!';
    comentc.ignore_coment = false;
    shellc.shellchar = '%';
    m.echo = false;
    m.confirm = true;
}

}  // namespace

void initialize_orvanda(int option) {
    if (option == 0) startup_only_defaults();

    vexeli();
    // The current colour is held both here and in the COLOUR attribute, and the two are set
    // together.
    miscellaneous.colour = 1.0f;
    setnam("COLOUR", 1.0f);

    if (option == 0 || option == 2) {
        redefine_constants();
        // Has to come before reset_window_table, while the old window settings are still in place.
        if (option == 2 && orvanda_window.border) draw_border(1);
        reset_window_table();
    }

    miscellaneous.iauto = 1;
    plot_x_size.size_plot_x = 0.1f;
    miscellaneous.crsrdout = 1;
    dash_defaults();
    hatch_defaults();
    attribute_defaults();
    pchar_defaults();
    miscellaneous.replot = true;
    replot_defaults();
    legend_defaults();
    interpreter_defaults();
}
