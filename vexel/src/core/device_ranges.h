// The page and device transformations: the page rectangle in plot units, the affine maps
// from plot units to the page bitmap and to each monitor, their inverses (cursor input) and
// each monitor's clip range. Written by hardcopy_range, monitor_range and monitor2_range
// (called by set_plot_devices and MIRROR); read by the pen primitive, the monitor pen
// output, the percent conversions and the cursor routines.
#pragma once

#include <array>
#include <cstdint>

// target x = r[0]·x + r[2]·y + s[0], target y = r[1]·x + r[3]·y + s[1]; the matrix is kept
// column by column (R11, R21, R12, R22) as the records hold it.
struct AffineMap {
    std::array<float, 4> r{1.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 2> s{0.0f, 0.0f};

    float x_of(float x, float y) const {
        const float a = r[0] * x;
        const float b = r[2] * y;
        return a + b + s[0];
    }
    float y_of(float x, float y) const {
        const float a = r[1] * x;
        const float b = r[3] * y;
        return a + b + s[1];
    }
};

struct HardcopyRange {
    float xminhp = 0, xmaxhp = 0, yminhp = 0, ymaxhp = 0;  // page rectangle, plot units
    std::int32_t iorienth = 0;  // -1 rotated, 1 upright, 0 page not set up
};
constinit inline HardcopyRange hardcopyrange;

struct HardcopyRange2 {
    float xminh2 = 0, xmaxh2 = 0, yminh2 = 0, ymaxh2 = 0;  // bitmap extent after clamping
};
constinit inline HardcopyRange2 hardcopyrange2;

constinit inline AffineMap plot_to_hardcopy;     // rmatrixhp, shifthp
constinit inline AffineMap hardcopy_to_monitor;  // rmatrixmh, shiftmh
constinit inline AffineMap plot_to_monitor;      // rmatrixmp, shiftmp
constinit inline AffineMap monitor_to_plot;      // rmatrixpm, shiftpm
constinit inline AffineMap hardcopy_to_monitor2;
constinit inline AffineMap plot_to_monitor2;
constinit inline AffineMap monitor2_to_plot;

// Clip range in plot units (widened by a millionth of the page image at each side) and
// the device extent after clamping.
struct MonitorRange {
    float xminmp = 0, xmaxmp = 0, yminmp = 0, ymaxmp = 0;
    float xminm = 0, xmaxm = 0, yminm = 0, ymaxm = 0;
};
constinit inline MonitorRange monitorrange;
constinit inline MonitorRange monitor2range;

// The last arguments of the monitor set-up, so MIRROR can repeat it.
struct MonitorRangeArgs {
    float xminh2 = 0, xmaxh2 = 0, yminh2 = 0, ymaxh2 = 0;
    std::int32_t iorientm = 0;
};
constinit inline MonitorRangeArgs monitor_range2;
constinit inline MonitorRangeArgs monitor2_range2;

// Device size limits of the monitor's device: every point is clamped to them.
struct MonitorSize {
    float xminmsize = 0, xmaxmsize = 0, yminmsize = 0, ymaxmsize = 0;
};
constinit inline MonitorSize monitor_size;
constinit inline MonitorSize monitor2_size;

struct CallMonitorRange {
    bool monitor_range_called = false;
};
constinit inline CallMonitorRange call_monitor_range;

// Raster size of the dynamically obtained bitmaps (codes 5, 32, 132).
struct GraphicsBitmap {
    std::int32_t nxdim = 0;  // bytes a raster line
    std::int32_t nydim = 0;  // raster lines
};
constinit inline GraphicsBitmap graphics_bitmap;

struct BitmapStatus {
    bool bitmap_empty = true;
    std::int32_t maxlines = 0;  // raster lines of the fixed bitmap in use
};
constinit inline BitmapStatus bitmap_status;

// The page and a page's width and height around it, widened by margin at each side (plot
// units): a stroke that stays beyond it shows nothing, however the clipping rounds. The
// fills and dashes of figures far larger than the page leave out what lies beyond it, so
// that they cost what the page shows. Not known while no page is set up.
struct PageReach {
    bool known = false;
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};
PageReach page_reach(double margin = 0);
// A margin for strokes whose ends lie up to `magnitude` from the origin: far more than the
// rounding of their 4-byte ends and of the page clipping can move them.
inline double rounding_margin(double magnitude) { return magnitude / 65536.0; }

// Each returns 0, or 1 after its message for a degenerate range or an invalid code.
[[nodiscard]] int hardcopy_range(float xminh, float xmaxh, float yminh, float ymaxh, float xminhp, float xmaxhp,
                                 float yminhp, float ymaxhp, int iorienth);
// The device size limits come from the size table, for the generic terminal (code 17) from
// its characteristics file; the extent given is clamped to them.
[[nodiscard]] int monitor_range(int imonitor, int ioutm, float xminh, float xmaxh, float yminh, float ymaxh,
                                float& xminm, float& xmaxm, float& yminm, float& ymaxm, int iorientm);
[[nodiscard]] int monitor2_range(int imonitor2, int ioutm2, float xminh, float xmaxh, float yminh, float ymaxh,
                                 float xminm, float xmaxm, float yminm, float ymaxm, int iorientm);

// The device size limits of a code (0..20) on monitor 1 or monitor 2.
MonitorSize device_size_limits(int code, int monitor);
