// The legend of CONTOUR and the area and volume measures (see contour_legend.h).
#include "contour/contour_legend.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contour_state.h"
#include "core/attributes.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"

float contour_legend_frame(float& xr) {
    const float xuwind = getnam("XUWIND");
    const float xlwind = getnam("XLWIND");
    const float width = std::fabs(xuwind - xlwind);
    const float saved = width > 0.0f ? std::fabs(getnam("XUAXIS") - xlwind) / width * 100.0f : 100.0f;
    (void)setnam("%XUAXIS", 75.0f);
    xr = xlwind + 0.75f * width;
    return saved;
}

void contour_legend_heading(float xr, bool areas, bool volumes) {
    (void)setlab("FONT", "STANDARD");
    ContourCarry& c = contour_carry;
    const float s = miscellaneous.legsiz / 100.0f * (getnam("YUWIND") - getnam("YLWIND"));
    c.xll = getnam("YTICL") * 1.1f + xr;
    c.yll = getnam("XTICL") + getnam("YUAXIS");
    c.ht = s;
    c.sizleg = s;
    const bool labels = miscellaneous.labsiz > 0.0f;
    if (labels) {
        c.xll0 = c.xll + s;
        c.xll1 = c.xll0 + 5 * s;
        c.xll2 = c.xll1 + 2 * s;
        c.xll3 = c.xll2 + 7 * s;
        c.xll4 = c.xll3 + 5 * s;
    } else {
        c.sizleg = 1.2f * s;
        c.xll0 = c.xll + 1.2f * s;
        c.xll1 = c.xll0 + 3.6f * s;
        c.xll2 = c.xll1 + 2.4f * s;
        c.xll3 = c.xll2 + 7.2f * s;
        c.xll4 = c.xll3 + 6.0f * s;
    }
    const auto word = [&](float x, std::string_view text) {
        (void)psym(x, c.yll, c.ht, text, 50.0f, static_cast<int>(text.size()));
    };
    if (labels) word(c.xll0, "Label");
    word(c.xll1, "Contour");
    word(c.xll2, "Value");
    if (areas) {
        word(c.xll3, "%Area");
        if (volumes) word(c.xll4, "%Volm");
    } else if (volumes) {
        word(c.xll3, "%Volm");
    }
}

int contour_legend_text(int nn, double level, double area, double volume, bool areas, bool volumes,
                        std::string& text) {
    const Miscellaneous& m = miscellaneous;
    const bool labels = m.labsiz > 0.0f;
    const auto nf = static_cast<std::size_t>(std::clamp(m.nlgfrmt, 0, 132));
    std::string format = labels ? "(I2,'='," : "(";
    format += m.lgfrmt.view().substr(0, nf);
    std::vector<recio::OutItem> items;
    if (labels) items.emplace_back(nn);
    items.emplace_back(level);
    if (areas && volumes) {
        format += ",1X,0PF5.1,1X,F5.1)";
        items.emplace_back(area);
        items.emplace_back(volume);
    } else if (areas || volumes) {
        format += ",1X,0PF5.1)";
        items.emplace_back(areas ? area : volume);
    } else {
        format += ")";
    }
    std::string error;
    text.clear();
    if (recio::format_to_text(format, items, 132, text, error) != 0) {
        error_message("CONTOUR", "error writing legend");
        return 1;
    }
    text.resize(static_cast<std::size_t>(lensig(text)));
    return 0;
}

int contour_legend_line(int nn, double level, double area, double volume, bool areas, bool volumes) {
    ContourCarry& c = contour_carry;
    c.yll -= 1.4f * c.sizleg;
    std::string text;
    if (contour_legend_text(nn, level, area, volume, areas, volumes, text) != 0) return 1;
    if (c.yll > 0.0f) (void)psym(c.xll, c.yll, c.sizleg, text, 0.0f, static_cast<int>(text.size()));
    return 0;
}

bool contour_mesh_sums(const ContourMesh& mesh, std::span<const double> levels, std::span<double> counts,
                       std::span<double> sums, double& totarea, double& totvolm) {
    std::fill(counts.begin(), counts.end(), 0.0);
    std::fill(sums.begin(), sums.end(), 0.0);
    totarea = 0.0;
    totvolm = 0.0;
    const std::int64_t nx10 = std::int64_t{mesh.i2 - mesh.i1} * mesh.intrpx + 1;
    const std::int64_t ny10 = std::int64_t{mesh.j2 - mesh.j1} * mesh.intrpy + 1;
    const auto at = [&](std::int64_t j, std::int64_t i) { return mesh.z[(j - 1) + mesh.nrow * (i - 1)]; };
    for (std::int64_t a = 0; a < nx10; ++a) {
        if (ctrlc.ctrlc_called != 0) return false;
        const std::int64_t ixl = a / mesh.intrpx + mesh.i1;
        const std::int64_t ixu = std::min<std::int64_t>(ixl + 1, mesh.i2);
        const double fx = static_cast<double>(a) / mesh.intrpx - static_cast<double>(a / mesh.intrpx);
        for (std::int64_t b = 0; b < ny10; ++b) {
            if (ctrlc.ctrlc_called != 0) return false;
            const std::int64_t jyl = b / mesh.intrpy + mesh.j1;
            const std::int64_t jyu = std::min<std::int64_t>(jyl + 1, mesh.j2);
            const double fy = static_cast<double>(b) / mesh.intrpy - static_cast<double>(b / mesh.intrpy);
            // A corner of weight 0 takes no part, so a non-finite neighbour leaves the
            // mesh points on the matrix's own points their values.
            const auto term = [](double w, double v) { return w == 0.0 ? 0.0 : w * v; };
            const double z = term((1 - fx) * (1 - fy), at(jyl, ixl)) + term(fx * (1 - fy), at(jyl, ixu)) +
                             term((1 - fx) * fy, at(jyu, ixl)) + term(fx * fy, at(jyu, ixu));
            if (!std::isfinite(z)) continue;
            totarea += 1.0;
            const double az = std::fabs(z);
            totvolm += az;
            for (std::size_t k = 0; k < levels.size(); ++k) {
                const double h = levels[k];
                if ((h >= 0 && z > h) || (h < 0 && z < h)) {
                    counts[k] += 1.0;
                    sums[k] += az;
                }
            }
        }
    }
    return true;
}
