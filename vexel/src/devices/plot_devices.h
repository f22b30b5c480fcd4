// Device state of the three output paths (screen, second output, page bitmap) and
// set_plot_devices, which chooses them. Called at start-up and by the commands that change
// the screen device, the hardcopy device, the orientation or the units.
#pragma once

#include <cstdint>
#include <string_view>

struct PlotMonitor {
    std::int32_t imonitor = 0;  // screen device code (18 = the X11 window)
    std::int32_t ioutm = 6;     // its unit
};
constinit inline PlotMonitor plotmonitor;

struct PlotMonitor2 {
    std::int32_t imonitor2 = 0;  // second-output code: 0 none, 5 HP-GL, 11 Houston, 14 PostScript, 20 RD-GL
    std::int32_t ioutm2 = 7;     // its unit
};
constinit inline PlotMonitor2 plotmonitor2;

struct BitmapDevice {
    std::int32_t ibit = 0;  // kind + 10 x density + 100 x variant
};
constinit inline BitmapDevice bitmap_device;

struct ToBitOrNot {
    bool well = false;  // the bitmap path is active
};
constinit inline ToBitOrNot to_bit_or_not;

struct DeviceFlip {
    bool devflip = false;  // the page is mirrored
};
constinit inline DeviceFlip device_flip;

struct PngCommon {
    std::int32_t png_xmax = 400;  // PNG page size in pixels
    std::int32_t png_ymax = 400;
};
constinit inline PngCommon png_common;

struct PlotterSize {
    std::int32_t pltrsize = 0;  // paper size index 0..6 of the plot-file device
};
constinit inline PlotterSize plotter_size;

// Configures the output paths. Returns 0, or after writing its message on unit iout1:
// 1 invalid orientation, 2 invalid screen code, 3 invalid second-output code,
// 4 invalid bitmap code, 5 invalid units.
[[nodiscard]] int set_plot_devices(int imon1, int iout1, int imon2, int iout2, int ibit,
                                   std::string_view units, std::string_view mode, int npages);
