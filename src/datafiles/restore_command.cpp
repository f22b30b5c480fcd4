// RESTORE: reads a save file back into the working state and draws the restored picture, or
// hands another program's file to its reader. A save file is read and checked whole before
// anything changes, so a bad file leaves the state as it was. Called by the dispatcher.
#include <algorithm>
#include <array>
#include <string>

#include "datafiles/datafile_commands.h"
#include "datafiles/save_state.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/screen_services.h"
#include "devices/x11_window.h"
#include "foreign/foreign_readers.h"
#include "graph/page_services.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view routine = "RESTORE";

enum class Format { orvanda, quamb, xquamb, vorta, zub, kwt, ikwt, zuno, ybos, hbook };

// The defaults describe a bare RESTORE: a save file, with its typed-line buffers taken. Several
// switches matter to one format only: vectors goes to the HBOOK reader, histogram and scatter to
// the ZUNO reader, buffers to the save file path.
struct RestoreCommand {
    Format format = Format::orvanda;
    bool title = false, directory = false, row_wise = false, column_wise = false;
    bool vectors = true, histogram = true, scatter = true, list = false, buffers = true;
    // Starts as the command name and gains each accepted qualifier and, for HBOOK, the typed
    // fields, so it can be recorded as one command line.
    std::string echo{routine};
    std::string file_name;
};

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// The position of a keyword here is its case number in read_qualifiers, so inserting or moving one
// shifts every case after it. ORVANDA is 0 and NOTTBUFFERS is 25.
constexpr std::array<std::string_view, 26> restore_qualifiers{
    "ORVANDA", "QUAMB", "XQUAMB", "VORTA", "ZUB", "TITLE", "KWT", "IKWT", "ZUNO", "YBOS", "HBOOK", "DIR", "RWN",
    "CWN", "VECTORS", "MATRIX", "HISTOGRAM", "NOHISTOGRAM", "DOTPLOT", "NODOTPLOT", "SCATTERPLOT", "NOSCATTERPLOT",
    "LIST", "NOLIST", "TTBUFFERS", "NOTTBUFFERS"};
const QualifierRegistration restore_qualifiers_registered{"RESTORE", restore_qualifiers};

// Qualifiers in the order typed; the first keyword a qualifier leads wins (no "-" negation).
void read_qualifiers(RestoreCommand& c) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const std::string typed(dispcmd::qualifier_text(0, j));
        const int k = dispcmd::match_keyword(typed, restore_qualifiers);
        // Indexed by k for the first five keywords only, so its order must follow theirs: VORTA is
        // keyword 3 and formats[3].
        constexpr Format formats[] = {Format::orvanda, Format::quamb, Format::xquamb, Format::vorta, Format::zub};
        switch (k) {
            case 0: case 1: case 2: case 3: case 4: c.format = formats[k]; break;
            case 5: c.title = true; break;
            case 6: c.format = Format::kwt; break;
            case 7: c.format = Format::ikwt; break;
            case 8: c.format = Format::zuno; break;
            case 9: c.format = Format::ybos; break;
            case 10: c.format = Format::hbook; break;
            case 11: c.directory = true; break;
            case 12: c.row_wise = true; break;
            case 13: c.column_wise = true; break;
            // The paired keywords share one flag, and the later one typed wins: VECTORS followed
            // by MATRIX leaves vectors false.
            case 14: case 15: c.vectors = k == 14; break;
            // DOTPLOT is the opposite of HISTOGRAM, so NODOTPLOT (19) switches histograms on and
            // DOTPLOT (18) switches them off.
            case 16: case 19: c.histogram = true; break;
            case 17: case 18: c.histogram = false; break;
            case 20: case 21: c.scatter = k == 20; break;
            case 22: case 23: c.list = k == 22; break;
            case 24: case 25: c.buffers = k == 24; break;
            default:
                warning_message(routine, "unknown qualifier: " + typed);
                // Goes on with the next qualifier of the loop, so an unknown one is warned about
                // but does not enter the echo and does not stop the command.
                continue;
        }
        c.echo += '\\' + typed;
    }
}

// Runs after all qualifiers are read, so their order does not matter: DIR before HBOOK passes as
// well as HBOOK before DIR.
int check_qualifiers(const RestoreCommand& c) {
    if (c.format != Format::hbook) {
        if (c.directory) return fail("the DIR qualifier only applies to HBOOK data files");
        if (c.row_wise) return fail("the RWN qualifier only applies to HBOOK data files");
        if (c.column_wise) return fail("the CWN qualifier only applies to HBOOK data files");
    }
    if (c.format != Format::zub && c.title) return fail("TITLE qualifier only applies to ZUB data");
    return 0;
}

