// The window redraw graph_replot: one set of axes covering every stored curve of the
// current window, each stored curve with the attributes it was drawn with, the window's
// stored texts and its legend. Called by REPLOT (current, chosen or every window) and by
// RESTORE after reading a save file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "platform/interrupt.h"
#include "core/world_coords.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/legend_entries.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "graph/scalers.h"
#include "graph/windows.h"
#include "interp/settings.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// LINTHK is set only where it changes. Setting it sends the width to the drivers, and the
// width a page was drawn with need not be LINTHK's (the PostScript width starts at 2 while
// LINTHK starts at 1): a value that is already in force leaves the drawing's width alone,
// so that a redraw of an unchanged page draws the same picture.
void set_line_width(float width) {
    if (getnam("LINTHK") != width) (void)setnam("LINTHK", width);
}

// Puts LINTHK back on every return, by the same rule.
struct LineWidthGuard {
    float saved = getnam("LINTHK");
    LineWidthGuard() = default;
    LineWidthGuard(const LineWidthGuard&) = delete;
    LineWidthGuard& operator=(const LineWidthGuard&) = delete;
    ~LineWidthGuard() { set_line_width(saved); }
};

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// Gives back the temporary arrays made after construction, keeping the caller's.
class TempSpaceMark {
public:
    TempSpaceMark() : mark_(orvanda_temp_space.isave) {}
    ~TempSpaceMark() { delete_temp_space_from(mark_); }
    TempSpaceMark(const TempSpaceMark&) = delete;
    TempSpaceMark& operator=(const TempSpaceMark&) = delete;

private:
    int mark_;
};

// A range of values found (empty, lo above hi, before any: no bound that data near the end
// of the 4-byte range would fall short of).
struct Range {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    void take(double v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    bool contains(double v) const { return v >= lo && v <= hi; }
    void or_unit() {
        if (lo > hi) {
            lo = 0.0;
            hi = 1.0;
        }
    }
};

// A fixed axis range as data values: exponents of a logarithmic axis raised to its base.
Range fixed_range(const char* lo, const char* hi, const char* log_name) {
    const float base = std::abs(getnam(log_name));
    float a = getnam(lo), b = getnam(hi);
    if (base > 1.0f) {
        a = std::pow(base, a);
        b = std::pow(base, b);
    }
    return {static_cast<double>(a), static_cast<double>(b)};
}

// The ranges of the listed slots' points as the AUTOSCALE mode asks; false when interrupted.
bool data_ranges(const std::vector<int>& slots, Range& xr, Range& yr) {
    const int mode = std::abs(miscellaneous.iauto);
    if (mode == 0) return true;
    const bool y_only = mode == 3 || mode == 6;
    const bool x_only = mode == 2 || mode == 5;
    if (y_only) xr = fixed_range("XMIN", "XMAX", "XLOG");
    if (x_only) yr = fixed_range("YMIN", "YMAX", "YLOG");
    const ReplotCommon& rc = replot_common;
    for (int k : slots) {
        const auto s = static_cast<std::size_t>(k);
        for (int i = 1; i <= rc.numrepl[s]; ++i) {
            if (interrupted()) return false;
            const double x = r8d(std::int64_t{rc.intx[s]} + i);
            const double y = r8d(std::int64_t{rc.inty[s]} + i);
            // A point beyond the 4-byte range is left out, as the drawing leaves it out.
            if (!std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y))) continue;
            if (y_only) {
                if (xr.contains(x)) yr.take(y);
            } else if (x_only) {
                if (yr.contains(y)) xr.take(x);
            } else {
                xr.take(x);
                yr.take(y);
            }
        }
    }
    return true;
}

// The stored mask and error mode, lowered to what the slot's arrays can serve.
int served_mask(std::size_t s) {
    const ReplotCommon& rc = replot_common;
    int mask = static_cast<int>(rc.mask[s]);
    if (mask <= -1 && !rc.ptr[s]) mask = 0;
    if (mask <= -2 && !rc.szr[s]) mask = -1;
    if (mask <= -3 && !rc.clr[s]) mask = -2;
    if (mask <= -4 && !rc.agr[s]) mask = -3;
    return mask;
}

