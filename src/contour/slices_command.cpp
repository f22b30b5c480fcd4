// SLICES: scattered x, y, z drawn as a waterfall: the z range cut into bins, the points of
// each bin drawn as a small x-y graph of its own, the graphs set out along a z axis drawn
// across the window at an angle, and a key box with numbered axes on the scale they share.
// All layout is done through the graph attributes, which are put back afterwards.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/operand_fields.h"
#include "core/attributes.h"
#include "core/axis_lines.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "graph/curve_renderer.h"
#include "graph/data_drawing.h"
#include "graph/scalers.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "SLICES";
constexpr int max_slices = 10000;

// The attributes SLICES changes, saved under the names they are put back with.
class SavedAttributes {
public:
    // Reads the value at the moment of the call, so it must run before the attribute is changed.
    // Only a view of the name is kept: the text must outlive this object, as the string literals
    // used here do.
    void save(std::string_view name) { saved_.emplace_back(name, getnam(name)); }
    void save_as(std::string_view name, float value) { saved_.emplace_back(name, value); }
    void restore() const {
        for (const auto& [name, value] : saved_) (void)setnam(name, value);
    }

private:
    std::vector<std::pair<std::string_view, float>> saved_;
};

struct Range {
    double lo = 0.0, hi = 0.0;
    // Only ever grows the range, so lo and hi must first be set from a real point. Starting from
    // the default 0, 0 would draw zero into data that lie, say, between 5 and 9.
    void widen(double v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};

// What the steps hand on to each other: the operands, the raw and the rounded ranges, then the
// geometry z_axis fixes for draw_slices and draw_key.
struct Slices {
    std::string echo = "SLICES";
    int nslices = 0;
    std::int32_t x = 0, y = 0, z = 0;
    int num = 0;
    double angle = 30.0;
    Range xr, yr, zr;
    double xminp = 0.0, xmaxp = 0.0, yminp = 0.0, ymaxp = 0.0, zminp = 0.0, zmaxp = 0.0, zinc = 0.0;
    float xlwind = 0.0f, xuwind = 0.0f, ylwind = 0.0f, yuwind = 0.0f;
    float cosa = 1.0f, sina = 0.0f;
    double xlaxis = 0.0, xuaxis = 0.0, ylaxis = 0.0;
    float xwid = 0.0f, ywid = 0.0f;
    float xlabsz = 0.0f, ylabsz = 0.0f;  // percent of the window height
    bool labels_saved = false;
    float intervals = 0.0f;  // NLXINC of the z axis
};

void add_field(Slices& s, int f) { s.echo += " " + store_cmd::field(f); }

int read_count(Slices& s) {
    const std::size_t i = open_operand_field(2);
    ParseInputLine& p = parseinputline;
    double v = p.reals[i];
    bool given = false;
    if (get_scalar(p.strings[i], p.lenst[i], v, p.itype[i], routine, "number of slices", given, false, 0.0) != 0)
        return 1;
    add_field(s, 2);
    if (!std::isfinite(v)) {
        error_message(routine, "number of slices is not a finite number");
        return 1;
    }
    // Beyond this each slice's box is narrower than a dot of any device: refused before the
    // work of so many passes over the points.
    if (v >= max_slices + 1.0) {
        error_message(routine, "number of slices > " + std::to_string(max_slices));
        return 1;
    }
    s.nslices = saturated_int(v);
    if (s.nslices < 0) {
        error_message(routine, "number of slices < 0");
        return 1;
    }
    if (s.nslices == 0) {
        error_message(routine, "number of slices = 0");
        return 1;
    }
    return 0;
}

int read_vector(Slices& s, int f, std::string_view what, std::int32_t& address, int& n) {
    const std::size_t i = open_operand_field(f);
    ParseInputLine& p = parseinputline;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, what, address, n) != 0) return 1;
    add_field(s, f);
    return 0;
}

