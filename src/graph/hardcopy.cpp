// HARDCOPY: turns the current page (the plot work file of monitor 2, or the page bitmap)
// into a hardcopy file with the chosen device's writer, then keeps it, hands it to the
// print spooler (lpr, started without a shell) or copies it to the terminal's printer
// port. Called by the dispatcher's HARDCOPY front end.
#include "graph/graph_commands.h"
#include "graph/hardcopy_raster.h"

#include "core/device_ranges.h"
#include "devices/bitmap.h"
#include "devices/device_interface.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/plotters.h"
#include "devices/postscript.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/prompting.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "platform/recio.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* routine = "HARDCOPY";

struct HardcopyDevice {
    const char* title;
    const char* file;
    const char* queue;  // "" when the device has no queue
    const char* name;   // for "<name> output: not available yet"
};

// Indexed by the hardcopy device number 1..13.
constexpr std::array<HardcopyDevice, 14> devices{{
    {"", "", "", ""},
    {"Device= printronix", "px.plt", "LNPTR", "Printronix"},
    {"Device= hp plotter", "hpp.plt", "HPLTR", "HP-GL plotter"},
    {"Device= hp laserjet", "hplaser.plt", "HP_LASER", "HP LaserJet"},
    {"Device= hp thinkjet", "hpthink.plt", "HP_THINK", "HP ThinkJet"},
    {"Device= la100", "la100.plt", "LA100", "LA100"},
    {"Device= houston plotter", "houston.plt", "HOUSTON", "Houston plotter"},
    {"Device= ln03+", "ln03.plt", "LN03", "LN03+"},
    {"Device= imagen impress", "imagen.plt", "IMAGEN", "imPRESS"},
    {"Device= inkjet", "inkjet.plt", "INK_JET", "PaintJet"},
    {"Device= postscript", "postscript.plt", "POST_SCRIPT", "PostScript"},
    {"Device= gks metafile", "gksmeta.plt", "", "GKS metafile"},
    {"Device= rdgl plotter", "rdgl.plt", "RDGL", "RD-GL plotter"},
    {"Device= png", "plot.png", "", "PNG"},
}};

constexpr int laserjet = 3, inkjet = 9, postscript = 10, gks = 11, png = 13;
// The plotters and page printers written from their work file besides PostScript.
constexpr int hp_plotter = 2, houston = 6, ln03 = 7, impress = 8, rdgl = 12;

int device_number() {
    if (to_bit_or_not.well) {
        switch (bitmap_device.ibit % 10) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 4;
        case 4: return 5;
        case 5: return 9;
        case 6: return 13;
        default: return 0;
        }
    }
    switch (plotmonitor2.imonitor2) {
    case 5: return 2;
    case 11: return 6;
    case 16: return 7;
    case 13: return 8;
    case 14: return 10;
    case 19: return 11;
    case 20: return 12;
    default: return 0;
    }
}

void show_menu(int n) {
    rite(devices[static_cast<std::size_t>(n)].title);
    std::vector<const char*> lines;
    if (n == laserjet) {
        lines = {"*** compressed mode available ONLY on models IIP or later ***", "P   - Print on a queue",
                 "PC  - Print on a queue          -compressed-", "S   - Save to a file",
                 "SA  - Save and append to a file", "SC  - Save to a file            -compressed-",
                 "SCA - Save and append to a file -compressed-", "A   - Auxiliary port output"};
    } else if (n == inkjet) {
        lines = {"P  - Print on a queue", "PT - Print on a queue -transparency-", "S  - Save into a file",
                 "A  - Auxiliary port output"};
    } else if (n == gks) {
        lines = {"S - Save into a file"};
    } else if (n == png) {
        lines = {"S  - Save into a file"};
    } else {
        lines = {"P - Print on a queue", "S - Save into a file", "A - Auxiliary port output"};
    }
    for (const char* l : lines) rite(l);
}

bool prompting_allowed() { return !miscellaneous.batch_mode && !use_common.use_mode && !miscellaneous.no_prompt; }

// One answer after prompt, its outer blanks removed; false at end of input.
bool ask(const std::string& prompt, std::string& answer) {
    if (!read_reply(prompt, answer, 1024)) return false;
    const std::size_t begin = answer.find_first_not_of(" \t");
    const std::size_t end = answer.find_last_not_of(" \t");
    answer = begin == std::string::npos ? std::string() : answer.substr(begin, end - begin + 1);
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The action, from field 2 or asked for; 0 with a known action, 1 when the command ends.
int choose_action(int n, bool& from_line, std::string& action) {
    static constexpr std::array<const char*, 12> known{"S", "SA", "SC", "SCA", "P", "PC",
                                                       "PT", "A", "T", "TC", "TJ", "TJC"};
    from_line = dispcmd::field_type(1) != field_empty;
    while (true) {
        std::string text;
        if (from_line) {
            if (dispcmd::fetch_text(1, text) != 0) return 1;
        } else {
            if (!prompting_allowed()) {
                warning_message(routine, "expecting an action command ( P, S, etc. )");
                return 1;
            }
            show_menu(n);
            if (!ask(" command >> ", text) || text.empty()) return 1;
        }
        action = upper(text);
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return action == k; }) != known.end())
            return 0;
        from_line = false;
    }
}