int served_errors(std::size_t s) {
    const ReplotCommon& rc = replot_common;
    const int m = static_cast<int>(rc.error[s]);
    const bool x1 = m == 1 || m == 3 || m == 4 || m == 6, y1 = m == 2 || m == 3 || m == 5 || m == 6;
    const bool x2 = m == 4 || m == 6, y2 = m == 5 || m == 6;
    if ((x1 && !rc.xe1r[s]) || (y1 && !rc.ye1r[s]) || (x2 && !rc.xe2r[s]) || (y2 && !rc.ye2r[s])) return 0;
    return m;
}

void set_axis_label(const char* name, const FixedText<255>& text, std::int32_t length) {
    const std::size_t n = static_cast<std::size_t>(std::clamp(length, 0, 255));
    (void)setlab(name, n < 1 ? std::string_view(" ") : text.view().substr(0, n));
}

void draw_stored_curve(int k) {
    const ReplotCommon& rc = replot_common;
    const auto s = static_cast<std::size_t>(k);
    (void)setnam("COLOUR", rc.colrs[s]);
    (void)setnam("MASK", static_cast<float>(served_mask(s)));
    (void)setnam("PMODE", rc.pmode[s]);
    (void)setlab("HEXCHR", rc.hexchar[s].view());
    (void)setnam("LINTYP", rc.lintyp[s]);
    set_line_width(rc.linthk[s]);
    (void)setnam("HISTYP", rc.histyp[s]);
    (void)setnam("%CHARSZ", rc.charsz[s]);
    (void)setnam("NERROR", static_cast<float>(served_errors(s)));
    if (rc.numrepl[s] <= 0) return;
    CurveArrays c{rc.intx[s],   rc.intxe1[s], rc.intxe2[s],   rc.inty[s],    rc.intye1[s], rc.intye2[s],
                  rc.numrepl[s], rc.intpc[s], rc.intpcsz[s], rc.intpccol[s], rc.intpcang[s]};
    orvanda_vexel(c, draw_curve_only);
}

// Axes over the window's curves, then the curves. False when interrupted.
bool draw_curves(const std::vector<int>& slots, int axes_mode) {
    const LineWidthGuard width_guard;
    AttributeGuard guard({"MASK", "PMODE", "LINTYP", "HISTYP", "CHARSZ"});
    guard.restore_colour();
    Range xr, yr;
    if (!data_ranges(slots, xr, yr)) return false;
    xr.or_unit();
    yr.or_unit();
    std::int32_t dx = 0, dy = 0;
    if (get_temp_space(dx, 2, 8) != 0 || get_temp_space(dy, 2, 8) != 0) return false;
    r8d(std::int64_t{dx} + 1) = xr.lo;
    r8d(std::int64_t{dx} + 2) = xr.hi;
    r8d(std::int64_t{dy} + 1) = yr.lo;
    r8d(std::int64_t{dy} + 2) = yr.hi;
    if (miscellaneous.iauto > 0) auto_axes();
    if (miscellaneous.iauto == -1) commensurate(dx, dy, 2);
    const ReplotCommon& rc = replot_common;
    const auto first = static_cast<std::size_t>(slots.front());
    (void)setnam("COLOUR", rc.colrs[first]);
    set_line_width(rc.linthk[first]);
    if (axes_mode == 2) {
        orvanda_gauto(dx, dy, 2);
    } else {
        set_axis_label("XLABEL", rc.xlabels[first], rc.xlablen[first]);
        set_axis_label("YLABEL", rc.ylabels[first], rc.ylablen[first]);
        CurveArrays dummy;
        dummy.initx = dx;
        dummy.inity = dy;
        dummy.npt = 2;
        orvanda_vexel(dummy, draw_axes_only);
    }
    for (int k : slots) {
        if (interrupted()) return false;
        draw_stored_curve(k);
    }
    return !interrupted();
}

