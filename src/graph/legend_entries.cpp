// Legend entries as GRAPH draws them (frame, title, label at its fitted height, line and
// symbol samples, the label kept for REPLOT) and the legend redraw that lays all stored
// labels of a window out again. Called by GRAPH and the window redraw through
// legend_entries.h.
#include "graph/legend_entries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "devices/page.h"
#include "graph/attribute_guard.h"
#include "graph/data_drawing.h"
#include "graph/legend.h"
#include "graph/legend_geometry.h"
#include "graph/legend_measure.h"
#include "graph/page_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// Where each window's next entry goes (plot units) and the entry count it belongs to; a
// count that no longer matches (a restarted or restored legend) starts at the frame top.
struct NextEntry {
    std::array<float, max_window + 1> y{};
    std::array<std::int32_t, max_window + 1> entries{};
};
NextEntry next_entry;

// Rounds halves away from zero.
int nearest(float v) { return saturated_int(v < 0.0f ? v - 0.5f : v + 0.5f); }

void draw_text(std::string_view text, int length) {
    (void)setlab("TEXT", text.substr(0, static_cast<std::size_t>(std::clamp<int>(length, 0, static_cast<int>(text.size())))));
}

void title(std::size_t nw, float xlow, float xupw, float yupw, float wh, float factor) {
    const GraphLegend& g = graph_legend;
    if (g.legend_title_len[nw] <= 0 || g.legend_title_height[nw] <= 0.0f) return;
    (void)setnam("CURSOR", -2.0f);
    (void)setnam("XLOC", (xlow + xupw) / 2.0f);
    (void)setnam("YLOC", yupw + wh * g.legend_title_height[nw] * factor / 100.0f);
    (void)setnam("%TXTHIT", g.legend_title_height[nw]);
    draw_text(g.legend_title[nw].view(), g.legend_title_len[nw]);
}

// The sample sign: 1, or with per-point symbols the first symbol code times the mode.
int sample_sign(int mask, float pmode, std::int32_t symbols) {
    if (mask >= 0 || symbols == 0) return 1;
    return static_cast<int>(static_cast<signed char>(*l1_ptr(symbols))) * nearest(pmode);
}

// The stored MASK, lowered so that it never asks for a per-point array the slot lacks.
int stored_mask(const ReplotCommon& rc, std::size_t c) {
    int mask = saturated_int(rc.mask[c]);
    const bool held[4] = {rc.ptr[c], rc.szr[c], rc.clr[c], rc.agr[c]};
    for (int k = 0; k < 4; ++k)
        if (mask <= -(k + 1) && !held[k]) mask = -k;
    return mask;
}

void line_sample(float x1e, float x2e, float yc, float lintyp) {
    plot_r(x1e, yc, 3);
    dline(x2e, yc, saturated_int(lintyp), 1);
}

// n symbols from x1g to x2g (one in the middle) at graph height yg, drawn as a curve.
int symbol_sample(std::string_view routine, int n, float x1g, float x2g, float yg, std::int32_t symbols,
                  std::int32_t sizes, std::int32_t colours, std::int32_t angles, std::int32_t& xa, std::int32_t& ya,
                  int& have) {
    // The redraw names the work array that failed; a first drawing does not.
    const bool redraw = routine == "REPLOT";
    if (get_more_space(xa, have, n, 8) != 0) {
        error_message(routine, redraw ? "allocating dynamic array space (IXDUM)" : "allocating dynamic array space");
        return 1;
    }
    if (get_more_space(ya, have, n, 8) != 0) {
        error_message(routine, redraw ? "allocating dynamic array space (IYDUM)" : "allocating dynamic array space");
        return 1;
    }
    have = n;
    double* x = r8_ptr(xa);
    double* y = r8_ptr(ya);
    for (int i = 0; i < n; ++i) {
        x[i] = n == 1 ? (static_cast<double>(x1g) + x2g) / 2.0
                      : (i == n - 1 ? x2g : x1g + i * (static_cast<double>(x2g) - x1g) / (n - 1));
        y[i] = yg;
    }
    CurveArrays sample;
    sample.initx = xa;
    sample.inity = ya;
    sample.npt = n;
    sample.ichar = symbols;
    sample.isizpt = sizes;
    sample.icolpt = colours;
    sample.iangpt = angles;
    orvanda_vexel(sample, draw_curve_only);
    return 0;
}

}  // namespace

void legend_positions_reset() { next_entry.entries.fill(-1); }