// Looks at the first num elements only, so it must run after num has its final value; elements
// past the shortest vector are not drawn and cannot cause a refusal.
int finite_points(const Slices& s, std::int32_t address, int f) {
    const std::span<const double> v(r8_ptr(address), static_cast<std::size_t>(s.num));
    for (const double a : v) {
        if (!std::isfinite(a)) {
            error_message(routine, store_cmd::field(f) + " holds a value that is not a finite number");
            return 1;
        }
    }
    return 0;
}

const char* const lengths_differ = "input vectors have different lengths, using the minimum";

int read_operands(Slices& s) {
    if (read_count(s) != 0) return 1;
    int nx = 0, ny = 0, nz = 0;
    if (read_vector(s, 3, "independent variable", s.x, nx) != 0) return 1;
    if (read_vector(s, 4, "dependent variable", s.y, ny) != 0) return 1;
    // num shrinks in two steps. With lengths 10, 8 and 9 it becomes 8 with a warning, then z is
    // compared with 8, which gives a second warning, and num stays 8.
    s.num = std::min(nx, ny);
    if (nx != ny) warning_message(routine, lengths_differ);
    if (read_vector(s, 5, "z variable", s.z, nz) != 0) return 1;
    if (nz != s.num) warning_message(routine, lengths_differ);
    s.num = std::min(s.num, nz);
    const std::size_t i = open_operand_field(6);
    ParseInputLine& p = parseinputline;
    bool given = false;
    s.angle = p.reals[i];
    if (get_scalar(p.strings[i], p.lenst[i], s.angle, p.itype[i], routine, "angle (degrees)", given, true, 30.0) != 0)
        return 1;
    add_field(s, 6);
    if (!std::isfinite(s.angle)) {
        error_message(routine, "angle (degrees) is not a finite number");
        return 1;
    }
    if (finite_points(s, s.x, 3) != 0 || finite_points(s, s.y, 4) != 0 || finite_points(s, s.z, 5) != 0) return 1;
    return 0;
}

// The data ranges, seeded by the first point. False when interrupted.
bool scan_ranges(Slices& s) {
    const double* x = r8_ptr(s.x);
    const double* y = r8_ptr(s.y);
    const double* z = r8_ptr(s.z);
    for (int k = 0; k < s.num; ++k) {
        if (interrupt_pending()) return false;
        if (k == 0) {
            s.xr = {x[0], x[0]};
            s.yr = {y[0], y[0]};
            s.zr = {z[0], z[0]};
        }
        s.xr.widen(x[k]);
        s.yr.widen(y[k]);
        s.zr.widen(z[k]);
    }
    return true;
}

// scale1d turns each raw range into the limits of an axis. The increments for x and y are dropped;
// zinc is kept because z_axis divides the z range by it to get the number of long intervals.
void nice_ranges(Slices& s) {
    double inc = 0.0;
    scale1d(s.xr.lo, s.xr.hi, 5, s.xminp, s.xmaxp, inc);
    scale1d(s.yr.lo, s.yr.hi, 5, s.yminp, s.ymaxp, inc);
    scale1d(s.zr.lo, s.zr.hi, 5, s.zminp, s.zmaxp, s.zinc);
}

void save_attributes(SavedAttributes& saved, bool autoscale) {
    for (const std::string_view name :
         {"YAXIS", "BOX", "XAXISA", "MASK", "PMODE", "XCROSS", "YCROSS", "NSXINC", "NSYINC", "NXDIG", "NYDIG", "NXDEC",
          "NYDEC", "XTICTP", "YTICTP", "YAUTO", "%XLAXIS", "%XUAXIS", "%YLAXIS", "%YUAXIS", "%XNUMSZ", "%YNUMSZ",
          "%XTICL", "%XTICS", "%YTICL", "%YTICS", "%XTICA", "%XITICA"})
        saved.save(name);
    if (autoscale) return;
    for (const std::string_view name : {"XMIN", "XMAX", "YMAX", "YMIN"}) saved.save(name);
    // Passed through an int, so the interval counts are put back as whole numbers.
    saved.save_as("NLXINC", static_cast<float>(saturated_int(getnam("NLXINC"))));
    saved.save_as("NLYINC", static_cast<float>(saturated_int(getnam("NLYINC"))));
}

