// The dispatcher's device and page commands: ORIENTATION, MONITOR, MIRROR, PNG and the
// STATUS report. Each reconfigures the outputs through reconfigure_outputs
// (commands_page.cpp). Run by process_cmnd through the command table.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/attributes.h"
#include "devices/bitmap.h"
#include "devices/plot_devices.h"
#include "devices/png_viewer.h"
#include "devices/postscript.h"
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "graph/page_services.h"
#include "graph/windows.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/frontends.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/int_conv.h"
#include "platform/number_spelling.h"
#include "platform/recio.h"

using namespace dispcmd;

namespace {

// Runs the commands that select or report output devices. The changing commands share one pattern:
// parse the fields, update the global settings, then call reconfigure_outputs, so the settings
// must be complete before that call. Screen choices pass through a small state that remembers the
// device while the screen is off. Opening a picture also switches the hardcopy to a PNG bitmap of
// its size. The status report only reads the same globals and formats them line by line.
std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Codes outside 0 to 20 give an empty name instead of indexing past the table.
std::string device_name(int code) {
    if (code < 0 || code > 20) return "";
    return std::string(miscellaneous.device_names[static_cast<std::size_t>(code)].view());
}

// The new screen code of a MONITOR number (0 off, 1 on), or -1.
int monitor_of_number(double v) {
    // The first two entries are never returned, since 0 and 1 give -10 and -11. The others must
    // agree with the name table in monitor_command: 3 gives 8, as VT241 does. The comparison is
    // exact, so 2.5 matches nothing.
    static constexpr std::array<int, 11> codes{0, 1, 1, 8, 6, 2, 7, 9, 12, 17, 18};
    for (int i = 0; i <= 10; ++i)
        if (v == static_cast<double>(i)) return i <= 1 ? -10 - i : codes[static_cast<std::size_t>(i)];
    return -1;
}

// While the screen is off, iterminal holds the parked device code and imonitor is 0; iterminal = 0
// means on. With code 18 active, off stores 18 and on puts it back.
void switch_screen(int choice) {
    Miscellaneous& m = miscellaneous;
    if (choice == -10) {  // off
        // Without this test a second OFF would overwrite the parked code with 0, and ON could no
        // longer restore the device.
        if (m.iterminal == 0) {
            m.iterminal = plotmonitor.imonitor;
            plotmonitor.imonitor = 0;
        }
    } else if (choice == -11) {  // on
        if (m.iterminal >= 1) {
            plotmonitor.imonitor = m.iterminal;
            m.iterminal = 0;
        }
    } else {
        plotmonitor.imonitor = choice;
    }
}

}  // namespace

// Bad input only warns and returns 0. A word may be shortened to any leading part, so "L" or
// "port" is enough.
int orientation_command(std::string& /*line*/) {
    Miscellaneous& m = miscellaneous;
    const int type = field_type(1);
    if (type == field_empty) {
        rite("Current orientation = " + std::string(m.mode.view()));
        return 0;
    }
    if (type == field_number) {
        warning_message("ORIENTATION", "expecting: LANDSCAPE | PORTRAIT");
        return 0;
    }
    if (type == field_text) {
        const std::string word = upper(typed_field(1));
        const char* selection = nullptr;
        if (leading_part_of(word, "LANDSCAPE")) selection = "LANDSCAPE";
        else if (leading_part_of(word, "PORTRAIT")) selection = "PORTRAIT";
        if (selection == nullptr) {
            warning_message("ORIENTATION", "expecting: LANDSCAPE | PORTRAIT");
            return 0;
        }
        // The full word is recorded, whatever abbreviation was typed, and this happens even when
        // the orientation is already the one asked for.
        write_stack_line(std::string("ORIENTATION ") + selection);
        // Only as many characters as the selection has are compared, so whatever follows in the
        // fixed-width field does not matter. An unchanged orientation skips the reconfiguration.
        if (m.mode.view().substr(0, std::string_view(selection).size()) == selection) return 0;
        m.mode = selection;
    }
    reconfigure_outputs(Reconfiguration::Orientation);
    return 0;
}