int plot_legend(bool& record, std::int32_t slot, std::int32_t symbols, std::int32_t sizes, std::int32_t colours,
                std::int32_t angles, std::int32_t npt, std::string_view label) {
    const int label_length = static_cast<int>(label.size());
    GraphLegend& g = graph_legend;
    const int nwi = orvanda_window.numwindow;
    const auto nw = static_cast<std::size_t>(nwi);
    const LegendAxes a = read_legend_axes();
    float xlow = 0, ylow = 0, xupw = 0, yupw = 0;
    legend_frame_plot(nwi, a, xlow, ylow, xupw, yupw);
    const AttributeGuard guard{"CLIP", "HISTYP", "PMODE", "CURSOR", "%XLOC", "%YLOC", "%TXTHIT"};
    (void)setnam("CLIP", 0.0f);
    (void)setnam("HISTYP", 0.0f);
    if (g.legend_frame_on[nw] && g.legend_entries[nw] == 0) legend_outline(xlow, ylow, xupw, yupw);
    const float txthit = getnam("TXTHIT");
    const float wh = a.yuw - a.ylw;
    float yleg = next_entry.entries[nw] == g.legend_entries[nw] ? next_entry.y[nw] : yupw;
    if (g.legend_entries[nw] == 0) {
        g.hitmin[nw] = wh == 0.0f ? 0.0f : txthit * 100.0f / wh;
        yleg = yupw;
        title(nw, xlow, xupw, yupw, wh, 0.5f);
    }
    const float x1t = xlow + (xupw - xlow) / 3.0f;
    const float x2t = xupw - (xupw - xlow) / 40.0f;
    ++g.legend_entries[nw];
    // The label's height: TXTHIT, or fitted to the label column.
    const int measured = std::clamp(label_length, 0, static_cast<int>(std::min<std::size_t>(label.size(), 255)));
    float h = txthit;
    if (g.legend_label_auto[nw]) {
        const auto length_at = [&](float trial, float& len) {
            float hmax = 0.0f;
            len = 0.0f;
            return legend_label_length(len, trial, hmax, label, measured);
        };
        if (legend_fit_height(x2t - x1t, txthit, measured == 0, length_at, h) != 0) return 1;
    }
    const float hp = wh == 0.0f ? 0.0f : h * 100.0f / wh;
    g.hitmin[nw] = std::min(g.hitmin[nw], hp);
    (void)setnam("CURSOR", -1.0f);
    (void)setnam("XLOC", x1t);
    yleg -= 2.0f * h;
    (void)setnam("YLOC", yleg);
    (void)setnam("%TXTHIT", hp);
    draw_text(label, label_length);
    next_entry.y[nw] = yleg;
    next_entry.entries[nw] = g.legend_entries[nw];
    // The label for REPLOT, while the store has room.
    LegendReplot& lr = legend_replot;
    if (lr.ileg_replot >= max_replot) record = false;
    std::size_t k = 0;
    if (record) {
        k = static_cast<std::size_t>(++lr.ileg_replot);
        lr.lbl_replot[k] = label.substr(0, static_cast<std::size_t>(measured));
        lr.len_lbl_replot[k] = measured;
        lr.ipt[k] = slot;
        lr.legwind[k] = nwi;
    }
    // Samples: a line in the curve's line type and a row of its symbols.
    const float x1e = xlow + (xupw - xlow) / 30.0f;
    const float x2e = x1t - (xupw - xlow) / 15.0f;
    const float x1g = legend_plot_to_graph(a, x1e, true), x2g = legend_plot_to_graph(a, x2e, true);
    const float yc = yleg + h / 2.0f;
    const float yg = legend_plot_to_graph(a, yc, false);
    const int n = std::max(0, std::min(npt, g.legend_numsym[nw]));
    const int c = sample_sign(saturated_int(getnam("MASK")), getnam("PMODE"), symbols);
    if (c >= 0) {
        line_sample(x1e, x2e, yc, getnam("LINTYP"));
        flush_plot();
    }
    if (record) lr.leg_nsym_replot[k] = n;
    if (n < 1) return 0;
    (void)setnam("PMODE", c < 0 ? 1.0f : -1.0f);
    std::int32_t xa = 0, ya = 0;
    int have = 0;
    const int status = symbol_sample("PLOT_LEGEND routine", n, x1g, x2g, yg, symbols, sizes, colours, angles, xa, ya,
                                     have);
    if (xa != 0) delete_one_temp_array(xa);
    if (ya != 0) delete_one_temp_array(ya);
    return status;
}