// Axes only, with a one-point placeholder curve that is never drawn.
void draw_axes() {
    CurveArrays placeholder;
    placeholder.npt = 1;
    orvanda_vexel(placeholder, draw_axes_only);
}

void set_box(double xl, double xu, double yl, double yu) {
    (void)setnam("XLAXIS", static_cast<float>(xl));
    (void)setnam("XUAXIS", static_cast<float>(xu));
    (void)setnam("YLAXIS", static_cast<float>(yl));
    (void)setnam("YUAXIS", static_cast<float>(yu));
}

void set_number_formats() {
    (void)setnam("NXDIG", 10.0f);
    (void)setnam("NYDIG", 10.0f);
    (void)setnam("NXDEC", -1.0f);
    (void)setnam("NYDEC", -1.0f);
}

// The z axis across the window at the angle. 1 when its range is empty (reported).
int z_axis(Slices& s) {
    const float angle = static_cast<float>(s.angle);
    (void)setnam("YAXIS", 0.0f);
    (void)setnam("BOX", 0.0f);
    (void)setnam("XAXISA", angle);
    // With autoscaling on, the z axis takes the rounded range: limits 0 and 50 with an increment
    // of 10 give 5 long intervals. With it off, the user's own XMIN, XMAX and NLXINC stand.
    if (miscellaneous.iauto != 0) {
        (void)setnam("XMIN", static_cast<float>(s.zminp));
        (void)setnam("XMAX", static_cast<float>(s.zmaxp));
        (void)setnam("XAUTO", 0.0f);
        (void)setnam("NLXINC", static_cast<float>((s.zmaxp - s.zminp) / s.zinc));
    }
    // Read back in both modes, so draw_slices places the slices with the very limits the axis is
    // drawn with, after their narrowing to float.
    s.zminp = getnam("XMIN");
    s.zmaxp = getnam("XMAX");
    s.intervals = getnam("NLXINC");
    // draw_slices divides by this range, so an empty one has to stop here.
    if (s.zminp == s.zmaxp) {
        error_message(routine, "minimum = maximum for the z axis");
        return 1;
    }
    (void)setnam("NSXINC", 1.0f);
    (void)setnam("%XLAXIS", 10.0f);
    (void)setnam("%XUAXIS", 95.0f);
    // Read after the percent settings above, so that they give the axis as placed by those. The
    // stored ends stay unshifted, while the axis itself is drawn half a slice width further right.
    s.xlaxis = getnam("XLAXIS");
    s.xuaxis = getnam("XUAXIS");
    s.ylaxis = getnam("YLAXIS");
    // The slices share 95 percent of the window width: a window 20 wide with 10 slices gives boxes
    // 1.9 wide and 1.71 high. nslices is at least 1 here, as read_count refuses 0 and less.
    s.xwid = 0.95f * (s.xuwind - s.xlwind) / static_cast<float>(s.nslices);
    s.ywid = 0.9f * s.xwid;
    (void)setnam("XLAXIS", static_cast<float>(s.xlaxis + s.xwid / 2.0f));
    (void)setnam("XUAXIS", static_cast<float>(s.xuaxis + s.xwid / 2.0f));
    set_number_formats();
    (void)setnam("XTICA", -angle);
    (void)setnam("XITICA", -angle);
    // The sizes must be read before they are set to zero just below. The flag tells
    // restore_label_sizes that they hold real values; on the early return above they do not.
    s.xlabsz = getnam("%XLABSZ");
    s.ylabsz = getnam("%YLABSZ");
    s.labels_saved = true;
    (void)setnam("XLABSZ", 0.0f);
    (void)setnam("YLABSZ", 0.0f);
    draw_axes();
    return 0;
}

