// The pen-plotter drivers on monitor 2: HP-GL (code 5), Houston (11) and RD-GL II (20).
// Each turns the page's pen moves into plotter commands in its work file, buffering up to
// six points per command; the writers wrap the work file in the plotter's set-up and
// closing commands for HARDCOPY. Called by the plot-file family, the page start, the
// colour change, the speed settings and HARDCOPY.
#include "devices/plotters.h"

#include "devices/plot_devices.h"
#include "devices/plot_work_copy.h"
#include "devices/screen_services.h"
#include "devices/text_mode.h"
#include "interp/messages.h"
#include "platform/int_conv.h"

#include <cmath>
#include <string>

namespace {

constexpr char esc = 27;

// The device-control line both HP-GL and RD-GL plotters start with.
const std::string device_control = std::string{esc} + ".(" + esc + ".J" + esc + ".@;2:" + esc + ".I80;;17:" + esc +
                                   ".N;19:";

// The number right-justified in width columns.
std::string column(int v, int width) {
    // Pads on the left and never cuts. The coordinates of a pen line have no commas, so the
    // padding is what separates them: a value must be shorter than width to keep a space before
    // it.
    std::string text = std::to_string(v);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// Five digits with leading zeros.
std::string five_digits(int v) {
    std::string text = std::to_string(v);
    return std::string(text.size() < 5 ? 5 - text.size() : 0, '0') + text;
}

// Leaves transparent mode before the message is written.
void report_write_failure(std::string_view text) {
    transparent_mode(0);
    rite(text);
    put_formsg();
}

// One work-file line of a driver; a failure is reported with text.
void driver_line(int unit, std::string_view line, std::string_view failure) {
    if (write_work_line(unit, line) != 0) report_write_failure(failure);
}

// The "PU"/"PD" buffer shared by HP-GL and RD-GL: fields of width columns.
struct PenLine {
    // The references reach into the driver's shared state, so even a const PenLine changes it.
    // width and unit are copies, taken when the PenLine is made.
    char& pen_state;
    float& px;
    float& py;
    std::int32_t& icount;
    std::array<std::int32_t, 12>& buf;
    int width;
    int unit;
};

// icount is the index of the last filled slot of buf, or -1 when empty, so icount + 1 numbers are
// written: with icount = 3, two points. The buffer is emptied even when the write fails, and the
// pen letter is kept so that the next point carries on in the same state.
void write_pen_line(const PenLine& p, std::string_view failure) {
    std::string line = std::string("P") + p.pen_state;
    for (int i = 0; i <= p.icount; ++i) line += column(p.buf[static_cast<std::size_t>(i)], p.width);
    line += ';';
    driver_line(p.unit, line, failure);
    p.icount = -1;
}

void flush_pen_line(const PenLine& p, std::string_view failure) {
    if (p.icount >= 1) write_pen_line(p, failure);
}

// Page start: an empty buffer with the pen up.
void start_pen_line(const PenLine& p) {
    work_file_started(p.unit);
    p.pen_state = 'U';
    p.px = p.py = -1.0f;
    p.icount = -1;
}

// Buffers one point; a run of moves keeps only its last point.
void add_pen_point(const PenLine& p, float xm, float ym, int ix, int iy, int ipen, std::string_view failure) {
    // px and py keep the position in plot units, while the buffer takes plotter units.
    p.px = xm;
    p.py = ym;
    const char letter = ipen == 2 ? 'D' : 'U';
    if (letter == p.pen_state) {
        // Two slots are added for a new point, from -1 to 1, then 3, and so on. With the pen up
        // and a point already waiting, icount stays put and the new point overwrites the old one.
        if (!(letter == 'U' && p.icount >= 1)) p.icount += 2;
    } else {
        // One command holds a single pen letter, so the points of the old state are written before
        // the letter changes.
        flush_pen_line(p, failure);
        p.pen_state = letter;
        p.icount = 1;
    }
    p.buf[static_cast<std::size_t>(p.icount - 1)] = ix;
    p.buf[static_cast<std::size_t>(p.icount)] = iy;
    if (p.icount > 10) write_pen_line(p, failure);
}

PenLine hp_line() { return {hppen.pen_state, hppen.px, hppen.py, hppen.icount, hpflush.buf, 6, hpunit.iiunit}; }
PenLine rdgl_line() {
    return {rdgl_pen.pen_state, rdgl_pen.px, rdgl_pen.py, rdgl_pen.icount, rdglflush.buf, 7, rdgl_unit.iiunit};
}

// The offsets are half the page of rdgl_pages in plot_devices.cpp at 400 units a cm, which puts
// the plotter's origin at the middle of the sheet: for paper 0, 24.94 * 400 / 2 = 4988 along x and
// 16.19 * 400 / 2 = 3238 along y. x follows the long side. Change both tables together.
constexpr std::array<int, 5> rdgl_x_offsets{-4988, -7556, -10576, -16672, -21272};
constexpr std::array<int, 5> rdgl_y_offsets{-3238, -4988, -7556, -10096, -16672};

// A paper index outside 0..4 takes the offsets of paper 0, which keeps the table lookups in range.
std::size_t paper_index() {
    const int size = plotter_size.pltrsize;
    return static_cast<std::size_t>(size >= 0 && size <= 4 ? size : 0);
}

const WorkFileCopy hpp_copy{"HPP work file not found on unit", false, "Error reading HPP work file on unit",
                            "Error writing HPP plot file on unit", 80};
const WorkFileCopy houston_copy{"Houston plotter work file not found on unit", false,
                                "Error reading Houston plotter work file on unit",
                                "Error writing Houston plot file on unit", 80};
const WorkFileCopy rdgl_copy{"RD-GLII work file not found on unit", false, "Error reading RD-GLII work file on unit",
                             "Error writing RD-GLII plot file on unit", 87};

void houston_line(std::string_view line) { (void)write_work_line(houstonplot.lunh, line); }

}  // namespace

// ---- HP-GL

void hp_plots(int unit) {
    // The unit is stored first because hp_line() copies it. The buffer is then emptied before
    // hp_newpen, whose flush would otherwise write points left from the page before.
    hpunit.iiunit = unit;
    start_pen_line(hp_line());
    hp_newpen(1);
}

void hp_plot(float xm, float ym, int ipen) {
    add_pen_point(hp_line(), xm, ym, saturated_int(xm * 401.0f), saturated_int(ym * 401.0f), ipen,
                  "Error in HP_PLOT: writing to HP plot file");
}

void hp_flush() { flush_pen_line(hp_line(), "Error in HP_FLUSH: writing to HP plot file"); }

void hp_newpen(int colour) {
    if (colour < 1) {
        rite("Warning from HP_NEWPEN: pen number <= 0");
        return;
    }
    if (colour > 15) {
        rite("Warning from HP_NEWPEN: pen number > 15");
        return;
    }
    // Waiting points belong to the old pen and must go out before the SP command. The pen is then
    // raised, so the change draws nothing, and pen_state is set to match.
    hp_flush();
    constexpr std::string_view failure = "Error in HP_NEWPEN: writing to HP plot file";
    driver_line(hpunit.iiunit, "PU;", failure);
    driver_line(hpunit.iiunit, "SP" + std::to_string(colour) + ";", failure);
    hppen.pen_state = 'U';
}

void hp_speed(int speed) {
    if (speed < 1) {
        rite("Error in HP_SPEED: speed < 1");
        return;
    }
    if (speed > 80) {
        rite("Error in HP_SPEED: speed > 80");
        return;
    }
    // Points already buffered are drawn at the old speed.
    hp_flush();
    driver_line(hpunit.iiunit, "VS" + std::to_string(speed) + ";", "Error in HP_SPEED: writing to HP plot file");
}

int write_plot_hpp(int work_unit, int out_unit) {
    // Up to five points may still wait in memory; without this flush they would be missing from
    // the copied plot.
    hp_flush();
    return write_work_file(work_unit, out_unit, hpp_copy, {device_control, "IN;SP1;PU;"}, {"PU0,0;SP;AF;"});
}

// ---- RD-GL II

void rdgl_plots(int unit) {
    rdgl_unit.iiunit = unit;
    start_pen_line(rdgl_line());
    rdgl_newpen(1);
}

void rdgl_plot(float xm, float ym, int ipen) {
    const std::size_t paper = paper_index();
    // The shift is added after scaling: on paper 0, xm = 1 gives 400 - 4988 = -4588.
    const int ix = saturated_int(xm * 400.0f + static_cast<float>(rdgl_x_offsets[paper]));
    const int iy = saturated_int(ym * 400.0f + static_cast<float>(rdgl_y_offsets[paper]));
    add_pen_point(rdgl_line(), xm, ym, ix, iy, ipen, "Error writing to RD-GLII plot file");
}

void rdgl_flush() { flush_pen_line(rdgl_line(), "Error writing to RD-GLII plot file"); }

void rdgl_newpen(int colour) {
    // The pen number has a one-digit field.
    if (colour < 0 || colour > 9) return;
    rdgl_flush();
    constexpr std::string_view failure = "Error writing to RD-GLII plot file";
    driver_line(rdgl_unit.iiunit, "PU;", failure);
    driver_line(rdgl_unit.iiunit, "SP" + std::to_string(colour) + ";", failure);
    rdgl_pen.pen_state = 'U';
    rdgl_pen.icount = -1;
}

void rdgl_speed(int speed) {
    if (speed < 1 || speed > 80) return;
    rdgl_flush();
    driver_line(rdgl_unit.iiunit, "VS" + column(speed, 2) + ";", "Error writing to RD-GLII plot file");
}

int write_plot_rdgl(int work_unit, int out_unit) {
    rdgl_flush();
    return write_work_file(work_unit, out_unit, rdgl_copy, {device_control, "IN;SP1;PU;"}, {"PU0,0;SP;"});
}

// ---- Houston

void houston_plots(int unit) {
    // Characters left from an earlier page are discarded here, not written to the new unit.
    houstonplot.lunh = unit;
    houstonplot.nhb = 0;
    work_file_started(unit);
}

void houston_plot(float xm, float ym, int ipen) {
    HoustonPlot& h = houstonplot;
    const double x = std::round(static_cast<double>(xm * 400.0f));
    const double y = std::round(static_cast<double>(ym * 400.0f));
    // Written as a negated test so that NaN is dropped too. The limits keep both numbers within
    // five digits and without a sign, which fixes the length of a point at 13 characters.
    if (!(x >= 0.0 && x <= 99999.0 && y >= 0.0 && y <= 99999.0)) return;
    const std::string point =
        std::string(1, ipen == 2 ? 'D' : 'U') + five_digits(saturated_int(x)) + "," + five_digits(saturated_int(y)) + ",";
    // The point (2.5, 1.0) with the pen down becomes "D01000,00400,". Six such points make exactly
    // 78 characters, which triggers the flush.
    for (char c : point) h.hbuff[static_cast<std::size_t>(h.nhb++)] = c;
    if (h.nhb >= 78) houston_flush();
}

void houston_flush() {
    HoustonPlot& h = houstonplot;
    if (h.nhb == 0) return;
    houston_line(std::string_view(h.hbuff.data(), static_cast<std::size_t>(h.nhb)));
    h.nhb = 0;
}

void houston_newpen(int colour) {
    if (colour < 1 || colour > 14) return;
    houston_flush();
    // Colours 8 to 14 reuse the digits 1 to 7 with a plus sign: 9 becomes "P2+,".
    houston_line(colour <= 7 ? "P" + std::to_string(colour) + "," : "P" + std::to_string(colour - 7) + "+,");
}

void houston_speed(int speed) {
    if (speed < 5 || speed > 40) return;
    houston_flush();
    // The last two of the five digits are taken, so speed 7 gives "V07,".
    houston_line("V" + five_digits(speed).substr(3) + ",");
}

// The flush comes first so that points still in hbuff reach the work file before it is copied.
int write_plot_houston(int work_unit, int out_unit) {
    houston_flush();
    return write_work_file(work_unit, out_unit, houston_copy, {"Z", ";:HOAECNP1,"}, {"P0,H@"});
}