// Without a field it shows the current type and the menu, then prompts; a failed prompt or an
// empty answer leaves everything as it was. Numbers and names are both reduced to one choice code
// for switch_screen.
int monitor_command(std::string& line) {
    Miscellaneous& m = miscellaneous;
    if (field_type(1) == field_empty) {
        rite(m.iterminal != 0 ? "Current monitor type = off"
                              : "Current monitor type = " + device_name(plotmonitor.imonitor));
        rite(" ");
        rite(m.iterminal != 0 ? " ON  ---------  1" : " OFF ---------  0");
        for (const char* l : {" ", " VT640 -------  2        PT100G -------  7", " VT241          3        Seiko           8",
                              " Cit467 ------  4        generic ------  9", " TK4010         5        X              10",
                              " TK4107 ------  6", " "})
            rite(l);
        if (prompt_parameters(line, "Enter: name or number", 1) != 0) return 0;
        if (field_type(1) == field_empty) return 0;
    }
    std::string echo;
    int choice = -1;
    if (field_type(1) == field_number) {
        const double v = parseinputline.reals[1];
        choice = monitor_of_number(v);
        if (choice == -1) {
            warning_message("MONITOR", "invalid monitor type number: " + real8_to_char(v));
            return 0;
        }
        // Indexed by the menu number, so a numeric choice is recorded on the stack as a word: 4
        // becomes CIT467.
        static constexpr std::array<const char*, 11> words{"OFF",   "ON",     "VT640", "VT241",   "CIT467", "TK4010",
                                                           "TK4107", "PT100G", "SEIKO", "GENERIC", "X"};
        for (int i = 0; i <= 10; ++i)
            if (v == static_cast<double>(i)) echo = words[static_cast<std::size_t>(i)];
    } else {
        echo = typed_field(1);
        const std::string word = upper(echo);
        // Runs parallel to the name list in the call below, not to the menu numbers, so a new name
        // needs an entry at the same position in both.
        static constexpr std::array<int, 11> codes{-10, -11, 6, 2, 7, 8, 1, 9, 12, 17, 18};
        const int k = match_keyword(word, {"OFF", "ON", "CIT467", "TK4010", "TK4107", "VT241", "VT640", "PT100G",
                                           "SEIKO", "GENERIC", "XWINDOWS"});
        if (k < 0) {
            warning_message("MONITOR", "invalid monitor type: " + word);
            return 0;
        }
        choice = codes[static_cast<std::size_t>(k)];
    }
    switch_screen(choice);
    reconfigure_outputs(Reconfiguration::Monitor);
    write_stack_line("MONITOR " + echo);
    m.transflag = true;
    return 0;
}

// Each call flips the setting. Turning it on is left to mirror(); turning it off puts the window
// limits back in ascending order and reconfigures.
int mirror_command(std::string& /*line*/) {
    Miscellaneous& m = miscellaneous;
    m.miror = !m.miror;
    if (m.miror) {
        mirror();
    } else {
        // Both limits are read before either is written, as each new value depends on both. An
        // upper limit of 0 and a lower one of 100 come back as 100 and 0; limits already in order
        // stay unchanged.
        const float xu = getnam("%XUWIND");
        const float xl = getnam("%XLWIND");
        (void)setnam("%XUWIND", std::max(xu, xl));
        (void)setnam("%XLWIND", std::min(xu, xl));
        reconfigure_outputs(Reconfiguration::MirrorOff);
    }
    m.transflag = true;
    return 0;
}

namespace {

// Takes a shown viewer down and gives drawing back to the graphics window.
void close_png_viewer() {
    // Does nothing when no viewer is open, so CLOSE and OPEN can both call it without checking
    // first.
    if (!png_viewer.png_file_open) return;
    rpng_x_cleanup();
    png_viewer.png_file_open = false;
    change_window_to_original();
}

}  // namespace

// The action word must be given in full, in either letter case. CLOSE and REFRESH do nothing when
// no viewer is open, and a failed prompt returns 0 without a change.
int png_command(std::string& line) {
    if (field_type(1) == field_empty) {
        if (prompt_parameters(line, "OPEN filename | CLOSE", 2) != 0) return 0;
    }
    const std::string word = upper(typed_field(1));
    if (word == "CLOSE") {
        close_png_viewer();
        return 0;
    }
    if (word == "REFRESH") {
        if (png_viewer.png_file_open) {
            (void)rpng_x_display_image();
            (void)xvst_refresh();
        }
        return 0;
    }
    if (word != "OPEN") {
        error_message("PNG", "expecting OPEN or CLOSE");
        return 1;
    }
    std::string name;
    if (field_type(2) != field_empty && fetch_text(2, name) != 0) return 1;
    if (name.empty()) {
        error_message("PNG OPEN", "expecting filename");
        return 1;
    }
    // The name is tried as typed first, and ".png" is added only when that file does not exist:
    // "plot" opens plot if present, otherwise plot.png.
    if (!recio::file_exists(name)) {
        if (!recio::file_exists(name + ".png")) {
            error_message("PNG OPEN", "unable to open " + name);
            return 1;
        }
        name += ".png";
    }
    // A file that cannot be read, or is too large, is refused before anything changes.
    int width = 0, height = 0;
    // Width and height start at 0, so a call that leaves them unset is caught by the test below as
    // unreadable.
    gd_getdimensions(name, width, height);
    if (width < 1 || height < 1) {
        error_message("PNG OPEN", "unable to read " + name);
        return 1;
    }
    // Placed after all the checks on the new file, so a wrong name leaves the picture now shown in
    // place. It must precede rpng_main, as the flag tracks a single viewer.
    close_png_viewer();
    // A viewer that failed has said why; the picture still becomes the page background.
    if (rpng_main(name) == 0) {
        png_viewer.png_file_open = true;
        change_window_to_png();
    }
    png_common.png_xmax = width;
    png_common.png_ymax = height;
    Miscellaneous& m = miscellaneous;
    // These settings make a one-page PNG bitmap the only hardcopy: imonitor2 = 0 turns the vector
    // device off, and ibit = 6 is the kind that the status report shows as PNG. They are set
    // before the reconfiguration, and the picture is copied last.
    m.ipages = 1;
    m.bitmap = true;
    m.display_file = false;
    plotmonitor2.imonitor2 = 0;
    bitmap_device.ibit = 6;
    to_bit_or_not.well = true;
    device_flip.devflip = false;
    reconfigure_outputs(Reconfiguration::PngOpen);
    gd_copyfile(name, width, height);
    return 0;
}