void slice_settings(const Slices& s) {
    // Every slice gets the same x and y limits, so the small graphs can be compared with each
    // other and with the key box. Numbers have size 0 here; only the key shows them.
    const std::pair<std::string_view, double> settings[] = {
        {"YAXIS", 1},    {"XAXISA", 0},   {"XMIN", s.xminp}, {"XMAX", s.xmaxp}, {"YMIN", s.yminp},
        {"YMAX", s.ymaxp}, {"NLYINC", 1}, {"NLXINC", 1},     {"NSXINC", 5},     {"NSYINC", 5},
        {"XTICA", -90},  {"%XTICL", 1},   {"%XTICS", 0.5},   {"%YTICL", 1},     {"%YTICS", 0.5},
        {"MASK", 1},     {"PMODE", -1},   {"%XNUMSZ", 0},    {"%YNUMSZ", 0},    {"XCROSS", 1},
        {"YCROSS", 1},   {"XTICTP", 2},   {"YTICTP", 2}};
    for (const auto& [name, value] : settings) (void)setnam(name, static_cast<float>(value));
    (void)setlab("CHAR", std::string(1, '\x10'));
}

// The long intervals of the z axis that the slices sit at (autoscaling off): NLXINC, but no
// more than the z axis draws tics, at most one a device pixel.
double slice_intervals(const Slices& s) {
    const double asked = s.intervals;
    const LinearTics tics =
        linear_tics(static_cast<float>(s.xuaxis - s.xlaxis), static_cast<float>(s.angle), saturated_int(asked), 1);
    // If 1000 intervals are asked for and the axis has room for 400 tics, the result is 400. This
    // also bounds the number of passes over the points, which read_count limits only for
    // autoscaling.
    return asked > static_cast<double>(tics.nl) ? static_cast<double>(tics.nl) : asked;
}

// The slices. False when interrupted.
bool draw_slices(const Slices& s, std::int32_t wx, std::int32_t wy) {
    const bool autoscale = miscellaneous.iauto != 0;
    const double span = s.zmaxp - s.zminp;
    const double intervals = autoscale ? 0.0 : slice_intervals(s);
    // For z from 0 to 50 and 5 slices, autoscaling gives bins of 10 with the slices at 5, 15, up
    // to 45. Without it, 5 intervals give 6 slices at 0, 10, up to 50, each standing at the lower
    // edge of its bin.
    const double zgap = autoscale ? span / s.nslices : span / intervals;
    const int count = autoscale ? s.nslices : saturated_int(intervals + 1.0);
    const double* x = r8_ptr(s.x);
    const double* y = r8_ptr(s.y);
    const double* z = r8_ptr(s.z);
    double zhi = s.zminp;
    for (int i = 1; i <= count; ++i) {
        if (interrupt_pending()) return false;
        const double zi = autoscale ? s.zminp + zgap * (2.0 * i - 1.0) / 2.0 : s.zminp + (i - 1) * zgap;
        // The share of the z range becomes a distance along the slanted axis. Half way along an
        // axis of length 10 at 30 degrees, d is 5, which moves the box 4.33 right and 2.5 up from
        // the axis start.
        const double d = (zi - s.zminp) / span * (s.xuaxis - s.xlaxis);
        const double xz = s.xlaxis + d * s.cosa;
        const double yz = s.ylaxis + d * s.sina;
        const double xlx = xz - s.xwid / 2.0f;
        const double xux = xlx + s.xwid;
        set_box(xlx, xux, yz, yz + s.ywid);
        // Each bin starts at exactly the value where the last one ended, so rounding in the
        // repeated sums can neither leave a gap nor make two bins overlap.
        const double zlo = zhi;
        zhi = zlo + zgap;
        double* px = r8_ptr(wx);
        double* py = r8_ptr(wy);
        // The same two work arrays are refilled for each slice. They hold num elements, enough
        // even if all points fall into one bin.
        int np = 0;
        for (int k = 0; k < s.num; ++k) {
            if (interrupt_pending()) return false;
            // The bin is closed below and open above: with bins of 10, a point at z = 10 belongs
            // to the second slice and not also to the first.
            if (zlo <= z[k] && z[k] < zhi) {
                px[np] = x[k];
                py[np] = y[k];
                ++np;
            }
        }
        // An empty bin draws nothing, not even its axes. The bin limits have already moved on, so
        // later slices are not affected.
        if (np < 1) continue;
        CurveArrays curve;
        curve.initx = wx;
        curve.inity = wy;
        curve.npt = np;
        orvanda_vexel(curve, draw_axes_then_curve);
        if (interrupt_pending()) return false;
        // Joins the middle of the box base to its right end. That end lies on the drawn z axis,
        // which was shifted right by the same half width.
        plot_r(static_cast<float>(xz), static_cast<float>(yz), 3);
        plot_r(static_cast<float>(xux), static_cast<float>(yz), 2);
    }
    return true;
}

