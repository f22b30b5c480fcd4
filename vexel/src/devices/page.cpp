// Page start (clear_plot) and flush (flush_plot) of the three output paths, and the plot
// work files: one private directory per run (mkdtemp, 0700, under SYS_SCRATCH, TMPDIR or
// /tmp), files named by process id and device, removed with the directory at the normal
// end and when SIGTERM, SIGHUP or SIGQUIT ends the run. Called by the pen primitive,
// start-up, CLEAR, DEVICE and HARDCOPY.
#include "devices/page.h"

#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/recording_device.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/io_error.h"
#include "platform/recio.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace {

struct WorkFiles {
    std::string directory;      // the private directory once made
    std::set<std::string> created;  // files made in it (later pages truncate them)
};
WorkFiles work_files;

// The directory's path as the ending-signal handler reads it: a fixed buffer, empty while
// there is no directory.
std::array<char, PATH_MAX> work_directory_path{};
volatile std::sig_atomic_t work_directory_made = 0;

// Removes the work files and their directory with async-signal-safe calls only: the
// directory's entries are read with getdents64, since opendir allocates.
void remove_work_directory_on_signal() {
    if (work_directory_made == 0) return;
    const int dir = ::open(work_directory_path.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) std::array<char, 4096> entries;
        for (;;) {
            const ssize_t n = ::getdents64(dir, entries.data(), entries.size());
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                unsigned short length = 0;
                std::memcpy(&length, entries.data() + at + offsetof(dirent64, d_reclen), sizeof length);
                const char* name = entries.data() + at + offsetof(dirent64, d_name);
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) (void)::unlinkat(dir, name, 0);
                if (length == 0) break;
                at += length;
            }
        }
        (void)::close(dir);
    }
    (void)::rmdir(work_directory_path.data());
}

void note_work_directory(const std::string& path) {
    if (path.size() >= work_directory_path.size()) return;  // left to the normal end
    std::memcpy(work_directory_path.data(), path.c_str(), path.size() + 1);
    work_directory_made = 1;
    static const bool registered = [] {
        at_ending_signal(remove_work_directory_on_signal);
        return true;
    }();
    (void)registered;
}

void remove_work_directory() {
    work_directory_made = 0;
    if (work_files.directory.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(work_files.directory, ignored);
    work_files.directory.clear();
}

// SYS_SCRATCH (its first 80 characters, trailing blanks cut), else TMPDIR, else /tmp.
std::string scratch_base() {
    if (const char* s = std::getenv("SYS_SCRATCH")) {
        std::string value = std::string(s).substr(0, 80);
        value.resize(static_cast<std::size_t>(lensig(value)));
        if (!value.empty()) return value;
    }
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') return t;
    return "/tmp";
}

const char* device_file_name(int code) {
    switch (code) {
    case 5: return "HPP.SCR";
    case 11: return "HOUSTON.SCR";
    case 13: return "IMAGEN.SCR";
    case 14: return "POSTSCRIPT.SCR";
    case 16: return "LN03.SCR";
    case 19: return "GKSMETA.SCR";
    case 20: return "RDGL.SCR";
    default: return nullptr;
    }
}

std::string process_name() {
    FixedText<15> name;
    int length = 0;
    get_prcnam(name, length);
    return std::string(name.view().substr(0, static_cast<std::size_t>(length)));
}

bool work_file_failure(MonitorSlot& slot, const std::string& directory) {
    formsg();
    transparent_mode(0);
    const std::string which = slot.which == 1 ? "1" : "2";
    (void)recio::write_record(recio::kStdout, " Error opening monitor " + which + " scratch file in " + directory);
    slot.work_file_failed = true;
    return false;
}

// The dynamic raster or the PNG image is renewed unless an empty raster of the same
// device and size can serve the new page.
void renew_bitmap_memory() {
    png_line_run_forget();
    static int recorded_code = -1;
    static long long recorded_bytes = 0;
    const int code = bitmap_device.ibit;
    const bool dynamic = code == 5 || code == 32 || code == 132;
    const long long bytes = static_cast<long long>(graphics_bitmap.nxdim) * graphics_bitmap.nydim;
    if (code == recorded_code && bitmap_status.bitmap_empty && dynamic && bytes == recorded_bytes) return;
    if (code == 6) {
        gd_free();
        // The pixel range is 0 .. size - 1: the image holds all of it.
        gd_setup(saturated_int(static_cast<double>(hardcopyrange2.xmaxh2) + 1.0),
                 saturated_int(static_cast<double>(hardcopyrange2.ymaxh2) + 1.0));
    } else {
        bitmap_free_vm();
        if (dynamic) (void)bitmap_get_vm();
    }
    recorded_code = code;
    recorded_bytes = bytes;
}

void start_monitor(MonitorSlot& slot, bool& started, bool every_path) {
    if (slot.code == 0 || (!every_path && started)) return;
    slot.cleared = true;
    started = true;
    plot_cleared.pl_clearer = true;
    slot.work_file_failed = false;
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::PageStart, slot.which, 0.0f, 0.0f, 0, {}});
        return;
    }
    slot_ops(slot).page_start(slot);
}