// Refuses an action the device does not allow; 0 when allowed.
int check_action(int n, const std::string& a) {
    const char* refusal = nullptr;
    if (a == "SA" && n != laserjet) refusal = "append mode only applicable with HP LaserJet";
    if ((a == "SC" || a == "SCA" || a == "PC") && n != laserjet) refusal = "compressed mode only applicable with HP LaserJet";
    if (a == "P" && n == gks) refusal = "print not allowed for GKS metafiles";
    if (a == "PT" && n != inkjet) refusal = "transparency mode only applicable with inkjet devices";
    if (a == "A" && n == gks) refusal = "auxiliary port output not allowed for GKS metafiles";
    if ((a == "T" || a == "TC" || a == "TJ" || a == "TJC") && n != laserjet)
        refusal = "TeX output only applicable with HP LaserJet";
    if ((a[0] == 'P' || a == "A") && n == png) refusal = "PNG can only be saved to a file";
    if (refusal == nullptr) return 0;
    error_message(routine, refusal);
    return 1;
}

// Field 3, or the answer to "<what> (default= d) >> ", or d when nothing can be asked.
int name_or_default(const char* what, const std::string& fallback, bool& typed, std::string& name) {
    typed = false;
    if (dispcmd::field_type(2) != field_empty) {
        typed = true;
        return dispcmd::fetch_text(2, name);
    }
    name = fallback;
    if (!prompting_allowed()) return 0;
    std::string answer;
    if (!ask(std::string(" ") + what + " (default= " + fallback + ") >> ", answer)) return 1;
    if (!answer.empty()) {
        name = answer;
        typed = true;
    }
    return 0;
}

std::string scratch_file(const char* name) {
    std::string directory;
    if (plot_work_directory(directory) != 0) return name;
    return directory + "/" + name;
}

// Copies the written plot file between the printer-port switches, each record as a blank
// and the record without its trailing blanks. A record is written whole, however long.
int aux_port_output(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error_message(routine, "unable to open plot file " + path);
        return 1;
    }
    (void)recio::flush_unit(recio::kStdout);
    std::fputs(" \0337\033[23;24r\033[23;1f\0330\n", stdout);
    std::string record;
    const auto put_record = [&record] {
        const std::size_t end = record.find_last_not_of(' ');
        record.erase(end == std::string::npos ? 0 : end + 1);
        std::fputc(' ', stdout);
        (void)std::fwrite(record.data(), 1, record.size(), stdout);
        std::fputc('\n', stdout);
        record.clear();
    };
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    bool open_record = false;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                put_record();
                open_record = false;
            } else {
                record.push_back(buffer[i]);
                open_record = true;
            }
        }
    }
    if (open_record) put_record();
    std::fclose(in);
    std::fputs(" \0332\033[1;24r\0338\n", stdout);
    std::fflush(stdout);
    return 0;
}

int print_file(int n, std::string queue, const std::string& path) {
    if (!queue.empty()) {
        if (const char* v = std::getenv(queue.c_str())) {
            std::string value = v;
            value.erase(value.find_last_not_of(' ') == std::string::npos ? 0 : value.find_last_not_of(' ') + 1);
            if (!value.empty()) queue = value;
        }
    }
    std::vector<std::string> argv{"lpr"};
    if (n != postscript) argv.emplace_back("-x");
    argv.emplace_back("-h");
    if (!queue.empty()) {
        argv.emplace_back("-P");
        argv.push_back(queue);
    }
    argv.push_back(path);
    int exit_status = 0;
    std::string failure;
    if (dispcmd::spawn_and_wait(argv, exit_status, failure) != 0) {
        error_message(routine, "unable to run lpr: " + failure);
        return 1;
    }
    if (exit_status != 0) {
        error_message(routine, "lpr failed with exit status " + std::to_string(exit_status));
        return 1;
    }
    return 0;
}

bool plot_file_device(int n) {
    return n == hp_plotter || n == houston || n == ln03 || n == impress || n == gks || n == rdgl;
}

// The writer of a work-file device onto the open output unit.
int write_plot_file(int n, int work_unit, int unit) {
    switch (n) {
    case hp_plotter: return write_plot_hpp(work_unit, unit);
    case houston: return write_plot_houston(work_unit, unit);
    case ln03: return write_plot_ln03(work_unit, unit);
    case impress: return write_plot_impress(work_unit, unit);
    case gks:
        gks_close();
        return write_plot_gks(work_unit, unit);
    case rdgl: return write_plot_rdgl(work_unit, unit);
    default: return write_plot_postscript(work_unit, unit);
    }
}

