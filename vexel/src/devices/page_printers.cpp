// The page-printer outputs of monitor 2: the imPRESS driver (code 13) writing binary path
// commands into its work file, the LN03+ file (16) made from the Tektronix stream the
// terminal path wrote, and the GKS metafile layer (19) over GKS operations that are empty
// here. Called by the plot-file family, the page start, the colour change and HARDCOPY.
#include "devices/plotters.h"

#include "devices/plot_work_copy.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr unsigned char create_path = 230, draw_path = 234, set_pum = 225, set_pen = 232, endpage = 219, eof = 255;
constexpr int max_path_bytes = 80;

std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

// A path record: create_path, 0, the vertex count, the vertices, then the closing bytes.
void impress_record(std::initializer_list<unsigned char> closing) {
    ImpressPlot& p = impressplot;
    std::string record = bytes({create_path, 0, static_cast<unsigned char>(p.ncb / 4)});
    record.append(p.imbuff.begin(), p.imbuff.begin() + p.ncb);
    record += bytes(closing);
    // A lost record marks the work file bad, and the writer then refuses it.
    (void)write_work_line(p.imlun, record);
    p.ncb = 0;
}

const WorkFileCopy impress_copy{"imPRESS work file not found on unit", false, "Error reading imPRESS work file on unit",
                                "Error writing imPRESS plot file on unit", 0};
const WorkFileCopy ln03_copy{"LN03 work file not found on unit", false, "Error reading LN03 work file on unit",
                             "Error writing LN03 plot file on unit", 0};
const WorkFileCopy gks_copy{"Error reading GKS metafile on unit", true, "Error reading GKS metafile on unit",
                            "Error writing GKS metafile on unit", 0};

// The GKS layer's buffers: a polyline and a polymarker of up to 100 points each.
constexpr int gks_points = 100;
struct GksBuffer {
    std::array<float, gks_points> x{}, y{};
    int n = 0;
    void clear() { n = 0; }
    void add(float px, float py) {
        x[static_cast<std::size_t>(n)] = px;
        y[static_cast<std::size_t>(n)] = py;
        ++n;
    }
    // Empties the buffer but for its last point, which starts the next one.
    void keep_last() {
        x[0] = x[static_cast<std::size_t>(n - 1)];
        y[0] = y[static_cast<std::size_t>(n - 1)];
        n = 1;
    }
};
struct GksLayer {
    GksBuffer line, marks;
    bool first = true;
};
GksLayer gks_layer;

constexpr int gks_workstation = 1;

void send_line() {
    GksBuffer& l = gks_layer.line;
    if (l.n >= 2) gpl(l.n, l.x.data(), l.y.data());
}

// Pending markers out; the last marker point starts the polyline.
void send_marks() {
    GksBuffer& m = gks_layer.marks;
    if (m.n == 0) return;
    gpm(m.n, m.x.data(), m.y.data());
    gks_layer.line.clear();
    gks_layer.line.add(m.x[static_cast<std::size_t>(m.n - 1)], m.y[static_cast<std::size_t>(m.n - 1)]);
    m.clear();
}

}  // namespace

// ---- imPRESS

void impress_plot_init(int unit) {
    ImpressPlot& p = impressplot;
    p.ncb = 0;
    p.imlun = unit;
    p.ipen_old = 0;
    work_file_started(unit);
    impress_plot(0.0f, 0.0f, 3);
}

void impress_plot(float xm, float ym, int ipen) {
    ImpressPlot& p = impressplot;
    if (!(xm >= 0.0f && xm <= 32767.0f && ym >= 0.0f && ym <= 32767.0f)) return;
    if (ipen == 3) {
        if (p.ipen_old == 3) p.ncb = 0;  // a lone move draws nothing
        if (p.ipen_old == 2) impress_draw();
    }
    // The axes are exchanged.
    impress_buff(saturated_int(std::round(ym)), saturated_int(std::round(xm)));
    p.ipen_old = ipen;
}

void impress_buff(int ix, int iy) {
    ImpressPlot& p = impressplot;
    if (p.ncb >= max_path_bytes) impress_record({set_pum, 1});
    for (int v : {ix, iy}) {
        p.imbuff[static_cast<std::size_t>(p.ncb++)] = static_cast<unsigned char>((v >> 8) & 0xFF);
        p.imbuff[static_cast<std::size_t>(p.ncb++)] = static_cast<unsigned char>(v & 0xFF);
    }
}

void impress_draw() {
    if (impressplot.ncb == 0) return;
    impress_record({draw_path, 15, set_pum, 0});
}

int write_plot_impress(int work_unit, int out_unit) {
    impress_draw();
    const int result = write_work_file(work_unit, out_unit, impress_copy, {bytes({set_pen, 3})}, {bytes({endpage, eof})});
    if (result == 0) recio::close_unit(out_unit);
    return result;
}

// ---- LN03+

int write_plot_ln03(int work_unit, int out_unit) {
    return write_work_file(work_unit, out_unit, ln03_copy, {}, {" \x1b[?38l"});
}

// ---- GKS

void gks_open(int) {
    GksLayer& g = gks_layer;
    if (g.first) {
        g.first = false;
        gopks(6, 0);
    }
    gopwk(gks_workstation, 0, 0);
    gacwk(gks_workstation);
    gksplot.gksmopen = true;
    g.line.clear();
    g.marks.clear();
}

void gks_close() {
    if (!gksplot.gksmopen) return;
    gdawk(gks_workstation);
    gclwk(gks_workstation);
    gksplot.gksmopen = false;
}

void gks_colour(int colour) {
    if (!gksplot.gksmopen) return;
    gsplci(colour);
    gspmci(colour);
}

void gks_plot(float xm, float ym, int ipen) {
    if (!gksplot.gksmopen) return;
    GksBuffer& line = gks_layer.line;
    GksBuffer& marks = gks_layer.marks;
    switch (ipen) {
    case 2:
        send_marks();
        if (line.n >= gks_points) {
            send_line();
            line.keep_last();
        }
        line.add(xm, ym);
        return;
    case 3:
        send_marks();
        send_line();
        line.clear();
        line.add(xm, ym);
        return;
    case 20:
        send_line();
        line.clear();
        if (marks.n >= gks_points) {
            gpm(marks.n, marks.x.data(), marks.y.data());
            marks.clear();
        }
        marks.add(xm, ym);
        return;
    default: return;
    }
}

void gks_flush() {
    if (!gksplot.gksmopen) return;
    GksBuffer& line = gks_layer.line;
    if (line.n >= 2) {
        send_line();
        line.keep_last();
        return;
    }
    send_marks();
}

int write_plot_gks(int work_unit, int out_unit) {
    const int result = write_work_file(work_unit, out_unit, gks_copy, {}, {});
    if (result == 0) recio::close_unit(out_unit);
    return result;
}

// The GKS library is not part of this system: its operations are empty.
void gopks(int, int) { rite("GKS library is not installed"); }
void gopwk(int, int, int) {}
void gacwk(int) {}
void gdawk(int) {}
void gclwk(int) {}
void gpl(int, const float*, const float*) {}
void gpm(int, const float*, const float*) {}
void gsplci(int) {}
void gspmci(int) {}