namespace {

// A switch right-aligned in width characters (26 on the left of a line, 25 on the right).
std::string enabled(std::string_view what, bool on, std::size_t width = 26) {
    std::string text(what);
    const std::string word = on ? "enabled" : "disabled";
    // The label and the word must fit in width together, because the subtraction is unsigned and
    // would wrap to a huge count. "Border" with "disabled" in 26 columns gets 26 - 6 - 8 = 12
    // blanks.
    text.append(width - text.size() - word.size(), ' ');
    return text + word;
}

// Codes 4 to 6 read the same as 1 to 3. The virtual note is added only for the axis modes, and an
// unknown code gives an empty text.
std::string autoscale_text() {
    const Miscellaneous& m = miscellaneous;
    const bool virt = m.ivirtual == 1;
    switch (m.iauto) {
    case 0: return "Autoscale             OFF";
    case -1: return "Autoscale    COMMENSURATE";
    case 1:
    case 4: return virt ? "Autoscale    X and Y axes (virtual)" : "Autoscale    X and Y axes";
    case 2:
    case 5: return virt ? "Autoscale          X axis (virtual)" : "Autoscale          X axis";
    case 3:
    case 6: return virt ? "Autoscale          Y axis (virtual)" : "Autoscale          Y axis";
    default: return "";
    }
}

// The tests run in order of precedence: bitmap first, then no device, then display file, and only
// then a directly driven plotter or PostScript. Paper size is shown just for codes 5, 11, 14 and
// 20.
void status_hardcopy_device() {
    const Miscellaneous& m = miscellaneous;
    const std::string head = "Graphics hardcopy device: ";
    const std::string pad(26, ' ');
    if (m.bitmap) {
        if (!to_bit_or_not.well) {
            rite(head + " - OFF -");
            return;
        }
        // The last digit of ibit is the kind and the rest is the density: 32 is kind 2 with
        // density 3, reported as 300 dpi.
        const int kind = bitmap_device.ibit % 10;
        const int density = bitmap_device.ibit / 10;
        if (kind == 6) {
            rite(head + "(bitmap) PNG");
            return;
        }
        std::string name;
        if (kind >= 1 && kind <= 5) {
            const auto k = static_cast<std::size_t>(kind);
            // Each name is stored in two consecutive pieces: kind 1 uses entries 0 and 1, kind 5
            // uses entries 8 and 9.
            name = std::string(m.bitmap_devicename[2 * k - 2].view()) + std::string(m.bitmap_devicename[2 * k - 1].view());
        }
        std::string detail;
        if (kind == 2) detail = density == 0 ? "100 dpi" : density == 1 ? "150 dpi" : density == 3 ? "300 dpi" : "";
        if (kind == 5) detail = integer_to_char(m.ipages) + " pages";
        rite(head + "(bitmap) " + name + " " + detail);
        return;
    }
    const int code = plotmonitor2.imonitor2;
    if (code == 0) {
        rite(head + " - OFF -");
        return;
    }
    if (m.display_file) {
        rite(head + "(display file) " + device_name(code));
        return;
    }
    rite(code == 14 ? head + "PostScript" : head + "(vector plotter) " + device_name(code));
    if (code == 5 || code == 11 || code == 14 || code == 20) {
        const int paper = plotter_size.pltrsize;
        rite(pad + "paper size = " +
             (paper >= 0 && paper <= 6 ? std::string(m.device_size[static_cast<std::size_t>(paper)].view()) : ""));
    }
    if (code == 14) {
        rite(pad + (postscriptgrey.psgrey ? "grey scale" : postscriptcolour.pscolour ? "colour" : "no colour"));
        rite(pad + "resolution = " + integer_to_char(m.postres));
    } else if (code == 5 || code == 11 || code == 20) {
        rite(pad + "pen plotter speed = " + integer_to_char(m.ipspd));
    }
}

// Keeps the columns aligned: 100.00 just fits in six characters, while 1000.00 or -100.00 would
// need seven and is shown as six asterisks.
std::string corner(float v) {
    const std::string text = format_number("%6.2f", static_cast<double>(v));
    return text.size() > 6 ? std::string(6, '*') : text;
}

// Prints two lines, percentages first and then the same corners in the page's units. A number
// outside 0 to max_window prints nothing, which also keeps the array index in range.
void status_window(int w) {
    const OrvandaWindow& win = orvanda_window;
    if (w < 0 || w > max_window) return;
    const auto k = static_cast<std::size_t>(w);
    std::string number = std::to_string(w);
    // Pads to three characters, so 7 becomes two blanks and 7. The size test prevents the unsigned
    // subtraction from wrapping for longer numbers.
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    const std::string label = "Window " + number + " coordinates: ";
    rite(" " + label + corner(win.xl[k]) + " " + corner(win.yl[k]) + " " + corner(win.xu[k]) + " " +
         corner(win.yu[k]) + " percentages");
    const bool cm = miscellaneous.units.view().substr(0, 2) == "CM";
    // The 24 blanks equal the label's length, 7 + 3 + 14, so the coordinates line up under those
    // of the first line.
    rite(" " + std::string(24, ' ') + corner(win.xlw[k]) + " " + corner(win.ylw[k]) + " " + corner(win.xuw[k]) +
         " " + corner(win.yuw[k]) + " " + (cm ? "centimeters" : "inches"));
}

}  // namespace

