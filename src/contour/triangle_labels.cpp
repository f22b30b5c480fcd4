// Labels of the triangle contour follower (see triangle_labels.h).
#include "contour/triangle_labels.h"

#include <cmath>

#include "contour/grid_tracer.h"
#include "core/attributes.h"
#include "core/number_labels.h"
#include "graph/polyline.h"
#include "interp/settings.h"

// Picks the number shown for a contour level and spaces the labels along its lines. An offered
// piece is compared with the last placed label in label_contour_state; far enough off, the number
// is written at the middle of the step and the pen moves to the step's end. The spacing is worked
// out only while first is set.
float contour_label_number(double c, double pc) {
    if (std::fabs(pc) >= 1.0) return static_cast<float>(pc);
    if (c == 0.0) return 0.0f;
    double t = std::log10(std::fabs(c));
    t = t - std::trunc(t) + 2.0;
    // Below 1 the logarithm has a negative fraction, so the exponent is lifted back to between 2
    // and 3: 0.05 gives -1.301, then 1.699, then 2.699 and the number 500.
    if (t < 2.0) t += 1.0;
    const double number = std::trunc(std::pow(10.0, t) + 0.5);
    return static_cast<float>(c < 0.0 ? -number : number);
}

void label_contour(double c, double pc, double xx2, double yy2, double xx3, double yy3) {
    LabelContourState& s = label_contour_state;
    if (s.first) {
        const double sep = std::fabs(static_cast<double>(getnam("YUWIND")) - getnam("YLWIND")) * 0.5;
        s.gsepx = (static_cast<double>(getnam("XMAX")) - getnam("XMIN")) * sep /
                  (static_cast<double>(getnam("XUAXIS")) - getnam("XLAXIS"));
        s.gsepy = (static_cast<double>(getnam("YMAX")) - getnam("YMIN")) * sep /
                  (static_cast<double>(getnam("YUAXIS")) - getnam("YLAXIS"));
        s.first = false;
    }
    const float number = contour_label_number(c, pc);
    const double xm = (xx2 + xx3) / 2.0;
    const double ym = (yy2 + yy3) / 2.0;
    // A changed level skips the distance test, so its first offered piece is labelled.
    if (c != s.c_old) {
        s.c_old = c;
    } else if (std::fabs(xm - s.xst) < s.gsepx && std::fabs(ym - s.yst) < s.gsepy) {
        return;
    }
    s.xst = xm;
    s.yst = ym;
    const ContourNumberWriter write = contour_label_writer.write != nullptr ? contour_label_writer.write : vexel_number;
    write(static_cast<float>(xm), static_cast<float>(ym), miscellaneous.labsiz, number, 0.0f, -1);
    float px = static_cast<float>(xx3);
    float py = static_cast<float>(yy3);
    PolygonBuffer none;
    (void)orvanda_vexel_r(px, py, pen_move, none, false);
}