void start_bitmap(bool every_path) {
    PlotClearA& c = plot_clear_a;
    if (hardcopyrange.iorienth == 0 || (!every_path && c.clearh)) return;
    c.clearh = true;
    if (RecordingDevice* r = recording_device())
        r->record({RecordedCall::Kind::PageStart, 3, 0.0f, 0.0f, 0, {}});
    const int code = bitmap_device.ibit;
    const bool fixed_raster = code != 5 && code != 6 && code != 32 && code != 132;
    if (fixed_raster && !bitmap_status.bitmap_empty) {
        const long long bytes = static_cast<long long>(bitmap_status.maxlines) * hardcopy_line_bytes;
        zero_array(plothardcopy.hardcopy.data(), std::min<long long>(bytes, static_cast<long long>(plothardcopy.hardcopy.size())));
        bitmap_status.bitmap_empty = true;
        bitmap_status.maxlines = std::min(saturated_int(hardcopyrange2.xmaxh2), INT_MAX - 1) + 1;
    }
}

}  // namespace

int plot_work_directory(std::string& directory) {
    if (work_files.directory.empty()) {
        std::string pattern = scratch_base() + "/orvandaXXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            recio::set_last_error(errno);  // shown by the caller's report
            return 1;
        }
        // Kept absolute, so that a change of the working directory cannot lose it.
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(pattern, ignored);
        work_files.directory = absolute.empty() ? pattern : absolute.string();
        work_files.created.clear();
        note_work_directory(work_files.directory);
        static const bool registered = [] { return std::atexit(remove_work_directory) == 0; }();
        (void)registered;
    }
    directory = work_files.directory;
    return 0;
}

std::string plot_work_file_name(int code) {
    const char* name = device_file_name(code);
    std::string directory;
    if (name == nullptr || plot_work_directory(directory) != 0) return {};
    return directory + "/" + process_name() + name;
}

bool reopen_work_file(MonitorSlot& slot) {
    recio::close_unit(slot.unit);
    const std::string path = plot_work_file_name(slot.code);
    if (path.empty()) return work_file_failure(slot, scratch_base() + "/");
    // The first page creates the file exclusively; later pages write it anew.
    const bool first = work_files.created.count(path) == 0;
    const recio::Status status = first ? recio::Status::New : recio::Status::Unknown;
    if (recio::open_unit(slot.unit, path, status, recio::Form::Formatted) != 0)
        return work_file_failure(slot, work_files.directory);
    work_files.created.insert(path);
    return true;
}

int clear_plot() {
    renew_bitmap_memory();
    plot_clear.clear = false;
    const bool every_path = plot_clear_a.clearunc;
    plot_previous = {0.0f, 0.0f, 0};
    plot_buffer.index = 0;
    plot_buffer2.index = 0;
    start_monitor(monitor_slot(1), plot_clear_a.clear1, every_path);
    start_monitor(monitor_slot(2), plot_clear_a.clear2, every_path);
    pen_up(0.0f, 0.0f);
    start_bitmap(every_path);
    plothardcopy.xlast = 0.0f;
    plothardcopy.ylast = 0.0f;
    plot_clear_a.clearunc = true;
    return 0;
}

void flush_plot() {
    if (plot_clear.clear) (void)clear_plot();
    if (RecordingDevice* r = recording_device()) {
        r->record({RecordedCall::Kind::Flush, 0, 0.0f, 0.0f, 0, {}});
        return;
    }
    for (int which : {1, 2}) {
        MonitorSlot& slot = monitor_slot(which);
        if (slot.code != 0) slot_ops(slot).flush(slot);
    }
}