int restore_hbook_file(RestoreCommand& c, int unit) {
    // The optional fields start at 2 and close up when one is not asked for: with DIR and RWN the
    // directory is field 2 and the ntuple id field 3, with RWN alone the id is field 2.
    int field = 2;
    std::string directory;
    if (c.directory) {
        if (dispcmd::field_type(field) == field_empty) {
            error_message("RESTORE\\HBOOK\\DIR", "expecting a directory name");
            return 1;
        }
        const std::string typed = dispcmd::typed_field(field);
        c.echo += ' ' + typed;
        int length = 0;
        if (get_text_variable(typed, -static_cast<int>(typed.size()), directory, length) != 0) return 1;
        ++field;
    }
    // Stays 0 when neither RWN nor CWN was given; no id is then read from the line.
    int ntuple = 0;
    if (c.row_wise || c.column_wise) {
        double value = 0.0;
        if (dispcmd::fetch_scalar(field, "RESTORE\\HBOOK", "ntuple id", value) != 0) return 1;
        ntuple = saturated_int(value);
        c.echo += ' ' + dispcmd::typed_field(field);
    }
    const int status = restore_hbook(unit, c.file_name, c.directory, directory, c.list, c.row_wise, c.column_wise,
                                     c.vectors, ntuple);
    // Recorded only after a successful read, unlike the formats opened by open_for_format, which
    // are recorded as soon as the file is open.
    if (status == 0) dispcmd::record_echo_line(c.echo);
    recio::close_unit(unit);
    return status;
}

// ---- after a save file is in place -------------------------------------------------------

// Attributes whose side effects must happen again, with their table entries.
void set_attribute_side_effects() {
    // The numbers count table entries from 1, hence the entry - 1 below: PTYPE, entry 19, is read
    // from table[18]. Each value already in the table is sent through setnam again, and a refusal
    // is ignored.
    constexpr std::pair<std::string_view, int> names[] = {{"PTYPE", 19}, {"COLOUR", 20}, {"BUFFER", 23},
                                                          {"NUMBLD", 25}, {"XAUTO", 44},  {"YAUTO", 81},
                                                          {"XLOG", 56},   {"YLOG", 93},   {"LINTHK", 18}};
    for (const auto& [name, entry] : names) (void)setnam(name, vexelc.table[static_cast<std::size_t>(entry - 1)]);
}

void set_devices(SaveState& s) {
    Miscellaneous& m = miscellaneous;
    // The staged values must become the live ones first, since everything below reads the live
    // records.
    for_each_device_setting(s, [](auto& setting, auto& staged) { setting = staged; });
    // Held across set_plot_devices and put back after it, so that call cannot change the flag.
    const bool well = to_bit_or_not.well;
    (void)set_plot_devices(plotmonitor.imonitor, plotmonitor.ioutm, std::max(plotmonitor2.imonitor2, m.iplotter),
                           plotmonitor2.ioutm2, bitmap_device.ibit, m.units.view(), m.mode.view(), m.ipages);
    to_bit_or_not.well = well;
    // The speed calls test imonitor2, so they must come before the lines below that may set it to
    // 0.
    if (plotmonitor2.imonitor2 == 5) hp_speed(m.ipspd);
    if (plotmonitor2.imonitor2 == 11) houston_speed(m.ipspd);
    if (plotmonitor2.imonitor2 == 20) rdgl_speed(m.ipspd);
    if (m.iplotter > 0) plotmonitor2.imonitor2 = 0;
    // For such a file the flag comes from the file's own bitmap value, replacing the one put back
    // above; this therefore has to stay last.
    if (s.old_bitmap_device) {
        to_bit_or_not.well = s.bitmap;
        if (s.bitmap) plotmonitor2.imonitor2 = 0;
    }
}

// Apart from the file's version it works from the live records, which is why restore_save_file
// calls it only after commit_state and set_devices.
void redraw(const SaveState& s) {
    const Miscellaneous& m = miscellaneous;
    (void)clear_plot();
    xvst_rep.istorex = m.xvst_replay ? 1 : 0;
    (void)setnam("COLOUR", m.colour);
    set_window();
    draw_border(4);
    // Only a first letter P or L sets a page format; with any other the format is left alone.
    if (m.mode[0] == 'P') dwg_format("PORTRAIT", m.ipages);
    if (m.mode[0] == 'L') dwg_format("LANDSCAPE", m.ipages);
    // The mirror flag counts only from version 1.08 on: a 1.07 file with it set is drawn
    // unmirrored.
    if (m.miror && s.version >= 1.08f) mirror();
    if (replot_common.ireplot != 0 || replot_text.ireplotxt != 0) graph_replot(4, true);
}

// A file cannot put in place what SET refuses: a value outside SET's limits is reported by
// the setting's name and nothing is restored. (The graph attributes have no limits in SET;
// the drawing copes with any count.) 0, or 1 after the report.
int check_limits(const SaveState& s, const std::string& file_name) {
    // Reports and yields 1, so each test below can return it directly; the first bad value ends
    // the check.
    const auto refuse = [&](std::string_view what) {
        return fail("value of " + std::string(what) + " out of range, file: " + file_name);
    };
    // Both ends are allowed: -1 and 6 pass, 7 is refused.
    if (s.iauto < -1 || s.iauto > 6) return refuse("AUTOSCALE");
    // Symbol values are tested only when the file brought some.
    if (s.have_symbols && (s.pchar.ipchar < -99 || s.pchar.ipchar > 99)) return refuse("PCHAR");
    if (s.have_symbols && s.pchar.ipcol < 0) return refuse("PCHAR colour");
    return 0;
}

