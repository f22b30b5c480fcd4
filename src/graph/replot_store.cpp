// Filling and emptying the REPLOT store. GRAPH and ELLIPSE store each curve they drew;
// CLEAR and RESTORE empty the store. Every stored array is a private pool copy, made in one
// block per array, so later changes of the variables do not reach a redraw.
#include "graph/replot_services.h"
#include "graph/replot_store.h"

#include "core/attributes.h"
#include "eval/worker_pool.h"
#include "graph/legend.h"
#include "graph/windows.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "store/pool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// One array of a slot: whether it is kept, the caller's array, the slot's copy, its
// element size and the number in its messages.
struct SlotArray {
    bool on;
    std::int32_t from;
    std::int32_t* to;
    int size;
    int code;
    bool zeros = false;  // the caller's elements are all zero
};

char* element_one(std::int32_t at, int size) { return pool_origin + std::int64_t{at} * size; }

std::string space_text(std::string_view what, int code) {
    return std::string(what) + " dynamic array space (" + std::to_string(code) + ")";
}

// Frees the arrays of `arrays` that are on, in order, each of `count` elements. Stops at
// the first that cannot be freed, after the message; 1 then.
int delete_arrays(const SlotArray* arrays, std::size_t n, std::int64_t count, bool report) {
    for (std::size_t i = 0; i < n; ++i) {
        const SlotArray& a = arrays[i];
        if (!a.on) continue;
        if (chsize(*a.to, count, 0, a.size) != 0) {
            if (report) error_message("REPLOT_CLEAR routine", space_text("deleting", a.code));
            return 1;
        }
    }
    return 0;
}

// Frees the copies made of the first `made` arrays, count elements each.
void free_copies(const SlotArray* arrays, std::size_t made, std::int64_t count) {
    for (std::size_t j = 0; j < made; ++j)
        if (arrays[j].on) (void)chsize(*arrays[j].to, count, 0, arrays[j].size);
}

// Makes the slot's copies of the arrays that are on, count elements each, with the first
// `held` elements copied from the caller and the rest zero. On a failure every copy made
// here is freed again and 1 returned after the message under the command's name.
int copy_arrays(std::string_view command, SlotArray* arrays, std::size_t n, std::int64_t count, std::int64_t held) {
    for (std::size_t i = 0; i < n; ++i) {
        SlotArray& a = arrays[i];
        if (!a.on) continue;
        *a.to = 0;
        const std::int64_t copied = std::clamp<std::int64_t>(held, 0, count);
        // A copy of zeros (a curve's blank symbol codes) is made as zeros, which leaves
        // pages the pool has never handed out untouched.
        if ((a.zeros ? chsize_zeros(*a.to, count, a.size) : chsize(*a.to, 0, count, a.size)) != 0) {
            error_message(command, space_text("creating", a.code));
            free_copies(arrays, i, count);
            return 1;
        }
        if (a.zeros) continue;
        char* to = element_one(*a.to, a.size);
        if (copied > 0 &&
            !worker_pool::copy(to, element_one(a.from, a.size), static_cast<std::size_t>(copied * a.size))) {
            // The interrupt key: the command ends, and nothing is kept for it.
            free_copies(arrays, i + 1, count);
            return 1;
        }
        if (copied < count) std::memset(to + copied * a.size, 0, static_cast<std::size_t>((count - copied) * a.size));
    }
    return 0;
}

// The per-point arrays of slot k, in store order, with the caller's side from `arrays`.
std::array<SlotArray, 4> per_point(std::size_t k, const ReplotArrays& arrays) {
    ReplotCommon& r = replot_common;
    return {{{arrays.symbols, arrays.symbols_at, &r.intpc[k], 1, 997, arrays.symbols_zero},
             {arrays.sizes, arrays.sizes_at, &r.intpcsz[k], 4, 998},
             {arrays.colours, arrays.colours_at, &r.intpccol[k], 1, 999},
             {arrays.angles, arrays.angles_at, &r.intpcang[k], 4, 1000}}};
}

void store_attributes(std::size_t k, int mask, int histyp, int error_mode, int autopl) {
    ReplotCommon& r = replot_common;
    r.mask[k] = static_cast<float>(mask);
    r.histyp[k] = static_cast<float>(histyp);
    r.pmode[k] = getnam("PMODE");
    r.hexchar[k] = std::string_view(getlab("HEXCHR")).substr(0, 4);
    r.lintyp[k] = getnam("LINTYP");
    r.linthk[k] = getnam("LINTHK");
    r.error[k] = static_cast<float>(error_mode);
    r.autopl[k] = static_cast<float>(autopl);
    // A window without height has no relative size; the text size is then kept as 0.
    const float height = getnam("YUWIND") - getnam("YLWIND");
    r.charsz[k] = height != 0.0f ? getnam("CHARSZ") * 100.0f / height : 0.0f;
}

void store_labels(std::size_t k) {
    ReplotCommon& r = replot_common;
    r.xlabels[k] = getlab("XLABEL");
    r.xlablen[k] = static_cast<std::int32_t>(r.xlabels[k].lensig());
    r.ylabels[k] = getlab("YLABEL");
    r.ylablen[k] = static_cast<std::int32_t>(r.ylabels[k].lensig());
}