bool bitmap_device_number(int n) { return n == 1 || n == laserjet || n == 4 || n == 5 || n == inkjet; }

// The page's file on the device is there to be written from; 0, or 1 after the message.
// The file is written all the same: an empty page may be what the user wants.
void warn_if_blank(bool blank) {
    if (blank) warning_message(routine, "nothing has been drawn on this page since the device was chosen");
}

int page_available(int n, const HardcopyDevice& d) {
    if (bitmap_device_number(n)) {
        if (!bitmap_status.bitmap_empty) return 0;
        warning_message(routine, "no hardcopy produced: bitmap is empty");
        return 1;
    }
    if (n == gks && !gksplot.gksmopen) {
        warning_message(routine, "no GKS metafile for current plot, the plot must be cleared to start a new metafile");
        return 1;
    }
    if (n != postscript && n != png && !plot_file_device(n)) {
        error_message(routine, std::string(d.name) + " output: not available yet");
        return 1;
    }
    if (n == png) {
        warn_if_blank(gd_page_blank());
        return 0;
    }
    if (monitor_slot(2).work_file_failed || !recio::unit_is_open(plotmonitor2.ioutm2)) {
        warning_message(routine, "no plot file has been made");
        return 1;
    }
    if (n == postscript) warn_if_blank(postscriptplot.new_box != 0);
    return 0;
}

// Closes the unit of a plot file that could not be written whole and removes the file (a
// device or a pipe named as the file is only closed). Whether a file was removed.
bool remove_plot_file(int unit, const std::string& path) {
    struct stat st {};
    const bool regular = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    recio::close_unit(unit);
    return regular && recio::remove_file(path) == 0;
}

int write_hardcopy_file(int n, const std::string& path) {
    if (n == png) {
        const int status = gd_write_png(path);
        if (status == 1) error_message(routine, "unable to open plot file " + path);
        if (status == 2) error_message(routine, "error writing png file " + path);
        return status == 0 ? 0 : 1;
    }
    // The drawing went to the work file while the page was drawn: a write it refused (a full
    // disk, a file-size limit) lost part of the page, and no plot file is made from it.
    if (recio::flush_unit(plotmonitor2.ioutm2) != 0) {
        put_formsg();
        error_message(routine, "error writing to the plot work file: no plot file has been made");
        return 1;
    }
    const int unit = recio::find_unit();
    if (unit < 0 || recio::open_unit(unit, path, recio::Status::Unknown, recio::Form::Formatted) != 0) {
        error_message(routine, "unable to open plot file " + path);
        return 1;
    }
    const int result = write_plot_file(n, plotmonitor2.ioutm2, unit);
    if (result != 0 && interrupt_pending()) {
        // An interrupted copy would leave a plot file without its end: none is left.
        (void)remove_plot_file(unit, path);
        return 1;
    }
    // The imPRESS and GKS writers close their file themselves.
    const bool flushed = !recio::unit_is_open(unit) || recio::flush_unit(unit) == 0;
    const int write_error = recio::last_error();  // the close may succeed all the same
    if (flushed) {
        recio::close_unit(unit);
        return result;
    }
    // The plot file refused a write: it would be a plot without its end.
    if (result == 0) {
        (void)recio::write_list_text(recio::kStdout, "Error writing PostScript plot file on unit " + std::to_string(unit));
        recio::set_last_error(write_error);
        put_formsg();
    }
    if (!remove_plot_file(unit, path)) return 1;  // a device: its own report is enough
    error_message(routine, "error writing to " + path);
    error_message(routine, "the incomplete plot file " + path + " is removed");
    return 1;
}

}  // namespace

int hardcopy() {
    const int n = device_number();
    if (n == 0) {
        warning_message(routine, "no plot file has been made");
        return 1;
    }
    const HardcopyDevice& d = devices[static_cast<std::size_t>(n)];
    bool action_typed = false;
    std::string action;
    if (choose_action(n, action_typed, action) != 0) return 1;
    if (check_action(n, action) != 0) return 1;

    std::string echo = "HARDCOPY " + action;
    const bool print = action[0] == 'P';
    std::string path;
    std::string queue;
    if (action == "A") {
        path = scratch_file(d.file);
    } else {
        bool typed = false;
        std::string name;
        if (name_or_default(print ? "queue" : "filename", print ? d.queue : d.file, typed, name) != 0) return 1;
        if (typed) echo += " " + name;
        if (print) {
            queue = name;
            path = scratch_file(d.file);
        } else {
            path = name;
            rite(" Hardcopy file: " + path);
        }
    }
    if (page_available(n, d) != 0) return 1;
    const int written = bitmap_device_number(n) ? write_raster_hardcopy(n, action, path) : write_hardcopy_file(n, path);
    if (written != 0) return 1;
    if (print && print_file(n, queue, path) != 0) return 1;
    if (action == "A" && aux_port_output(path) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
