// HARDCOPY's part for the raster printers: the output file opened in its writer's record
// form (unformatted records for the plain fixed-raster PCL and Printronix writers, line
// records for the others; appended to an existing file for SA and SCA), then the writer
// over the page bitmap. Called by hardcopy() in hardcopy.cpp.
#include "graph/hardcopy_raster.h"

#include "core/pen.h"
#include "devices/plot_devices.h"
#include "devices/raster_writers.h"
#include "interp/messages.h"
#include "platform/recio.h"

#include <filesystem>

namespace {

enum Printer { printronix = 1, laserjet = 3, thinkjet = 4, la100 = 5, paintjet = 9 };

int pcl_mode(const std::string& action) {
    if (action == "T" || action == "TC") return pcl_tex;
    if (action == "TJ" || action == "TJC") return pcl_tex_cut;
    if (action == "SA" || action == "SCA") return pcl_append;
    return pcl_job;
}

bool compressed(const std::string& action) {
    return action == "SC" || action == "SCA" || action == "PC" || action == "TC" || action == "TJC";
}

// 300-dpi pages are written by the dynamic-raster writers.
bool laserjet_300() { return (bitmap_device.ibit / 10) % 10 == 3; }

recio::Form record_form(int device, const std::string& action) {
    if (device == printronix || device == thinkjet) return recio::Form::Unformatted;
    if (device == laserjet && !laserjet_300() && !compressed(action)) return recio::Form::Unformatted;
    return recio::Form::Formatted;
}

int open_output(int unit, const std::string& path, recio::Form form, bool append) {
    if (unit < 0 || (append && !recio::file_exists(path)) ||
        recio::open_unit(unit, path, append ? recio::Status::Append : recio::Status::Unknown, form) != 0) {
        error_message("HARDCOPY", "unable to open plot file " + path);
        return 1;
    }
    return 0;
}

int run_laserjet(int unit, const std::string& action) {
    const int mode = pcl_mode(action);
    if (laserjet_300()) return compressed(action) ? write_hp300c(unit, mode) : write_hp300(unit, mode);
    PlotHardcopy& p = plothardcopy;
    if (compressed(action)) return write_hpjetc(unit, p.hardcopy, hardcopy_line_bytes, p.n1, p.n2, 1, mode);
    return write_hpjet(unit, p.hardcopy, hardcopy_line_bytes, p.n1, p.n2, 1, mode);
}

int run_writer(int device, int unit, const std::string& action) {
    PlotHardcopy& p = plothardcopy;
    switch (device) {
    case printronix:
        spool.fmted = false;
        return write_px(unit, p.hardcopy, hardcopy_line_bytes, p.n1, p.n2, 1);
    case laserjet: return run_laserjet(unit, action);
    case thinkjet: return write_hpjet(unit, p.hardcopy, hardcopy_line_bytes, p.n1, p.n2, 1, pcl_thinkjet);
    case la100: return write_la100(unit, p.hardcopy, hardcopy_line_bytes, p.n1, p.n2, 1);
    case paintjet: {
        writebitmaphppaint.transparency = action == "PT";
        const int status = write_hppaint(unit);
        if (status == 0) writebitmaphppaint.transparency = false;
        return status;
    }
    default: return 1;
    }
}

}  // namespace

int write_raster_hardcopy(int device, const std::string& action, const std::string& path) {
    const int unit = recio::find_unit();
    if (open_output(unit, path, record_form(device, action), pcl_mode(action) == pcl_append) != 0) return 1;
    int status = run_writer(device, unit, action);
    // The last bytes leave the buffer here: a full disk or a file-size limit may refuse them
    // (a writer that closes its file itself has checked them).
    if (recio::unit_is_open(unit) && recio::flush_unit(unit) != 0) {
        if (status == 0) put_formsg();
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) {  // a device: its own report is enough
            error_message("HARDCOPY", "error writing to " + path);
            error_message("HARDCOPY", path + " holds what was written before the failure");
        }
        status = 1;
    }
    recio::close_unit(unit);
    return status;
}