float percent_of(float value, float low, float high) {
    const float span = high - low;
    return span == 0.0f ? 0.0f : (value - low) * 100.0f / span;
}

// The stored height of a text placed in graph units, rescaled to the y range in force.
float rescaled_height(std::size_t t, float ymin0, float ymax0) {
    const ReplotText& r = replot_text;
    float lo = r.ymin_save[t], hi = r.ymax_save[t];
    const float base = std::abs(getnam("YLOG"));
    if (base > 1.0f) {
        if (!(lo > 0.0f) || !(hi > 0.0f)) return r.txthit_save[t];
        lo = std::log(lo) / std::log(base);
        hi = std::log(hi) / std::log(base);
    }
    if (ymax0 == ymin0) return r.txthit_save[t];
    const float h = (hi - lo) / (ymax0 - ymin0) * r.txthit_save[t];
    return std::isfinite(h) ? h : r.txthit_save[t];
}

void draw_texts(float ymin0, float ymax0) {
    const LineWidthGuard width_guard;
    AttributeGuard guard({"CURSOR", "TXTANG", "TXTHIT"});
    guard.restore_colour();
    const OrvandaWindow& w = orvanda_window;
    const auto win = static_cast<std::size_t>(w.numwindow);
    const float xlw = w.xlw[win], xuw = w.xuw[win], ylw = w.ylw[win], yuw = w.yuw[win];
    const ReplotText& r = replot_text;
    int conversion = 1;  // the first conversion reads the axis attributes afresh
    for (int k = 1; k <= std::min(r.ireplotxt, max_replot); ++k) {
        const auto t = static_cast<std::size_t>(k);
        if (r.txtwind[t] != w.numwindow) continue;
        if (interrupted()) return;
        (void)setnam("CURSOR", r.cursor_save[t]);
        float xp = r.xloc_save[t], yp = r.yloc_save[t], hp = r.txthit_save[t];
        if (r.txtgr_save[t]) {
            float x = 0, y = 0;
            if (vexel_convert(r.xloc_save[t], r.yloc_save[t], x, y, conversion) != 0) continue;
            conversion = -1;
            xp = percent_of(x, xlw, xuw);
            yp = percent_of(y, ylw, yuw);
            hp = percent_of(rescaled_height(t, ymin0, ymax0), 0.0f, std::abs(yuw - ylw));
        }
        (void)setnam("%XLOC", xp);
        (void)setnam("%YLOC", yp);
        (void)setnam("%TXTHIT", hp);
        (void)setnam("TXTANG", r.txtang_save[t]);
        (void)setnam("COLOUR", r.txtcolr_save[t]);
        set_line_width(r.linthk_save[t]);
        const auto length = static_cast<std::size_t>(std::clamp(r.lentext_save[t], 0, 1024));
        (void)setlab("TEXT", r.text_save[t].view().substr(0, length));
    }
}

}  // namespace

void graph_replot(int axes_mode, bool texts) {
    const TempSpaceMark mark;
    const float ymin0 = getnam("YMIN"), ymax0 = getnam("YMAX");
    const std::string xlabel = getlab("XLABEL"), ylabel = getlab("YLABEL");
    std::vector<int> slots;
    const ReplotCommon& rc = replot_common;
    for (int k = 1; k <= std::min(rc.ireplot, max_replot); ++k)
        if (rc.repwind[static_cast<std::size_t>(k)] == orvanda_window.numwindow) slots.push_back(k);
    if (!slots.empty() && !draw_curves(slots, axes_mode)) return;
    if (texts) draw_texts(ymin0, ymax0);
    (void)setlab("XLABEL", xlabel.empty() ? std::string_view(" ") : std::string_view(xlabel));
    (void)setlab("YLABEL", ylabel.empty() ? std::string_view(" ") : std::string_view(ylabel));
    if (!interrupted()) replot_legend();
}
