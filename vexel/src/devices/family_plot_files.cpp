// The plot-file devices of monitor 2: HP-GL (5), Houston (11), imPRESS (13), PostScript
// (14), GKS metafile (19) and RD-GL (20). Each page reopens the work file and lets the
// driver write its header; points go to the driver in device units.
#include "devices/family_common.h"

#include "core/pen.h"
#include "devices/plotters.h"
#include "devices/postscript.h"

namespace {

// Pen plotters draw a dot as a move and a draw to the same point.
void as_plotter(void (*driver)(float, float, int), float xm, float ym, int ipen) {
    if (ipen == 20) {
        driver(xm, ym, 3);
        driver(xm, ym, 2);
        return;
    }
    driver(xm, ym, ipen);
}

void file_pen(MonitorSlot& slot, float xm, float ym, int ipen) {
    switch (slot.code) {
    case 5: as_plotter(hp_plot, xm, ym, ipen); return;
    case 11: as_plotter(houston_plot, xm, ym, ipen); return;
    case 13: as_plotter(impress_plot, xm, ym, ipen); return;
    case 20: as_plotter(rdgl_plot, xm, ym, ipen); return;
    case 14: postscript_plot(xm, ym, ipen); return;
    case 19: gks_plot(xm, ym, ipen); return;
    default: return;
    }
}

void file_page_start(MonitorSlot& slot) {
    if (slot.code == 19) gks_close();
    if (!reopen_work_file(slot)) return;
    switch (slot.code) {
    case 5: hp_plots(slot.unit); return;
    case 11: houston_plots(slot.unit); return;
    case 13: impress_plot_init(slot.unit); return;
    case 14: postscript_plot_init(slot.unit); return;
    case 19: gks_open(slot.unit); return;
    case 20: rdgl_plots(slot.unit); return;
    default: return;
    }
}

void file_flush(MonitorSlot& slot) {
    if (slot.code == 19 && slot.which == 2) gks_flush();
}

bool file_colour(MonitorSlot& slot, int colour) {
    if (slot.code == 19) {
        gks_colour(colour);
        return true;
    }
    // The header of a pending page would otherwise follow the colour command.
    if (plot_clear.clear) return true;
    switch (slot.code) {
    case 5: hp_newpen(colour); break;
    case 11: houston_newpen(colour); break;
    case 20: rdgl_newpen(colour); break;
    case 14: postscript_colour(colour); break;
    default: break;
    }
    return true;
}

// Only PostScript can draw in the paper's colour.
void file_level(MonitorSlot& slot, int level) {
    if (slot.code == 14) postscript_level(level);
}

}  // namespace

const DeviceOps plot_file_device_ops{file_page_start, file_pen,       file_flush,         file_colour,
                                     file_level,      family_nothing, family_plain_clear, family_no_video};
