// DEVICE: chooses the hardcopy device (a bitmap printer, a plotter or page printer fed by
// the plot work file of monitor 2, or a terminal display file), switches its output on or
// off, and without a device lists the current one with a menu. The dispatcher's DEVICE
// branch then applies the configuration.
#include "graph/device_command.h"

#include "core/device_ranges.h"
#include "devices/plot_devices.h"
#include "devices/postscript.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace {

constexpr const char* routine = "DEVICE";

// Read only when a PostScript device is chosen (numbers 25 to 30). Without qualifiers both flags
// stay false, so choosing PostScript again drops an earlier colour or grey setting.
struct Qualifiers {
    bool colour = false;
    bool grey = false;
};

// Indexed by device number, with slot 0 as a filler because numbers start at 1. The order must
// agree with the menu, with number_of_name and with the ranges in apply_number. Each entry begins
// with a space because it is appended directly to "DEVICE": number 17 echoes as "DEVICE HOUSTON
// A".
constexpr std::array<const char*, 44> spelled{
    "",               " HPLASERJET 100", " HPLASERJET 150", " HPLASERJET 300", " INKJET 1",   " INKJET 2",
    " INKJET 3",      " INKJET 4",       " INKJET 5",       " HPTHINKJET",     " LA100",      " PRINTRONIX",
    " HPPLOTTER A",   " HPPLOTTER B",    " HPPLOTTER C",    " HPPLOTTER D",    " HPPLOTTER E", " HOUSTON A",
    " HOUSTON B",     " HOUSTON C",      " HOUSTON D",      " HOUSTON E",      " LN03+",      " IMAGEN",
    " GKS",           " POSTSCRIPT A",   " POSTSCRIPT B",   " POSTSCRIPT C",   " POSTSCRIPT D", " POSTSCRIPT E",
    " POSTSCRIPT A4", " ROLAND A",       " ROLAND B",       " ROLAND C",       " ROLAND D",   " ROLAND E",
    " VT640",         " VT241",          " CIT467",         " TK4010",         " TK4107",     " PT100G",
    " SEIKO",         " PNG"};

constexpr std::array<const char*, 10> menu{
    "bitmap                       vector                           display  ",
    "devices                      plotters                         files    ",
    "---------------------------  -------------------------------  ---------",
    "HPLaserJet {100|150|300} 1-3 HPPlotter {A|B|C|D|E}     12-16  VT640  36",
    "Inkjet {1|2|3|4|5}       4-8 Houston {A|B|C|D|E}       17-21  VT241  37",
    "HPThinkJet               9   LN03+                     22     Cit467 38",
    "La100                   10   Imagen                    23     TK4010 39",
    "Printronix              11   GKS                       24     TK4107 40",
    "PNG                     43   PostScript {A|B|C|D|E|A4} 25-30  PT100G 41",
    "                             Roland {A|B|C|D|E}        31-35  Seiko  42"};

// Codes outside 0..20 would index past the tables, so they read as "unknown". Only the first ldev
// characters of the stored name are used.
std::string code_name(int code) {
    if (code < 0 || code > 20) return "unknown";
    const Miscellaneous& m = miscellaneous;
    const auto k = static_cast<std::size_t>(code);
    return std::string(m.device_names[k].view().substr(0, static_cast<std::size_t>(m.ldev[k])));
}

std::string paper_text(int paper) {
    if (paper < 0 || paper > 6) return "";
    return std::string(miscellaneous.device_size[static_cast<std::size_t>(paper)].view());
}

