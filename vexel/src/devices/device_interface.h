// The seam between the pen output and the device families. Monitor 1 (the screen) and
// monitor 2 (second terminal or plot work file) are two slots of one type over their named
// records; each slot reaches its device through a table of operations chosen by the
// monitor's code. One family per file in this folder: none, tektronix (1, 2, 6, 7, 9, 16),
// regis (8), plot files (5, 11, 13, 14, 19, 20), seiko (12), generic (17), x11 (18).
//
//   operation   called by                          receives
//   page_start  clear_plot                         the slot (the family writes its page start)
//   pen         plot_monitor / plot_monitor2       device units, transformed and clamped; pen 2, 3, 20
//   flush       flush_plot                         the slot
//   colour      plot_color                         the device colour of this monitor
//   level       plot_data_level / _level2          0 draw, 1 erase, 2 complement
//   text_mode   transparent_mode / _mode2          the slot (exit from graphics to text)
//   clear_text  cltrans (monitor 1 only)           the slot
//   video       video_off (monitor 1 only)         true: graphics display off
#pragma once

#include "core/device_ranges.h"

#include <array>
#include <cstdint>
#include <string_view>

// Terminal output buffer of one monitor: bytes are collected and written as one record.
struct PlotBuffer {
    std::int32_t index = 0;  // bytes held
    std::int32_t imode = 1;  // 1 vector mode (written above 64 bytes), 2 immediate mode
    std::array<unsigned char, 78> buffer{};
};
constinit inline PlotBuffer plot_buffer;
constinit inline PlotBuffer plot_buffer2;

// The Tektronix address last sent: the buffer flush re-sends it so that the next record
// starts with a dark vector to where the last one ended.
struct TekPrevious {
    std::int32_t ihiy = 0, iextra = 0, iloy = 0, ihix = 0, ilox = 0;
};
constinit inline TekPrevious tek_previous;
constinit inline TekPrevious tek_previous2;

// Drawing level of each monitor: 0 draw, 1 erase, 2 complement.
struct PlotLevel {
    std::int32_t ilev = 0;
};
constinit inline PlotLevel plot_level;
constinit inline PlotLevel plot_level2;

// Set by the page start when a path is erased; the repeated-point suppression and the
// bitmap read and reset them.
struct PlotCleared {
    bool pl_clear_m = false, pl_clear_m2 = false, pl_clearer = false;
};
constinit inline PlotCleared plot_cleared;

// Device colours last set on each monitor.
struct PlotColours {
    std::int32_t icolour_1 = 0, icolour_2 = 0;
};
constinit inline PlotColours plot_colours;

// CIT467, TK4107 or generic-terminal colour last set on each monitor.
struct CitColour {
    std::int32_t icitcol1 = 0, icitcol2 = 0;
};
constinit inline CitColour cit_colour;

// Set by the generic terminal's characteristics: monitor 1 of code 1 sends 4014 addresses.
struct TekPrecision {
    bool tek_precision = false;
};
constinit inline TekPrecision tek_precision;

struct DeviceOps;

// Everything one monitor keeps: references to its named records and its own pen state.
struct MonitorSlot {
    int which;  // 1 or 2
    std::int32_t& code;
    std::int32_t& unit;
    PlotBuffer& buffer;
    TekPrevious& tek;
    const AffineMap& to_device;
    const MonitorSize& size;
    std::int32_t& level;
    std::int32_t& cit;
    bool& cleared;

    // Repeated-point suppression and Tektronix state, kept for the whole run.
    std::int32_t prev_x = 0, prev_y = 0, prev_pen = 0, prev_level = 0;
    bool first = true;
    bool point_plot = false;
    std::int32_t regis_prev_pen = 0;
    // Colour saved by the erase level and put back by the draw level; CIT467 set-up flag.
    std::int32_t saved_colour = 0;
    bool cit_setup_done = false;
    // The plot work file could not be opened: nothing reaches it until the next page start.
    bool work_file_failed = false;
    // Installed by tests and the benchmark in place of the family of the code.
    const DeviceOps* override_ops = nullptr;
};

struct DeviceOps {
    void (*page_start)(MonitorSlot&);
    void (*pen)(MonitorSlot&, float xm, float ym, int ipen);
    void (*flush)(MonitorSlot&);
    bool (*colour)(MonitorSlot&, int colour);  // false ends the colour change (X11 before a page)
    void (*level)(MonitorSlot&, int level);
    void (*text_mode)(MonitorSlot&);
    void (*clear_text)(MonitorSlot&);
    void (*video)(MonitorSlot&, bool off);
};

MonitorSlot& monitor_slot(int which);
// The operations serving the slot's current code (the override when one is installed).
const DeviceOps& slot_ops(const MonitorSlot& slot);

// The family tables, one per file.
extern const DeviceOps none_device_ops;
extern const DeviceOps tektronix_device_ops;
extern const DeviceOps regis_device_ops;
extern const DeviceOps plot_file_device_ops;
extern const DeviceOps seiko_device_ops;
extern const DeviceOps generic_device_ops;
extern const DeviceOps x11_device_ops;

// Test and benchmark seam: serves the monitor with ops instead of its family (nullptr
// gives the family back). No command or environment variable reaches it.
void override_monitor_device(int which, const DeviceOps* ops);

// Codes whose output goes through the terminal buffer (plot_buffer / plot_buffer2).
bool uses_plot_buffer(int code);

// Writes one record on the slot's unit: the first column (a blank; "+" for the CIT467
// display controls), the bytes, and a newline when asked. An unopened screen unit is
// standard output.
void write_slot_record(const MonitorSlot& slot, std::string_view bytes, bool newline, char first_column = ' ');

// Page start of a plot-file code: closes the slot's unit and opens the code's work file on
// it, truncated. On failure the error line is written, the slot gets nothing until its next
// page start, and false is returned.
bool reopen_work_file(MonitorSlot& slot);
