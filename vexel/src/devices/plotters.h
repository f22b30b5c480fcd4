// Pen-plotter and page-printer drivers on monitor 2 (HP-GL, Houston, RD-GL, imPRESS, GKS)
// as the pen output, the page start and the colour change call them, and the writers
// HARDCOPY calls to wrap a page's work file into the plotter or printer file.
#pragma once

#include <array>
#include <cstdint>

// HP-GL: the points of the pending "PU"/"PD" command (up to six x, y pairs).
struct HpPen {
    char pen_state = 'U';  // 'U' pen up or 'D' pen down
    float px = -1.0f, py = -1.0f;  // last point received
    std::int32_t icount = -1;  // 1-based index of the last x field, -1 when empty
};
constinit inline HpPen hppen;
struct HpFlush {
    std::array<std::int32_t, 12> buf{};  // plotter coordinates, x and y alternating
};
constinit inline HpFlush hpflush;
struct HpUnit {
    std::int32_t iiunit = 0;  // work-file unit
};
constinit inline HpUnit hpunit;

// Houston: the command line being built, 13 characters per point.
struct HoustonPlot {
    std::array<char, 80> hbuff{};
    std::int32_t nhb = 0;
    std::int32_t lunh = 0;  // work-file unit
};
constinit inline HoustonPlot houstonplot;

// RD-GL: as HP-GL, with 7-column fields shifted by the paper's offsets.
struct RdglPen {
    float px = -1.0f, py = -1.0f;
    std::int32_t icount = -1;
    char pen_state = 'U';
};
constinit inline RdglPen rdgl_pen;
struct RdglFlush {
    std::array<std::int32_t, 12> buf{};
};
constinit inline RdglFlush rdglflush;
struct RdglUnit {
    std::int32_t iiunit = 0;
};
constinit inline RdglUnit rdgl_unit;

// imPRESS: vertices of the path being built, 4 bytes each (x high, x low, y high, y low).
struct ImpressPlot {
    std::array<unsigned char, 80> imbuff{};
    std::int32_t ncb = 0;  // bytes used
    std::int32_t imlun = 0;  // work-file unit
    std::int32_t ipen_old = 0;  // pen code of the previous point
};
constinit inline ImpressPlot impressplot;

// GKS layer: whether a metafile is open for the current page.
struct GksPlot {
    bool gksmopen = false;
};
constinit inline GksPlot gksplot;

void hp_plot(float xm, float ym, int ipen);
void houston_plot(float xm, float ym, int ipen);
void rdgl_plot(float xm, float ym, int ipen);
void impress_plot(float xm, float ym, int ipen);
void gks_plot(float xm, float ym, int ipen);
// Page starts, each writing on the work file's unit.
void hp_plots(int unit);
void houston_plots(int unit);
void rdgl_plots(int unit);
void impress_plot_init(int unit);
void gks_open(int unit);
void gks_close();
// Colour (pen) changes.
void hp_newpen(int colour);
void houston_newpen(int colour);
void rdgl_newpen(int colour);
void gks_colour(int colour);
void gks_flush();
// Buffered points out to the work file.
void hp_flush();
void houston_flush();
void rdgl_flush();
// imPRESS path pieces: one vertex in, and the drawn-path record of the buffered vertices.
void impress_buff(int ix, int iy);
void impress_draw();

// Writers: the plotter or printer file from the work file on work_unit onto out_unit (open
// for writing). 0, or 1 after their own message. The imPRESS and GKS writers close out_unit.
[[nodiscard]] int write_plot_hpp(int work_unit, int out_unit);
[[nodiscard]] int write_plot_houston(int work_unit, int out_unit);
[[nodiscard]] int write_plot_rdgl(int work_unit, int out_unit);
[[nodiscard]] int write_plot_impress(int work_unit, int out_unit);
[[nodiscard]] int write_plot_ln03(int work_unit, int out_unit);
[[nodiscard]] int write_plot_gks(int work_unit, int out_unit);

// The GKS operations the layer uses. This system has no GKS library: gopks reports that,
// the others do nothing.
void gopks(int error_unit, int buffer_size);
void gopwk(int workstation, int connection, int type);
void gacwk(int workstation);
void gdawk(int workstation);
void gclwk(int workstation);
void gpl(int n, const float* x, const float* y);
void gpm(int n, const float* x, const float* y);
void gsplci(int colour);
void gspmci(int colour);