void replot_legend() {
    const GraphLegend& g = graph_legend;
    const LegendReplot& lr = legend_replot;
    const ReplotCommon& rc = replot_common;
    const int nwi = orvanda_window.numwindow;
    const auto nw = static_cast<std::size_t>(nwi);
    if (!g.legend_on[nw]) return;
    std::vector<std::size_t> labels;
    for (int k = 1; k <= std::min(lr.ileg_replot, max_replot); ++k)
        if (lr.legwind[static_cast<std::size_t>(k)] == nwi) labels.push_back(static_cast<std::size_t>(k));
    if (labels.empty()) return;
    const LegendAxes a = read_legend_axes();
    const AttributeGuard guard{"CLIP", "HISTYP", "LINTYP", "PMODE", "CURSOR", "%XLOC", "%YLOC", "%TXTHIT", "CHARSZ"};
    (void)setnam("CLIP", 0.0f);
    (void)setnam("HISTYP", 0.0f);
    float xlow = 0, ylow = 0, xupw = 0, yupw = 0;
    legend_frame_plot(nwi, a, xlow, ylow, xupw, yupw);
    if (g.legend_blanking[nw]) erase_rectangle(xlow, ylow, xupw, yupw, false);
    auto curve = [&](std::size_t k) { return static_cast<std::size_t>(std::clamp(lr.ipt[k], 0, max_replot)); };
    (void)setnam("COLOUR", rc.colrs[curve(labels.front())]);
    if (g.legend_frame_on[nw]) legend_outline(xlow, ylow, xupw, yupw);
    const float txthit = getnam("TXTHIT");
    const float wh = a.yuw - a.ylw;
    title(nw, xlow, xupw, yupw, wh, 0.2f);
    // Column geometry from the widest sample and the largest symbol.
    int s = 0;
    float cz = 1.0f;
    for (const std::size_t k : labels) {
        s = std::max(s, lr.leg_nsym_replot[k]);
        cz = std::max(cz, rc.charsz[curve(k)]);
    }
    cz = cz / 100.0f * wh;
    const float x1t = s == 0 ? xlow + (xupw - xlow) / 4.0f : xlow + 4.0f * static_cast<float>(s) * cz;
    const float x1e = xlow + cz, x2e = x1t - cz;
    const float x1g = legend_plot_to_graph(a, x1e, true), x2g = legend_plot_to_graph(a, x2e, true);
    (void)setnam("CURSOR", -1.0f);
    (void)setnam("XLOC", x1t + cz);
    float hte = 0.0f, d = 0.0f;
    legend_redraw_spacing(yupw - ylow, static_cast<int>(labels.size()), g.legend_label_auto[nw],
                          g.hitmin[nw] / 100.0f * wh, txthit, hte, d);
    (void)setnam("TXTHIT", hte);
    std::int32_t xa = 0, ya = 0;
    int have = 0;
    float y = yupw;
    for (const std::size_t k : labels) {
        if (ctrlc.ctrlc_called != 0) break;
        const std::size_t c = curve(k);
        y -= d + hte;
        (void)setnam("YLOC", y);
        (void)setnam("COLOUR", rc.colrs[c]);
        // The stored width is sent only where it differs from LINTHK in force: the label
        // keeps the width it was first drawn with.
        if (getnam("LINTHK") != rc.linthk[c]) line_thickness(saturated_int(rc.linthk[c]));
        draw_text(lr.lbl_replot[k].view(), lr.len_lbl_replot[k]);
        const float yc = y + hte / 2.0f;
        const float yg = legend_plot_to_graph(a, yc, false);
        (void)setnam("LINTYP", rc.lintyp[c]);
        const std::int32_t symbols = rc.ptr[c] ? rc.intpc[c] : 0;
        const int c1 = sample_sign(saturated_int(rc.mask[c]), rc.pmode[c], symbols);
        const int n = lr.leg_nsym_replot[k];
        // The line sample goes with the label exactly when the first drawing drew one.
        if (c1 >= 0) line_sample(x1e, x2e, yc, rc.lintyp[c]);
        if (n <= 0) continue;
        (void)setnam("MASK", static_cast<float>(stored_mask(rc, c)));
        (void)setnam("PMODE", c1 < 0 ? 1.0f : -1.0f);
        (void)setnam("%CHARSZ", rc.charsz[c]);
        if (symbol_sample("REPLOT", n, x1g, x2g, yg, symbols, rc.szr[c] ? rc.intpcsz[c] : 0,
                          rc.clr[c] ? rc.intpccol[c] : 0, rc.agr[c] ? rc.intpcang[c] : 0, xa, ya, have) != 0)
            break;
    }
    if (xa != 0) delete_one_temp_array(xa);
    if (ya != 0) delete_one_temp_array(ya);
    flush_plot();
}