void list_current_device() {
    const Miscellaneous& m = miscellaneous;
    if (m.bitmap) {
        // The units digit of ibit is the printer kind and the tens digit the density: 32 is kind 2
        // at density 3, shown as HPLASERJET 300 dpi, while 2 is the same printer at 100 dpi.
        const int kind = bitmap_device.ibit % 10;
        if (kind == 6) {
            rite("Current device: (bitmap) PNG");
        } else {
            static constexpr std::array<const char*, 6> names{"", "PRINTRONIX", "HPLASERJET", "HPTHINKJET", "LA100",
                                                              "HPPAINTJET"};
            std::string line = "Current device: (bitmap) ";
            line += kind >= 1 && kind <= 5 ? names[static_cast<std::size_t>(kind)] : "unknown";
            if (kind == 2) {
                const int density = (bitmap_device.ibit / 10) % 10;
                line += density == 0 ? " 100 dpi" : density == 3 ? " 300 dpi" : " 150 dpi";
            } else if (kind == 5) {
                line += " " + std::to_string(m.ipages) + " pages";
            }
            rite(line);
        }
        // For a bitmap device this flag alone tells whether output is on; monitor 2 is 0 in either
        // case, so the test further down is not used here.
        if (!to_bit_or_not.well) rite("  but bitmap generation is off");
        return;
    }
    // switch_generation parks the code in iplotter while output is off. A zero monitor 2 together
    // with a parked code therefore means "chosen but off", and the parked code is the one to name.
    const bool off = plotmonitor2.imonitor2 == 0 && m.iplotter != 0;
    const int code = off ? m.iplotter : plotmonitor2.imonitor2;
    if (m.display_file) rite("Current device: (display file) " + code_name(code));
    else if (code == 14) rite("Current device: PostScript");
    else rite("Current device: (vector plotter) " + code_name(code));
    // These are the codes that apply_number passes to choose_plotter with a paper choice:
    // HPPlotter, Houston, PostScript and Roland.
    if (code == 5 || code == 11 || code == 14 || code == 20) rite("  paper size = " + paper_text(plotter_size.pltrsize));
    if (code == 14) {
        // Grey must be tested first: the GREY qualifier sets both flags, so testing colour first
        // would report a grey device as colour.
        rite(postscriptgrey.psgrey ? "  grey scale" : postscriptcolour.pscolour ? "  colour" : "  no colour");
        rite("  resolution = " + std::to_string(m.postres));
    }
    if (off) rite(m.display_file ? "  but display file generation is off" : "  but plotter file generation is off");
}

void choose_bitmap(int code) {
    Miscellaneous& m = miscellaneous;
    m.bitmap = true;
    m.display_file = false;
    // A bitmap is not drawn through monitor 2, so any plotter code there is dropped; the output
    // switch moves to the flag set on the next line.
    plotmonitor2.imonitor2 = 0;
    to_bit_or_not.well = true;
    bitmap_device.ibit = code;
}

// A device that is not a raster printer takes the bitmap code back to "no bitmap", so that a
// raster code that switches monitor 2 off (the PaintJet's) does not outlive its choice.
void leave_bitmap() {
    miscellaneous.bitmap = false;
    bitmap_device.ibit = 0;
}

void choose_plotter(int code, int paper) {
    Miscellaneous& m = miscellaneous;
    leave_bitmap();
    to_bit_or_not.well = false;
    m.display_file = false;
    // Forgets a code parked by OFF. Otherwise a later ON would put the former device back over the
    // one chosen here. Choosing a device also turns its output on.
    m.iplotter = 0;
    plotmonitor2.imonitor2 = code;
    plotter_size.pltrsize = paper;
}

int choose_display_file(int code, const char* name) {
    Miscellaneous& m = miscellaneous;
    leave_bitmap();
    to_bit_or_not.well = false;
    m.display_file = true;
    m.iplotter = 0;
    plotmonitor2.imonitor2 = code;
    plotter_size.pltrsize = 0;
    const std::string file = std::string(name) + ".DISPLAY";
    rite("Making display file " + file);
    // The unit may still hold the file of an earlier choice, so it is released before the new file
    // is opened on it.
    recio::close_unit(plotmonitor2.ioutm2);
    if (recio::open_unit(plotmonitor2.ioutm2, file, recio::Status::New, recio::Form::Formatted) != 0) {
        error_message(routine, "unable to open display file");
        return 1;
    }
    return 0;
}

