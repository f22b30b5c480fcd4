// The working state as the save file carries it, held apart from the running state: SAVE
// takes the state into it; RESTORE reads a whole file into one, checks it and only then puts
// it in place. Used by save_command.cpp, restore_command.cpp and the file layouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/save_channel.h"
#include "draw/delete_text.h"
#include "graph/legend.h"
#include "graph/pchar.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/aliases.h"
#include "devices/plot_devices.h"
#include "interp/recall_buffers.h"
#include "interp/settings.h"
#include "platform/fixed_text.h"
#include "store/numeric_table.h"
#include "store/text_table.h"
#include "core/attributes.h"

inline constexpr float save_version = 2.3f;
inline constexpr int save_name_width = 28;  // name characters an entry of the file holds

// The data of vectors, matrices (by columns) and tensors, and of stored curves, are not
// copied by SAVE: data_at is the pool array written from where it lies. RESTORE reads a data
// record into a pool array of the staging copy's own (data_at) where it can, else into the
// vector (data_at 0).
struct SavedNumeric {
    numeric_variable_entry entry;  // pool addresses in it mean nothing here
    std::vector<std::int32_t> line_lengths;
    std::string history;
    std::vector<double> data;
    std::int32_t data_at = 0;
};

struct SavedText {
    text_variable_entry entry;
    std::vector<std::int32_t> lengths, starts;  // text arrays only
    std::string chars;
};

struct SavedCurve {
    std::vector<double> x, xe1, xe2, y, ye1, ye2;
    std::int32_t x_at = 0, xe1_at = 0, xe2_at = 0, y_at = 0, ye1_at = 0, ye2_at = 0;
    std::vector<std::int8_t> pc, pccol;
    std::vector<float> pcsz, pcang;
};

struct SaveState {
    float version = save_version;
    PoolArrays staged;  // RESTORE: the pool arrays made for this copy, released with it unless put in place

    // Numeric variables: slots 1..varmax are slots[0..varmax-1].
    std::int32_t varnum = 0, varmax = 0, nscal = 0, tscal = 0;
    std::vector<SavedNumeric> slots;
    std::vector<char> in_use;      // tscal bytes
    std::vector<double> scalars;   // tscal values
    std::vector<std::string> dropped_tensors;  // names of tensors an old file carries no data for

    std::vector<SavedText> texts;  // entries 1..tvarnum

    ReplotCommon replot;
    bool replot_flag = false;
    std::vector<SavedCurve> curves;  // curves[i] belongs to stored curve i (curves[0] unused)
    ReplotText replot_texts;
    DeleteText delete_texts;
    std::int32_t legend_windows = 0;  // the legend records cover windows 0..legend_windows
    GraphLegend legends;
    LegendReplot legend_labels;
    bool label_windows_missing = false;  // files before 2.0 keep no window for a label

    Vexelc attributes;
    Gdynam dynam;
    Glabel labels;
    OrvandaWindow windows;

    float colour = 0.0f;
    std::int32_t ldefext = 0;
    FixedText<20> defext;
    std::int32_t iauto = 0;
    Aliases aliases;

    bool have_devices = false;  // files older than 1.08 carry none
    bool devflip = false;
    std::int32_t imonitor2 = 0, iplotter = 0, ibitdev = 0;
    bool well = false;
    FixedText<2> units;
    FixedText<9> mode;
    std::int32_t ipages = 0;
    bool bitmap = false;
    std::int32_t ipspd = 0;
    bool old_bitmap_device = false;  // a pre-2.0 device record: the bitmap setting decides `well`

    bool have_symbols = false;  // files older than 1.07 carry none
    PcharC pchar;
    std::vector<std::int8_t> pc, pccol;
    std::vector<float> pcsz, pcang;

    bool have_buffers = false;
    TtBuffer buffers;
    std::int32_t lbuf = 0;

    bool have_settings = false;
    float cntsep = 0.0f, labsiz = 0.0f, legsiz = 0.0f, errfill = 0.0f;
    float arrowid = 0.0f, arrolen = 0.0f, arrotyp = 0.0f;
    std::int32_t history_show = 0, history_max = 0, ipfill = 0;
    double sptens = 0.0;
    std::int32_t nlgfrmt = 0;
    FixedText<132> lgfrmt;
};

// Calls f(setting, staged copy) for each setting of groups 47 and 48.
template <class F>
void for_each_setting(SaveState& s, F&& f) {
    Miscellaneous& m = miscellaneous;
    f(m.cntsep, s.cntsep);
    f(m.labsiz, s.labsiz);
    f(m.legsiz, s.legsiz);
    f(m.errfill, s.errfill);
    f(m.arrowid, s.arrowid);
    f(m.arrolen, s.arrolen);
    f(m.arrotyp, s.arrotyp);
    f(m.history_show, s.history_show);
    f(m.history_max, s.history_max);
    f(m.ipfill, s.ipfill);
    f(m.sptens, s.sptens);
    f(m.nlgfrmt, s.nlgfrmt);
    f(m.lgfrmt, s.lgfrmt);
}

// Calls f(device setting, staged copy) for each field of the device record (group 33).
template <class F>
void for_each_device_setting(SaveState& s, F&& f) {
    Miscellaneous& m = miscellaneous;
    f(device_flip.devflip, s.devflip);
    f(plotmonitor2.imonitor2, s.imonitor2);
    f(m.iplotter, s.iplotter);
    f(bitmap_device.ibit, s.ibitdev);
    f(to_bit_or_not.well, s.well);
    f(m.units, s.units);
    f(m.mode, s.mode);
    f(m.ipages, s.ipages);
    f(m.bitmap, s.bitmap);
    f(m.ipspd, s.ipspd);
}

// The records of the running state (everything but the pool's contents) in a new staging
// copy: the base a file is read over, so that what an older file lacks keeps its value.
std::unique_ptr<SaveState> capture_records();
// capture_records and the pool's contents (histories, texts, symbol arrays; the addresses of
// the variables' and stored curves' data): what SAVE writes. 0, or 1 after reporting under
// routine a name that the file cannot hold.
[[nodiscard]] int capture_state(SaveState& s, std::string_view routine);

// Writes the version 2.3 file on an open unit. 0, or 1 at the first record not written (the
// interrupt key stops the writing too).
[[nodiscard]] int write_save_file(int unit, SaveState& s);
// Reads a save file of any version from an open unit over s, checking every count and
// length. With buffers false nothing after the plotting symbols is read. 0; 1 after
// reporting under "RESTORE" (file_name is quoted in the report); 2 when the interrupt key
// stopped the reading.
[[nodiscard]] int read_save_file(int unit, const std::string& file_name, bool buffers, SaveState& s);

// Puts a checked staging copy in place: all new pool arrays are made and filled first (a
// refusal frees them, reports and changes nothing; so does the interrupt key, quietly), then
// the old variables, curves and symbol arrays are released and the new tables and records
// installed. 0; 1 after the report; 2 when the interrupt key stopped it.
[[nodiscard]] int commit_state(SaveState& s);

// The file-name operand of SAVE and RESTORE (field 2, asked for with " filename >> " when it
// is not a text): echo gets a blank and the field as typed, name the evaluated file name.
// 0, or 1 after the report under routine (quietly for an empty answer).
[[nodiscard]] int save_file_name(std::string_view routine, std::string& echo, std::string& name);