// Works in two halves: up to commit_state only the staged state s is filled and tested, and any
// failure there leaves by the returns below; after it the live state is updated and drawn.
int restore_save_file(int unit, const RestoreCommand& c) {
    auto state = capture_records();
    SaveState& s = *state;
    int status = read_save_file(unit, c.file_name, c.buffers, s);
    // Closed straight after reading, whatever the status, so no later return has to do it.
    recio::close_unit(unit);
    // The limits must be tested before commit_state, the step that puts the staged values in
    // place. Each step runs only if the one before gave 0.
    if (status == 0) status = check_limits(s, c.file_name);
    if (status == 0) status = commit_state(s);
    // Status 2 is the interrupt, which ends with a warning and counts as success for the caller;
    // other nonzero values become 1.
    if (status == 2) {
        // The interrupt key came before anything was put in place.
        warning_message(routine, "interrupted, nothing restored");
        return 0;
    }
    if (status != 0) return 1;
    set_attribute_side_effects();
    if (s.have_devices) set_devices(s);
    redraw(s);
    if (s.have_symbols) {
        (void)setnam("MASK", -4.0f);
        (void)setnam("PMODE", 1.0f);
    }
    // Taken over only after the redraw. NOTTBUFFERS keeps the present buffers, and through the
    // same flag the present settings below.
    if (c.buffers && s.have_buffers) {
        tt_buffer = s.buffers;
        tt_len_buff.lbuf = s.lbuf;
    }
    if (c.buffers && s.have_settings) for_each_setting(s, [](auto& setting, auto& staged) { setting = staged; });
    // A dropped tensor costs a warning only; the rest stays restored and the command still
    // succeeds.
    for (const std::string& name : s.dropped_tensors)
        warning_message(routine, "tensor " + name + " has no data in this file, not restored");
    return 0;
}

// Opens the file for its format on unit (ZUB: a zub handle). 0, or 1 after the report.
int open_for_format(const RestoreCommand& c, int unit, int& handle) {
    bool opened = false;
    // ZUB files are reached through handle, with a negative value meaning failure; the other
    // formats use unit and leave handle untouched.
    if (c.format == Format::zub) {
        handle = fzub_openread(c.file_name);
        opened = handle >= 0;
    } else {
        // XQUAMB is the one format opened as formatted text; the rest, save files included, are
        // opened unformatted.
        const recio::Form form = c.format == Format::xquamb ? recio::Form::Formatted : recio::Form::Unformatted;
        opened = recio::open_unit(unit, c.file_name, recio::Status::Input, form) == 0;
    }
    if (opened) return 0;
    recio::close_unit(unit);
    return fail("error opening file: " + c.file_name);
}

// Serves only the formats that restore() has not already dealt with, so save files, HBOOK, IKWT,
// YBOS and ZUNO do not get here; a new format without a case would end in the default with status
// 1 and no message.
int hand_over(const RestoreCommand& c, int unit, int handle) {
    switch (c.format) {
        case Format::quamb: return restore_quamb(unit, c.file_name, c.list);
        case Format::xquamb: return restore_xquamb(unit, c.file_name, c.list);
        case Format::vorta: return restore_vorta(unit, c.file_name, c.list);
        case Format::kwt: return restore_kwt(unit, c.file_name);
        case Format::zub: {
            // The status is kept so that the handle is closed after failure as well as success.
            const int status = restore_zub(handle, c.file_name, c.title);
            fzub_closeread(handle);
            return status;
        }
        default: return 1;
    }
}

}  // namespace

int restore() {
    RestoreCommand c;
    dispcmd::set_echo_line(c.echo);
    read_qualifiers(c);
    if (check_qualifiers(c) != 0) return 1;
    // Leaves before a file name is asked for; the ZUNO reader gets the echo text instead.
    if (c.format == Format::zuno) {
        dispcmd::record_echo_line(c.echo);
        return restore_zuno(c.histogram, c.scatter, c.list, c.echo);
    }
    if (save_file_name(routine, c.echo, c.file_name) != 0) return 1;
    dispcmd::set_echo_line(c.echo);
    const int unit = recio::find_unit();
    // Leaves before open_for_format, so the HBOOK reader receives the unit number and the name
    // with nothing opened here.
    if (c.format == Format::hbook) return restore_hbook_file(c, unit);
    // Refused before the open, so the named file is not touched.
    if (c.format == Format::ikwt) {
        rite("IKWT format files not supported on LINUX machines");
        rite("     nothing has been restored");
        return 1;
    }
    int handle = -1;
    if (open_for_format(c, unit, handle) != 0) return 1;
    // From here on the command is recorded even if reading the file then fails.
    dispcmd::record_echo_line(c.echo);
    if (c.format == Format::orvanda) return restore_save_file(unit, c);
    // The file has to open first; after that the command only warns, closes it and returns 0.
    if (c.format == Format::ybos) {
        rite("*** WARNING: YBOS data structure implemented only under OSF/1");
        recio::close_unit(unit);
        return 0;
    }
    const int status = hand_over(c, unit, handle);
    recio::close_unit(unit);
    return status;
}