// The effects of device number k (1..43). 0, or 1 when a display file cannot be opened.
int apply_number(int k, const Qualifiers& q) {
    // Turns the offset within 25..30 into the paper index. A to E map to 0..4, but A4 is index 6,
    // not 5: number 30 gives offset 5 and so paper 6.
    static constexpr std::array<int, 6> postscript_paper{0, 1, 2, 3, 4, 6};
    // Runs parallel to display_names, both starting at number 36: number 38 is entry 2, code 6,
    // file CIT467.DISPLAY. A change to one table needs the same change in the other.
    static constexpr std::array<int, 7> display_codes{1, 8, 6, 2, 7, 9, 12};
    static constexpr std::array<const char*, 7> display_names{"VT640", "VT241", "CIT467", "TK4010",
                                                              "TK4107", "PT100G", "SEIKO"};
    // Numbers 1, 2 and 3 are one printer at 100, 150 and 300 dpi, so only the tens digit of the
    // code differs.
    if (k >= 1 && k <= 3) choose_bitmap(k == 1 ? 2 : k == 2 ? 12 : 32);
    else if (k >= 4 && k <= 8) {
        choose_bitmap(5);
        // Numbers 4 to 8 stand for 1 to 5 pages, the reverse of the 3 + v in number_of_name.
        miscellaneous.ipages = k - 3;
    } else if (k == 9) choose_bitmap(3);
    else if (k == 10) choose_bitmap(4);
    else if (k == 11) choose_bitmap(1);
    else if (k >= 12 && k <= 16) choose_plotter(5, k - 12);
    else if (k >= 17 && k <= 21) choose_plotter(11, k - 17);
    else if (k == 22) choose_plotter(16, 0);
    else if (k == 23) choose_plotter(13, 0);
    else if (k == 24) choose_plotter(19, 0);
    else if (k >= 25 && k <= 30) {
        choose_plotter(14, postscript_paper[static_cast<std::size_t>(k - 25)]);
        postscriptcolour.pscolour = q.colour;
        postscriptgrey.psgrey = q.grey;
    } else if (k >= 31 && k <= 35) choose_plotter(20, k - 31);
    else if (k >= 36 && k <= 42) {
        const auto i = static_cast<std::size_t>(k - 36);
        return choose_display_file(display_codes[i], display_names[i]);
    } else if (k == 43) {
        choose_bitmap(6);
        miscellaneous.ipages = 1;
    }
    return 0;
}

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Optional number of field 3 (nothing is asked for a missing one). 0 with given and
// value, or 1 after the fetch's message.
int optional_number(std::string_view where, std::string_view what, bool& given, int& value) {
    given = dispcmd::field_type(2) != field_empty;
    if (!given) return 0;
    double v = 0.0;
    if (dispcmd::fetch_scalar(2, where, what, v) != 0) return 1;
    // Passing through single precision absorbs tiny differences from a whole number: 299.99999999
    // becomes 300 and matches that density.
    value = saturated_int(static_cast<double>(static_cast<float>(v)));
    return 0;
}

// Paper 0..4 (A..E), or 5 for A4 (POSTSCRIPT only) as the offset in its number range.
int paper_offset(const char* where, bool postscript) {
    // A missing or numeric field silently means paper A; only text that is not a known size draws
    // the warning.
    if (dispcmd::field_type(2) != field_text) return 0;
    const std::string t = upper(dispcmd::typed_field(2));
    if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'E') return t[0] - 'A';
    if (postscript && t == "A4") return 5;
    warning_message(where, "expecting: A | B | C | D | E | A4,  using A");
    return 0;
}

// The device number of a name (field 2), 0 for an unknown name, -1 after a failure.
int number_of_name(const std::string& name) {
    static const std::initializer_list<std::string_view> names{
        "PRINTRONIX", "HPLASERJET", "INKJET", "PNG",    "HPTHINKJET", "LA100",  "HPPLOTTER",
        "ROLAND",     "POSTSCRIPT", "HOUSTON", "LN03+", "IMAGEN",     "GKS",    "SEIKO",
        "CIT467",     "TK4107",     "TK4010",  "VT640", "VT241",      "PT100G"};
    // Entry i belongs to name i above, so the two lists must be edited together. For a family of
    // devices the number is the first of its range, and the switch adds the size, density or page
    // count.
    static constexpr std::array<int, 20> numbers{11, 1, 4, 43, 9, 10, 12, 31, 25, 17, 22, 23, 24, 42, 38, 40, 39, 36, 37, 41};
    const int i = dispcmd::match_keyword(name, names);
    if (i < 0) return 0;
    const int base = numbers[static_cast<std::size_t>(i)];
    bool given = false;
    int v = 0;
    switch (base) {
    case 1:
        if (optional_number("DEVICE HPLASERJET", "dots/inch", given, v) != 0) return -1;
        // An omitted density means 150 dpi. Any other unsupported value also falls back to 150,
        // but with a warning, whereas a bad INKJET page count ends the command.
        if (!given || v == 150) return 2;
        if (v == 100) return 1;
        if (v == 300) return 3;
        warning_message(routine, "expecting: 100 | 150 | 300,  using 150");
        return 2;
    case 4:
        if (optional_number("DEVICE INKJET", "number of pages", given, v) != 0) return -1;
        if (!given) return 4;
        if (v < 1) {
            error_message(routine, "number of pages < 1");
            return -1;
        }
        if (v > 5) {
            error_message(routine, "number of pages > 5");
            return -1;
        }
        // One page is number 4 and five pages number 8; the checks above keep the result inside
        // the INKJET range.
        return 3 + v;
    // The paper offset is added to the first number of the range: HPPLOTTER C is 12 + 2 = 14.
    case 12: return base + paper_offset("DEVICE HPPLOTTER", false);
    case 31: return base + paper_offset("DEVICE ROLAND", false);
    case 25: return base + paper_offset("DEVICE POSTSCRIPT", true);
    case 17: return base + paper_offset("DEVICE HOUSTON", false);
    default: return base;
    }
}