// A legend label drawn without data: its sample symbols only. 0, or 1 after a message.
int store_legend_only(std::string_view command, std::size_t k, const ReplotArrays& arrays) {
    ReplotCommon& r = replot_common;
    const auto w = static_cast<std::size_t>(orvanda_window.numwindow);
    const std::int32_t m = std::max(graph_legend.legend_numsym[w], 0);
    r.numrepl[k] = -m;
    r.xe1r[k] = r.xe2r[k] = r.ye1r[k] = r.ye2r[k] = false;
    // Without samples there is nothing to own: the flags stay off.
    const bool any = m > 0;
    r.ptr[k] = any && arrays.symbols;
    r.szr[k] = any && arrays.sizes;
    r.clr[k] = any && arrays.colours;
    r.agr[k] = any && arrays.angles;
    if (any) {
        auto pp = per_point(k, arrays);
        if (copy_arrays(command, pp.data(), pp.size(), m, arrays.held) != 0) return 1;
    }
    return 0;
}

int store_curve(std::string_view command, std::size_t k, const ReplotArrays& arrays, std::int32_t n) {
    ReplotCommon& r = replot_common;
    r.numrepl[k] = n;
    r.xe1r[k] = arrays.xe1;
    r.xe2r[k] = arrays.xe2;
    r.ye1r[k] = arrays.ye1;
    r.ye2r[k] = arrays.ye2;
    r.ptr[k] = arrays.symbols;
    r.szr[k] = arrays.sizes;
    r.clr[k] = arrays.colours;
    r.agr[k] = arrays.angles;
    if (n <= 0) return 0;
    const auto pp = per_point(k, arrays);
    std::array<SlotArray, 10> all{{{true, arrays.x, &r.intx[k], 8, 991},
                                   {true, arrays.y, &r.inty[k], 8, 992},
                                   {arrays.xe1, arrays.xe1_at, &r.intxe1[k], 8, 993},
                                   {arrays.ye1, arrays.ye1_at, &r.intye1[k], 8, 994},
                                   {arrays.xe2, arrays.xe2_at, &r.intxe2[k], 8, 995},
                                   {arrays.ye2, arrays.ye2_at, &r.intye2[k], 8, 996},
                                   pp[0], pp[1], pp[2], pp[3]}};
    return copy_arrays(command, all.data(), all.size(), n, n);
}

// Frees the arrays of slot k; 1 after the message when one could not be freed.
int clear_slot(std::size_t k) {
    ReplotCommon& r = replot_common;
    const std::int32_t n = r.numrepl[k];
    if (n > 0) {
        const std::array<SlotArray, 6> data{{{true, 0, &r.intx[k], 8, 991},
                                             {true, 0, &r.inty[k], 8, 992},
                                             {r.xe1r[k], 0, &r.intxe1[k], 8, 993},
                                             {r.xe2r[k], 0, &r.intxe2[k], 8, 994},
                                             {r.ye1r[k], 0, &r.intye1[k], 8, 995},
                                             {r.ye2r[k], 0, &r.intye2[k], 8, 996}}};
        if (delete_arrays(data.data(), data.size(), n, true) != 0) return 1;
    }
    const std::int64_t m = n < 0 ? -std::int64_t{n} : n;
    if (m == 0) return 0;
    const std::array<SlotArray, 4> points{{{r.ptr[k], 0, &r.intpc[k], 1, 997},
                                           {r.szr[k], 0, &r.intpcsz[k], 4, 998},
                                           {r.clr[k], 0, &r.intpccol[k], 1, 999},
                                           {r.agr[k], 0, &r.intpcang[k], 4, 9999}}};
    return delete_arrays(points.data(), points.size(), m, true);
}

}  // namespace

int replot_store(std::string_view command, int mask, int histyp, int error_mode, int autopl,
                 const ReplotArrays& arrays, std::int32_t n) {
    ReplotCommon& r = replot_common;
    if (r.ireplot >= max_replot) {
        rite("*** Maximum number of REPLOTable curves = " + std::to_string(max_replot));
        return 0;
    }
    if (n < 0) return 0;  // no such curve: nothing to keep
    const auto k = static_cast<std::size_t>(r.ireplot + 1);
    const auto w = static_cast<std::size_t>(orvanda_window.numwindow);
    if (n == 0 && !graph_legend.legend_on[w]) return 0;
    r.repwind[k] = orvanda_window.numwindow;
    r.colrs[k] = miscellaneous.colour;
    const int failed = n == 0 ? store_legend_only(command, k, arrays) : store_curve(command, k, arrays, n);
    if (failed != 0) return 1;
    store_attributes(k, mask, histyp, error_mode, autopl);
    if (n != 0) store_labels(k);
    r.ireplot = static_cast<std::int32_t>(k);
    return 0;
}

void replot_clear() {
    ReplotCommon& r = replot_common;
    if (r.ireplot != 0) {
        for (std::int32_t k = 1; k <= r.ireplot; ++k)
            if (clear_slot(static_cast<std::size_t>(k)) != 0) return;
        (void)setnam("MASK", r.mask[0]);
        (void)setnam("PMODE", r.pmode[0]);
        (void)setlab("HEXCHR", r.hexchar[0].view());
        (void)setnam("LINTYP", r.lintyp[0]);
        (void)setnam("LINTHK", r.linthk[0]);
        (void)setnam("HISTYP", r.histyp[0]);
        (void)setnam("NERROR", r.error[0]);
        r.ireplot = 0;
    }
    legend_replot.ileg_replot = 0;
    for (int w = 0; w <= orvanda_window.nummax && w <= max_window; ++w)
        graph_legend.legend_entries[static_cast<std::size_t>(w)] = 0;
    replot_text.ireplotxt = 0;
}