// May be called more than once: draw_key needs the sizes back before it draws, and draw calls it
// again for the exits that never reach the key.
void restore_label_sizes(const Slices& s) {
    if (!s.labels_saved) return;
    (void)setnam("%XLABSZ", s.xlabsz);
    (void)setnam("%YLABSZ", s.ylabsz);
}

void draw_key(const Slices& s) {
    restore_label_sizes(s);
    (void)setnam("%XNUMSZ", 2.0f);
    (void)setnam("%YNUMSZ", 2.0f);
    // The key box has the size of one slice, so its numbered axes hold for all of them. Its centre
    // is at 75 percent of the window width and 25 percent of its height: in a window from 0 to 20
    // with xwid 1.9 it starts at 14.05. The x and y limits are those slice_settings left in force.
    const double xlx = s.xlwind + 0.75 * (s.xuwind - s.xlwind) - s.xwid / 2.0f;
    const double ylx = s.ylwind + 0.25 * (s.yuwind - s.ylwind) - s.ywid / 2.0f;
    set_box(xlx, xlx + s.xwid, ylx, ylx + s.ywid);
    set_number_formats();
    draw_axes();
}

// Steps from the z axis on: the attributes are put back on every exit.
int draw(Slices& s, SavedAttributes& saved) {
    (void)setnam("YAUTO", 0.0f);
    int status = 0;
    if (z_axis(s) != 0) {
        status = 1;
    } else if (!interrupt_pending()) {
        slice_settings(s);
        std::int32_t wx = 0, wy = 0;
        // One bin may take all the points, hence num elements each. The space is freed by
        // plot_slices, not here.
        if (get_temp_space(wx, s.num, 8) != 0 || get_temp_space(wy, s.num, 8) != 0)
            status = 1;
        else if (draw_slices(s, wx, wy))
            draw_key(s);
    }
    // The label sizes are not in the saved list, so they need this call of their own next to
    // restore.
    restore_label_sizes(s);
    saved.restore();
    // An interrupted drawing leaves status at 0, so its echo is written too.
    if (status == 0) write_stack_line(s.echo);
    return status;
}

// The order matters: operands are checked and ranges found before any attribute is touched, and
// the attributes are saved before draw makes its first change. The returns up to that point
// therefore have nothing to put back. An interrupt counts as success.
int slices() {
    Slices s;
    if (read_operands(s) != 0) return 1;
    store_cmd::set_echo_line(s.echo);
    if (!scan_ranges(s)) return 0;
    nice_ranges(s);
    s.xlwind = getnam("XLWIND");
    s.xuwind = getnam("XUWIND");
    s.ylwind = getnam("YLWIND");
    s.yuwind = getnam("YUWIND");
    SavedAttributes saved;
    save_attributes(saved, miscellaneous.iauto != 0);
    const float radians = static_cast<float>(s.angle) * 0.017453292f;
    s.cosa = std::cos(radians);
    s.sina = std::sin(radians);
    if (interrupt_pending()) return 0;
    return draw(s, saved);
}

}  // namespace

// The single way in, so that the temporary work arrays are freed whichever return slices takes.
int plot_slices() {
    const int status = slices();
    delete_temp_space();
    return status;
}