// The position in this list is the case number in apply_qualifiers, so a new word belongs at the
// end. Both spellings of colour and grey share a case.
constexpr std::array<std::string_view, 9> device_qualifiers{
    "FLIP", "COLOUR", "COLOR", "GREY", "GRAY", "NOGREY", "NOGRAY", "NOCOLOUR", "NOCOLOR"};
const QualifierRegistration device_qualifiers_registered{"DEVICE", device_qualifiers};

void apply_qualifiers(std::string& echo, bool& flip, Qualifiers& q) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord w = dispcmd::qualifier_word(0, j);
        const int k = dispcmd::match_keyword(w.bare, device_qualifiers);
        const bool on = !w.negated;
        switch (k) {
        case 0: flip = on; break;
        case 1:
        // Each colour or grey word replaces both flags, so the last one typed wins: GREY followed
        // by COLOUR leaves colour without grey. GREY sets colour as well.
        case 2: q = {on, false}; break;
        case 3:
        case 4: q = {on, on}; break;
        case 5:
        case 6: q = {!on, !on}; break;
        case 7:
        case 8: q = {!on, false}; break;
        // The continue goes on to the next qualifier, so an unknown word is left out of the echoed
        // command.
        default: warning_message(routine, "unknown qualifier: " + w.typed); continue;
        }
        echo += "\\" + w.typed;
    }
}

void switch_generation(bool on) {
    Miscellaneous& m = miscellaneous;
    if (m.bitmap) {
        to_bit_or_not.well = on;
    } else if (!on && plotmonitor2.imonitor2 != 0) {
        m.iplotter = plotmonitor2.imonitor2;
        plotmonitor2.imonitor2 = 0;
    } else if (on && m.iplotter != 0) {
        plotmonitor2.imonitor2 = m.iplotter;
        m.iplotter = 0;
    }
}

}  // namespace

int device(int& switch_only, bool& flip) {
    // Stays 1 for listings, ON or OFF and rejected input, and becomes 0 only once a valid device
    // number is known, so the caller can tell a new device from a mere switch.
    switch_only = 1;
    flip = false;
    if (dispcmd::field_type(1) == field_empty) {
        list_current_device();
        rite(" ");
        for (const char* l : menu) rite(l);
        std::string line;
        if (dispcmd::prompt_parameters(line, "Enter: name | number | ON | OFF", 2) != 0) return 0;
        // The fields are looked at again after the prompt; an empty answer leaves the device as it
        // was.
        if (dispcmd::field_type(1) == field_empty) return 0;
    }
    std::string echo = "DEVICE";
    Qualifiers q;
    // Done before the name is looked at, so FLIP reaches the caller even with ON or OFF, and the
    // qualifiers stand directly after the command word in the echo.
    apply_qualifiers(echo, flip, q);
    const int type = dispcmd::field_type(1);
    int k = 0;
    if (type == field_text) {
        const std::string name = upper(dispcmd::typed_field(1));
        echo += " " + name;
        if (name == "OFF" || name == "ON") {
            switch_generation(name == "ON");
            write_stack_line(echo);
            return 0;
        }
        k = number_of_name(name);
        // A message has already been written for a negative result, so the command just fails. An
        // unknown name, 0, only warns and returns 0.
        if (k < 0) return 1;
        if (k == 0) {
            warning_message(routine, "unknown device type: " + name);
            return 0;
        }
        if (dispcmd::field_type(2) != field_empty) echo += " " + upper(dispcmd::typed_field(2));
    } else if (type == field_number) {
        const double value = parseinputline.reals[1];
        // The range is tested on the real value before conversion, which keeps NaN, infinities and
        // numbers outside the table away from the index below; 0 marks them as invalid.
        k = std::isfinite(value) && value >= 1.0 && value < 44.0 ? saturated_int(value) : 0;
        if (k == 0) {
            warning_message(routine, "invalid device type number");
            return 0;
        }
        // A number is recorded by its name: 30 is written as "DEVICE POSTSCRIPT A4".
        echo += spelled[static_cast<std::size_t>(k)];
    } else {
        warning_message(routine, "expecting device name or number");
        return 0;
    }
    switch_only = 0;
    // The line is recorded only after the device has been applied, so a display file that cannot
    // be opened leaves no entry.
    if (apply_number(k, q) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