int status_command(std::string& /*line*/) {
    const Miscellaneous& m = miscellaneous;
    static constexpr std::array<const char*, 9> colour_names{"BLACK  ", "WHITE  ", "RED    ", "GREEN  ", "BLUE   ",
                                                             "YELLOW ", "CYAN   ", "MAGENTA", "WHITE  "};
    rite(" ");
    rite("ORVANDA version number:  " + std::string(m.version.view()));
    rite("        version date:  " + std::string(m.version_date.view()));
    rite(enabled("Echoing", m.echo) + " |  " + enabled("Confirm", m.confirm, 25));
    rite(enabled("Prompting", !m.no_prompt) + " |  " + enabled("Recall shell", tt_active.active, 25));
    rite(enabled("Border", orvanda_window.border) + " |  " + enabled("Replot", m.replot, 25));
    // The replay state is shown only for screen code 18; other screens get 26 blanks, the width of
    // enabled(), so the divider stays in its column.
    const std::string xreplay = plotmonitor.imonitor == 18 ? enabled("X replay", m.xvst_replay) : std::string(26, ' ');
    rite(xreplay + " |  " + autoscale_text());
    rite(m.history_flag ? "History recording  enabled |  " : "History recording disabled |  ");
    if (journal.journal) {
        rite("Journaling enabled, file= " + std::string(journal.jfile.view().substr(0, static_cast<std::size_t>(journal.lnj))));
        rite(journal.journal_macro ? "                    macro journaling enabled"
                                   : "                    macro journaling disabled");
    } else {
        rite("Journaling disabled");
    }
    const DispatcherFiles& f = dispatcher_files;
    rite(m.stack ? "Stack      enabled,  file= " + std::string(f.sfile.view().substr(0, static_cast<std::size_t>(f.lns)))
                 : "Stack     disabled");
    rite("Macro file extension default:  " + std::string(m.defext.view().substr(0, static_cast<std::size_t>(m.ldefext))));
    rite(std::string("Comment delimiter:  ") + comentc.coment);
    rite(std::string("Shell command delimiter:  ") + shellc.shellchar);
    status_hardcopy_device();
    const int c = saturated_int(m.colour);
    // The range test guards the nine-entry table; any other colour is shown as "unnamed", with its
    // numeric value still printed beside it.
    rite(std::string("Colour:  ") + (c >= 0 && c <= 8 ? colour_names[static_cast<std::size_t>(c)] : "unnamed") +
         "  ( " + real4_to_char(m.colour) + " )");
    rite("World units type: " + std::string(m.units.view()));
    status_window(0);
    status_window(orvanda_window.numwindow);
    return 0;
}
